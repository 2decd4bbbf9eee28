// Copy, cut and paste through the clipboard, and the checks each pasted cell
// passes as a typed one would.
#include "GridTestUtil.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace gridtest;

namespace {

class RecordingOwner : public Owner
{
public:
    std::vector<UINT> codes;
    LRESULT veto = 0; // the answer to -176
    LRESULT OnNotifyAll(WPARAM w, LPARAM l)
    {
        const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(l);
        codes.push_back(nm->hdr.code);
        Owner::OnNotify(w, l);
        return nm->hdr.code == LVN_ENDLABELEDIT ? veto : 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(RecordingOwner, Owner)
ON_MESSAGE(WM_NOTIFY, OnNotifyAll)
END_MESSAGE_MAP()

// One header row and four data rows of three columns (a1..d3).
struct ClipGrid : ::testing::Test
{
    RecordingOwner owner;
    CGridCtrl grid;
    void SetUp() override
    {
        owner.CreateWnd(nullptr, CRect(0, 0, 300, 200), u"owner", true);
        grid.Create(CRect(0, 0, 300, 200), &owner, 9);
        grid.SetColumnCount(3);
        grid.SetRowCount(5);
        grid.SetFixedRowCount(1);
        for (int r = 1; r < 5; ++r)
            for (int c = 0; c < 3; ++c) grid.SetItemText(r, c, CString(std::u16string{char16_t(u'a' + r - 1), char16_t(u'1' + c)}));
    }
    std::string Copied()
    {
        std::unique_ptr<COleDataSource> src = grid.CopySelectionText();
        return src ? src->GetBytes() : std::string("<null>");
    }
};

TEST_F(ClipGrid, CopyGivesLinesOfTabbedFields)
{
    EXPECT_EQ("<null>", Copied());
    EXPECT_FALSE(grid.CanEditCopy());
    grid.SetSelectedCellSpan(1, 0, 2, 2);
    EXPECT_EQ(std::string("a1\ta2\ta3\r\nb1\tb2\tb3") + '\0', Copied());

    // A hidden column goes with its tab; an unselected cell leaves its field empty.
    grid.SetColumnWidth(1, 0);
    EXPECT_EQ(std::string("a1\ta3\r\nb1\tb3") + '\0', Copied());
    grid.SetColumnWidth(1, 40);
    grid.SetSelectedCellSpan(2, 1, 2, 1, FALSE, FALSE);
    EXPECT_EQ(std::string("a1\ta2\ta3\r\nb1\t\tb3") + '\0', Copied());

    // Chinese text keeps all its bytes.
    grid.SetItemText(1, 0, u"黄金");
    grid.SetSelectedCellSpan(1, 0, 1, 0);
    EXPECT_EQ(std::string("黄金") + '\0', Copied());
}

TEST_F(ClipGrid, CopyPasteRoundTripsABlockInTheEditableColumn)
{
    grid.MakeColumnEditable(1);
    grid.SetSelectedCellSpan(1, 0, 2, 0);
    grid.SetFocusCell(1, 0);
    grid.OnEditCopy();
    EXPECT_EQ(QString("a1\r\nb1"), QGuiApplication::clipboard()->text());

    // Paste on a column that is not the editable one does nothing.
    grid.ClearSelectedCells();
    grid.SetFocusCell(3, 0);
    grid.OnEditPaste();
    EXPECT_EQ(CString(u"c1"), grid.GetItemText(3, 0));

    // Into the editable column: the "\r" before a line break is trimmed and
    // the second line lands on the next row.
    grid.SetFocusCell(3, 1);
    ASSERT_TRUE(grid.CanEditPaste());
    grid.OnEditPaste();
    EXPECT_EQ(CString(u"a1"), grid.GetItemText(3, 1));
    EXPECT_EQ(CString(u"b1"), grid.GetItemText(4, 1));
    EXPECT_TRUE(grid.GetItemState(3, 1) & GVIS_MODIFIED);
    EXPECT_TRUE(grid.IsCellSelected(4, 1));

    // Cut empties the selected editable cells after copying them.
    grid.SetSelectedCellSpan(3, 1, 4, 1);
    grid.SetFocusCell(3, 1);
    ASSERT_TRUE(grid.CanEditCut());
    grid.OnEditCut();
    EXPECT_EQ(QString("a1\r\nb1"), QGuiApplication::clipboard()->text());
    EXPECT_EQ(CString(), grid.GetItemText(3, 1));
    EXPECT_EQ(CString(), grid.GetItemText(4, 1));
}

TEST_F(ClipGrid, PasteSplitsOnTabsAndCommasAndSkipsHiddenRows)
{
    for (int r = 1; r < 5; ++r)
        for (int c = 0; c < 3; ++c) grid.GetCell(r, c)->SetEditable(TRUE);
    grid.SetRowHeight(2, 0);
    COleDataSource src;
    src.CacheGlobalData(CF_TEXT, std::string("x,y\n\nz\tw\n") + '\0');
    COleDataObject obj;
    obj.Attach(&src);
    ASSERT_TRUE(grid.PasteTextIntoCells(1, 0, &obj, TRUE));
    EXPECT_EQ(CString(u"x"), grid.GetItemText(1, 0));
    EXPECT_EQ(CString(u"y"), grid.GetItemText(1, 1));
    EXPECT_EQ(CString(u"b1"), grid.GetItemText(2, 0)); // hidden: skipped
    EXPECT_EQ(CString(u"c1"), grid.GetItemText(3, 0)); // the empty line writes nothing
    EXPECT_EQ(CString(u"z"), grid.GetItemText(4, 0));
    EXPECT_EQ(CString(u"w"), grid.GetItemText(4, 1));
    EXPECT_EQ(CString(u"a3"), grid.GetItemText(1, 2));
}

TEST_F(ClipGrid, PastedCellsPassTheChecksOfTheirOwnRows)
{
    grid.MakeColumnEditable(2);
    GV_EDITSETTINGS lots;
    lots.bNumeric = 1;
    lots.bDecimalPoint = 1;
    lots.nDecimals = 2;
    for (int r = 1; r < 5; ++r) grid.GetCell(r, 2)->SetEditable(TRUE, FALSE, &lots);
    // Each row's product has its own lot range.
    grid.SetEditRangeProvider([](int row, float& lo, float& hi) {
        lo = 0.01f;
        hi = row == 2 ? 1.0f : 100.0f;
        return true;
    });
    const struct
    {
        const char* text;
        int row;
        const char16_t* expect;
    } cases[] = {
        {"5", 1, u"5"},       // within the row's range
        {"5", 2, u"b3"},      // above row 2's own maximum
        {"0.5", 2, u"0.5"},   //
        {"abc", 3, u"c3"},    // not a number
        {"1.234", 3, u"c3"},  // more decimals than the cell takes
        {"-2", 4, u"d3"},     // no sign in a lots cell
    };
    for (const auto& c : cases) {
        COleDataSource src;
        src.CacheGlobalData(CF_TEXT, std::string(c.text) + '\0');
        COleDataObject obj;
        obj.Attach(&src);
        grid.PasteTextIntoCells(c.row, 2, &obj, FALSE);
        EXPECT_EQ(CString(c.expect), grid.GetItemText(c.row, 2)) << c.text << " row " << c.row;
    }

    // The same text as the cell's sends no end-of-edit notice.
    owner.codes.clear();
    COleDataSource same;
    same.CacheGlobalData(CF_TEXT, std::string("5") + '\0');
    COleDataObject obj;
    obj.Attach(&same);
    grid.PasteTextIntoCells(1, 2, &obj, FALSE);
    EXPECT_EQ(0, std::count(owner.codes.begin(), owner.codes.end(), LVN_ENDLABELEDIT));

    // An owner's veto of -176 takes the text back.
    owner.veto = -1;
    COleDataSource seven;
    seven.CacheGlobalData(CF_TEXT, std::string("7") + '\0');
    obj.Attach(&seven);
    grid.PasteTextIntoCells(4, 2, &obj, FALSE);
    EXPECT_EQ(CString(u"d3"), grid.GetItemText(4, 2));
}

TEST_F(ClipGrid, SelectAllNotifiesAndHonoursTheSelectionSwitch)
{
    grid.OnEditSelectAll();
    EXPECT_EQ(12, grid.GetSelectedCount());
    grid.EnableSelection(FALSE);
    owner.codes.clear();
    grid.OnEditSelectAll();
    EXPECT_EQ((std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED}), owner.codes);
    EXPECT_EQ(0, grid.GetSelectedCount());
}

} // namespace
