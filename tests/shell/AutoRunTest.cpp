// Start with the desktop session: the autostart entry is written, kept,
// found under another name and removed, always inside a redirected
// XDG_CONFIG_HOME.
#include "shell/AutoRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Runs the autostart functions against real .desktop files in a temporary folder and compares
// their return values with what is on disk. Each test builds its own fixture before any call,
// because the program path and the environment variable are process-wide state. A test makes the
// autostart folder itself only when it plants an entry by hand; the first test leaves that to
// ApplyAutoRun.
class AutoRunFixture
{
public:
    AutoRunFixture() { SetAutoRunProgramPath(u"/opt/Ravn 5/ravn5"); }
    ~AutoRunFixture() { SetAutoRunProgramPath(CString()); }
    std::string Entry(const std::string& name) const { return dir.path() + "/autostart/" + name + ".desktop"; }
    testsupport::TempDir dir;

private:
    // Must stay declared after dir: its initializer reads dir.path(), and reverse destruction ends
    // the redirection before the folder object goes.
    testsupport::ScopedEnv m_config{"XDG_CONFIG_HOME", dir.path()};
};

TEST(AutoRun, OnAndOffCreateAndRemoveTheEntry)
{
    AutoRunFixture f;
    EXPECT_FALSE(IsAutoRunPresent(u"Ravn Trader"));
    ASSERT_TRUE(ApplyAutoRun(true, u"Ravn Trader"));
    const std::string text = testsupport::ReadFile(f.Entry("Ravn Trader"));
    // The path holds a space, so Exec needs the quotes; Path takes the folder unquoted.
    EXPECT_NE(text.find("Exec=\"/opt/Ravn 5/ravn5\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Path=/opt/Ravn 5\n"), std::string::npos);
    EXPECT_TRUE(HasAutoRunValue(u"Ravn Trader"));
    EXPECT_TRUE(IsAutoRunPresent(u"Ravn Trader"));
    EXPECT_TRUE(ApplyAutoRun(false, u"Ravn Trader"));
    EXPECT_FALSE(std::filesystem::exists(f.Entry("Ravn Trader")));
    EXPECT_FALSE(IsAutoRunPresent(u"Ravn Trader"));
    EXPECT_FALSE(RemoveAutoRunValue(u"Ravn Trader"));
}

TEST(AutoRun, SameProgramInOtherCaseIsKeptAStaleOneReplaced)
{
    AutoRunFixture f;
    std::filesystem::create_directories(f.dir.path() + "/autostart");
    // The path differs from the fixture's only in case, and X-Mine would be lost if the entry were
    // rewritten.
    const std::string mine = "[Desktop Entry]\nType=Application\nName=x\nExec=\"/OPT/RAVN 5/RAVN5\"\nX-Mine=1\n";
    testsupport::WriteFile(f.Entry("Ravn"), mine);
    EXPECT_TRUE(SetAutoRunValue(u"Ravn"));
    EXPECT_EQ(testsupport::ReadFile(f.Entry("Ravn")), mine);
    testsupport::WriteFile(f.Entry("Ravn"), "[Desktop Entry]\nExec=/usr/bin/old-client %u\n");
    EXPECT_TRUE(CreateStartupShortcut(u"Ravn"));
    EXPECT_NE(testsupport::ReadFile(f.Entry("Ravn")).find("/opt/Ravn 5/ravn5"), std::string::npos);
}

TEST(AutoRun, AnEntryOfAnotherNameCountsButIsNotRemoved)
{
    AutoRunFixture f;
    std::filesystem::create_directories(f.dir.path() + "/autostart");
    testsupport::WriteFile(f.Entry("unrelated"), "[Desktop Entry]\nExec=/usr/bin/true\n");
    EXPECT_FALSE(HasStartupShortcut());
    // The extra --min argument must not stop the program from being recognised.
    testsupport::WriteFile(f.Entry("other"), "[Desktop Entry]\nExec=\"/opt/Ravn 5/ravn5\" --min\n");
    EXPECT_TRUE(HasStartupShortcut());
    EXPECT_TRUE(IsAutoRunPresent(u"Ravn"));
    RemoveStartupShortcuts(u"Ravn");
    EXPECT_TRUE(std::filesystem::exists(f.Entry("other")));
}

TEST(AutoRun, NamesThatLeaveTheFolderAreRefused)
{
    AutoRunFixture f;
    for (const char16_t* bad : {u"", u"..", u"../escape", u"a/b", u"line\nbreak"}) {
        EXPECT_FALSE(SetAutoRunValue(bad));
        EXPECT_FALSE(CreateStartupShortcut(bad));
        EXPECT_FALSE(HasAutoRunValue(bad));
    }
    // From autostart, "../escape" would land here, one level up.
    EXPECT_FALSE(std::filesystem::exists(f.dir.path() + "/escape.desktop"));
}

} // namespace
