/*
 * Places three stacked child widgets on a virtual screen and hands them the product, activation
 * and data changes it receives. The heights of the upper two come from the widgets themselves and
 * depend on the product, so a product change passes the code to the children first and lays out
 * afterwards. Layout does nothing until OnCreate has stored the screen; a size that comes earlier
 * is only remembered.
 */
#include "intraday/TradeWnd.h"

#include "widgets/VirtualScreen.h"

#include <algorithm>

void CTradeWnd::OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight)
{
    m_pScreen = pScreen;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    if (!m_pScreen) return;
    m_pScreen->AddWnd(&m_priceWnd, this, TRUE, CRect());
    m_pScreen->AddWnd(&m_sep1, this, TRUE, CRect());
    m_pScreen->AddWnd(&m_marketWnd, this, TRUE, CRect());
    m_pScreen->AddWnd(&m_sep2, this, TRUE, CRect());
    m_pScreen->AddWnd(&m_listWnd, this, TRUE, CRect());
    RecalcLayout();
}

void CTradeWnd::OnSize(int nWidth, int nHeight)
{
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    RecalcLayout();
}

void CTradeWnd::RecalcLayout()
{
    if (!m_pScreen) return;
    const int cx = m_nWidth, cy = m_nHeight;
    const int n = m_priceWnd.GetPriceLevelCount(), h = m_marketWnd.CalcHeight();
    // Forty pixels for a price level and forty more: one level gives 80, five give 240.
    const int top = 40 * n + 40;
    m_pScreen->MoveWnd(&m_priceWnd, CRect(0, 0, cx, top));
    m_pScreen->MoveWnd(&m_sep1, CRect(0, top, cx, top + 1));
    const int y1 = top + 1, y2 = y1 + h;
    m_pScreen->MoveWnd(&m_marketWnd, CRect(0, y1, cx, y2));
    m_pScreen->MoveWnd(&m_sep2, CRect(0, y2, cx, y2 + 1));
    // When the strip is too short for the upper panels, the list gets a rectangle of zero height
    // instead of one whose bottom lies above its top.
    m_pScreen->MoveWnd(&m_listWnd, CRect(0, y2 + 1, cx, std::max(cy, y2 + 1)));
}

void CTradeWnd::SetActive(BOOL bActive)
{
    // The page activates the strip again on every refresh of the stores, and
    // each tick answer is such a refresh: asking again would loop for ever.
    if (bActive == m_bActive) return;
    m_bActive = bActive;
    m_priceWnd.SetActive(bActive);
    m_marketWnd.SetActive(bActive);
    m_listWnd.SetActive(bActive);
}

void CTradeWnd::SetSymbol(DWORD nCodeId)
{
    m_nCode = nCodeId;
    m_priceWnd.SetSymbol(nCodeId);
    m_marketWnd.SetSymbol(nCodeId);
    m_listWnd.SetSymbol(nCodeId);
    // The heights follow the product's market kind.
    RecalcLayout();
    if (m_pScreen) m_pScreen->InvalidateWnd(0, &m_marketWnd);
}

void CTradeWnd::OnDataUpdate(int nChange, int nId)
{
    switch (nChange) {
    case 1:
    case 4:
        m_priceWnd.OnDataUpdate(nId, FALSE);
        m_marketWnd.OnDataUpdate(nId, FALSE);
        m_listWnd.OnDataUpdate(nId, FALSE);
        break;
    case 10:
    case 11:
    case 29:
    case 30: m_listWnd.OnDataUpdate(nId, FALSE); break;
    case 25:
        // The dictionary came: names, digits and market kinds with it.
        if (m_nCode != 0) SetSymbol(m_nCode);
        break;
    case 16:
        m_priceWnd.ReloadButtonBitmaps();
        m_priceWnd.RepaintAll();
        // The rows are rebuilt before the panel is invalidated, so that the repaint finds the new
        // ones.
        m_marketWnd.BuildRows();
        if (m_pScreen) m_pScreen->InvalidateWnd(0, &m_marketWnd);
        break;
    case 23:
        m_marketWnd.BuildRows();
        m_priceWnd.RepaintAll();
        if (m_pScreen) {
            m_pScreen->InvalidateWnd(0, &m_marketWnd);
            m_pScreen->InvalidateWnd(0, &m_listWnd);
        }
        break;
    default: break;
    }
}

void RegisterTradeDetailWidgets()
{
    // Only factories are registered here; a widget comes into being when its factory is called.
    RegisterFullDetailList([] { return std::make_unique<CFullFenBiWnd>(); });
    RegisterChartTradeStrip([] { return std::make_unique<CTradeWnd>(); });
}
