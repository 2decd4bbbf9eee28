/*
 * Checks that a screenshot selection is cut out exactly, that the screen can be captured, and that
 * the day dialog opens on a given date and returns the picked one. The screenshot test feeds a
 * drawn picture to the capture window, so its pixels are known in advance. The dialog test
 * replaces the clock and works the dialog from a timer callback inside DoModal.
 */
#include "widgets/Screenshot.h"

#include "core/LangPublic.h"
#include "support/TestSupport.h"
#include "WidgetTestUtil.h"

#include <QCalendarWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace widgettest;

using testsupport::WaitUntil;

namespace {

TEST(ScreenshotTest, CopiesTheSelectionOfTheFrozenPicture)
{
    CScreenshot shot;
    EXPECT_EQ(shot.TakeSnapshot(), nullptr); // no capture window

    // Blue ground with a red block covering x 30 to 59 and y 20 to 39, so a crop that is off by
    // one would pick up blue.
    QImage img(100, 80, QImage::Format_RGB32);
    img.fill(qRgb(0, 0, 255));
    for (int y = 20; y < 40; ++y)
        for (int x = 30; x < 60; ++x) img.setPixel(x, y, qRgb(255, 0, 0));
    CBitmap picture;
    picture.CreateFromImage(img);
    shot.m_pCaptureWnd = std::make_unique<CScreenCaptureWnd>();
    ASSERT_TRUE(shot.m_pCaptureWnd->CreateFromBitmap(picture, true));
    // The user drags out the red block on the captured picture.
    QWidget* w = shot.m_pCaptureWnd->GetWidget();
    Press(w, QPoint(30, 20));
    Move(w, QPoint(60, 40), Qt::LeftButton);
    Release(w, QPoint(60, 40));
    // Right and bottom are exclusive: 60 - 30 gives the 30 columns of the block and 40 - 20 its 20
    // rows.
    EXPECT_EQ(shot.m_pCaptureWnd->m_rcSelection, CRect(30, 20, 60, 40));
    // The handle is kept now because TakeSnapshot clears m_pCaptureWnd, and the window could not
    // be asked for it afterwards.
    const HWND captureHandle = shot.m_pCaptureWnd->GetSafeHwnd();
    std::unique_ptr<CBitmap> copy = shot.TakeSnapshot();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(IsWindow(captureHandle));
    EXPECT_EQ(shot.m_pCaptureWnd, nullptr);
    BITMAP bm{};
    copy->GetBitmap(&bm);
    EXPECT_EQ(bm.bmWidth, 30);
    EXPECT_EQ(bm.bmHeight, 20);
    EXPECT_EQ(copy->GetImage()->pixel(0, 0) & 0xFFFFFFu, 0xFF0000u);
    // The last pixel of the copy is (59, 39) of the source, the far corner of the block. The mask
    // drops the alpha byte.
    EXPECT_EQ(copy->GetImage()->pixel(29, 19) & 0xFFFFFFu, 0xFF0000u);

    // An empty selection ends the capture window and gives nothing.
    shot.m_pCaptureWnd = std::make_unique<CScreenCaptureWnd>();
    ASSERT_TRUE(shot.m_pCaptureWnd->CreateFromBitmap(picture, false));
    const HWND second = shot.m_pCaptureWnd->GetSafeHwnd();
    EXPECT_EQ(shot.TakeSnapshot(), nullptr);
    EXPECT_FALSE(IsWindow(second));
}

TEST(ScreenshotTest, CapturesTheScreenThroughTheToolkit)
{
    CScreenCaptureWnd capture;
    ASSERT_TRUE(capture.Create(false));
    CRect rc;
    capture.GetClientRect(&rc);
    // The size depends on the machine's screen, so it is only required not to be empty.
    EXPECT_GT(rc.Width(), 0);
    EXPECT_GT(rc.Height(), 0);
    capture.DestroyWindow();
}

uint32_t FixedClock() { return 1700000000u; } // 2023-11-14 22:13:20 UTC

TEST(SelectDayDlgTest, OpensOnTheServerDateWithLanguageTexts)
{
    testsupport::TempAppFolder home;
    ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(2));
    // The clock is replaced before the dialog is built, so the opening date cannot depend on the
    // day of the run.
    SetSelectDayClock(&FixedClock);
    CSelectDayDlg dlg;
    CString caption, ok, cancel;
    QDate shown;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitUntil([&] { return dlg.IsWindowVisible(); }));
        dlg.GetWindowText(caption);
        dlg.GetDlgItem(IDOK)->GetWindowText(ok);
        dlg.GetDlgItem(IDCANCEL)->GetWindowText(cancel);
        auto* cal = qobject_cast<QCalendarWidget*>(dlg.m_calendar.GetWidget());
        ASSERT_NE(cal, nullptr);
        shown = cal->selectedDate();
        // A day other than the opening one is picked, so the 20 checked below can only come from
        // this selection.
        cal->setSelectedDate(QDate(2023, 11, 20));
        static_cast<CButton*>(dlg.GetDlgItem(IDOK))->Click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The fixed clock and the language are put back before the expectations, so a failing one
    // cannot leave them set for later tests.
    SetSelectDayClock(nullptr);
    CLangPublic::GetInstance()->SetLanguage(0);
    EXPECT_EQ(caption, CString(u"Select date"));
    EXPECT_EQ(ok, CString(u"OK"));
    EXPECT_EQ(cancel, CString(u"Cancel"));
    // The fixed time is 22:13 UTC, so a shift of two hours or more eastwards would already show
    // the 15th.
    EXPECT_EQ(shown, QDate(2023, 11, 14));
    EXPECT_EQ(dlg.m_selDate.wYear, 2023);
    EXPECT_EQ(dlg.m_selDate.wMonth, 11);
    EXPECT_EQ(dlg.m_selDate.wDay, 20);
}

} // namespace
