// The region screenshot as a person takes it from the System menu of the
// program as composed: the frozen picture is the screen after the menu has
// gone, not the menu the person just clicked in.
#include "CensusSupport.h"

#include "shell/RegionScreenshot.h"
#include "widgets/Screenshot.h"

#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QWindow>

using namespace testsupport;
using namespace census;

namespace {

QAction* FindAction(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// The share of pixels of `part` equal to those of `whole` inside `rect`
// (both in the same coordinates as `rect`'s origin says: `part` starts at it).
double SharePixelsAlike(const QImage& whole, const QImage& part, const QRect& rect)
{
    int alike = 0, total = 0;
    for (int y = 0; y < rect.height() && y < part.height(); ++y)
        for (int x = 0; x < rect.width() && x < part.width(); ++x) {
            const QPoint at = rect.topLeft() + QPoint(x, y);
            if (!whole.rect().contains(at)) continue;
            ++total;
            if ((whole.pixel(at) & 0xffffff) == (part.pixel(x, y) & 0xffffff)) ++alike;
        }
    return total ? double(alike) / total : 0.0;
}

} // namespace

// The screen command arrives while the System menu still shows (as on a
// display that keeps the menu's pixels until the frame repaints): the
// picture holds the frame where the menu was, not the menu.
TEST(RegionScreenshotProgram, ThePictureHoldsNoMenuThatWasStillOnTheScreen)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();
    frame->MoveWindow(0, 0, 1200, 800);
    Settle();
    // The test keeps the menu open itself.
    program.SetBlockHandler([] { return true; });
    auto* bar = frame->GetWidget()->findChild<QMenuBar*>();
    ASSERT_TRUE(bar);
    QAction* systemTitle = bar->actions().front();
    // The bar is built again once its drop-down closes (when a refresh of
    // the commands came while it was open): the menu may go with it.
    QPointer<QMenu> system = systemTitle->menu();
    ASSERT_TRUE(system);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(systemTitle).center());
    ASSERT_TRUE(WaitUntil([&] { return system->windowHandle() && system->windowHandle()->isExposed(); }, kEventWaitMs));
    // Its pixels are on the screen.
    system->repaint();
    QAction* region = FindAction(system, QStringLiteral("区域截图"));
    ASSERT_TRUE(region);
    const QImage menuLook = system->grab().toImage();
    const QRect menuRect = system->geometry();
    ASSERT_FALSE(menuLook.isNull());

    region->trigger();
    ASSERT_TRUE(WaitUntil([] { return IsRegionScreenshotActive(); }, kEventWaitMs));
    EXPECT_FALSE(system && system->isVisible());
    auto* capture = static_cast<CScreenCaptureWnd*>(GetRegionScreenshotWindow());
    capture->m_rcSelection.SetRect(menuRect.left(), menuRect.top(), menuRect.right() + 1, menuRect.bottom() + 1);
    std::unique_ptr<CBitmap> picture = CScreenshot::CopySelection(capture);
    ASSERT_TRUE(picture && picture->GetImage());
    const QImage shot = picture->GetImage()->convertToFormat(QImage::Format_RGB32);
    // The frame as it shows there now.
    const QImage frameLook = frame->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect inFrame(frame->GetWidget()->mapFromGlobal(menuRect.topLeft()), menuRect.size());
    const double likeMenu =
        SharePixelsAlike(menuLook.convertToFormat(QImage::Format_RGB32), shot, QRect(QPoint(0, 0), menuRect.size()));
    const double likeFrame = SharePixelsAlike(frameLook, shot, inFrame);
    EXPECT_LT(likeMenu, 0.5) << "the System menu is frozen into the picture";
    EXPECT_GT(likeFrame, 0.8) << "the picture is not the frame where the menu was";
    program.SetBlockHandler(nullptr);
    // The hint says Esc ends the capture: the key reaches it.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([] { return !IsRegionScreenshotActive(); }, kEventWaitMs));
    EndRegionScreenshot();
}
