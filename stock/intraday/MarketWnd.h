// The quote detail panel: one product's current quote as label and value
// pairs in two columns; which figures, in which order, follows the product's
// market kind.
#pragma once

#include "intraday/TradeDetailCommon.h"
#include "marketdata/MarketData.h"
#include "widgets/VirtualWnd.h"

#include <vector>

struct tagMarketRow
{
    CString strLabel;
    CString strValue;
    COLORREF crColour = 0;
};

// How a row's field is shown.
enum EMarketRowKind : int
{
    MROW_PRICE, // P
    MROW_CHANGE, // C
    MROW_REFERENCE, // R
    MROW_PERCENT, // %
    MROW_SIGNED_VOLUME, // V
    MROW_AMOUNT, // A
    MROW_FIXED2, // F2
    MROW_FIXED1, // F1
    MROW_QUOTA, // Q
    MROW_QUOTA100, // Q100
};

struct tagMarketRowSpec
{
    UINT nText;
    EMarketRowKind eKind;
    int nOffset; // byte offset of the field in the 136-byte quote block
};

// The rows of a market kind (empty for kinds without a table).
const std::vector<tagMarketRowSpec>& MarketRowsOfKind(int nKind);

class CMarketWnd : public CVirtualWnd
{
public:
    CMarketWnd() = default;
    ~CMarketWnd() override;

    void SetActive(BOOL bActive);
    void SetSymbol(DWORD nCodeId);
    void OnDataUpdate(int nId, BOOL bNewRequest);
    void BuildRows();
    int CalcHeight() const;
    bool LoadData(BOOL bNewRequest);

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
    std::vector<tagMarketRow> m_rows;

private:
    COLORREF ValueColour(float v, float reference) const;
    void Repaint();
    CDetailFont m_labelFont{2};
    CDetailFont m_valueFont{3};
};
