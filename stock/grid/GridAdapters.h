// The grid control as the styling code below it sees grids: the core's shared
// header set-up and the trading panels' look (IPublicGrid), and the skin
// helpers of the trading dialogs (ISkinGrid). Both interfaces name some
// operations as the grid does but with other result types, so each is a
// small object over a grid rather than a base of the grid itself.
#pragma once

#include "core/GridPublic.h"
#include "widgets/SkinGrid.h"

class CGridCtrl;

class CGridPublicAdapter : public IPublicGrid
{
public:
    explicit CGridPublicAdapter(CGridCtrl& grid) : m_grid(grid) {}

    HWND GetSafeHwnd() const override;
    int GetRowCount() const override;
    void DeleteAllItems() override;
    void SetSkinBitmaps(CBitmap* first, CBitmap* second, BOOL flag) override;
    void SetFixedBkColor(COLORREF color) override;
    void ResetScrollBars() override;
    void Invalidate() override;
    void ClearFocusAndSelection() override;
    void SetListMode(BOOL on) override;
    void SetReadOnlyHeaderSwitches() override;
    bool SetRowCount(int rows) override;
    bool SetColumnCount(int cols) override;
    bool SetFixedRowCount(int rows) override;
    bool SetFixedColumnCount(int cols) override;
    void SetItemText(int row, int col, const CString& text) override;
    void SetItemFormat(int row, int col, UINT format) override;
    void SetItemBkColour(int row, int col, COLORREF color) override;
    void SetItemFgColour(int row, int col, COLORREF color) override;
    void SetRowHeight(int row, int height) override;
    void ExpandColumnsToFit() override;
    int GetColumnCount() const override;
    void SetItemBitmap(int row, int col, CBitmap* bitmap) override;
    void SetFixedRowColors(COLORREF first, COLORREF second, BOOL on) override;
    void SetGridFont(CFont* font) override;
    void SetGridLines(int mode) override;
    void SetGridColors(COLORREF line, COLORREF fixedLine, COLORREF back) override;
    void SetDefCellColor(COLORREF color) override;

private:
    CGridCtrl& m_grid;
};

class CGridSkinAdapter : public ISkinGrid
{
public:
    explicit CGridSkinAdapter(CGridCtrl& grid) : m_grid(grid) {}

    void ClearSetupSwitches() override;
    void SetGridBkColor(COLORREF color) override;
    void SetGridSecondColor(COLORREF color) override;
    bool SetRowCount(int rows) override;
    bool SetColumnCount(int cols) override;
    bool SetFixedRowCount(int rows) override;
    bool SetFixedColumnCount(int cols) override;
    int GetRowCount() const override;
    int GetColumnCount() const override;
    void SetItem(int row, int col, const CString& text, UINT format) override;
    void SetItemBkColour(int row, int col, COLORREF color) override;
    void SetItemFgColour(int row, int col, COLORREF color) override;
    void SetItemSelectedBkColour(int row, int col, COLORREF color) override;
    void SetItemFont(int row, int col, const LOGFONT& font) override;
    void SetRowHeight(int row, int height) override;
    void AutoSizeColumns(int flags, int extra) override;
    void Invalidate() override;

private:
    CGridCtrl& m_grid;
};
