// The instance socket: activation, reset and control commands, accepted only
// in the forms the program knows, in a folder only the user can open.
#include "AppEnv.h"

#include "shell/SingleInstance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <sys/stat.h>

using namespace testsupport;

namespace {

std::vector<std::pair<DWORD, std::vector<uint8_t>>> g_controls;
bool g_accept = true;
bool RecordControl(DWORD n, const std::vector<uint8_t>& payload)
{
    g_controls.emplace_back(n, payload);
    return g_accept;
}

// Sends from another thread while this (the GUI) thread serves the socket.
int Send(uint32_t type, const std::vector<uint8_t>& payload)
{
    auto f = std::async(std::launch::async, [=] { return SendInstanceRequest(type, payload, 3000); });
    WaitUntil([&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, kEventWaitMs);
    return f.get();
}

std::vector<uint8_t> Control(DWORD n, std::vector<uint8_t> bytes)
{
    std::vector<uint8_t> p(4);
    std::memcpy(p.data(), &n, 4);
    p.insert(p.end(), bytes.begin(), bytes.end());
    return p;
}

} // namespace

TEST(SingleInstance, RequestsOverTheUsersSocket)
{
    AppEnv env;
    EXPECT_EQ(SendInstanceRequest(INSTANCE_ACTIVATE, {}, 300), -1); // nobody listens yet
    ASSERT_TRUE(StartInstanceServer());
    struct stat st{};
    ASSERT_EQ(::stat(InstanceSocketFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    MessageRecorder target(0x5BC);
    SetInstanceActivationTarget(target.GetSafeHwnd());
    const std::string args = std::string("zivadi5://rgs/?login_name=a&pwd=b&") + '\0' + "x";
    EXPECT_EQ(Send(INSTANCE_ACTIVATE, std::vector<uint8_t>(args.begin(), args.end())), 1);
    EXPECT_EQ(Send(INSTANCE_RESET, {}), 1);
    ASSERT_TRUE(WaitUntil([&] { return target.got.size() == 2; }));
    EXPECT_EQ(target.got[0].first, 100u);
    EXPECT_EQ(target.got[1].first, 0u);
    EXPECT_EQ(GetLastActivationArgs(), (std::vector<std::string>{"zivadi5://rgs/?login_name=a&pwd=b&", "x"}));

    // Control commands: refused without a handler, for an unknown data
    // number, when short, and when the handler refuses.
    g_controls.clear();
    EXPECT_EQ(Send(INSTANCE_CONTROL, Control(3, {7, 8})), 0);
    SetControlCommandHandler(&RecordControl);
    g_accept = true;
    EXPECT_EQ(Send(INSTANCE_CONTROL, Control(3, {7, 8})), 1);
    EXPECT_EQ(Send(INSTANCE_CONTROL, Control(2, {1})), 0);
    EXPECT_EQ(Send(INSTANCE_CONTROL, {1, 2}), 0);
    EXPECT_EQ(Send(99, {}), 0);
    g_accept = false;
    EXPECT_EQ(Send(INSTANCE_CONTROL, Control(5, {})), 0);
    ASSERT_EQ(g_controls.size(), 2u);
    EXPECT_EQ(g_controls[0].first, 3u);
    EXPECT_EQ(g_controls[0].second, (std::vector<uint8_t>{7, 8}));
    EXPECT_EQ(g_controls[1].first, 5u);
    // An oversized request is never sent (nor accepted).
    EXPECT_EQ(Send(INSTANCE_ACTIVATE, std::vector<uint8_t>(70000, 'a')), -1);

    SetControlCommandHandler(nullptr);
    SetInstanceActivationTarget(nullptr);
    StopInstanceServer();
}

TEST(SingleInstance, FolderOpenToOthersIsNotUsed)
{
    AppEnv env;
    const std::string dir = env.runtimeDir.path() + "/ravn5";
    ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
    ::chmod(dir.c_str(), 0777);
    // The program's own folder is tightened; a link to elsewhere is refused.
    EXPECT_EQ(InstanceSocketFolder(), dir);
    struct stat st{};
    ::stat(dir.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::rmdir(dir.c_str());
    TempDir other;
    ASSERT_EQ(::symlink(other.path().c_str(), dir.c_str()), 0);
    EXPECT_EQ(InstanceSocketFolder(), "");
    EXPECT_FALSE(StartInstanceServer());
}
