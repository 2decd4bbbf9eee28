// The positions panel floated in its own window: a person takes the window
// by its caption and drags it; the window goes where the mouse went.
#include "JourneySupport.h"

#include "shell/TradePaneContainer.h"
#include "tradepanels/DlgIndent.h"

#include <QTest>

using namespace journey;

namespace {

// The person left the panel floating: it floats again after the login.
class JourneyPanelDrag : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::WriteFile(program.env.app.file("UserData/demo01/setting.ini"),
                               "[MZSM]\nNotShowAgain=1\n[DefaultMode]\nLastTime=2026-01-01 00:00:00\n"
                               "[IndentInfo]\nFloatPane=1\nClosePane=0\nFloatWidth=600\nFloatHeight=300\n");
        ASSERT_TRUE(program.LogIn());
    }
    LoggedInProgram program;
};

} // namespace

TEST_F(JourneyPanelDrag, AFloatedPanelFollowsTheMouseThatDragsItsCaption)
{
    CPaneManager* container = CPaneManager::GetInstance();
    ASSERT_TRUE(container);
    CDragWnd* floatWnd = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            floatWnd = container->GetFloatWnd();
            return floatWnd && floatWnd->m_pPane && floatWnd->IsWindowVisible();
        },
        kEventWaitMs));
    QWidget* w = floatWnd->GetWidget();
    ASSERT_TRUE(w);
    // Somewhere the window can go right and down by the whole step.
    floatWnd->MoveWindow(100, 100, 600, 300, TRUE);
    LoggedInProgram::Settle(2);
    CRect before;
    floatWnd->GetWindowRect(&before);

    // Press on the caption, move in steps as a hand does (each point where
    // the mouse is on the screen, seen from the window as it is then), release.
    const QPoint grab(150, kDragWndHeader / 2);
    const QPoint start = w->mapToGlobal(grab);
    QTest::mouseMove(w, grab);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, grab);
    QPoint at = start;
    for (int step = 1; step <= 4; ++step) {
        at = start + QPoint(20 * step, 15 * step);
        QTest::mouseMove(w, w->mapFromGlobal(at));
        LoggedInProgram::Settle();
    }
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, w->mapFromGlobal(at));
    LoggedInProgram::Settle(2);
    CRect after;
    floatWnd->GetWindowRect(&after);
    EXPECT_EQ(after.left - before.left, 80);
    EXPECT_EQ(after.top - before.top, 60);
    EXPECT_EQ(after.Size(), before.Size());
}
