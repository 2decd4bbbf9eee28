// The trade-detail business view (kind 12): a narrow column of the main
// view's pane tree that shows for one product either the quick-trade panel
// above the short trade list, or the full trade list alone. A double click on
// either list (or the view's maximise button) switches between the two and
// maximises or restores the view; the collapse button beside the title
// strip's close button (and the close button itself) folds the column to one
// pixel, and the chart page's right fold button opens it again.
#pragma once

#include "intraday/FenBiWnd.h"
#include "intraday/TradeWndEx.h"
#include "shell/BusinessViews.h"
#include "widgets/StockWidgets.h"
#include "widgets/VirtualScreen.h"

class CFenbiView : public CTradeDetailBase, public CVirtualSplitterWndEventHandler
{
public:
    // Panel heights: a dated contract shows its expiry row.
    static constexpr int kPanelHeight = 230;
    static constexpr int kDatedPanelHeight = 250;
    static constexpr UINT kRefreshInterval = 5000;
    static constexpr UINT IDC_FENBI_COLLAPSE = 1001;

    CFenbiView();
    ~CFenbiView() override;

    LayoutRecord SaveLayout() override;
    void RestoreLayout(const tagBusinessWndLayout* pRecord) override;
    int GetSerializedSize() override { return 1 + kTradeDetailRecordSize; }
    int CanRefresh() override { return Refresh(); }
    void UpdateTitleButtons() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void SetSymbol(DWORD nCodeId) override;
    DWORD GetSymbol() const override { return m_nCode; }
    void SetSymbolWithClass(DWORD nCodeId, const uint8_t cls[3]);
    // 1 when the refresh was taken, 0 within 5000 ms of the last one.
    int Refresh();
    void RecalcLayout();
    void ToggleListMode();
    void SetListMode(int nMode);
    LRESULT OnDataUpdate(WPARAM nChange, LPARAM nId);
    void OnCollapseButton();
    // The collapse button's picture and colours in the current skin.
    void SkinCollapseButton();
    // Its place in the title strip, left of the close button (none while collapsed).
    void PlaceCollapseButton();
    // The pane's folded state (the node's flag, whoever changed it: this
    // view's buttons or the chart page's fold button) as the view shows it:
    // folded, the lists and the title buttons are hidden.
    void FollowCollapsed();
    void OnSplitterMoved(UINT) override { RecalcLayout(); }
    // The panel's height for the current product.
    int PanelHeight() const { return m_bDatedContract ? kDatedPanelHeight : kPanelHeight; }

    DWORD m_nCode = 0;
    BOOL m_bDatedContract = FALSE;
    uint8_t m_classKey[4] = {0, 0, 0, 0};
    CVirtualScreen m_screen;
    CFullFenBiWnd m_fullList;
    CTradeWndEx m_tradePanel;
    CFenBiWnd m_shortList;
    int m_nListMode = -1; // 3: the full list; otherwise the panel and the short list
    CPngButtonEx m_btnCollapse;
    DWORD m_dwLastAcceptedRefresh = 0;
    bool m_bRefreshedOnce = false;

protected:
    LRESULT OnCreateView();
};

// Makes the trade-detail view the main view's view of kind 12 and hands the
// chart page its trade strip and full list.
void RegisterTradeDetailViews();
