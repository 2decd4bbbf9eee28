#include "win/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>

namespace {

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

// The readers of the K-line cache and the cookie file take a file's bytes
// through this one call: every byte (zeros included) across several reads, an
// empty file as empty, and a missing file or a folder as a failure.
TEST(Files, ReadFileBytesGivesTheWholeFileOrFails)
{
    testsupport::TempDir dir;
    std::string big;
    for (int i = 0; i < 70000; ++i) big.push_back(static_cast<char>((i * 131) & 0xFF));
    Write(dir.file("big.dat"), big);
    Write(dir.file("empty.dat"), "");

    std::string got = "left over";
    ASSERT_TRUE(ReadFileBytes(dir.file("big.dat"), got));
    EXPECT_EQ(got.size(), big.size());
    EXPECT_TRUE(got == big);

    got = "left over";
    EXPECT_TRUE(ReadFileBytes(dir.file("empty.dat"), got));
    EXPECT_TRUE(got.empty());

    got = "left over";
    EXPECT_FALSE(ReadFileBytes(dir.file("missing.dat"), got));
    EXPECT_TRUE(got.empty());
    got = "left over";
    EXPECT_FALSE(ReadFileBytes(dir.path(), got));
    EXPECT_TRUE(got.empty());
}

// A bound on the read: a file up to it is read whole, a longer one is told
// apart from an unreadable one and not read.
TEST(Files, ReadFileBytesStopsAtItsBound)
{
    testsupport::TempDir dir;
    Write(dir.file("k.dat"), std::string(70000, 'k'));
    std::string got;
    bool tooLarge = true;
    ASSERT_TRUE(ReadFileBytes(dir.file("k.dat"), got, 70000, &tooLarge));
    EXPECT_EQ(got.size(), 70000u);
    EXPECT_FALSE(tooLarge);
    EXPECT_FALSE(ReadFileBytes(dir.file("k.dat"), got, 69999, &tooLarge));
    EXPECT_TRUE(tooLarge);
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(ReadFileBytes(dir.file("missing.dat"), got, 10, &tooLarge));
    EXPECT_FALSE(tooLarge);
}

// A damaged file is renamed aside under a name no earlier one holds, and
// such names are told apart from others.
TEST(Files, SetAsideKeepsEveryDamagedCopy)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("K_1_5.dat");
    for (const char* text : {"first", "second", "third"}) {
        Write(path, text);
        std::string aside;
        ASSERT_TRUE(SetFileAside(path, &aside));
        EXPECT_FALSE(FileExists(path));
    }
    std::string got;
    ASSERT_TRUE(ReadFileBytes(path + ".damaged", got));
    EXPECT_EQ(got, "first");
    ASSERT_TRUE(ReadFileBytes(path + ".damaged.3", got));
    EXPECT_EQ(got, "third");
    EXPECT_FALSE(SetFileAside(dir.file("missing.dat")));

    for (const auto& [name, aside] : {std::pair<const char*, bool>{"K_1_5.dat.damaged", true},
                                      {"K_1_5.dat.damaged.12", true},
                                      {"K_1_5.dat", false},
                                      {"K_1_5.dat.damaged.x", false},
                                      {"K_1_5.dat.damaged.", false},
                                      {"K_damaged.dat", false}})
        EXPECT_EQ(IsSetAsideName(name), aside) << name;
}
