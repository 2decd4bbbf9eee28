/*
 * Exercises the logger through a real file. Before each test the fixture creates a log folder in a
 * temporary application folder, selects a fixed file name and sets the global threshold
 * g_nLogLevel to 1. The tests write through WriteLog or PlatformLogF, then read the file back and
 * check its exact bytes, CR LF included. The threshold is shared by the whole process, so it goes
 * back to 0 after each test.
 */
#include "core/Log.h"
#include "support/TestSupport.h"
#include "win/PlatformLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

namespace {

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The logger drops lines when the folder is missing, so the folder has to exist before the
        // first write.
        std::filesystem::create_directories(m_home.file("log"));
        ASSERT_TRUE(SetLogFileName(u"2024-3-7.txt"));
        g_nLogLevel = 1;
    }
    void TearDown() override { g_nLogLevel = 0; }
    std::string Contents() const { return testsupport::ReadFile(m_home.file("log/2024-3-7.txt")); }
    testsupport::TempAppFolder m_home;
};

} // namespace

TEST_F(LogTest, LineHasThePrefixAndCrLf)
{
    WriteLog(1, u"It is starting...");
    const std::string s = Contents();
    // The pattern is anchored to the whole file, so a second line or a stray byte fails too.
    const std::regex line(
        R"(^\[1\] \[0x[0-9a-f]+:0x[0-9a-f]+\] \[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \d{3}\] It is starting\.\.\.\r\n$)");
    EXPECT_TRUE(std::regex_match(s, line)) << s;
}

TEST_F(LogTest, FirstZqBecomesQkAndPercentsSurvive)
{
    // Only the format string is expanded: its %% becomes one percent sign, while the %20 inside
    // the argument comes out as it went in.
    WriteLog(1, u"ZQ and ZQ url=%s 100%%", u"a%20b");
    const std::string s = Contents();
    EXPECT_NE(s.find("QK and ZQ url=a%20b 100%\r\n"), std::string::npos) << s;
}

TEST_F(LogTest, LevelsAboveTheThresholdWriteNothing)
{
    // A line is written when its level is at most the threshold: 2 fails against 1, and later 1
    // fails against 0.
    WriteLog(2, u"hidden");
    g_nLogLevel = 0;
    WriteLog(1, u"hidden too");
    EXPECT_EQ(Contents(), "");
}

TEST_F(LogTest, FileNameRulesAndMissingFolder)
{
    // A rejected name, whether without a dot or null, must leave the earlier name in force.
    const CString before = GetLogFileName();
    EXPECT_FALSE(SetLogFileName(u"nodot"));
    EXPECT_FALSE(SetLogFileName(nullptr));
    EXPECT_EQ(GetLogFileName(), before);
    EXPECT_EQ(GetLogFileName().Right(17), u"/log/2024-3-7.txt");
    // The folder is never created: a missing folder drops the line.
    std::filesystem::remove_all(m_home.file("log"));
    EXPECT_EQ(WriteLog(1, u"dropped"), 0);
    EXPECT_FALSE(std::filesystem::exists(m_home.file("log")));
}

TEST_F(LogTest, LongLinesAreCutAndThreadsNeverInterleave)
{
    WriteLog(1, u"%s", CString(u'x', 10000));
    std::string s = Contents();
    // The cut applies to the text and not to the line ending, so even a shortened line still ends
    // in CR LF.
    EXPECT_LE(s.size(), 3072u + 1);
    EXPECT_EQ(s.substr(s.size() - 2), "\r\n");

    // Removing the long line first leaves only the threads' lines to count: 4 threads of 50 lines
    // make 200.
    std::filesystem::remove(m_home.file("log/2024-3-7.txt"));
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([t] {
            for (int i = 0; i < 50; ++i) WriteLog(1, u"thread %d line %d end", t, i);
        });
    for (auto& t : ts) t.join();
    s = Contents();
    const std::regex line(R"(\[1\] \[0x[0-9a-f]+:0x[0-9a-f]+\] \[[^\]]+\] thread \d line \d+ end\r)");
    size_t count = 0, pos = 0;
    while (pos < s.size()) {
        // Splitting at the line feed leaves the carriage return on each piece, which is why the
        // pattern ends in \r. Text mixed from two threads would not match it.
        size_t nl = s.find('\n', pos);
        ASSERT_NE(nl, std::string::npos);
        EXPECT_TRUE(std::regex_match(s.substr(pos, nl - pos), line));
        ++count;
        pos = nl + 1;
    }
    EXPECT_EQ(count, 200u);
}

TEST_F(LogTest, PlatformLinesAboveTheThresholdAreNeitherFormattedNorWritten)
{
    InstallPlatformLogSink();
    PlatformLogF(1, u"platform %s", u"kept");
    PlatformLogF(2, u"platform %s", u"dropped");
    EXPECT_TRUE(PlatformLogWanted(1));
    EXPECT_FALSE(PlatformLogWanted(2));
    // The filter follows the current threshold, so raising it lets level 2 through without
    // installing the sink again.
    g_nLogLevel = 2;
    EXPECT_TRUE(PlatformLogWanted(2));
    // A sink set without a filter takes every level again.
    SetPlatformLogSink(nullptr);
    // A filter still in place would refuse level 5 at threshold 0, so a true result shows that it
    // went away with the sink.
    g_nLogLevel = 0;
    EXPECT_TRUE(PlatformLogWanted(5));
    const std::string s = Contents();
    EXPECT_NE(s.find("platform kept\r\n"), std::string::npos) << s;
    EXPECT_EQ(s.find("dropped"), std::string::npos) << s;
}
