// The tick chart against the demo dealer, offscreen: a zoomed-out window at
// 1920 px arrives whole (in pages the store joins), continuous and ending at
// the newest tick; paging back and forward through it; and the chart page's
// tick mode shows the real chart, live ticks included.
#include "../widgets/WidgetTestUtil.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "formula/FormulaLibrary.h"
#include "intraday/TickWnd.h"
#include "kline/KLineView.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/State.h"
#include "support/DealerKData.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"
#include "tradesession/FakeTradeEnvironment.h"
#include "tradesession/TradeLinks.h"
#include "widgets/VirtualScreen.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

constexpr DWORD kGold = 3223601;

// The market as the program starts it against the dealer.
void StartTickMarket(testsupport::TempAppFolder& app, testsupport::DealerProcess& dealer)
{
    ASSERT_TRUE(dealer.Ready());
    CTickWnd::ResetLastLayoutForTest();
    ResetFormulaLibraryStateForTest();
    SetFormulaUserFolderName(u"nobody");
    CLangPublic::GetInstance()->Init();
    ASSERT_TRUE(CConfig::GetInstance()->LoadMarketTimeZonesFrom(CString(app.file("config/gamename.xml").c_str())));
    InstallTradeSessionLinks();
    CData* data = CData::GetInstance();
    ASSERT_TRUE(data->Init());
    CState::GetInstance()->m_bDataReady = true;
    CDataInterface* di = CDataInterface::GetInstance();
    ASSERT_TRUE(testsupport::StartDealerKData(dealer, true));
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return data->m_dict.GetGeneration() >= 1 && di->m_bHistoryLogin && di->m_bQuoteLogin; }, testsupport::kEventWaitMs));
}

void StopTickMarket()
{
    CDataInterface::GetInstance()->InformExit();
    CState::GetInstance()->m_bDataReady = false;
    CData::GetInstance()->Clear();
    ResetFormulaLibraryStateForTest();
    CTickWnd::ResetLastLayoutForTest();
}

bool Continuous(const CTickWnd& chart)
{
    for (int i = chart.FirstShown() + 1; i <= chart.LastShown(); ++i)
        if (chart.SequenceOf(i) != chart.SequenceOf(i - 1) + 1) return false;
    return true;
}

} // namespace

TEST(TickDealer, AZoomedOutWindowComesWholeAndPagesThroughTheDay)
{
    testsupport::TempAppFolder app;
    testsupport::DealerProcess dealer(11);
    StartTickMarket(app, dealer);
    ASSERT_FALSE(HasFatalFailure());
    {
        CVirtualScreen host;
        ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, 1920, 600), u"", true));
        for (int layer : {0, 1, 2}) host.AddLayer(layer);
        CTickWnd chart;
        host.AddWnd(&chart, nullptr, TRUE, CRect(0, 0, 1920, 600));
        chart.m_dTickStep = 0.125; // zoomed all the way out
        const int n = chart.RequestedTickCount();
        EXPECT_GT(n, 14000);
        chart.SetActive(TRUE);
        chart.SetSymbol(kGold, FALSE);
        // The store's notifications reach the chart through the page; here
        // the test passes them on.
        auto arrived = [&](auto&& ok) {
            return testsupport::WaitUntil(
                [&] {
                    chart.UpdateData(-1, FALSE);
                    return chart.HasTicks() && ok();
                },
                testsupport::kEventWaitMs);
        };
        ASSERT_TRUE(arrived([&] { return chart.m_nShown == n; })) << "the whole window, shown " << chart.m_nShown;
        EXPECT_TRUE(Continuous(chart));
        EXPECT_TRUE(chart.IsFollowing());
        tagTickCodeEntry entry;
        ASSERT_TRUE(CData::GetInstance()->m_detail.GetEntry(kGold, entry));
        EXPECT_GE(uint32_t(chart.SequenceOf(chart.LastShown())) + 2, entry.nNewest) << "at the newest tick";

        // Sub-pane indicators only: a main-chart formula changes nothing.
        chart.m_nSelectedSubPane = 1;
        chart.SetIndicator(u"MA");
        EXPECT_EQ(chart.m_subIndicators[0]->strName, u"MACD");
        chart.SetIndicator(u"KDJ");
        EXPECT_EQ(chart.m_subIndicators[0]->strName, u"KDJ");
        EXPECT_TRUE(chart.m_subIndicators[0]->HasLines()) << "computed over the shown ticks";
        EXPECT_EQ(chart.GetSelectedIndicatorName(), u"KDJ");

        // Zoomed in, a page back and forward again.
        for (int k = 0; k < 5; ++k) chart.ZoomIn();
        EXPECT_DOUBLE_EQ(chart.m_dTickStep, 4.0);
        ASSERT_TRUE(arrived([] { return true; }));
        const int shown = chart.m_nShown, first = chart.SequenceOf(chart.FirstShown());
        chart.PageBack();
        ASSERT_TRUE(chart.HasTicks());
        EXPECT_FALSE(chart.IsFollowing());
        EXPECT_EQ(chart.SequenceOf(chart.LastShown()), first - 1);
        EXPECT_EQ(chart.m_nShown, shown);
        EXPECT_TRUE(Continuous(chart));
        chart.PageForward();
        chart.PageForward();
        ASSERT_TRUE(arrived([&] { return chart.IsFollowing(); })) << "back at the newest";
        EXPECT_TRUE(Continuous(chart));

        host.InvalidateLayerRect(0, CRect(0, 0, 4000, 4000));
        const QImage img = widgettest::Grab(host.GetWidget());
        QDir().mkpath(RAVN5_TEST_OUTPUT_DIR);
        img.save(QString(RAVN5_TEST_OUTPUT_DIR) + "/tick-dealer.png");
    }
    StopTickMarket();
}

TEST(TickDealer, TheChartPageShowsTheRealTickChartWithLiveTicks)
{
    testsupport::TempAppFolder app;
    testsupport::DealerProcess dealer(13);
    StartTickMarket(app, dealer);
    ASSERT_FALSE(HasFatalFailure());
    CData* data = CData::GetInstance();
    FakeTradeEnvironment env;
    tagTradeDictInfo e;
    e.nPermission = ~0ull;
    e.strSymbolName = u"SYM";
    env.dict[kGold] = e;
    SetTradeEnvironment(&env);
    RegisterIntradayChartKind<CTickWnd>(); // the page's chart of that kind (the program's adds drawing managers)

    CWnd parent;
    ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 1024, 700), u"", true));
    {
        CKLineView view;
        ASSERT_TRUE(view.CreateView(&parent, CRect(0, 0, 1024, 700), IDC_BUSINESS_VIEW));
        auto* tick = dynamic_cast<CTickWnd*>(view.m_pTick.get());
        ASSERT_NE(tick, nullptr) << "no stand-in in the tick mode";
        tagDictItem item;
        ASSERT_TRUE(data->m_dict.GetItem(kGold, item));
        view.ChangeSymbol(int(kGold), item.ClassKey(), CHART_MODE_KLINE, 0);
        view.OnChartCommand(33231); // the tick chart
        EXPECT_EQ(view.GetChartMode(), CHART_MODE_TICK);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return tick->HasTicks(); }, testsupport::kEventWaitMs))
            << "shown " << tick->m_nShown << " after " << tick->m_nLoads << " loads";
        EXPECT_EQ(tick->m_nId, kGold);
        // Live quotes append ticks: the page passes them on and the last point
        // moves. The main frame subscribes the shown product; here the test does.
        CDataInterface* di = CDataInterface::GetInstance();
        di->m_subscription = CMarketSubscription();
        di->m_subscription.AddCodes(false, 0, {kGold});
        ASSERT_EQ(di->SendSubscription(true), 0);
        const int last = tick->SequenceOf(tick->LastShown());
        // The main frame's timer passes the changed quotes on; here the test does.
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] {
                data->m_marketData.FlushChangedQuotes();
                return tick->HasTicks() && tick->SequenceOf(tick->LastShown()) > last;
            },
            testsupport::kEventWaitMs))
            << "a live tick: last " << last << " now " << tick->SequenceOf(tick->LastShown()) << " anchor "
            << tick->m_nAnchor << " newest " << tick->m_ticks.nNewestIndex << " loads " << tick->m_nLoads << " quote "
            << tick->m_quote.nFilled;
        EXPECT_TRUE(tick->IsFollowing());
        testsupport::WaitUntil([] { return false; }, 200);
        const QImage shot = view.GetWidget()->grab().toImage();
        QDir().mkpath(RAVN5_TEST_OUTPUT_DIR);
        shot.save(QString(RAVN5_TEST_OUTPUT_DIR) + "/tick-page.png");
    }
    RegisterIntradayChart(INTRADAY_TICK, nullptr);
    SetTradeEnvironment(nullptr);
    StopTickMarket();
}
