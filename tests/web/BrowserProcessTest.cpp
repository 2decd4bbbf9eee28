// The web engine's helper processes live only while a browser view shows a
// page: after the last view closes (hidden, as the report window closes, or
// destroyed) they end.
#include "web/ZQHtmlView.h"

#include "WebTestPages.h"
#include "support/TestSupport.h"
#include "win/AppFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using testsupport::TempAppFolder;
using testsupport::WaitUntil;
using testsupport::WriteFile;

namespace {

// The engine's helper processes under this one (their parents lead to it).
std::vector<int> HelperProcesses()
{
    std::map<int, int> parent;
    std::vector<int> engine;
    DIR* proc = opendir("/proc");
    if (!proc) return {};
    while (dirent* e = readdir(proc)) {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: the name may hold spaces, the last ')' ends it.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        int ppid = 0;
        rest >> state >> ppid;
        if (state == 'Z') continue; // ended, not yet reaped
        parent[pid] = ppid;
        std::ifstream cmd("/proc/" + std::string(e->d_name) + "/cmdline");
        std::string argv0;
        std::getline(cmd, argv0, '\0');
        if (argv0.find("QtWebEngineProcess") != std::string::npos) engine.push_back(pid);
    }
    closedir(proc);
    std::vector<int> mine;
    const int self = getpid();
    for (int pid : engine)
        for (int p = pid, hops = 0; p > 1 && hops < 16; p = parent.count(p) ? parent[p] : 0, ++hops)
            if (p == self) {
                mine.push_back(pid);
                break;
            }
    return mine;
}

struct BrowserProcessFixture : ::testing::Test
{
    TempAppFolder home;
    CWnd host;
    void SetUp() override
    {
        WriteFile(home.file("htmlpage/plain.html"), "<!DOCTYPE html><html><body><p>quotes</p></body></html>");
        ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, 400, 300)));
        host.ShowWindow(SW_SHOW);
    }
    // Waits for the helpers to end; the time they took goes to the log of the test.
    bool HelpersEnd()
    {
        const auto start = std::chrono::steady_clock::now();
        // Generous for a loaded machine: the program's figure is measured by hand.
        const bool ended = WaitUntil([] { return HelperProcesses().empty(); }, testsupport::kEventWaitMs);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (ended) std::printf("helper processes ended after %.2f s\n", s);
        return ended;
    }
};

} // namespace

TEST_F(BrowserProcessFixture, HelpersEndWhenTheLastViewIsHiddenAndComeBackWithIt)
{
    CZQHtmlView view;
    ASSERT_TRUE(view.Create(&host, CRect(0, 0, 400, 300), 700));
    view.GetBrowser()->put_ReleaseWhenHidden(true); // as the report window's view
    ASSERT_TRUE(webtest::LoadAndWait(view.GetBrowser(), GetAppFolder() + u"htmlpage/plain.html"));
    EXPECT_FALSE(HelperProcesses().empty());
    // The program's windows close by hiding: the page goes with the view.
    host.ShowWindow(SW_HIDE);
    EXPECT_TRUE(HelpersEnd());
    // Shown again, the view shows its page again.
    host.ShowWindow(SW_SHOW);
    ASSERT_TRUE(webtest::LoadAndWait(view.GetBrowser(), GetAppFolder() + u"htmlpage/plain.html"));
    EXPECT_EQ(webtest::Eval(view.GetBrowser(), u"document.body.textContent.trim()"), "quotes");
    view.DestroyWindow();
    EXPECT_TRUE(HelpersEnd());
}
