// The kinds of business views that the shell lays out, as far as the shell
// calls them (base classes of the views: each is a business window of its
// kind), and the registry through which each subsystem supplies its view
// class at start-up. The shell includes none of those subsystems: until a kind
// has a factory, a least view of that kind stands in and keeps its record
// bytes unchanged, so that pages survive a save and restore whole.
#pragma once

#include "shell/BusinessWnd.h"

#include <functional>

// The chart page (kind 2).
class CChartPageBase : public CBusinessWnd
{
public:
    int GetViewType() override { return VIEW_KIND_CHART; }
    // 1 to 4: the chart's own settings are kept per number.
    virtual void SetChartNumber(int nNumber) = 0;
    virtual int GetChartNumber() const = 0;
    // Shows the product in that mode (0 K-line, 1 time-sharing, 2 tick); with
    // mode 0 the indicators are recomputed; the title follows.
    virtual void ChangeSymbol(DWORD nCodeId, const uint8_t cls[3], int nMode) = 0;
    virtual void SetChartMode(int nMode) = 0;
    virtual int GetChartMode() const = 0;
    // The mode before the last change (-1 none), for the back command.
    virtual int GetPrevChartMode() const = 0;
    // For the main menu's marks: the visible pane count of the current
    // mode's chart (0 when it has none) and whether several main indicators
    // are on (K-line and time-sharing modes).
    virtual int GetActivePaneCount() = 0;
    // The page's own drawing palette, when open, is hidden.
    virtual void HideDrawPalette() = 0;
    virtual bool IsSeveralMainOn() = 0;
    virtual DWORD GetProductCodeId() const = 0;
    virtual void GetClassKey(uint8_t cls[3]) const = 0;
    virtual void SetShowBidLine(bool bShow) = 0;
    virtual void SetShowAskLine(bool bShow) = 0;
    // The K-line period code (6 week).
    virtual void SetKLinePeriod(int nPeriod) = 0;
    // The K-line period code shown now (-1 when the chart has none).
    virtual int GetKLinePeriod() const = 0;
    // A position (group 3) or pending order (group 7) of the product nCodeId
    // was removed (change 0), added (1) or changed (2) in the trade store; the
    // chart takes it when it shows that product.
    virtual void OnTradeEvent(DWORD nCodeId, DWORD nId, int nGroup, int nChange) = 0;
    virtual void RefreshTradeLines() = 0;
};

// The quote board (kind 1).
class CQuoteBoardBase : public CBusinessWnd
{
public:
    int GetViewType() override { return VIEW_KIND_BOARD; }
    // 1 grid list, 0 cell window.
    virtual void SetListMode(int nListMode) = 0;
    virtual void RebuildBlockTabs() = 0;
    // The product of the selected row, 0 when none.
    virtual DWORD GetSelectedProduct() = 0;
    virtual void SelectProduct(DWORD nCodeId) = 0;
    // The current block: its classification key, name and kind (255 favourites).
    virtual void GetCurrentBlock(uint8_t cls[3], CString& strName, int& nKind) = 0;
    // Block tabs: by their place in the tab bar (false outside it) and by name.
    virtual bool ActivatePageByIndex(int nIndex) = 0;
    virtual bool SelectPageByName(const CString& strName) = 0;
};

// The trade-detail view (kind 12).
class CTradeDetailBase : public CBusinessWnd
{
public:
    int GetViewType() override { return VIEW_KIND_TRADE_DETAIL; }
    virtual void SetSymbol(DWORD nCodeId) = 0;
    virtual DWORD GetSymbol() const = 0;
};

// A factory returns a new view object without a window. Kinds 1, 2 and 12
// must return objects of the base classes above.
using BusinessViewFactory = std::function<CBusinessWnd*()>;
void RegisterBusinessView(int nKind, BusinessViewFactory factory);
// Back to the least view of that kind (tests).
void UnregisterBusinessView(int nKind);
// Whether a class was registered for that kind (the start-up check).
bool HasRegisteredBusinessView(int nKind);
// A new view of that kind: the registered class, else the least view of the
// kind; kind 0 and kinds without a view class give a plain pane.
CBusinessWnd* NewBusinessView(int nKind);
// Whether views of that kind can exist in a pane tree.
bool IsHostedViewKind(int nKind);
