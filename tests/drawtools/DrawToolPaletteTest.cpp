// The drawing-tool palette: which command a click on a cell sends to the
// active chart page, the momentary and alternating cells, closing, and the
// colour it sends to the page.
#include "drawtools/DrawToolPalette.h"

#include "core/LangPublic.h"
#include "platform/TextRes.h"
#include "shell/BusinessWnd.h"
#include "shell/LayoutRecord.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// A chart page that only records what reaches it.
class RecordingChartPage : public IBusinessWnd
{
public:
    int GetViewType() override { return VIEW_KIND_CHART; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND) commands.push_back(UINT(LOWORD(wParam)));
        if (message == 0x5F7) colours.push_back(COLORREF(lParam));
        return IBusinessWnd::WindowProc(message, wParam, lParam);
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
        previous = IBusinessWnd::SetActive(&page);
        palette = std::make_unique<CDlgDrawTool>(&page);
        ASSERT_TRUE(palette->CreatePalette());
    }
    void TearDown() override
    {
        palette.reset();
        IBusinessWnd::SetActive(previous);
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
    IBusinessWnd* previous = nullptr;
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
