// The chart page against the demo dealer: the view opens a product, its bars
// arrive, a period change reloads them, the live stream moves the newest bar,
// and stepping moves to the next product of the list.
#include "support/TestChartViewHooks.h"
#include "core/Config.h"
#include "core/HotKeys.h"
#include "core/LangPublic.h"
#include "formula/FormulaLibrary.h"
#include "kline/ChartViewHooks.h"
#include "kline/KLineView.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/State.h"
#include "support/DealerKData.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"
#include "tradesession/FakeTradeEnvironment.h"
#include "tradesession/TradeLinks.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>


namespace {

// Two products in the stepping list.
class DealerViewHooks : public TestChartViewHooks
{
public:
    // The two products form a ring whichever direction is asked for. Any code other than first
    // leads back to first.
    DWORD StepFavourite(const CString&, DWORD code, bool) override { return code == first ? second : first; }
    DWORD first = 0, second = 0;
};

} // namespace

TEST(ChartViewDealer, OpensSwitchesPeriodStepsAndFollowsTheStream)
{
    testsupport::TempAppFolder app;
    testsupport::DealerProcess dealer(5);
    ASSERT_TRUE(dealer.Ready());
    // The formula library's state is shared by the whole process, so it is reset here and again at
    // the end to keep tests independent.
    ResetFormulaLibraryStateForTest();
    SetFormulaUserFolderName(u"nobody");
    CLangPublic::GetInstance()->Init();
    InstallTradeSessionLinks();
    CData* data = CData::GetInstance();
    ASSERT_TRUE(data->Init());
    CState::GetInstance()->m_bDataReady = true;

    CDataInterface* di = CDataInterface::GetInstance();
    ASSERT_TRUE(testsupport::StartDealerKData(dealer, true));
    // Both logins and the first dictionary must be in before going on, because the second product
    // is picked from the dictionary's codes.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return data->m_dict.GetGeneration() >= 1 && di->m_bHistoryLogin && di->m_bQuoteLogin; }, testsupport::kEventWaitMs));

    const DWORD gold = 3223601;
    DWORD second = 0;
    for (DWORD code : data->m_dict.GetCodes())
        if (code != gold) {
            second = code;
            break;
        }
    // 0 is the starting value, so this fails when the dealer offers nothing besides gold.
    ASSERT_NE(second, 0u);
    DealerViewHooks hooks;
    hooks.first = gold;
    hooks.second = second;
    SetChartViewHooks(&hooks);
    FakeTradeEnvironment env;
    // Stepping passes over products without trade data, so both need an entry or StepSymbol would
    // not reach the second one.
    for (DWORD code : {gold, second}) {
        tagTradeDictInfo e;
        e.nPermission = ~0ull;
        e.strSymbolName = u"SYM";
        env.dict[code] = e;
    }
    SetTradeEnvironment(&env);

    CWnd parent;
    ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 1024, 700), u"", true));
    {
        // The inner scope destroys the view before the hooks and the trade environment are taken
        // away, and before its parent window goes.
        CKLineView view;
        ASSERT_TRUE(view.CreateView(&parent, CRect(0, 0, 1024, 700), IDC_BUSINESS_VIEW));
        tagDictItem item;
        ASSERT_TRUE(data->m_dict.GetItem(gold, item));
        view.ChangeSymbol(int(gold), item.ClassKey(), CHART_MODE_KLINE, 0);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return view.m_kline.HasBars(); }, testsupport::kEventWaitMs)) << "daily bars";

        view.OnChartCommand(32891); // 1 minute
        // The period changes within the command itself; only the bars come later, hence the wait
        // that follows.
        EXPECT_EQ(view.m_kline.m_nPeriod, KP_MIN1);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return view.m_kline.HasBars() && view.m_kline.m_nPeriod == KP_MIN1; },
                                           testsupport::kEventWaitMs));
        // Reads the last bar of the window, so HasBars must hold first. Time and close are
        // compared together: a tick within the minute changes the close, and a new minute changes
        // the time.
        auto newest = [&] {
            const tagKLineBarSet& s = view.m_kline.m_bars;
            const tagKLineBar& b = s.buffer[size_t(s.nWindowStart + s.nWindowCount - 1)];
            return std::make_pair(b.time, b.close);
        };
        const auto before = newest();
        // The main frame flushes the changed quotes every 500 ms; here the wait does.
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] {
                data->m_marketData.FlushChangedQuotes();
                return view.m_kline.HasBars() && newest() != before;
            },
            testsupport::kEventWaitMs))
            << "the subscribed product's quotes move the newest bar";

        // Step source 1 takes the next product from the StepFavourite hook, which answers with the
        // second product here.
        view.m_nStepSource = 1;
        view.StepSymbol(1);
        EXPECT_EQ(view.m_nCode, int(second));
        EXPECT_EQ(view.m_nSubscribedCode, int(second));
        // HasBars alone could still be true for gold's bars, so the chart's product id is checked
        // as well.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return view.m_kline.HasBars() && view.m_kline.m_nId == second; },
                                           testsupport::kEventWaitMs));
        // The page as a person sees it, kept with the test's output.
        testsupport::WaitUntil([] { return false; }, 200);
        const QImage shot = view.GetWidget()->grab().toImage();
        EXPECT_FALSE(shot.isNull());
        shot.save("chart-page.png");
        // Entry 1 is the one-minute label: the period chosen for gold has to survive the step to
        // another product.
        EXPECT_EQ(view.m_title.GetButtonText(TITLE_BTN_PERIOD), CTitleWnd::PeriodEntryLabel(1))
            << view.m_title.GetButtonText(TITLE_BTN_PERIOD).ToUtf8();
    }
    // Hooks and environment are locals of this test, so the global pointers to them are cleared
    // before they go out of scope.
    SetChartViewHooks(nullptr);
    SetTradeEnvironment(nullptr);
    di->InformExit();
    CState::GetInstance()->m_bDataReady = false;
    data->Clear();
    ResetFormulaLibraryStateForTest();
}
