// The chart page's title bar (24 pixels): the product and its period on the
// left. The bar's buttons, drop-downs and selectors come with their own
// work; this bar already takes every call the page makes of it and keeps
// what they set.
#pragma once

#include "widgets/VirtualWnd.h"
#include "win/CString.h"
#include "win/Gdi.h"

class CKLineWnd;
class IIntradayChart;

class CTitleWnd : public CVirtualWnd
{
public:
    void OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight) override;
    void OnSize(int nWidth, int nHeight) override;
    void OnDraw(int nLayer, CDC* pDC) override;
    BOOL CanFocus() override { return FALSE; }

    void SetCharts(CKLineWnd* pKLine, IIntradayChart* pFenShi, IIntradayChart* pTick);
    void SetSymbol(DWORD nCodeId);
    // The chart mode the period button shows (0 K-line, 1 time-sharing, 2 tick, 4 list).
    void SyncChartMode(int nMode);
    void RefreshButtons();
    // A minute-period choice 1 to 14 of the period selector.
    void SelectPeriodEntry(int nEntry);
    void RestorePeriodAfterCustom();
    void LoadBlocks();
    void RebuildBlockProducts();
    void UpdateLang();
    void ApplySkinColors();
    void OnButtonDown(int nButton);
    // The link button in screen coordinates (the drawing palette opens beside it).
    CRect GetLinkButtonRect() const;

    DWORD GetSymbol() const { return m_nCode; }
    int GetChartMode() const { return m_nMode; }
    int GetPeriodEntry() const { return m_nPeriodEntry; }
    CString GetText() const;

private:
    void Repaint();

    CKLineWnd* m_pKLine = nullptr;
    IIntradayChart* m_pFenShi = nullptr;
    IIntradayChart* m_pTick = nullptr;
    DWORD m_nCode = 0;
    int m_nMode = 0;
    int m_nPeriodEntry = 0;
    COLORREF m_crBack = RGB(26, 26, 26);
    COLORREF m_crText = RGB(214, 214, 214);
};
