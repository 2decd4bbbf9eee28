// The device report after a login against a web service that holds the
// request: the login's thread goes on at once, the report is answered later
// on its own, and its result is logged then.
#include "tradesession/DeviceReport.h"

#include "core/ClientConfig.h"
#include "core/Log.h"
#include "support/AnswerServer.h"
#include "support/TestSupport.h"
#include "support/TestTradeSideHooks.h"
#include "win/Profile.h"

#include <gtest/gtest.h>

TEST(DeviceReport, AStalledServiceDoesNotHoldTheLoginThread)
{
    testsupport::TempAppFolder app;
    testsupport::AnswerServer server;
    server.Serve("/public/app/updateImei", testsupport::AnswerServer::EAnswer::Stall);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(WritePrivateProfileStringW(u"log", u"Url", CString(server.Base()), GetClientIniPath()));
    // Long enough for a loaded machine; a thread that waited would show it.
    ASSERT_TRUE(WritePrivateProfileStringW(u"HTTP", u"total_timeout_ms", u"10000", GetClientIniPath()));
    ASSERT_TRUE(SetLogFileName(u"report.txt"));
    const int oldLevel = g_nLogLevel.exchange(5);
    auto log = [&] { return testsupport::ReadFile(app.file("log/report.txt")); };

    TestTradeSideHooks hooks;
    tagTradeUserInfo user;
    user.strTexts[0] = u"demo01";
    CDeviceReport::Send(hooks, user);
    // Back here while the service still holds the report unanswered.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return server.Held() == 1; }, 15000));
    EXPECT_EQ(log().find("Login last log"), std::string::npos) << log();

    server.Release();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return log().find("Login last log (0)") != std::string::npos; }, 15000))
        << log();
    g_nLogLevel = oldLevel;
}
