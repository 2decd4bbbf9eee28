// The account-centre tests' fixture: the demo dealer on loopback with five
// phone users of known accounts and candidates, a private program folder
// whose client ini points the account centre at the dealer, and a fresh
// account logic.
#pragma once

#include "LoginTestSupport.h"

#include "core/Config.h"
#include "platform/TradeProtocol.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"
#include "win/Profile.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace logintest {

// Sets up a demo dealer process, its configuration and the client ini so that the account logic
// talks to real services on loopback. User and ParseJson help build the dealer configuration,
// which SetUp writes before starting the process. Once the dealer is ready its web port is known,
// and SetCentre writes the addresses made from it into the ini. Query then drives the logic and
// waits on the shared record from Got(), while GatewayLogin goes straight to the trading port,
// past the logic. TearDown takes the parts down again, users before what they use.
inline Json::Value ParseJson(const std::string& text)
{
    Json::Value v;
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    std::string errors;
    // The parse status and the error text are not passed on, so a caller has to check the returned
    // value's shape, as SetUp does with isObject().
    r->parse(text.data(), text.data() + text.size(), &v, &errors);
    return v;
}

inline Json::Value User(const char* mobile, const char* real, const char* demo, std::vector<const char*> realCand,
                 std::vector<const char*> demoCand)
{
    Json::Value u(Json::objectValue);
    u["mobilePhone"] = mobile;
    // The uuid follows from the phone number, so a test can name it without asking the dealer:
    // "13800000003" gives "uuid-13800000003".
    u["uuid"] = std::string("uuid-") + mobile;
    u["companyId"] = 1;
    u["real"] = real;
    u["demo"] = demo;
    // Both arrays are created even when there are no candidates, so the entry has an empty list
    // rather than a missing key.
    u["realCandidates"] = Json::Value(Json::arrayValue);
    u["demoCandidates"] = Json::Value(Json::arrayValue);
    for (const char* a : realCand) u["realCandidates"].append(a);
    for (const char* a : demoCand) u["demoCandidates"].append(a);
    return u;
}

class AccountCentre : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A configuration instance left from an earlier test would otherwise be carried into this
        // one.
        CConfig::DestroyInstance();
        const char* bin = std::getenv("RAVN5_DEALER");
        // A null pointer must not reach the path constructor below. A fatal failure here ends
        // SetUp and skips the test body, but TearDown still runs.
        ASSERT_TRUE(bin);
        const std::filesystem::path configDir = std::filesystem::path(bin).parent_path() / "config";
        Json::Value cfg = ParseJson(testsupport::ReadFile((configDir / "dealer.json").string()));
        ASSERT_TRUE(cfg["accountCentre"].isObject());
        // This is a reference into cfg, so the key path and the users set through it are part of
        // what is written out below.
        Json::Value& centre = cfg["accountCentre"];
        // The changed configuration is written to another folder, so the key is named by its path
        // in the original config folder.
        centre["privateKeyFile"] = (configDir / "rsa_private.pem").string();
        Json::Value users(Json::arrayValue);
        users.append(User("13800000001", "demo01", "", {}, {"demo02", "X1"}));
        users.append(User("13800000002", "", "", {}, {}));
        users.append(User("13800000003", "", "demo02", {"demo01"}, {}));
        users.append(User("13800000004", "", "", {"demo01"}, {"demo02"}));
        users.append(User("13800000005", "demo01", "demo02", {}, {"X1", "X2"}));
        centre["phoneUsers"] = users;
        Json::StreamWriterBuilder w;
        testsupport::WriteFile(m_cfgDir.file("dealer.json"), Json::writeString(w, cfg));

        m_app = std::make_unique<testsupport::TempAppFolder>();
        m_dealer = std::make_unique<testsupport::DealerProcess>(
            1, std::vector<std::string>{"--config", m_cfgDir.file("dealer.json")});
        // Base() needs the dealer's web port, so readiness is checked before the ini is written.
        ASSERT_TRUE(m_dealer->Ready()) << m_dealer->Stderr();
        SetCentre(Base());
        logic = logintest::FreshLogic();
    }
    void TearDown() override
    {
        // The logic goes first, while the dealer and the configuration are still there, and the
        // program folder goes last. After a SetUp that stopped early the pointers may be null,
        // which reset() accepts.
        CRealDemoLogic::DestroyInstance();
        m_dealer.reset();
        CConfig::DestroyInstance();
        m_app.reset();
    }

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_dealer->WebPort()); }
    void SetCentre(const std::string& base)
    {
        const CString ini(m_app->file("config/zqclt.ini").c_str());
        WritePrivateProfileStringW(u"PhoneAccount", u"CenterUrl", CString((base + "/account/center").c_str()), ini);
        WritePrivateProfileStringW(u"PhoneAccount", u"WebUrl", CString((base + "/account/web").c_str()), ini);
    }
    // Runs a phone query and waits for its answer.
    void Query(const char16_t* phone, const char16_t* password, int type)
    {
        // The count is taken before the query starts, so even a very quick answer is seen as new.
        // A timeout is a fatal failure that leaves just this helper, and the calling test goes on.
        const int before = logintest::Got().delivered;
        logic->StartPhoneQuery(phone, password, type, nullptr);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return logintest::Got().delivered > before; }, testsupport::kEventWaitMs));
    }
    bool GatewayLogin(const std::string& name, const std::string& password)
    {
        testsupport::LoopbackClient c;
        if (!c.Connect(m_dealer->TradePort()) || !c.Handshake()) return false;
        tradeproto::LoginReq req;
        req.account = name;
        req.password = password;
        c.SendFrame(tradeproto::kReqLogin, 1, tradeproto::Encode(req));
        wire::Frame f;
        // Frames with other commands are skipped until the login answer comes. The wait applies to
        // each receive, so unrelated frames lengthen the total time. No further frame, an
        // undecodable payload or a ret other than 0 counts as a failed login.
        while (c.ReceiveFrame(f, testsupport::kEventWaitMs)) {
            if (f.command != tradeproto::kCmdUserLoginInfo) continue;
            tradeproto::LoginInfo info;
            return tradeproto::Decode(f.payload, info) && info.ret == 0;
        }
        return false;
    }

    // Declared before m_dealer, so the folder with the dealer's configuration outlives the process
    // that was given it.
    testsupport::TempDir m_cfgDir;
    std::unique_ptr<testsupport::TempAppFolder> m_app;
    std::unique_ptr<testsupport::DealerProcess> m_dealer;
    // Not owned here: TearDown ends the object through CRealDemoLogic::DestroyInstance().
    CRealDemoLogic* logic = nullptr;
};

} // namespace logintest
