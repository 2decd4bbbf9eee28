// The time-sharing chart against the demo dealer, offscreen: today's minutes
// on the product's session, several days, a past day and stepping from it,
// and a product change that never shows the old product's minutes.
#include "FenShiTestUtil.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "formula/FormulaLibrary.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/State.h"
#include "marketdata/TradingSessions.h"
#include "support/DealerKData.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"
#include "kline/KLineView.h"
#include "tradesession/FakeTradeEnvironment.h"
#include "tradesession/TradeLinks.h"

#include <QDir>
#include <QPoint>

using widgettest::Pixel;

namespace {

bool IsWeekend(uint32_t day)
{
    const int wd = int((day / 86400u + 4u) % 7u);
    return wd == 0 || wd == 6;
}

// The market as the program starts it against the dealer: texts, market
// hours and the store, with both K-data libraries logged in and the product
// list in.
void StartMarket(testsupport::TempAppFolder& app, testsupport::DealerProcess& dealer)
{
    ASSERT_TRUE(dealer.Ready());
    CFenShiWnd::ResetLastLayoutForTest();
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

} // namespace

TEST(FenShiDealer, TodayDaysAPastDayAndAProductChange)
{
    testsupport::TempAppFolder app;
    testsupport::DealerProcess dealer(7);
    StartMarket(app, dealer);
    ASSERT_FALSE(HasFatalFailure());
    CData* data = CData::GetInstance();
    CDataInterface* di = CDataInterface::GetInstance();
    const DWORD gold = 3223601;
    DWORD other = 0;
    for (DWORD code : data->m_dict.GetCodes())
        if (code != gold) {
            other = code;
            break;
        }
    ASSERT_NE(other, 0u);
    {
        CVirtualScreen host;
        ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, 1000, 560), u"", true));
        for (int layer : {0, 1, 2}) host.AddLayer(layer);
        CFenShiWnd chart;
        host.AddWnd(&chart, nullptr, TRUE, CRect(0, 0, 1000, 560));
        chart.SetVisiblePaneCount(2);
        chart.SetActive(TRUE);
        chart.SetSymbol(gold, FALSE);
        const int sent = chart.m_nSentRequests;
        auto arrived = [&](auto&& ok) {
            return testsupport::WaitUntil(
                [&] {
                    chart.UpdateData(-1, FALSE);
                    return chart.HasSeries() && ok();
                },
                testsupport::kEventWaitMs);
        };

        // Today: the newest trading day, its minutes on the session's slots.
        ASSERT_TRUE(arrived([] { return true; })) << "today's minutes";
        EXPECT_EQ(chart.m_nSentRequests, sent) << "a refresh sends no request";
        const tagUptrendDay& today = chart.m_pSeries->days[0];
        EXPECT_EQ(today.nValues[2], 0) << "today has no following day";
        EXPECT_FALSE(IsWeekend(today.nDay));
        ASSERT_EQ(chart.m_spans.size(), 1u);
        const int slots = 1 + chart.m_spans[0].Minutes();
        EXPECT_LT(slots, 1441) << "gold trades 23 hours, not the whole day";
        EXPECT_LE(int(chart.m_points.size()), slots);
        EXPECT_GT(chart.m_pSeries->fClose, 0) << "a prior close";
        EXPECT_EQ(chart.m_subIndicators[0]->strName, u"VOL");

        // Three days: trading days only, each naming its neighbours.
        chart.SetDayCount(3);
        ASSERT_TRUE(arrived([&] { return chart.ShownDays() == 3; })) << "three days";
        const tagUptrendSeries& s = *chart.m_pSeries;
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(IsWeekend(s.days[i].nDay)) << i;
        EXPECT_GT(s.days[0].nDay, s.days[1].nDay);
        EXPECT_EQ(uint32_t(s.days[1].nValues[2]), s.days[0].nDay);
        EXPECT_EQ(uint32_t(s.days[1].nValues[1]), s.days[2].nDay);
        EXPECT_FLOAT_EQ(s.days[1].fClose, s.days[2].points[size_t(s.days[2].nCount - 1)].price)
            << "a day's prior close is the day before's last price";
        const uint32_t past = s.days[1].nDay, newest = s.days[0].nDay;

        // A past day alone, then one day on with the Down key.
        chart.m_nDayTime = past;
        chart.m_nDays = 1;
        chart.LoadData(TRUE, TRUE);
        ASSERT_TRUE(arrived([&] { return chart.ShownDays() == 1 && chart.m_pSeries->days[0].nDay == past; }));
        EXPECT_TRUE(chart.IsPastDayShown());
        // The past day's own session, whatever the time of day now: neither
        // fewer points (a Monday whose session opens on Sunday) nor more
        // (carried on past its close into today's session).
        EXPECT_EQ(chart.m_pSeries->days[0].nCount, GetSessionPointCount(gold, past)) << "a whole past session";
        EXPECT_EQ(GetSessionPointCount(gold, past), slots) << "gold's sessions are alike on every weekday";
        // The checks that need a day's worth of minutes take the past day:
        // today may be minutes old (or not open yet) when the test runs.
        // A formula with reference levels keeps them inside its pane's scale.
        chart.m_nSelectedSubPane = 1;
        chart.SetIndicator(u"CCI");
        ASSERT_TRUE(chart.m_subIndicators[0]->HasLines());
        EXPECT_LE(chart.m_panes[1].dMin, -100);
        EXPECT_GE(chart.m_panes[1].dMax, 100);
        // The picture: the price line ends at the day's last price. The
        // average line, drawn after the price line, may meet it at that very
        // pixel, so the price line's colour is looked for where the two
        // converge.
        auto lastPoint = [&] {
            return QPoint(SnapFloatToIntStrict(chart.IndexToX(int(chart.m_points.size()) - 1)),
                          SnapFloatToIntStrict(chart.PriceToY(chart.m_points.back()->price, 0)));
        };
        host.InvalidateLayerRect(0, CRect(0, 0, 4000, 4000));
        const QImage img = widgettest::Grab(host.GetWidget());
        const QPoint end = lastPoint();
        bool found = false;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 0; ++dx)
                found = found || Pixel(img, end.x() + dx, end.y() + dy) == chart.Colours().priceLine;
        EXPECT_TRUE(found);
        QDir().mkpath(RAVN5_TEST_OUTPUT_DIR);
        img.save(QString(RAVN5_TEST_OUTPUT_DIR) + "/fenshi-dealer.png");

        chart.OnKeyDown(VK_DOWN);
        ASSERT_TRUE(arrived([&] { return chart.m_pSeries->days[0].nDay == newest; })) << "the following day";

        chart.OnKeyDown(VK_UP);
        EXPECT_EQ(chart.m_pSeries->days[0].nDay, newest) << "Up on today with one day shown changes nothing";

        // Another product: the old one's minutes are gone at once.
        chart.SetSymbol(other, FALSE);
        tagDictItem item;
        ASSERT_TRUE(data->m_dict.GetItem(other, item));
        EXPECT_TRUE(!chart.HasSeries() || chart.m_pSeries->days[0].strSymbol == item.strSymbol);
        ASSERT_TRUE(arrived([&] { return chart.m_pSeries->days[0].strSymbol == item.strSymbol; }));
    }
    di->InformExit();
    CState::GetInstance()->m_bDataReady = false;
    data->Clear();
    ResetFormulaLibraryStateForTest();
    CFenShiWnd::ResetLastLayoutForTest();
}

TEST(FenShiDealer, TheChartPageShowsTheRealChartInItsTimeSharingMode)
{
    testsupport::TempAppFolder app;
    testsupport::DealerProcess dealer(9);
    StartMarket(app, dealer);
    ASSERT_FALSE(HasFatalFailure());
    CData* data = CData::GetInstance();
    CDataInterface* di = CDataInterface::GetInstance();
    const DWORD gold = 3223601;
    FakeTradeEnvironment env;
    tagTradeDictInfo e;
    e.nPermission = ~0ull;
    e.strSymbolName = u"SYM";
    env.dict[gold] = e;
    SetTradeEnvironment(&env);
    RegisterIntradayChartKind<CFenShiWnd>(); // the page's chart of that kind (the program's adds drawing managers)

    CWnd parent;
    ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 1024, 700), u"", true));
    {
        CKLineView view;
        ASSERT_TRUE(view.CreateView(&parent, CRect(0, 0, 1024, 700), IDC_BUSINESS_VIEW));
        auto* fenshi = dynamic_cast<CFenShiWnd*>(view.m_pFenShi.get());
        ASSERT_NE(fenshi, nullptr) << "no stand-in in the time-sharing mode";
        tagDictItem item;
        ASSERT_TRUE(data->m_dict.GetItem(gold, item));
        view.ChangeSymbol(int(gold), item.ClassKey(), CHART_MODE_KLINE, 0);
        view.OnChartCommand(33232); // the time-sharing chart
        EXPECT_EQ(view.GetChartMode(), CHART_MODE_FENSHI);
        // The page passes the store's notifications on: no refresh by hand.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return fenshi->HasSeries() && !fenshi->m_points.empty(); }, testsupport::kEventWaitMs));
        EXPECT_EQ(fenshi->m_nId, gold);
        view.OnChartCommand(33341); // the last three days
        ASSERT_TRUE(testsupport::WaitUntil([&] { return fenshi->HasSeries() && fenshi->ShownDays() == 3; }, testsupport::kEventWaitMs));
        testsupport::WaitUntil([] { return false; }, 200);
        const QImage shot = view.GetWidget()->grab().toImage();
        QDir().mkpath(RAVN5_TEST_OUTPUT_DIR);
        shot.save(QString(RAVN5_TEST_OUTPUT_DIR) + "/fenshi-page.png");
        // The chart's keys reach the page that holds it: Enter moves on to the tick mode.
        fenshi->OnKeyDown(VK_RETURN);
        EXPECT_EQ(view.GetChartMode(), CHART_MODE_TICK);
    }
    RegisterIntradayChart(INTRADAY_FENSHI, nullptr);
    SetTradeEnvironment(nullptr);
    di->InformExit();
    CState::GetInstance()->m_bDataReady = false;
    data->Clear();
    ResetFormulaLibraryStateForTest();
    CFenShiWnd::ResetLastLayoutForTest();
}
