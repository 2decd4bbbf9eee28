// The dealer's TLS identity: made at the first start in a state folder that
// did not exist (owner-only folder and key), kept across restarts, and the
// framed ports speak nothing but TLS.
#include "dealer/DealerTls.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"
#include "tls/TlsChannel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using namespace testsupport;

namespace {

unsigned Mode(const std::string& path)
{
    struct stat st
    {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

} // namespace

TEST(DealerTls, CertificateIsMadeOnceAndKeptAcrossRestarts)
{
    TempDir dir;
    const std::string state = dir.file("nested/state");
    std::string first;
    {
        DealerProcess dealer(1, {"--state-dir", state});
        ASSERT_TRUE(dealer.Ready()) << dealer.Stderr();
        EXPECT_EQ(Mode(state), 0700u);
        EXPECT_EQ(Mode(state + "/dealer-key.pem"), 0600u);
        first = ravn5tls::CertificateFingerprint(dealer.CertFile());
        ASSERT_EQ(first.size(), 64u);
        EXPECT_NE(first, ravn5tls::CertificateFingerprint(DealerCaFile())) << "a new dealer makes its own";
    }
    DealerProcess again(1, {"--state-dir", state});
    ASSERT_TRUE(again.Ready());
    EXPECT_EQ(ravn5tls::CertificateFingerprint(again.CertFile()), first);

    // A certificate without its key is not replaced behind the user's back.
    again.Stop();
    std::filesystem::remove(state + "/dealer-key.pem");
    std::string error;
    EXPECT_FALSE(dealer::LoadServerTls(state, error));
    EXPECT_NE(error.find("has no key beside it"), std::string::npos) << error;
}

TEST(DealerTls, FramedPortsRefuseCleartext)
{
    DealerProcess dealer(3);
    ASSERT_TRUE(dealer.Ready());
    for (uint16_t port : {dealer.TradePort(), dealer.MsgPort(), dealer.QuotePort()}) {
        LoopbackClient plain;
        ASSERT_TRUE(plain.ConnectPlain(port));
        ASSERT_TRUE(plain.SendFrame(wire::kCmdHello, 1, wire::HelloPayload()));
        wire::Frame f;
        EXPECT_FALSE(plain.ReceiveFrame(f, 2000)) << "port " << port << " answered HELLO in clear";
        EXPECT_TRUE(plain.WaitClosed(kEventWaitMs));
    }
    EXPECT_TRUE(dealer.WaitStderr("TLS handshake failed"));
}
