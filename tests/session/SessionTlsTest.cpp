// The session library checks the dealer's certificate: a dealer it does not
// trust is refused (connect failed, logged), one whose certificate is the CA
// file or matches the pinned fingerprint is served.
#include "support/DealerProcess.h"
#include "support/TestSupport.h"
#include "platform/ZqConSession.h"
#include "tls/TlsChannel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>

using namespace testsupport;

namespace {

// Connects bare sessions to one dealer process under different trust settings and checks whether
// each is served or refused. The handler only counts the two outcomes of a connect, in atomics
// that the test polls while callbacks arrive. Each case opens, configures, connects and closes its
// own session, so no result carries over to the next.
struct ConnectHandler : IZqConSessionHandler
{
    std::atomic<int> connected{0}, failed{0};
    void NotifyConnected(int) override { ++connected; }
    void NotifyConnectFailed(int) override { ++failed; }
    void NotifyDisconnected(int) override {}
    void NotifyError(int) override {}
    void NotifyLoginResult(int, BYTE) override {}
    void NotifyKeepalive(int) override {}
    void NotifyDataQueued(int) override {}
    void NotifyLoginInfo(int, const RAVN5_USERLOGININFO&) override {}
    // The handler owns the text and has to free it.
    void NotifyPush(int, char* text) override { delete[] text; }
};

} // namespace

TEST(SessionTls, OnlyATrustedDealerIsServed)
{
    TempAppFolder app;
    TempDir dir;
    // A dealer with a certificate of its own, not the tests' usual one.
    DealerProcess dealer(1, {"--state-dir", dir.file("state")});
    ASSERT_TRUE(dealer.Ready());
    const std::string pin = ravn5tls::CertificateFingerprint(dealer.CertFile());
    std::string colonPin;
    // Puts a colon between byte pairs: "ab12cd" becomes "ab:12:cd" and, after the next line,
    // "AB:12:CD".
    for (size_t i = 0; i < pin.size(); i += 2) colonPin += (i ? ":" : "") + pin.substr(i, 2);
    for (char& c : colonPin) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    struct Case
    {
        const char* what;
        std::string caFile, pin;
        bool served;
    };
    // A right CA does not make up for a wrong pin, while a matching pin is enough without a CA
    // file.
    const Case cases[] = {
        {"another certificate as CA", DealerCaFile(), "", false},
        {"the system's CAs", "", "", false},
        {"a wrong pin", "", std::string(64, 'a'), false},
        {"a wrong pin beside the right CA", dealer.CertFile(), std::string(64, 'a'), false},
        {"a missing CA file", dir.file("none.pem"), "", false},
        {"its certificate as CA", dealer.CertFile(), "", true},
        {"its pin, upper case with colons", "", colonPin, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConnectHandler h;
        CZqConSession* s = CZqConSession::Open(&h);
        s->SetServerTrust(c.caFile.c_str(), c.pin.c_str());
        s->Connect(0, "127.0.0.1", dealer.TradePort(), PROXY_NONE, "", 0, "", "");
        // Either outcome ends the wait, so refused cases do not run into the timeout.
        ASSERT_TRUE(WaitUntil([&] { return h.connected + h.failed > 0; }, kEventWaitMs));
        EXPECT_EQ(h.connected.load(), c.served ? 1 : 0);
        // Closed before the handler it points to goes out of scope.
        s->Close();
    }
}
