// The trade strip of the chart page: the price panel, the quote detail panel
// and the short trade list stacked from top to bottom with a one-pixel line
// between them. The strip owns the three widgets; the page forwards its
// product, activation and data changes.
#pragma once

#include "intraday/FenBiWnd.h"
#include "intraday/MarketWnd.h"
#include "intraday/PriceWnd.h"
#include "kline/IntradayCharts.h"
#include "widgets/StockWidgets.h"

class CTradeWnd : public IChartTradeStrip
{
public:
    // The strip's width on the chart page.
    static constexpr int kWidth = 240;

    void OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight) override;
    void OnSize(int nWidth, int nHeight) override;
    void OnDraw(int, CDC*) override {}
    BOOL CanFocus() override { return FALSE; }
    BOOL OnSetCursor(CPoint) override { return FALSE; }

    void SetActive(BOOL bActive) override;
    void SetSymbol(DWORD nCodeId) override;
    void OnDataUpdate(int nChange, int nId) override;
    int GetStripWidth() const override { return kWidth; }
    void RecalcLayout();

    DWORD m_nCode = 0;
    // Active from the first activation on: the widgets keep themselves
    // current from the data changes, so a second activation asks for nothing.
    BOOL m_bActive = FALSE;
    CPriceWnd m_priceWnd;
    CMarketWnd m_marketWnd;
    CFenBiWnd m_listWnd;
    CVirtualBorderWnd m_sep1, m_sep2;
};

// The trade-detail widgets for the chart page: the strip and the full list.
void RegisterTradeDetailWidgets();
