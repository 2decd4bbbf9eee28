/*
 * Runs CDlgMessage through its real modal loop and checks results, texts, size and pixels. A test
 * sets the box's text and style and hands it to RunBox, which queues a timer callback and then
 * blocks in DoModal. Inside that loop the callback waits for the layout, copies what it sees into
 * a Seen, and lets the test's own action close the box. The expectations mostly run afterwards on
 * the Seen, once the window has ended. Language and theme are shared singletons, so the tests set
 * them before they open a box.
 */
#include "widgets/DlgMessage.h"
#include "core/UserUsageHabit.h"

#include "core/ColorManager.h"
#include "core/LangPublic.h"
#include "platform/TextRes.h"
#include "support/TestSupport.h"
#include "WidgetTestUtil.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace widgettest;

using testsupport::WaitUntil;

namespace {

// m_home is built before SetUp runs and destroyed after TearDown, so the temporary folder exists
// for the whole test, including the language changes at both ends.
class MessageBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The texts of this test's program folder, not tables another test
        // read from a folder without them.
        CTextRes::DestroyInstance();
        CLangPublic::GetInstance()->SetLanguage(0);
    }
    void TearDown() override { CLangPublic::GetInstance()->SetLanguage(0); }
    testsupport::TempAppFolder m_home;
};

// Holds copies taken while the box is open, so that they can be compared after DoModal has
// returned.
struct Seen
{
    CString title, first, second;
    bool secondVisible = false;
    int width = 0, height = 0;
    int buttonBottom = 0;
    QImage picture;
};

// Runs the box; `act` gets it once it shows (after its buttons are laid out).
INT_PTR RunBox(CDlgMessage& box, Seen& seen, std::function<void(CDlgMessage&)> act)
{
    // The timer is queued before DoModal blocks, so its callback runs inside the modal loop.
    // Capturing by reference works because this frame stays alive until DoModal returns. `act` has
    // to end the box, otherwise the call does not return.
    QTimer::singleShot(0, [&] {
        // Being visible is not enough: the button height of 22 is the sign that the layout has
        // run. Geometry read earlier could be that of an unplaced button.
        ASSERT_TRUE(WaitUntil([&] {
            return box.IsWindowVisible() && box.m_btnFirst.GetWidget() && box.m_btnFirst.GetWidget()->height() == 22;
        }));
        box.GetWindowText(seen.title);
        box.m_btnFirst.GetWindowText(seen.first);
        box.m_btnSecond.GetWindowText(seen.second);
        seen.secondVisible = box.m_btnSecond.IsWindowVisible();
        CRect rc;
        box.GetClientRect(&rc);
        seen.width = rc.Width();
        seen.height = rc.Height();
        // The picture has to be taken before `act`, which closes the box.
        seen.picture = Grab(box.GetWidget());
        // QRect::bottom() is top + height - 1, so 1 is added to get the edge itself. A 22 px
        // button at y = 88 gives 109 + 1 = 110, which is 10 less than a client height of 120.
        seen.buttonBottom = box.m_btnFirst.GetWidget()->geometry().bottom() + 1;
        act(box);
    });
    return box.DoModal();
}

QPoint Centre(CWnd& w) { return QPoint(w.GetWidget()->width() / 2, w.GetWidget()->height() / 2); }

TEST_F(MessageBoxTest, ReturnsTheResultOfEachWayOfClosing)
{
    struct Case
    {
        const char* name;
        UINT style;
        std::function<void(CDlgMessage&)> act;
        INT_PTR result;
    };
    // The second button gives 2 whether it reads cancel or no, and Esc gives 2 even with style 0.
    // The close box has its own result, 8. Style 0x24 is the yes/no style 4 combined with the
    // image bit 0x20.
    const Case cases[] = {
        {"first button", 1, [](CDlgMessage& b) { Click(b.m_btnFirst.GetWidget(), Centre(b.m_btnFirst)); }, 1},
        {"second button", 1, [](CDlgMessage& b) { Click(b.m_btnSecond.GetWidget(), Centre(b.m_btnSecond)); }, 2},
        {"no of yes/no", 0x24, [](CDlgMessage& b) { Click(b.m_btnSecond.GetWidget(), Centre(b.m_btnSecond)); }, 2},
        {"Enter", 0, [](CDlgMessage& b) { Key(b.GetWidget(), QEvent::KeyPress, Qt::Key_Return); }, 1},
        {"Esc", 0, [](CDlgMessage& b) { Key(b.GetWidget(), QEvent::KeyPress, Qt::Key_Escape); }, 2},
        {"close box", 1, [](CDlgMessage& b) { b.GetWidget()->close(); }, 8},
    };
    for (const Case& c : cases) {
        CDlgMessage box;
        box.m_strText = u"Close the position?";
        box.m_nStyle = c.style;
        Seen seen;
        EXPECT_EQ(RunBox(box, seen, c.act), c.result) << c.name;
    }
}

TEST_F(MessageBoxTest, TextsAndButtonsInEachLanguage)
{
    struct Lang
    {
        int kind;
        const char16_t* title;
        const char16_t* ok;
        const char16_t* cancel;
        const char16_t* yes;
        const char16_t* no;
    };
    // Languages 0 and 1 differ here only in the OK text (确定 and 確定), so that column alone tells
    // them apart.
    const Lang langs[] = {
        {0, u"提示", u"确定", u"取消", u"是", u"否"},
        {1, u"提示", u"確定", u"取消", u"是", u"否"},
        {2, u"Notice", u"OK", u"Cancel", u"Yes", u"No"},
    };
    for (const Lang& l : langs) {
        // The language is set before the box is built, and a failure stops the test because each
        // later text depends on it.
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(l.kind));
        {
            CDlgMessage box;
            box.m_strText = u"x";
            box.m_nStyle = 1;
            Seen seen;
            // The action only has to close the box; the result is not looked at here.
            RunBox(box, seen, [](CDlgMessage& b) { b.EndDialog(1); });
            EXPECT_EQ(seen.title, CString(l.title)) << l.kind;
            EXPECT_EQ(seen.first, CString(l.ok)) << l.kind;
            EXPECT_EQ(seen.second, CString(l.cancel)) << l.kind;
            EXPECT_TRUE(seen.secondVisible);
        }
        {
            CDlgMessage box;
            box.m_strText = u"x";
            box.m_nStyle = 4;
            Seen seen;
            RunBox(box, seen, [](CDlgMessage& b) { b.EndDialog(1); });
            EXPECT_EQ(seen.first, CString(l.yes)) << l.kind;
            EXPECT_EQ(seen.second, CString(l.no)) << l.kind;
        }
    }
    // Custom texts replace yes/no only when both are given.
    CLangPublic::GetInstance()->SetLanguage(2);
    {
        CDlgMessage box(nullptr, u"Buy", u"Sell");
        box.m_strText = u"x";
        box.m_nStyle = 4;
        Seen seen;
        RunBox(box, seen, [](CDlgMessage& b) { b.EndDialog(1); });
        EXPECT_EQ(seen.first, CString(u"Buy"));
        EXPECT_EQ(seen.second, CString(u"Sell"));
    }
    {
        // With just one custom text the box keeps its stock pair, here the English OK and Cancel
        // of style 1.
        CDlgMessage box(nullptr, u"Buy", nullptr);
        box.m_strText = u"x";
        box.m_nStyle = 1;
        Seen seen;
        RunBox(box, seen, [](CDlgMessage& b) { b.EndDialog(1); });
        EXPECT_EQ(seen.first, CString(u"OK"));
        EXPECT_EQ(seen.second, CString(u"Cancel"));
    }
}

TEST_F(MessageBoxTest, SizesFollowTheLinesAndTheImage)
{
    struct Case
    {
        const char16_t* text;
        UINT style;
        int lines;
        int height;
        bool wide;
    };
    // The heights fit 100 + 20 per line, with an image counting as at least two lines: one line
    // with 0x20 gives 140, three lines with 0x10 give 160. Empty lines are dropped, so
    // "one\n\ntwo\n" counts 2 and "\n\n" counts 0. The long text stays one line and widens the box
    // instead of wrapping.
    const Case cases[] = {
        {u"short", 0, 1, 120, false},
        {u"short", 0x20, 1, 140, false},
        {u"one\n\ntwo\n", 0, 2, 140, false},
        {u"a\nb\nc", 0x10, 3, 160, false},
        {u"\n\n", 0, 0, 100, false},
        {u"A very long message that is much wider than the box could ever be at its own width of four hundred", 0, 1,
         120, true},
    };
    for (const Case& c : cases) {
        CDlgMessage box;
        box.m_strText = c.text;
        box.m_nStyle = c.style;
        Seen seen;
        RunBox(box, seen, [](CDlgMessage& b) { b.EndDialog(1); });
        // m_lines belongs to the box object, not to its window, so it can still be read after the
        // modal loop.
        EXPECT_EQ(static_cast<int>(box.m_lines.size()), c.lines) << CString(c.text).ToUtf8();
        EXPECT_EQ(seen.height, c.height) << CString(c.text).ToUtf8();
        if (c.wide)
            EXPECT_GT(seen.width, 400);
        else
            EXPECT_EQ(seen.width, 400) << CString(c.text).ToUtf8();
        // The button's bottom edge is 10 px above the client's.
        EXPECT_EQ(seen.buttonBottom, c.height - 10);
    }
}

TEST_F(MessageBoxTest, ShowsTheImageOfTheStyle)
{
    CUserUsageHabit::GetInstance()->SetTheme(0);
    // The image: left of the text block, at the content top (30).
    // A point of each picture clear of its white glyph.
    struct Case
    {
        UINT style;
        QRgb colour;
        bool hasImage;
        bool twoButtons;
        int ix, iy;
    };
    // The low digit picks the buttons and the next one the image: 0x21 is image 0x20 with two
    // buttons. Style 0x40 has no image, so the same spot must show the background.
    const Case cases[] = {
        {0x10, qRgb(215, 50, 50), true, false, 10, 16},
        {0x21, qRgb(30, 110, 210), true, true, 10, 16},
        {0x30, qRgb(240, 170, 0), true, false, 11, 22},
        {0x40, 0, false, false, 10, 16},
    };
    for (const Case& c : cases) {
        CDlgMessage box;
        box.m_strText = u"Margin call";
        box.m_nStyle = c.style;
        Seen seen;
        int textLeft = 0;
        // The text width is measured with the box's own font while the window still exists. The
        // block is centred in 400 px: a width of 80 would put its left edge at 160.
        RunBox(box, seen, [&](CDlgMessage& b) {
            CClientDC dc(&b);
            dc.SelectObject(&b.m_font);
            textLeft = (400 - b.GetMaxLineWidth(&dc)) / 2;
            b.EndDialog(1);
        });
        EXPECT_EQ(seen.secondVisible, c.twoButtons) << c.style;
        // Background: skin colour 48 of the black skin.
        EXPECT_EQ(Pixel(seen.picture, 5, 5), CColorManager::GetInstance()->GetColor(48));
        // The image is 32 px wide and ends 2 px before the text. With textLeft = 160 it starts at
        // 126, so ix = 10 and iy = 16 sample the point (136, 46).
        const COLORREF atImage = Pixel(seen.picture, textLeft - 2 - 32 + c.ix, 30 + c.iy);
        // QRgb and COLORREF store red and blue in opposite order, so the colour is rebuilt from
        // its channels before comparing.
        if (c.hasImage)
            EXPECT_EQ(atImage, RGB(qRed(c.colour), qGreen(c.colour), qBlue(c.colour))) << c.style;
        else
            EXPECT_EQ(atImage, CColorManager::GetInstance()->GetColor(48)) << c.style;
    }
}

} // namespace
