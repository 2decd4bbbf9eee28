/*
 * Manages the panes of a page as a binary tree: views are the leaves, and each CSeparateBar
 * divides its area between two children. NewChartView creates and registers a chart, Split puts it
 * into the tree beside a view already there, and RecalcLayout gives the nodes their places;
 * RemoveView undoes a split by letting the sibling take the bar's slot. Beside the tree, a manager
 * keeps a register of charts by pane id, the linked charts by window handle, and the primary and
 * maximised views. A list of live managers lets a view be unlinked or forgotten in all of them.
 */
#include "shell/LayoutManager.h"

#include "core/UserUsageHabit.h"
#include "marketdata/Data.h"
#include "shell/ShellHost.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
constexpr int kFirstPaneId = 103;
constexpr int kLayoutInset = 3;
constexpr UINT ID_PERIOD_WEEK = 32897;
constexpr int kPeriodWeek = 6;

std::vector<CLayoutManager*>& LiveManagers()
{
    // A local static is built at the first call, so a manager may be constructed before this
    // file's other statics.
    static std::vector<CLayoutManager*> s_live;
    return s_live;
}
} // namespace

CLayoutManager::CLayoutManager() { LiveManagers().push_back(this); }

CLayoutManager::~CLayoutManager()
{
    // Done while this manager is still in the live list, so a ForgetEverywhere call made during
    // the removal still reaches it.
    ClearAllPanes();
    auto& live = LiveManagers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

int CLayoutManager::AllocPaneId()
{
    if (m_nNextPaneId > 0xFFFF) m_nNextPaneId = kFirstPaneId;
    return m_nNextPaneId++;
}

// A view whose window is already registered takes over that entry under its old id, and the id
// passed in goes unused. A view without a window gets no such check.
void CLayoutManager::RegisterChart(int nPaneId, CBusinessWnd* pView)
{
    if (pView && pView->GetSafeHwnd()) {
        for (auto& [id, v] : m_registeredCharts)
            if (v && v->GetSafeHwnd() == pView->GetSafeHwnd()) {
                v = pView;
                return;
            }
    }
    m_registeredCharts.emplace(nPaneId, pView);
}

// The chart is created and registered but not yet in the tree; the caller must pass it to Split.
// The number is set first because the stored linkage flag is read by it.
CChartPageBase* CLayoutManager::NewChartView(int nChartMode, bool bSetProduct, DWORD nCodeId, int nChartNumber)
{
    auto* chart = static_cast<CChartPageBase*>(NewBusinessView(VIEW_KIND_CHART));
    chart->SetChartNumber(nChartNumber);
    // A failed window leaves the chart without one; it is still registered.
    chart->CreateView(m_pParentWnd, CRect(), IDC_BUSINESS_VIEW);
    RegisterChart(AllocPaneId(), chart);
    chart->m_bActiveFrame = 1;
    if (bSetProduct) {
        tagDictItem item;
        CData::GetInstance()->m_dict.GetItem(nCodeId, item);
        chart->m_bLinkage = GetChartFlag(nChartNumber, u"Linkage", 1) ? 1 : 0;
        if (chart->m_bLinkage) SetLinked(chart, true);
        chart->ChangeSymbol(nCodeId, item.cls, nChartMode);
    }
    chart->SetShowBidLine(m_bShowBidLine);
    chart->SetShowAskLine(m_bShowAskLine);
    return chart;
}

void CLayoutManager::ClearAllPanes()
{
    m_nNextPaneId = kFirstPaneId;
    // Collected first because RemoveView deletes the views, and Forget would erase entries from
    // the map being walked. A view without a parent bar isn't deleted by RemoveView and only
    // leaves the register here.
    std::vector<CBusinessWnd*> views;
    for (auto& [id, v] : m_registeredCharts)
        if (v) views.push_back(v);
    for (CBusinessWnd* v : views) RemoveView(v);
    m_registeredCharts.clear();
    m_pPrimaryChart = nullptr;
}

CChartPageBase* CLayoutManager::TakePrimaryChart()
{
    // A chart that replaced the page's first one (or its view) is forgotten
    // as primary when it goes; the page's other charts stand in for it.
    if (!m_pPrimaryChart) m_pPrimaryChart = dynamic_cast<CChartPageBase*>(FindFirstChart());
    if (!m_pPrimaryChart && m_pPlacer) m_pPrimaryChart = m_pPlacer->PlaceFirstChart();
    return m_pPrimaryChart;
}

void CLayoutManager::ClosePanesExceptRoot()
{
    // The primary chart must be settled before the walk, which spares only that one. If there is
    // none, a null entry is registered at the end, so walks over the register have to allow for
    // null.
    TakePrimaryChart();
    std::vector<CBusinessWnd*> views;
    for (auto& [id, v] : m_registeredCharts)
        if (v && v != m_pPrimaryChart) views.push_back(v);
    for (CBusinessWnd* v : views) RemoveView(v);
    m_registeredCharts.clear();
    RegisterChart(AllocPaneId(), m_pPrimaryChart);
}

void CLayoutManager::SetupPrimaryChart()
{
    CChartPageBase* chart = m_pPrimaryChart;
    if (!chart) return;
    CDict& dict = CData::GetInstance()->m_dict;
    const DWORD code = dict.GetFirstQueryCode();
    tagDictItem item;
    dict.GetItem(code, item);
    chart->m_bLinkage = GetChartFlag(chart->GetChartNumber(), u"Linkage", 1) ? 1 : 0;
    SetLinked(chart, true);
    chart->ChangeSymbol(code, item.cls, 0);
}

// Gives the product and block of pRecord to every linked chart whose own saved layout is long
// enough, leaving the chart's other settings as they were. Returns 1 and frees the record, or
// returns 0 and leaves it with the caller when there is no record or no linked chart.
int CLayoutManager::ApplyProductToAll(LayoutRecord& pRecord, CBusinessWnd* pView)
{
    if (m_linkedCharts.empty() || !pRecord) return 0;
    const auto* src = reinterpret_cast<const tagChartPageLayout*>(pRecord.get());
    // A shorter source record doesn't hold all the fields copied below, so the charts are then
    // restored from their own data alone.
    const bool full = pRecord->nTotalSize >= kChartFixedSize;
    CChartPageBase* last = nullptr;
    // A copy of the list, so that linking or unlinking during RestoreLayout can't upset the loop.
    std::vector<CChartPageBase*> charts;
    for (auto& [h, c] : m_linkedCharts) charts.push_back(c);
    for (CChartPageBase* c : charts) {
        LayoutRecord own = c->SaveLayout();
        if (!own || own->nTotalSize < kChartFixedSize) continue;
        own->nTotalSize = kChartFixedSize;
        auto* dst = reinterpret_cast<tagChartPageLayout*>(own.get());
        if (full) {
            dst->nCodeId = src->nCodeId;
            std::memcpy(dst->cls, src->cls, 3);
            dst->zero = 0;
            dst->bFavBlock = src->bFavBlock;
            std::memcpy(dst->szBlockName, src->szBlockName, sizeof(dst->szBlockName));
        }
        c->RestoreLayout(own.get());
        last = c;
    }
    // If the given view filled the page, the last restored chart takes that place.
    if (pView && pView == m_pMaximised && last) Maximise(last);
    pRecord.reset();
    return 1;
}

CBusinessWnd* CLayoutManager::FindFirstChart()
{
    for (auto& [id, v] : m_registeredCharts)
        if (v && v->GetViewType() == VIEW_KIND_CHART) return v;
    return nullptr;
}

void CLayoutManager::MakeTwoChartLayout()
{
    ClosePanesExceptRoot();
    if (!m_pPrimaryChart) return;
    // The new chart starts with the primary chart's product, and each gets half of the width.
    CChartPageBase* second = NewChartView(0, true, m_pPrimaryChart->GetProductCodeId(), 2);
    Split(m_pPrimaryChart, second, SPLIT_FIRST_LEFT, 0.5);
}

void CLayoutManager::MakeFourChartLayout()
{
    ClosePanesExceptRoot();
    if (!m_pPrimaryChart) return;
    const DWORD code = m_pPrimaryChart->GetProductCodeId();
    CChartPageBase* tick = NewChartView(2, true, code, 2);
    CChartPageBase* week = NewChartView(0, true, code, 3);
    week->SetKLinePeriod(kPeriodWeek);
    week->SetChartMode(0);
    if (IShellHost* host = GetShellHost()) host->SelectPeriodButton(ID_PERIOD_WEEK);
    CChartPageBase* fenshi = NewChartView(1, true, code, 4);
    // Two columns, so that a stored page lists the charts by their numbers:
    // this K-line over the tick chart, the week K-line over the time-sharing chart.
    Split(m_pPrimaryChart, week, SPLIT_FIRST_LEFT, 0.5);
    // Splitting the primary chart again puts the new bar into its slot of the first bar. The week
    // chart had to be in the tree before its own split, since a view without a parent makes the
    // new bar the root.
    Split(m_pPrimaryChart, tick, SPLIT_FIRST_TOP, 0.5);
    Split(week, fenshi, SPLIT_FIRST_TOP, 0.5);
}

// Puts pNew where pOld stood, in the parent bar or as the root. pOld isn't deleted; that is left
// to the caller.
void CLayoutManager::ReplaceNode(CTreeNode* pOld, CTreeNode* pNew)
{
    CSeparateBar* bar = pOld ? pOld->parent : nullptr;
    if (bar) {
        bar->ReplaceChild(pOld, pNew);
    } else {
        m_pRoot = pNew;
        if (pNew) pNew->parent = nullptr;
    }
}

void CLayoutManager::RemoveView(CBusinessWnd* pView)
{
    // A view without a bar, such as one that is the whole tree, is left alone.
    if (!pView || !pView->parent) return;
    pView->m_pHistory.reset();
    CSeparateBar* bar = pView->parent;
    CSeparateBar* grand = bar->parent;
    CTreeNode* sibling = bar->m_pFirst == pView ? bar->m_pSecond : bar->m_pFirst;
    // The sibling leaves the bar before the bar is deleted; otherwise it would be destroyed along
    // with the view.
    bar->DetachChild(sibling);
    ReplaceNode(bar, sibling);
    const bool wasMax = pView == m_pMaximised;
    if (wasMax) {
        m_pMaximised = nullptr;
        // Maximise hid the whole tree, so the remaining panes have to be shown again.
        if (m_pRoot) m_pRoot->Show(SW_SHOW);
    }
    delete bar; // destroys and deletes the view
    // Only the grandparent's area is affected, so arranging that bar is enough. Without one, or
    // after a maximised view, the whole page is laid out from the client area.
    if (!grand || wasMax)
        RecalcLayout(nullptr);
    else
        RecalcLayout(grand);
}

void CLayoutManager::Maximise(CBusinessWnd* pView)
{
    if (m_pMaximised && m_pMaximised != pView && m_pMaximised->GetSafeHwnd()) {
        m_pMaximised->m_bMaximised = 0;
        m_pMaximised->UpdateTitleButtons();
    }
    m_pMaximised = pView;
    // Null only ends the maximised state; showing the tree and laying it out again is up to the
    // caller.
    if (!pView) return;
    pView->m_bMaximised = 1;
    pView->UpdateTitleButtons();
    if (!pView->GetSafeHwnd()) return;
    // The tree is hidden before the view is shown, as the view may be part of it and would be
    // hidden too.
    if (m_pRoot) m_pRoot->Show(SW_HIDE);
    CRect rc;
    if (m_pParentWnd) m_pParentWnd->GetClientRect(&rc);
    pView->MoveWindow(rc, TRUE);
    pView->ShowWindow(SW_SHOW);
    pView->SetFocus();
    CBusinessWnd::SetActive(pView);
}

CSeparateBar* CLayoutManager::Split(CBusinessWnd* pView, CBusinessWnd* pNewView, int nOrientation, double dRatio)
{
    if (!pView) return nullptr;
    CSeparateBar* owner = pView->parent;
    // Owner and slot are read before the bar is built, because the bar receives the view as its
    // first child.
    const bool firstSlot = owner && owner->m_pFirst == pView;
    auto* bar = new CSeparateBar(dRatio, pView->rect, nOrientation, pView, pNewView, owner, kDragBarThickness);
    // The bar takes the view's slot in its parent, or the root.
    if (owner) {
        (firstSlot ? owner->m_pFirst : owner->m_pSecond) = bar;
    } else {
        m_pRoot = bar;
    }
    return bar;
}

void CLayoutManager::RecalcLayout(CTreeNode* pNode)
{
    // A given node is arranged within the rectangle it already has; null lays out the whole page.
    if (pNode) {
        pNode->Arrange();
        return;
    }
    CRect rc;
    if (m_pParentWnd && m_pParentWnd->GetSafeHwnd()) m_pParentWnd->GetClientRect(&rc);
    // With a client area of 800 x 600 and a margin of 20, a maximised view gets 800 x 580, and the
    // tree gets (3, 3) to (797, 577) after the inset.
    rc.bottom -= m_nBottomMargin;
    if (m_pMaximised && m_pMaximised->GetSafeHwnd()) {
        m_pMaximised->MoveWindow(rc, TRUE);
        return;
    }
    rc.DeflateRect(kLayoutInset, kLayoutInset);
    if (m_pRoot) {
        m_pRoot->rect = rc;
        m_pRoot->Arrange();
    }
}

void CLayoutManager::ForwardTradeEventToCharts(DWORD nCodeId, DWORD nId, int nGroup, int nChange)
{
    // The cast also skips null entries and views that aren't charts; only charts showing this
    // product get the event.
    for (auto& [id, v] : m_registeredCharts)
        if (auto* c = dynamic_cast<CChartPageBase*>(v); c && c->GetProductCodeId() == nCodeId)
            c->OnTradeEvent(nCodeId, nId, nGroup, nChange);
}

void CLayoutManager::RefreshTradeLinesAll()
{
    for (auto& [id, v] : m_registeredCharts)
        if (auto* c = dynamic_cast<CChartPageBase*>(v)) c->RefreshTradeLines();
}

void CLayoutManager::SetLinked(CChartPageBase* pChart, bool bLinked)
{
    // The window handle is the key, so a chart without a window can be neither linked nor unlinked
    // here.
    if (!pChart || !pChart->GetSafeHwnd()) return;
    const auto key = reinterpret_cast<uintptr_t>(pChart->GetSafeHwnd());
    if (bLinked)
        m_linkedCharts[key] = pChart;
    else
        m_linkedCharts.erase(key);
}

void CLayoutManager::SetLinkedEverywhere(CChartPageBase* pChart, bool bLinked)
{
    for (CLayoutManager* m : LiveManagers()) {
        // Linking concerns only the manager whose parent window holds the chart. Unlinking goes
        // through all managers and compares pointers, so it works even when the chart's window is
        // gone.
        if (bLinked && (!m->m_pParentWnd || pChart->GetParent() != m->m_pParentWnd)) continue;
        if (bLinked)
            m->SetLinked(pChart, true);
        else
            for (auto it = m->m_linkedCharts.begin(); it != m->m_linkedCharts.end();)
                it = it->second == pChart ? m->m_linkedCharts.erase(it) : std::next(it);
    }
}

// Drops the pointers to the view from both maps and the single members. The view is only compared,
// never called or deleted, and a bar that holds it keeps its child pointer.
void CLayoutManager::Forget(CBusinessWnd* pView)
{
    for (auto it = m_linkedCharts.begin(); it != m_linkedCharts.end();)
        it = static_cast<CBusinessWnd*>(it->second) == pView ? m_linkedCharts.erase(it) : std::next(it);
    for (auto it = m_registeredCharts.begin(); it != m_registeredCharts.end();)
        it = it->second == pView ? m_registeredCharts.erase(it) : std::next(it);
    if (static_cast<CBusinessWnd*>(m_pPrimaryChart) == pView) m_pPrimaryChart = nullptr;
    if (static_cast<CBusinessWnd*>(m_pBoard) == pView) m_pBoard = nullptr;
    if (static_cast<CBusinessWnd*>(m_pTradeDetail) == pView) m_pTradeDetail = nullptr;
    if (m_pMaximised == pView) m_pMaximised = nullptr;
    if (m_pRoot == pView) m_pRoot = nullptr;
}

void CLayoutManager::ForgetEverywhere(CBusinessWnd* pView)
{
    for (CLayoutManager* m : LiveManagers()) m->Forget(pView);
}
