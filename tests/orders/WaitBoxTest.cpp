// The wait box: Enter and Esc only hide it; showing it again works, and the
// GUI thread keeps running while it is shown.
#include "orders/DlgWaiting.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QImage>
#include <QWidget>

using namespace testsupport;

TEST(WaitBoxTest, EnterAndEscOnlyHide)
{
    TempAppFolder app;
    CDlgWaiting box;
    ASSERT_TRUE(box.Create(IDD_WAITING));
    for (int id : {IDOK, IDCANCEL}) {
        box.ShowWindow(SW_SHOW);
        ASSERT_TRUE(box.IsWindowVisible());
        box.SendMessage(WM_COMMAND, static_cast<WPARAM>(id), 0);
        EXPECT_FALSE(box.IsWindowVisible()) << id;
        EXPECT_TRUE(box.GetSafeHwnd() != nullptr); // hidden, not destroyed
    }
    CRect rc;
    box.GetClientRect(&rc);
    EXPECT_EQ(rc.Width(), 80);
    EXPECT_EQ(rc.Height(), 80);
    // Shown, the box leaves the event loop running (a posted message arrives).
    box.ShowWindow(SW_SHOW);
    MessageRecorder rec(WM_USER + 7);
    rec.PostMessage(WM_USER + 7, 1, 2);
    EXPECT_TRUE(WaitUntil([&] { return !rec.got.empty(); }, kEventWaitMs));
    box.DestroyWindow();
}

// With its file the box shows the animation over its whole face, not a
// blank square, and the picture moves.
TEST(WaitBoxTest, TheAnimationCoversTheBoxAndTurns)
{
    TempAppFolder app;
    ASSERT_TRUE(std::filesystem::exists(app.file("img/loading.gif")));
    CDlgWaiting box;
    ASSERT_TRUE(box.Create(IDD_WAITING));
    ASSERT_EQ(box.m_bStandIn, 0);
    box.ShowWindow(SW_SHOW);
    ASSERT_TRUE(box.m_pGif->GetSafeHwnd() != nullptr);
    CRect gif;
    box.m_pGif->GetClientRect(&gif);
    EXPECT_EQ(gif, CRect(0, 0, 80, 80));
    auto shot = [&] { return box.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const QImage first = shot();
    int colours = 0;
    for (int y = 0; y < first.height(); y += 4)
        for (int x = 0; x < first.width(); x += 4) colours += first.pixel(x, y) != first.pixel(0, 0);
    EXPECT_GT(colours, 0) << "the box is one flat colour";
    EXPECT_TRUE(WaitUntil([&] { return shot() != first; }, kEventWaitMs)) << "the animation stands still";
    box.DestroyWindow();
}

TEST(WaitBoxTest, WithoutTheAnimationFileTheStandInTurns)
{
    TempAppFolder app;
    std::filesystem::remove(app.file("img/loading.gif")); // the animation went missing
    CDlgWaiting box;
    ASSERT_TRUE(box.Create(IDD_WAITING));
    ASSERT_EQ(box.m_bStandIn, 1);
    box.ShowWindow(SW_SHOW);
    auto shot = [&] { return box.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const QImage first = shot();
    EXPECT_NE(first.pixel(40, 16), qRgb(0xFF, 0xFF, 0xFF)); // the top dot
    EXPECT_EQ(first.pixel(40, 40), qRgb(0xFF, 0xFF, 0xFF)); // the empty centre
    const int frame = box.m_nFrame;
    ASSERT_TRUE(WaitUntil([&] { return box.m_nFrame != frame; }, kEventWaitMs));
    EXPECT_NE(shot().pixel(40, 16), first.pixel(40, 16));
    box.DestroyWindow();
}
