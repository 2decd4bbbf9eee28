// The indicator parameter dialog and the usable-period dialog, run modally
// offscreen on formulas of the store.
#include "FormulaDlgTestUtil.h"

#include "core/LangPublic.h"
#include "formuladlg/FormulaDialogs.h"
#include "formuladlg/FormulaParamDlg.h"
#include "marketdata/KLineData.h"

#include <QCheckBox>

namespace {

using formuladlgtest::BoxAnswers;
using formuladlgtest::ModalRun;

// The parameter tests file a formula in the store, then open the dialog on it through Run, whose
// callback plays the user while the modal loop is running. The effect is checked in three places:
// the result of DoModal, the texts of the message boxes that BoxAnswers answered and kept, and the
// formula itself. An accepted value lands either in the per-period slots of m_periodValues or in
// paramDefault, depending on the mode the dialog was opened in. The usable-period test drives its
// dialog directly, with a byte array in place of a formula.
class FormulaParamDlgTest : public formuladlgtest::FormulaDialogFixture
{
protected:
    // A formula with two parameters, 1..100 default 10 and 2..50 default 20,
    // whose per-period values are all their defaults.
    CFormularContent* TwoParams(const char16_t* name)
    {
        // The order of this list fixes the indexes used in all the tests: n is parameter 0 and m
        // is parameter 1, in the bounds, in m_periodValues and in kParamEditIds.
        auto f = testsupport::Formula(name, u"a:ma(close,n);b:ma(close,m)", false, {{u"n", 10.0f}, {u"m", 20.0f}});
        f->m_block.paramMax[0] = 100;
        f->m_block.paramMin[0] = 1;
        f->m_block.paramMax[1] = 50;
        f->m_block.paramMin[1] = 2;
        // Fills the period slots from the defaults, so that untouched slots read 10 and 20. It has
        // to come before File, which takes f over.
        f->ResetPeriodValues();
        return File(std::move(f));
    }
    using Dlg = ModalRun<CKlineDlgChangeIndexParam>;
    // The dialog finds its formula by name, so the formula must be filed first. The dialog is gone
    // when this returns, so a test that needs its caption or state has to copy it out inside act.
    INT_PTR Run(const char16_t* name, int period, int defaultsMode, std::function<void(Dlg&)> act)
    {
        Dlg dlg;
        dlg.m_strName = name;
        dlg.m_nPeriodCode = period;
        dlg.m_nDefaultsMode = defaultsMode;
        dlg.act = std::move(act);
        return dlg.DoModal();
    }
};

TEST_F(FormulaParamDlgTest, OneChartPeriodOrAllPeriodsTakeTheValues)
{
    CFormularContent* f = TwoParams(u"PTWO");
    CString caption;
    // A one-hour chart, the check box clear: only the hour's slot (5) changes.
    EXPECT_EQ(Run(u"PTWO", KP_HOUR, 0,
                  [&](Dlg& d) {
                      EXPECT_EQ(d.Text(static_cast<int>(kParamEditIds[0])), u"10");
                      EXPECT_EQ(d.Text(static_cast<int>(kParamLabelIds[1])), u"m");
                      EXPECT_TRUE(d.IsAllPeriodsShown());
                      d.GetWindowText(caption);
                      d.SetText(static_cast<int>(kParamEditIds[0]), u"12");
                      d.OnOK();
                  }),
              IDOK);
    EXPECT_EQ(caption, CString(u"PTWO") + LoadLangText(4747) + LoadLangText(49008));
    for (int s = 0; s < 16; ++s) EXPECT_EQ(f->m_periodValues[0].value[s], s == 5 ? 12.0f : 10.0f) << "slot " << s;
    // Saving for a period leaves the parameter's default alone: slot 5 now holds 12 while the
    // default is still 10.
    EXPECT_EQ(f->m_block.paramDefault[0], 10.0f);
    // The check box ticked: all sixteen slots.
    EXPECT_EQ(Run(u"PTWO", KP_DAY, 0,
                  [&](Dlg& d) {
                      d.SetAllPeriods(true);
                      // A fraction within 2..50 is accepted. 7.5 is exact as a float, so the slots
                      // can be compared for equality.
                      d.SetText(static_cast<int>(kParamEditIds[1]), u"7.5");
                      d.OnOK();
                  }),
              IDOK);
    for (int s = 0; s < 16; ++s) EXPECT_EQ(f->m_periodValues[1].value[s], 7.5f) << "slot " << s;
    // Restore defaults with all periods brings every slot back.
    EXPECT_EQ(Run(u"PTWO", KP_DAY, 0,
                  [&](Dlg& d) {
                      d.SetAllPeriods(true);
                      d.RestoreDefaults();
                      EXPECT_EQ(d.Text(static_cast<int>(kParamEditIds[1])), u"20");
                      // Cancelling does not undo the restore: RestoreDefaults has already written
                      // to the formula, so the slots read 20 although the run ends in IDCANCEL.
                      d.OnCancel();
                  }),
              IDCANCEL);
    for (int s = 0; s < 16; ++s) EXPECT_EQ(f->m_periodValues[1].value[s], 20.0f) << "slot " << s;
}

TEST_F(FormulaParamDlgTest, TimeSharingChartChangesTheDefaults)
{
    CFormularContent* f = TwoParams(u"PDEF");
    CString caption;
    // The last number, 1, opens the dialog on the defaults, which belong to no single period, so
    // the check box for all periods is not shown.
    EXPECT_EQ(Run(u"PDEF", KP_MIN1, 1,
                  [&](Dlg& d) {
                      EXPECT_FALSE(d.IsAllPeriodsShown());
                      d.GetWindowText(caption);
                      d.SetText(static_cast<int>(kParamEditIds[0]), u"30");
                      d.OnOK();
                  }),
              IDOK);
    EXPECT_EQ(caption.Right(LoadLangText(50229).GetLength() + 1), LoadLangText(50229) + u")");
    EXPECT_EQ(f->m_block.paramDefault[0], 30.0f);
    // Period values filled from the old default do not follow the new one.
    EXPECT_EQ(f->m_periodValues[0].value[0], 10.0f);
}

TEST_F(FormulaParamDlgTest, OutOfRangeValueIsEditedAgainOrTakesTheBound)
{
    CFormularContent* f = TwoParams(u"PRANGE");
    {
        // Yes: the dialog stays with the value to edit, nothing is stored.
        BoxAnswers boxes({1});
        bool stayed = false;
        EXPECT_EQ(Run(u"PRANGE", KP_DAY, 0,
                      [&](Dlg& d) {
                          d.SetText(static_cast<int>(kParamEditIds[0]), u"120");
                          d.OnOK();
                          // Read between the two calls, because OnCancel closes the dialog.
                          stayed = d.IsWindowVisible();
                          // The refused OnOK leaves the modal loop running; without this call
                          // DoModal would not return.
                          d.OnCancel();
                      }),
                  IDCANCEL);
        EXPECT_TRUE(stayed);
        ASSERT_EQ(boxes.seen().size(), 1u);
        // The message counts parameters from one, so index 0 is named "1".
        EXPECT_EQ(boxes.seen()[0], LoadLangText(4758) + u"1" + LoadLangText(4759));
        EXPECT_EQ(f->m_periodValues[0].value[8], 10.0f);
    }
    {
        // No: the maximum and the minimum are stored instead.
        BoxAnswers boxes({2, 2});
        // There is one answer for each row out of range: 120 is above 100 and becomes 100, -3 is
        // below 2 and becomes 2. Slot 8 is the day's.
        EXPECT_EQ(Run(u"PRANGE", KP_DAY, 0,
                      [&](Dlg& d) {
                          d.SetText(static_cast<int>(kParamEditIds[0]), u"120");
                          d.SetText(static_cast<int>(kParamEditIds[1]), u"-3");
                          d.OnOK();
                      }),
                  IDOK);
        EXPECT_EQ(f->m_periodValues[0].value[8], 100.0f);
        EXPECT_EQ(f->m_periodValues[1].value[8], 2.0f);
    }
}

TEST_F(FormulaParamDlgTest, PastedTextThatIsNoNumberIsRefused)
{
    CFormularContent* f = TwoParams(u"PPASTE");
    // The whole text has to be a plain number: a reader that stopped at the first odd character
    // would take 12 from "12a", which lies within 2..50.
    for (const char16_t* text : {u"1.2.3", u"+-", u"", u"1e5", u"12a"}) {
        BoxAnswers boxes;
        EXPECT_EQ(Run(u"PPASTE", KP_DAY, 0,
                      [&](Dlg& d) {
                          d.SetText(static_cast<int>(kParamEditIds[1]), text);
                          // Valid and different from the stored 10, so a row stored before the
                          // other one was checked would show.
                          d.SetText(static_cast<int>(kParamEditIds[0]), u"11");
                          d.OnOK();
                          d.OnCancel();
                      }),
                  IDCANCEL)
            << CString(text).ToUtf8();
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_EQ(boxes.seen()[0], LoadLangText(4912));
        // The valid row before it is not stored either.
        EXPECT_EQ(f->m_periodValues[0].value[8], 10.0f);
    }
}

TEST_F(FormulaParamDlgTest, FormulaWithoutParametersClosesAtOnce)
{
    File(testsupport::Formula(u"PNONE", u"close", true));
    BoxAnswers boxes;
    bool acted = false;
    // The result is 0, neither IDOK nor IDCANCEL, and the callback never runs.
    EXPECT_EQ(Run(u"PNONE", KP_DAY, 0, [&](Dlg&) { acted = true; }), 0);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0], CString(u"PNONE") + LoadLangText(4710));
    EXPECT_FALSE(acted);
}

TEST_F(FormulaParamDlgTest, UsablePeriodsRefuseNoneAndReturnTheBoxes)
{
    using P = ModalRun<CKlineDlgCanUsedPeriod>;
    BYTE periods[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    BoxAnswers boxes;
    P dlg;
    // Has to precede DoModal, as the boxes start out from these bytes.
    dlg.SetPeriods(periods);
    dlg.act = [&](P& d) {
        auto box = [&](int i) {
            return qobject_cast<QCheckBox*>(d.GetDlgItem(static_cast<int>(kUsablePeriodIds[i]))->GetWidget());
        };
        for (int i = 0; i < kUsablePeriodCount; ++i) EXPECT_TRUE(box(i)->isChecked()) << i;
        for (int i = 0; i < kUsablePeriodCount; ++i) box(i)->setChecked(false);
        // With no box ticked, OK shows a message and the dialog stays open for the second try.
        d.OnOK();
        EXPECT_TRUE(d.IsWindowVisible());
        box(11)->setChecked(true); // the month only
        d.OnOK();
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Two calls of OnOK but one message: the second, with a box ticked, was accepted.
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0], LoadLangText(4709));
    // Writes into the array that was passed in, where every byte is still 1, so both cleared and
    // untouched bytes can be told apart.
    dlg.GetPeriods(periods);
    for (int i = 0; i < kUsablePeriodCount; ++i) EXPECT_EQ(periods[i], i == 11 ? 1 : 0) << i;
    EXPECT_EQ(periods[14], 1); // bytes beyond the dialog's keep their value
}

} // namespace
