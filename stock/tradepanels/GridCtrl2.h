// The grid of the trade panels: the program's grid control with the few
// extras the panels rely on: a window name, colour setters where column -1
// stands for the whole row, a search of a column by text, per-cell user data,
// hover pictures, click frames and cell images, a public list of tip records,
// a column auto-size with a margin, and code 2126 to the owner when a cell
// that carries an image is clicked. A cell image is drawn at the cell's right
// edge (its button), from the program's PNG pictures.
#pragma once

#include "grid/GridCtrl.h"

#include <map>
#include <memory>
#include <vector>

// WM_NOTIFY code of a click on a cell that carries an image (its button).
constexpr UINT GVN_CELLBUTTON = 2126;

// A tip record of the grid's public list: the cells it covers are the span
// first row n[0], first column n[1], last row n[2], last column n[3], where
// -1 as a last row or column reaches to the grid's last one.
struct tagGridTipRecord
{
    BYTE bEnable = 0;
    int n[4] = {0, 0, 0, 0};
    CString strText;
};

// Sent to the parent when the pointer comes onto a cell of an enabled tip
// record, and when it leaves those cells (or the grid): the parent switches
// its tip for the grid on and off.
constexpr UINT WM_GRID2_TIP_ENTER = 0x856;
constexpr UINT WM_GRID2_TIP_LEAVE = 0x857;

class CGridCtrl2 : public CGridCtrl
{
public:
    CGridCtrl2() = default;

    BOOL Create(const RECT& rect, CWnd* parent, UINT nID, LPCTSTR name, DWORD style);
    const CString& GetWindowName() const { return m_strName; }

    // Colour and font setters: column -1 is every column of the row.
    BOOL SetItemFgColour(int nRow, int nCol, COLORREF clr = CLR_DEFAULT);
    BOOL SetItemBkColour(int nRow, int nCol, COLORREF clr = CLR_DEFAULT);
    BOOL SetItemSelectedBkColour(int nRow, int nCol, COLORREF clr);
    BOOL SetItemFont(int nRow, int nCol, const LOGFONT* plf);
    COLORREF GetItemFgColour(int nRow, int nCol) const;

    // 1 and the row when a cell of the column from startRow on holds exactly
    // the text; 0 otherwise.
    int FindItem(int nCol, LPCTSTR text, int startRow, int& row) const;

    // Cell extras (kept with the cell, gone with its row).
    void SetItemUserData(int nRow, int nCol, int a, int b);
    void SetCellMouseMoveShowPic(int nRow, int nCol, BOOL show);
    void SetItemMouseOnAndClickFrame(int nRow, int nCol, COLORREF frame);
    // The picture's frames lie side by side (direction 0) or stacked (1); a
    // picture that is not shipped leaves the cell without a drawn button.
    void SetCellImage(int nRow, int nCol, UINT pngId, int frames, int direction);
    bool GetItemUserData(int nRow, int nCol, int& a, int& b) const;
    bool HasMouseMovePic(int nRow, int nCol) const;
    bool GetClickFrame(int nRow, int nCol, COLORREF& frame) const;
    UINT GetCellImage(int nRow, int nCol) const;

    // Every column to its content width plus extra pixels (hidden columns
    // stay hidden), scroll bars reset once at the end.
    void AutoSizeColumns(UINT style, int extra);

    BOOL DeleteRow(int nRow);
    BOOL DeleteNonFixedRows();

    // Data rows: the row count less the fixed rows.
    int GetDataRowCount() const { return GetRowCount() > GetFixedRowCount() ? GetRowCount() - GetFixedRowCount() : 0; }

    std::vector<tagGridTipRecord> m_listTips;
    // Whether the cell lies in an enabled tip record's span.
    bool InTipArea(CCellID cell) const;

protected:
    LRESULT OnLButtonUpMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMoveMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseLeaveMsg(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    struct tagCellExtra
    {
        int nUser[2] = {0, 0};
        bool bUser = false;
        bool bShowPic = false;
        bool bFrame = false;
        COLORREF crFrame = 0;
        UINT nImage = 0;
        int nFrames = 0;
    };
    tagCellExtra* Extra(int nRow, int nCol, bool create);
    const tagCellExtra* Extra(int nRow, int nCol) const;
    void ForgetRow(int nRow);
    // The picture of a PNG number, loaded once per grid; null when missing.
    CBitmap* CellImageBitmap(UINT pngId);

    // Tells the parent when the pointer enters or leaves the tip area.
    void TrackTipArea(bool inside);

    CString m_strName;
    // -1 not told yet, else whether the parent was last told "inside".
    int m_nTipAreaTold = -1;
    std::map<const CGridCellBase*, tagCellExtra> m_extras;
    std::map<UINT, std::unique_ptr<CBitmap>> m_cellImages;
};
