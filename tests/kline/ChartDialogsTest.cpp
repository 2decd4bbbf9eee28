// The chart's small dialogs run modally offscreen: what they show when they
// open, and what OK and Cancel leave behind.
#include "core/Config.h"
#include "core/LangPublic.h"
#include "kline/ChartDialogs.h"
#include "marketdata/Dict.h"
#include "marketdata/KLineData.h"
#include "support/TestSupport.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs a dialog of type D modally; `act` runs inside the modal loop once the
// dialog has initialised and shows.
template <class D>
class ModalRun : public D
{
public:
    using D::D;
    // Called once, from the modal loop, with the dialog itself. A test's callback has to end the
    // dialog through OnOK or EndDialog, otherwise DoModal does not return.
    std::function<void(ModalRun&)> act;
    BOOL OnInitDialog() override
    {
        // The base class initialises first, so the callback finds the controls already filled with
        // their opening values.
        const BOOL r = D::OnInitDialog();
        // A zero timer fires only when events are processed again, after this function has
        // returned. Calling act directly would press OK before the dialog has finished
        // initialising.
        QTimer::singleShot(0, [this] {
            testsupport::WaitUntil([this] { return this->IsWindowVisible() != FALSE; });
            if (act) act(*this);
        });
        return r;
    }
    // Gives an empty string when no control has the id, so a missing control reads the same as an
    // empty edit.
    CString Text(int id)
    {
        CString t;
        if (CWnd* w = this->GetDlgItem(id)) w->GetWindowText(t);
        return t;
    }
    void SetText(int id, const char16_t* text)
    {
        if (CWnd* w = this->GetDlgItem(id)) w->SetWindowText(text);
    }
};

// The configuration is a singleton shared by the whole test program, so the fixture saves the
// three custom periods and puts them back after each test, even a failed one.
class ChartDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLangPublic::GetInstance()->Init();
        saved[0] = CConfig::GetInstance()->m_nCustomPeriod[0];
        saved[1] = CConfig::GetInstance()->m_nCustomPeriod[1];
        saved[2] = CConfig::GetInstance()->m_nCustomPeriod[2];
    }
    void TearDown() override
    {
        for (int i = 0; i < 3; ++i) CConfig::GetInstance()->m_nCustomPeriod[i] = saved[i];
    }
    testsupport::TempAppFolder folder;
    int32_t saved[3] = {};
};

// ---- custom period ----

TEST_F(ChartDialogsTest, CustomPeriodUnitsPresetAndCheckTheirRange)
{
    // unit also indexes the presets table below, so it must stay within 0 to 2. period is compared
    // only for accepted rows.
    struct Case
    {
        int unit;
        const char16_t* number;
        bool accepted;
        int period;
    };
    // Hours are tested on both sides of their limit (4 passes, 5 does not) and days likewise (120
    // and 121). Zero is refused for every unit, and so are non-numeric and empty text.
    const Case cases[] = {{1, u"4", true, KP_NHOUR},    {1, u"5", false, 0},        {2, u"120", true, KP_NDAY},
                          {2, u"121", false, 0},        {0, u"0", false, 0},        {1, u"0", false, 0},
                          {2, u"0", false, 0},          {0, u"60", true, KP_NMIN}, {0, u"x1", false, 0},
                          {0, u"", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit);
        // Reset for each case, because an accepted run writes its number here. 8, 5 and 2 differ
        // from the presets 10, 2 and 5, so a preset taken from the configuration would be noticed.
        CConfig::GetInstance()->m_nCustomPeriod[0] = 8;
        CConfig::GetInstance()->m_nCustomPeriod[1] = 5;
        CConfig::GetInstance()->m_nCustomPeriod[2] = 2;
        ModalRun<CRenYiZhouqi> dlg;
        int refusals = 0;
        CString preset, opening;
        dlg.m_onRangeError = [&](const CString& msg) {
            ++refusals;
            EXPECT_FALSE(msg.IsEmpty());
        };
        dlg.act = [&](ModalRun<CRenYiZhouqi>& d) {
            opening = d.Text(IDC_CUSTOM_NUMBER);
            // 33 is no unit's preset, so finding a preset afterwards proves that SelectUnit
            // replaced the typed text.
            d.SetText(IDC_CUSTOM_NUMBER, u"33");
            d.SelectUnit(c.unit);
            preset = d.Text(IDC_CUSTOM_NUMBER);
            d.SetText(IDC_CUSTOM_NUMBER, c.number);
            d.OnOK();
            // A refused OK leaves the modal loop running, so the callback closes the dialog
            // itself. That is why refused cases expect IDCANCEL from DoModal.
            if (!c.accepted) {
                EXPECT_TRUE(d.IsModalRunning());
                d.EndDialog(IDCANCEL);
            }
        };
        const INT_PTR r = dlg.DoModal();
        EXPECT_EQ(opening, CString(u"10"));
        // Choosing a unit presets its number over what was typed.
        const char16_t* presets[3] = {u"10", u"2", u"5"};
        EXPECT_EQ(preset, CString(presets[c.unit]));
        EXPECT_EQ(r, c.accepted ? IDOK : IDCANCEL);
        EXPECT_EQ(refusals, c.accepted ? 0 : 1);
        const int32_t* m = CConfig::GetInstance()->m_nCustomPeriod;
        if (c.accepted) {
            EXPECT_EQ(dlg.m_nPeriod, c.period);
            // For unit 1 with "4", the period is KP_NHOUR and its stored multiple must be 4.
            EXPECT_EQ(*CustomMultipleOf(c.period), WToI(CString(c.number)));
        } else {
            // A refused or cancelled dialog leaves the configuration alone.
            EXPECT_EQ(m[0], 8);
            EXPECT_EQ(m[1], 5);
            EXPECT_EQ(m[2], 2);
        }
    }
}

// ---- reference lines ----

TEST(ReferencePriceTest, EntriesAreParsedOrDropped)
{
    struct Case
    {
        const char16_t* text;
        bool ok;
        float value;
    };
    // Parsing stops at a second point, so "1.2.3" gives 1.2. A lone "." counts as zero, but "-."
    // is refused, as are a plus sign, an exponent and trailing letters.
    const Case cases[] = {{u"  1850.5 ", true, 1850.5f}, {u"1.2.3", true, 1.2f},  {u".", true, 0.f},
                          {u"---", false, 0},            {u"1e5", false, 0},      {u"12a", false, 0},
                          {u"", false, 0},               {u"   ", false, 0},      {u"+5", false, 0},
                          {u"-3.5", true, -3.5f},        {u"-", false, 0},        {u"--3", false, 0},
                          {u"-.", false, 0},             {u"0", true, 0.f}};
    for (const Case& c : cases) {
        // No row expects -999, so an accepted entry that leaves v unwritten fails the comparison.
        float v = -999;
        EXPECT_EQ(ParseReferencePrice(CString(c.text), v), c.ok) << CString(c.text).ToUtf8();
        if (c.ok) {
            EXPECT_FLOAT_EQ(v, c.value) << CString(c.text).ToUtf8();
        }
    }
}

TEST_F(ChartDialogsTest, ReferenceLinesShowTheFirstEightAndReturnTheEditsInOrder)
{
    ModalRun<CReferenceLineDlg> dlg;
    // Ten prices for eight edits: 8 and 9 have no edit to appear in, and OK does not return them
    // either.
    dlg.m_prices = {0.f, 1.5f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f};
    std::vector<CString> shown;
    dlg.act = [&](ModalRun<CReferenceLineDlg>& d) {
        for (int i = 0; i < kReferenceLineEdits; ++i) shown.push_back(d.Text(int(IDC_REFERENCE_FIRST) + i));
        // The edits have consecutive ids, so these three held 2, 3 and 4. The spaces around -12.25
        // must be trimmed before parsing.
        d.SetText(IDC_REFERENCE_FIRST + 2, u"");
        d.SetText(IDC_REFERENCE_FIRST + 3, u" -12.25 ");
        d.SetText(IDC_REFERENCE_FIRST + 4, u"abc");
        d.OnOK();
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Stops the test here on a wrong count, before shown[7] could be read out of range.
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown[0], CString(u"---")); // a zero price
    EXPECT_EQ(shown[1], CString(u"1.500"));
    EXPECT_EQ(shown[7], CString(u"7.000"));
    // Zero dropped, the emptied and the bad edits skipped, the rest in order.
    EXPECT_EQ(dlg.m_prices, (std::vector<float>{1.5f, -12.25f, 5.f, 6.f, 7.f}));
}

TEST_F(ChartDialogsTest, ReferenceLinesCancelAndEmptyOk)
{
    ModalRun<CReferenceLineDlg> cancel;
    cancel.m_prices = {4.f};
    cancel.act = [](ModalRun<CReferenceLineDlg>& d) {
        // The typed 9 must not reach m_prices, which still holds 4 after Cancel.
        d.SetText(IDC_REFERENCE_FIRST, u"9");
        d.EndDialog(IDCANCEL);
    };
    EXPECT_EQ(cancel.DoModal(), IDCANCEL);
    EXPECT_EQ(cancel.m_prices, std::vector<float>{4.f});

    // With no prices to begin with, OK on untouched edits gives an empty list, not a row of zeros.
    ModalRun<CReferenceLineDlg> empty;
    empty.act = [](ModalRun<CReferenceLineDlg>& d) { d.OnOK(); };
    EXPECT_EQ(empty.DoModal(), IDOK);
    EXPECT_TRUE(empty.m_prices.empty());
}

// ---- text annotation ----

TEST_F(ChartDialogsTest, TextDialogKeepsFontAndColourUnlessTheChooserConfirms)
{
    LOGFONTW font{};
    font.lfHeight = -12;
    font.lfFaceName[0] = u'A';

    ModalRun<CInputText> plain;
    plain.m_font = font;
    plain.act = [](ModalRun<CInputText>& d) {
        d.SetText(IDC_INPUT_TEXT, u"note");
        d.OnOK();
    };
    EXPECT_EQ(plain.DoModal(), IDOK);
    EXPECT_EQ(plain.m_strText, CString(u"note"));
    // The test never sets a colour, so this checks the default red.
    EXPECT_EQ(plain.m_crText, RGB(255, 0, 0));
    EXPECT_EQ(plain.m_font.lfHeight, -12);

    // A cancelled chooser keeps both; a confirmed one takes both; Cancel of
    // the dialog leaves the opener's text.
    ModalRun<CInputText> chooser;
    chooser.m_strText = u"old";
    chooser.m_font = font;
    int calls = 0;
    // Stands in for the font chooser. The first call changes both arguments and then returns
    // false, so the dialog may copy them back only on true.
    chooser.m_chooseFont = [&](LOGFONTW& f, COLORREF& c) {
        if (++calls == 1) {
            f.lfHeight = -40;
            c = RGB(1, 2, 3);
            return false;
        }
        f.lfHeight = -20;
        f.lfUnderline = 1;
        c = RGB(0, 0, 255);
        return true;
    };
    chooser.act = [](ModalRun<CInputText>& d) {
        EXPECT_EQ(d.Text(IDC_INPUT_TEXT), CString(u"old"));
        d.ChooseFont();
        EXPECT_EQ(d.m_font.lfHeight, -12);
        EXPECT_EQ(d.m_crText, RGB(255, 0, 0));
        // The second call goes through the button's command instead of the method, which also
        // checks that the button is wired to the chooser.
        d.SendMessage(WM_COMMAND, IDC_INPUT_FONT, 0);
        d.SetText(IDC_INPUT_TEXT, u"changed");
        d.EndDialog(IDCANCEL);
    };
    EXPECT_EQ(chooser.DoModal(), IDCANCEL);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(chooser.m_strText, CString(u"old"));
    // Cancel discards only the text; the font and colour confirmed in the chooser stay in the
    // members.
    EXPECT_EQ(chooser.m_font.lfHeight, -20);
    EXPECT_EQ(chooser.m_font.lfUnderline, 1);
    EXPECT_EQ(chooser.m_crText, RGB(0, 0, 255));
}

} // namespace
