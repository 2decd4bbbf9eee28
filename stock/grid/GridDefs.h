// The grid's small shared types: cell addresses and ranges, the item record
// with its mask bits, the cell state bits, the notification records and the
// page request the grid hands its owner.
#pragma once

#include "win/ControlMessages.h"
#include "win/Gdi.h"

// A colour that is not set: the default cell's colour applies.
constexpr COLORREF CLR_DEFAULT = 0xFF000000u;

// Item record mask bits.
constexpr UINT GVIF_TEXT = 0x001;
constexpr UINT GVIF_IMAGE = 0x002;
constexpr UINT GVIF_PARAM = 0x004;
constexpr UINT GVIF_STATE = 0x008;
constexpr UINT GVIF_BKCLR = 0x010;
constexpr UINT GVIF_FGCLR = 0x020;
constexpr UINT GVIF_FORMAT = 0x040;
constexpr UINT GVIF_FONT = 0x080;
constexpr UINT GVIF_MARGIN = 0x100;

// Cell state bits.
constexpr UINT GVIS_FOCUSED = 0x0001;
constexpr UINT GVIS_SELECTED = 0x0002;
constexpr UINT GVIS_DROPHILITED = 0x0004;
constexpr UINT GVIS_READONLY = 0x0008;
constexpr UINT GVIS_FIXED = 0x0010;
constexpr UINT GVIS_FIXEDROW = 0x0020;
constexpr UINT GVIS_FIXEDCOL = 0x0040;
constexpr UINT GVIS_MODIFIED = 0x0080;
constexpr UINT GVIS_CHECKED = 0x0100;
constexpr UINT GVIS_FOURFRAMES = 0x0200;
constexpr UINT GVIS_BTNDISABLED = 0x0400;
constexpr UINT GVIS_HOVERTIP = 0x0800;

// Grid-line bits.
constexpr int GVL_FIXEDHORZ = 0x1;
constexpr int GVL_FIXEDVERT = 0x2;
constexpr int GVL_HORZ = 0x4;
constexpr int GVL_VERT = 0x8;
constexpr int GVL_BOTH = 0xF;

// Auto-size styles.
constexpr UINT GVS_HEADER = 0x1;
constexpr UINT GVS_DATA = 0x2;
constexpr UINT GVS_BOTH = 0x3;

// Notification codes of the grid and its editors besides the common ones.
constexpr UINT GVN_VALUEOFFERED = static_cast<UINT>(-199);
constexpr UINT GVN_RIGHTIMAGECLICK = 1753;

// Messages the grid sends its owner.
constexpr UINT WM_GRID_ROWDRAGGED = 0x7E2;
constexpr UINT WM_GRID_HSCROLLRANGE = 0x7E6;
constexpr UINT WM_GRID_PAGEREQUEST = 0x7E7;

// Control ids of the grid's children.
constexpr UINT IDC_GRID_VSCROLL = 5678;
constexpr UINT IDC_GRID_INPLACE_EDIT = 8;
constexpr UINT IDC_GRID_INPLACE_SPIN = 7;

// Timers of the grid.
constexpr UINT_PTR GRID_TIMER_FLASH = 123;
constexpr UINT_PTR GRID_TIMER_PAGEREQUEST = 124;
constexpr UINT_PTR GRID_TIMER_AUTOSCROLL = 513;

// A cell address; (-1, -1) is no cell.
class CCellID
{
public:
    int row;
    int col;
    explicit CCellID(int nRow = -1, int nCol = -1) : row(nRow), col(nCol) {}
    bool IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const CCellID& o) const { return row == o.row && col == o.col; }
    bool operator!=(const CCellID& o) const { return !(*this == o); }
};

// An inclusive range of cells: first row, first column, last row, last column.
class CCellSpan
{
public:
    CCellSpan(int minRow = -1, int minCol = -1, int maxRow = -1, int maxCol = -1)
        : m_nMinRow(minRow), m_nMinCol(minCol), m_nMaxRow(maxRow), m_nMaxCol(maxCol)
    {}
    int GetMinRow() const { return m_nMinRow; }
    int GetMinCol() const { return m_nMinCol; }
    int GetMaxRow() const { return m_nMaxRow; }
    int GetMaxCol() const { return m_nMaxCol; }
    CCellID GetTopLeft() const { return CCellID(m_nMinRow, m_nMinCol); }
    bool IsValid() const
    {
        return m_nMinRow >= 0 && m_nMinCol >= 0 && m_nMaxRow >= 0 && m_nMaxCol >= 0 && m_nMinRow <= m_nMaxRow &&
            m_nMinCol <= m_nMaxCol;
    }
    bool InRange(int row, int col) const
    {
        return row >= m_nMinRow && row <= m_nMaxRow && col >= m_nMinCol && col <= m_nMaxCol;
    }
    bool InRange(const CCellID& c) const { return InRange(c.row, c.col); }
    bool operator==(const CCellSpan& o) const
    {
        return m_nMinRow == o.m_nMinRow && m_nMinCol == o.m_nMinCol && m_nMaxRow == o.m_nMaxRow &&
            m_nMaxCol == o.m_nMaxCol;
    }

    int m_nMinRow, m_nMinCol, m_nMaxRow, m_nMaxCol;
};

// A cell's values carried from a caller to the grid; mask says which are meant.
struct GV_ITEM
{
    int row = 0;
    int col = 0;
    UINT mask = 0;
    UINT nState = 0;
    UINT nFormat = 0;
    int iImage = -1;
    COLORREF crBkClr = CLR_DEFAULT;
    COLORREF crFgClr = CLR_DEFAULT;
    LPARAM lParam = 0;
    LOGFONT lfFont{};
    UINT nMargin = 0;
    CString strText;
};

// What the in-place editors send the grid.
struct GV_ITEMINFO
{
    NMHDR hdr;
    GV_ITEM item;
};

// What the grid sends its owner with WM_NOTIFY.
struct NM_GRIDVIEW
{
    NMHDR hdr;
    int iRow;
    int iColumn;
    int32_t lValue;
};

// The grid's page request: the records the owner should fill, and its sort.
struct GV_PAGEREQUEST
{
    int32_t nFirst;
    int32_t nCount;
    int32_t nSortColumnId;
    int32_t nSortDirection; // 1 ascending, 2 descending
};
static_assert(sizeof(GV_PAGEREQUEST) == 16, "page request record is 16 bytes");
