// The formula editor run modally offscreen: the test of a formula (errors
// shown at their place), saving new and built-in formulas into the store,
// refusals, and the source coloured as it is typed.
#include "FormulaDlgTestUtil.h"

#include "core/ColorManager.h"
#include "core/KLineBar.h"
#include "core/UserUsageHabit.h"
#include "formula/FormulaLibrary.h"
#include "formula/FormulaText.h"
#include "formuladlg/FormulaEditor.h"
#include "marketdata/FormulaList.h"
#include "marketdata/KLineData.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextEdit>

#include <cstdlib>
#include <set>

namespace {

using formuladlgtest::BoxAnswers;
using formuladlgtest::Luma;
using formuladlgtest::ModalRun;
using Editor = ModalRun<CKlineDlgEditIndecator>;

class FormulaEditorTest : public formuladlgtest::FormulaDialogFixture
{
protected:
    // An empty name opens the editor on a new formula, another name on the stored one. The call
    // returns when the dialog ends, so act may capture locals by reference, but act has to end the
    // dialog itself through OnOK or OnCancel.
    INT_PTR Run(const CString& editName, std::function<void(Editor&)> act, int commonSubCharts = 0)
    {
        Editor dlg;
        dlg.m_strEditName = editName;
        dlg.m_nCommonSubCharts = commonSubCharts;
        dlg.act = std::move(act);
        return dlg.DoModal();
    }
    // Row and column count from 1 over the four by four cells on screen: row 2, column 4 is index
    // 7. The cells belong to the page shown, so on the second page row 1 is parameter 5.
    static void Cell(Editor& d, int row, int col, const CString& text)
    {
        d.SetText(kFormulaCellIds[(row - 1) * 4 + col - 1], text);
    }
    // The columns run name, maximum, minimum, default, the same order as the column digit in the
    // error codes.
    static void Row(Editor& d, int row, const char16_t* name, const char16_t* max, const char16_t* min,
                    const char16_t* def)
    {
        Cell(d, row, 1, name);
        Cell(d, row, 2, max);
        Cell(d, row, 3, min);
        Cell(d, row, 4, def);
    }
};

TEST_F(FormulaEditorTest, TestShowsEachCompilerErrorAtItsPlace)
{
    struct Case
    {
        const char16_t* source;
        UINT text; // the result line's language text; 0: the engine's text number
        int engineText;
        // Offset of the fault in the source, counted from 0, or -1 for a correct formula. In
        // "a:close open" the second word starts at 8.
        int pos;
    };
    const Case cases[] = {
        {u"a:close open", 0, 5098, 8}, // two values without an operator
        {u"a:close+", 0, 5097, 7}, // a value missing
        {u"a:max(close)", 0, 5105, 2}, // wrong number of arguments
        {u"a:ma close", 0, 5104, 2}, // a function without "("
        {u"a:foo", 0, 5089, 2}, // unknown word
        {u"a:c{", 0, 5082, 3}, // a character the language does not take
        {u"a:'x", 0, 5096, 2}, // no closing quote
        {u"a:=1;a:=2", 0, 5090, 5}, // a name defined again
        {u"close:1", 0, 5093, 5}, // ":" after a word of the language
        {u"a:close)", 0, 5100, 7}, // ")" without "("
        {u"a:\"x\"", 0, 5102, 2}, // a line of another formula
        {u"m:close", 0, 5106, 0}, // a period word as a line name
        {u"x:=1", 4921, 0, 4}, // no output line: at the end of the text
        {u"a:ma(close,5);", 4918, 0, -1} // correct
    };
    // One dialog serves the whole table, so each case also shows that the result of the one before
    // is replaced.
    EXPECT_EQ(Run(CString(),
                  [&](Editor& d) {
                      for (const Case& c : cases) {
                          SCOPED_TRACE(CString(c.source).ToUtf8());
                          d.m_source.SetText(c.source);
                          d.TestFormula();
                          EXPECT_EQ(d.m_nErrorPos, c.pos);
                          // A non-zero text number is looked up in the language tables; otherwise
                          // the engine's own text for the error is expected.
                          const CString want = c.text ? LoadLangText(c.text) : FormulaText(c.engineText);
                          EXPECT_EQ(d.Text(IDC_FE_RESULT), want);
                          if (c.pos >= 0) {
                              // Both ends of the selection equal to the position means a bare
                              // caret there. Starting from -1, values left unset could not match.
                              int a = -1, b = -1;
                              d.m_source.GetSel(a, b);
                              EXPECT_EQ(a, c.pos);
                              EXPECT_EQ(b, c.pos);
                          }
                      }
                      // An empty source fails and counts as an error.
                      d.m_source.SetText(u"  ");
                      d.TestFormula();
                      EXPECT_NE(d.m_nErrorPos, -1);
                      EXPECT_EQ(d.Text(IDC_FE_RESULT), LoadLangText(4931));
                      // Ends the modal loop; without it DoModal would not return.
                      d.OnCancel();
                  }),
              IDCANCEL);
}

// A fault in a parameter cell is reported as 2000 + 10 * row + column, which keeps it apart from
// offsets in the source. Row 3, column 4 gives 2034.
TEST_F(FormulaEditorTest, ParameterAndLineErrorsFocusTheirCell)
{
    struct Case
    {
        int row;
        const char16_t *name, *max, *min, *def;
        UINT text;
        int code; // 10 * row + column
    };
    // The cell blamed is the one that breaks the rule: a default of 200 over a maximum of 100
    // points at the default, column 4, and not at the maximum.
    const Case cases[] = {
        {1, u"N", u"100", u"1", u"200", 4913, 14},   {3, u"N", u"100", u"1", u"200", 4913, 34},
        {2, u"2N", u"100", u"1", u"5", 4929, 21},    {2, u"N-1", u"100", u"1", u"5", 4930, 21},
        {1, u"CLOSE", u"100", u"1", u"5", 4917, 11}, {1, u"N", u"1.2.3", u"1", u"5", 4912, 12},
        {1, u"N", u"100", u"+-", u"5", 4912, 13},    {1, u"N", u"100", u"1", u"", 4911, 14},
        {1, u"", u"100", u"1", u"5", 4692, 11},
    };
    EXPECT_EQ(Run(CString(),
                  [&](Editor& d) {
                      d.m_source.SetText(u"a:ma(close,n)");
                      for (const Case& c : cases) {
                          SCOPED_TRACE(testing::Message() << "row " << c.row << " " << CString(c.name).ToUtf8());
                          for (int r = 1; r <= 4; ++r) Row(d, r, u"", u"", u"", u"");
                          // The dialog also holds the parameter strings in m_strParams. Both
                          // places are emptied so that no case starts with rows of the one before.
                          for (auto& row : d.m_strParams)
                              for (auto& cell : row) cell.Empty();
                          // Rows before the tested one are good ones.
                          const char16_t* names[] = {u"P", u"Q", u"R"};
                          // For a case on row 3 this fills P and Q, so the first fault found is
                          // the one under test.
                          for (int r = 1; r < c.row; ++r) Row(d, r, names[r - 1], u"10", u"1", u"5");
                          Row(d, c.row, c.name, c.max, c.min, c.def);
                          d.TestFormula();
                          EXPECT_EQ(d.m_nErrorPos, 2000 + c.code);
                          EXPECT_EQ(d.Text(IDC_FE_RESULT), LoadLangText(c.text));
                          // Turns the code back into a cell index: 34 is row 3, column 4, so 2 * 4
                          // + 4 - 1 = 11.
                          EXPECT_EQ(d.GetFocusId(),
                                    static_cast<UINT>(kFormulaCellIds[(c.code / 10 - 1) * 4 + c.code % 10 - 1]));
                      }
                      d.OnCancel();
                  }),
              IDCANCEL);
}

// The eight parameters share sixteen cells over two pages. An error on the hidden page must bring
// that page up before its cell can take the focus.
TEST_F(FormulaEditorTest, ErrorInParametersFiveToEightShowsTheirPage)
{
    EXPECT_EQ(Run(CString(),
                  [&](Editor& d) {
                      d.m_source.SetText(u"a:close");
                      const char16_t* names[] = {u"P", u"Q", u"R", u"S"};
                      for (int r = 1; r <= 4; ++r) Row(d, r, names[r - 1], u"10", u"1", u"5");
                      // The second page opens here because the four names of the first are filled;
                      // the end of the test shows the refusal.
                      d.SelectTab(1);
                      EXPECT_EQ(d.m_nPage, 1);
                      Row(d, 1, u"U", u"10", u"1", u"5");
                      Row(d, 2, u"T", u"10", u"1", u"50"); // parameter 6: default above maximum
                      // Going back to the first page hides the faulty cell, so the page change
                      // seen below can come only from TestFormula.
                      d.SelectTab(0);
                      EXPECT_EQ(d.m_nPage, 0);
                      d.TestFormula();
                      // Parameter 6, column 4: 2000 + 60 + 4. The row digit counts through both
                      // pages, unlike the row given to Cell.
                      EXPECT_EQ(d.m_nErrorPos, 2064);
                      EXPECT_EQ(d.Text(IDC_FE_RESULT), LoadLangText(4913));
                      EXPECT_EQ(d.m_nPage, 1);
                      EXPECT_EQ(d.GetTabIndex(), 1);
                      // Index 7 is the second row's default, which on this page belongs to
                      // parameter 6.
                      EXPECT_EQ(d.Text(kFormulaCellIds[4 + 3]), u"50");
                      EXPECT_EQ(d.GetFocusId(), static_cast<UINT>(kFormulaCellIds[4 + 3]));
                      // Parameters 5-8 are not offered while one of 1-4 has no name.
                      d.SelectTab(0);
                      Cell(d, 3, 1, u"");
                      d.SelectTab(1);
                      // The refusal has to leave the page and the tab mark together on the first
                      // page.
                      EXPECT_EQ(d.m_nPage, 0);
                      EXPECT_EQ(d.GetTabIndex(), 0);
                      d.OnCancel();
                  }),
              IDCANCEL);
}

TEST_F(FormulaEditorTest, HorizontalLineTextIsCheckedAndStored)
{
    struct Case
    {
        const char16_t* lines;
        UINT text;
        int pos;
    };
    // Faults in this field are 3000 plus the offset in its text. The comma in "20,80" is at 2,
    // giving 3002; the eighth number starts at 14, giving 3014, as seven is the limit. "1..2" is
    // blamed at its start. An empty text and a closing semicolon are accepted.
    const Case cases[] = {{u"20;80", 4918, -1},   {u"20.00;80.00;", 4918, -1},
                          {u"20,80", 4914, 3002}, {u"1;2;3;4;5;6;7;8", 4915, 3014},
                          {u"1..2", 4914, 3000},  {u"", 4918, -1}};
    EXPECT_EQ(Run(CString(),
                  [&](Editor& d) {
                      d.m_source.SetText(u"a:close");
                      for (const Case& c : cases) {
                          SCOPED_TRACE(CString(c.lines).ToUtf8());
                          d.SetText(IDC_FE_LINES, c.lines);
                          d.TestFormula();
                          EXPECT_EQ(d.m_nErrorPos, c.pos);
                          EXPECT_EQ(d.Text(IDC_FE_RESULT), LoadLangText(c.text));
                          // Positions from 3000 up belong to this field; a correct text makes no
                          // demand on the focus.
                          if (c.pos >= 3000) {
                              EXPECT_EQ(d.GetFocusId(), IDC_FE_LINES);
                          }
                      }
                      d.OnCancel();
                  }),
              IDCANCEL);
    using V = std::vector<float>;
    EXPECT_EQ(CKlineDlgEditScreenStock::ParseLineText(u"20;80"), V({20, 80}));
    EXPECT_EQ(CKlineDlgEditScreenStock::ParseLineText(u"20.00;80.00;"), V({20, 80}));
    // The parser by itself keeps the first seven values and drops the eighth, where the dialog's
    // test refuses such a text.
    EXPECT_EQ(CKlineDlgEditScreenStock::ParseLineText(u"1;2;3;4;5;6;7;8"), V({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(CKlineDlgEditScreenStock::ParseLineText(u"").empty());
}

TEST_F(FormulaEditorTest, NewFormulaIsSavedComputedForAChartAndKeptInTheLibrary)
{
    // The name is noted before the dialog runs, so the formula leaves the store even if a check
    // below stops the test.
    WillFile(u"MYMA");
    // With no answers given, an unexpected box would be answered with its first button and
    // recorded, and the check after the dialog would fail.
    BoxAnswers boxes;
    const int before = CData::GetInstance()->m_kline.GetFormulaList().size();
    EXPECT_EQ(Run(CString(),
                  [&](Editor& d) {
                      d.SetText(IDC_FE_NAME, u"MYMA");
                      d.SetText(IDC_FE_DESCRIPTION, u"my average");
                      d.SetText(IDC_FE_LINES, u"20;80");
                      Row(d, 1, u"N", u"100", u"1", u"3");
                      d.m_source.SetText(u"avg:ma(close,n);");
                      d.OnOK();
                  }),
              IDOK);
    EXPECT_TRUE(boxes.seen().empty());
    CKLineData& store = CData::GetInstance()->m_kline;
    EXPECT_EQ(static_cast<int>(store.GetFormulaList().size()), before + 1);
    CFormularContent* f = store.FindFormula(u"MYMA");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->m_block.systemFlag, 0);
    EXPECT_EQ(f->m_block.mainChart, 0);
    EXPECT_EQ(f->m_block.paramCount, 1);
    // Typed as N, kept in lower case, as the source writes it.
    EXPECT_EQ(f->m_paramNames[0], u"n");
    EXPECT_EQ(f->m_block.paramDefault[0], 3.0f);
    EXPECT_EQ(f->m_block.hLines[0], 20.0f);
    EXPECT_EQ(f->m_block.hLines[1], 80.0f);
    // Two lines were given, so the third slot has to carry the unset mark and not a height.
    EXPECT_TRUE(IsUnsetLine(f->m_block.hLines[2]));
    EXPECT_EQ(f->m_description, u"my average");
    ASSERT_EQ(f->m_periodValues.size(), 1u);

    // What a chart computes from it: the three-bar average of the closes.
    std::vector<tagKLineBar> bars(5);
    // Closes 10 to 14 on flat bars.
    for (int i = 0; i < 5; ++i) {
        bars[i].close = static_cast<float>(10 + i);
        bars[i].open = bars[i].high = bars[i].low = bars[i].close;
        bars[i].time = 1709596800u + static_cast<uint32_t>(i) * 86400u;
    }
    tagPaneIndicator result;
    ASSERT_TRUE(store.ComputeFormula(u"MYMA", bars.data(), KP_DAY, 0, 5, 0, result));
    ASSERT_EQ(result.lineCount, 1);
    // The mean of 12, 13 and 14, the closes of the last three bars.
    EXPECT_DOUBLE_EQ(result.lines[0].values[4], 13.0);

    // Saved with the library and read back after a restart.
    SetFormulaUserFolderName(u"demo01");
    CFormulaList saved;
    for (CFormularContent* r : store.GetFormulaList()) {
        // The store keeps its own records, and ReplaceFormula takes ownership of what it is given,
        // so the list to be written is filled with copies.
        auto copy = std::make_unique<CFormularContent>();
        copy->CopyFrom(r);
        saved.ReplaceFormula(std::move(copy));
    }
    // The round trip runs through a byte buffer into fresh records, so the source found below can
    // come only from the bytes.
    const std::vector<uint8_t> bytes = WriteFormulaLibraryBytes(saved.GetFormulas(), 2);
    std::vector<std::unique_ptr<CFormularContent>> back;
    ASSERT_TRUE(ReadFormulaLibraryBytes(bytes, back));
    auto it = std::find_if(back.begin(), back.end(), [](auto& r) { return r->m_name == u"MYMA"; });
    ASSERT_NE(it, back.end());
    EXPECT_EQ((*it)->m_source, u"avg:ma(close,n);");
}

// The two filter kinds, which no window of the program opens: one output
// line, no horizontal lines, and in kind 1 nothing for the store.
TEST_F(FormulaEditorTest, FilterKindsTakeOneOutputLineAndKindOneStoresNothing)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        const CString name = mode == 0 ? CString(u"FILTA") : CString(u"FILTB");
        WillFile(name);
        BoxAnswers boxes;
        // Built here and not through Run, which has no argument for the kind.
        Editor dlg;
        dlg.m_nMode = mode;
        dlg.act = [&](Editor& d) {
            d.SetText(IDC_FE_NAME, name);
            // This text would be refused as horizontal lines. That the second test below passes
            // and the dialog closes shows the field is ignored in these kinds.
            d.SetText(IDC_FE_LINES, u"not lines at all");
            // Two output lines, one more than a filter may have.
            d.m_source.SetText(u"a:close>open;b:close<open;");
            d.TestFormula();
            EXPECT_EQ(d.Text(IDC_FE_RESULT), LoadLangText(4920));
            // x is assigned with := and gives no output, which leaves a as the single output line.
            d.m_source.SetText(u"x:=close-open;a:x>0;");
            d.TestFormula();
            EXPECT_EQ(d.m_nErrorPos, -1);
            d.OnOK();
        };
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(boxes.seen().empty());
        CFormularContent* f = CData::GetInstance()->m_kline.FindFormula(name);
        if (mode == 0) {
            EXPECT_NE(f, nullptr);
        } else {
            EXPECT_EQ(f, nullptr);
        }
    }
}

TEST_F(FormulaEditorTest, BuiltInFormulaChangesOnlyWhenSavedAndConfirmed)
{
    // The blanks and the line break around the source are there to show whether the editor writes
    // back its trimmed text without a save.
    auto base = testsupport::Formula(u"SYSF", u"  a:ma(close,n)  \r\n", false, {{u"n", 5.0f}});
    base->m_block.systemFlag = 1;
    base->m_block.paramMax[0] = 100;
    base->m_block.paramMin[0] = 1;
    base->ResetPeriodValues();
    // Slot 3 is the parameter's default for that period. Setting it to 9 makes it differ from the
    // record's 5, so a later rebuild of the values can be seen.
    base->m_periodValues[0].value[3] = 9;
    // The store owns the record from here. The checks below read it again through f after a save,
    // so they depend on the save changing this record in place.
    CFormularContent* f = File(std::move(base));

    // Cancel: nothing changes, not even the trimming the editor shows.
    EXPECT_EQ(Run(u"SYSF",
                  [&](Editor& d) {
                      EXPECT_EQ(d.m_source.GetText(), u"a:ma(close,n)");
                      EXPECT_EQ(d.Text(kFormulaCellIds[0]), u"N");
                      // The record's default of 5 is shown, not the 9 set for the period.
                      EXPECT_EQ(d.Text(kFormulaCellIds[3]), u"5");
                      // The control IDC_FE_MAIN is locked for a built-in formula.
                      EXPECT_FALSE(d.IsControlEnabled(IDC_FE_MAIN));
                      d.m_source.SetText(u"a:ma(close,n)*2");
                      d.OnCancel();
                  }),
              IDCANCEL);
    EXPECT_EQ(f->m_source, u"  a:ma(close,n)  \r\n");

    // The question about a built-in formula answered No: still nothing.
    {
        // 2 is the second button, No. OnOK must then leave the dialog open, which is why OnCancel
        // follows to end it.
        BoxAnswers boxes({2});
        EXPECT_EQ(Run(u"SYSF",
                      [&](Editor& d) {
                          d.m_source.SetText(u"a:ma(close,n)*2");
                          d.OnOK();
                          d.OnCancel();
                      }),
                  IDCANCEL);
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_EQ(boxes.seen()[0], LoadLangText(4716));
        EXPECT_EQ(f->m_source, u"  a:ma(close,n)  \r\n");
    }
    // Yes: saved; the renamed parameter rebuilds the per-period values.
    {
        BoxAnswers boxes({1});
        EXPECT_EQ(Run(u"SYSF",
                      [&](Editor& d) {
                          d.m_source.SetText(u"a:ma(close,m)*2");
                          // The parameter is renamed in its cell as well as in the source;
                          // otherwise m would be an unknown word there.
                          Cell(d, 1, 1, u"M");
                          Cell(d, 1, 4, u"7");
                          d.OnOK();
                      }),
                  IDOK);
        EXPECT_EQ(f->m_source, u"a:ma(close,m)*2");
        EXPECT_EQ(f->m_paramNames[0], u"m");
        EXPECT_EQ(f->m_block.paramDefault[0], 7.0f);
        ASSERT_EQ(f->m_periodValues.size(), 1u);
        // The 9 set above is gone, replaced by the new default.
        EXPECT_EQ(f->m_periodValues[0].value[3], 7.0f);
        // A changed built-in formula stays a built-in one.
        EXPECT_EQ(f->m_block.systemFlag, 1);
    }
}

TEST_F(FormulaEditorTest, RefusedSavesLeaveTheStoreAsItWas)
{
    File(testsupport::Formula(u"TAKEN", u"close", true));
    const size_t before = CData::GetInstance()->m_kline.GetFormulaList().size();
    struct Case
    {
        const char16_t* name;
        const char16_t* source;
        std::vector<int> answers;
        CString box;
    };
    // Each case is refused with exactly one box: a blank name, the name stockfilter, a name of
    // eleven characters, a name already filed, and a source that fails its test.
    const Case cases[] = {
        {u"   ", u"close", {}, LoadLangText(4713)},
        {u"stockfilter", u"close", {}, LoadLangText(4713)},
        {u"ABCDEFGHIJK", u"close", {}, LoadLangText(4750)},
        {u"TAKEN", u"close", {}, CString(u"TAKEN") + LoadLangText(4717)},
        // A failing test asks first; Cancel keeps the dialog open and saves nothing.
        {u"BROKEN", u"a:close+", {2}, LoadLangText(4714)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        BoxAnswers boxes(c.answers);
        // Starts as false, so the check below also fails if the callback never ran.
        bool open = false;
        EXPECT_EQ(Run(CString(),
                      [&](Editor& d) {
                          d.SetText(IDC_FE_NAME, c.name);
                          d.m_source.SetText(c.source);
                          d.OnOK();
                          // Read between OnOK and OnCancel, the one moment that tells a refused
                          // save from a closed dialog.
                          open = d.IsWindowVisible();
                          d.OnCancel();
                      }),
                  IDCANCEL);
        EXPECT_TRUE(open);
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_EQ(boxes.seen()[0], c.box);
    }
    EXPECT_EQ(CData::GetInstance()->m_kline.GetFormulaList().size(), before);
    // Ten characters are a name; a failing formula saves once confirmed.
    WillFile(u"ABCDEFGHIJ");
    // The first button confirms saving although the source lacks a value after the +.
    BoxAnswers boxes({1});
    EXPECT_EQ(Run(CString(),
                  [&](Editor& d) {
                      d.SetText(IDC_FE_NAME, u"abcdefghij");
                      d.m_source.SetText(u"a:close+");
                      d.OnOK();
                  }),
              IDOK);
    // Typed in lower case and looked up in upper case.
    EXPECT_NE(CData::GetInstance()->m_kline.FindFormula(u"ABCDEFGHIJ"), nullptr);
}

TEST_F(FormulaEditorTest, ProtectedSourceIsNeverShownAndCannotBeSaved)
{
    auto p = testsupport::Formula(u"LOCKED", u"a:close", false);
    // A text here is what marks the record as protected; its source stays in the record.
    p->m_readOnlyText = u"x";
    CFormularContent* f = File(std::move(p));
    // The hook keeps a message box from waiting for a user in the offscreen run.
    BoxAnswers boxes;
    EXPECT_EQ(Run(u"LOCKED",
                  [&](Editor& d) {
                      EXPECT_TRUE(d.m_source.GetText().IsEmpty());
                      d.OnOK();
                      // OnOK must not close the dialog, so the cancel below is what ends it.
                      EXPECT_TRUE(d.IsWindowVisible());
                      d.OnCancel();
                  }),
              IDCANCEL);
    EXPECT_EQ(f->m_source, u"a:close");
}

// The source's colours: on the white skin the classes' colours meant for a
// light box; on the black skin's dark box each class in a colour of its own
// that reads on the box's ground.
TEST_F(FormulaEditorTest, SourceIsColouredAsTypedWithoutTouchingTheUndoHistory)
{
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    // The habit object is shared by the whole program, so the theme found here is put back at the
    // end.
    const int theme = habit->GetTheme();
    for (const int skin : {1, 0}) {
        SCOPED_TRACE(skin ? "white skin" : "black skin");
        habit->SetTheme(skin);
        // Read after SetTheme, since the ground differs between the skins.
        const COLORREF ground = CColorManager::GetInstance()->GetColor(48);
        EXPECT_EQ(Run(CString(),
                      [&](Editor& d) {
                          auto* edit = qobject_cast<QTextEdit*>(d.m_source.GetWidget());
                          ASSERT_NE(edit, nullptr);
                          edit->setFocus();
                          d.m_source.SetText(CString());
                          // SetText may leave steps of its own; clearing them makes the two
                          // insertions below the whole history.
                          edit->document()->clearUndoRedoStacks();
                          QTextCursor c = edit->textCursor();
                          c.insertText(QStringLiteral("a:=12+close;"));
                          c.insertText(QStringLiteral("b:a"));
                          // The offsets into "a:=12+close;": a is at 0, := at 1, 12 at 3 and close
                          // at 6.
                          const COLORREF defined = d.m_source.GetColourAt(0), op = d.m_source.GetColourAt(1),
                                         number = d.m_source.GetColourAt(3), name = d.m_source.GetColourAt(6);
                          if (skin == 1) {
                              EXPECT_EQ(defined, RGB(120, 0, 0)); // a where it is defined
                              EXPECT_EQ(op, RGB(0, 150, 0)); // :=
                              EXPECT_EQ(number, RGB(0, 0, 255)); // 12
                              EXPECT_EQ(name, RGB(255, 0, 0)); // close
                          } else {
                              // Luma runs from 0 to 255. A gap of more than 90 is demanded either
                              // way, so the test does not fix the colours themselves.
                              for (const COLORREF colour : {defined, op, number, name})
                                  EXPECT_GT(std::abs(Luma(colour) - Luma(ground)), 90) << std::hex << colour;
                              // A set drops duplicates, so a size of 4 means the four colours
                              // differ from one another.
                              EXPECT_EQ(std::set<COLORREF>({defined, op, number, name}).size(), 4u);
                          }
                          // The first insertion is 12 characters long, so b is at 12, its colon at
                          // 13 and a at 14. A defined name in use takes the same colour as close.
                          EXPECT_EQ(d.m_source.GetColourAt(14), name); // a where it is used
                          // Two typing steps, no colouring steps: two undos empty the text.
                          edit->undo();
                          edit->undo();
                          EXPECT_TRUE(d.m_source.GetText().IsEmpty());
                          // Colouring recorded as an edit would leave further steps to undo here.
                          EXPECT_FALSE(edit->document()->isUndoAvailable());

                          // A parameter name the engine refuses shows in the result line, no box.
                          BoxAnswers boxes;
                          Row(d, 1, u"CLOSE", u"10", u"1", u"5");
                          d.TestFormula();
                          // The result line is read after this change, so it shows what the line
                          // says once the text has changed and not just the outcome of
                          // TestFormula.
                          d.m_source.SetText(u"a:1");
                          EXPECT_TRUE(boxes.seen().empty());
                          EXPECT_EQ(d.Text(IDC_FE_RESULT), LoadLangText(4718));
                          d.OnCancel();
                      }),
                  IDCANCEL);
    }
    habit->SetTheme(theme);
}

} // namespace
