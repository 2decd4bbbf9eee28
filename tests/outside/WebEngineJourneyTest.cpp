// The web engine comes with the first web page a person sees: a program
// logged in with no web window on the screen holds neither the engine nor
// the graphics stack nor any helper process, and the message centre opened
// then still draws its page, on a machine without a graphics card without
// loading the graphics stack at all.
#include "driver/Journey.h"

#include <dirent.h>

#include <cstdlib>

using namespace outside;

namespace {

std::string MapsOf(int pid) { return ReadText("/proc/" + std::to_string(pid) + "/maps"); }

// The processes whose parent is pid.
std::vector<int> ChildrenOf(int pid)
{
    std::vector<int> children;
    DIR* proc = opendir("/proc");
    if (!proc) return children;
    while (dirent* e = readdir(proc)) {
        const int child = std::atoi(e->d_name);
        if (child <= 0) continue;
        const std::string stat = ReadText("/proc/" + std::string(e->d_name) + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size() || stat[close + 2] == 'Z') continue;
        if (std::atoi(stat.c_str() + close + 4) == pid) children.push_back(child);
    }
    closedir(proc);
    return children;
}

// The graphics stack proper that the process holds: the toolkit's OpenGL
// link and the driver behind it (the dispatch libraries the toolkit is linked
// with come with every start and load nothing by themselves).
std::string GraphicsStack(int pid)
{
    std::string found;
    const std::string maps = MapsOf(pid);
    for (const char* lib : {"libqxcb-glx-integration", "libGLX_mesa", "libLLVM", "_dri.so"})
        if (maps.find(lib) != std::string::npos) found += std::string(lib) + " ";
    return found;
}

// What a program that shows no web page must not hold.
std::string WebAndGraphics(int pid)
{
    std::string found;
    const std::string maps = MapsOf(pid);
    for (const char* lib : {"libravn5_browserengine", "libQt6WebEngineCore"})
        if (maps.find(lib) != std::string::npos) found += std::string(lib) + " ";
    found += GraphicsStack(pid);
    for (int child : ChildrenOf(pid)) found += "process " + std::to_string(child) + " ";
    return found;
}

// A render node of the kernel's graphics driver: the machine has a card.
bool HasGraphicsCard()
{
    DIR* dri = opendir("/dev/dri");
    if (!dri) return false;
    bool found = false;
    while (dirent* e = readdir(dri))
        if (std::string(e->d_name).rfind("renderD", 0) == 0) found = true;
    closedir(dri);
    return found;
}

} // namespace

TEST_F(Journey, NoWebEngineUntilAWebWindowShowsThenTheMessageCentreDrawsItsPage)
{
    // The first login shows the disclaimer, a web page: the start after it
    // is the one to look at.
    ASSERT_TRUE(Launch());
    EXPECT_EQ(WebAndGraphics(program->Pid()), "") << "at the login window";
    ASSERT_TRUE(LogIn(kDemoAccount, kDemoPassword));
    ASSERT_TRUE(AnswerFirstUse(true));
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();
    ASSERT_TRUE(Restart());
    ASSERT_TRUE(LogIn(kDemoAccount, kDemoPassword));
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();
    // The trade side's notice pages are made with the login; the welcome
    // notice pops up after them.
    ASSERT_TRUE(WaitWindow(kNoticePopup)) << "no welcome notice";
    EXPECT_EQ(WebAndGraphics(program->Pid()), "") << "logged in, no web window shown";

    const Picture before = screen.Capture();
    ASSERT_TRUE(ChooseMenu({"交易(T)", "消息中心"}));
    ASSERT_TRUE(WaitUntil([](const Census& c) { return c.Find(kMessageCentre) != nullptr; })) << census.Dump();
    EXPECT_TRUE(WaitPageDrawn(census.Find(kMessageCentre)->rect, before));
    SavePicture("message-centre");
    // Without a graphics card OpenGL would be the software rasteriser: the
    // page is drawn in software, and no OpenGL driver is loaded for it.
    if (!HasGraphicsCard()) {
        EXPECT_EQ(GraphicsStack(program->Pid()), "") << "a page drawn without a graphics card";
    }
}
