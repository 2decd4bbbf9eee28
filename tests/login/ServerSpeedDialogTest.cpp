// The server speed test dialog: against the dealer it rates the environment's
// quote and trade servers and marks a closed port as failed; with results of
// its own making it shows the rating bands, the percentages, the data source
// state and the order of the rows; a reconnect needs a usable chosen server
// and hands a trade server to the login window.
#include "login/DlgTestServerSpeed.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "login/LoginSpeedTest.h"
#include "login/LoginWnd.h"
#include "NullLoginWindow.h"
#include "shell/LoginDialogLink.h"
#include "shell/MessageBoxes.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"
#include "win/Profile.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <memory>

using namespace testsupport;

namespace {

std::vector<CString>& SsdBoxes()
{
    static std::vector<CString> boxes;
    return boxes;
}
int SsdRecordBox(const CString& text, UINT)
{
    SsdBoxes().push_back(text);
    return 1;
}

// What the dialog hands to the login window.
class SsdLoginWindow : public NullLoginWindow
{
public:
    void RestartDataSources(const CString& host, int port) override { quote = {host, port}; }
    void SetChosenTradeServer(const CString& host, uint16_t port) override { trade = {host, port}; }
    std::pair<CString, int> quote{CString(), 0}, trade{CString(), 0};
};
SsdLoginWindow* g_ssdLogin = nullptr;

class ServerSpeedDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConfig::DestroyInstance();
        CConfig::GetInstance()->m_bDemo = 0;
        CLangPublic::GetInstance()->Init();
        ASSERT_FALSE(LoadLangText(50327).IsEmpty());
        SetSpeedTestServerSource([](int kind, int, const CString& user) { return GetLoginSpeedTestTargets(kind, user); });
        SetMessageBoxAnswerHook(&SsdRecordBox);
        SsdBoxes().clear();
        CLoginDialogManager::ResetForTest();
        SetLoginWindowFactory([]() -> ILoginWindow* { return g_ssdLogin = new SsdLoginWindow; });
    }
    void TearDown() override
    {
        dlg.reset();
        SetMessageBoxAnswerHook(nullptr);
        SetSpeedTestServerSource(nullptr);
        CLoginDialogManager::ResetForTest();
        g_ssdLogin = nullptr;
        CConfig::DestroyInstance();
    }
    // Writes the environment's quote and trade lists.
    void Servers(const std::vector<std::pair<const char*, int>>& quote,
                 const std::vector<std::pair<const char*, int>>& trade)
    {
        const CString morrin(app.file("config/real/Morrin.ini").c_str());
        const CString svr(app.file("config/zqsvrReal.ini").c_str());
        WritePrivateProfileStringW(u"stocksvr", nullptr, nullptr, morrin);
        WritePrivateProfileStringW(u"ZQGAMESVR", nullptr, nullptr, svr);
        auto write = [](const CString& file, const char16_t* section, const char16_t* hostKey,
                        const std::vector<std::pair<const char*, int>>& list) {
            CString n;
            n.Format(u"%d", static_cast<int>(list.size()));
            WritePrivateProfileStringW(section, u"count", n, file);
            for (size_t i = 0; i < list.size(); ++i) {
                CString key, value;
                key.Format(hostKey, static_cast<int>(i) + 1);
                WritePrivateProfileStringW(section, key, CString(list[i].first), file);
                key.Format(u"port%d", static_cast<int>(i) + 1);
                value.Format(u"%d", list[i].second);
                WritePrivateProfileStringW(section, key, value, file);
            }
        };
        write(morrin, u"stocksvr", u"IP%d", quote);
        write(svr, u"ZQGAMESVR", u"host%d", trade);
        WritePrivateProfileStringW(u"TLS", u"CAFile", CString(DealerCaFile().c_str()), svr);
        // Probes on a loaded machine may be slow; a closed port still fails at once.
        WritePrivateProfileStringW(u"SpeedTest", u"ProbeTimeoutMs", u"60000", svr);
    }
    void Open()
    {
        dlg = std::make_unique<CDlgTestServerSpeed>();
        ASSERT_TRUE(dlg->Create(IDD_TEST_SERVER_SPEED, nullptr));
        ASSERT_TRUE(WaitUntil([&] { return !dlg->GetGroup(0).bTesting && !dlg->GetGroup(1).bTesting; }, kEventWaitMs));
    }
    CString Cell(int group, int row, int col) { return dlg->GetGrid(group).GetItemText(row, col); }
    LPARAM Usable(int group, int row) { return dlg->GetGrid(group).GetItemData(row, 4); }

    TempAppFolder app;
    std::unique_ptr<CDlgTestServerSpeed> dlg;
};

TEST_F(ServerSpeedDialog, RatesTheDealersServersAndMarksAClosedPortFailed)
{
    DealerProcess dealer;
    ASSERT_TRUE(dealer.Ready()) << dealer.Stderr();
    const int closed = testsupport::ClosedLoopbackPort();
    // The closed port is listed first; the test puts it below the dealer.
    Servers({{"127.0.0.1", closed}, {"127.0.0.1", dealer.QuotePort()}},
            {{"127.0.0.1", closed}, {"127.0.0.1", dealer.TradePort()}});
    Open();
    EXPECT_TRUE(dlg->GetStartButton().IsWindowEnabled());
    const CString prefixes[2] = {LoadLangText(50325), LoadLangText(50326)};
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        ASSERT_EQ(dlg->GetGrid(g).GetRowCount(), 3);
        EXPECT_EQ(Cell(g, 1, 1), prefixes[g] + u"2");
        EXPECT_EQ(Cell(g, 1, 3), CString(u"100"));
        EXPECT_EQ(Usable(g, 1), 1);
        EXPECT_NE(Cell(g, 1, 4).Find(LoadLangText(50335)), -1) << Cell(g, 1, 4).ToUtf8();
        EXPECT_EQ(Cell(g, 2, 1), prefixes[g] + u"1");
        EXPECT_EQ(Cell(g, 2, 2), CString(u"10000"));
        EXPECT_EQ(Cell(g, 2, 3), CString(u"0"));
        EXPECT_EQ(Cell(g, 2, 4), LoadLangText(50327));
        EXPECT_EQ(Usable(g, 2), 0);
    }

    // A new test: the button waits, the rows wait, then both come back.
    dlg->SendMessage(WM_SPEED_START, 0, 0);
    EXPECT_FALSE(dlg->GetStartButton().IsWindowEnabled());
    EXPECT_EQ(dlg->GetStartButton().GetWindowTextString(), LoadLangText(50323));
    EXPECT_EQ(Cell(0, 1, 2), CString(u"---"));
    EXPECT_EQ(Usable(0, 1), 0);
    ASSERT_TRUE(WaitUntil([&] { return !dlg->GetGroup(0).bTesting && !dlg->GetGroup(1).bTesting; }, kEventWaitMs));
    EXPECT_TRUE(dlg->GetStartButton().IsWindowEnabled());
    EXPECT_EQ(dlg->GetStartButton().GetWindowTextString(), LoadLangText(50324));
    EXPECT_EQ(Usable(0, 1), 1);

    // A reconnect wants a usable choice; the trade choice goes to the login.
    dlg->OnReconnectChosen();
    ASSERT_EQ(SsdBoxes().size(), 1u);
    EXPECT_EQ(SsdBoxes()[0], LoadLangText(50343));
    dlg->OnGridClick(1, 2, 1);
    dlg->OnReconnectChosen();
    ASSERT_EQ(SsdBoxes().size(), 2u);
    EXPECT_EQ(SsdBoxes()[1], LoadLangText(50345));
    dlg->OnGridClick(1, 1, 2);
    EXPECT_EQ(dlg->GetChosenRow(1), 1);
    dlg->OnReconnectChosen();
    EXPECT_EQ(SsdBoxes().size(), 2u);
    ASSERT_TRUE(g_ssdLogin);
    EXPECT_EQ(g_ssdLogin->trade.second, dealer.TradePort());
    EXPECT_EQ(g_ssdLogin->quote.second, 0); // no quote server chosen
    EXPECT_EQ(dlg->GetModalResult(), IDOK);
}

TEST_F(ServerSpeedDialog, RatingsPercentagesAndOrderOfTheRows)
{
    // Servers that are never measured (no source): the tests end at once.
    SetSpeedTestServerSource(nullptr);
    Servers({{"10.0.0.1", 1}, {"10.0.0.2", 2}, {"10.0.0.3", 3}, {"10.0.0.4", 4}, {"10.0.0.5", 5}, {"10.0.0.6", 6}},
            {});
    Open();
    auto result = [](const char16_t* host, uint16_t port, unsigned latency, unsigned a, unsigned b, int connected,
                     int best = 0) {
        tagSpeedTestResult r;
        r.strAddress = host;
        r.nPort = port;
        r.nLatency = latency;
        r.nCountA = a;
        r.nCountB = b;
        r.nStatus = connected;
        r.bBest = best;
        return r;
    };
    dlg->ApplyResults(0, {result(u"10.0.0.1", 1, 49, 1, 1000, 1, 1), result(u"10.0.0.2", 2, 50, 0, 3, 1),
                          result(u"10.0.0.3", 3, 9999, 3, 3, 1), result(u"10.0.0.4", 4, 10000, 0, 3, 0),
                          result(u"10.0.0.5", 5, 20, 3, 3, 0)});
    struct Row
    {
        const char16_t* name; // server number
        const char16_t* latency;
        const char16_t* percent;
        CString rating;
        LPARAM usable;
    } rows[] = {
        {u"5", u"20", u"100", LoadLangText(71800), 0}, // fast but the data source is down
        {u"1", u"49", u"1", LoadLangText(50336) + u"(" + LoadLangText(50335) + u")", 1},
        {u"2", u"50", u"0", LoadLangText(50337), 1},
        {u"3", u"9999", u"100", LoadLangText(50340), 1},
        {u"4", u"10000", u"0", LoadLangText(50327), 0},
        {u"6", u"---", u"---", LoadLangText(50327), 0}, // not in the results
    };
    const CString prefix = LoadLangText(50325);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Cell(0, i + 1, 1), prefix + rows[i].name);
        EXPECT_EQ(Cell(0, i + 1, 2), CString(rows[i].latency));
        EXPECT_EQ(Cell(0, i + 1, 3), CString(rows[i].percent));
        EXPECT_EQ(Cell(0, i + 1, 4), rows[i].rating);
        EXPECT_EQ(Usable(0, i + 1), rows[i].usable);
    }
    // The caption band: its fill left of the centred text, the background
    // outside it, and the grids below it.
    const QImage picture = dlg->GetWidget()->grab().toImage();
    const CRect& band = dlg->GetLayoutRect(0);
    EXPECT_EQ(picture.pixel(band.left + 4, band.top + 12) & 0xFFFFFF, 0xFFF5EDu);
    EXPECT_NE(picture.pixel(band.left - 3, band.top + 12) & 0xFFFFFF, 0xFFF5EDu);
    EXPECT_EQ(dlg->GetLayoutRect(1).top, band.bottom);
    EXPECT_EQ(dlg->GetLayoutRect(5).right, dlg->GetLayoutRect(2).right - 4);

    // Header clicks sort by the name either way; the unmeasured server stays last.
    dlg->OnGridClick(0, 0, 1);
    EXPECT_EQ(Cell(0, 1, 1), prefix + u"1");
    EXPECT_EQ(Cell(0, 6, 1), prefix + u"6");
    dlg->OnGridClick(0, 0, 1);
    EXPECT_EQ(Cell(0, 1, 1), prefix + u"5");
    EXPECT_EQ(Cell(0, 6, 1), prefix + u"6");

    // One marked row; a source that is down cannot be chosen.
    dlg->OnGridClick(0, 1, 2); // server 5
    dlg->OnGridClick(0, 3, 2);
    EXPECT_EQ(dlg->GetChosenRow(0), 3);
    EXPECT_FALSE(dlg->GetGrid(0).GetItemState(1, 0) & GVIS_CHECKED);
    dlg->OnGridClick(0, 3, 3); // again: stays chosen
    EXPECT_EQ(dlg->GetChosenRow(0), 3);
    dlg->OnGridClick(0, 1, 2);
    dlg->OnReconnectChosen();
    ASSERT_EQ(SsdBoxes().size(), 1u);
    EXPECT_EQ(SsdBoxes()[0], LoadLangText(50345));
    EXPECT_EQ(g_ssdLogin ? g_ssdLogin->quote.second : 0, 0);
}

TEST(ServerSpeedTexts, PercentOfAnsweredProbes)
{
    struct
    {
        unsigned a, b;
        const char16_t* text;
    } rows[] = {{1, 1000, u"1"}, {0, 3, u"0"}, {2, 3, u"66"}, {3, 3, u"100"}, {5, 0, u"0"}};
    for (const auto& r : rows) EXPECT_EQ(CDlgTestServerSpeed::FormatPercent(r.a, r.b), CString(r.text));
}

TEST(ChosenTradeServer, TheConfigurationKeepsIt)
{
    TempAppFolder app;
    CConfig::DestroyInstance();
    CDlgLogin login;
    login.SetChosenTradeServer(u"127.0.0.9", 4321);
    CConfig* cfg = CConfig::GetInstance();
    EXPECT_EQ(cfg->m_nServerChosen, 1);
    EXPECT_EQ(cfg->GetServerHost(), CString(u"127.0.0.9"));
    EXPECT_EQ(cfg->m_nTradePort, 4321);
    CConfig::DestroyInstance();
}

} // namespace
