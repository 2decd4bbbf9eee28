#include "win/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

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
