// The core's grid styling and the skin helpers driving a real grid, checked on
// the grid's settings and on its picture.
#include "GridTestUtil.h"

#include "core/ColorManager.h"
#include "core/GridPublic.h"
#include "core/LangPublic.h"
#include "core/PublicDraw.h"
#include "grid/GridAdapters.h"
#include "support/TestSupport.h"
#include "widgets/SkinGrid.h"

#include <gtest/gtest.h>

using namespace gridtest;

namespace {

// Fixture with a real 400 by 200 grid inside an owner window. The members' order matters: they are
// destroyed in reverse, so the grid goes before its owner, and the temporary program folder
// outlives both.
struct StyledGrid : ::testing::Test
{
    testsupport::TempAppFolder home;
    Owner owner;
    CGridCtrl grid;
    void SetUp() override
    {
        // The language is chosen before any title is looked up by number. A failure here ends
        // SetUp, and the test body is not run.
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(2));
        owner.CreateWnd(nullptr, CRect(0, 0, 400, 200), u"owner", true);
        grid.Create(CRect(0, 0, 400, 200), &owner, 7);
        // Leftovers the set-up must clear.
        grid.SetColumnCount(5);
        grid.SetRowCount(4);
        // The text and the focus sit in row 2, outside the one-row header the core leaves, so a
        // set-up that kept old state shows up.
        grid.SetItemText(2, 2, u"old");
        grid.SetFocusCell(2, 2);
    }
    CRect Rect(int r, int c)
    {
        CRect rc;
        grid.GetCellRect(r, c, &rc);
        return rc;
    }
    int TotalWidth()
    {
        int w = 0;
        for (int c = 0; c < grid.GetColumnCount(); ++c) w += grid.GetColumnWidth(c);
        return w;
    }
};

TEST_F(StyledGrid, HeaderSetUpOfTheCoreMakesAReadOnlyTitleRow)
{
    CGridPublic* gp = CGridPublic::GetInstance();
    gp->Init();
    CGridPublicAdapter adapter(grid);
    gp->FillGrid({u"Symbol", u"Bid ZQ", u"Ask"}, &adapter);

    // The four rows and five columns from SetUp come down to the title row and one column per
    // title.
    EXPECT_EQ(grid.GetRowCount(), 1);
    EXPECT_EQ(grid.GetColumnCount(), 3);
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
    EXPECT_EQ(grid.GetFixedColumnCount(), 0);
    EXPECT_EQ(grid.GetRowHeight(0), 25);
    EXPECT_EQ(grid.GetItemText(0, 0), CString(u"Symbol"));
    EXPECT_EQ(grid.GetItemText(0, 1), CString(u"Bid IVRO")); // through the grid's own text setter
    EXPECT_EQ(grid.GetCell(0, 2)->GetFormat(), kHeaderTitleFormat);
    EXPECT_FALSE(grid.GetFocusCell().IsValid());
    EXPECT_TRUE(grid.GetListMode());
    EXPECT_FALSE(grid.IsEditable());
    EXPECT_FALSE(grid.GetColumnResize());
    EXPECT_FALSE(grid.GetFixedRowSelection());
    // Addresses are compared: the grid refers to the singleton's own bitmaps, not to copies.
    EXPECT_EQ(grid.GetDefaultButtonBitmap(), &gp->m_bmpGrid1);
    EXPECT_EQ(grid.GetCheckBoxBitmap(), &gp->m_bmpGrid2);
    // The columns are spread over the window.
    CRect client;
    grid.GetClientRect(&client);
    // The columns may fall up to 30 pixels short: a client area 400 wide needs a sum of at least
    // 370.
    EXPECT_GE(TotalWidth(), client.Width() - 30);

    const COLORREF back = CColorManager::GetInstance()->GetColor(94);
    const COLORREF text = CColorManager::GetInstance()->GetColor(96);
    const QImage img = Grab(&grid);
    const CRect title = Rect(0, 1);
    EXPECT_EQ(Pixel(img, title.left + 2, title.top + 2), back);
    EXPECT_TRUE(HasColour(img, CRect(title.CenterPoint().x - 20, title.top, title.CenterPoint().x + 20, title.bottom),
                          text, 60));

    // No titles: the grid is left as it is.
    gp->FillGrid({}, &adapter);
    EXPECT_EQ(grid.GetColumnCount(), 3);
}

TEST_F(StyledGrid, TradingPanelStyleGivesHeaderBitmapFontLinesAndColours)
{
    CPublicDraw* kit = CPublicDraw::GetInstance();
    // The title row must be fixed before styling, as the checks below expect row 0 to carry the
    // header's bitmap, height and text colour.
    grid.SetFixedRowCount(1);
    CGridPublicAdapter adapter(grid);
    kit->StyleGrid(&adapter);

    CBitmap fallback;
    CBitmap* header = kit->GetBitmap(&fallback, 73);
    BITMAP bm{};
    // Stops the test when no real bitmap stands behind the pointer, since its height is the
    // expected row height below.
    ASSERT_TRUE(header->GetBitmap(&bm));
    for (int c = 0; c < grid.GetColumnCount(); ++c) EXPECT_EQ(grid.GetCell(0, c)->GetBackBitmap(), header);
    EXPECT_EQ(grid.GetRowHeight(0), bm.bmHeight);
    EXPECT_EQ(grid.GetGridLines(), 7);
    // A COLORREF holds blue in the high byte: 0xDE9A69 is red 0x69, green 0x9A, blue 0xDE.
    EXPECT_EQ(grid.GetGridLineColor(), 0xDE9A69u);
    EXPECT_EQ(grid.GetHeaderLineColor(), 0xF8E0CFu);
    EXPECT_EQ(grid.GetGridBkColor(), 0xFFFFFFu);
    EXPECT_EQ(grid.GetDefaultCell(FALSE, FALSE)->GetBackClr(), 0xDADADAu);
    EXPECT_TRUE(grid.GetRowStripes());
    LOGFONT want{};
    kit->GetFont(nullptr, 10)->GetLogFont(&want);
    EXPECT_EQ(grid.GetDefaultCell(FALSE, FALSE)->GetFont()->lfHeight, want.lfHeight);
    EXPECT_EQ(grid.GetCell(0, 1)->GetTextClr(), kit->GetColor(35));

    // Data cells show the default cell colour.
    grid.SetRowStripes(FALSE, 0, 0);
    grid.SetItemBkColour(2, 1, CLR_DEFAULT);
    const QImage img = Grab(&grid);
    const CRect cell = Rect(2, 1);
    EXPECT_EQ(Pixel(img, cell.left + 3, cell.top + 3), 0xDADADAu);
}

TEST_F(StyledGrid, SkinHelpersSetUpHeaderRowsColoursAndSizes)
{
    CGridSkinAdapter adapter(grid);
    // List mode and the old title are set on purpose: the helper has to switch the one off and
    // overwrite the other.
    grid.SetListMode(TRUE);
    grid.SetItemText(0, 0, u"x");
    // Three rows, two columns and the first title's text number. The second title is three numbers
    // on: 23711 + 3 = 23714.
    InitSkinGrid(&adapter, 3, 2, 23711); // 23711 "OK", 23714 "Cancel"

    CColorManager* cm = CColorManager::GetInstance();
    EXPECT_EQ(grid.GetRowCount(), 3);
    EXPECT_EQ(grid.GetColumnCount(), 2);
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
    EXPECT_EQ(grid.GetItemText(0, 0), CString(u"OK"));
    EXPECT_EQ(grid.GetItemText(0, 1), CString(u"Cancel"));
    EXPECT_FALSE(grid.IsEditable());
    EXPECT_FALSE(grid.GetListMode());
    EXPECT_FALSE(grid.GetColumnResize());
    EXPECT_EQ(grid.GetGridBkColor(), cm->GetColor(97)); // the rows' ground, also under and beside them
    for (int r = 0; r < 3; ++r) EXPECT_EQ(grid.GetRowHeight(r), 30);
    EXPECT_EQ(grid.GetItemBkColour(2, 1), cm->GetColor(99));
    ASSERT_NE(grid.GetCell(2, 1)->GetFont(), nullptr);

    // Auto-sized to the wider title plus 20 pixels.
    EXPECT_GT(grid.GetColumnWidth(1), grid.GetColumnWidth(0));
    EXPECT_GT(grid.GetColumnWidth(0), 20);
    // The upper bound shows that the columns fit their titles and are not spread over the window,
    // as FillGrid does.
    EXPECT_LT(grid.GetColumnWidth(1), 150);

    const QImage img = Grab(&grid);
    const CRect head = Rect(0, 0), data = Rect(2, 1);
    EXPECT_EQ(Pixel(img, head.left + 1, head.top + 2), cm->GetColor(97));
    EXPECT_EQ(Pixel(img, data.left + 1, data.top + 2), cm->GetColor(99));
    // The grid's own background right of the last column.
    EXPECT_EQ(Pixel(img, 390, 10), cm->GetColor(97));

    // Texts through the item record keep "ZQ".
    adapter.SetItem(1, 0, u"ZQ1", DT_LEFT);
    // Unlike the core's header titles, where "Bid ZQ" became "Bid IVRO", this path leaves the text
    // alone.
    EXPECT_EQ(grid.GetItemText(1, 0), CString(u"ZQ1"));
    // Out-of-range cells are refused by the grid, not written.
    adapter.SetItem(9, 9, u"x", DT_LEFT);
    adapter.SetItemSelectedBkColour(-1, 0, 0);
    // The refused cells must not have made the grid grow either.
    EXPECT_EQ(grid.GetRowCount(), 3);
}

} // namespace
