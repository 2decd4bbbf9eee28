// The pane tree of the main view: its root, the maximised view, the chart
// views it created (by pane id) and the charts that follow product changes.
// It creates chart views, splits and removes panes, maximises them, builds
// the two- and four-chart presets and lays the tree out in the main view.
#pragma once

#include "shell/BusinessViews.h"
#include "shell/SeparateBar.h"

#include <cstdint>
#include <map>

// The owner of the pane tree (the main view): it puts a chart into the page
// when a chart layout is chosen on a page that has none left.
class IChartPlacer
{
public:
    virtual ~IChartPlacer() = default;
    // A chart in the place of the page's first chart (null when none could be made).
    virtual CChartPageBase* PlaceFirstChart() = 0;
};

class CLayoutManager
{
public:
    CLayoutManager();
    ~CLayoutManager();
    CLayoutManager(const CLayoutManager&) = delete;
    CLayoutManager& operator=(const CLayoutManager&) = delete;

    // Ids run 103 .. 65535 and start again at 103.
    int AllocPaneId();
    void RegisterChart(int nPaneId, CBusinessWnd* pView);
    // A chart view as a child of the parent window, registered under a new id.
    CChartPageBase* NewChartView(int nChartMode, bool bSetProduct, DWORD nCodeId, int nChartNumber);
    void ClearAllPanes();
    // Keeps one chart: the primary one, else the page's first chart, else
    // one the owner places; every other chart is closed.
    void ClosePanesExceptRoot();
    void SetupPrimaryChart();
    // Gives the product of pRecord to every linked chart; 0 (and pRecord is
    // left to the caller) when no chart is linked, else 1 and pRecord is freed.
    int ApplyProductToAll(LayoutRecord& pRecord, CBusinessWnd* pView);
    CBusinessWnd* FindFirstChart();
    void MakeTwoChartLayout();
    void MakeFourChartLayout();
    void RemoveView(CBusinessWnd* pView);
    void Maximise(CBusinessWnd* pView);
    CSeparateBar* Split(CBusinessWnd* pView, CBusinessWnd* pNewView, int nOrientation, double dRatio);
    void RecalcLayout(CTreeNode* pNode = nullptr);
    void ForwardTradeEventToCharts(DWORD nCodeId, DWORD nId, int nGroup, int nChange);
    void RefreshTradeLinesAll();
    static HWND GetNodeHwnd(CBusinessWnd* pView) { return pView ? pView->GetSafeHwnd() : nullptr; }

    // Puts pNew in pOld's place in the tree (or at the root).
    void ReplaceNode(CTreeNode* pOld, CTreeNode* pNew);
    // Enters a chart in (or takes it out of) the linked charts.
    void SetLinked(CChartPageBase* pChart, bool bLinked);
    // The same for every live manager (a chart's record decides its linkage).
    static void SetLinkedEverywhere(CChartPageBase* pChart, bool bLinked);
    // A view object is going away: no map or pointer of any manager keeps it.
    static void ForgetEverywhere(CBusinessWnd* pView);

    std::map<uintptr_t, CChartPageBase*> m_linkedCharts;
    std::map<int32_t, CBusinessWnd*> m_registeredCharts;
    CChartPageBase* m_pPrimaryChart = nullptr;
    CWnd* m_pParentWnd = nullptr;
    IChartPlacer* m_pPlacer = nullptr;
    int32_t m_nNextPaneId = 103;
    CBusinessWnd* m_pMaximised = nullptr;
    CTreeNode* m_pRoot = nullptr;
    CQuoteBoardBase* m_pBoard = nullptr;
    CTradeDetailBase* m_pTradeDetail = nullptr;
    int32_t m_nBottomMargin = 0;
    // The two global price-line switches given to every new chart.
    bool m_bShowBidLine = true;
    bool m_bShowAskLine = true;

private:
    void Forget(CBusinessWnd* pView);
    // The chart the presets keep and split: the primary chart, else the
    // first registered chart, else a chart the owner places.
    CChartPageBase* TakePrimaryChart();
};
