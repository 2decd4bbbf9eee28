/*
 * Exercises IBaseSkinDialog through a small dialog built from an in-memory template: its painted
 * frame, ways of closing, caption drag, modeless hiding and spin edit drawing. RunModal stores an
 * action in the dialog, OnInitDialog queues it on a timer, and it runs inside the modal loop once
 * the dialog is visible. Mouse and key events are sent straight to the widgets, at positions that
 * rely on the 300 px width the template yields. StepEditValue is tested apart, on a plain edit
 * without the skin resources.
 */
#include "widgets/SkinControls.h"
#include "widgets/SkinDialog.h"
#include "support/TestSupport.h"
#include "WidgetTestUtil.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace widgettest;

using testsupport::WaitUntil;

namespace {

// Ties the template to the constructor of TestSkinDialog and to the modeless Create calls, so all
// of them must use the same number.
constexpr UINT kTestDialog = 9001;
// Sizes are in dialog units, a quarter of the base width and an eighth of the base height. With a
// base of 6 x 13 px, 200 * 6 / 4 = 300 and 120 * 13 / 8 = 195. Other values here would move the
// pixel positions the tests sample.
const DialogTemplate kTemplate{
    kTestDialog,
    200,
    120,
    u"Order",
    8,
    false,
    {{1001, u"EDIT", 20, 40, 60, 12, 0, u"1.5"}, {1002, u"BUTTON", 100, 40, 50, 14, 0, u"Go"}}};
RAVN5_DIALOG_TEMPLATE(kTemplate);

class TestSkinDialog : public IBaseSkinDialog
{
public:
    TestSkinDialog() : IBaseSkinDialog(kTestDialog) {}
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 1001, m_strValue); }
    // Differs from the template's "1.5" on purpose of the check: an edit showing 2.25 proves that
    // the data exchange ran.
    CString m_strValue = u"2.25";
    std::function<void(TestSkinDialog&)> m_onShown;
    BOOL OnInitDialog() override
    {
        IBaseSkinDialog::OnInitDialog();
        // The zero timer delays the action until the message loop runs; called directly, it would
        // act on a dialog still being initialised. Modeless tests leave m_onShown empty, so
        // nothing is queued for them.
        if (m_onShown) QTimer::singleShot(0, [this] { m_onShown(*this); });
        return TRUE;
    }
};

class SkinDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { LoadSkinResources(); }
    void TearDown() override { ReleaseSkinResources(); }
    testsupport::TempAppFolder m_home;
};

// Runs the dialog modally; `act` runs inside the modal loop once the dialog shows.
INT_PTR RunModal(TestSkinDialog& dlg, std::function<void(TestSkinDialog&)> act)
{
    // `act` is copied into the stored callback, which runs later from the timer. It should end the
    // dialog, since DoModal blocks until then.
    dlg.m_onShown = [act](TestSkinDialog& d) {
        ASSERT_TRUE(WaitUntil([&] { return d.IsWindowVisible(); }));
        act(d);
    };
    return dlg.DoModal();
}

TEST_F(SkinDialogTest, ShowsItsSkinnedFrameAndTheTemplateControls)
{
    TestSkinDialog dlg;
    QImage picture;
    CString editText;
    bool haveButton = false;
    // Picture and texts are taken before EndDialog, while the controls still exist. The 77 only
    // has to come back unchanged from DoModal.
    const INT_PTR r = RunModal(dlg, [&](TestSkinDialog& d) {
        picture = Grab(d.GetWidget());
        d.GetDlgItem(1001)->GetWindowText(editText);
        haveButton = d.GetDlgItem(1002) != nullptr;
        d.EndDialog(77);
    });
    EXPECT_EQ(r, 77);
    ASSERT_FALSE(picture.isNull());
    // Template size in dialog units: 200 x 120 -> 300 x 195 pixels.
    EXPECT_EQ(picture.width(), 300);
    EXPECT_EQ(picture.height(), 195);
    EXPECT_EQ(Pixel(picture, 0, 100), RGB(0, 0, 0)); // black outline
    // COLORREF literals read 0xBBGGRR, so 0xA54932 is red 0x32, green 0x49, blue 0xA5.
    EXPECT_EQ(Pixel(picture, 150, 12), COLORREF(0xA54932)); // caption strip (no text there)
    EXPECT_EQ(Pixel(picture, 3, 30), COLORREF(0xC7D0D4)); // background
    EXPECT_EQ(Pixel(picture, 20, 170), RGB(0, 0, 0)); // inner panel
    // The close button's normal face: white mask left transparent, the cross drawn light.
    EXPECT_EQ(Pixel(picture, 300 - 20 + 1, 3 + 1), COLORREF(0xA54932));
    // Data exchange put the member into the edit at the initialisation.
    EXPECT_EQ(editText, CString(u"2.25"));
    EXPECT_TRUE(haveButton);
}

TEST_F(SkinDialogTest, EndsWithTheCloseButtonEscAndEnter)
{
    {
        TestSkinDialog dlg;
        const INT_PTR r = RunModal(dlg, [](TestSkinDialog& d) {
            QWidget* w = d.GetWidget();
            // The point (288, 10) lies on the close button, which begins 20 px from the right
            // edge. Hover part 0 stands for this button.
            const QPoint close(300 - 12, 10);
            // Pressed on the close button, released outside: nothing happens.
            Move(w, close);
            EXPECT_EQ(d.m_nHoverPart, 0);
            Press(w, close);
            EXPECT_EQ(d.m_bPressed, 1);
            Move(w, QPoint(150, 100), Qt::LeftButton);
            Release(w, QPoint(150, 100));
            EXPECT_TRUE(d.IsModalRunning());
            // Pressed and released on it: the dialog ends.
            Move(w, close);
            Press(w, close);
            Release(w, close);
        });
        EXPECT_EQ(r, IDCANCEL);
    }
    {
        TestSkinDialog dlg;
        // Esc goes to the edit rather than to the dialog, so this also covers a key pressed while
        // a child control has it.
        const INT_PTR r = RunModal(
            dlg, [](TestSkinDialog& d) { Key(d.GetDlgItem(1001)->GetWidget(), QEvent::KeyPress, Qt::Key_Escape); });
        EXPECT_EQ(r, IDCANCEL);
    }
    {
        TestSkinDialog dlg;
        const INT_PTR r = RunModal(dlg, [](TestSkinDialog& d) {
            d.GetDlgItem(1001)->SetWindowText(u"3.5");
            Key(d.GetWidget(), QEvent::KeyPress, Qt::Key_Return);
        });
        EXPECT_EQ(r, IDOK);
        // OK took the edit's text into the member.
        EXPECT_EQ(dlg.m_strValue, CString(u"3.5"));
    }
}

TEST_F(SkinDialogTest, DragsByTheCaptionButNotByTheCloseButton)
{
    TestSkinDialog dlg;
    CRect before, afterDrag, afterClosePress;
    RunModal(dlg, [&](TestSkinDialog& d) {
        QWidget* w = d.GetWidget();
        d.GetWindowRect(&before);
        // Positions are relative to the window. Moving from (50, 10) to (80, 30) shifts the window
        // by 30 and 20, after which the pointer is over (50, 10) again.
        Press(w, QPoint(50, 10));
        Move(w, QPoint(80, 30), Qt::LeftButton);
        // The window followed the pointer: the pointer is over the point of
        // the window it was pressed on, and it is let go there.
        Release(w, QPoint(50, 10));
        d.GetWindowRect(&afterDrag);
        // A press on the close button does not drag.
        Move(w, QPoint(300 - 12, 10));
        Press(w, QPoint(300 - 12, 10));
        // The same kind of move, but started on the close button, must leave the window where the
        // first drag put it.
        Move(w, QPoint(200, 60), Qt::LeftButton);
        d.GetWindowRect(&afterClosePress);
        Release(w, QPoint(200, 60));
        d.EndDialog(0);
    });
    EXPECT_EQ(afterDrag.left - before.left, 30);
    EXPECT_EQ(afterDrag.top - before.top, 20);
    EXPECT_EQ(afterClosePress.TopLeft(), afterDrag.TopLeft());
}

TEST_F(SkinDialogTest, AModelessDialogHidesOnTheCloseButton)
{
    TestSkinDialog dlg;
    ASSERT_TRUE(dlg.Create(kTestDialog));
    QWidget* w = dlg.GetWidget();
    ASSERT_TRUE(dlg.IsWindowVisible());
    Move(w, QPoint(300 - 12, 10));
    Press(w, QPoint(300 - 12, 10));
    Release(w, QPoint(300 - 12, 10));
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_TRUE(IsWindow(dlg.GetSafeHwnd())); // hidden, not destroyed
    // The close button only hid the window, so the test has to destroy it itself.
    dlg.DestroyWindow();
}

TEST(StepEditValueTest, StepsAsTheRulesSay)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 100, 40), u"", false));
    CEdit edit;
    ASSERT_TRUE(edit.Create(0, CRect(0, 0, 80, 20), &parent, 5));
    struct Case
    {
        const char16_t* in;
        BOOL up;
        int decimals;
        double step;
        const char16_t* out;
    };
    // Stepping down from 0 or from an empty text leaves the edit empty, while stepping up from
    // empty starts at zero, not at one step. Other values may pass below zero: 0.5 - 1.0 gives
    // -0.50. The result is written with the given number of decimals, so 1.25 + 0.01 with three
    // becomes 1.260.
    const Case cases[] = {
        {u"0.5", FALSE, 2, 1.0, u"-0.50"}, {u"0", FALSE, 2, 1.0, u""},   {u"", TRUE, 2, 1.0, u"0.00"},
        {u"", FALSE, 2, 1.0, u""},         {u"0", TRUE, 1, 0.5, u"0.5"}, {u"1.25", TRUE, 3, 0.01, u"1.260"},
    };
    for (const Case& c : cases) {
        edit.SetWindowText(c.in);
        StepEditValue(&edit, c.up, c.decimals, c.step);
        EXPECT_EQ(edit.GetWindowTextString(), CString(c.out)) << CString(c.in).ToUtf8() << " up=" << c.up;
    }
}

TEST_F(SkinDialogTest, ADisabledSpinEditIsGreyWithBothArrowsPressed)
{
    TestSkinDialog dlg;
    ASSERT_TRUE(dlg.Create(kTestDialog));
    CWnd* edit = dlg.GetDlgItem(1001);
    // The bitmap is declared before the DC, so it is destroyed after the DC it is selected into.
    CBitmap bmp;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    bmp.CreateCompatibleBitmap(&dc, 300, 200);
    dc.SelectObject(&bmp);
    CRect r;
    // The edit's corner is converted from screen to dialog client coordinates, because the drawing
    // and the sampled pixels use the dialog's origin.
    edit->GetWindowRect(&r);
    CPoint tl(r.left, r.top);
    dlg.ScreenToClient(&tl);
    IBaseSkinDialog::DrawSpinEdit(&dlg, edit, &dc, 7);
    EXPECT_EQ(dc.GetPixel(tl.x + r.Width() + 1, tl.y), COLORREF(0xFFFFFF)); // enabled: white beside the arrow
    EXPECT_EQ(dc.GetPixel(tl.x - 1, tl.y - 1), COLORREF(0x994101));
    // Sampled inside the up arrow, to the right of the edit, before the edit is disabled and drawn
    // again into the same bitmap.
    const COLORREF upEnabled = dc.GetPixel(tl.x + r.Width() + 6, tl.y + 5);
    edit->EnableWindow(FALSE);
    IBaseSkinDialog::DrawSpinEdit(&dlg, edit, &dc, 7);
    EXPECT_EQ(dc.GetPixel(tl.x + r.Width() + 1, tl.y), COLORREF(0xC8D0D4));
    const COLORREF upDisabled = dc.GetPixel(tl.x + r.Width() + 6, tl.y + 5);
    // The down arrow is sampled 10 px below the point used for the up arrow, the same spot within
    // its picture, so equal pictures give equal colours.
    const COLORREF downDisabled = dc.GetPixel(tl.x + r.Width() + 6, tl.y + 10 + 5);
    EXPECT_NE(upEnabled, upDisabled);
    EXPECT_EQ(upDisabled, downDisabled); // both in image 0
    dlg.DestroyWindow();
}

} // namespace
