// The main view's commands and menus, splitter dragging, edge panes, the
// trade pane, and the screenshot's and printout's pictures.
#include "ShellTestSupport.h"

#include "core/Config.h"
#include "platform/TextRes.h"
#include "shell/BusinessViews.h"
#include "shell/ChromeBitmap.h"
#include "shell/MessageBoxes.h"
#include "shell/SeparateBar.h"
#include "shell/TradePaneContainer.h"
#include "toolkit/MenuItems.h"

#include <gtest/gtest.h>

#include <QImage>

using namespace shelltest;

namespace {

// A leaf of the layout tree is a view and an inner node is a splitter bar, so IsLeaf decides which
// cast is valid. Null or the wrong kind gives null, which lets the tests check the tree's shape
// with one comparison.
CBusinessWnd* CmdAsView(CTreeNode* n) { return n && n->IsLeaf() ? static_cast<CBusinessWnd*>(n) : nullptr; }
CSeparateBar* CmdAsBar(CTreeNode* n) { return n && !n->IsLeaf() ? static_cast<CSeparateBar*>(n) : nullptr; }

// Replaces the page with a single chart, which makes the root a leaf. A failed ASSERT leaves just
// this helper, not the calling test, so callers that need the chart check the root themselves.
void RestoreOneChart(CMainView& v)
{
    PageWriter w;
    w.Leaf(VIEW_KIND_CHART, ChartTail(7, 0, "k", "", ""));
    ASSERT_EQ(v.RestorePage(w.m_bytes.data(), int(w.m_bytes.size())), 1);
}

// A board that records which block tab it was asked for.
class TabBoard : public CQuoteBoardBase
{
public:
    // Shared by all boards, since the view creates its board through the registered factory. It
    // therefore has to be cleared before a test counts on its contents.
    static inline std::vector<int> s_tabs;
    void SetListMode(int) override {}
    void RebuildBlockTabs() override {}
    bool SelectPageByName(const CString&) override { return false; }
    DWORD GetSelectedProduct() override { return 0; }
    void SelectProduct(DWORD) override {}
    void GetCurrentBlock(uint8_t cls[3], CString& name, int& kind) override
    {
        cls[0] = cls[1] = cls[2] = 0;
        name.Empty();
        kind = 0;
    }
    bool ActivatePageByIndex(int index) override
    {
        s_tabs.push_back(index);
        return true;
    }
};

// A chart page of the chart library as the main view sees it: its mode,
// previous mode, pane count and several-main-indicators flag, and the back
// command it receives.
class ModeChart : public CChartPageBase
{
public:
    void SetChartNumber(int) override {}
    int GetChartNumber() const override { return 1; }
    void ChangeSymbol(DWORD, const uint8_t*, int) override {}
    // The old mode becomes the previous one, except that leaving mode 4 records -1, so mode 4 is
    // never offered as the mode to return to. Going from 1 to 4 gives a previous mode of 1; going
    // on from 4 to 0 gives -1.
    void SetChartMode(int m) override
    {
        prev = mode == 4 ? -1 : mode;
        mode = m;
    }
    int GetChartMode() const override { return mode; }
    int GetPrevChartMode() const override { return prev; }
    int GetActivePaneCount() override { return panes; }
    void HideDrawPalette() override {}
    bool IsSeveralMainOn() override { return several; }
    DWORD GetProductCodeId() const override { return 0; }
    void GetClassKey(uint8_t cls[3]) const override { cls[0] = cls[1] = cls[2] = 0; }
    void SetShowBidLine(bool) override {}
    void SetShowAskLine(bool) override {}
    void SetKLinePeriod(int) override {}
    int GetKLinePeriod() const override { return 0; }
    void OnTradeEvent(DWORD, DWORD, int, int) override {}
    void RefreshTradeLines() override {}
    // Counts the back command and still passes every message on, so the base class behaves as
    // usual.
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_COMMAND && LOWORD(w) == 33337) ++backs;
        return CChartPageBase::WindowProc(m, w, l);
    }
    // Public, so that a test can set a state directly without SetChartMode changing the previous
    // mode along the way.
    int mode = 0, prev = -1, panes = 1, backs = 0;
    bool several = false;
};

TEST(MainViewCommands, BackLeavesTheFullTradeListForTheChartAndOtherwiseStepsBack)
{
    MainViewFixture f;
    ModeChart chart;
    ASSERT_TRUE(chart.CreateView(&f.view, CRect(0, 0, 200, 200), 100));
    CBusinessWnd::SetActive(&chart);
    // In mode 4 the command changes the mode: to the previous one if there is one, otherwise to 0,
    // and no back command is sent. In modes 0 and 1 the mode stays and the chart gets one back
    // command.
    struct Case
    {
        int mode, prev, wantMode, wantBacks;
    } cases[] = {{4, -1, 0, 0}, {4, 1, 1, 0}, {1, 0, 1, 1}, {0, -1, 0, 1}};
    for (const Case& c : cases) {
        // Written straight to the fields, because SetChartMode would replace the previous mode
        // that the row asks for.
        chart.mode = c.mode;
        chart.prev = c.prev;
        chart.backs = 0;
        EXPECT_TRUE(f.view.OnCommand(32977));
        EXPECT_EQ(chart.mode, c.wantMode) << c.mode << " " << c.prev;
        EXPECT_EQ(chart.backs, c.wantBacks) << c.mode << " " << c.prev;
    }
    // The active view is kept outside the fixture and the chart is a local object, so the pointer
    // is cleared before the chart is destroyed.
    CBusinessWnd::SetActive(nullptr);
}

TEST(MainViewCommands, ChartItemsAreMarkedAndEnabledByTheActiveChart)
{
    MainViewFixture f;
    ModeChart chart;
    ASSERT_TRUE(chart.CreateView(&f.view, CRect(0, 0, 200, 200), 100));
    // The chart-analysis items as the chart menu brings them.
    tagMenuItem popup;
    for (UINT id : {33324u, 33325u, 33326u, 33327u, 33328u, 33245u, 33246u, 33247u, 32919u, 33267u})
        popup.subItems.push_back(tagMenuItem{id, u"x", {}, false, true});
    f.view.GetMainMenu().push_back(popup);
    // Returns a copy of the item, so it has to be called again after each update. The result of
    // the search is used without a null check, which holds because the popup added above contains
    // each id asked for.
    auto item = [&](UINT id) { return *FindMenuCommand(f.view.GetMainMenu(), id); };

    CBusinessWnd::SetActive(&chart);
    chart.mode = 0;
    chart.panes = 3;
    chart.several = true;
    CConfig::GetInstance()->m_nRightsMode = 2;
    f.view.UpdateCommandStates();
    // One item in each of the two runs carries the mark: mode 0 marks 33326 here, and the second
    // run marks 33247. The loops also check that the neighbours are unmarked.
    for (UINT id = 33324; id <= 33328; ++id) EXPECT_EQ(item(id).bChecked, id == 33326) << id;
    for (UINT id = 33245; id <= 33247; ++id) EXPECT_EQ(item(id).bChecked, id == 33247) << id;
    EXPECT_TRUE(item(32919).bEnabled);
    EXPECT_TRUE(item(33267).bEnabled);
    EXPECT_TRUE(item(33267).bChecked);

    // A tick chart: no reference lines, no several main indicators.
    chart.mode = 2;
    // The chart's several flag is left true on purpose: item 33267 must lose its mark because of
    // the tick chart, although the flag has not changed.
    chart.panes = 1;
    CConfig::GetInstance()->m_nRightsMode = 0;
    // Marks do not follow a change of the chart or the settings by themselves in this test; the
    // states are worked out anew by this call.
    f.view.UpdateCommandStates();
    EXPECT_TRUE(item(33324).bChecked);
    EXPECT_FALSE(item(33326).bChecked);
    EXPECT_TRUE(item(33245).bChecked);
    EXPECT_FALSE(item(32919).bEnabled);
    EXPECT_FALSE(item(33267).bEnabled);
    EXPECT_FALSE(item(33267).bChecked);
    CBusinessWnd::SetActive(nullptr);
}

TEST(MainViewCommands, PaneCommandsWithAndWithoutAnActiveView)
{
    MainViewFixture f;
    // The active view is shared state, so it is cleared here rather than taken as empty.
    CBusinessWnd::SetActive(nullptr);
    // Split and close need an active view and say so.
    EXPECT_TRUE(f.view.OnCommand(33208));
    // Both commands return true although they do nothing but report: they belong to the view, and
    // no one else should handle them.
    EXPECT_TRUE(f.view.OnCommand(33210));
    ASSERT_EQ(f.host.messages.size(), 2u);
    EXPECT_EQ(f.host.messages[0], LoadLangText(4736));
    EXPECT_EQ(f.host.messages[1], LoadLangText(4737));

    // New layout: one empty active pane, the page named text 4628 and marked modified.
    EXPECT_TRUE(f.view.OnCommand(33204));
    CBusinessWnd* pane = CmdAsView(f.view.GetRoot());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetViewType(), VIEW_KIND_PANE);
    EXPECT_EQ(CBusinessWnd::GetActive(), pane);
    EXPECT_EQ(f.host.pageName, LoadLangText(4628));
    EXPECT_EQ(f.view.m_bPageModified, 1);

    // With the active pane: split vertically, then close it again.
    EXPECT_TRUE(f.view.OnCommand(33209));
    ASSERT_NE(CmdAsBar(f.view.GetRoot()), nullptr);
    // Closing one of two panes also removes the bar that held them, so the remaining pane becomes
    // the root again.
    EXPECT_TRUE(f.view.OnCommand(33210));
    EXPECT_NE(CmdAsView(f.view.GetRoot()), nullptr);
    // Still the two messages from the start: with an active pane neither command complains.
    EXPECT_EQ(f.host.messages.size(), 2u);

    // Not the view's commands.
    EXPECT_FALSE(f.view.OnCommand(57665u));
}

TEST(MainViewCommands, EdgePanesOpenOnTheirOwnSide)
{
    struct Case
    {
        UINT command;
        int side; // 0 left, 1 bottom, 2 right, 3 top
    } cases[] = {{33418, 0}, {33419, 1}, {33420, 2}, {33421, 3}};
    for (const Case& c : cases) {
        // A new fixture for each side, since a pane left from the last case would already have
        // taken part of the area.
        MainViewFixture f;
        RestoreOneChart(f.view);
        CBusinessWnd* chart = CmdAsView(f.view.GetRoot());
        ASSERT_NE(chart, nullptr);
        EXPECT_TRUE(f.view.OnCommand(c.command));
        CSeparateBar* root = CmdAsBar(f.view.GetRoot());
        ASSERT_NE(root, nullptr);
        // Whether the new pane is the first or the second child depends on its side, so the test
        // takes the child that is not the chart.
        CBusinessWnd* added = CmdAsView(root->m_pFirst == chart ? root->m_pSecond : root->m_pFirst);
        ASSERT_NE(added, nullptr);
        // The work area is 1000 by 700 pixels. A side pane is expected to take 30 percent of the
        // width, 300, and a top or bottom pane 30 percent of the height, 210; the tolerance of 3
        // leaves room for the bar and rounding.
        const CRect work(3, 3, 1003, 703), r = added->rect;
        switch (c.side) {
        case 0:
            EXPECT_EQ(r.left, work.left) << c.command;
            EXPECT_NEAR(r.Width(), 300, 3) << c.command;
            break;
        case 1:
            EXPECT_EQ(r.bottom, work.bottom) << c.command;
            EXPECT_NEAR(r.Height(), 210, 3) << c.command;
            break;
        case 2:
            EXPECT_EQ(r.right, work.right) << c.command;
            EXPECT_NEAR(r.Width(), 300, 3) << c.command;
            break;
        default:
            EXPECT_EQ(r.top, work.top) << c.command;
            EXPECT_NEAR(r.Height(), 210, 3) << c.command;
            break;
        }
    }
}

TEST(MainViewCommands, BlockTabCommandsStayInsideTheTabTable)
{
    // The registration outlasts the fixture, so it is taken back at the end. The inner block
    // destroys the view and its board before that happens.
    RegisterBusinessView(VIEW_KIND_BOARD, [] { return new TabBoard; });
    {
        MainViewFixture f;
        PageWriter w;
        w.Leaf(VIEW_KIND_BOARD, Pattern(kBoardRecordSize - 24, 1));
        ASSERT_EQ(f.view.RestorePage(w.m_bytes.data(), int(w.m_bytes.size())), 1);
        CBusinessWnd::SetActive(CmdAsView(f.view.GetRoot()));
        TabBoard::s_tabs.clear();
        for (UINT id : {33508u, 33513u, 33519u}) EXPECT_TRUE(f.view.OnCommand(id));
        // The tab index is the command less 33508: 33508 gives 0, 33513 gives 5 and 33519 gives
        // 11.
        EXPECT_EQ(TabBoard::s_tabs, (std::vector<int>{0, 5, 11}));
    }
    UnregisterBusinessView(VIEW_KIND_BOARD);
}

TEST(MainViewCommands, PageCyclingAndPageIndex)
{
    MainViewFixture f;
    f.view.SetPageList({{u"A", 4, 0}, {u"最新页面", 9, 1}});
    // The answer is the number stored with the page, 9, not its position in the list, which would
    // be 1.
    EXPECT_EQ(f.view.GetPageIndex(u"最新页面"), 9);
    EXPECT_EQ(f.view.GetPageIndex(u"missing"), 2);
    // The start mark moves rather than being added: the second page held it before and must lose
    // it.
    EXPECT_TRUE(f.view.MarkStartPage(u"A"));
    EXPECT_EQ(f.view.m_pageList[0].nNumber2, 1);
    EXPECT_EQ(f.view.m_pageList[1].nNumber2, 0);

    // Next page steps through the list; pages the store does not hold are
    // passed over, and with none to open the person is told so.
    static int s_boxes = 0;
    s_boxes = 0;
    SetMessageBoxAnswerHook([](const CString&, UINT) {
        ++s_boxes;
        return 1;
    });
    // Three steps through a list of two pages force the counter to wrap. Neither page can be
    // opened, so each step ends in one message.
    for (int i = 0; i < 3; ++i) f.view.OnCommand(32974);
    SetMessageBoxAnswerHook(nullptr);
    EXPECT_EQ(s_boxes, 3);
    // The counter stays within the list (it starts again from 40000).
    EXPECT_GE(f.view.m_nPageCycle, 40000);
    EXPECT_LE(f.view.m_nPageCycle, 40002);
}

TEST(MainViewCommands, MainMenuPrunedByEnvironmentAndActiveView)
{
    for (bool demo : {false, true}) {
        // Set before the fixture is built, because the main menu is already pruned when the
        // fixture hands it over.
        CConfig::GetInstance()->SetDemo(demo);
        MainViewFixture f;
        MenuItems& menu = f.view.GetMainMenu();
        ASSERT_FALSE(menu.empty());
        // The search gives null exactly when demo is true: these items exist in a real environment
        // and are missing in a demo one.
        EXPECT_EQ(FindMenuCommand(menu, 33712) == nullptr, demo);
        EXPECT_EQ(FindMenuCommand(menu, 33780) == nullptr, demo);
        // Every active-view change takes 33212 out of the system menu and
        // 33843 out of the trade menu.
        RestoreOneChart(f.view);
        f.view.OnActiveViewChanged(CmdAsView(f.view.GetRoot()));
        tagMenuItem* system = MenuPopupAt(menu, f.view.m_nMenuPos[0]);
        ASSERT_NE(system, nullptr);
        // Only the system popup is searched for 33212, while 33843 must be gone from the whole
        // menu.
        for (const tagMenuItem& item : system->subItems) EXPECT_NE(item.nId, 33212u);
        EXPECT_EQ(FindMenuCommand(menu, 33843), nullptr);
    }
    // Runs after the last fixture has gone. Dropping the instance also keeps the settings changed
    // here from reaching later tests.
    CConfig::GetInstance()->SetDemo(false);
    CConfig::DestroyInstance();
}

// The share belongs to the first child and is measured from the side where that child lies. The
// node is 500 by 400: with the first child on the right, a drop at 200 gives (600 - 200) / 500 =
// 0.8. With it on the left, a drop at 105 would leave 5 pixels and is raised to 20, and one at 599
// would give 499 and is cut to 480.
TEST(MainViewCommands, DroppedBarShareStaysTwentyPixelsFromTheEdges)
{
    const CRect node(100, 50, 600, 450);
    struct Case
    {
        int orientation;
        int pos;
        double share;
    } cases[] = {
        {SPLIT_FIRST_LEFT, 350, 0.5},    {SPLIT_FIRST_LEFT, 105, 20.0 / 500},  {SPLIT_FIRST_LEFT, 599, 480.0 / 500},
        {SPLIT_FIRST_RIGHT, 200, 0.8},   {SPLIT_FIRST_TOP, 60, 20.0 / 400},    {SPLIT_FIRST_BOTTOM, 430, 20.0 / 400},
        {SPLIT_FIRST_BOTTOM, 150, 0.75},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CMainView::ShareForDrop(node, c.orientation, c.pos), c.share) << c.orientation << " " << c.pos;
}

TEST(MainViewCommands, ABarMadeBySplittingCanBeDraggedAndResizesBothPanes)
{
    MainViewFixture f;
    RestoreOneChart(f.view);
    CBusinessWnd* chart = CmdAsView(f.view.GetRoot());
    // The chart stays the first child and takes the right side; the new pane becomes the second
    // child, on the left. The checks below depend on this order.
    f.view.SplitPane(chart, SPLIT_FIRST_RIGHT);
    CSeparateBar* bar = CmdAsBar(f.view.GetRoot());
    ASSERT_NE(bar, nullptr);
    CBusinessWnd* pane = CmdAsView(bar->m_pSecond);
    ASSERT_NE(pane, nullptr);
    // The bar has a width of its own between the panes, and no pane covers it.
    ASSERT_FALSE(bar->m_rcBar.IsRectEmpty());
    const CPoint on = bar->m_rcBar.CenterPoint();
    EXPECT_FALSE(chart->rect.PtInRect(on));
    EXPECT_FALSE(pane->rect.PtInRect(on));
    // Moving over the bar selects it as the hot bar, and the button press then takes hold of that
    // one, so the hit test has to come before the press.
    f.view.HitTestDrag(on);
    EXPECT_EQ(f.view.m_pHotBar, bar);
    // Copies, because the layout changes both rectangles when the bar is dropped.
    const CRect chartBefore = chart->rect, paneBefore = pane->rect;

    f.view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(on.x, on.y));
    ASSERT_TRUE(f.view.m_bDragging);
    EXPECT_FALSE(f.view.GetDragLineRect().IsRectEmpty());
    f.view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, on.y));
    f.view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(300, on.y));
    EXPECT_FALSE(f.view.m_bDragging);
    // The right-hand first child grows to the drop, the left pane shrinks.
    EXPECT_DOUBLE_EQ(bar->m_dRatio, double(bar->rect.right - 300) / bar->rect.Width());
    EXPECT_GT(chart->rect.Width(), chartBefore.Width());
    EXPECT_LT(pane->rect.Width(), paneBefore.Width());
    EXPECT_EQ(chart->rect.right, chartBefore.right);
    EXPECT_EQ(pane->rect.left, paneBefore.left);
    // The panes and the bar fill the width without gap or overlap: the left pane ends where the
    // bar begins, and the chart starts right after the bar's thickness.
    EXPECT_EQ(pane->rect.right + bar->m_nThickness, chart->rect.left);

    // Dropped near the left edge: the right-hand first child keeps all but 20 px.
    const CPoint again = bar->m_rcBar.CenterPoint();
    // The first drop moved the bar, so its centre is taken again and hit-tested again before the
    // second drag.
    f.view.HitTestDrag(again);
    f.view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(again.x, again.y));
    f.view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, again.y));
    f.view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, again.y));
    // The drop at 5 is only 2 pixels inside the left edge at 3, so the bar stops at 23 and the
    // ratio is 980 / 1000 = 0.98.
    EXPECT_DOUBLE_EQ(bar->m_dRatio, double(bar->rect.right - (bar->rect.left + 20)) / bar->rect.Width());
}

TEST(MainViewCommands, OnlyTheBottomStripReactsAndOnlyWhileTheTradePaneIsDocked)
{
    MainViewFixture f;
    RestoreOneChart(f.view);
    CTradePaneContainer* container = f.view.GetTradePaneContainer();
    ASSERT_NE(container, nullptr);
    // Fills the edge rectangles used for the hit tests. Their index follows the order of the
    // sides: 0 is left and 1 is bottom.
    f.view.ComputeEdgeStrips();
    const CPoint bottom = f.view.m_rcEdge[1].CenterPoint(), left = f.view.m_rcEdge[0].CenterPoint();
    container->m_nState = 3; // closed
    f.view.HitTestDrag(bottom);
    // -1 means that no edge is hot. The same point is tried again in state 2, so the container's
    // state alone makes the difference.
    EXPECT_EQ(f.view.m_nHotEdge, -1);
    container->m_nState = 2;
    f.view.HitTestDrag(bottom);
    EXPECT_EQ(f.view.m_nHotEdge, 1);
    f.view.HitTestDrag(left);
    EXPECT_EQ(f.view.m_nHotEdge, -1);

    // The trade pane takes its height at the bottom; 0x66C with 3 closes it.
    f.view.SetTradePaneHeight(150);
    EXPECT_EQ(f.view.m_layout.m_nBottomMargin, 150);
    // The client area is 1006 by 706 here. The trade pane starts at 706 - 150 = 556 and reaches
    // one pixel past the left, right and bottom edges. The page above ends at 553, which leaves a
    // gap of 3 pixels.
    EXPECT_EQ(f.view.m_rcTradePane, CRect(-1, 706 - 150, 1007, 707));
    EXPECT_EQ(CmdAsView(f.view.GetRoot())->rect.bottom, 706 - 150 - 3);
    container->SendMessage(WM_TRADE_PANE_CONTAINER, 3, 0);
    // Closing gives the height back as well as hiding the container, so the page no longer keeps
    // room for it.
    EXPECT_EQ(f.view.m_nTradePaneHeight, 0);
    EXPECT_FALSE(container->IsWindowVisible());
}

TEST(ChromePictures, ScreenshotNameAndBmpHeader)
{
    SYSTEMTIME t{};
    // Single digits for all parts but the year, to show that each is padded to two places in the
    // name.
    t.wYear = 2024;
    t.wMonth = 1;
    t.wDay = 2;
    t.wHour = 3;
    t.wMinute = 4;
    t.wSecond = 5;
    EXPECT_EQ(ScreenshotFileName(t), CString(u"20240102030405.bmp"));

    testsupport::TempDir dir;
    // Three pixels take 9 bytes at 24 bits, which is not a multiple of four, so this width shows
    // whether rows are padded.
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(qRgb(10, 20, 30));
    // One pixel with three different channel values, in a corner, shows both the order of the rows
    // and the order of the channels in the file.
    img.setPixel(0, 0, qRgb(200, 100, 50));
    // Displays of 8 bits or less are written at 24 bits: no palette is needed.
    for (auto [depth, bits] : {std::pair{8, 24}, std::pair{24, 24}, std::pair{32, 32}}) {
        const std::string path = dir.file("shot.bmp");
        ASSERT_TRUE(WriteBmpFile(CString(path), img, depth));
        const std::string b = testsupport::ReadFile(path);
        // Reads a little-endian number from the header. The cast to uint8_t comes first because a
        // char may be signed, and a byte of 0x80 or more would otherwise spread its sign over the
        // upper bits.
        auto u32 = [&](size_t at) { return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
                                          uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24; };
        // Rows are rounded up to four bytes: 9 becomes 12 at 24 bits, and 12 stays 12 at 32 bits.
        // With two rows and 54 bytes of headers each file has 78 bytes.
        const uint32_t stride = (3 * bits / 8 + 3) & ~3u;
        ASSERT_EQ(b.size(), 54 + 2 * stride) << depth;
        EXPECT_EQ(b.substr(0, 2), "BM");
        EXPECT_EQ(u32(2), b.size());
        // In the BMP header the file size is at offset 2, the start of the pixels at 10 and the
        // bits per pixel at 28.
        EXPECT_EQ(u32(10), 54u);
        EXPECT_EQ(uint8_t(b[28]), bits);
        // Rows bottom-up: the first pixel of the top row is in the second row of the file.
        const size_t top = 54 + stride;
        // The channels are stored as blue, green, red, so the blue value 50 comes first and the
        // red value 200 two bytes later.
        EXPECT_EQ(uint8_t(b[top]), 50);
        EXPECT_EQ(uint8_t(b[top + 2]), 200);
    }
    // A folder that does not exist makes the call fail with false; it is not created.
    EXPECT_FALSE(WriteBmpFile(CString(dir.file("no/such/folder/x.bmp")), img, 24));
}

TEST(ChromePictures, PrintedCopyIsGreyOnWhite)
{
    // Only the first entry of each table matches a pixel of the picture. The others are filled
    // with near-black values that occur nowhere in it, so they cannot decide a result.
    const COLORREF backs[4] = {RGB(0, 0, 0), RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3)};
    const COLORREF lines[4] = {RGB(255, 0, 0), RGB(0, 0, 9), RGB(0, 0, 9), RGB(0, 0, 9)};
    QImage img(4, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(0, 0, 0));       // background -> white
    img.setPixel(1, 0, qRgb(255, 0, 0));     // line colour -> black
    img.setPixel(2, 0, qRgb(200, 150, 130)); // light -> black
    img.setPixel(3, 0, qRgb(30, 60, 90));    // any other -> its grey
    const QImage out = ConvertForPrinting(img, backs, lines);
    EXPECT_EQ(out.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_EQ(out.pixel(2, 0), qRgb(0, 0, 0));
    // The expected grey is the mean of the three channels: (30 + 60 + 90) / 3 = 60.
    EXPECT_EQ(out.pixel(3, 0), qRgb(60, 60, 60));
}

} // namespace

