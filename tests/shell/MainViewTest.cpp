// The main view: layout requests of the panes (message 0x464), switching the
// kind of a pane and going back, product linkage and the start page.
#include "ShellTestSupport.h"
#include "core/UserUsageHabit.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "platform/TextRes.h"
#include "shell/PageLayout.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

using namespace shelltest;
using testsupport::WaitUntil;

namespace {

void Restore(CMainView& v, const Bytes& page) { ASSERT_EQ(v.RestorePage(page.data(), int(page.size())), 1); }

void Request(CMainView& v, int code, CBusinessWnd* view)
{
    ::PostMessageW(v.GetSafeHwnd(), WM_PANE_REQUEST, WPARAM(code), reinterpret_cast<LPARAM>(view));
}

CBusinessWnd* AsView(CTreeNode* n) { return n && n->IsLeaf() ? static_cast<CBusinessWnd*>(n) : nullptr; }
CSeparateBar* AsBar(CTreeNode* n) { return n && !n->IsLeaf() ? static_cast<CSeparateBar*>(n) : nullptr; }

CSize ClientSize(CWnd* w)
{
    CRect rc;
    w->GetClientRect(&rc);
    return rc.Size();
}

TEST(PaneRequests, SplitMaximiseRestoreAndClose)
{
    MainViewFixture f;
    PageWriter w;
    w.Leaf(VIEW_KIND_CHART, ChartTail(7, 0, "k", "", ""));
    Restore(f.view, w.m_bytes);
    CBusinessWnd* chart = AsView(f.view.GetRoot());
    ASSERT_NE(chart, nullptr);

    // Split vertically: the chart on the right, an empty pane on the left.
    Request(f.view, PANE_SPLIT_VERT, chart);
    ASSERT_TRUE(WaitUntil([&] { return AsBar(f.view.GetRoot()) != nullptr; }));
    CSeparateBar* root = AsBar(f.view.GetRoot());
    EXPECT_EQ(root->m_nOrientation, SPLIT_FIRST_RIGHT);
    EXPECT_EQ(root->m_pFirst, chart);
    CBusinessWnd* left = AsView(root->m_pSecond);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->GetViewType(), VIEW_KIND_PANE);
    EXPECT_EQ(chart->rect, CRect(502, 3, 1003, 703));
    EXPECT_EQ(left->rect, CRect(3, 3, 502 - kDragBarThickness, 703));
    // The empty pane shows the skin's ground: dark in the black skin, light
    // in the white one (it once stood light grey in the black skin).
    for (const int skin : {0, 1}) {
        CUserUsageHabit::GetInstance()->SetTheme(skin);
        left->UpdateTitleButtons();
        const QImage shot = left->GetWidget()->grab().toImage();
        const QColor ground = shot.pixelColor(shot.width() / 2, shot.height() / 2);
        // Its frame too: no white line around a pane of the black skin.
        const QColor frame = shot.pixelColor(0, shot.height() / 2);
        if (skin == 0) {
            EXPECT_LT(ground.lightness(), 48) << "black skin: " << ground.name().toStdString();
            EXPECT_LT(frame.lightness(), 96) << "black skin's frame: " << frame.name().toStdString();
        } else {
            EXPECT_GT(ground.lightness(), 224) << "white skin: " << ground.name().toStdString();
        }
        // The close button at the top right shows its cross on the pane's
        // ground: no black square around it (the strip's key once came out
        // black) and ink that stands out from the ground.
        const QRect button(shot.width() - 18, 1, 14, 14);
        int ink = 0, black = 0;
        for (int y = button.top(); y <= button.bottom(); ++y)
            for (int x = button.left(); x <= button.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                ink += std::abs(c.lightness() - ground.lightness()) > 60;
                black += c != ground && c.lightness() < 8;
            }
        EXPECT_EQ(shot.pixelColor(button.topLeft()), ground) << "skin " << skin;
        EXPECT_EQ(shot.pixelColor(button.bottomRight()), ground) << "skin " << skin;
        EXPECT_GE(ink, 8) << "skin " << skin << ": the close button shows no cross";
        EXPECT_EQ(black, 0) << "skin " << skin;
    }
    CUserUsageHabit::GetInstance()->SetTheme(0);
    left->UpdateTitleButtons();

    // Split the empty pane horizontally: it stays on top.
    Request(f.view, PANE_SPLIT_HORZ, left);
    ASSERT_TRUE(WaitUntil([&] { return AsBar(root->m_pSecond) != nullptr; }));
    CSeparateBar* inner = AsBar(root->m_pSecond);
    EXPECT_EQ(inner->m_nOrientation, SPLIT_FIRST_TOP);
    EXPECT_EQ(inner->m_pFirst, left);
    EXPECT_EQ(left->rect, CRect(3, 3, 502 - kDragBarThickness, 353));
    CBusinessWnd* lower = AsView(inner->m_pSecond);
    ASSERT_NE(lower, nullptr);

    // Maximise: the chart covers the view, the rest is hidden.
    Request(f.view, PANE_MAXIMISE, chart);
    ASSERT_TRUE(WaitUntil([&] { return f.view.GetMaximisedView() == chart; }));
    EXPECT_EQ(chart->m_bMaximised, 1);
    EXPECT_EQ(ClientSize(chart), CSize(1006, 706));
    EXPECT_FALSE(left->IsWindowVisible());
    EXPECT_FALSE(lower->IsWindowVisible());
    EXPECT_EQ(CBusinessWnd::GetActive(), chart);
    // A full layout keeps the bottom margin free, without the inset.
    f.view.m_layout.m_nBottomMargin = 50;
    f.view.m_layout.RecalcLayout(nullptr);
    EXPECT_EQ(ClientSize(chart), CSize(1006, 656));
    f.view.m_layout.m_nBottomMargin = 0;

    // Restore: everything back in its place.
    Request(f.view, PANE_RESTORE, chart);
    ASSERT_TRUE(WaitUntil([&] { return f.view.GetMaximisedView() == nullptr; }));
    EXPECT_EQ(chart->m_bMaximised, 0);
    EXPECT_TRUE(left->IsWindowVisible());
    EXPECT_TRUE(lower->IsWindowVisible());
    EXPECT_EQ(ClientSize(chart), CSize(501, 700));

    // The tree and its records survive a save and restore whole.
    const Bytes blob = SerializePage(f.view.GetRoot());
    ASSERT_EQ(blob.size(), size_t(41 + 41 + 25 + 25 + 1 + 137));
    Restore(f.view, blob);
    EXPECT_EQ(SerializePage(f.view.GetRoot()), blob);
    root = AsBar(f.view.GetRoot());
    ASSERT_NE(root, nullptr);
    chart = AsView(root->m_pFirst);
    inner = AsBar(root->m_pSecond);
    ASSERT_NE(inner, nullptr);
    left = AsView(inner->m_pFirst);
    lower = AsView(inner->m_pSecond);

    // Close the upper pane: the lower one takes the bar's place.
    Request(f.view, PANE_CLOSE, left);
    ASSERT_TRUE(WaitUntil([&] { return root->m_pSecond == lower; }));
    EXPECT_EQ(lower->parent, root);
    EXPECT_EQ(lower->rect, CRect(3, 3, 502 - kDragBarThickness, 703));

    // Closing the maximised view shows the whole tree again.
    Request(f.view, PANE_MAXIMISE, lower);
    ASSERT_TRUE(WaitUntil([&] { return f.view.GetMaximisedView() == lower; }));
    EXPECT_FALSE(chart->IsWindowVisible());
    Request(f.view, PANE_CLOSE, lower);
    ASSERT_TRUE(WaitUntil([&] { return f.view.GetRoot() == chart; }));
    EXPECT_EQ(f.view.GetMaximisedView(), nullptr);
    EXPECT_TRUE(chart->IsWindowVisible());
    EXPECT_EQ(chart->parent, nullptr);
    EXPECT_EQ(chart->rect, CRect(3, 3, 1003, 703));

    // The root view cannot be closed; a request about a view that is not in
    // the page is ignored.
    Request(f.view, PANE_CLOSE, chart);
    CBusinessWnd stranger;
    Request(f.view, PANE_SPLIT_VERT, &stranger);
    PumpMessages(50);
    EXPECT_EQ(f.view.GetRoot(), chart);
}

TEST(PaneRequests, TooSmallToSplit)
{
    MainViewFixture f;
    PageWriter w;
    w.Leaf(VIEW_KIND_PANE, {});
    Restore(f.view, w.m_bytes);
    f.view.MoveWindow(0, 0, 1006, 100);
    f.view.m_layout.RecalcLayout(nullptr);
    CBusinessWnd* pane = AsView(f.view.GetRoot());
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->rect.Height(), 94);
    Request(f.view, PANE_SPLIT_HORZ, pane);
    ASSERT_TRUE(WaitUntil([&] { return !f.host.messages.empty(); }));
    EXPECT_EQ(f.host.messages.front(), LoadLangText(4735));
    EXPECT_EQ(f.view.GetRoot(), pane);
    // The other direction has room.
    Request(f.view, PANE_SPLIT_VERT, pane);
    ASSERT_TRUE(WaitUntil([&] { return AsBar(f.view.GetRoot()) != nullptr; }));
}

// board | chart(product 7)
Bytes BoardAndChart()
{
    PageWriter w;
    w.Bar(
        {3, 3, 1003, 703}, SPLIT_FIRST_LEFT, 0.3, [&] { w.Leaf(VIEW_KIND_BOARD, Bytes(80, 0)); },
        [&] { w.Leaf(VIEW_KIND_CHART, ChartTail(7, 1, "kline", "fs", "")); });
    return w.m_bytes;
}

TEST(ViewSwitching, SwitchToBoardAndBackByEscape)
{
    MainViewFixture f;
    Restore(f.view, BoardAndChart());
    CSeparateBar* root = AsBar(f.view.GetRoot());
    ASSERT_NE(root, nullptr);
    CBusinessWnd* chart = AsView(root->m_pSecond);
    const Bytes chartBefore = SerializePage(chart);

    // A board keeps its pane: a chart asked for in its place is the page's
    // chart, made active; any other kind is refused.
    CBusinessWnd* board = AsView(root->m_pFirst);
    EXPECT_EQ(f.view.SwitchViewKind(board, VIEW_KIND_CHART, nullptr), chart);
    EXPECT_EQ(CBusinessWnd::GetActive(), chart);
    EXPECT_EQ(f.view.SwitchViewKind(board, VIEW_KIND_PANE, nullptr), nullptr);
    EXPECT_EQ(root->m_pFirst, board);

    // The chart pane becomes a board and remembers the chart.
    Request(f.view, PANE_SWITCH_TO_BOARD, chart);
    ASSERT_TRUE(WaitUntil([&] { return AsView(root->m_pSecond) && AsView(root->m_pSecond)->GetViewType() == 1; }));
    CBusinessWnd* newBoard = AsView(root->m_pSecond);
    ASSERT_TRUE(newBoard->HasHistory());
    EXPECT_EQ(newBoard->m_pHistory->back()->nKind, VIEW_KIND_CHART);
    // Beside the page's board, which keeps its least width of 400 pixels.
    EXPECT_EQ(newBoard->rect, CRect(403 + kDragBarThickness, 3, 1003, 703));

    // Escape in the pane goes back to the chart as it was.
    newBoard->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(WaitUntil([&] { return AsView(root->m_pSecond) && AsView(root->m_pSecond)->GetViewType() == 2; }));
    auto* back = dynamic_cast<CChartPageBase*>(AsView(root->m_pSecond));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetProductCodeId(), 7u);
    EXPECT_EQ(SerializePage(back), chartBefore);
    EXPECT_FALSE(back->HasHistory());

    // Without history a chart goes back to a board, and a board in its
    // place (as a restored page holds it) back to a chart; the page's own
    // board stays.
    f.view.GoBack(back);
    CBusinessWnd* plain = AsView(root->m_pSecond);
    EXPECT_EQ(plain->GetViewType(), VIEW_KIND_BOARD);
    EXPECT_EQ(f.view.GoBack(plain)->GetViewType(), VIEW_KIND_CHART);
    auto* again = dynamic_cast<CChartPageBase*>(AsView(root->m_pSecond));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(f.view.GetLayoutManager().m_pPrimaryChart, again) << "the chart that came back is the page's chart";
    EXPECT_EQ(f.view.GoBack(board), nullptr);
    EXPECT_EQ(root->m_pFirst, board);
}

TEST(ViewSwitching, SameKindOnlyRestoresTheRecordAndChartModesSwitchKinds)
{
    MainViewFixture f;
    Restore(f.view, BoardAndChart());
    CSeparateBar* root = AsBar(f.view.GetRoot());
    auto* chart = dynamic_cast<CChartPageBase*>(AsView(root->m_pSecond));
    ASSERT_NE(chart, nullptr);

    LayoutRecord request = NewChartRequestRecord(2);
    reinterpret_cast<tagChartPageLayout*>(request.get())->nCodeId = 99;
    EXPECT_EQ(f.view.SwitchViewKind(chart, VIEW_KIND_CHART, std::move(request)), nullptr);
    EXPECT_EQ(AsView(root->m_pSecond), chart);
    EXPECT_EQ(chart->GetProductCodeId(), 99u);
    EXPECT_EQ(chart->GetChartMode(), 2);
    EXPECT_FALSE(chart->HasHistory());
    // The -1 fields of a request keep the chart's own switches.
    LayoutRecord saved = chart->SaveLayout();
    EXPECT_EQ(reinterpret_cast<tagChartPageLayout*>(saved.get())->nSwitch2, 2);

    // A plain pane asked for the tick chart becomes a chart page in that mode.
    ASSERT_TRUE(f.view.GetLayoutManager().Split(chart, nullptr, SPLIT_FIRST_TOP, 0.5));
    auto* pane = new CBusinessWnd;
    ASSERT_TRUE(pane->CreateView(&f.view, CRect(), IDC_BUSINESS_VIEW));
    AsBar(root->m_pSecond)->ReplaceChild(nullptr, pane);
    Request(f.view, PANE_CHART_TICK, pane);
    ASSERT_TRUE(WaitUntil([&] { return AsBar(root->m_pSecond)->m_pSecond != pane; }));
    auto* tick = dynamic_cast<CChartPageBase*>(AsView(AsBar(root->m_pSecond)->m_pSecond));
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick->GetChartMode(), 2);
}

// board | (chart A linked 5 | (chart B 6 | (chart C without product | trade detail)))
Bytes LinkedPage(bool withTradeDetail)
{
    PageWriter w;
    auto tail = [&] {
        if (withTradeDetail)
            w.Bar(
                {0, 0, 10, 10}, SPLIT_FIRST_LEFT, 0.5, [&] { w.Leaf(VIEW_KIND_CHART, ChartTail(0, 0, "", "", "")); },
                [&] { w.Leaf(VIEW_KIND_TRADE_DETAIL, Bytes(112, 0)); });
        else
            w.Leaf(VIEW_KIND_CHART, ChartTail(0, 0, "", "", ""));
    };
    w.Bar(
        {3, 3, 1003, 703}, SPLIT_FIRST_LEFT, 0.3, [&] { w.Leaf(VIEW_KIND_BOARD, Bytes(80, 0)); },
        [&] {
            w.Bar(
                {0, 0, 10, 10}, SPLIT_FIRST_LEFT, 0.3,
                [&] { w.Leaf(VIEW_KIND_CHART, ChartTail(5, 0, "", "", ""), 0, 1); },
                [&] {
                    w.Bar(
                        {0, 0, 10, 10}, SPLIT_FIRST_LEFT, 0.5,
                        [&] { w.Leaf(VIEW_KIND_CHART, ChartTail(6, 0, "", "", "")); }, tail);
                });
        });
    return w.m_bytes;
}

std::vector<DWORD> ChartProducts(CMainView& v)
{
    std::vector<CChartPageBase*> charts;
    v.CollectCharts(charts);
    std::vector<DWORD> out;
    for (CChartPageBase* c : charts) out.push_back(c->GetProductCodeId());
    return out;
}

TEST(ProductLinkage, LinkedAndEmptyChartsFollowWhenTheTradeDetailViewExists)
{
    MainViewFixture f;
    Restore(f.view, LinkedPage(true));
    EXPECT_EQ(ChartProducts(f.view), (std::vector<DWORD>{5, 6, 0}));
    EXPECT_EQ(f.view.m_layout.m_linkedCharts.size(), 1u);
    f.view.SetLinkedProduct(777, false);
    EXPECT_EQ(ChartProducts(f.view), (std::vector<DWORD>{777, 6, 777}));
    std::vector<CBusinessWnd*> list;
    f.view.CollectViewsByType(f.view.GetRoot(), VIEW_KIND_TRADE_DETAIL, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(dynamic_cast<CTradeDetailBase*>(list[0])->GetSymbol(), 777u);
    list.clear();
    f.view.CollectViewsByType(f.view.GetRoot(), VIEW_KIND_BOARD, list);
    EXPECT_EQ(dynamic_cast<CQuoteBoardBase*>(list[0])->GetSelectedProduct(), 777u);

    // Told to skip the board, the board keeps its row.
    f.view.SetLinkedProduct(778, true);
    EXPECT_EQ(dynamic_cast<CQuoteBoardBase*>(list[0])->GetSelectedProduct(), 777u);
    EXPECT_EQ(ChartProducts(f.view), (std::vector<DWORD>{778, 6, 777}));
}

TEST(ProductLinkage, PageWithoutTradeDetailKeepsItsCharts)
{
    MainViewFixture f;
    Restore(f.view, LinkedPage(false));
    f.view.SetLinkedProduct(888, false);
    EXPECT_EQ(ChartProducts(f.view), (std::vector<DWORD>{5, 6, 0}));
    std::vector<CBusinessWnd*> boards;
    f.view.CollectViewsByType(f.view.GetRoot(), VIEW_KIND_BOARD, boards);
    EXPECT_EQ(dynamic_cast<CQuoteBoardBase*>(boards[0])->GetSelectedProduct(), 888u);
}

TEST(ProductLinkage, ApplyProductToAllReachesOnlyLinkedCharts)
{
    MainViewFixture f;
    Restore(f.view, LinkedPage(true));
    LayoutRecord rec = NewChartRequestRecord(0);
    reinterpret_cast<tagChartPageLayout*>(rec.get())->nCodeId = 4242;
    EXPECT_EQ(f.view.m_layout.ApplyProductToAll(rec, nullptr), 1);
    EXPECT_TRUE(rec == nullptr);
    EXPECT_EQ(ChartProducts(f.view), (std::vector<DWORD>{4242, 6, 0}));

    // Once no chart is linked, the record stays with the caller.
    f.view.m_layout.m_linkedCharts.clear();
    rec = NewChartRequestRecord(0);
    EXPECT_EQ(f.view.m_layout.ApplyProductToAll(rec, nullptr), 0);
    EXPECT_TRUE(rec != nullptr);
}

// A chart class of a subsystem, registered for kind 2.
class RegisteredChart : public CChartPageBase
{
public:
    void SetChartNumber(int n) override { number = n; }
    int GetChartNumber() const override { return number; }
    void ChangeSymbol(DWORD code, const uint8_t*, int mode) override
    {
        product = code;
        chartMode = mode;
    }
    void SetChartMode(int m) override { chartMode = m; }
    int GetChartMode() const override { return chartMode; }
    int GetPrevChartMode() const override { return -1; }
    int GetActivePaneCount() override { return 0; }
    void HideDrawPalette() override {}
    bool IsSeveralMainOn() override { return false; }
    DWORD GetProductCodeId() const override { return product; }
    void GetClassKey(uint8_t cls[3]) const override { cls[0] = cls[1] = cls[2] = 0; }
    void SetShowBidLine(bool) override {}
    void SetShowAskLine(bool) override {}
    void SetKLinePeriod(int p) override { period = p; }
    int GetKLinePeriod() const override { return period; }
    void OnTradeEvent(DWORD, DWORD, int, int) override {}
    void RefreshTradeLines() override {}
    int number = 0, chartMode = 0, period = 0;
    DWORD product = 0;
};

TEST(ViewRegistry, RegisteredClassesBuildThePresets)
{
    RegisterBusinessView(VIEW_KIND_CHART, [] { return new RegisteredChart; });
    {
        MainViewFixture f;
        f.view.InitDefaultPage();
        CLayoutManager& lm = f.view.GetLayoutManager();
        ASSERT_NE(dynamic_cast<RegisteredChart*>(lm.m_pPrimaryChart), nullptr);
        lm.MakeFourChartLayout();
        std::vector<CChartPageBase*> charts;
        f.view.CollectCharts(charts);
        ASSERT_EQ(charts.size(), 4u);
        // primary | weekly K-line on top, tick | time-sharing below, in two
        // columns: a stored page lists them by their numbers.
        std::vector<int> modes, numbers;
        for (CChartPageBase* c : charts) {
            modes.push_back(c->GetChartMode());
            numbers.push_back(c->GetChartNumber());
        }
        EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(modes, (std::vector<int>{0, 2, 0, 1}));
        EXPECT_EQ(static_cast<RegisteredChart*>(charts[2])->period, 6);
        EXPECT_EQ(f.host.periodButton, 32897u);
        EXPECT_EQ(lm.m_registeredCharts.size(), 4u);
        // Back to the primary chart alone.
        lm.ClosePanesExceptRoot();
        charts.clear();
        f.view.CollectCharts(charts);
        EXPECT_EQ(charts.size(), 1u);
        EXPECT_EQ(lm.FindFirstChart(), lm.m_pPrimaryChart);
    }
    // A factory that hands out the wrong class is not trusted.
    RegisterBusinessView(VIEW_KIND_CHART, [] { return new CBusinessWnd; });
    std::unique_ptr<CBusinessWnd> v(NewBusinessView(VIEW_KIND_CHART));
    EXPECT_NE(dynamic_cast<CChartPageBase*>(v.get()), nullptr);
    UnregisterBusinessView(VIEW_KIND_CHART);
}

TEST(LayoutManager, PaneIdsWrapAndClearingStartsAgain)
{
    CLayoutManager lm;
    EXPECT_EQ(lm.AllocPaneId(), 103);
    lm.m_nNextPaneId = 0xFFFF;
    EXPECT_EQ(lm.AllocPaneId(), 0xFFFF);
    EXPECT_EQ(lm.AllocPaneId(), 103);
    lm.ClearAllPanes();
    EXPECT_EQ(lm.m_nNextPaneId, 103);
    // The four-chart preset without a primary chart leaves only the empty entry.
    lm.MakeFourChartLayout();
    EXPECT_EQ(lm.m_pRoot, nullptr);
    EXPECT_EQ(lm.FindFirstChart(), nullptr);
}

// A chart layout chosen after the page's chart gave its pane to a quote
// window leaves that many charts: the page's chart comes back in its pane,
// and a page of nothing but its board gets one beside the board.
TEST(LayoutManager, APresetAlwaysLeavesThatManyCharts)
{
    MainViewFixture f;
    CLayoutManager& lm = f.view.GetLayoutManager();
    auto chartCount = [&] {
        std::vector<CChartPageBase*> charts;
        f.view.CollectCharts(charts);
        return charts.size();
    };
    const std::pair<std::function<void()>, size_t> presets[] = {{[&] { lm.MakeTwoChartLayout(); }, 2},
                                                                {[&] { lm.MakeFourChartLayout(); }, 4},
                                                                {[&] { lm.ClosePanesExceptRoot(); }, 1}};
    for (const auto& [preset, count] : presets) {
        SCOPED_TRACE(count);
        Restore(f.view, BoardAndChart());
        CSeparateBar* root = AsBar(f.view.GetRoot());
        ASSERT_NE(root, nullptr);
        CBusinessWnd* board = AsView(root->m_pFirst);
        const CRect place = root->m_pSecond->rect;
        ASSERT_NE(f.view.SwitchViewKind(AsView(root->m_pSecond), VIEW_KIND_BOARD, nullptr), nullptr);
        ASSERT_EQ(chartCount(), 0u);
        EXPECT_EQ(lm.m_pPrimaryChart, nullptr);
        preset();
        EXPECT_EQ(chartCount(), count);
        EXPECT_EQ(lm.m_registeredCharts.size(), count);
        auto* primary = lm.m_pPrimaryChart;
        ASSERT_NE(primary, nullptr);
        EXPECT_TRUE(f.view.IsViewInPage(primary));
        EXPECT_EQ(primary->GetProductCodeId(), 7u) << "the page's own chart came back";
        EXPECT_EQ(primary->rect.TopLeft(), place.TopLeft());
        EXPECT_EQ(lm.m_pBoard, board);

        PageWriter onlyBoard;
        onlyBoard.Leaf(VIEW_KIND_BOARD, Bytes(80, 0));
        Restore(f.view, onlyBoard.m_bytes);
        ASSERT_EQ(chartCount(), 0u);
        preset();
        EXPECT_EQ(chartCount(), count);
        EXPECT_TRUE(f.view.IsViewInPage(lm.m_pBoard)) << "the board stays";
    }
}

class StartPage : public ::testing::Test
{
protected:
    void StorePage(const CString& name, int start, const Bytes& data)
    {
        ASSERT_NE(CClientStore::GetInstance()->SavUserLayoutBlobInfo(DB_CONFIG_PAGE_LAYOUT, name, 0, start, data.data(),
                                                                     int(data.size())),
                  0);
    }
    MainViewFixture f;
};

TEST_F(StartPage, WithoutAFlaggedPageTheDefaultPageIsBuilt)
{
    StorePage(u"other", 0, BoardAndChart());
    f.view.ShowStartPage();
    EXPECT_EQ(f.host.pageName, CTextRes::GetInstance()->LoadStringW(7156, 1));
    EXPECT_GT(f.host.refreshes, 0);
    // board | (chart over tools | trade detail), written in this order.
    const Bytes blob = SerializePage(f.view.GetRoot());
    std::unique_ptr<tagPageNode> page;
    CString error;
    ASSERT_TRUE(ParsePageBlob(blob.data(), blob.size(), page, error)) << error.ToUtf8();
    int32_t ids[2];
    std::memcpy(ids, &blob[33], 8);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 2);
    ASSERT_TRUE(page->pFirst && page->pFirst->bLeaf);
    EXPECT_EQ(page->pFirst->record->nKind, VIEW_KIND_BOARD);
    const tagPageNode* bar2 = page->pSecond.get();
    ASSERT_TRUE(bar2 && !bar2->bLeaf && bar2->pFirst && !bar2->pFirst->bLeaf);
    // Another shape fails here rather than crashing the program on the way.
    ASSERT_TRUE(bar2->pFirst->pFirst && bar2->pFirst->pFirst->record && bar2->pFirst->pSecond &&
                bar2->pFirst->pSecond->record && bar2->pSecond->record);
    EXPECT_EQ(bar2->pFirst->pFirst->record->nKind, VIEW_KIND_CHART);
    EXPECT_EQ(bar2->pFirst->pFirst->record->nId, 4);
    EXPECT_EQ(bar2->pFirst->pSecond->record->nKind, VIEW_KIND_TOOLS);
    EXPECT_EQ(bar2->pSecond->record->nKind, VIEW_KIND_TRADE_DETAIL);
    EXPECT_EQ(bar2->pSecond->record->nId, 6);
    // The board keeps at least 400 pixels, the trade detail 300.
    EXPECT_EQ(f.view.m_layout.m_pBoard->rect.Width(), 400);
    EXPECT_EQ(f.view.m_layout.m_pTradeDetail->rect.Width(), 300);
    EXPECT_EQ(f.view.m_pToolsView->rect.Height(), 3);

    // Saved and restored, the bars keep a width the mouse can grab.
    ASSERT_NE(AsBar(f.view.GetRoot()), nullptr);
    ASSERT_EQ(AsBar(f.view.GetRoot())->m_nThickness, 2);
    ASSERT_EQ(f.view.RestorePage(blob.data(), int(blob.size())), 1);
    EXPECT_EQ(AsBar(f.view.GetRoot())->m_nThickness, kDragBarThickness);
    EXPECT_EQ(KindsInOrder(f.view),
              (std::vector<int>{VIEW_KIND_BOARD, VIEW_KIND_CHART, VIEW_KIND_TRADE_DETAIL, VIEW_KIND_TOOLS}));
}

TEST_F(StartPage, TheFlaggedPageIsRestored)
{
    StorePage(u"other", 0, BoardAndChart());
    PageWriter w;
    w.Leaf(VIEW_KIND_CHART, ChartTail(31, 0, "", "", ""));
    StorePage(u"mine", 1, w.m_bytes);
    f.view.ShowStartPage();
    EXPECT_EQ(f.host.pageName, CString(u"mine"));
    EXPECT_EQ(SerializePage(f.view.GetRoot()), w.m_bytes);
}

// The page left at the last exit comes back as it was left, under its name
// and with its unsaved changes still counted, unless another start page was
// chosen, which comes back as it was saved.
TEST_F(StartPage, ThePageLeftAtExitComesBackAsLeft)
{
    // The user's settings hold the page left.
    ASSERT_TRUE(CConfig::GetInstance()->SetCurrentUser(u"tester", CString(), 0));
    PageWriter saved, left;
    saved.Leaf(VIEW_KIND_CHART, ChartTail(31, 0, "", "", ""));
    left.Leaf(VIEW_KIND_CHART, ChartTail(32, 0, "", "", ""));
    StorePage(u"mine", 1, saved.m_bytes);
    StorePage(u"最新页面", 0, left.m_bytes);
    struct Case
    {
        const char16_t* leftPage;
        int changed;
        bool mineIsStart;
        const char16_t* shownName;
        const Bytes* shown;
        bool modified;
    };
    for (const Case& c :
         {Case{u"mine", 1, true, u"mine", &left.m_bytes, true}, Case{u"mine", 0, true, u"mine", &left.m_bytes, false},
          Case{u"other", 0, true, u"mine", &saved.m_bytes, false},
          Case{u"other", 1, false, u"other", &left.m_bytes, true}}) {
        SCOPED_TRACE(CString(c.leftPage).ToUtf8() + (c.mineIsStart ? " (mine starts)" : ""));
        StorePage(u"mine", c.mineIsStart ? 1 : 0, saved.m_bytes);
        SetUserSettingString(kPageSection, kLeftPageKey, c.leftPage);
        SetUserSettingInt(kPageSection, kLeftPageChangedKey, c.changed);
        f.view.ShowStartPage();
        EXPECT_EQ(f.host.pageName, CString(c.shownName));
        EXPECT_EQ(SerializePage(f.view.GetRoot()), *c.shown);
        EXPECT_EQ(f.view.IsPageModified(), c.modified);
    }
}

// A page is changed when its arrangement is, not when the person only moves
// through a board's list; saving, or the question when it is left, makes it
// unchanged again.
TEST_F(StartPage, APageCountsAsChangedWhenItsArrangementIs)
{
    StorePage(u"mine", 1, BoardAndChart());
    f.view.ShowStartPage();
    // What the views posted themselves as they joined the page has run.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(f.view.IsPageModified());
    CSeparateBar* root = AsBar(f.view.GetRoot());
    ASSERT_NE(root, nullptr);
    // A board record's selection and scroll position are the person's place
    // in the list, not the page's arrangement.
    Bytes page = SerializePage(f.view.GetRoot());
    Bytes moved = page;
    const size_t boardRecord = 1 + 41; // the root bar's record, then the board's tag
    for (int32_t at : {kBoardRecordFocusCodeOffset, kBoardRecordTopRowOffset, kBoardRecordTileOffset})
        moved[boardRecord + size_t(at)] ^= 0x5A;
    EXPECT_EQ(ArrangedPage(moved), ArrangedPage(page));
    Bytes resorted = page;
    resorted[boardRecord + size_t(kBoardRecordWindowOffset) + 8] ^= 0x5A;
    EXPECT_NE(ArrangedPage(resorted), ArrangedPage(page)) << "the sort column is the page's";

    f.view.SplitPane(AsView(root->m_pSecond), SPLIT_FIRST_TOP);
    EXPECT_TRUE(f.view.IsPageModified());
    {
        AnsweredBoxes boxes;
        boxes.answer = 2;
        f.view.AskSaveModifiedPage();
        f.view.AskSaveModifiedPage();
        EXPECT_EQ(boxes.asked.size(), 1u) << "the question is asked once";
    }
    EXPECT_FALSE(f.view.IsPageModified());
    f.view.SplitPane(AsView(root->m_pFirst), SPLIT_FIRST_TOP);
    EXPECT_TRUE(f.view.IsPageModified());
    f.view.MarkPageSaved();
    EXPECT_FALSE(f.view.IsPageModified());
}

TEST_F(StartPage, AMissingStartPageShowsTheDefaultPageNotABlankView)
{
    StorePage(u"gone", 1, {});
    f.view.ShowStartPage();
    ASSERT_NE(f.view.GetRoot(), nullptr);
    EXPECT_EQ(KindsInOrder(f.view),
              (std::vector<int>{VIEW_KIND_BOARD, VIEW_KIND_CHART, VIEW_KIND_TRADE_DETAIL, VIEW_KIND_TOOLS}));
    EXPECT_EQ(f.host.pageName, CTextRes::GetInstance()->LoadStringW(7156, 1));
}

} // namespace
