// The floating drawing-tool palette of a chart page: 29 tool cells in three
// groups ("常用", "进阶", "标记"), a colour button and a close button. A click
// on a cell sends the active chart page (or, when the active view is not a
// chart, the palette's own page) that tool's drawing command; the colour
// button sets the colour of the objects drawn next.
//
// It is a modeless dialog of its page's window: its top strip is its
// caption (dragging it moves the palette), it takes the keyboard when shown
// or clicked, and Esc or Enter end it as they end a dialog, by hiding it
// (the chosen tool stays chosen; the close button is what drops it). Its
// cell tips show whether or not it is the active window.
#pragma once

#include "kline/ChartDrawPalette.h"
#include "win/Dialog.h"
#include "win/Gdi.h"

#include <functional>

constexpr UINT IDD_DRAW_TOOL_PALETTE = 595;
constexpr UINT WM_PALETTE_CLOSE = 0x61C;
constexpr UINT WM_PALETTE_COLOUR = 0x61D;
constexpr int kPaletteWidth = 396;
constexpr int kPaletteHeight = 78;
constexpr int kPaletteCells = 29;

// One cell: its group, index in the group, tool number, command and tip text.
struct tagPaletteCell
{
    int nGroup;
    int nIndex;
    int nTool;
    UINT nCommand;
    UINT nTipText;
};
const tagPaletteCell& GetPaletteCell(int i);
// The cell's rectangle in the palette's client area.
CRect GetPaletteCellRect(int nGroup, int nIndex);

class CDlgDrawTool : public CDialog, public IChartDrawPalette
{
public:
    explicit CDlgDrawTool(CWnd* pView);
    ~CDlgDrawTool() override;
    // Made hidden, owned by the page's window.
    BOOL CreatePalette();
    BOOL OnInitDialog() override;

    // ---- the page's palette ----
    void Show(const POINT* pTopLeft) override;
    void Hide() override;
    bool IsShown() const override { return IsWindowVisible(); }
    void ResetSelection() override;
    void ApplySkin() override;
    void LoadToolTexts() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A click at a client point (a cell, the colour or close button).
    void OnClick(CPoint pt);
    void Close();
    void ChooseColour();

    int m_nSelected = -1; // cell number, -1 none
    int m_nHovered = -1;
    COLORREF m_crDraw = 0xFF00FF;
    CString m_tips[kPaletteCells];
    // The colour chooser (tests answer it): true with the chosen colour.
    std::function<bool(COLORREF& colour)> m_chooseColour;

private:
    void OnPaint();
    int CellAt(CPoint pt) const;
    // The top strip outside the two buttons: the palette's caption.
    static bool InCaption(CPoint pt);
    // Where the palette's commands go: the active chart page, else its own page.
    CWnd* ChartTarget() const;
    void PostToChart(UINT message, WPARAM wParam, LPARAM lParam);

    CWnd* m_pView;
    COLORREF m_crBack = 0xFFFFFF, m_crFrame = 0xCCC6BB, m_crText = 0, m_crLine = 0xCCC6BB;
};

// Gives every chart page its palette (the chart's slot).
void RegisterDrawToolPalette();
