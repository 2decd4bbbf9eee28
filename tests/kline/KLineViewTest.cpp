// The chart page: geometry, chart modes, the layout record, commands, data
// routing, product stepping, reference lines and menus, on an offscreen host
// fed by the in-memory bar source.
#include "support/TestChartViewHooks.h"
#include "KLineTestUtil.h"

#include "core/Config.h"
#include "core/HotKeys.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "kline/ChartViewHooks.h"
#include "kline/ChartDialogs.h"
#include "kline/KLineView.h"
#include "kline/ReferenceLines.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/State.h"
#include "tradesession/FakeTradeEnvironment.h"
#include "widgets/PngMenu.h"

#include <QDir>
#include <QImage>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <cstring>

using namespace klinetest;

namespace {

// Dialogs answer as the test says; favourites are one list.
class ViewTestHooks : public TestChartViewHooks
{
public:
    int Ask(const CString&, UINT, CWnd*) override
    {
        ++asks;
        return answer;
    }
    DWORD StepFavourite(const CString&, DWORD code, bool next) override
    {
        if (favourites.empty()) return 0;
        auto it = std::find(favourites.begin(), favourites.end(), code);
        if (it == favourites.end()) return favourites.front();
        const size_t i = size_t(it - favourites.begin());
        return next ? favourites[(i + 1) % favourites.size()] : favourites[(i + favourites.size() - 1) % favourites.size()];
    }
    // The editor's answer to "new indicator": the name it saved under.
    CString NewFormula(CWnd*) override { return newFormula ? newFormula() : CString(); }
    int answer = IDYES;
    int asks = 0;
    std::function<CString()> newFormula;
    std::vector<DWORD> favourites;
    std::vector<float> linesToSet;
};

class ChartViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLangPublic::GetInstance()->Init(); // the page's texts
        CKLineView::ResetLastClosed();
        CKLineWnd::ClearLastLayoutBlob();
        CState::GetInstance()->m_bDataReady = true;
        CConfig::GetInstance()->m_bChartSwitchBar = 1;
        CConfig::GetInstance()->m_bChartTitleBar = 1;
        source.series[kCode] = MakeBars(300);
        source.series[kOtherCode] = MakeBars(200, 9);
        SetChartViewHooks(&hooks);
        SetTradeEnvironment(&env);
        ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 800, 600), u"", true));
        view = Make();
    }
    void TearDown() override
    {
        views.clear();
        SetChartViewHooks(nullptr);
        SetTradeEnvironment(nullptr);
    }
    CKLineView* Make(int width = 800, int height = 600)
    {
        auto v = std::make_unique<CKLineView>();
        v->m_kline.m_pSource = &source;
        EXPECT_TRUE(v->CreateView(&parent, CRect(0, 0, width, height), IDC_BUSINESS_VIEW));
        v->ChangeSymbol(int(kCode), 0, CHART_MODE_KLINE, 0);
        views.push_back(std::move(v));
        return views.back().get();
    }
    CRect RectOf(CKLineView* v, CVirtualWnd* w) { return v->m_host.GetWndRect(w); }
    static bool Visible(CKLineView* v, CVirtualWnd* w)
    {
        return v->m_host.IsWndVisible(w) != FALSE;
    }
    void GiveTradeData(DWORD code)
    {
        tagTradeDictInfo e;
        e.nPermission = ~0ull;
        e.strSymbolName = u"SYM";
        env.dict[code] = e;
    }

    testsupport::TempAppFolder folder;
    FakeSource source;
    ViewTestHooks hooks;
    FakeTradeEnvironment env;
    CWnd parent;
    std::vector<std::unique_ptr<CKLineView>> views;
    CKLineView* view = nullptr;
};

TEST_F(ChartViewTest, WidgetsFillTheHostAroundTitleAndSwitchBar)
{
    // The host leaves a one-pixel frame: 798 x 598.
    EXPECT_EQ(RectOf(view, &view->m_title), CRect(0, 0, 798, 24));
    EXPECT_EQ(RectOf(view, &view->m_titleBorder), CRect(0, 24, 798, 25));
    EXPECT_EQ(RectOf(view, &view->m_kline), CRect(0, 25, 798, 581));
    EXPECT_EQ(RectOf(view, &view->m_switch), CRect(0, 581, 798, 598));
    EXPECT_TRUE(Visible(view, &view->m_switch));

    // Title bar off: the charts start at the top, the border hides with it.
    view->OnChartCommand(33351);
    EXPECT_EQ(RectOf(view, &view->m_kline).top, 0);
    EXPECT_FALSE(Visible(view, &view->m_titleBorder));
    // Switch bar off: the charts reach the bottom.
    view->OnChartCommand(50232);
    EXPECT_EQ(RectOf(view, &view->m_kline), CRect(0, 0, 798, 598));
    EXPECT_FALSE(Visible(view, &view->m_switch));

    // A view of 2 x 2 pixels lays out without failing.
    CKLineView* tiny = Make(2, 2);
    EXPECT_EQ(RectOf(tiny, &tiny->m_kline).Width(), 0);
}

TEST_F(ChartViewTest, ChartModesShowOneWidgetAndGoBack)
{
    view->SetChartMode(CHART_MODE_FENSHI);
    EXPECT_TRUE(Visible(view, view->m_pFenShi.get()));
    EXPECT_FALSE(Visible(view, &view->m_kline));
    EXPECT_EQ(view->m_nPrevChartMode, CHART_MODE_KLINE);
    // The same mode again changes nothing, not even the previous mode.
    view->SetChartMode(CHART_MODE_FENSHI);
    EXPECT_EQ(view->m_nPrevChartMode, CHART_MODE_KLINE);

    view->SetChartMode(CHART_MODE_DETAIL_LIST);
    EXPECT_TRUE(Visible(view, view->m_pDetailList.get()));
    EXPECT_FALSE(Visible(view, &view->m_switch));
    EXPECT_EQ(RectOf(view, view->m_pDetailList.get()), CRect(0, 25, 798, 598));
    view->OnChartCommand(ID_CHART_BACK);
    EXPECT_EQ(view->GetChartMode(), CHART_MODE_FENSHI);
    EXPECT_EQ(view->m_nPrevChartMode, CHART_MODE_NONE);

    // Enter cycles K-line -> time-sharing -> tick -> K-line.
    view->SetChartMode(CHART_MODE_KLINE);
    view->CycleChartMode();
    EXPECT_EQ(view->GetChartMode(), CHART_MODE_FENSHI);
    view->CycleChartMode();
    view->CycleChartMode();
    EXPECT_EQ(view->GetChartMode(), CHART_MODE_KLINE);
}

TEST_F(ChartViewTest, BackWithoutPreviousModeAsksTheMainView)
{
    testsupport::MessageRecorder recorder(WM_PANE_REQUEST);
    CKLineView* v = views.emplace_back(std::make_unique<CKLineView>()).get();
    v->m_kline.m_pSource = &source;
    ASSERT_TRUE(v->CreateView(&recorder, CRect(0, 0, 400, 300), IDC_BUSINESS_VIEW));
    v->ChangeSymbol(int(kCode), 0, CHART_MODE_KLINE, 0);
    // Escape, to the view or to its host, goes nowhere: going back is a command.
    v->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    v->m_host.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    testsupport::WaitUntil([] { return false; }, 50);
    EXPECT_TRUE(recorder.got.empty());
    v->m_nPrevChartMode = CHART_MODE_NONE;
    v->OnChartCommand(ID_CHART_BACK);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !recorder.got.empty(); }));
    EXPECT_EQ(recorder.got[0].first, WPARAM(PANE_GO_BACK));
}

TEST_F(ChartViewTest, LayoutRecordRoundTripsByteForByte)
{
    view->m_kline.SetPeriod(KP_WEEK, TRUE);
    view->SetChartMode(CHART_MODE_TICK);
    view->m_nStepSource = 1;
    view->m_strStepList = u"自选板块";
    view->OnChartCommand(33351); // title off
    view->m_pTick->SetVisiblePaneCount(3);
    LayoutRecord saved = view->SaveLayout();
    ASSERT_TRUE(saved);
    EXPECT_EQ(view->GetLayoutSize(), saved->nTotalSize + 1);
    const auto* head = reinterpret_cast<const tagChartPageLayout*>(saved.get());
    EXPECT_EQ(head->nBlockOffset, 124);
    EXPECT_EQ(head->nCodeId, int(kCode));
    EXPECT_EQ(head->nChartMode, CHART_MODE_TICK);

    CKLineView* other = Make();
    other->RestoreLayout(saved.get());
    EXPECT_EQ(other->GetChartMode(), CHART_MODE_TICK);
    EXPECT_EQ(other->m_strStepList, CString(u"自选板块"));
    EXPECT_EQ(other->m_bTitle, 0);
    EXPECT_EQ(other->m_pTick->GetVisiblePaneCount(), 3);
    EXPECT_EQ(other->m_kline.m_nPeriod, KP_WEEK);
    LayoutRecord again = other->SaveLayout();
    ASSERT_EQ(again->nTotalSize, saved->nTotalSize);
    EXPECT_EQ(std::memcmp(again.get(), saved.get(), size_t(saved->nTotalSize)), 0);
}

// The period the chart number was last given shapes a new chart; a chart
// that comes back with a page shows the page's period.
TEST_F(ChartViewTest, AChartOfAPageKeepsThePagesPeriodOverTheChartNumbersLastChoice)
{
    const CString user = CConfig::GetInstance()->m_strUserName;
    CConfig::GetInstance()->m_strUserName = u"trader01"; // setting.ini lives in the user folder
    view->m_kline.SetPeriod(KP_WEEK, TRUE);
    LayoutRecord saved = view->SaveLayout();
    SetChartValue(view->m_nChartNumber, u"MinuteType", 6); // 60 minutes
    CKLineView* restored = Make();
    restored->RestoreLayout(saved.get());
    restored->SendMessage(WM_CHART_RESTORE_HABITS, 0, 0);
    EXPECT_EQ(restored->m_kline.m_nPeriod, KP_WEEK);
    CKLineView* fresh = Make();
    fresh->SendMessage(WM_CHART_RESTORE_HABITS, 0, 0);
    EXPECT_EQ(fresh->m_kline.m_nPeriod, KP_HOUR);
    SetChartValue(view->m_nChartNumber, u"MinuteType", -1);
    CConfig::GetInstance()->m_strUserName = user;
}

TEST_F(ChartViewTest, RequestAndDamagedRecordsRestoreSafely)
{
    view->SetChartMode(CHART_MODE_FENSHI);
    // A request: -1 keeps the view's values, code 0 goes to the charts.
    LayoutRecord request = NewChartRequestRecord(-1);
    view->RestoreLayout(request.get());
    EXPECT_EQ(view->GetChartMode(), CHART_MODE_FENSHI);
    EXPECT_EQ(view->m_bTitle, 1);
    EXPECT_EQ(view->m_nCode, 0);

    // Blob lengths that run past the record's end are refused, not read.
    LayoutRecord saved = view->SaveLayout();
    std::vector<uint8_t> bytes(RecordBytes(saved.get()), RecordBytes(saved.get()) + saved->nTotalSize);
    const int32_t huge = 1 << 30;
    std::memcpy(bytes.data() + 124, &huge, 4);
    LayoutRecord bad = LayoutRecordFromBytes(bytes.data(), bytes.size());
    Make()->RestoreLayout(bad.get());

    // Only the head: keep = 0, the head applies.
    LayoutRecord headOnly = LayoutRecordFromBytes(saved.get(), 124);
    headOnly->nTotalSize = 124;
    CKLineView* fresh = Make();
    fresh->RestoreLayout(headOnly.get());
    EXPECT_EQ(fresh->GetChartMode(), CHART_MODE_FENSHI);

    // A record shorter than the base part plus a byte restores only the base.
    LayoutRecord base = NewLayoutRecord(VIEW_KIND_CHART, 24);
    base->bLinkage = 1;
    fresh->RestoreLayout(base.get());
    EXPECT_EQ(fresh->m_bLinkage, 1);
    EXPECT_EQ(fresh->GetChartMode(), CHART_MODE_FENSHI);
}

struct tagCommandCase
{
    int nMode;
    UINT nCommand;
    std::function<bool(CKLineView&)> check;
    const char* what;
};

TEST_F(ChartViewTest, CommandsChangeTheirState)
{
    const std::vector<tagCommandCase> cases = {
        {0, 32897, [](CKLineView& v) { return v.m_kline.m_nPeriod == KP_WEEK && v.GetKLinePeriod() == KP_WEEK; }, "week"},
        {1, 32891, [](CKLineView& v) { return v.m_kline.m_nPeriod == KP_MIN1 && v.GetChartMode() == 0; }, "1 minute from time-sharing"},
        {1, 33255, [](CKLineView& v) { return v.GetChartMode() == 1 && v.m_kline.GetSelectedIndicatorName().IsEmpty(); }, "indicator goes to the K-line chart"},
        {0, 33326, [](CKLineView& v) { return v.m_kline.GetVisiblePaneCount() == 3; }, "three panes"},
        {0, 33472, [](CKLineView& v) { return v.m_kline.KlineType == 1; }, "OHLC bars"},
        {0, 33369, [](CKLineView& v) { return v.m_kline.CoordinateType == 2; }, "log axis"},
        {0, 33371, [](CKLineView& v) { return v.m_kline.CoordinateReverse != 0; }, "reversed"},
        {0, 33443, [](CKLineView& v) { return v.m_kline.m_bCrossHair != 0; }, "cross-hair"},
        {2, 33443, [](CKLineView& v) { return v.m_pTick->m_bCrossHair != 0; }, "tick cross-hair"},
        {0, 33246, [](CKLineView&) { return CConfig::GetInstance()->m_nRightsMode == 1; }, "forward adjustment"},
        {0, 33350, [](CKLineView& v) { return v.m_bTradePanel == 1 && CConfig::GetInstance()->m_bChartTradePanel == 1; }, "trade panel"},
        {0, 33231, [](CKLineView& v) { return v.GetChartMode() == 2 && v.GetKLinePeriod() == -1; }, "tick chart"},
        {0, 33233, [](CKLineView& v) { return v.GetChartMode() == 0; }, "K-line chart"},
        {0, 33341, [](CKLineView& v) { return v.m_pFenShi->m_nDays == 3 && v.GetChartMode() == 0; }, "three days, mode kept"},
        {0, 702, [](CKLineView&) { return GetChartDrawTool(0) == 1; }, "drawing tool"},
        {4, 702, [](CKLineView&) { return GetChartDrawTool(0) == 1; }, "no tool in the list mode"},
        {0, 8001, [](CKLineView&) { return CConfig::GetInstance()->m_bHollowFallingCandles == 1; }, "hollow candles"},
        {0, ID_CHART_LINKAGE, [](CKLineView& v) { return v.m_bLinkage == 1; }, "linkage"},
        {0, 33352, [](CKLineView&) { return true; }, "accepted and ignored"},
    };
    for (const tagCommandCase& c : cases) {
        CConfig::GetInstance()->m_nRightsMode = 0;
        CConfig::GetInstance()->m_bChartTradePanel = 0;
        CKLineView* v = Make();
        v->SetChartMode(c.nMode);
        EXPECT_TRUE(v->OnChartCommand(c.nCommand)) << c.what;
        EXPECT_TRUE(c.check(*v)) << c.what;
    }
    CConfig::GetInstance()->m_bHollowFallingCandles = 0;
    EXPECT_FALSE(view->OnChartCommand(12345));
}

TEST_F(ChartViewTest, RefreshReloadsAtMostEveryFiveSeconds)
{
    view->m_dwLastRefresh = GetTickCount() - 4000;
    EXPECT_EQ(view->Refresh(), 0);
    view->m_dwLastRefresh = GetTickCount() - 5000;
    const size_t before = source.fetches.size();
    EXPECT_EQ(view->Refresh(), 1);
    EXPECT_GT(source.fetches.size(), before);
    EXPECT_EQ(view->Refresh(), 0);
}

TEST_F(ChartViewTest, DeletingAnIndicatorKeepsTheSwitchBar)
{
    view->m_kline.SetIndicator(u"MACD");
    view->OnChartCommand(ID_KLINE_DELETE_INDICATOR);
    EXPECT_EQ(hooks.asks, 1);
    EXPECT_EQ(view->m_bSwitchBar, 1);
    EXPECT_EQ(CConfig::GetInstance()->m_bChartSwitchBar, 1);
    EXPECT_TRUE(Visible(view, &view->m_switch));
}

TEST_F(ChartViewTest, SubIndicatorStepWrapsInNameOrder)
{
    // Sub-chart formulas of the source's library: KDJ, MACD, RSI.
    CData::GetInstance()->m_kline.ReplaceFormula(Formula(u"KDJ", u"K:CLOSE;", false));
    CData::GetInstance()->m_kline.ReplaceFormula(Formula(u"MACD", u"M:CLOSE;", false));
    CData::GetInstance()->m_kline.ReplaceFormula(Formula(u"RSI", u"R:CLOSE;", false));
    view->m_kline.SetIndicator(u"RSI");
    if (view->m_kline.GetCurrentSubIndicatorName() != u"RSI") GTEST_SKIP() << "RSI not on a sub-pane";
    view->OnChartCommand(32976);
    EXPECT_NE(view->m_kline.GetCurrentSubIndicatorName(), CString(u"RSI"));
}

TEST_F(ChartViewTest, PeriodCycleReachesTheTickChartAndBack)
{
    std::vector<tagPeriodCycleItem>& cycle = CConfig::GetInstance()->m_periodCycle;
    const auto saved = cycle;
    cycle = {{KP_MIN5, 1, u""}, {KP_DAY, 1, u""}, {0, 1, u""}, {KP_WEEK, 0, u""}};
    view->m_kline.SetPeriod(KP_DAY, TRUE);
    view->OnChartCommand(33479);
    EXPECT_EQ(view->GetChartMode(), CHART_MODE_TICK);
    // From the tick entry: the hidden week is passed over, 5 minutes follows.
    view->OnChartCommand(33479);
    EXPECT_EQ(view->GetChartMode(), CHART_MODE_KLINE);
    EXPECT_EQ(view->m_kline.m_nPeriod, KP_MIN5);
    view->OnChartCommand(32971);
    EXPECT_EQ(view->GetChartMode(), CHART_MODE_TICK);
    cycle = saved;
}

TEST_F(ChartViewTest, StepsFavouritesSkippingProductsWithoutTradeData)
{
    const DWORD a = 100, b = 200, c = 300;
    hooks.favourites = {a, b, c};
    GiveTradeData(a);
    GiveTradeData(c);
    view->m_nStepSource = 1;
    view->m_strStepList = u"自选板块";
    view->ChangeSymbol(int(a), 0, -1, 0);
    view->StepSymbol(1);
    EXPECT_EQ(view->m_nCode, int(c)); // b has no trade data
    view->StepSymbol(1);
    EXPECT_EQ(view->m_nCode, int(a)); // wraps
    EXPECT_EQ(view->m_nSubscribedCode, int(a));

    // Not in the list: the list's first entry.
    view->ChangeSymbol(int(kCode), 0, -1, 0);
    view->StepSymbol(0);
    EXPECT_EQ(view->m_nCode, int(a));

    // Nothing tradable: the loop ends at the start.
    env.dict.clear();
    view->StepSymbol(1);
    EXPECT_EQ(view->m_nCode, int(a));
}

TEST_F(ChartViewTest, ProductVanishingMovesOn)
{
    const DWORD a = 100, b = 200;
    hooks.favourites = {a, b};
    GiveTradeData(a);
    GiveTradeData(b);
    view->m_nStepSource = 1;
    view->ChangeSymbol(int(a), 0, -1, 0);
    view->OnDataChanged(37, LPARAM(b)); // another product: nothing
    EXPECT_EQ(view->m_nCode, int(a));
    view->OnDataChanged(37, LPARAM(a));
    EXPECT_EQ(view->m_nCode, int(b));
}

TEST_F(ChartViewTest, QuotesOfOtherProductsLeaveTheChartAlone)
{
    const size_t before = source.fetches.size();
    view->OnDataChanged(6, LPARAM(kOtherCode));
    EXPECT_EQ(source.fetches.size(), before);
    view->OnDataChanged(6, LPARAM(kCode));
    EXPECT_GT(source.fetches.size(), before);
}

TEST_F(ChartViewTest, ReferenceLinesAreSavedAsTopLevelElementsAndReadBack)
{
    CConfig::GetInstance()->m_strUserName = u"trader01";
    hooks.linesToSet = {1.5f, 2.25f, 3.0f};
    SetChartDialogRunner([this](CDialog& d) -> INT_PTR {
        auto* dlg = dynamic_cast<CReferenceLineDlg*>(&d);
        if (!dlg) return IDCANCEL;
        dlg->m_prices = hooks.linesToSet;
        return IDOK;
    });
    view->OnChartCommand(32919);
    SetChartDialogRunner(nullptr);
    const CString path = GetReferenceLinePath(kCode);
    const std::string text = testsupport::ReadFile(path.ToUtf8());
    // The declaration names its encoding, and the lines stand at the top
    // level, one element each, with no root around them.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    EXPECT_EQ(text.find("<ReferenceLines"), std::string::npos) << text;
    size_t lines = 0;
    for (size_t at = text.find("<ReferenceLine "); at != std::string::npos; at = text.find("<ReferenceLine ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u) << text;
    EXPECT_NE(text.find("price=\"2.250000\""), std::string::npos) << text;
    EXPECT_EQ(ReadReferenceLines(path), hooks.linesToSet);
    EXPECT_EQ(view->m_kline.m_referencePrices, hooks.linesToSet);

    // The form earlier builds wrote, with a root, is still read.
    testsupport::WriteFile(path.ToUtf8(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ReferenceLines>"
                                          "<ReferenceLine price=\"4.000000\"/><ReferenceLine price=\"5.500000\"/>"
                                          "</ReferenceLines>");
    EXPECT_EQ(ReadReferenceLines(path), (std::vector<float>{4.0f, 5.5f}));
    // Prices past a float's range or not numbers are skipped (found by the
    // stored files' fuzz target: "1.0e834" became an endless price).
    testsupport::WriteFile(path.ToUtf8(), "<ReferenceLines><ReferenceLine price=\"1.0e834\"/><ReferenceLine price=\"1e39\"/>"
                                          "<ReferenceLine price=\"-1e39\"/><ReferenceLine price=\"nan\"/>"
                                          "<ReferenceLine price=\"inf\"/><ReferenceLine price=\"2.5\"/></ReferenceLines>");
    EXPECT_EQ(ReadReferenceLines(path), (std::vector<float>{2.5f}));
    // A name that could leave the user folder gives no path.
    CConfig::GetInstance()->m_strUserName = u"../x";
    EXPECT_TRUE(GetReferenceLinePath(kCode).IsEmpty());
}

UINT FindChecked(CPngMenu& menu, UINT id, bool& checked)
{
    for (int i = 0; i < menu.GetItemCount(); ++i) {
        tagPNGMENUITEM* it = menu.GetItem(i);
        if (it->nKind == 2 && it->pSubMenu && FindChecked(*it->pSubMenu, id, checked)) return id;
        if (it->nKind == 0 && it->nId == id) {
            checked = it->bChecked != 0;
            return id;
        }
    }
    return 0;
}

TEST_F(ChartViewTest, ContextMenusCarryTheCurrentSettings)
{
    view->m_kline.SetPeriod(KP_WEEK, TRUE);
    std::unique_ptr<CPngMenu> menu = view->BuildChartContextMenu();
    ASSERT_TRUE(menu);
    bool checked = false;
    ASSERT_EQ(FindChecked(*menu, 32897, checked), 32897u);
    EXPECT_TRUE(checked);
    ASSERT_EQ(FindChecked(*menu, 32896, checked), 32896u);
    EXPECT_FALSE(checked);
    view->m_kline.SetPeriod(KP_NMIN, TRUE);
    menu = view->BuildChartContextMenu();
    FindChecked(*menu, 32899, checked);
    EXPECT_TRUE(checked);

    // A selected indicator: only its three items and the common ones.
    view->m_kline.SetIndicator(u"MACD");
    view->m_kline.SelectAt(10, view->m_kline.GetPanePlotTop(1) + 5);
    if (!view->m_kline.GetSelectedIndicatorName().IsEmpty()) {
        menu = view->BuildChartContextMenu();
        EXPECT_EQ(FindChecked(*menu, 32897, checked), 0u);
        EXPECT_EQ(FindChecked(*menu, ID_KLINE_DELETE_INDICATOR, checked), UINT(ID_KLINE_DELETE_INDICATOR));
    }
    view->SetChartMode(CHART_MODE_DETAIL_LIST);
    EXPECT_FALSE(view->BuildChartContextMenu());

    // The pane-count popup checks the current count; the counts are kept in
    // the user's settings.
    CConfig::GetInstance()->m_strUserName = u"trader01";
    QDir().mkpath(QString::fromStdString(folder.file("UserData/trader01")));
    CUserUsageHabit::GetInstance()->GetTickViewCount(1); // the mirror follows the new user's file
    view->SetChartMode(CHART_MODE_KLINE);
    view->ApplyPaneCount(3);
    menu = view->BuildPaneCountMenu();
    FindChecked(*menu, 3, checked);
    EXPECT_TRUE(checked);
    EXPECT_EQ(CUserUsageHabit::GetInstance()->GetTickViewCount(1), 3);
}

// Several main-pane indicators are offered where the chart has main-pane
// indicators (K-line and time-sharing, not the tick chart), ticked as they
// stand, and the item switches them.
TEST_F(ChartViewTest, SeveralMainIndicatorsAreOfferedWhereTheChartHasMainIndicators)
{
    struct Case
    {
        int mode;
        bool offered;
    } cases[] = {{CHART_MODE_KLINE, true}, {CHART_MODE_FENSHI, true}, {CHART_MODE_TICK, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        view->SetChartMode(c.mode);
        bool checked = true;
        std::unique_ptr<CPngMenu> menu = view->BuildChartContextMenu();
        ASSERT_TRUE(menu);
        ASSERT_EQ(FindChecked(*menu, 33267, checked) == 33267u, c.offered);
        if (!c.offered) continue;
        EXPECT_FALSE(checked);
        EXPECT_TRUE(view->OnChartCommand(33267));
        menu = view->BuildChartContextMenu();
        FindChecked(*menu, 33267, checked);
        EXPECT_TRUE(checked);
        EXPECT_TRUE(view->IsSeveralMainOn());
        view->OnChartCommand(33267);
    }
}

TEST_F(ChartViewTest, NewIndicatorShowsTheSavedFormulaAndTheMenusOfferTheFormulaItems)
{
    // Without a selected indicator: a new indicator and the formula manager.
    std::unique_ptr<CPngMenu> menu = view->BuildChartContextMenu();
    bool checked = false;
    EXPECT_EQ(FindChecked(*menu, ID_KLINE_NEW_INDICATOR, checked), UINT(ID_KLINE_NEW_INDICATOR));
    EXPECT_EQ(FindChecked(*menu, ID_FORMULA_MANAGER, checked), UINT(ID_FORMULA_MANAGER));
    // With one: its usage too.
    view->m_kline.SetIndicator(u"MACD");
    view->m_kline.SelectAt(10, view->m_kline.GetPanePlotTop(1) + 5);
    if (!view->m_kline.GetSelectedIndicatorName().IsEmpty()) {
        menu = view->BuildChartContextMenu();
        EXPECT_EQ(FindChecked(*menu, 33414, checked), 33414u);
        EXPECT_EQ(FindChecked(*menu, ID_KLINE_NEW_INDICATOR, checked), UINT(ID_KLINE_NEW_INDICATOR));
    }
    // A cancelled editor changes nothing; a saved formula is on the chart at once.
    const CString before = view->m_kline.m_subIndicators[0]->strName;
    EXPECT_TRUE(view->OnChartCommand(ID_KLINE_NEW_INDICATOR));
    EXPECT_EQ(view->m_kline.m_subIndicators[0]->strName, before);
    hooks.newFormula = [this] {
        source.formulas.ReplaceFormula(testsupport::Formula(u"MYOSC", u"OSC:CLOSE-MA(CLOSE,N);", false, {{u"N", 5}}));
        return CString(u"MYOSC");
    };
    view->m_kline.m_nCurrentSubPane = 1;
    EXPECT_TRUE(view->OnChartCommand(ID_KLINE_NEW_INDICATOR));
    EXPECT_EQ(view->m_kline.m_subIndicators[0]->strName, u"MYOSC");
    EXPECT_EQ(view->m_kline.m_subIndicators[0]->result.lineCount, 1);
    hooks.newFormula = nullptr;
}

// The popup of the menu's top level with that title (null when none).
CPngMenu* PopupTitled(CPngMenu& menu, const CString& title)
{
    for (int i = 0; i < menu.GetItemCount(); ++i) {
        tagPNGMENUITEM* it = menu.GetItem(i);
        if (it->nKind == 2 && it->strText == title) return it->pSubMenu;
    }
    return nullptr;
}

TEST_F(ChartViewTest, ContextMenusOfferTheIndicatorCategories)
{
    CKLineData& store = CData::GetInstance()->m_kline;
    AddFormulas(store); // the category popups read the store's formula list
    std::unique_ptr<CPngMenu> menu = view->BuildChartContextMenu();
    ASSERT_TRUE(menu);
    for (UINT title : {6068u, 6069u, 6070u}) EXPECT_NE(PopupTitled(*menu, LoadLangText(title)), nullptr) << title;
    // A sub-chart formula sits in the sub-chart category as an indicator command.
    // Formula name -> the command of its item in a category popup (the
    // indicator list's own commands start at 45000).
    std::map<std::string, UINT> commands;
    std::function<void(CPngMenu&)> walk = [&](CPngMenu& m) {
        for (int i = 0; i < m.GetItemCount(); ++i) {
            tagPNGMENUITEM* it = m.GetItem(i);
            if (it->nKind == 2 && it->pSubMenu) walk(*it->pSubMenu);
            if (it->nKind == 0 && it->bEnabled && it->nId >= 41000 && it->nId < 45000)
                commands[it->strText.Left(it->strText.Find(u' ')).ToUtf8()] = it->nId;
        }
    };
    walk(*menu);
    // The sub-chart formulas sit in a category; choosing one puts it on the chart.
    ASSERT_TRUE(commands.count("KDJ"));
    view->OnChartCommand(commands["KDJ"]);
    EXPECT_EQ(view->m_kline.GetCurrentSubIndicatorName(), CString(u"KDJ"));

    // The time-sharing chart offers the sub-chart and featured categories,
    // with only the formulas it takes: its default names and user formulas.
    view->SetChartMode(CHART_MODE_FENSHI);
    menu = view->BuildChartContextMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(PopupTitled(*menu, LoadLangText(6068)), nullptr);
    EXPECT_NE(PopupTitled(*menu, LoadLangText(6069)), nullptr);
    EXPECT_NE(PopupTitled(*menu, LoadLangText(6070)), nullptr);
    commands.clear();
    walk(*menu);
    EXPECT_FALSE(commands.count("BOLL")) << "a system formula outside the default names does nothing there";
    ASSERT_TRUE(commands.count("MACD"));
    view->OnChartCommand(commands["MACD"]);
    IIntradayChart* fenshi = view->m_pFenShi.get();
    EXPECT_TRUE(fenshi->GetSelectedIndicatorName() == u"MACD" || fenshi->GetMainIndicatorName() == u"MACD");
    for (CFormularContent* f : store.GetFormulaList()) store.RemoveFormula(f);
}

TEST_F(ChartViewTest, AClosedViewsProductOpensTheNext)
{
    view->m_kline.SetPeriod(KP_HOUR, TRUE);
    view->ChangeSymbol(int(kOtherCode), 0, -1, 0);
    views.clear();
    auto next = std::make_unique<CKLineView>();
    next->m_kline.m_pSource = &source;
    ASSERT_TRUE(next->CreateView(&parent, CRect(0, 0, 400, 300), IDC_BUSINESS_VIEW));
    next->OpenInitialProduct(int(kCode), 0, -1);
    EXPECT_EQ(next->m_nCode, int(kOtherCode));
    EXPECT_EQ(next->m_kline.m_nPeriod, KP_HOUR);
    // The initial product is subscribed, and the subscription ends with the view.
    auto subscribed = [] {
        const std::vector<DWORD> codes = CDataInterface::GetInstance()->m_subscription.GetSubscribedCodes();
        return std::find(codes.begin(), codes.end(), kOtherCode) != codes.end();
    };
    EXPECT_TRUE(subscribed());
    next.reset();
    EXPECT_FALSE(subscribed());
}

} // namespace

namespace {

// Columns of the title bar that hold text (pixels unlike its background).
int TitleTextRight(CKLineView* v)
{
    const QImage shot = v->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb back = shot.pixel(shot.width() - 30, 12);
    int right = -1;
    for (int x = 0; x < shot.width() - 40; ++x)
        for (int y = 4; y < 22; ++y)
            if (shot.pixel(x, y) != back) right = x;
    return right;
}

TEST_F(ChartViewTest, TitleShowsProductAndPeriod)
{
    // The period button follows the chart's period and mode, and the bar's
    // buttons are drawn.
    view->m_kline.SetPeriod(KP_MIN5, TRUE);
    view->m_title.SetSymbol(kCode);
    EXPECT_EQ(view->m_title.GetButtonText(TITLE_BTN_PERIOD), CTitleWnd::PeriodEntryLabel(3));
    EXPECT_GT(TitleTextRight(view), 20);
    view->SetChartMode(CHART_MODE_FENSHI);
    EXPECT_EQ(view->m_title.GetButtonText(TITLE_BTN_PERIOD), LoadTextResText(33427));
}

} // namespace
