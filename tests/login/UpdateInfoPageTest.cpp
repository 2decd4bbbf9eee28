// The version answer and the page of release notes the updater shows: the
// force flag, the notes' line breaks as paragraphs and their markup as text,
// the page's name handed on, and the answers that are refused.
#include "login/VersionCheck.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(UpdateInfoPage, TheAnswerWritesTheNotesPageAndHandsOnItsName)
{
    testsupport::TempAppFolder home;
    const std::string file = home.file("config/MsgVersion.txt");
    std::ofstream(file, std::ios::binary)
        << R"({"code":"success","data":{"version":"5.2.0","isForce":"2","comment":"新图表\r\n<b>快</b>","url":"u"}})";
    tagVersionAnswer answer;
    ASSERT_TRUE(ReadVersionAnswer(kVersionRequestId, answer));
    EXPECT_EQ(answer.nForce, 2);
    EXPECT_EQ(answer.strComment, CString(u"updateInfo.html"));
    const std::string page = ReadAll(home.file("updateInfo.html"));
    EXPECT_EQ(page.rfind("<html xmlns:v=\"urn:schemas-microsoft-com:vml\"\r\n", 0), 0u) << page;
    EXPECT_NE(page.find("<body bgcolor=\"#FFF5D9\""), std::string::npos);
    EXPECT_NE(page.find("<p>版本号：<span lang=EN-US>\r\n5.2.0</span></p>\r\n"), std::string::npos) << page;
    EXPECT_NE(page.find(std::string(49, '-')), std::string::npos);
    // The line break is a paragraph; the markup of the answer stays text.
    EXPECT_NE(page.find("新图表<p/>&lt;b&gt;快&lt;/b&gt;<o:p></o:p></span></p>\r\n</div>\r\n</body>\r\n</html>\r\n"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("<b>"), std::string::npos);
}

TEST(UpdateInfoPage, RefusedAnswersWriteNoPageAndLeaveTheForceFlagZero)
{
    testsupport::TempAppFolder home;
    const std::string file = home.file("config/MsgVersion.txt");
    const std::string page = home.file("updateInfo.html");
    tagVersionAnswer answer;
    // No answer file at all.
    EXPECT_FALSE(ReadVersionAnswer(kVersionRequestId, answer));
    struct Case
    {
        const char* text;
        LPARAM request;
    } cases[] = {
        {R"( {"code":"success","data":{"version":"1"}})", kVersionRequestId}, // starts with a blank
        {R"({"code":"fail","data":{"version":"1"}})", kVersionRequestId},
        {R"({"code":"success","data":"1"})", kVersionRequestId}, // data not an object
        {R"({"code":"success","data":{"version":"1","isForce":"2"}})", kVersionRequestId + 1}, // another request
    };
    for (const Case& c : cases) {
        std::ofstream(file, std::ios::binary) << c.text;
        answer.nForce = 7;
        EXPECT_FALSE(ReadVersionAnswer(c.request, answer)) << c.text;
        EXPECT_EQ(answer.nForce, 0) << c.text;
        EXPECT_FALSE(std::filesystem::exists(page)) << c.text;
        std::filesystem::remove(file);
    }
    // An empty force flag leaves it 0.
    std::ofstream(file, std::ios::binary) << R"({"code":"success","data":{"version":"1","isForce":""}})";
    ASSERT_TRUE(ReadVersionAnswer(kVersionRequestId, answer));
    EXPECT_EQ(answer.nForce, 0);
}
