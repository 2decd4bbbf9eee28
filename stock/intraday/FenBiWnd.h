// The trade-by-trade lists of one product: the short list (the last trades
// that fit, newest first, under a one-line header) and the full-page list
// (cells of trades in as many columns as fit, paging back through the day's
// trades and following the newest again once a page reaches them). Neither
// keeps a history: each load asks the trade-detail store for the window it
// shows. A double click on either list inside the trade-detail view switches
// the view's arrangement.
#pragma once

#include "intraday/TradeDetailCommon.h"
#include "kline/IntradayCharts.h"
#include "marketdata/DetailData.h"
#include "widgets/StockWidgets.h"
#include "widgets/VirtualWnd.h"

#include <memory>
#include <vector>

// The arrows of the price change, for both colour modes, kept ready to copy
// (a row draws one at its natural size).
struct tagDetailArrows
{
    tagDetailArrows();
    ~tagDetailArrows();
    // Whether all four loaded (nothing is drawn otherwise).
    bool IsComplete() const;
    // Draws the up (rise) or down arrow of the user's colour mode into the box.
    void Draw(CDC* pDC, bool bUp, const CRect& box) const;
    struct tagImages;
    std::unique_ptr<tagImages> m_pImages;
};

// One trade's texts as the lists show them, with what they were made from.
struct tagTradeTexts
{
    tagTick tick{};
    int nDigits = 0;
    int nKind = 0;
    int nZone = 0; // the display time zone of the time
    CString strTime, strPrice, strVolume;
};

class CFenBiWnd : public CVirtualWnd
{
public:
    CFenBiWnd();
    ~CFenBiWnd() override;

    void SetActive(BOOL bActive);
    void SetSymbol(DWORD nCodeId);
    // nId -1 or the product's code; bNewRequest asks the data layer again.
    void OnDataUpdate(int nId, BOOL bNewRequest);
    // Loads the last trades that fit; false when nothing is there to draw.
    bool LoadData(BOOL bNewRequest);
    // Rows that fit the height (at least 1).
    int RowsThatFit() const;

    void OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight) override;
    void OnSize(int nWidth, int nHeight) override;
    void OnDraw(int nLayer, CDC* pDC) override;
    BOOL CanFocus() override { return FALSE; }
    void OnLButtonDblClk(CPoint pt) override;
    void OnTimer(UINT nIdEvent) override;

    // The shown trades: buffer records m_nStart .. m_nStart + m_nCount - 1
    // (m_nCount -1: nothing to draw), oldest first.
    const tagTick* ShownTick(int i) const;
    // The trade before the shown one i, null when there is none.
    const tagTick* PreviousTick(int i) const;

    BOOL m_bActive = FALSE;
    BOOL m_bHasSymbol = FALSE;
    DWORD m_nCode = 0;
    int m_nDigits = 3;
    tagTickSeries m_buffer;
    int m_nStart = 0;
    int m_nCount = -1;
    BOOL m_bHasPredecessor = FALSE;
    int m_nRequestId = 0;
    BOOL m_bReloadPending = FALSE;
    int m_nLoads = 0; // loads made (tests, benchmark)
    // The product's market kind and price tolerance, read when it is set.
    int m_nKind = -1;
    double m_dTolerance = 0.001;

private:
    void Repaint();
    void CancelRequest();
    tagDetailArrows m_arrows;
    CDetailFont m_headFont{5};
    CDetailFont m_timeFont{2};
    CDetailFont m_valueFont{3};
    // The texts of the trades last drawn, oldest first: a new trade moves
    // the rows down by one, and only its own texts are made.
    std::vector<tagTradeTexts> m_texts;
};

class CFullFenBiWnd : public IFullDetailList, public CVirtualButtonEventHandler
{
public:
    CFullFenBiWnd();
    ~CFullFenBiWnd() override;

    void SetActive(BOOL bActive) override;
    void SetSymbol(DWORD nCodeId) override;
    void OnDataUpdate(int nId, BOOL bNewRequest) override;
    void ResetFilter();
    void ReloadTexts() override;
    // Mode 0 an ordinary load, 1 the reload from the other end of the day.
    bool LoadData(int nMode, BOOL bNewRequest);
    void PageNewer();
    void PageOlder();
    void PageFrom(int nSeq, BOOL bForward);
    // The filter inputs as the check box and the two edits hold them; false
    // (nothing changed) when refused.
    bool ApplyVolumeFilter(bool bChecked, const CString& strMin, const CString& strMax);
    void CalcColumns();
    // Rows per column, columns and the page size.
    int RowsPerColumn() const;
    int ColumnCount() const;
    int PageSize() const { return RowsPerColumn() * ColumnCount(); }
    const tagTick* ShownTick(int i) const;
    const tagTick* PreviousTick(int i) const;
    int SequenceOf(const tagTick* t) const { return t ? t->field5 : -1; }

    void OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight) override;
    void OnSize(int nWidth, int nHeight) override;
    void OnDraw(int nLayer, CDC* pDC) override;
    void OnLButtonDblClk(CPoint pt) override;
    void OnKeyDown(UINT nChar) override;
    void OnTimer(UINT nIdEvent) override;
    void OnButtonDown(UINT nId) override;

    BOOL m_bActive = FALSE;
    BOOL m_bHasSymbol = FALSE;
    DWORD m_nCode = 0;
    int m_nDigits = 3;
    float m_fMinVolume = 0;
    float m_fMaxVolume = 0;
    int m_nPredecessorSeq = -1;
    int m_nAnchorSeq = -1; // -1: following the newest trades
    BOOL m_bAnchorInclusive = FALSE;
    BOOL m_bForward = FALSE;
    int m_nSavedAnchorSeq = -1;
    BOOL m_bSavedInclusive = FALSE;
    tagTickSeries m_buffer;
    int m_nStart = 0;
    int m_nCount = -1;
    BOOL m_bHasPredecessor = FALSE;
    int m_nRequestId = 0;
    BOOL m_bReloadPending = FALSE;
    int m_nTitleWidth = 230;
    int m_nShift = 0;
    CVirtualButton m_buttons[3];
    // The volume filter's inputs (kept hidden, as the list is laid out).
    bool m_bFilterChecked = false;
    CString m_strMinText;
    CString m_strMaxText;
    int m_nKind = -1;
    double m_dTolerance = 0.001;
    int m_nTimeX = 6, m_nPriceX = 77, m_nVolumeX = 148;
    int m_nTimeW = 71, m_nPriceW = 71, m_nVolumeW = 100, m_nCellW = 248;

private:
    void Repaint();
    void CancelRequest();
    void PlaceControls();
    tagDetailArrows m_arrows;
    CDetailFont m_headFont{5};
    CDetailFont m_timeFont{2};
    CDetailFont m_valueFont{3};
};

// The expansion of a volume filter text: digits, "K" (thousand) and "M"
// (million) only, at most 12 digits after expansion; false for anything
// else. An empty text gives 0.
bool ParseFilterVolume(const CString& text, double& value);
