/*
 * Runs the skin grid helpers against a grid that stores in memory what it is told, so no real
 * control is needed. The helpers write through ISkinGrid into a map of cells, and the tests read
 * the cells, row heights and counters back. Expected colours are looked up in CColorManager
 * instead of being written as numbers. Language and theme live in shared singletons, so the tests
 * that switch them set them again at the end.
 */
#include "widgets/SkinGrid.h"
#include "core/UserUsageHabit.h"

#include "core/ColorManager.h"
#include "core/LangPublic.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

using testsupport::WaitUntil;

namespace {

// A grid that keeps what it was told, cell by cell.
class RecordingGrid : public ISkinGrid
{
public:
    struct Cell
    {
        CString text;
        // The start value 1 marks a colour nobody has set: black is 0, so a skipped cell can be
        // told from one painted black.
        COLORREF bk = 1, fg = 1, sel = 1;
        bool font = false;
    };
    // The fixed counts start at -1 because 0 is a real answer: the first test expects fixedCols to
    // be 0, which takes an actual call.
    int rows = 0, cols = 0, fixedRows = -1, fixedCols = -1, autoSized = 0, invalidated = 0;
    COLORREF back = 1, second = 1;
    std::map<std::pair<int, int>, Cell> cells;
    // operator[] creates a missing cell with its defaults, so reading an untouched cell yields
    // colour 1 and does not fail. Nothing is checked against rows or cols.
    Cell& At(int r, int c) { return cells[std::make_pair(r, c)]; }
    std::map<int, int> heights;
    void ClearSetupSwitches() override {}
    void SetGridBkColor(COLORREF c) override { back = c; }
    void SetGridSecondColor(COLORREF c) override { second = c; }
    bool SetRowCount(int r) override
    {
        rows = r;
        return true;
    }
    bool SetColumnCount(int c) override
    {
        cols = c;
        return true;
    }
    bool SetFixedRowCount(int r) override
    {
        fixedRows = r;
        return true;
    }
    bool SetFixedColumnCount(int c) override
    {
        fixedCols = c;
        return true;
    }
    int GetRowCount() const override { return rows; }
    int GetColumnCount() const override { return cols; }
    void SetItem(int r, int c, const CString& t, UINT) override { At(r, c).text = t; }
    void SetItemBkColour(int r, int c, COLORREF v) override { At(r, c).bk = v; }
    void SetItemFgColour(int r, int c, COLORREF v) override { At(r, c).fg = v; }
    void SetItemSelectedBkColour(int r, int c, COLORREF v) override { At(r, c).sel = v; }
    void SetItemFont(int r, int c, const LOGFONT&) override { At(r, c).font = true; }
    void SetRowHeight(int r, int h) override { heights[r] = h; }
    void AutoSizeColumns(int, int) override { ++autoSized; }
    void Invalidate() override { ++invalidated; }
};

TEST(SkinGridTest, PlainGridTakesHeaderTextsEveryThirdIdAndSkinColours)
{
    testsupport::TempAppFolder home;
    ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(2));
    CColorManager* cm = CColorManager::GetInstance();
    RecordingGrid g;
    InitSkinGrid(&g, 3, 2, 23711); // 23711 "OK", 23714 "Cancel"
    EXPECT_EQ(g.fixedRows, 1);
    EXPECT_EQ(g.fixedCols, 0);
    EXPECT_EQ(g.At(0, 0).text, CString(u"OK"));
    EXPECT_EQ(g.At(0, 1).text, CString(u"Cancel"));
    EXPECT_EQ(g.At(0, 0).bk, cm->GetColor(97));
    EXPECT_EQ(g.At(2, 1).bk, cm->GetColor(99));
    EXPECT_EQ(g.At(2, 1).fg, cm->GetColor(103));
    EXPECT_TRUE(g.At(2, 1).font);
    EXPECT_EQ(g.heights[2], 30);
    // The empty area under the rows has the rows' ground, not another shade.
    EXPECT_EQ(g.back, g.At(0, 0).bk);
    EXPECT_EQ(g.second, cm->GetColor(101));
    CLangPublic::GetInstance()->SetLanguage(0);
}

TEST(SkinGridTest, StripesRowsAndKeepsTheChosenColumn)
{
    CColorManager* cm = CColorManager::GetInstance();
    RecordingGrid g;
    InitStripedSkinGrid(&g, 5, {23711, 23714});
    EXPECT_EQ(g.rows, 1);
    // Setting the field stands for data rows added after set-up: GetRowCount now answers 4, which
    // gives the colouring rows 1 to 3 to stripe.
    g.rows = 4;
    // A marker colour in the last column, which the call with TRUE must leave alone.
    g.At(1, 4).fg = 0x123456;
    ApplyStripedSkinGridColors(&g, TRUE);
    EXPECT_EQ(g.At(1, 0).bk, cm->GetColor(99)); // odd
    EXPECT_EQ(g.At(2, 0).bk, cm->GetColor(97)); // even
    EXPECT_EQ(g.At(1, 4).fg, COLORREF(0x123456));
    // Excepting column 2 opens column 4 to recolouring, so the marker disappears.
    ApplySkinGridColorsExcept(&g, 2);
    EXPECT_EQ(g.At(1, 4).fg, g.At(1, 0).fg);
    EXPECT_GE(g.invalidated, 2);
    // In both skins the rows' text stands out from both stripes and from
    // the selection (it was dark grey on the black skin's dark rows).
    const auto grey = [](COLORREF c) { return (int(c & 0xFF) * 3 + int((c >> 8) & 0xFF) * 6 + int((c >> 16) & 0xFF)) / 10; };
    const int skin = CUserUsageHabit::GetInstance()->GetTheme();
    for (const int s : {0, 1}) {
        CUserUsageHabit::GetInstance()->SetTheme(s);
        ApplyStripedSkinGridColors(&g, FALSE);
        for (int r : {1, 2}) {
            // The weights are red 3, green 6, blue 1, divided by 10: white gives 255, pure red 765
            // / 10 = 76. Rows 1 and 2 cover both stripes.
            EXPECT_GT(std::abs(grey(g.At(r, 0).fg) - grey(g.At(r, 0).bk)), 100) << "skin " << s << " row " << r;
            EXPECT_GT(std::abs(grey(g.At(r, 0).fg) - grey(g.At(r, 0).sel)), 60) << "skin " << s << " row " << r;
        }
    }
    CUserUsageHabit::GetInstance()->SetTheme(skin);
}

} // namespace
