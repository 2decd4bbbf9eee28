// The board view: tabs from the client ini, live refresh and subscriptions,
// selection kept across re-sorts, favourites, keys and wheel, the notices
// of the stores and the 104-byte layout record.
#include "BoardTestUtil.h"

#include "core/Config.h"
#include "core/StockPublic.h"
#include "marketdata/DataInterface.h"
#include "platform/KDataInterface.h"
#include "quoteboard/ReportView.h"
#include "support/TestSupport.h"
#include "shell/MessageBoxes.h"
#include "widgets/PngMenu.h"
#include "win/ControlMessages.h"
#include "win/Input.h"

#include <cstring>

using namespace boardtest;

namespace {

// These five products make up two blocks: the fourth field holds the same key that the quote pages
// are fed under, 0x080302 for the three forex products and 0x080301 for the two metals. The board
// must find that key both on a product and on a page to fill a tab's rows, so a product added here
// also needs its record in the matching FeedPage call.
const tagProductSpec kViewFx[3] = {{"EURU", u"EURUSD", u"欧元美元", 0x080302, 5},
                                   {"GBPU", u"GBPUSD", u"英镑美元", 0x080302, 5},
                                   {"AUDU", u"AUDUSD", u"澳元美元", 0x080302, 5}};
const tagProductSpec kViewMetal[2] = {{"XAUU", u"XAUUSD", u"伦敦金", 0x080301, 2},
                                      {"XAGU", u"XAGUSD", u"伦敦银", 0x080301, 3}};

// The clock the board reads through TestTick, in milliseconds. Nothing resets it between tests, so
// tests only ever add to it; one that checks a time limit first steps well past whatever an
// earlier step may have left running.
DWORD g_now = 100000;
DWORD TestTick() { return g_now; }

// Spreads one price over the record's four values: 1.1 gives 1.09, 1.1, 1.1 and 1.1002. The prices
// within a block all differ, so a sort by price has just one right order.
tagKQuoteRecord ViewRecord(const tagProductSpec& p, float price)
{
    return KRecord(p, price - 0.01f, price, price, price + 0.0002f);
}

// SetUp fills the stores with products and quote pages but builds no view; the first call of
// Board() does that. A test can therefore still change the configuration or swap the quote library
// before the board exists.
class ReportViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RecordBoxes();
        CStockPublic::GetInstance()->Init();
        // Each pair starts with a column id. Id 8 stands between 0 and 1, so an id is not the same
        // as a column's position, and tests look positions up with Col().
        CStockPublic::GetInstance()->GetWorkingColumnSet() = {{0, 80}, {8, 90}, {1, 80}, {2, 80}, {3, 80}};
        // The last board key is static and outlives the board that set it, so it is cleared here
        // to keep one test's tab from carrying over into the next.
        CReportView::SetLastBoardKey(0);
        CConfig::GetInstance()->m_nPrdType = 1;
        for (const auto& p : kViewFx) AddProduct(p);
        for (const auto& p : kViewMetal) AddProduct(p);
        FeedPage(0x080302, {ViewRecord(kViewFx[0], 1.1f), ViewRecord(kViewFx[1], 1.3f), ViewRecord(kViewFx[2], 0.7f)});
        FeedPage(0x080301, {ViewRecord(kViewMetal[0], 2000.f), ViewRecord(kViewMetal[1], 25.f)});
    }
    void TearDown() override
    {
        // The view was created on m_host and uses the stores, so it goes first, while the host and
        // the environment still exist.
        m_view.reset();
        SetMessageBoxAnswerHook(nullptr);
    }

    // Builds the board on first use and returns the same one afterwards. After a test resets
    // m_view, another call, also through Grid(), Col() or SelectTab(), would build a new board, so
    // checks made after a destruction must not use these helpers.
    CReportView& Board()
    {
        if (!m_view) {
            m_view = std::make_unique<CReportView>();
            // Set before the view is created, so that its time limits run on g_now from the start
            // and not on real time.
            m_view->SetTickSource(&TestTick);
            // EXPECT and not ASSERT, because GoogleTest's fatal assertions can only be used in
            // functions that return void.
            EXPECT_TRUE(m_view->CreateView(&m_host, CRect(0, 0, 880, 560), IDC_BUSINESS_VIEW));
            m_view->SetListMode(1);
            m_view->RebuildBlockTabs();
        }
        return *m_view;
    }
    CGridCtrl& Grid() { return *Board().GetGridManager().GetGrid(); }
    // Turns a column id into its present position in the grid, or -1 when the column is not shown.
    // The result changes whenever the column set does, so it should not be kept across a column
    // toggle.
    int Col(int id)
    {
        for (int c = 0; c < Grid().GetColumnCount(); ++c)
            if (Board().GetGridManager().ColumnIdAt(c) == id) return c;
        return -1;
    }
    CString SymbolAt(int row) { return Grid().GetItemText(row, Col(0)); }
    // Does what a click on a tab leads to: it moves the bar's active page, then sends the board
    // the activation message with the same index. The message is sent and not posted, so the block
    // has changed by the time this returns and the caller need not wait.
    void SelectTab(int index)
    {
        Board().GetPageBar()->SetActivePage(index);
        Board().SendMessage(WM_PAGEWND_ACTIVATED, WPARAM(index), 0);
    }

    // Members are destroyed in reverse order, so the view would go before its host, and the host
    // before the environment, even without the reset in TearDown. Keep this order.
    BoardEnv m_env;
    GridHost m_host;
    std::unique_ptr<CReportView> m_view;
};

} // namespace

TEST_F(ReportViewTest, TabsComeFromTheClientIniByAccountType)
{
    // Commodities (525060) has no tradable product and is left out.
    EXPECT_EQ(Board().GetPageBar()->GetPageCount(), 3);
    // Tabs 0 and 1 are the forex and metal blocks; the favourites come last.
    SelectTab(2);
    EXPECT_EQ(Board().GetBlockKey(), PAGE_KEY_FAVOURITES);
    // The empty default block took the client ini's default watch list.
    EXPECT_EQ(CData::GetInstance()->m_ziXuan.GetBlockCodeCount(kFavouritesBlockName), 1);
    // The account type is read again by LoadBlockTabs, so the existing board drops from three tabs
    // to one without being rebuilt.
    for (int type : {3, 0}) {
        CConfig::GetInstance()->m_nPrdType = type;
        Board().LoadBlockTabs();
        EXPECT_EQ(Board().GetPageBar()->GetPageCount(), 1) << "type " << type;
    }
}

// The frame's tab commands (by place) and page links (by name) reach the
// board's tabs as a click does; a tab that is not there changes nothing.
TEST_F(ReportViewTest, TabCommandsSelectABlockByPlaceOrName)
{
    CReportView& b = Board();
    EXPECT_FALSE(b.ActivatePageByIndex(3)); // three tabs
    EXPECT_FALSE(b.SelectPageByName(u"no such block"));
    // Both refused calls must leave the first tab active, which is also the starting point for the
    // switches below.
    EXPECT_EQ(b.GetPageBar()->GetActivePage(), 0);
    ASSERT_TRUE(b.ActivatePageByIndex(2));
    // Unlike SelectTab, these calls may return before the block has changed, so the test polls the
    // block key.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return b.GetBlockKey() == PAGE_KEY_FAVOURITES; }));
    // The name is read back from the bar, so the test does not depend on how the ini spells it.
    ASSERT_TRUE(b.SelectPageByName(b.GetPageBar()->GetPageName(0)));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return b.GetBlockKey() != PAGE_KEY_FAVOURITES; }));
    EXPECT_EQ(b.GetPageBar()->GetActivePage(), 0);
}

TEST_F(ReportViewTest, ShowsTheBlockAndSubscribesExactlyItsRows)
{
    CReportView& b = Board();
    ASSERT_EQ(b.GetBlockKey(), 0x080302u);
    // Row 0 holds the column titles, so three products give four rows and the first product is in
    // row 1.
    ASSERT_EQ(Grid().GetRowCount(), 4);
    EXPECT_EQ(SymbolAt(1), CString(u"EURUSD"));
    EXPECT_EQ(SymbolAt(3), CString(u"AUDUSD"));
    const std::vector<DWORD> want{Code("EURU"), Code("GBPU"), Code("AUDU")};
    // The vectors are compared in order: the codes must be subscribed in row order, with no extra
    // and no duplicate.
    EXPECT_EQ(b.GetSubscribedCodes(), want);
    CMarketSubscription& sub = CDataInterface::GetInstance()->m_subscription;
    EXPECT_EQ(sub.GetCount(Code("EURU")), 1);
    // Another tab moves the counts over.
    SelectTab(1);
    EXPECT_EQ(sub.GetCount(Code("EURU")), 0);
    EXPECT_EQ(sub.GetCount(Code("XAUU")), 1);
    // Destroying the board releases its codes.
    m_view.reset();
    // The counts live in the shared data interface and can still be read here, while b now refers
    // to a destroyed view.
    EXPECT_EQ(sub.GetCount(Code("XAUU")), 0);
}

TEST_F(ReportViewTest, RefreshKeepsTheSelectedProductAcrossAResortAndAResubscription)
{
    CReportView& b = Board();
    // With TRUE the call also selects the row it finds, as the next check shows. A result of 1 or
    // more rules out both the title row and a failed search.
    ASSERT_GE(b.GetGridManager().FindRowByCode(Code("GBPU"), TRUE), 1);
    EXPECT_EQ(b.GetSelectedProduct(), Code("GBPU"));
    const int top = Grid().GetScrollPos32(SB_VERT);
    // The two requests differ only in their last number: 2 sorts falling, 1 rising. GBPU, at 1.3,
    // starts in row 2, moves to row 1 in the order 1.3, 1.1, 0.7, and to row 3 in the order 0.7,
    // 1.1, 1.3.
    GV_PAGEREQUEST byPriceDown{1, 3, 1, 2};
    b.Refresh(TRUE, &byPriceDown);
    EXPECT_EQ(SymbolAt(1), CString(u"GBPUSD"));
    EXPECT_EQ(Grid().GetFocusCell().row, 1);
    EXPECT_EQ(b.GetSelectedProduct(), Code("GBPU"));
    b.Resubscribe();
    GV_PAGEREQUEST byPriceUp{1, 3, 1, 1};
    b.Refresh(FALSE, &byPriceUp);
    EXPECT_EQ(SymbolAt(3), CString(u"GBPUSD"));
    // The focus must follow the product and not the row number. Had it stayed in row 1, the
    // selection would now be AUDU.
    EXPECT_EQ(Grid().GetFocusCell().row, 3);
    EXPECT_EQ(b.GetSelectedProduct(), Code("GBPU"));
    EXPECT_EQ(Grid().GetScrollPos32(SB_VERT), top);
}

TEST_F(ReportViewTest, FavouritesAddRemoveAndTheBoardsLimitOfTwenty)
{
    CReportView& b = Board();
    CZiXuan& fav = CData::GetInstance()->m_ziXuan;
    // The block may already hold the ini's default watch list, so it is emptied once the board
    // exists; the counts below rely on starting from zero.
    fav.ClearBlock(kFavouritesBlockName);
    b.GetGridManager().FindRowByCode(Code("AUDU"), TRUE);
    b.OnBoardCommand(ID_BOARD_ADD_FAVOURITE);
    EXPECT_TRUE(fav.ContainsCode(kFavouritesBlockName, int32_t(Code("AUDU"))));
    // On the favourites tab the product shows, and removing it empties the block.
    SelectTab(2);
    // The result of the wait is ignored on purpose: the assertion after it fails with the actual
    // row count. Two rows are the titles and AUDUSD.
    testsupport::WaitUntil([&] { return Grid().GetRowCount() == 2; }, testsupport::kEventWaitMs);
    ASSERT_EQ(Grid().GetRowCount(), 2);
    EXPECT_EQ(SymbolAt(1), CString(u"AUDUSD"));
    b.GetGridManager().FindRowByCode(Code("AUDU"), TRUE);
    b.OnBoardCommand(ID_BOARD_REMOVE_FAVOURITE);
    EXPECT_EQ(fav.GetBlockCodeCount(kFavouritesBlockName), 0);
    // Twenty products fill the block for the board, well before the store's
    // own limit: the 21st is refused with its message and not added.
    for (int i = 1; i <= 20; ++i) fav.AddCode(kFavouritesBlockName, 9000 + i);
    ASSERT_EQ(fav.GetBlockCodeCount(kFavouritesBlockName), 20);
    ASSERT_LT(20, CZiXuan::kMaxCodes);
    SelectTab(0);
    b.GetGridManager().FindRowByCode(Code("EURU"), TRUE);
    b.OnBoardCommand(ID_BOARD_ADD_FAVOURITE);
    EXPECT_FALSE(fav.ContainsCode(kFavouritesBlockName, int32_t(Code("EURU"))));
    EXPECT_EQ(fav.GetBlockCodeCount(kFavouritesBlockName), 20);
    // Exactly one box also proves that the add and the removal further up raised no message.
    ASSERT_EQ(g_boardBoxes.size(), 1u);
    EXPECT_EQ(g_boardBoxes[0], CString(u"自选股最多只能添加20个，数量超出")) << g_boardBoxes[0].ToUtf8();
    // With 9001 gone the block holds 19 codes, so the same command on the still selected EURU now
    // fits as the twentieth.
    fav.RemoveCode(kFavouritesBlockName, 9001);
    b.OnBoardCommand(ID_BOARD_ADD_FAVOURITE);
    EXPECT_TRUE(fav.ContainsCode(kFavouritesBlockName, int32_t(Code("EURU"))));
}

TEST_F(ReportViewTest, FavouritesOrderNoticeLeavesAnotherTabAlone)
{
    CReportView& b = Board();
    ASSERT_EQ(Grid().GetRowCount(), 4);
    b.OnDataUpdate(DC_ZIXUAN_ORDER, 0);
    EXPECT_EQ(Grid().GetRowCount(), 4);
    EXPECT_EQ(SymbolAt(1), CString(u"EURUSD"));
    // Code 16 answers 0 and does not resubscribe.
    EXPECT_EQ(b.OnDataUpdate(DC_USER_CONFIG, 0), 0);
}

TEST_F(ReportViewTest, TabKeyIsRateLimitedAndWraps)
{
    CReportView& b = Board();
    // Steps past any earlier key time, so the first press counts and moves from tab 0 to tab 1.
    g_now += 1000;
    b.SendMessage(WM_KEYDOWN, VK_TAB, 0);
    b.SendMessage(WM_KEYDOWN, VK_TAB, 0); // within 300 ms: ignored
    EXPECT_EQ(b.GetPageBar()->GetActivePage(), 1);
    // A gap of exactly 300 ms is already enough. Of the four presses three count, and with three
    // tabs they lead to 1, 2 and back to 0.
    g_now += 300;
    b.SendMessage(WM_KEYDOWN, VK_TAB, 0);
    g_now += 300;
    b.SendMessage(WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(b.GetPageBar()->GetActivePage(), 0);
}

TEST_F(ReportViewTest, WheelMovesTheFocusRowByItsDeltaAndWraps)
{
    CReportView& b = Board();
    b.GetGridManager().FindRowByCode(Code("EURU"), TRUE);
    Grid().SetFocusCell(1, 0);
    // The high word carries a signed distance. The cast through int16_t keeps the sign bits, so
    // -120 travels as 0xFF88. Going up from row 1 wraps to row 3, the last product, and skips the
    // title row.
    b.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(int16_t(120))), 0); // away from the user: up
    EXPECT_EQ(Grid().GetFocusCell().row, 3);
    b.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(int16_t(-120))), 0);
    EXPECT_EQ(Grid().GetFocusCell().row, 1);
    b.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(int16_t(-120))), 0);
    EXPECT_EQ(Grid().GetFocusCell().row, 2);
    // Moving the focus by wheel also updates what the tab remembers: row 2 is GBPU, so tab 0 must
    // hold that code.
    EXPECT_EQ(b.GetTabMemory(0).nCode, int32_t(Code("GBPU")));
}

TEST_F(ReportViewTest, RequestRefreshAtMostEveryFiveSeconds)
{
    CReportView& b = Board();
    // Goes well past any refresh made while the board was built, so that the first request is
    // accepted.
    g_now += 10000;
    EXPECT_EQ(b.RequestRefresh(), 1);
    g_now += 4999;
    EXPECT_EQ(b.RequestRefresh(), 0);
    // Now exactly 5000 ms after the accepted request. This passes only because the refused one at
    // 4999 ms did not start the period again.
    g_now += 1;
    EXPECT_EQ(b.RequestRefresh(), 1);
}

TEST_F(ReportViewTest, LayoutRecordRoundTrips)
{
    CReportView& b = Board();
    SelectTab(1);
    b.GetGridManager().FindRowByCode(Code("XAGU"), TRUE);
    Grid().SetFocusCell(2, 0);
    LayoutRecord rec = b.SaveLayout();
    // The board's own fields follow a 24-byte base: the tab at offset 24, the selected code at 36
    // and the list mode at 92. Saved layouts depend on these offsets, so moving a field breaks
    // restoring them.
    ASSERT_EQ(rec->nTotalSize, 104);
    EXPECT_EQ(rec->nKind, 1);
    EXPECT_EQ(rec->nBaseSize, 24);
    int32_t v = 0;
    std::memcpy(&v, RecordBytes(rec.get()) + 24, 4);
    EXPECT_EQ(v, 1);
    std::memcpy(&v, RecordBytes(rec.get()) + 36, 4);
    EXPECT_EQ(v, int32_t(Code("XAGU")));
    std::memcpy(&v, RecordBytes(rec.get()) + 92, 4);
    EXPECT_EQ(v, 1);
    // The serialized size is one more than the record's own total of 104.
    EXPECT_EQ(b.GetSerializedSize(), 105);

    // A fresh board restored from the record shows the same tab and mode.
    CReportView other;
    ASSERT_TRUE(other.CreateView(&m_host, CRect(0, 0, 880, 560), IDC_BUSINESS_VIEW));
    // No RebuildBlockTabs call comes before this: restoring has to build the tabs itself before it
    // can pick one.
    other.RestoreLayout(rec.get());
    EXPECT_EQ(other.GetPageBar()->GetActivePage(), 1);
    EXPECT_EQ(other.IsListMode(), 1);
    LayoutRecord again = other.SaveLayout();
    EXPECT_EQ(std::memcmp(RecordBytes(again.get()) + 24, RecordBytes(rec.get()) + 24, 4), 0);
    EXPECT_EQ(std::memcmp(RecordBytes(again.get()) + 92, RecordBytes(rec.get()) + 92, 4), 0);

    // A short record reads as zeros where it ends; kind 0 only rebuilds the tabs.
    LayoutRecord shortRec = NewLayoutRecord(VIEW_KIND_BOARD, 28);
    other.RestoreLayout(shortRec.get());
    EXPECT_EQ(other.GetPageBar()->GetActivePage(), 0);
    EXPECT_EQ(other.IsListMode(), 0);
}

TEST_F(ReportViewTest, DestroyingABoardCancelsOnlyItsOwnRequests)
{
    CReportView& b = Board();
    CReportView other;
    ASSERT_TRUE(other.CreateView(&m_host, CRect(0, 0, 400, 300), IDC_BUSINESS_VIEW));
    // Mode 0 shows the block in the cell window, whose request is kept apart from the grid's. The
    // two boards thus have different kinds of request under way, and neither may disturb the
    // other's.
    other.SetListMode(0);
    other.RebuildBlockTabs();
    other.Refresh(TRUE);
    const int32_t cellRequest = other.GetCellWnd().GetPendingRequestId();
    b.SetListMode(1);
    b.Refresh(TRUE); // a list refresh of the first board
    EXPECT_EQ(other.GetCellWnd().GetPendingRequestId(), cellRequest);
    m_view.reset();
    EXPECT_EQ(other.GetCellWnd().GetPendingRequestId(), cellRequest);
    // The key was noted outside the board, so it can still be read after the first one is gone.
    EXPECT_EQ(CReportView::GetLastBoardKey(), 0x080302u);
}

// A board built before any product is known; the forex products and their
// quote page arrive later.
class ReportViewLogin : public ::testing::Test
{
protected:
    // The same start as in the fixture above, but with no products and no quote pages, so the tabs
    // are built from empty stores. ASSERT works here because the function returns void.
    void SetUp() override
    {
        CStockPublic::GetInstance()->Init();
        CStockPublic::GetInstance()->GetWorkingColumnSet() = {{0, 80}, {1, 80}};
        CReportView::SetLastBoardKey(0);
        CConfig::GetInstance()->m_nPrdType = 1;
        ASSERT_TRUE(view.CreateView(&host, CRect(0, 0, 800, 500), IDC_BUSINESS_VIEW));
        view.SetListMode(1);
        view.RebuildBlockTabs();
    }
    // Fills the stores only. Each test then passes the board a notice itself, so it can choose
    // which notice has to bring the tabs.
    static void ForexArrives()
    {
        for (const auto& p : kViewFx) AddProduct(p);
        FeedPage(0x080302, {ViewRecord(kViewFx[0], 1.1f), ViewRecord(kViewFx[1], 1.3f), ViewRecord(kViewFx[2], 0.7f)});
    }

    BoardEnv env;
    GridHost host;
    CReportView view;
};

TEST_F(ReportViewLogin, TradeSymbolsArrivingAfterTheBoardBuildTabsAndRows)
{
    EXPECT_EQ(view.GetPageBar()->GetPageCount(), 1); // nothing tradable yet: favourites only
    ForexArrives();
    // The products are already in the store; this notice is what makes the board look again. Forex
    // then joins the favourites, which makes two tabs, as no metals were added.
    view.OnDataUpdate(152, 0);
    EXPECT_EQ(view.GetPageBar()->GetPageCount(), 2);
    // Forex now stands at position 0, where the favourites were, so the tab is chosen explicitly
    // before its rows are counted.
    view.GetPageBar()->SetActivePage(0);
    view.SendMessage(WM_PAGEWND_ACTIVATED, 0, 0);
    EXPECT_EQ(view.GetGridManager().GetGrid()->GetRowCount(), 4);
    EXPECT_EQ(view.GetGridManager().GetGrid()->GetItemText(1, 0), CString(u"EURUSD"));
}

TEST_F(ReportViewLogin, ADictionaryArrivingAfterTheBoardBuildsTabsAndRows)
{
    ASSERT_EQ(view.GetPageBar()->GetPageCount(), 1);
    ForexArrives();
    view.OnDataUpdate(DC_DICT_2, 0);
    ASSERT_EQ(view.GetPageBar()->GetPageCount(), 2);
    view.GetPageBar()->SetActivePage(0);
    view.SendMessage(WM_PAGEWND_ACTIVATED, 0, 0);
    EXPECT_EQ(view.GetGridManager().GetGrid()->GetRowCount(), 4);
    // Three codes for four rows: the title row has no product to subscribe.
    EXPECT_EQ(view.GetSubscribedCodes().size(), 3u);
}

// A page restored before the trade login has brought the products: the tab
// the record names is not there yet, and shows when they come.
TEST_F(ReportViewLogin, ATabRestoredBeforeItsProductsComeShowsWhenTheyDo)
{
    LayoutRecord rec = view.SaveLayout();
    const int32_t forexTab = 0;
    // Puts tab 0 into the record's tab field at offset 24. That is the place forex will take,
    // although only the favourites tab exists at this point.
    std::memcpy(RecordBytes(rec.get()) + 24, &forexTab, 4);
    CReportView restored;
    ASSERT_TRUE(restored.CreateView(&host, CRect(0, 0, 800, 500), IDC_BUSINESS_VIEW));
    restored.RestoreLayout(rec.get());
    ASSERT_EQ(restored.GetPageBar()->GetPageCount(), 1);
    ForexArrives();
    restored.OnDataUpdate(152, 0);
    ASSERT_EQ(restored.GetPageBar()->GetPageCount(), 2);
    // The restored board has to keep the wanted tab while it is absent and switch to it once the
    // notice rebuilds the tabs. Without that it would stay on the favourites.
    EXPECT_EQ(DWORD(restored.GetCurrentPage().nKey), 0x080302u);
}

namespace {

// The quote library's place: records the page requests and cancels.
class BoardRecordingLibrary : public IKDataInterface
{
public:
    // Requests are stored as copies, so a test can read them after the caller's structure is gone.
    std::vector<tagKMarketRequest> pages;
    std::vector<tagKCancelRequest> cancels;
    int Initialize(IKDataCallBack*, const tagKServerList*) override { return 0; }
    // Reports success but never delivers data, so a request made through this object stays open
    // until the board cancels or replaces it.
    int RequestMarket(const tagKMarketRequest* r) override
    {
        pages.push_back(*r);
        return 0;
    }
    int RequestZiXuan(const tagKZiXuanRequest*) override { return 0; }
    int RequestUptrend(const tagKUptrendRequest*) override { return 0; }
    int RequestKLine(const tagKKLineRequest*) override { return 0; }
    int RequestTick(const void*) override { return 0; }
    int Cancel(const tagKCancelRequest* r) override
    {
        cancels.push_back(*r);
        return 0;
    }
    int Login(const char16_t*) override { return 0; }
    int Exit() override { return 0; }
    int ClearData(const tagKClearData*) override { return 0; }
    int Subscribe(const tagKSubscription*) override { return 0; }
    int Reserved7(const void*) override { return 0; }
    int Reserved8(const void*) override { return 0; }
    int Reserved9(const void*) override { return 0; }
};

} // namespace

TEST_F(ReportViewTest, DestroyingCancelsTheRequestOnceAndProductReportsDoNotLoop)
{
    BoardRecordingLibrary lib;
    CDataInterface* di = CDataInterface::GetInstance();
    IKDataInterface* before = di->m_pQuote;
    // Swapped in before Board() is first called, so that the requests made while the board is
    // built are recorded too.
    di->m_pQuote = &lib;
    CReportView& b = Board();
    b.Refresh(TRUE);
    const int32_t id = b.GetGridManager().m_nPageRequestId;
    ASSERT_NE(id, 0);

    // The board's answers to a changed product under the selection settle.
    b.GetGridManager().FindRowByCode(Code("GBPU"), TRUE);
    // Only requests after this point count; building, refreshing and selecting have already made
    // some.
    const size_t pagesBefore = lib.pages.size();
    for (WPARAM w : {1, 2}) b.PostMessage(WM_BOARD_ROW_PRODUCT, w, 0);
    PumpMessages(300);
    // Two posted messages may lead to a few requests, but not to a chain in which each answer
    // causes another. After a further 300 ms to settle, the count must stay the same for another
    // 300 ms.
    EXPECT_LE(lib.pages.size() - pagesBefore, 4u);
    PumpMessages(300);
    const size_t settled = lib.pages.size();
    PumpMessages(300);
    EXPECT_EQ(lib.pages.size(), settled);

    // Drops the cancels of requests that were replaced earlier, so that only the one from the
    // destruction is left to count.
    lib.cancels.clear();
    // Read again because the messages above may have replaced the request whose id was checked
    // first.
    const int32_t last = b.GetGridManager().m_nPageRequestId;
    m_view.reset();
    ASSERT_EQ(lib.cancels.size(), 1u);
    EXPECT_EQ(lib.cancels[0].nReqId, last);
    di->m_pQuote = before;
}

// A click on a title (not the name's) orders the rows by it, largest first,
// and moves the sort mark there; the same title again turns the order round.
TEST_F(ReportViewTest, AClickOnAColumnTitleSortsTheRowsAndMovesTheMark)
{
    CReportView& b = Board();
    CGridCtrl& g = Grid();
    g.SetFocus();
    PumpMessages(20);
    ASSERT_EQ(GetFocus(), &g);
    // Presses and releases the button at the centre of a title cell in row 0. Both messages carry
    // the same point, so they make a click and not a drag.
    auto click = [&](int col) {
        CRect rc;
        ASSERT_TRUE(g.GetCellRect(0, col, &rc));
        const LPARAM at = MAKELPARAM(rc.CenterPoint().x, rc.CenterPoint().y);
        g.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        g.SendMessage(WM_LBUTTONUP, 0, at);
    };
    const int price = Col(1);
    ASSERT_GT(price, 0);
    click(price);
    // The sort column is reported both as a position and as an id. The two differ here, since
    // another column stands between the name and the price.
    EXPECT_EQ(g.GetSortColumn(), price);
    EXPECT_EQ(g.GetSortColumnId(), 1);
    EXPECT_EQ(SymbolAt(1), CString(u"GBPUSD")); // 1.3, 1.1, 0.7
    EXPECT_EQ(SymbolAt(3), CString(u"AUDUSD"));
    click(price);
    EXPECT_EQ(SymbolAt(1), CString(u"AUDUSD"));
    EXPECT_EQ(SymbolAt(3), CString(u"GBPUSD"));
    // The next live refresh keeps the chosen order.
    b.Refresh(FALSE);
    EXPECT_EQ(SymbolAt(1), CString(u"AUDUSD"));
    EXPECT_EQ(g.GetSortColumn(), price);
}

TEST_F(ReportViewTest, ColumnTogglesMenuAndTheNameHeaderClick)
{
    CReportView& b = Board();
    ColumnPairList& cols = CStockPublic::GetInstance()->GetWorkingColumnSet();
    // The commands change the list that cols refers to, so the effect can be read here directly.
    // Showing the column appends the pair 5, 140.
    b.OnBoardCommand(52224); // the time column
    ASSERT_FALSE(cols.empty());
    EXPECT_EQ(cols.back(), (std::pair<int, int>{5, 140}));
    // Another entry at the end makes the move visible: without it the time column would be last
    // whether or not it had moved.
    cols.emplace_back(1536, 60);
    b.OnBoardCommand(52224);
    b.OnBoardCommand(52224); // off and on: it moves to the end
    EXPECT_EQ(cols.back(), (std::pair<int, int>{5, 140}));
    // Switching the column off has to remove its old entry, or switching it on again would leave
    // two.
    EXPECT_EQ(std::count_if(cols.begin(), cols.end(), [](auto& e) { return e.first == 5; }), 1);

    // The grid's menu offers no removal of a favourite, and checks the shown toggles.
    CPngMenu menu;
    b.BuildGridMenu(menu);
    bool removal = false, timeChecked = false;
    for (int i = 0; i < menu.GetItemCount(); ++i) {
        // Collected over all items, so a single removal entry anywhere in the menu fails the
        // check. The forex tab is showing here, not the favourites.
        removal |= menu.GetItem(i)->nId == ID_BOARD_REMOVE_FAVOURITE;
        if (menu.GetItem(i)->nId == 52224) timeChecked = menu.GetItem(i)->bChecked != 0;
    }
    EXPECT_FALSE(removal);
    EXPECT_TRUE(timeChecked);

    // A click on the first title cycles the product-name display.
    CGridCtrl& g = Grid();
    g.SetFocus();
    PumpMessages(20);
    const int mode = CConfig::GetInstance()->m_nDisplayMode;
    // The zeros after the header stand for the title row and the first column. The notice goes
    // straight to the board, as if the grid had reported the click.
    NM_GRIDVIEW nm{{g.GetSafeHwnd(), IDC_BOARD_GRID, NM_CLICK}, 0, 0, 0};
    b.SendMessage(WM_NOTIFY, IDC_BOARD_GRID, reinterpret_cast<LPARAM>(&nm));
    ASSERT_EQ(GetFocus(), &g);
    // Only a change of the mode is required, so the test does not depend on which one was set
    // before.
    EXPECT_NE(CConfig::GetInstance()->m_nDisplayMode, mode);
}
