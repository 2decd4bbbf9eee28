// The formula manager run modally offscreen: the frame's commands reach it
// in its three modes; formulas are created, edited, deleted and marked
// common with the chart's indicator menus following; formulas are exported
// and imported, with the overwrite question and damaged files.
#include "FormulaDlgTestUtil.h"

#include "formula/FormulaExport.h"
#include "formula/FormulaLibrary.h"
#include "formuladlg/FormulaEditor.h"
#include "formuladlg/FormulaHelp.h"
#include "formuladlg/FormulaManager.h"
#include "platform/TextRes.h"
#include "shell/DialogCommands.h"
#include "shell/MainView.h"
#include "win/AppFolder.h"
#include "win/Files.h"
#include "win/ImageList.h"
#include "shell/MessageBoxes.h"
#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"

#include <fstream>
#include <functional>
#include <map>

namespace {

using formuladlgtest::BoxAnswers;
using formuladlgtest::ModalRun;
using Manager = ModalRun<CKlineIndicatorsManage>;

// What the test does with each dialog the manager opens, by template.
std::map<UINT, std::function<void(CDialog&)>>& Handlers()
{
    // Lives as long as the process, while the handlers stored in it capture locals of a single
    // test by reference. SetUp and TearDown therefore both empty it.
    static std::map<UINT, std::function<void(CDialog&)>> h;
    return h;
}
std::vector<UINT>& Shown()
{
    // Template ids in the order in which the dialogs appeared.
    static std::vector<UINT> s;
    return s;
}
// Installed as the dialog watch in SetUp. It waits for the dialog to show, notes its template and
// runs the handler set for it. A dialog without a handler is cancelled, so that an unexpected one
// does not hold up a modal run.
void Dispatch(CDialog& d)
{
    // The handle is kept apart from the dialog because waiting runs events, and the window may be
    // gone afterwards. The handle is tested first, and the dialog object is used only while its
    // window exists.
    const HWND h = d.GetSafeHwnd();
    testsupport::WaitUntil([&] { return !IsWindow(h) || d.IsWindowVisible() != FALSE; });
    if (!IsWindow(h)) return;
    // Noted before the handler runs, so a dialog opened from within a handler is listed after the
    // one that opened it.
    Shown().push_back(d.GetTemplateId());
    auto it = Handlers().find(d.GetTemplateId());
    if (it != Handlers().end())
        it->second(d);
    else
        d.EndDialog(IDCANCEL);
}

// The path the replaced file chooser returns for opening and saving alike. Empty means that the
// user cancelled.
CString g_chosenFile;
CString ChooseForTest(bool) { return g_chosenFile; }

class FormulaManagerTest : public formuladlgtest::FormulaDialogFixture
{
protected:
    void SetUp() override
    {
        // The text resources and the language are loaded afresh before the base fixture runs, so
        // that the texts compared by number come from LANG_GB whatever language was set before.
        CTextRes::DestroyInstance();
        CLangPublic::GetInstance()->Release();
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
        FormulaDialogFixture::SetUp();
        ResetFormulaLibraryStateForTest();
        // The order matters: the tests expect 趋势, added second, as root item 1 of the manager's
        // and the export dialog's tree.
        CategoryList::Add(u"趋势", 0);
        CategoryList::Add(u"摆动", 0);
        Handlers().clear();
        Shown().clear();
        g_chosenFile.Empty();
        // From here on dialogs go to Dispatch and file choices to ChooseForTest, so that no test
        // waits for a person.
        SetFormulaDialogWatch(&Dispatch);
        SetFormulaFileChooser(&ChooseForTest);
        // Four common sub-chart formulas: the least the library may keep.
        for (const char16_t* n : {u"SUB1", u"SUB2", u"SUB3", u"SUB4"}) Make(n, u"摆动", true, false, 1);
        // The two formulas that are not common: TREND is built in and belongs to the main chart,
        // MINE is the user's own and belongs to a sub-chart. Tests rely on these flags for
        // deletion, marking and export.
        Make(u"TREND", u"趋势", false, true, 1);
        Make(u"MINE", u"趋势", false, false, 0);
    }
    void TearDown() override
    {
        // The hooks are taken out before the handlers are cleared and the library is reset, so no
        // later dialog reaches Dispatch from here.
        SetFormulaDialogWatch(nullptr);
        SetFormulaFileChooser(nullptr);
        Handlers().clear();
        ResetFormulaLibraryStateForTest();
        FormulaDialogFixture::TearDown();
    }
    // Ownership passes to File, and the returned pointer is what remains to reach the formula by.
    // The texts are built from the name, so the tree label of MINE reads "MINE about MINE".
    CFormularContent* Make(const char16_t* name, const char16_t* category, bool common, bool main, int system)
    {
        auto f = std::make_unique<CFormularContent>();
        f->m_name = name;
        f->m_category = category;
        f->m_description = CString(u"about ") + name;
        f->m_explanation = CString(u"how ") + name + u" works";
        f->m_source = u"a:ma(close,5);";
        f->m_block.commonFlag = common ? 1 : 0;
        f->m_block.mainChart = main ? 1 : 0;
        f->m_block.systemFlag = system;
        return File(std::move(f));
    }
    static CKLineData& Store() { return CData::GetInstance()->m_kline; }
    // Searches depth first and returns the first hit, or null. The item data is the formula's
    // record, and 0 on a category group, so the pointer is tested before the name is read. The
    // lambda is held in a std::function because it calls itself.
    static HTREEITEM FindItem(CKlineTreeCtl& tree, const CString& name)
    {
        std::function<HTREEITEM(HTREEITEM)> in = [&](HTREEITEM item) -> HTREEITEM {
            if (auto* f = reinterpret_cast<CFormularContent*>(tree.GetItemData(item)); f && f->m_name == name)
                return item;
            for (int i = 0; i < tree.GetChildCount(item); ++i)
                if (HTREEITEM hit = in(tree.GetChildItem(item, i))) return hit;
            return nullptr;
        };
        for (int i = 0; i < tree.GetRootCount(); ++i)
            if (HTREEITEM hit = in(tree.GetRootItem(i))) return hit;
        return nullptr;
    }
    // Returns false when the formula is not in the current view, so that an ASSERT stops the test
    // before it acts on some other selection.
    static bool Select(CKlineTreeCtl& tree, const CString& name)
    {
        HTREEITEM item = FindItem(tree, name);
        if (item) tree.SelectItem(item);
        return item != nullptr;
    }
    static bool InIndicatorMenu(const CString& name)
    {
        // The menu is built anew on each call, so the answer reflects the store at that moment.
        MenuItems built(1);
        CMainView::BuildIndicatorListMenu(built, 0, nullptr);
        for (const tagMenuItem& m : built[0].subItems)
            if (m.strText == name || m.strText.Find(name + u" ") == 0) return true;
        return false;
    }
    // The title decides the mode: the add and delete modes are set up by giving the dialog their
    // title text, and the manage mode keeps the default. The act runs while the dialog is open and
    // has to close it.
    INT_PTR RunManager(UINT title, std::function<void(Manager&)> act)
    {
        Manager dlg;
        if (title != IDS_FM_MANAGE) dlg.m_strTitle = LoadLangText(title);
        dlg.act = std::move(act);
        return dlg.DoModal();
    }
    CString ExportPath(const char* name) const { return GetAppFolder() + CString(name); }
};

TEST_F(FormulaManagerTest, TheFrameCommandsOpenTheManagerInItsThreeModes)
{
    RegisterFormulaManagerCommands();
    struct Case
    {
        UINT command;
        CString title;
        int tabs;
        bool newShown;
        size_t items; // root items: groups in the manage mode, formulas otherwise
    };
    // Taken from the store, since the add mode lists every formula in one flat list.
    const size_t all = Store().GetFormulaList().size();
    // Two commands lead to the same manage mode with its 2 category groups as roots. The delete
    // mode lists only the common formulas, which are SUB1 to SUB4.
    const Case cases[] = {{33333, LoadLangText(63513), 4, true, 2},
                          {51061, LoadLangText(63513), 4, true, 2},
                          {33265, LoadLangText(4151), 1, false, all},
                          {33266, LoadLangText(4154), 1, false, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        CString title;
        int tabs = -1;
        bool newShown = false;
        size_t items = 0;
        // Set again on each pass because it captures that pass's locals. It only reads values from
        // the open dialog; they are compared after the command has returned.
        Handlers()[IDD_FORMULA_MANAGER] = [&](CDialog& d) {
            auto& m = dynamic_cast<CKlineIndicatorsManage&>(d);
            m.GetWindowText(title);
            tabs = m.GetTabCount();
            newShown = m.Button(IDC_FM_NEW).IsWindowVisible() != FALSE;
            items = static_cast<size_t>(m.m_tree.GetRootCount());
            m.EndDialog(IDCANCEL);
        };
        // Emptied on each pass, so the comparison below shows that this command opened the manager
        // once and nothing else.
        Shown().clear();
        ASSERT_TRUE(HasDialogCommand(c.command));
        EXPECT_TRUE(RunDialogCommand(c.command, nullptr));
        EXPECT_EQ(Shown(), std::vector<UINT>{IDD_FORMULA_MANAGER});
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(tabs, c.tabs);
        EXPECT_EQ(newShown, c.newShown);
        EXPECT_EQ(items, c.items);
    }
    // The command table outlives the test, so the handlers are replaced by null for the tests that
    // follow.
    for (UINT id : {33333u, 51061u, 33265u, 33266u}) RegisterDialogCommand(id, nullptr);
}

TEST_F(FormulaManagerTest, CreateEditAndDeleteAFormulaAndTheIndicatorMenuFollows)
{
    BoxAnswers boxes({1}); // the deletion is confirmed
    EXPECT_EQ(RunManager(IDS_FM_MANAGE,
                         [&](Manager& m) {
                             // New, in the selected group: the editor opens on the group's category.
                             HTREEITEM group = m.m_tree.GetRootItem(1);
                             ASSERT_EQ(m.m_tree.GetItemText(group), CString(u"趋势"));
                             m.m_tree.SelectItem(group);
                             CString offered;
                             Handlers()[IDD_FORMULA_EDITOR] = [&](CDialog& d) {
                                 auto& e = dynamic_cast<CKlineDlgEditScreenStock&>(d);
                                 // Read before any field is filled, so it is the category the
                                 // manager handed to the editor.
                                 offered = e.m_strCategory;
                                 if (CWnd* w = e.GetDlgItem(IDC_FE_NAME)) w->SetWindowText(u"NEWONE");
                                 if (CWnd* w = e.GetDlgItem(IDC_FE_DESCRIPTION)) w->SetWindowText(u"fresh");
                                 e.m_source.SetText(u"x:close-open;");
                                 e.OnOK();
                             };
                             WillFile(u"NEWONE");
                             // Posted, not sent: the editor opens only when messages are processed
                             // again, which happens inside the WaitUntil below. The wait ends once
                             // the new item is in the tree.
                             m.PostMessage(0x473, 0, 0); // the new-formula button
                             ASSERT_TRUE(testsupport::WaitUntil([&] { return FindItem(m.m_tree, u"NEWONE") != nullptr; }));
                             EXPECT_EQ(offered, CString(u"趋势"));
                             HTREEITEM added = FindItem(m.m_tree, u"NEWONE");
                             EXPECT_EQ(m.m_tree.GetParentItem(added), group);
                             // The label is the name, a blank and the description. The edit
                             // further down has to rebuild it from the changed description.
                             EXPECT_EQ(m.m_tree.GetItemText(added), CString(u"NEWONE fresh"));
                             ASSERT_NE(Store().FindFormula(u"NEWONE"), nullptr);
                             EXPECT_TRUE(InIndicatorMenu(u"NEWONE"));

                             // Edit: the label follows the new description.
                             ASSERT_TRUE(Select(m.m_tree, u"NEWONE"));
                             // Replaces the handler used for creating. Only the description is
                             // touched, so the name and the source go back as the editor loaded
                             // them.
                             Handlers()[IDD_FORMULA_EDITOR] = [&](CDialog& d) {
                                 auto& e = dynamic_cast<CKlineDlgEditScreenStock&>(d);
                                 if (CWnd* w = e.GetDlgItem(IDC_FE_DESCRIPTION)) w->SetWindowText(u"changed");
                                 e.OnOK();
                             };
                             // Called directly, so it returns after the editor has closed, and the
                             // results can be checked without waiting.
                             m.OnEditSelected();
                             EXPECT_EQ(m.m_tree.GetItemText(FindItem(m.m_tree, u"NEWONE")), CString(u"NEWONE changed"));
                             EXPECT_EQ(Store().FindFormula(u"NEWONE")->m_description, CString(u"changed"));

                             // A built-in formula cannot be deleted.
                             ASSERT_TRUE(Select(m.m_tree, u"TREND"));
                             // TREND was made with systemFlag 1. The result 2 stands for the
                             // refusal, and the record has to be in the store afterwards.
                             EXPECT_EQ(m.m_tree.DeleteFormula(nullptr), 2);
                             EXPECT_NE(Store().FindFormula(u"TREND"), nullptr);

                             // Delete, confirmed: gone from the store, the tree and the chart's menu.
                             ASSERT_TRUE(Select(m.m_tree, u"NEWONE"));
                             m.OnDeleteFormula();
                             EXPECT_EQ(Store().FindFormula(u"NEWONE"), nullptr);
                             EXPECT_EQ(FindItem(m.m_tree, u"NEWONE"), nullptr);
                             EXPECT_FALSE(InIndicatorMenu(u"NEWONE"));
                             m.OnCancel();
                         }),
              IDCANCEL);
    ASSERT_EQ(boxes.seen().size(), 2u);
    EXPECT_EQ(boxes.seen()[0], LoadLangText(4724));
    EXPECT_EQ(boxes.seen()[1], LoadLangText(4725));
}

TEST_F(FormulaManagerTest, CommonMarksKeepFourSubChartIndicators)
{
    BoxAnswers boxes;
    EXPECT_EQ(RunManager(IDS_FM_MANAGE,
                         [&](Manager& m) {
                             // The mark that common formulas carry at the end of their label, in
                             // full-width brackets.
                             const CString marker = CString(u"（") + LoadLangText(4050) + u"）";
                             // Four common sub-chart formulas: none of them can lose its mark.
                             ASSERT_TRUE(Select(m.m_tree, u"SUB1"));
                             // Clearing this mark would leave three common sub-chart formulas, so
                             // the flag stays 1 and message 4719 appears.
                             m.OnToggleCommon();
                             EXPECT_EQ(Store().FindFormula(u"SUB1")->m_block.commonFlag, 1);
                             ASSERT_EQ(boxes.seen().size(), 1u);
                             EXPECT_EQ(boxes.seen()[0], LoadLangText(4719));
                             // A fifth is marked: blue, with the marker.
                             ASSERT_TRUE(Select(m.m_tree, u"MINE"));
                             // MINE counts as a sub-chart formula because its mainChart flag is 0,
                             // although its category is 趋势. That makes five, so one mark can be
                             // cleared later on.
                             m.OnToggleCommon();
                             HTREEITEM mine = FindItem(m.m_tree, u"MINE");
                             EXPECT_EQ(Store().FindFormula(u"MINE")->m_block.commonFlag, 1);
                             EXPECT_EQ(m.m_tree.GetItemText(mine), CString(u"MINE about MINE") + marker);
                             // The selection moves to a group first, so that MINE is compared in
                             // its unselected colour.
                             m.m_tree.SelectItem(m.m_tree.GetRootItem(0));
                             // The exact blue is checked in the white skin only. In any skin the
                             // colour must differ from that of TREND, which is not marked.
                             if (CColorManager::GetInstance()->IsWhiteSkin()) {
                                 EXPECT_EQ(m.m_tree.GetDrawnColour(mine), RGB(0, 0, 255));
                             }
                             EXPECT_NE(m.m_tree.GetDrawnColour(mine),
                                       m.m_tree.GetDrawnColour(FindItem(m.m_tree, u"TREND")));
                             // Then one of the five may go; in the common tab its item goes with it.
                             m.m_tabBar.SetCurSel(2);
                             ASSERT_TRUE(testsupport::WaitUntil([&] { return m.m_tree.m_nViewKind == 2; }));
                             ASSERT_TRUE(Select(m.m_tree, u"SUB1"));
                             // Five less one leaves the required four, so this one succeeds. The
                             // view lists common formulas only, so the item disappears instead of
                             // changing its label.
                             m.OnToggleCommon();
                             EXPECT_EQ(Store().FindFormula(u"SUB1")->m_block.commonFlag, 0);
                             EXPECT_EQ(FindItem(m.m_tree, u"SUB1"), nullptr);
                             // Still the one box from the refusal at the start: neither marking
                             // MINE nor clearing SUB1 raised another.
                             EXPECT_EQ(boxes.seen().size(), 1u);
                             m.OnCancel();
                         }),
              IDCANCEL);
}

TEST_F(FormulaManagerTest, AddAndDeleteCommonModes)
{
    BoxAnswers boxes;
    // The add mode stays open after an addition.
    EXPECT_EQ(RunManager(IDS_FM_ADD_COMMON,
                         [&](Manager& m) {
                             ASSERT_TRUE(Select(m.m_tree, u"MINE"));
                             // In this mode OK marks the selected formula and leaves the dialog
                             // open. The run ends through OnCancel, hence the expected IDCANCEL.
                             m.OnOK();
                             EXPECT_TRUE(m.IsWindowVisible());
                             EXPECT_EQ(Store().FindFormula(u"MINE")->m_block.commonFlag, 1);
                             // The selection has not moved, so the same formula is added twice.
                             // The second try changes nothing and gives message 4721.
                             m.OnOK(); // already common
                             ASSERT_EQ(boxes.seen().size(), 1u);
                             EXPECT_EQ(boxes.seen()[0], LoadLangText(4721));
                             m.OnCancel();
                         }),
              IDCANCEL);
    // The delete mode removes at once, without a question, while more than four remain.
    EXPECT_EQ(RunManager(IDS_FM_DELETE_COMMON,
                         [&](Manager& m) {
                             // SUB1 to SUB4 and MINE, which the add run above has marked. This
                             // second run depends on the first.
                             EXPECT_EQ(m.m_tree.GetRootCount(), 5);
                             ASSERT_TRUE(Select(m.m_tree, u"MINE"));
                             // Here the delete command clears the common mark and keeps the
                             // formula: MINE is still found in the store, and only its root item
                             // goes, 5 to 4.
                             m.OnDeleteFormula();
                             EXPECT_EQ(Store().FindFormula(u"MINE")->m_block.commonFlag, 0);
                             EXPECT_EQ(m.m_tree.GetRootCount(), 4);
                             ASSERT_TRUE(Select(m.m_tree, u"SUB2"));
                             // At four the same command is refused: SUB2 keeps its mark, and
                             // message 4719 becomes the second box of the test.
                             m.OnDeleteFormula();
                             EXPECT_EQ(Store().FindFormula(u"SUB2")->m_block.commonFlag, 1);
                             m.OnCancel();
                         }),
              IDCANCEL);
    ASSERT_EQ(boxes.seen().size(), 2u);
    EXPECT_EQ(boxes.seen()[1], LoadLangText(4719));
}

TEST_F(FormulaManagerTest, ExportThenImportAsksBeforeItOverwrites)
{
    BoxAnswers boxes;
    // The export dialog: tick the group of trends, give a password, export.
    g_chosenFile = ExportPath("trends"); // no point: ".xj" is added
    Handlers()[IDD_FORMULA_EXPORT] = [&](CDialog& d) {
        auto& x = dynamic_cast<CExportFormular&>(d);
        HTREEITEM group = x.m_tree.GetRootItem(1);
        ASSERT_EQ(x.m_tree.GetItemText(group), CString(u"趋势"));
        EXPECT_TRUE(x.m_tree.IsExpanded(group));
        x.m_tree.SetCheck(group, true);
        // Ticks the formulas under the group, TREND and MINE. They are the 2 that the closing
        // message counts.
        x.m_tree.CheckDescendants(group, true);
        x.m_bSetPassword = 1;
        x.m_strPassword = u"pw1";
        // As in MFC, FALSE copies the members into the controls. Without it the password set above
        // would not be in the dialog's fields.
        x.UpdateData(FALSE);
        // Selecting a group empties the texts shown, not the password typed.
        x.m_tree.SelectItem(x.m_tree.GetChildItem(group, 0));
        x.m_tree.SelectItem(group);
        EXPECT_TRUE(x.m_strSource.IsEmpty());
        x.OnOK();
    };
    EXPECT_EQ(RunManager(IDS_FM_MANAGE,
                         [&](Manager& m) {
                             m.OnExport();
                             m.OnCancel();
                         }),
              IDCANCEL);
    const CString file = ExportPath("trends.xj");
    ASSERT_TRUE(FileExists(file));
    ASSERT_FALSE(boxes.seen().empty());
    CString done;
    done.Format(u"%s%d%s", LoadLangText(4705).GetString(), 2, LoadLangText(4706).GetString());
    EXPECT_EQ(boxes.seen().back(), done);
    // The unprotected formulas are protected in the store too; the password is never shown.
    EXPECT_EQ(Store().FindFormula(u"MINE")->m_block.passwordFlag, 1);
    EXPECT_EQ(Store().FindFormula(u"MINE")->m_password, CString(u"pw1"));
    // Checks every text shown during the export, not just the last one.
    for (const CString& text : boxes.seen()) EXPECT_LT(text.Find(u"pw1"), 0);

    // MINE changes; the import asks and the answer "skip" keeps the changed one.
    CFormularContent* mine = Store().FindFormula(u"MINE");
    // Changed in the store only. The exported file still holds "a:ma(close,5);", so keeping and
    // overwriting lead to different sources.
    mine->m_source = u"b:open;";
    // One answer per question, used from the front: MINE is skipped and TREND overwritten. The
    // names asked about are recorded to confirm that order.
    std::vector<int> answers = {kClashSkip, kClashOverwrite};
    std::vector<CString> asked;
    Handlers()[IDD_FORMULA_CLASH] = [&](CDialog& d) {
        auto& q = dynamic_cast<CDlgFormularFugai&>(d);
        asked.push_back(q.m_strName);
        const int a = answers.front();
        answers.erase(answers.begin());
        q.Answer(a == kClashSkip ? 4u : 2063u);
    };
    // Drops the export's messages, so that the single box expected below is the import's.
    boxes.Seen().clear();
    g_chosenFile = file;
    EXPECT_EQ(RunManager(IDS_FM_MANAGE,
                         [&](Manager& m) {
                             m.OnImport();
                             // The tree was built again: its items are the store's records of now.
                             HTREEITEM item = FindItem(m.m_tree, u"TREND");
                             ASSERT_NE(item, nullptr);
                             // Overwriting can put a new record in the store, and the items hold
                             // plain pointers to records. An item left from before the import
                             // would fail this comparison.
                             EXPECT_EQ(reinterpret_cast<CFormularContent*>(m.m_tree.GetItemData(item)),
                                       Store().FindFormula(u"TREND"));
                             m.OnCancel();
                         }),
              IDCANCEL);
    EXPECT_EQ(asked, (std::vector<CString>{u"MINE", u"TREND"}));
    EXPECT_EQ(Store().FindFormula(u"MINE"), mine);
    EXPECT_EQ(Store().FindFormula(u"MINE")->m_source, CString(u"b:open;"));
    EXPECT_EQ(Store().FindFormula(u"TREND")->m_block.commonFlag, 0);
    CString imported;
    // The count is 1 although the file holds two formulas: the skipped MINE is not counted.
    imported.Format(u"%s%d%s!", LoadLangText(5119).GetString(), 1, LoadLangText(5120).GetString());
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0], imported);
}

TEST_F(FormulaManagerTest, ImportOfADamagedOrMissingFileSaysSo)
{
    BoxAnswers boxes;
    const CString missing = ExportPath("none.xj");
    EXPECT_FALSE(ImportFormulas(missing, 1));
    const CString broken = ExportPath("broken.xj");
    {
        // The braces end the stream's life, which flushes and closes the file before the import
        // reads it. Binary mode keeps the bytes as written.
        std::ofstream out(broken.ToUtf8(), std::ios::binary);
        const char junk[] = "\x02\x00\x00\x00\x00\x00\x00\x00 this is no formula at all, only words and words";
        out.write(junk, sizeof junk);
    }
    // The number of formulas must be the same after the failure, so nothing from the damaged file
    // has been added.
    const size_t before = Store().GetFormulaList().size();
    EXPECT_FALSE(ImportFormulas(broken, 1));
    EXPECT_EQ(Store().GetFormulaList().size(), before);
    ASSERT_EQ(boxes.seen().size(), 2u);
    // A missing file is reported by its path followed by the text, a damaged one by the text
    // alone.
    EXPECT_EQ(boxes.seen()[0], missing + LoadLangText(5117));
    EXPECT_EQ(boxes.seen()[1], LoadLangText(5118));
}

TEST_F(FormulaManagerTest, AnExportThatCannotBeWrittenIsReportedAndChangesNothing)
{
    BoxAnswers boxes;
    std::vector<CFormularContent*> lists[3];
    // Called without the dialog, the export takes its formulas as three lists; only the first has
    // an entry.
    lists[0].push_back(Store().FindFormula(u"MINE"));
    // The folders do not exist, so the file cannot be created.
    const CString path = GetAppFolder() + u"no/such/folder/out.xj";
    EXPECT_FALSE(ExportFormulas(path, 1, u"pw2", lists));
    EXPECT_FALSE(FileExists(path));
    // A successful export protects MINE in the store, as the test before shows. After a failed
    // write the flag must still be 0, or the user would find a formula locked without a file to
    // show for it.
    EXPECT_EQ(Store().FindFormula(u"MINE")->m_block.passwordFlag, 0);
    ASSERT_EQ(boxes.seen().size(), 1u);
    // The message has to name the path and must not give away the password.
    EXPECT_GE(boxes.seen()[0].Find(path), 0);
    EXPECT_LT(boxes.seen()[0].Find(u"pw2"), 0);
}

TEST_F(FormulaManagerTest, ACancelledFileChoiceIsNoExport)
{
    BoxAnswers boxes;
    bool stillOpen = false;
    Handlers()[IDD_FORMULA_EXPORT] = [&](CDialog& d) {
        auto& x = dynamic_cast<CExportFormular&>(d);
        x.OnOK(); // nothing ticked
        HTREEITEM group = x.m_tree.GetRootItem(0);
        // Now one formula is ticked, so this second try gets past the selection and as far as the
        // file choice.
        x.m_tree.SetCheck(x.m_tree.GetChildItem(group, 0), true);
        g_chosenFile.Empty(); // the file dialog is cancelled
        x.OnOK();
        // Noted before the handler itself cancels the dialog, so it shows that the empty file
        // choice left the dialog open.
        stillOpen = x.IsWindowVisible() != FALSE;
        x.OnCancel();
    };
    EXPECT_EQ(RunManager(IDS_FM_MANAGE,
                         [&](Manager& m) {
                             m.OnExport();
                             m.OnCancel();
                         }),
              IDCANCEL);
    EXPECT_TRUE(stillOpen);
    // Two calls of OnOK, one box: giving up the file choice is not reported as an error.
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0], LoadLangText(4940));
}

} // namespace

// The manager's tree shows the document's pictures: a folder on each
// category group, the formula picture on each formula, in both views.
TEST_F(FormulaManagerTest, TreeItemsShowTheGroupAndFormulaPictures)
{
    const CImageList& images = GetDocumentImageList();
    // Pictures 1 and 2 are used below, so the list needs at least three entries.
    ASSERT_GE(images.GetImageCount(), 3);
    for (int i : {1, 2}) {
        const CBitmap* picture = images.GetImage(i);
        ASSERT_TRUE(picture && picture->GetImage()) << i;
        EXPECT_EQ(picture->GetImage()->size(), QSize(16, 16)) << i;
        // Counts the pixels with any opacity. More than 20 of the 256 must be drawn, so a blank or
        // fully transparent picture fails.
        int ink = 0; // pixels that are not the transparent white
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) ink += qAlpha(picture->GetImage()->pixel(x, y)) != 0 ? 1 : 0;
        EXPECT_GT(ink, 20) << i;
    }
    std::vector<std::pair<int, int>> seen; // (depth, image) of every item, in both views
    RunManager(IDS_FM_MANAGE, [&](Manager& m) {
        // Walks an item and all that is below it. Item data of 0 tells a group from a formula and
        // so decides between picture 1 and picture 2.
        std::function<void(HTREEITEM, int)> visit = [&](HTREEITEM item, int depth) {
            const bool group = m.m_tree.GetItemData(item) == 0;
            EXPECT_EQ(m.m_tree.GetItemImage(item), group ? 1 : 2) << m.m_tree.GetItemText(item).ToUtf8();
            seen.push_back({depth, m.m_tree.GetItemImage(item)});
            for (int i = 0; i < m.m_tree.GetChildCount(item); ++i) visit(m.m_tree.GetChildItem(item, i), depth + 1);
        };
        for (int view : {0, 1}) {
            // Emptied before each build, so that the items of the grouped view are not visited
            // again together with those of the flat view.
            m.m_tree.DeleteAllItems();
            m.m_tree.BuildTree(0, 1, view);
            for (int i = 0; i < m.m_tree.GetRootCount(); ++i) visit(m.m_tree.GetRootItem(i), 0);
        }
        m.EndDialog(IDCANCEL);
    });
    // The three pairs together show that both views were walked. Formulas lie at depth 1 under
    // their groups, and only the flat view puts picture 2 at depth 0.
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(0, 1)), seen.end()) << "the groups";
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(1, 2)), seen.end()) << "formulas in their group";
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(0, 2)), seen.end()) << "formulas of the flat view";
}

using formuladlgtest::Luma;

// The tree and the explanation stand on the dialog's ground of the skin, not
// on the toolkit's white, and every item's text reads on it.
TEST_F(FormulaManagerTest, TreeAndExplanationTakeTheSkinsGroundWithReadableItems)
{
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    // The theme belongs to a shared instance, so it is remembered here and put back at the end for
    // the tests that follow.
    const int theme = habit->GetTheme();
    for (const int skin : {0, 1}) {
        SCOPED_TRACE(skin ? "white skin" : "black skin");
        // Set before the ground colour is read and before the manager is created, as both depend
        // on the skin in force.
        habit->SetTheme(skin);
        const COLORREF ground = CColorManager::GetInstance()->GetColor(48);
        RunManager(IDS_FM_MANAGE, [&](Manager& m) {
            for (QWidget* box : {m.m_tree.GetWidget(), m.GetDlgItem(IDC_FM_EXPLANATION)->GetWidget()}) {
                ASSERT_TRUE(box);
                const QImage shot = box->grab().toImage();
                // A point inside, clear of the frame, the items and the scroll bar.
                const QRgb inside = shot.pixel(shot.width() / 2, shot.height() - 6);
                // COLORREF keeps red in its lowest byte and QRgb in a higher one, so the colour is
                // rebuilt channel by channel. The mask drops the alpha byte: opaque red,
                // 0xFFFF0000, is compared as 0xFF0000.
                EXPECT_EQ(inside & 0xFFFFFF, qRgb(GetRValue(ground), GetGValue(ground), GetBValue(ground)) & 0xFFFFFF)
                    << box->metaObject()->className();
            }
            // Groups, common and other formulas (none selected) in a colour apart from the ground.
            for (const CString& name : {CString(u"SUB1"), CString(u"TREND")}) {
                HTREEITEM item = FindItem(m.m_tree, name);
                ASSERT_TRUE(item);
                // The difference is taken without its sign, so one limit serves both skins,
                // whether the text is lighter or darker than the ground.
                EXPECT_GT(std::abs(Luma(m.m_tree.GetDrawnColour(item)) - Luma(ground)), 90) << name.ToUtf8();
            }
            // In the manage mode the root items are the category groups, so the last root is a
            // group whatever their number.
            HTREEITEM group = m.m_tree.GetRootItem(m.m_tree.GetRootCount() - 1);
            EXPECT_GT(std::abs(Luma(m.m_tree.GetDrawnColour(group)) - Luma(ground)), 90) << "a group";
            m.EndDialog(IDCANCEL);
        });
    }
    habit->SetTheme(theme);
}
