// The price panel of a chart page: a ladder of up to five levels on each of
// two sides under the product's name; a click on a price opens the order
// ticket for the product in the direction of its side.
#pragma once

#include "intraday/PriceButtons.h"
#include "intraday/TradeDetailCommon.h"
#include "marketdata/MarketData.h"
#include "widgets/VirtualWnd.h"

#include <functional>

class CPriceWnd : public CVirtualWnd, public CPriceButtonEventHandler
{
public:
    CPriceWnd();
    ~CPriceWnd() override;

    void SetActive(BOOL bActive);
    void SetSymbol(DWORD nCodeId);
    void OnDataUpdate(int nId, BOOL bNewRequest);
    void RepaintAll();
    int GetPriceLevelCount() const;
    void ReloadButtonBitmaps();
    void ShowButtons();
    void LayoutButtons();
    void UpdatePrices();
    bool LoadData(BOOL bNewRequest);
    void OnPriceButtonClick(UINT nId) override;

    void OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight) override;
    void OnSize(int nWidth, int nHeight) override;
    void OnDraw(int nLayer, CDC* pDC) override;
    BOOL CanFocus() override { return FALSE; }

    BOOL m_bActive = FALSE;
    BOOL m_bHasSymbol = FALSE;
    DWORD m_nCode = 0;
    int m_nDigits = 3;
    tagQuote m_quote;
    int m_nRequestId = 0;
    int m_nKind = -1; // read when the product is set
    double m_dTolerance = 0.001;
    float m_levels[2][5][2] = {}; // [side][level][price, volume]
    CPriceButton m_firstSide[5];
    CPriceButton m_secondSide[5];

private:
    void SetButton(CPriceButton& b, float v, bool bFirstSide);
    CDetailFont m_titleFont{4};
    CDetailFont m_labelFont{2};
    CDetailFont m_valueFont{3};
};

// Opens the order ticket for a product in the callers' direction (0 buy,
// 1 sell). The order module's entry by default; tests watch the calls.
using OrderTicketOpener = std::function<void(DWORD nCode, int nDirection)>;
void SetPriceTicketOpenerForTest(OrderTicketOpener opener);
