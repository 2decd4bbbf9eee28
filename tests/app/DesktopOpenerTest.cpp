// The help document is built with the program; the Help menu opens it.
// The account pages (deposit, withdrawal, customer centre) and the web pages
// of the client configuration leave the program through the desktop's
// opener. Where the desktop has none (Qt's offscreen platform opens
// nothing), the person is told which address could not be opened, without
// its query (the web login's token stays out of the box).
#include "LoggedInProgram.h"

#include "support/TestSupport.h"

#include <QDesktopServices>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using testsupport::WaitUntil;

TEST(DesktopOpener, AnAddressTheDesktopCannotOpenIsNamedToThePerson)
{
    // The premise: this desktop opens nothing.
    ASSERT_FALSE(QDesktopServices::openUrl(QUrl("http://127.0.0.1/")));
    LoggedInProgram program;
    // The web back office the account pages log in to: the dealer's.
    const std::string list = program.env.app.file("config/zqsvrDemo.ini");
    const std::string web = "http://127.0.0.1:" + std::to_string(program.dealer.WebPort());
    testsupport::WriteFile(list, testsupport::ReadFile(list) + "[NEWS]\nredirect=" + web + "\nredirectReport=" + web +
                                     "\n");
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();
    const CString shown = LoadLangText(79611).Left(4);
    ASSERT_FALSE(shown.IsEmpty());
    for (UINT command : {33712u, 33713u, 33780u}) {
        program.Reset();
        frame->SendMessage(WM_COMMAND, command, 0);
        ASSERT_TRUE(WaitUntil([&] { return !program.seen().boxes.empty(); }, kEventWaitMs)) << command << " said nothing";
        const CString box = program.seen().boxes.front();
        EXPECT_EQ(box.Left(4), shown) << command << ": " << box.ToUtf8();
        EXPECT_GE(box.Find(u"http"), 0) << box.ToUtf8();
        EXPECT_LT(box.Find(u"?"), 0) << "the address's query is shown: " << box.ToUtf8();
        LoggedInProgram::Settle(4);
    }
}

namespace {
std::vector<CString> g_helpOpened;
} // namespace

TEST(DesktopOpener, TheHelpCommandOpensTheGuideBuiltWithTheProgram)
{
    const char* bin = std::getenv("RAVN5_BIN");
    ASSERT_TRUE(bin) << "RAVN5_BIN names the built program";
    const std::string built = std::filesystem::path(bin).parent_path() / "RAVN5-help.pdf";
    const std::string pdf = testsupport::ReadFile(built);
    ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u) << built << " is no PDF";
    // A page at least for each of the three languages' guides.
    size_t pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        pages += pdf.compare(at, 12, "/Type /Pages") != 0;
    EXPECT_GE(pages, 3u);

    LoggedInProgram program;
    testsupport::WriteFile(program.env.app.file("RAVN5-help.pdf"), pdf);
    ASSERT_TRUE(program.LogIn());
    g_helpOpened.clear();
    SetShellOpenHook([](const CString& target) { g_helpOpened.push_back(target); });
    program.Reset();
    program.Frame()->SendMessage(WM_COMMAND, 32965, 0);
    SetShellOpenHook(nullptr);
    EXPECT_TRUE(program.seen().boxes.empty()) << program.seen().boxes.front().ToUtf8();
    ASSERT_EQ(g_helpOpened.size(), 1u);
    EXPECT_EQ(g_helpOpened.front().Right(14), CString(u"RAVN5-help.pdf"));
}
