// The function help table, the insert-function, password and note dialogs,
// and the small controls of the editor (number edit, hover help).
#include "FormulaDlgTestUtil.h"

#include "formula/FormulaIds.h"
#include "formuladlg/FormulaControls.h"
#include "formuladlg/FormulaDialogs.h"
#include "formuladlg/FormulaHelp.h"

#include "win/QtString.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <set>

namespace {

using formuladlgtest::BoxAnswers;
using formuladlgtest::ModalRun;

// Adds nothing to the shared fixture; the empty subclass gives these tests a suite name of their
// own.
class FormulaHelpTest : public formuladlgtest::FormulaDialogFixture
{};

// Works on its own copy of the string, so the caller's text is unchanged. "MA(X,N)" becomes "ma";
// a text without a bracket is only trimmed and put in lower case.
CString NameBeforeParen(CString n)
{
    const int p = n.Find(u'(');
    if (p >= 0) n = n.Left(p);
    n.Trim();
    n.MakeLower();
    return n;
}

TEST_F(FormulaHelpTest, LanguageTextsFollowTheTableOrder)
{
    RefreshFunctionHelp();
    const tagFunctionHelp* t = GetFunctionHelpTable();
    int headers = 0;
    for (int i = 0; i < kFunctionHelpCount; ++i) {
        const CString title(t[i].title);
        SCOPED_TRACE(title.ToUtf8());
        // A kind of -1 marks a category header. Headers carry no "---" and are skipped before the
        // checks that hold for functions only.
        if (t[i].kind == -1) {
            ++headers;
            EXPECT_EQ(title.Find(u"---"), -1);
            continue;
        }
        // Each function's text names it (a text number off by one would not).
        CString name = FunctionHelpName(i);
        // The help name ends in a placeholder X that the title does not have, so it is cut back
        // before the prefix is compared.
        if (name == u"LINETHICKX") name = u"LINETHICK";
        // The three hyphens are part of the comparison, so a longer name with the same start
        // fails: for "MA", a title "MACD---" gives "MACD-" and not "MA---".
        EXPECT_EQ(title.Left(name.GetLength() + 3), name + u"---");
        // Comparing the two truth values checks both directions: names that start with
        // VALUEAVERAGE must have no description, and the other functions must have one.
        EXPECT_EQ(CString(t[i].description).IsEmpty(), name.Find(u"VALUEAVERAGE") == 0);
    }
    EXPECT_EQ(headers, 13);
}

TEST_F(FormulaHelpTest, InsertFunctionTreeOffersEveryFunctionOfTheEngine)
{
    using Dlg = ModalRun<CDialogEDITZBGSHS>;
    Dlg dlg;
    std::vector<CString> texts;
    // Both flags start at the value that fails the checks after DoModal, so a step that was not
    // reached cannot pass unnoticed.
    bool headerEnables = true, functionEnables = false;
    CString description;
    dlg.act = [&](Dlg& d) {
        texts = d.GetTreeFunctionTexts();
        ASSERT_TRUE(d.SelectHeader(3));
        headerEnables = d.IsOkEnabled();
        d.SendMessage(WM_COMMAND, IDOK, 0); // Enter on a category does nothing
        EXPECT_TRUE(d.IsWindowVisible());
        int ma = -1;
        for (int i = 0; i < kFunctionHelpShown; ++i)
            if (FunctionHelpName(i) == u"MA(X,N)") ma = i;
        ASSERT_TRUE(d.SelectEntry(ma));
        functionEnables = d.IsOkEnabled();
        // Read while MA is still selected and the dialog open. The IDOK that follows is the same
        // message that did nothing on the category; with a function selected it ends the dialog.
        description = d.m_strDescription;
        d.SendMessage(WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(headerEnables);
    EXPECT_TRUE(functionEnables);
    EXPECT_FALSE(description.IsEmpty());
    EXPECT_EQ(InsertTextOfTitle(dlg.m_strSelected), u"MA(X,N)");

    // The tree's texts are reduced to bare lower-case names, so "MA(X,N)---..." is stored as "ma".
    // Being a set, it counts a name as 0 or 1 however many entries share it.
    std::set<CString> offered;
    for (const CString& t : texts) offered.insert(NameBeforeParen(t.Left(t.Find(u"--"))));
    for (const FormulaFunction& f : FormulaFunctions()) {
        const CString name(f.name);
        CString lower(name);
        // MakeLower changes the string in place, hence the separate copy. A name that differs from
        // its lower-case form is left out of the comparison.
        if (lower.MakeLower() != name) continue; // no formula can write it
        // The distribution functions are not offered for insertion.
        if (name.Find(u"deploy") == 0) {
            EXPECT_EQ(offered.count(name), 0u) << name.ToUtf8();
            continue;
        }
        EXPECT_EQ(offered.count(name), 1u) << name.ToUtf8() << " of " << texts.size();
    }
    // The inserted text is not always the title's first part: LINETHICK gains a leading comma and
    // a width, RGB its argument list, and a title without hyphens gives nothing.
    EXPECT_EQ(InsertTextOfTitle(u"LINETHICK---x"), u",LINETHICK2");
    EXPECT_EQ(InsertTextOfTitle(u"RGB---x"), u"RGB(r , g, b)");
    EXPECT_EQ(InsertTextOfTitle(u"NOHYPHENS"), u"");
}

TEST_F(FormulaHelpTest, PasswordPromptComparesExactly)
{
    struct Case
    {
        const char16_t *expected, *typed;
        bool equal;
    };
    // The pairs differ in case only, or one is the beginning of the other, tried both ways round
    // so that a comparison over the shorter length would fail. Two empty passwords are equal.
    const Case cases[] = {{u"Secret1", u"Secret1", true},
                          {u"Secret1", u"secret1", false},
                          {u"Secret1", u"Secret", false},
                          {u"Secret", u"Secret1", false},
                          {u"", u"", true},
                          {u"", u"x", false}};
    for (const Case& c : cases) EXPECT_EQ(PasswordsEqual(c.expected, c.typed), c.equal) << CString(c.typed).ToUtf8();

    using Dlg = ModalRun<CDialogGSGLMM>;
    BoxAnswers boxes;
    Dlg dlg;
    dlg.m_strExpected = u"Secret1";
    bool stayed = false;
    dlg.act = [&](Dlg& d) {
        // The first try is wrong by one capital only. Whether the dialog stayed is noted before
        // the second try, since the correct password closes it.
        d.SetText(IDC_PASSWORD_EDIT, u"secret1");
        d.OnOK();
        stayed = d.IsWindowVisible();
        d.SetText(IDC_PASSWORD_EDIT, u"Secret1");
        d.OnOK();
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(stayed);
    // One box for two tries: the wrong password raised it and the right one added none.
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0], LoadLangText(4728));
}

TEST_F(FormulaHelpTest, ExplanationShowsReadOnlyAndGuideIsEditable)
{
    using Dlg = ModalRun<CDialogLOGGSSM>;
    // One pass per mode. The flag also picks the caption: kind 1 goes with text 4078, kind 0 with
    // text 4074.
    for (BYTE readOnly : {BYTE(1), BYTE(0)}) {
        Dlg dlg;
        dlg.m_bReadOnly = readOnly;
        dlg.m_nCaptionKind = readOnly ? 1 : 0;
        dlg.m_strText = u"line one";
        CString caption;
        dlg.act = [&](Dlg& d) {
            auto* e = qobject_cast<QPlainTextEdit*>(d.GetDlgItem(IDC_NOTE_EDIT)->GetWidget());
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->isReadOnly(), readOnly == 1);
            // In Qt, setPlainText also writes into a read-only edit, so the read-only pass must
            // not call it; otherwise "line one" could not be expected back.
            if (!readOnly) e->setPlainText(QStringLiteral("changed"));
            d.GetWindowText(caption);
            d.OnOK();
        };
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_strText, readOnly ? u"line one" : u"changed");
        EXPECT_EQ(caption, LoadLangText(readOnly ? 4078 : 4074));
    }
}

TEST_F(FormulaHelpTest, NumberEditTakesOnlyANumbersCharacters)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 200, 50), u"", false));
    CFloatEdit edit;
    ASSERT_TRUE(edit.Create(0, CRect(0, 0, 100, 20), &parent, 100));
    // Sets the text, puts the caret at the given place without a selection, then sends each
    // character as WM_CHAR. SendMessage returns after the character is handled, so the text can be
    // read at once.
    auto type = [&](const CString& start, int caret, const char16_t* keys) {
        edit.SetWindowText(start);
        edit.SetSel(caret, caret);
        for (const char16_t* k = keys; *k; ++k) edit.SendMessage(WM_CHAR, *k, 1);
        return edit.GetWindowTextString();
    };
    // A minus is taken at the start only, a second point is dropped, and a refused letter does not
    // stop the digit after it: "1" with "a5" typed gives "15".
    EXPECT_EQ(type(u"12", 2, u"-"), u"12");
    EXPECT_EQ(type(u"12", 0, u"-"), u"-12");
    EXPECT_EQ(type(u"1", 1, u".."), u"1.");
    EXPECT_EQ(type(u"1", 1, u"a5"), u"15");

    struct Case
    {
        const char16_t* text;
        bool ok;
        float value;
    };
    const Case cases[] = {{u"12", true, 12},    {u"-1.5", true, -1.5f}, {u"+3", true, 3}, {u".5", true, 0.5f},
                          {u"1.2.3", false, 0}, {u"+-", false, 0},      {u"", false, 0},  {u"-", false, 0},
                          {u"1-2", false, 0},   {u"1e5", false, 0},     {u" 1", false, 0}};
    for (const Case& c : cases) {
        // -99 is none of the expected values, so a parse that reports success without storing a
        // number is caught. The values used are exact in binary, which allows the plain equality
        // check.
        float v = -99;
        EXPECT_EQ(ParseFormulaNumber(c.text, v), c.ok) << CString(c.text).ToUtf8();
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST_F(FormulaHelpTest, HoverHelpFindsTheFunctionUnderTheMouse)
{
    RefreshFunctionHelp();
    CWnd parent;
    ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 300, 100), u"", false));
    CRichEditFormular edit;
    ASSERT_TRUE(edit.Create(CRect(0, 0, 300, 100), &parent, 922));
    // Offsets count from 0: 2 is in "ma", 4 is its bracket, 6 is in "close", 15 in "askprice", 27
    // in "clos" and 36 in "dynainfo". A change to this text moves them all.
    edit.SetText(u"a:ma(close,5)+askprice(2)+clos+dynainfo( 7 )");
    EXPECT_EQ(edit.WordAt(6), u"close");
    // For these functions the number in brackets belongs to the word, and blanks around it are
    // dropped: "dynainfo( 7 )" is found as "dynainfo(7)".
    EXPECT_EQ(edit.WordAt(15), u"askprice(2)");
    EXPECT_EQ(edit.WordAt(36), u"dynainfo(7)");
    auto tipTitle = [&](int pos) {
        // The tip's first line is its title; the lines below it are not compared.
        const CString t = edit.TipTextAt(pos);
        return t.Left(t.Find(u'\n'));
    };
    EXPECT_EQ(tipTitle(6), u"CLOSE");
    EXPECT_EQ(tipTitle(2), u"MA(X,N)");
    EXPECT_EQ(tipTitle(15), u"ASKPRICE(2)");
    EXPECT_EQ(edit.TipTextAt(27), u""); // "clos" is only the start of a name
    EXPECT_EQ(edit.TipTextAt(4), u""); // "("
}

} // namespace

namespace {

// The visible top-level window with that title, as a person sees it.
QWidget* ShownWindow(const CString& title)
{
    // Hidden windows are passed over, and null means not shown yet, which lets callers poll this
    // through WaitUntil.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == ToQString(title)) return w;
    return nullptr;
}

void PressKey(QWidget* w, int key)
{
    // sendEvent hands the key straight to the widget and returns after it is handled, so neither
    // focus nor an active window is needed.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

TEST_F(FormulaHelpTest, ProtectedFormulaOpensInTheEditorOnlyWithItsPassword)
{
    auto f = testsupport::Formula(u"SECRET", u"a:close", false);
    f->m_block.passwordFlag = 1;
    f->m_password = u"Pw9";
    File(std::move(f));
    BoxAnswers boxes;
    std::vector<CString> seen;
    // Wrong, then cancelled: the editor never opens.
    QTimer::singleShot(0, [&] {
        // RunFormulaEditor below blocks in the prompt's event loop, so the test has to act from a
        // timer that fires inside that loop.
        QWidget* ask = nullptr;
        testsupport::WaitUntil([&] { return (ask = ShownWindow(LoadLangText(4156))) != nullptr; });
        ASSERT_NE(ask, nullptr);
        auto* edit = ask->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        edit->setText(QStringLiteral("pw9"));
        PressKey(edit, Qt::Key_Return);
        // Copied between Return and Escape, so the recorded box belongs to the wrong password and
        // not to the cancelling.
        seen = boxes.seen();
        PressKey(edit, Qt::Key_Escape);
    });
    EXPECT_FALSE(RunFormulaEditor(nullptr, u"SECRET"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], LoadLangText(4728));
    // The right password: the editor opens on the formula.
    bool editorShown = false;
    QTimer::singleShot(0, [&] {
        QWidget* ask = nullptr;
        testsupport::WaitUntil([&] { return (ask = ShownWindow(LoadLangText(4156))) != nullptr; });
        ASSERT_NE(ask, nullptr);
        auto* edit = ask->findChild<QLineEdit*>();
        edit->setText(QStringLiteral("Pw9"));
        // The editor opens once the prompt's own run has ended.
        QTimer::singleShot(0, [&] {
            QWidget* editor = nullptr;
            testsupport::WaitUntil([&] { return (editor = ShownWindow(LoadLangText(4058))) != nullptr; });
            editorShown = editor != nullptr;
            if (editor) PressKey(editor, Qt::Key_Escape);
        });
        // The inner timer has to be queued before this key, because accepting the prompt lets
        // RunFormulaEditor go on into the editor, which blocks in turn.
        PressKey(edit, Qt::Key_Return);
    });
    // The result is false here too, although the password was right, because the editor is left
    // with Escape. Only editorShown tells this run from the first.
    EXPECT_FALSE(RunFormulaEditor(nullptr, u"SECRET"));
    EXPECT_TRUE(editorShown);
}

} // namespace

namespace {

// Whether any pixel of an item's row is pure-ish red.
bool RowHasRed(QTreeWidget* tree, QTreeWidgetItem* item)
{
    // The viewport is grabbed, not the whole tree, because visualItemRect answers in viewport
    // coordinates. QRect's bottom and right are the last pixels inside, hence the <= in the loops.
    const QImage img = tree->viewport()->grab().toImage();
    const QRect r = tree->visualItemRect(item);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Only solid strokes pass: pure red does, while an edge pixel half blended with white,
            // about (255, 128, 128), does not. The rows under test use a run of wide letters for
            // that reason.
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) return true;
        }
    return false;
}

TEST_F(FormulaHelpTest, ColourTreeDrawsItemsInTheirColourUnlessSelected)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 300, 200), u"", true));
    CKlineColorTreeCtrl tree;
    ASSERT_TRUE(tree.Create(CRect(0, 0, 300, 200), &parent, 1001));
    auto* qtree = qobject_cast<QTreeWidget*>(tree.GetWidget());
    ASSERT_NE(qtree, nullptr);
    // Fixed black on white keeps the platform's palette from bringing a red of its own into the
    // rows.
    qtree->setStyleSheet(QStringLiteral("QTreeWidget { color: black; background: white; }"));
    HTREEITEM red = tree.InsertItem(u"MMMMMMMMMMMM");
    HTREEITEM plain = tree.InsertItem(u"MMMMMMMMMMMM");
    HTREEITEM other = tree.InsertItem(u"other");
    tree.SetItemColor(red, RGB(255, 0, 0));
    // All bits set stands for no colour of its own. Its text equals the red row's, so the colour
    // is the only difference between the two.
    tree.SetItemColor(plain, static_cast<COLORREF>(-1));
    // A third item takes the selection, so both rows under test are drawn unselected.
    tree.SelectItem(other);
    EXPECT_TRUE(RowHasRed(qtree, reinterpret_cast<QTreeWidgetItem*>(red)));
    EXPECT_FALSE(RowHasRed(qtree, reinterpret_cast<QTreeWidgetItem*>(plain)));
    // Selected, the item keeps the tree's own look.
    tree.SelectItem(red);
    EXPECT_EQ(tree.GetSelectedItem(), red);
    EXPECT_FALSE(RowHasRed(qtree, reinterpret_cast<QTreeWidgetItem*>(red)));
    EXPECT_EQ(qtree->dragDropMode(), QAbstractItemView::NoDragDrop); // no item is dragged
}

} // namespace
