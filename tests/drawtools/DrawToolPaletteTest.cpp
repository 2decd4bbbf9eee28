// The drawing-tool palette: which command a click on a cell sends to the
// active chart page, the momentary and alternating cells, closing, and the
// colour it sends to the page.
#include "drawtools/DrawToolPalette.h"
#include "core/UserUsageHabit.h"

#include "core/Config.h"

#include "core/LangPublic.h"
#include "platform/TextRes.h"
#include "shell/BusinessWnd.h"
#include "shell/LayoutRecord.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A chart page that only records what reaches it.
class RecordingChartPage : public CBusinessWnd
{
public:
    int GetViewType() override { return VIEW_KIND_CHART; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND) commands.push_back(UINT(LOWORD(wParam)));
        if (message == 0x5F7) colours.push_back(COLORREF(lParam));
        return CBusinessWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> commands;
    std::vector<COLORREF> colours;
};

class PaletteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTextRes::DestroyInstance();
        CLangPublic::GetInstance()->Release();
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
        ASSERT_TRUE(page.CreateView(nullptr, CRect(0, 0, 200, 100), 1));
        previous = CBusinessWnd::SetActive(&page);
        palette = std::make_unique<CDlgDrawTool>(&page);
        ASSERT_TRUE(palette->CreatePalette());
    }
    void TearDown() override
    {
        palette.reset();
        CBusinessWnd::SetActive(previous);
    }
    void ClickCell(int i)
    {
        const tagPaletteCell& c = GetPaletteCell(i);
        palette->OnClick(GetPaletteCellRect(c.nGroup, c.nIndex).CenterPoint());
    }
    // Waits until that many commands and colours have reached the page.
    void Deliver(size_t commands, size_t colours = 0)
    {
        testsupport::WaitUntil([&] { return page.commands.size() >= commands && page.colours.size() >= colours; });
        QCoreApplication::processEvents();
    }
    testsupport::TempAppFolder folder;
    RecordingChartPage page;
    CBusinessWnd* previous = nullptr;
    std::unique_ptr<CDlgDrawTool> palette;
};

int CellOfCommand(UINT command)
{
    for (int i = 0; i < kPaletteCells; ++i)
        if (GetPaletteCell(i).nCommand == command) return i;
    return -1;
}

} // namespace

TEST_F(PaletteTest, EveryCellSendsItsToolsCommandOnceAndTheTipsAreTheToolNames)
{
    std::vector<UINT> expected;
    for (int i = 0; i < kPaletteCells; ++i) {
        const UINT command = GetPaletteCell(i).nCommand;
        if (command == 719) continue; // alternates, below
        ClickCell(i);
        expected.push_back(command);
    }
    // The selected cell clicked again sends nothing.
    ClickCell(CellOfCommand(700));
    ClickCell(CellOfCommand(700));
    expected.push_back(700);
    Deliver(expected.size());
    EXPECT_EQ(page.commands, expected);
    EXPECT_EQ(palette->m_tips[CellOfCommand(702)], LoadLangText(4946));
    EXPECT_EQ(palette->m_tips[CellOfCommand(699)], LoadLangText(4943));
    for (const CString& tip : palette->m_tips) EXPECT_FALSE(tip.IsEmpty());
}

TEST_F(PaletteTest, SnailAlternatesDeleteAllIsMomentaryAndClosingSendsNoTool)
{
    const int snail = CellOfCommand(719);
    ClickCell(snail);
    const bool selectedAfterFirst = palette->m_nSelected == snail;
    ClickCell(snail);
    EXPECT_NE(selectedAfterFirst, palette->m_nSelected == snail);
    ClickCell(CellOfCommand(729));
    EXPECT_EQ(palette->m_nSelected, -1);
    ClickCell(CellOfCommand(711));
    EXPECT_EQ(palette->m_nSelected, CellOfCommand(711));
    palette->Show(nullptr);
    palette->Close();
    EXPECT_EQ(palette->m_nSelected, -1);
    EXPECT_FALSE(palette->IsShown());
    // A click between the cells with nothing selected does nothing.
    palette->OnClick(CPoint(131, 60));
    Deliver(5);
    EXPECT_EQ(page.commands, (std::vector<UINT>{719, 719, 729, 711, 697}));
}

TEST_F(PaletteTest, TheColourGoesToThePageAndACancelledChooserSendsTheOldOne)
{
    EXPECT_EQ(palette->m_crDraw, COLORREF(0xFF00FF));
    palette->m_chooseColour = [](COLORREF& c) {
        c = RGB(0, 128, 255);
        return true;
    };
    palette->ChooseColour();
    palette->m_chooseColour = [](COLORREF&) { return false; };
    palette->ChooseColour();
    Deliver(0, 2);
    EXPECT_EQ(page.colours, (std::vector<COLORREF>{RGB(0, 128, 255), RGB(0, 128, 255)}));
}

// Each cell shows a picture of its own tool, drawn to stand out from the
// palette's background in both skins.
TEST_F(PaletteTest, EveryCellShowsItsOwnLegiblePictureInBothSkins)
{
    const int savedSkin = CUserUsageHabit::GetInstance()->GetTheme();
    for (const int skin : {0, 1}) {
        SCOPED_TRACE(skin);
        CUserUsageHabit::GetInstance()->SetTheme(skin);
        // What the program's skin switch sends every window.
        palette->SendMessage(WM_SYSCOLORCHANGE, 0, 0);
        const QImage img = palette->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor back = img.pixelColor(2, kPaletteHeight - 3);
        std::vector<QImage> pictures;
        for (int i = 0; i < kPaletteCells; ++i) {
            const tagPaletteCell& c = GetPaletteCell(i);
            const CRect cell = GetPaletteCellRect(c.nGroup, c.nIndex);
            const QImage picture = img.copy(cell.left + 2, cell.top + 2, 16, 16);
            int clear = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const QColor p = picture.pixelColor(x, y);
                    const int d = std::abs(p.red() - back.red()) + std::abs(p.green() - back.green()) +
                                  std::abs(p.blue() - back.blue());
                    clear += d >= 150;
                }
            EXPECT_GE(clear, 12) << "cell " << i << " (" << palette->m_tips[i].ToUtf8() << ")";
            for (size_t j = 0; j < pictures.size(); ++j) EXPECT_NE(picture, pictures[j]) << "cells " << j << " and " << i;
            pictures.push_back(picture);
        }
    }
    CUserUsageHabit::GetInstance()->SetTheme(savedSkin);
    palette->ApplySkin();
}

// The palette is made once per page: each showing takes the language in use.
TEST_F(PaletteTest, EachShowingTakesTheLanguageInUse)
{
    const int segment = CellOfCommand(700);
    ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_EN));
    palette->Show(nullptr);
    EXPECT_EQ(palette->m_tips[segment], LoadLangText(4944));
    EXPECT_EQ(palette->m_tips[segment], u"Segment");
    palette->Hide();
    ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
    palette->Show(nullptr);
    EXPECT_EQ(palette->m_tips[segment], u"线段");
    palette->Hide();
}

// The board (or another panel) was clicked last: a chosen tool still reaches
// the palette's own chart page, never nowhere.
TEST_F(PaletteTest, WithAnotherKindOfViewActiveTheToolGoesToThePalettesOwnPage)
{
    RecordingChartPage board;
    ASSERT_TRUE(board.CreateView(nullptr, CRect(0, 0, 100, 100), 2));
    struct BoardKind : RecordingChartPage
    {
        int GetViewType() override { return VIEW_KIND_PANE; }
    };
    BoardKind other;
    ASSERT_TRUE(other.CreateView(nullptr, CRect(0, 0, 100, 100), 3));
    CBusinessWnd::SetActive(&other);
    ClickCell(CellOfCommand(716));
    Deliver(1);
    EXPECT_EQ(page.commands, (std::vector<UINT>{716}));
    EXPECT_TRUE(other.commands.empty());
    // Another chart page active: the tool goes there, as the user expects.
    CBusinessWnd::SetActive(&board);
    ClickCell(CellOfCommand(699));
    testsupport::WaitUntil([&] { return !board.commands.empty(); });
    EXPECT_EQ(board.commands, (std::vector<UINT>{699}));
    EXPECT_EQ(page.commands.size(), 1u);
    CBusinessWnd::SetActive(&page);
}

// The strip above the cells is the palette's caption: dragging it moves the
// palette, while a press on a cell chooses the cell and moves nothing. Esc
// puts the palette away as it ends a dialog: the chosen tool stays chosen
// and no "no tool" command goes to the page (the close button sends that).
TEST_F(PaletteTest, TheCaptionDragsThePaletteAndEscPutsItAwayKeepingTheTool)
{
    const POINT at{100, 100};
    palette->Show(&at);
    QWidget* w = palette->GetWidget();
    ASSERT_NE(w, nullptr);
    auto mouse = [&](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    };
    auto topLeft = [&] {
        CRect rc;
        palette->GetWindowRect(&rc);
        return CPoint(rc.left, rc.top);
    };
    const QPoint grip = w->mapToGlobal(QPoint(250, 10));
    mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, grip + QPoint(-20, 15), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, grip + QPoint(-40, 30), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, grip + QPoint(-40, 30), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(topLeft(), CPoint(60, 130));
    EXPECT_EQ(palette->m_nSelected, -1);

    const CPoint first = GetPaletteCellRect(0, 0).CenterPoint();
    const QPoint line = w->mapToGlobal(QPoint(first.x, first.y));
    mouse(QEvent::MouseButtonPress, line, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, line + QPoint(30, 30), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, line + QPoint(30, 30), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(topLeft(), CPoint(60, 130));
    EXPECT_EQ(palette->m_nSelected, CellOfCommand(699));

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &esc);
    EXPECT_FALSE(palette->IsShown());
    EXPECT_EQ(palette->m_nSelected, CellOfCommand(699));
    Deliver(1);
    EXPECT_EQ(page.commands, (std::vector<UINT>{699}));
}
