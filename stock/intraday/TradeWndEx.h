// The quick-trade panel at the top of the trade-detail view: the product's
// name, last price and change, a sell and a buy price button, the lots entry
// with its spin arrows and preset lot buttons, the trade-mode button and a
// grid of the day's figures and swap rates (and a dated contract's expiry).
// A price button opens the order ticket, or in one-click and double-click
// modes places a market order for the lots entered.
#pragma once

#include "intraday/FenBiWnd.h"
#include "intraday/PriceButtons.h"
#include "intraday/TradeDetailCommon.h"
#include "marketdata/MarketData.h"
#include "orders/TradeEdit.h"
#include "tradesession/TradeSettings.h"
#include "widgets/StockWidgets.h"
#include "widgets/VirtualWnd.h"

#include <functional>
#include <memory>

namespace Gdiplus {
class Image;
}

// Control ids of the panel.
constexpr UINT ID_QUICK_SELL = 6500;
constexpr UINT ID_QUICK_BUY = 6501;
constexpr UINT ID_QUICK_MODE = 6502;
constexpr UINT ID_QUICK_LOTS = 6510;
constexpr UINT ID_QUICK_LOT_FIRST = 6601; // to 6608

// Lots as typed: digits with at most one point and at most `decimals`
// decimals, nothing else (no sign, no exponent, no blanks inside); false
// for anything else.
bool ParseLotsText(const CString& text, int decimals, double& lots);
// A preset lot size as its button shows it: "%.2f", without ".00".
CString FormatPresetLots(double lots);

// Where the panel's orders go: the trade module's entries by default. Tests
// watch the calls.
struct tagQuickTradeActions
{
    std::function<void(DWORD code, int direction)> openTicket;
    std::function<bool(DWORD code, int direction, int range, double lots)> placeFlash;
};
void SetQuickTradeActionsForTest(tagQuickTradeActions actions);

class CTradeWndEx : public CVirtualWnd, public CVirtualButtonEventHandler, public CPriceButtonExEventHandler
{
public:
    CTradeWndEx();
    ~CTradeWndEx() override;

    void OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight) override;
    void OnSize(int nWidth, int nHeight) override;
    void OnDraw(int nLayer, CDC* pDC) override;
    void OnLButtonDown(CPoint pt) override;
    void OnLButtonDblClk(CPoint pt) override;
    BOOL CanFocus() override { return FALSE; }
    void OnButtonDown(UINT) override {}
    void OnPriceButtonClick(UINT nId) override;
    void OnPriceButtonDblClick(UINT nId) override;

    void SetSymbol(DWORD nCodeId);
    void UpdateExpiryText(BOOL bShow);
    void Activate();
    void OnQuoteChanged(int nId);
    void RefreshModeButtonText();
    void CapRangeToSymbol(DWORD nSymbolId);
    void ReloadLotButtonImages();
    void ApplySkin();

    void RecalcLayout();
    bool LoadQuote();
    void UpdatePriceButtons();
    void LoadTradeSymbolInfo();
    void LoadLotSettings();
    void UpdateTradeModeTexts();
    void ApplyTradeModeEnables();
    void CycleTradeMode();
    void StepLotsDown();
    // The lots entry's text parsed strictly (0 when it holds no valid number).
    double EnteredLots() const;
    void SetLotsText(const CString& text);
    CString GetLotsText() const;
    int GetMoveColor(double newValue, double oldValue) const;

    DWORD m_nCode = 0;
    BOOL m_bHasCode = FALSE;
    BOOL m_bActive = FALSE;
    int m_nDigits = 3;
    tagQuote m_quote;
    float m_fPrevBuy = 0, m_fPrevSell = 0;
    CString m_strSwapBuy, m_strSwapSell;
    double m_dLotStep = 0.01, m_dLotMin = 0.01;
    double m_dLots[8] = {};
    int m_nLotCount = 0;
    BOOL m_bShowExpiry = FALSE;
    CString m_strExpiry;
    int m_nRangeEntry = 0; // the slippage range a double-click order sends
    int m_nRangeMax = 1;
    bool m_bLotsEnabled = false;

    CPriceButtonEx m_sell, m_buy, m_mode;
    CPriceButtonEx m_lotButtons[8];
    CTradeEdit2 m_lotsEdit;
    CVirtualBorderWnd m_sep1, m_sep2;
    // The short list the view puts below the panel (the view places it).
    CFenBiWnd* m_pList = nullptr;

    // Layout rectangles, recomputed at each size.
    CRect m_rcLast, m_rcArrow, m_rcChange, m_rcRate, m_rcLotsLabel, m_rcLots, m_rcSpinUp, m_rcSpinDown;
    CRect m_rcGridLabel[6], m_rcGridValue[6], m_rcExpiryLabel, m_rcExpiryValue;

private:
    void Repaint();
    void SetModeTexts(int nMode);
    void PlaceFlash(int nDirection, int nRange);
    CFont m_fontName, m_fontLast, m_fontPrice, m_fontEntry, m_fontSmall, m_fontBold;
    CBitmap m_spinUp, m_spinDown;
    Gdiplus::Image* m_arrowImages[8] = {};
    CTradeSettings::CSubscription m_tradeSettingsNotice;
};
