// The page manager: saving the layout as a page (add, replace, refusals)
// and managing the saved pages (delete, reorder, default mark), checked in
// the main view's page list and the client store.
#include "ShellTestSupport.h"

#include "shell/MessageBoxes.h"
#include "shell/PageManage.h"
#include "win/AppFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

using namespace shelltest;

namespace {

// A name with the default mark's text inside it.
CString PmWithMark()
{
    CString name;
    // The letters on both sides put the mark in the middle, so a check of the name's end alone
    // would miss it.
    name.Format(u"x%sy", LoadLangText(4627).GetString());
    return name;
}

bool PmHasBlob(const CString& name)
{
    // The null buffer asks for the size alone; a page counts as stored when the call succeeds and
    // the size is above 0.
    int size = 0;
    return CClientStore::GetInstance()->LoadUserLayoutBlobInfo(DB_CONFIG_PAGE_LAYOUT, name, nullptr, size) && size > 0;
}

// A main view showing one chart, with saved pages "A", "B" and "C" (B marked
// as the start page) and "A" on screen.
class PageManageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PageWriter w;
        w.Leaf(VIEW_KIND_CHART, ChartTail(7, 0, "k", "", ""));
        ASSERT_EQ(f.view.RestorePage(w.m_bytes.data(), int(w.m_bytes.size())), 1);
        int size = 0;
        // Gives each name a real blob in the store, which the delete, rename and failed-save tests
        // look for.
        for (const char16_t* name : {u"A", u"B", u"C"}) ASSERT_NE(f.view.SavePage(name, 0, 0, size), 0);
        // The list is then rebuilt by hand, so the tests start from known values whatever SavePage
        // put there: numbers 0, 1, 2 and the default mark (nNumber2) on B.
        f.view.m_pageList.clear();
        const char16_t* names[] = {u"A", u"B", u"C"};
        for (int i = 0; i < 3; ++i) {
            _LayoutInfo info;
            info.strName = names[i];
            info.nNumber1 = i;
            info.nNumber2 = i == 1 ? 1 : 0;
            f.view.m_pageList.push_back(info);
        }
        f.view.m_strPageName = u"A";
        // Starts as modified, so a successful save can be seen to clear it and a cancelled or
        // refused one to leave it.
        f.view.m_bPageModified = 1;
    }

    // The dialog, modeless, in that mode.
    std::unique_ptr<CPageManage> Open(bool save)
    {
        auto dlg = std::make_unique<CPageManage>(&f.view);
        // Set before Create, so that the dialog is already in its mode when its controls are set
        // up.
        dlg->m_bSaveMode = save;
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(dlg->Create(IDD_PAGE_MANAGE, &f.view));
        return dlg;
    }
    void Select(CPageManage& dlg, int n)
    {
        // Clicks 3 pixels into row n, counted from an unscrolled list. Row 0 is the built-in
        // entry, so saved page i is on row i + 1: A is 1, B is 2, C is 3.
        dlg.m_list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, n * CPageListBox::kItemHeight + 3));
    }
    void Type(CPageManage& dlg, const CString& name)
    {
        dlg.GetDlgItem(IDC_PAGE_NAME)->SetWindowText(name.GetString());
    }
    std::vector<CString> Names() const
    {
        std::vector<CString> out;
        for (const _LayoutInfo& i : f.view.m_pageList) out.push_back(i.strName);
        return out;
    }
    // Declared before the view fixture and so destroyed after it: a question asked while the view
    // goes away is still answered.
    AnsweredBoxes boxes;
    MainViewFixture f;
};

TEST_F(PageManageTest, ListShowsTheBuiltInEntryFirstAndTheDefaultMark)
{
    auto dlg = Open(false);
    ASSERT_EQ(dlg->m_list.GetCount(), 4);
    EXPECT_EQ(dlg->m_list.m_entries[0].strText, LoadLangText(4629));
    EXPECT_EQ(dlg->m_list.m_entries[2].strText, CString(u"B") + LoadLangText(4627));
    // In manage mode the edit merely shows the selected name and cannot be typed in.
    EXPECT_FALSE(dlg->GetDlgItem(IDC_PAGE_NAME)->IsWindowEnabled());
    // Selecting an entry puts its name in the edit.
    Select(*dlg, 3);
    EXPECT_EQ(dlg->GetDlgItem(IDC_PAGE_NAME)->GetWindowTextString(), CString(u"C"));
}

TEST_F(PageManageTest, SavingANewNameAddsThePageWithTheNextNumber)
{
    auto dlg = Open(true);
    EXPECT_EQ(dlg->GetDlgItem(IDC_PAGE_NAME)->GetWindowTextString(), CString(u"A")); // the page on screen
    // The spaces around the name are dropped before it is stored: the page becomes "Mine".
    Type(*dlg, u"  Mine ");
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(Names(), (std::vector<CString>{u"A", u"B", u"C", u"Mine"}));
    // 0, 1 and 2 are taken, so the new page gets 3, and it does not take over the default mark.
    EXPECT_EQ(f.view.m_pageList.back().nNumber1, 3);
    EXPECT_EQ(f.view.m_pageList.back().nNumber2, 0);
    EXPECT_TRUE(PmHasBlob(u"Mine"));
    // The host is told the new name as the page on screen.
    EXPECT_EQ(f.host.pageName, CString(u"Mine"));
    EXPECT_EQ(f.view.m_bPageModified, 0);
    EXPECT_EQ(dlg->GetModalResult(), IDOK);
}

TEST_F(PageManageTest, CancelLeavesThePagesAsTheyWere)
{
    auto dlg = Open(true);
    EXPECT_TRUE(dlg->GetDlgItem(IDCANCEL)->IsWindowVisible());
    Type(*dlg, u"Unsaved");
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(dlg->GetModalResult(), IDCANCEL);
    EXPECT_EQ(Names(), (std::vector<CString>{u"A", u"B", u"C"}));
    EXPECT_FALSE(PmHasBlob(u"Unsaved"));
    EXPECT_EQ(f.view.m_bPageModified, 1);
    // Cancel asks nothing, even though a name was typed and the page is modified.
    EXPECT_TRUE(boxes.asked.empty());
}

TEST_F(PageManageTest, SavingUnderAnExistingNameAsksAndReplacesInPlace)
{
    // A number that differs from the page's position, so finding 7 afterwards shows that the old
    // record was kept and not numbered anew.
    f.view.m_pageList[0].nNumber1 = 7;
    // Opens with "A", the page on screen, already in the edit, so a plain OK is a save under an
    // existing name.
    auto dlg = Open(true);
    boxes.answer = 2; // No: nothing changes and the dialog stays
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0], LoadLangText(4743));
    EXPECT_EQ(f.view.m_bPageModified, 1);
    boxes.answer = 1;
    // The same dialog takes a second OK, which works because No did not end it.
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(Names(), (std::vector<CString>{u"A", u"B", u"C"}));
    EXPECT_EQ(f.view.m_pageList[0].nNumber1, 7);
    EXPECT_TRUE(PmHasBlob(u"A"));
    EXPECT_EQ(f.view.m_bPageModified, 0);
}

TEST_F(PageManageTest, SavingOverASelectedPageRenamesIt)
{
    auto dlg = Open(true);
    // A selected row together with a different typed name means replace and rename: D takes C's
    // place and its number 2, where an unselected new name would be appended. The blob under the
    // old name goes as well.
    Select(*dlg, 3); // C
    Type(*dlg, u"D");
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(Names(), (std::vector<CString>{u"A", u"B", u"D"}));
    EXPECT_EQ(f.view.m_pageList[2].nNumber1, 2);
    EXPECT_FALSE(PmHasBlob(u"C"));
    EXPECT_TRUE(PmHasBlob(u"D"));
}

// Another program holding the page store locked makes the save fail; the
// page being replaced and its entry must survive that.
TEST_F(PageManageTest, AFailedSaveKeepsTheOldPageAndItsName)
{
    sqlite3* holder = nullptr;
    // The database file of the "tester" user, opened a second time through a connection of its
    // own.
    const std::string path = GetAppFolderUtf8() + "UserData/tester/ClientStore.db";
    ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
    // EXCLUSIVE takes the lock at once, not at the first write, so the dialog's save meets it for
    // certain.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    auto dlg = Open(true);
    Select(*dlg, 3); // C, saved over as D
    Type(*dlg, u"D");
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
    ASSERT_FALSE(boxes.asked.empty());
    EXPECT_EQ(boxes.asked.back(), LoadLangText(4745));
    // The new name may enter the list only after the blob has been stored; renaming first would
    // leave an entry D with no page behind it.
    EXPECT_EQ(Names(), (std::vector<CString>{u"A", u"B", u"C"}));
    EXPECT_NE(dlg->GetModalResult(), IDOK);

    // Released before the store is looked at: under the lock a read could fail too, and PmHasBlob
    // would report that as an absent page.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_TRUE(PmHasBlob(u"C"));
    EXPECT_FALSE(PmHasBlob(u"D"));
}

TEST_F(PageManageTest, InvalidNamesAndTheHundredthPageAreRefused)
{
    // Each kind of bad name has a message of its own: one containing the default mark, three texts
    // that the program uses itself, and one that is empty once its spaces are dropped.
    struct Case
    {
        CString name;
        UINT text;
    } cases[] = {{PmWithMark(), 4634},
                 {LoadLangText(4629), 4741},
                 {LoadLangText(4630), 4635},
                 {LoadLangText(4628), 4636},
                 {u"   ", 4742}};
    // One dialog serves all the cases, because a refused name leaves it open.
    auto dlg = Open(true);
    for (const Case& c : cases) {
        boxes.asked.clear();
        Type(*dlg, c.name);
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
        ASSERT_EQ(boxes.asked.size(), 1u) << c.text;
        EXPECT_EQ(boxes.asked[0], LoadLangText(c.text));
    }
    EXPECT_EQ(f.view.m_pageList.size(), 3u);

    // 100 pages are allowed, the 101st is refused.
    while (f.view.m_pageList.size() < 99) {
        // Fills the list from 3 to 99 entries, p3 to p98, without blobs: the limit goes by the
        // list, not by the store.
        CString name;
        name.Format(u"p%d", int(f.view.m_pageList.size()));
        f.view.m_pageList.push_back({name, 0, 0});
    }
    Type(*dlg, u"hundredth");
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(f.view.m_pageList.size(), 100u);
    // A new dialog, since the successful save ended the first one.
    auto again = Open(true);
    boxes.asked.clear();
    Type(*again, u"one more");
    again->SendMessage(WM_COMMAND, IDOK, 0);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0], LoadLangText(4746));
    EXPECT_EQ(f.view.m_pageList.size(), 100u);
}

TEST_F(PageManageTest, DeleteRefusesTheProtectedPagesAndRemovesOthers)
{
    auto dlg = Open(false);
    // The rows are clicked in list order, and each protected page is refused with its own message
    // before any confirmation is asked.
    struct Case
    {
        int entry;
        UINT text;
    } refusals[] = {{0, 4632}, {1, 4738}, {2, 4631}}; // built-in, on screen, default
    for (const Case& c : refusals) {
        boxes.asked.clear();
        Select(*dlg, c.entry);
        dlg->SendMessage(WM_COMMAND, IDC_PAGE_DELETE, 0);
        ASSERT_EQ(boxes.asked.size(), 1u) << c.entry;
        EXPECT_EQ(boxes.asked[0], LoadLangText(c.text));
    }
    EXPECT_EQ(f.view.m_pageList.size(), 3u);
    boxes.asked.clear();
    Select(*dlg, 3);
    dlg->SendMessage(WM_COMMAND, IDC_PAGE_DELETE, 0);
    ASSERT_EQ(boxes.asked.size(), 1u);
    // The confirmation puts the name between two language texts. The boxes answer Yes unless told
    // otherwise, so the delete goes ahead.
    EXPECT_EQ(boxes.asked[0], LoadLangText(4739) + u"C" + LoadLangText(4740) + u"?");
    EXPECT_EQ(Names(), (std::vector<CString>{u"A", u"B"}));
    EXPECT_FALSE(PmHasBlob(u"C"));
    EXPECT_EQ(dlg->m_list.GetCount(), 3);
    // The remaining entries still point at their own records.
    EXPECT_EQ(dlg->m_list.m_entries[1].pRecord, &f.view.m_pageList[0]);
    EXPECT_EQ(dlg->m_list.m_entries[2].pRecord, &f.view.m_pageList[1]);
}

TEST_F(PageManageTest, ReorderNumbersSavedPagesFromOneAndSkipsTheBuiltInEntry)
{
    auto dlg = Open(false);
    Select(*dlg, 3); // C to the top, above the built-in entry
    // From built-in, A, B, C the three moves give built-in, A, C, B, then built-in, C, A, B, then
    // C, built-in, A, B. The selection travels with C, which is why the same command can simply be
    // repeated.
    dlg->SendMessage(WM_COMMAND, IDC_PAGE_UP, 0);
    dlg->SendMessage(WM_COMMAND, IDC_PAGE_UP, 0);
    dlg->SendMessage(WM_COMMAND, IDC_PAGE_UP, 0);
    EXPECT_EQ(dlg->m_list.GetCurSel(), 0);
    dlg->SendMessage(WM_COMMAND, IDC_PAGE_UP, 0); // at the top: nothing
    EXPECT_TRUE(dlg->m_bChanged);
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(Names(), (std::vector<CString>{u"C", u"A", u"B"}));
    // OK numbers the saved pages from 1 in their new order: C 1, A 2, B 3. The built-in entry now
    // stands between C and A but uses up no number.
    EXPECT_EQ(f.view.m_pageList[0].nNumber1, 1);
    EXPECT_EQ(f.view.m_pageList[1].nNumber1, 2);
    EXPECT_EQ(f.view.m_pageList[2].nNumber1, 3);
    // Stored as well.
    LayoutInfoList stored;
    CClientStore::GetInstance()->LoadUserAllLayoutBlobInfo(DB_CONFIG_PAGE_LAYOUT, stored);
    ASSERT_EQ(stored.size(), 3u);
    // Looked up by name, so the test does not depend on the order in which the store returns its
    // rows.
    const auto c = std::find_if(stored.begin(), stored.end(), [](const _LayoutInfo& s) { return s.strName == u"C"; });
    ASSERT_NE(c, stored.end());
    EXPECT_EQ(c->nNumber1, 1);
}

TEST_F(PageManageTest, SetAsDefaultMovesTheMarkAndTheBuiltInEntryTakesItBack)
{
    auto dlg = Open(false);
    dlg->SendMessage(WM_COMMAND, IDC_PAGE_DEFAULT, 0); // nothing selected
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0], LoadLangText(5044));
    Select(*dlg, 3);
    dlg->SendMessage(WM_COMMAND, IDC_PAGE_DEFAULT, 0);
    // The mark moves at once, without OK, and leaves B in the same step, so no two pages carry it.
    EXPECT_EQ(f.view.m_pageList[1].nNumber2, 0);
    EXPECT_EQ(f.view.m_pageList[2].nNumber2, 1);
    EXPECT_EQ(dlg->m_builtIn.nNumber2, 0);
    Select(*dlg, 0);
    dlg->SendMessage(WM_COMMAND, IDC_PAGE_DEFAULT, 0);
    // The built-in entry is a record of the dialog, outside the page list. When it is the default,
    // no saved page has the mark.
    for (const _LayoutInfo& i : f.view.m_pageList) EXPECT_EQ(i.nNumber2, 0) << i.strName.ToUtf8();
    EXPECT_EQ(dlg->m_builtIn.nNumber2, 1);
    // Its marked form is a language text of its own, not the plain one with the mark appended as
    // for saved pages.
    EXPECT_EQ(dlg->m_list.m_entries[0].strText, LoadLangText(4638));
}

} // namespace

namespace {

std::vector<bool> g_pmRuns;
// Runs in place of the dialog and notes the mode it was opened in, so nothing waits for a person.
// It answers as if cancelled.
int PmRecordRun(CPageManage& dlg)
{
    g_pmRuns.push_back(dlg.m_bSaveMode);
    return IDCANCEL;
}

TEST(PageManagerCommands, SaveAndManageCommandsAndTheModifiedPageQuestionOpenIt)
{
    MainViewFixture f;
    // The record is global and outlives a test, so it is emptied before the hook can add to it.
    g_pmRuns.clear();
    SetPageManagerHook(&PmRecordRun);
    AnsweredBoxes boxes; // Yes
    EXPECT_TRUE(f.view.OnCommand(33205));
    EXPECT_TRUE(f.view.OnCommand(33206));
    f.view.m_bPageModified = 0;
    f.view.AskSaveModifiedPage(); // not modified: no question, no manager
    f.view.m_bPageModified = 1;
    f.view.AskSaveModifiedPage();
    // Three runs for four calls: 33205 opens save mode, 33206 manage mode, and the question
    // answered with Yes save mode again. The unmodified page adds none.
    EXPECT_EQ(g_pmRuns, (std::vector<bool>{true, false, true}));
    // Cleared although the manager came back with Cancel: once the question has been answered, the
    // flag does not stay set.
    EXPECT_EQ(f.view.m_bPageModified, 0);
    // Later tests must get the real dialog again.
    SetPageManagerHook(nullptr);
}

} // namespace
