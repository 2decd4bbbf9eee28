// The controller's panel as it paints when made visible: the title strip,
// the title text, the caption buttons' faces and a hovered item's repaint.
#include "SessionFixture.h"

#include "win/AppFolder.h"
#include "core/Config.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>

using namespace testsupport;

namespace {

const QRgb kTitleBack = qRgb(0x32, 0x49, 0xA5); // COLORREF 0xA54932
const QRgb kPanelBack = qRgb(0xD4, 0xD0, 0xC7); // COLORREF 0xC7D0D4

class ControllerPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetAppFolderForTest();
        CTradeData::DestroyInstance();
        CConfig::GetInstance()->SetDemo(true);
        dlg = std::make_unique<CGoldTraderDlg>(u"Demo");
        dlg->SetHooks(&hooks);
        dlg->SetRealTimers(false);
        ASSERT_TRUE(dlg->Create());
        ASSERT_NE(dlg->GetWidget(), nullptr);
        dlg->MoveWindow(0, 0, 501, 164);
        dlg->ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        dlg->OnClose();
        dlg.reset();
        CTradeData::DestroyInstance();
        ResetAppFolderForTest();
    }
    QImage Grab() { return dlg->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Pixels of the area that differ from the colour.
    static int CountOther(const QImage& img, const CRect& r, QRgb colour)
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += img.pixel(x, y) != colour;
        return n;
    }
    static bool Same(const QImage& a, const QImage& b, const CRect& r)
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) return false;
        return true;
    }

    TempAppFolder app;
    RecordingHooks hooks;
    std::unique_ptr<CGoldTraderDlg> dlg;
};

TEST_F(ControllerPanelTest, PaintsFrameTitleStripTextAndCaptionButtons)
{
    const QImage img = Grab();
    ASSERT_EQ(img.width(), 501);
    ASSERT_EQ(img.height(), 164);
    // Black frame, panel background, the title strip framed in the background colour.
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(500, 163), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(1, 60), kPanelBack);
    EXPECT_EQ(img.pixel(2, 2), kPanelBack);
    EXPECT_EQ(img.pixel(200, 12), kTitleBack);
    EXPECT_EQ(img.pixel(3, 3), kTitleBack);
    EXPECT_EQ(img.pixel(200, 21), kPanelBack);
    // The title text is drawn at the strip's left, and not beyond its box.
    EXPECT_GT(CountOther(img, CRect(5, 4, 90, 20), kTitleBack), 10);
    EXPECT_EQ(CountOther(img, CRect(150, 4, 280, 20), kTitleBack), 0);
    // The item texts 11 to 15 are drawn in their rectangles.
    for (int item = 11; item <= 15; ++item)
        EXPECT_GT(CountOther(img, dlg->GetPanel().GetItemRect(item), kTitleBack), 5) << "item " << item;
    // The close and expand buttons show their faces.
    EXPECT_EQ(dlg->GetPanel().GetItemRect(0), CRect(482, 4, 497, 19));
    EXPECT_GT(CountOther(img, dlg->GetPanel().GetItemRect(0), kTitleBack), 10);
    const CRect close = dlg->GetPanel().GetItemRect(0);
    EXPECT_EQ(img.pixel(close.left, close.top), kTitleBack); // the mask colour is left out
    EXPECT_GT(CountOther(img, dlg->GetPanel().GetItemRect(16), kTitleBack), 10);
    // The status line below the title, in black (idle, not kicked out: the
    // progress text of the login window, here none), so the status area stays plain.
    EXPECT_EQ(CountOther(img, CRect(2, 30, 499, 150), kPanelBack), 0);
}

TEST_F(ControllerPanelTest, StatusLineFollowsTheSessionState)
{
    dlg->GetSessionMachine().SetState(0, SESSION_CONNECTING); // connecting: text 12015
    dlg->Invalidate();
    const QImage img = Grab();
    EXPECT_GT(CountOther(img, CRect(2, 30, 499, 150), kPanelBack), 20);
    EXPECT_EQ(img.pixel(200, 12), kTitleBack);
}

TEST_F(ControllerPanelTest, HoveredAndPressedItemsRepaintDifferently)
{
    const QImage plain = Grab();
    struct Case
    {
        int item;
        int pressed;
    };
    for (const Case c : {Case{0, 0}, Case{0, 1}, Case{16, 0}, Case{15, 0}, Case{11, 1}}) {
        dlg->GetPanel().SetHover(c.item, c.pressed != 0);
        dlg->Invalidate();
        const QImage hovered = Grab();
        EXPECT_FALSE(Same(plain, hovered, dlg->GetPanel().GetItemRect(c.item)))
            << "item " << c.item << " pressed " << c.pressed;
        // Only that item changes.
        const int other = c.item == 0 ? 16 : 0;
        EXPECT_TRUE(Same(plain, hovered, dlg->GetPanel().GetItemRect(other))) << "item " << c.item;
    }
    // Hovered and pressed differ from hovered alone.
    dlg->GetPanel().SetHover(0, false);
    const QImage hover = Grab();
    dlg->GetPanel().SetHover(0, true);
    EXPECT_FALSE(Same(hover, Grab(), dlg->GetPanel().GetItemRect(0)));
    // The collapsed panel shows the other expand face.
    dlg->GetPanel().SetHover(-1, false);
    dlg->GetPanel().SetExpanded(false);
    dlg->MoveWindow(0, 0, 501, 90);
    const QImage collapsed = Grab();
    ASSERT_EQ(collapsed.height(), 90);
    EXPECT_FALSE(Same(plain, collapsed, dlg->GetPanel().GetItemRect(16)));
    EXPECT_TRUE(Same(plain, collapsed, dlg->GetPanel().GetItemRect(0)));
}

} // namespace
