// The column-set editor (tabs for every page, moves, locks, storing by page
// type, columns without a name) and the favourites editor (locks, limits,
// search, moves, confirm into the store's blob, all or nothing, cancel,
// blocks, the category cache, the observer).
#include "BoardTestUtil.h"

#include "core/Config.h"
#include "core/SettingsBlobs.h"
#include "core/StockPublic.h"
#include "platform/ClientStore.h"
#include "quoteboard/EditBlockStock.h"
#include "quoteboard/EditColumn.h"
#include "quoteboard/ReportView.h"
#include "shell/MessageBoxes.h"
#include "win/QtString.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

using namespace boardtest;

namespace {

// ---- column-set editor ----------------------------------------------------

constexpr int32_t kColFx = 0x080302; // the main set
constexpr int32_t kColMetal = 0x080301; // the type-4 set
constexpr int32_t kColOther = 0x080305; // the main set too

// Each test starts from a known main set of six columns, while the type-4 set is whatever Init
// provides. The tests drive the dialog's handlers directly and compare three views of the result:
// the visible list, the dialog's own entries and the stored sets.
class ColumnEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RecordBoxes();
        CStockPublic::GetInstance()->Init();
        // Pairs of column id and width. CStockPublic is a singleton and some tests store over this
        // set, so it is written again before each one; the row numbers used below count on this
        // order.
        CStockPublic::GetInstance()->StoreColumnSet(kColFx, {{0, 80}, {8, 90}, {1, 81}, {2, 82}, {3, 83}, {4, 84}});
        // A copy taken after Init, so a later comparison shows whether storing disturbed a set
        // that nobody edited.
        m_metalBefore = CStockPublic::GetInstance()->GetColumnSet(kColMetal);
    }
    void TearDown() override { SetMessageBoxAnswerHook(nullptr); }

    // Pages are keyed by tab index and handed over before the window is created. Opening again
    // destroys the previous editor, so a reference from an earlier call must not be used
    // afterwards.
    CEditColumn& Open(std::map<int, tagPageInfo> pages, int tab)
    {
        m_dlg = std::make_unique<CEditColumn>(nullptr, tab);
        m_dlg->SetPages(pages);
        EXPECT_TRUE(m_dlg->Create(IDD_EDIT_COLUMN));
        return *m_dlg;
    }
    // Pages 0 and 2 have different keys but share one stored set, while page 1 has its own. An
    // edit on one of the sharing pages must therefore show on the other and leave page 1 alone.
    static std::map<int, tagPageInfo> ThreePages()
    {
        return {{0, {u"外汇", -1, kColFx}}, {1, {u"贵金属", -1, kColMetal}}, {2, {u"其他", -1, kColOther}}};
    }
    static std::vector<int> Ids(const std::vector<tagColumnEntry>& entries)
    {
        std::vector<int> out;
        for (const auto& e : entries) out.push_back(e.nId);
        return out;
    }
    // Reads the ids from the visible list's item data rather than from the dialog's entries, so
    // comparing it with Ids(GetChosen()) proves that the two stay in step.
    std::vector<int> ChosenRows()
    {
        std::vector<int> out;
        for (int i = 0; i < m_dlg->GetChosenList().GetItemCount(); ++i)
            out.push_back(int(m_dlg->GetChosenList().GetItemData(i)));
        return out;
    }
    // Takes zero-based rows, not column ids. SelectItem adds to the selection, hence the clearing
    // first. A test that looks at the buttons calls OnChosenClick itself afterwards.
    void SelectChosen(std::initializer_list<int> rows)
    {
        m_dlg->GetChosenList().ClearSelection();
        for (int r : rows) m_dlg->GetChosenList().SelectItem(r);
    }
    bool ButtonsEnabled() { return m_dlg->GetDlgItem(IDC_COLUMN_ADD)->IsWindowEnabled() != 0; }

    // Members are destroyed in reverse order, so the dialog, declared last, goes before the
    // environment it runs in.
    BoardEnv m_env;
    tagBoardLang m_lang;
    ColumnPairList m_metalBefore;
    std::unique_ptr<CEditColumn> m_dlg;
};

TEST_F(ColumnEditorTest, OpensOnTheBoardsTabAndHoldsEveryPage)
{
    std::map<int, tagPageInfo> pages;
    // Even pages use the main set and odd ones the type-4 set. Page 12 is named with 'a' + 12 =
    // 'm', which gives the "Pm" and the six main columns expected below.
    for (int i = 0; i < 14; ++i) pages[i] = {CString(u"P") + CString(char16_t(u'a' + i)), -1, i % 2 ? kColMetal : kColFx};
    CEditColumn& dlg = Open(pages, 12);
    EXPECT_EQ(dlg.GetPageCount(), 14);
    EXPECT_EQ(dlg.GetTabBar().GetTabCount(), 14);
    EXPECT_EQ(dlg.GetCurrentTab(), 12);
    EXPECT_EQ(dlg.GetSetName(), CString(u"Pm"));
    EXPECT_EQ(ChosenRows(), (std::vector<int>{0, 8, 1, 2, 3, 4}));
    // What is chosen is not offered again.
    for (const auto& e : dlg.GetAvailable(12)) EXPECT_TRUE(e.nId != 0 && e.nId != 8 && e.nId != 4) << e.nId;
    // Enter does not confirm.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the checks can follow at once; a result
    // still at -1 means the dialog has not been ended.
    QApplication::sendEvent(dlg.GetWidget(), &enter);
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_EQ(dlg.GetModalResult(), -1);
    // The new tab index travels in the first message parameter. Page 13 is odd and so changes to
    // the other set; its ids come from Init, which is why the list is compared with the dialog's
    // entries and not with fixed numbers.
    dlg.SendMessage(WM_COLUMN_TAB_CHANGED, 13, 0);
    EXPECT_EQ(dlg.GetCurrentTab(), 13);
    EXPECT_EQ(ChosenRows(), Ids(dlg.GetChosen(13)));
}

TEST_F(ColumnEditorTest, RemovingEveryRowKeepsTheFirstAndMovesGatherRows)
{
    CEditColumn& dlg = Open(ThreePages(), 0);
    // Counted before the removal, so that the five columns coming back can be measured against it.
    const size_t offered = dlg.GetAvailable(0).size();
    SelectChosen({0, 1, 2, 3, 4, 5});
    dlg.OnRemove();
    EXPECT_EQ(ChosenRows(), std::vector<int>{0});
    const auto& avail = dlg.GetAvailable(0);
    ASSERT_EQ(avail.size(), offered + 5);
    // Removed columns go to the end of the offered ones in the order they had among the chosen,
    // not sorted by id.
    EXPECT_EQ(Ids(std::vector<tagColumnEntry>(avail.end() - 5, avail.end())), (std::vector<int>{8, 1, 2, 3, 4}));

    // Rows 3 and 5 moved up land at 2 and 3; the old row 2 follows.
    CEditColumn& again = Open(ThreePages(), 0);
    // The removal above was never applied, so this editor shows the stored six again: 0, 8, 1, 2,
    // 3, 4. Rows 3 and 5 hold ids 2 and 4; these close up at rows 2 and 3, and the ids 1 and 3
    // they passed follow in their old order.
    SelectChosen({3, 5});
    again.OnMoveUp();
    EXPECT_EQ(ChosenRows(), (std::vector<int>{0, 8, 2, 4, 1, 3}));
    EXPECT_EQ(Ids(again.GetChosen(0)), ChosenRows());
    // The first selected row at 2 or above, or at the end, does not move.
    SelectChosen({2});
    // Row 2 is the highest place a movable column can have, because rows 0 and 1 hold the fixed
    // columns 0 and 8.
    again.OnMoveUp();
    SelectChosen({5});
    again.OnMoveDown();
    EXPECT_EQ(ChosenRows(), (std::vector<int>{0, 8, 2, 4, 1, 3}));
}

TEST_F(ColumnEditorTest, CodeNameAndLotsColumnsAreProtected)
{
    CEditColumn& dlg = Open(ThreePages(), 0);
    SelectChosen({0});
    // The selection was set from code, so the click handler, which brings the buttons up to date,
    // is called by hand.
    dlg.OnChosenClick();
    EXPECT_FALSE(ButtonsEnabled());
    SelectChosen({2, 3});
    dlg.OnChosenClick();
    EXPECT_TRUE(ButtonsEnabled());

    // The lots column is neither added nor removed.
    CPickerList& avail = dlg.GetAvailableList();
    // The row is looked up by id because its place depends on what else is offered. The -1 for
    // "not offered" is stopped by the assertion before it could be used as a row.
    const int lots = [&] {
        for (int i = 0; i < avail.GetItemCount(); ++i)
            if (avail.GetItemData(i) == kLotsColumnId) return i;
        return -1;
    }();
    ASSERT_GE(lots, 0);
    avail.SelectItem(lots);
    // An ordinary column is selected along with the lots column to show that the whole add is
    // refused, not just the locked part. The selection of two at the end also proves that these
    // were two different rows.
    avail.SelectItem(0);
    const std::vector<int> before = ChosenRows();
    dlg.OnAdd();
    ASSERT_EQ(g_boardBoxes.size(), 1u);
    EXPECT_EQ(g_boardBoxes[0], CString(u"手数不允许编辑"));
    EXPECT_EQ(ChosenRows(), before);
    EXPECT_EQ(avail.GetSelectedItems().size(), 2u);
}

TEST_F(ColumnEditorTest, StoringWritesEachTypesSetOnceWithItsWidths)
{
    // Opened on the last tab, whose set the first tab shares, so an edit made here has to reach an
    // earlier page as well.
    CEditColumn& dlg = Open(ThreePages(), 2);
    // Add the time column (5) and the first other column offered.
    CPickerList& avail = dlg.GetAvailableList();
    // The second pick passes over the lots column, since a selection containing it would make
    // OnAdd refuse everything.
    int time = -1, other = -1;
    for (int i = 0; i < avail.GetItemCount(); ++i) {
        const int id = int(avail.GetItemData(i));
        if (id == 5) time = i;
        else if (other < 0 && id != kLotsColumnId) other = i;
    }
    ASSERT_GE(time, 0);
    ASSERT_GE(other, 0);
    // The id is read before OnAdd, because added columns leave the offered list and the row
    // numbers then point elsewhere.
    const int otherId = int(avail.GetItemData(other));
    avail.SelectItem(time);
    avail.SelectItem(other);
    dlg.OnAdd();
    // The first page shares the set: it shows the same edit, so storing the
    // pages in order cannot undo it.
    EXPECT_EQ(Ids(dlg.GetChosen(0)), Ids(dlg.GetChosen(2)));
    dlg.ApplyColumns();

    const ColumnPairList& main = CStockPublic::GetInstance()->GetColumnSet(kColFx);
    ColumnPairList expected{{0, 80}, {8, 90}, {1, 81}, {2, 82}, {3, 83}, {4, 84}};
    // Added columns are appended in the order of their rows in the offered list, whichever was
    // selected first. With the time column at row 3 and the other at row 0, the set ends in
    // {otherId, 80}, {5, 140}: 140 is the time column's width, 80 the other's.
    const int first = std::min(time, other) == time ? 5 : otherId, second = first == 5 ? otherId : 5;
    expected.emplace_back(first, first == 5 ? 140 : 80);
    expected.emplace_back(second, second == 5 ? 140 : 80);
    EXPECT_EQ(main, expected);
    EXPECT_EQ(CStockPublic::GetInstance()->GetColumnSet(kColMetal), m_metalBefore);
}

TEST_F(ColumnEditorTest, AColumnWithoutANameKeepsItsId)
{
    // 1536 has a name only on the key-525060 page.
    CStockPublic::GetInstance()->StoreColumnSet(kColFx, {{0, 80}, {1536, 70}, {8, 90}});
    CEditColumn& dlg = Open(ThreePages(), 0);
    ASSERT_EQ(dlg.GetChosen(0).size(), 3u);
    // The entry stays in the list with an empty name instead of being dropped. Storing without an
    // edit must then give back the same ids, widths and order, including the 70 of column 1536.
    EXPECT_TRUE(dlg.GetChosen(0)[1].strName.IsEmpty());
    dlg.ApplyColumns();
    EXPECT_EQ(CStockPublic::GetInstance()->GetColumnSet(kColFx), (ColumnPairList{{0, 80}, {1536, 70}, {8, 90}}));
}

TEST_F(ColumnEditorTest, TheBoardsCommandOpensTheEditorOnItsPages)
{
    // Declared before the board so that it outlives it; the board is created as a child of this
    // host.
    GridHost host;
    CReportView board;
    ASSERT_TRUE(board.CreateView(&host, CRect(0, 0, 880, 560), IDC_BUSINESS_VIEW));
    board.SetListMode(1);
    board.RebuildBlockTabs();
    ASSERT_GT(board.GetPageBar()->GetPageCount(), 0);
    EXPECT_EQ(int(board.GetPageMap().size()), board.GetPageBar()->GetPageCount());

    // The modal editor shows with its caption; its OK stores the sets.
    bool seen = false;
    const QString caption = ToQString(LoadLangText(4000)), ok = ToQString(LoadLangText(4649));
    // Queued before the command is sent, because the modal editor keeps OnBoardCommand from
    // returning until it is closed. The callback runs inside the editor's event loop and is what
    // closes it.
    QTimer::singleShot(0, [&] {
        testsupport::WaitUntil([&] {
            // The command creates the editor itself and the test gets no pointer to it, so window
            // and button are found by their language texts.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowTitle() == caption) {
                    for (QPushButton* b : w->findChildren<QPushButton*>())
                        if (b->text() == ok) {
                            seen = true;
                            b->click();
                            // Leaves both loops straight after the click, so no widget of the
                            // closing editor is looked at again, and ends the wait.
                            return true;
                        }
                }
            return false;
        });
    });
    CStockPublic::GetInstance()->StoreColumnSet(kColFx, {{0, 80}, {8, 90}});
    board.OnBoardCommand(ID_BOARD_COLUMN_EDITOR);
    EXPECT_TRUE(seen);
}

// ---- favourites editor ------------------------------------------------------

// The editor's first and last categories, as the client ini names them.
DWORD FavCategoryKey(bool last)
{
    const std::vector<tagFavCategory> categories = ReadFavCategories();
    // Without categories both calls return 0, and with a single one both return the same key.
    // Either way the fixture's check for two different keys fails.
    return categories.empty() ? 0 : last ? categories.back().nKey : categories.front().nKey;
}
const CString kFavDefault = u"自选板块";
const CString kFavHold = u"持有品种";

// Products "F100" ... with digit symbols "100" ... in a category.
DWORD FavCode(int i)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "F%03d", i);
    return Code(buf);
}
// One number goes into all three texts: 112 gives code F112, symbol 112 and name 品种112, so a
// search for digits finds a product by its number. The CStrings have to live until AddProduct
// returns, as GetString points into them.
void AddFavProduct(int i, DWORD key)
{
    char code[8];
    std::snprintf(code, sizeof code, "F%03d", i);
    CString symbol, name;
    symbol.Format(u"%03d", i);
    name.Format(u"品种%03d", i);
    AddProduct({code, symbol.GetString(), name.GetString(), key, 2});
}

// Each test gets a newly opened client store, 52 products in the first category and a default
// block with three of them. The editor works on copies of the blocks, which Store() lets a test
// compare with what is really kept.
class FavouritesEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RecordBoxes();
        CClientStore::ReleaseInstance();
        ASSERT_EQ(CClientStore::GetInstance()->OpenDb(u"favtest"), 1);
        // As after a login: the store holds the user's blocks.
        Store().MarkUserBlocksLoaded();
        ASSERT_NE(FavCategoryKey(false), FavCategoryKey(true)) << "fewer than two categories";
        // F100 to F151 are more products than a block can hold, which the limit test needs. All go
        // into the first category; the last one stays empty for the test of late products.
        for (int i = 100; i < 152; ++i) AddFavProduct(i, FavCategoryKey(false));
        // Emptied first so that the block holds exactly F100, F101 and F102, whatever was in it
        // before.
        Store().ClearBlock(kFavDefault);
        for (int i = 100; i < 103; ++i) Store().AddCode(kFavDefault, int32_t(FavCode(i)));
    }
    void TearDown() override
    {
        // The editor goes first, while the client store and the message box hook are still in
        // place.
        m_dlg.reset();
        SetMessageBoxAnswerHook(nullptr);
        CClientStore::ReleaseInstance();
    }
    static CZiXuan& Store() { return CData::GetInstance()->m_ziXuan; }
    static std::vector<int32_t> Codes(const CString& block)
    {
        std::vector<int32_t> out;
        Store().GetBlockCodes(block, out);
        return out;
    }
    // Replaces the previous editor, and with it any edits it had not confirmed; references into
    // the old one end here.
    CEditBlockStock& Open()
    {
        m_dlg = std::make_unique<CEditBlockStock>();
        EXPECT_TRUE(m_dlg->Create(IDD_EDIT_BLOCK_STOCK));
        return *m_dlg;
    }
    // Gives the place in the store's list of names, which SelectBlock uses as the combo's row. The
    // two must agree, so after a block is added the combo has to catch up before a block is
    // selected.
    int BlockRow(const CString& name)
    {
        std::vector<CString> names;
        Store().GetBlockNames(names);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return int(i);
        return -1;
    }
    void SelectBlock(const CString& name) { m_dlg->GetBlockCombo().ChooseItem(BlockRow(name)); }
    // Selects the available rows of those products.
    void SelectAvailable(std::initializer_list<int> products)
    {
        CPickerList& l = m_dlg->GetAvailableList();
        l.ClearSelection();
        // A product missing from the list is passed over silently, so a test that depends on the
        // number selected has to check it.
        for (int p : products)
            for (int r = 0; r < l.GetItemCount(); ++r)
                if (DWORD(l.GetItemData(r)) == FavCode(p)) l.SelectItem(r);
    }
    bool Enabled(UINT id) { return m_dlg->GetDlgItem(int(id))->IsWindowEnabled() != 0; }

    BoardEnv m_env;
    tagBoardLang m_lang;
    std::unique_ptr<CEditBlockStock> m_dlg;
};

TEST_F(FavouritesEditorTest, BuiltInBlocksLockWhatTheyCannotDo)
{
    Open();
    SelectBlock(kFavHold);
    // The contents and the name of this block are fixed, but its order may still be changed, so
    // the move button stays enabled.
    for (UINT id : {IDC_FAV_ADD, IDC_FAV_REMOVE, IDC_FAV_REMOVE_ALL, IDC_FAV_DELETE_BLOCK, IDC_FAV_RENAME_BLOCK})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(IDC_FAV_UP));
    SelectBlock(kFavDefault);
    EXPECT_TRUE(Enabled(IDC_FAV_ADD));
    EXPECT_FALSE(Enabled(IDC_FAV_DELETE_BLOCK));
    EXPECT_FALSE(Enabled(IDC_FAV_RENAME_BLOCK));
    EXPECT_EQ(m_dlg->GetChosenList().GetItemCount(), 3);
}

TEST_F(FavouritesEditorTest, AddingStopsAtTheStoresLimitAndSkipsDuplicates)
{
    CEditBlockStock& dlg = Open();
    SelectBlock(kFavDefault);
    // F101 is in the block already: it is skipped without a message and the size stays at three.
    SelectAvailable({101});
    dlg.OnAdd();
    EXPECT_TRUE(g_boardBoxes.empty());
    EXPECT_EQ(dlg.GetCopy(kFavDefault)->size(), 3u);

    // Adds F103 to F148 one by one. 46 products on top of the first three make 49, one below the
    // limit of 50, so the next add has room for just one of its three.
    for (int i = 103; i < 149; ++i) SelectAvailable({i}), dlg.OnAdd();
    ASSERT_EQ(dlg.GetCopy(kFavDefault)->size(), size_t(CZiXuan::kMaxCodes - 1));
    SelectAvailable({149, 150, 151});
    const auto picked = dlg.GetAvailableList().GetSelectedItems();
    ASSERT_EQ(picked.size(), 3u);
    dlg.OnAdd();
    // The first selected row is added, the other two are left out.
    EXPECT_EQ(dlg.GetCopy(kFavDefault)->size(), size_t(CZiXuan::kMaxCodes));
    // Products already chosen stay in this editor's available list, so the row number noted before
    // the add still stands for the same product.
    EXPECT_EQ(dlg.GetCopy(kFavDefault)->back().nCodeId, int32_t(dlg.GetAvailableList().GetItemData(picked[0])));
    ASSERT_EQ(g_boardBoxes.size(), 1u);
    CString full;
    full.Format(u"%s%d,%s", LoadLangText(33640).GetString(), CZiXuan::kMaxCodes, LoadLangText(33641).GetString());
    EXPECT_EQ(g_boardBoxes[0], full);
    // Nothing reached the store before confirming.
    EXPECT_EQ(Codes(kFavDefault).size(), 3u);
}

TEST_F(FavouritesEditorTest, SearchReplacesTheCategoryUntilCleared)
{
    CEditBlockStock& dlg = Open();
    EXPECT_EQ(dlg.GetAvailableList().GetItemCount(), 52);
    dlg.GetSearchEdit().SetWindowText(u"12");
    // The list follows the typed text with a delay. Waiting for any change from 52, rather than
    // for 11, lets the next check report a wrong count.
    testsupport::WaitUntil([&] { return dlg.GetAvailableList().GetItemCount() != 52; }, testsupport::kEventWaitMs);
    EXPECT_EQ(dlg.GetAvailableList().GetItemCount(), 11); // 112, 120..129
    EXPECT_EQ(dlg.GetAvailableList().GetFirstSelected(), 0);
    dlg.GetSearchEdit().SetWindowText(u"");
    testsupport::WaitUntil([&] { return dlg.GetAvailableList().GetItemCount() == 52; }, testsupport::kEventWaitMs);
    EXPECT_EQ(dlg.GetAvailableList().GetItemCount(), 52);
}

TEST_F(FavouritesEditorTest, MovesReorderTheChosenProductsAndFollowThemWithTheSelection)
{
    struct Case
    {
        // Pointers to the handlers let one table cover all four moves. Moving up from row 2, for
        // example, swaps 102 with 101 and leaves the selection on row 1, still on 102.
        void (CEditBlockStock::*move)();
        int selected;
        std::vector<int> order; // the products, by number, afterwards
        int selectedAfter;
    } cases[] = {
        {&CEditBlockStock::OnMoveUp, 2, {100, 102, 101}, 1},
        {&CEditBlockStock::OnMoveUp, 0, {100, 101, 102}, 0}, // at the top already
        {&CEditBlockStock::OnMoveDown, 0, {101, 100, 102}, 1},
        {&CEditBlockStock::OnMoveDown, 2, {100, 101, 102}, 2}, // at the bottom already
        {&CEditBlockStock::OnToTop, 2, {102, 100, 101}, 0},
        {&CEditBlockStock::OnToBottom, 0, {101, 102, 100}, 2},
        {&CEditBlockStock::OnToBottom, 2, {100, 101, 102}, 2},
    };
    // No case confirms its move, so each new editor starts again from 100, 101, 102.
    for (const Case& c : cases) {
        CEditBlockStock& dlg = Open();
        SelectBlock(kFavDefault);
        CPickerList& chosen = dlg.GetChosenList();
        chosen.SelectItem(c.selected);
        (dlg.*c.move)();
        std::vector<int> order;
        // Turns item data back into product numbers. A row with an unknown product adds nothing,
        // which makes the order too short and fails the comparison.
        for (int r = 0; r < chosen.GetItemCount(); ++r)
            for (int i = 100; i < 103; ++i)
                if (DWORD(chosen.GetItemData(r)) == FavCode(i)) order.push_back(i);
        EXPECT_EQ(order, c.order) << c.selected;
        EXPECT_EQ(chosen.GetFirstSelected(), c.selectedAfter) << c.selected;
    }
    // Nothing selected: nothing moves.
    CEditBlockStock& dlg = Open();
    SelectBlock(kFavDefault);
    dlg.OnToTop();
    EXPECT_EQ(dlg.GetChosenList().GetItemData(0), LPARAM(FavCode(100)));
}

TEST_F(FavouritesEditorTest, ConfirmWritesEveryBlockIntoTheBlobAndCancelNothing)
{
    {
        CEditBlockStock& dlg = Open();
        SelectBlock(kFavDefault);
        dlg.GetChosenList().SelectItem(1);
        dlg.OnMoveUp();
        EXPECT_EQ(dlg.GetChosenList().GetFirstSelected(), 0);
        // The selection followed F101 to row 0. Without clearing it, selecting row 2 would leave
        // two rows selected and OnRemove would take F101 as well.
        dlg.GetChosenList().ClearSelection();
        dlg.GetChosenList().SelectItem(2);
        dlg.OnRemove();
        dlg.OnCancel();
        EXPECT_EQ(Codes(kFavDefault), (std::vector<int32_t>{int32_t(FavCode(100)), int32_t(FavCode(101)),
                                                          int32_t(FavCode(102))}));
    }
    CEditBlockStock& dlg = Open();
    // Kept now because the editor is destroyed before the observer list is searched for this
    // handle.
    const HWND hwnd = dlg.GetSafeHwnd();
    SelectBlock(kFavDefault);
    // The same edits as in the cancelled round: 100, 101, 102 becomes 101, 100, 102 after the move
    // and 101, 100 after the removal.
    dlg.GetChosenList().SelectItem(1);
    dlg.OnMoveUp();
    dlg.GetChosenList().ClearSelection();
    dlg.GetChosenList().SelectItem(2);
    dlg.OnRemove();
    ASSERT_TRUE(dlg.OnConfirm());
    const std::vector<int32_t> expected{int32_t(FavCode(101)), int32_t(FavCode(100))};
    EXPECT_EQ(Codes(kFavDefault), expected);

    // The user's blob holds the new order.
    int size = 0;
    // The first call passes no buffer and asks for the size; the second fills a buffer of that
    // size.
    ASSERT_TRUE(CClientStore::GetInstance()->LoadUserConfigParamBlobInfo(DB_CONFIG_FAVOURITES, nullptr, size));
    std::string blob(size_t(size), '\0');
    ASSERT_TRUE(CClientStore::GetInstance()->LoadUserConfigParamBlobInfo(DB_CONFIG_FAVOURITES, blob.data(), size));
    bool damaged = false;
    const auto blocks = ParseFavouritesBlob(blob.data(), blob.size(), &damaged);
    ASSERT_FALSE(damaged);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks[0].codes, expected);

    // A closed editor no longer observes the store.
    m_dlg.reset();
    const auto observers = Store().GetObservers();
    EXPECT_EQ(std::count(observers.begin(), observers.end(), hwnd), 0);
}

TEST_F(FavouritesEditorTest, ConfirmSavesAllOrNothing)
{
    // A block whose products the dictionary partly does not know: its
    // unknown codes stay behind the edited ones, and overfill it.
    ASSERT_EQ(Store().AddBlock(u"B1"), CZiXuan::ZX_OK);
    // 45 known products and the unknown codes 7000 to 7004 fill the block to its limit of 50. The
    // two products added later bring the known ones to 47, and with the five unknown codes behind
    // them the block would need 52 places.
    for (int i = 100; i < 145; ++i) Store().AddCode(u"B1", int32_t(FavCode(i)));
    for (int i = 0; i < 5; ++i) Store().AddCode(u"B1", 7000 + i);
    const std::vector<int32_t> b1Before = Codes(u"B1"), defBefore = Codes(kFavDefault);

    CEditBlockStock& dlg = Open();
    SelectBlock(kFavDefault);
    // This change would be valid by itself. It must still not reach the store, because the other
    // block cannot be saved.
    dlg.GetChosenList().SelectItem(0);
    dlg.OnRemove();
    SelectBlock(u"B1");
    SelectAvailable({145, 146});
    dlg.OnAdd();
    EXPECT_FALSE(dlg.OnConfirm());
    EXPECT_EQ(Codes(kFavDefault), defBefore);
    EXPECT_EQ(Codes(u"B1"), b1Before);
    EXPECT_TRUE(dlg.IsWindowVisible());
}

TEST_F(FavouritesEditorTest, BlocksComeAndGoThroughTheStore)
{
    CEditBlockStock& dlg = Open();
    // Stands in for the name prompt. Mode 0 is the request for a new block, the other mode a
    // rename; returning true accepts the name.
    dlg.SetNameAsker([](int mode, const CString&, CString& name) {
        name = mode == 0 ? u"Mine" : u"Ours";
        return true;
    });
    dlg.OnNewBlock();
    EXPECT_TRUE(Store().HasBlock(u"Mine"));
    // The combo may follow the store's change later, so the test waits for the third entry before
    // it selects by the store's row number.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return dlg.GetBlockCombo().GetCount() == 3; }, testsupport::kEventWaitMs));
    ASSERT_NE(dlg.GetCopy(u"Mine"), nullptr);
    SelectBlock(u"Mine");
    dlg.OnRenameBlock();
    EXPECT_TRUE(Store().HasBlock(u"Ours"));
    EXPECT_FALSE(Store().HasBlock(u"Mine"));
    // The fifth, sixth and a seventh block: the seventh is refused.
    for (const char16_t* n : {u"B3", u"B4", u"B5"}) Store().AddBlock(n);
    // The two built-in blocks, "Ours" and the three just added make six, so this request gets a
    // message instead of a block.
    dlg.OnNewBlock();
    ASSERT_EQ(g_boardBoxes.size(), 1u);
    EXPECT_EQ(g_boardBoxes[0], LoadLangText(50031));
}

TEST_F(FavouritesEditorTest, ACategoryShownEmptyFillsOnceItsProductsArrive)
{
    CEditBlockStock& dlg = Open();
    const int last = dlg.GetCategoryCombo().GetCount() - 1;
    dlg.GetCategoryCombo().ChooseItem(last);
    EXPECT_EQ(dlg.GetAvailableList().GetItemCount(), 0);
    AddFavProduct(300, FavCategoryKey(true));
    // Going to another category and back makes the editor look again. An empty result must not be
    // remembered as the category's content, or the product that arrived meanwhile would never
    // appear.
    dlg.GetCategoryCombo().ChooseItem(0);
    dlg.GetCategoryCombo().ChooseItem(last);
    ASSERT_EQ(dlg.GetAvailableList().GetItemCount(), 1);
    EXPECT_EQ(DWORD(dlg.GetAvailableList().GetItemData(0)), FavCode(300));
}

} // namespace
