/*
 * Implements the part of the adapter that does not depend on how points are spaced, by forwarding
 * to the chart base, the page and the tool slot of the chart kind.
 */
#include "drawtools/IntradayDrawChart.h"

#include "drawtools/DrawFile.h"
#include "intraday/ChartPanes.h"
#include "kline/KLineView.h"
#include "widgets/VirtualScreen.h"

CVirtualWnd* CIntradayDrawChart::GetWidget() { return &m_base; }

CVirtualScreen* CIntradayDrawChart::GetScreen() { return m_base.m_pScreen; }

float CIntradayDrawChart::PriceAtY(int y, int nPane) const { return m_base.YToPrice(double(y), nPane); }

int CIntradayDrawChart::GetPriceDigits() const { return m_base.m_nDigits; }

COLORREF CIntradayDrawChart::GetBackgroundColour() const { return ChartColours().background; }

void CIntradayDrawChart::PostToPage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The chart may have no screen yet, or the screen no parent; both end in the failure path
    // below.
    CWnd* page = m_base.m_pScreen ? m_base.m_pScreen->GetParent() : nullptr;
    // Once posted, the text belongs to the receiver, so the caller must not use or free it in
    // either case.
    if (page && page->GetSafeHwnd() && page->PostMessage(message, wParam, lParam)) return;
    // Not posted: the text the message carries is freed here.
    if (message == WM_DRAW_MESSAGE_TEXT) delete[] reinterpret_cast<char16_t*>(wParam);
}

CString CIntradayDrawChart::GetDrawingFilePath(int nPane) const
{
    // Id 0 yields an empty path instead of a file name.
    if (m_base.m_nId == 0) return CString();
    return PaneDrawingFilePath(m_folderName, m_base.m_nId, nPane);
}

// Held per chart kind, not per adapter, so panes of one kind share the chosen tool.
int CIntradayDrawChart::GetTool() const { return GetChartDrawTool(m_nKind); }

void CIntradayDrawChart::SetTool(int nTool) { SetChartDrawTool(m_nKind, nTool); }
