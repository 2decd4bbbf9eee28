// The speed-test library against the demo dealer on loopback: its trade and
// quote ports answer the protocol's greeting over TLS and are rated and
// sorted, a closed port is marked unreachable, and a server whose
// certificate is not trusted counts as not connected.
#include "speedtest/VandrelTester.h"

#include "support/DealerProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr UINT kStlDone = 0x178D;

class SpeedTestLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dealer = std::make_unique<testsupport::DealerProcess>();
        ASSERT_TRUE(m_dealer->Ready()) << m_dealer->Stderr();
        m_closed = testsupport::ClosedLoopbackPort();
        m_trust.caFile = testsupport::DealerCaFile();
        SetSpeedTestServerSource([this](int kind, int, const CString&) {
            tagSpeedTestTargets t;
            t.trust = m_trust;
            // Every live server must answer every probe, however loaded the
            // machine: the deadline is wide (a closed port fails at once).
            t.nProbeTimeoutMs = 60000;
            // The closed port first: the ranking must move it down.
            t.servers.push_back({u"127.0.0.1", m_closed});
            t.servers.push_back({u"127.0.0.1", kind == 1 ? m_dealer->QuotePort() : m_dealer->TradePort()});
            t.servers.push_back({u"localhost", kind == 1 ? m_dealer->QuotePort() : m_dealer->TradePort()});
            return t;
        });
        m_tester = GetVandrelInterface();
        m_tester->Initialise();
        m_tester->RegisterWindow(m_wnd.GetSafeHwnd(), kStlDone);
        m_tester->Prepare();
        m_tester->SetOption(SPEEDTEST_OPTION_PROTOCOL);
    }
    void TearDown() override
    {
        m_tester->Uninitialise();
        ReleaseVandrelInterface(m_tester);
        SetSpeedTestServerSource(nullptr);
    }
    std::vector<tagSpeedTestResult> RunKind(int kind)
    {
        const size_t before = m_wnd.got.size();
        std::vector<tagSpeedTestResult> none;
        m_tester->Test(1, kind, none);
        EXPECT_TRUE(none.empty());
        EXPECT_TRUE(testsupport::WaitUntil([&] { return m_wnd.got.size() > before; }, testsupport::kEventWaitMs));
        EXPECT_EQ(m_wnd.got.back().second, kind);
        std::vector<tagSpeedTestResult> results;
        m_tester->Test(0, kind, results);
        return results;
    }

    std::unique_ptr<testsupport::DealerProcess> m_dealer;
    testsupport::MessageRecorder m_wnd{kStlDone};
    IVandrelTester* m_tester = nullptr;
    ravn5tls::TlsTrust m_trust;
    int m_closed = 0;
};

TEST_F(SpeedTestLibrary, RatesTheDealersServersAndMarksAClosedPortFailed)
{
    for (int kind : {1, 0}) {
        SCOPED_TRACE(kind);
        const auto results = RunKind(kind);
        ASSERT_EQ(results.size(), 3u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(results[i].nStatus, 1);
            EXPECT_LT(results[i].nLatency, SPEEDTEST_UNREACHABLE);
            EXPECT_EQ(results[i].nCountA, 3u);
            EXPECT_EQ(results[i].nCountB, 3u);
        }
        EXPECT_LE(results[0].nLatency, results[1].nLatency);
        EXPECT_EQ(results[0].bBest, 1);
        EXPECT_EQ(results[1].bBest, 0);
        const tagSpeedTestResult& dead = results[2];
        EXPECT_EQ(dead.nPort, m_closed);
        EXPECT_EQ(dead.nLatency, SPEEDTEST_UNREACHABLE);
        EXPECT_EQ(dead.nStatus, 0);
        EXPECT_EQ(dead.nCountA, 0u);
        EXPECT_EQ(dead.nCountB, 3u);
        EXPECT_EQ(dead.bBest, 0);
    }
}

TEST_F(SpeedTestLibrary, AnUntrustedServerConnectsButDoesNotCountAsAnswering)
{
    m_trust.caFile.clear();
    m_trust.pinSha256 = std::string(64, '0'); // no certificate has this fingerprint
    m_tester->SetTestMode(SPEEDTEST_MODE_QUICK);
    auto results = RunKind(1);
    ASSERT_EQ(results.size(), 3u);
    for (const auto& r : results) {
        EXPECT_EQ(r.nStatus, 0);
        EXPECT_EQ(r.nCountB, 1u);
        EXPECT_EQ(r.bBest, 0);
    }
    // The connect alone still reaches the dealer's ports.
    m_tester->SetOption(0);
    results = RunKind(1);
    EXPECT_EQ(results[0].nStatus, 1);
    EXPECT_EQ(results[1].nStatus, 1);
    EXPECT_EQ(results[2].nStatus, 0);
}

TEST_F(SpeedTestLibrary, PrepareForgetsResultsAndTheMainFrameNamesReachTheSameTester)
{
    ASSERT_EQ(RunKind(0).size(), 3u);
    m_tester->ResetTest();
    std::vector<tagSpeedTestResult> after;
    m_tester->RunTest(0, 0, &after);
    EXPECT_TRUE(after.empty());
    // Without a source a test ends at once with an empty list.
    SetSpeedTestServerSource(nullptr);
    EXPECT_TRUE(RunKind(1).empty());
}

} // namespace
