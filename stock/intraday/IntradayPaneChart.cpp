// What the time-sharing and tick charts do alike as widgets of the chart
// page: activation, keys and the wheel, the product's digits, the panes'
// layout and splitter moves, and the layout blob's flow with the last layout
// of each kind.
#include "intraday/ChartPanes.h"

#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "marketdata/Data.h"
#include "widgets/VirtualScreen.h"
#include "win/AppContext.h"

#include <algorithm>
#include <map>

namespace {

// The last layout written by any chart of a kind, without drawn objects: a
// chart of that kind created later starts from it (empty at start). Kept in
// the application context: one program's charts share it, the next program
// (or test case) starts without it.
using LastLayouts = std::map<int, std::vector<uint8_t>>;
constinit CContextSlot<LastLayouts> kLastLayoutsSlot;

LastLayouts& AllLastLayouts()
{
    return *kLastLayoutsSlot.Get([] { return new LastLayouts(); },
                                 [](void* p) { delete static_cast<LastLayouts*>(p); });
}

} // namespace

void CIntradayPaneChart::SetActive(BOOL bActive)
{
    m_bActive = bActive;
    if (!bActive) {
        CancelOpenRequest(false);
        return;
    }
    if (!m_bData) return;
    if (LoadData(TRUE, TRUE)) UpdateCursorInfoBox();
    Invalidate(0);
}

void CIntradayPaneChart::OnKeyDown(UINT nChar)
{
    if (OnSharedKey(nChar)) return;
    switch (nChar) {
    case VK_UP: ZoomIn(); return;
    case VK_DOWN: ZoomOut(); return;
    case VK_LEFT:
    case VK_RIGHT: MoveKeyCrossHair(nChar == VK_LEFT); return;
    default: return;
    }
}

void CIntradayPaneChart::OnMouseWheel(short zDelta)
{
    if (zDelta > 0)
        ZoomIn();
    else if (zDelta < 0)
        ZoomOut();
}

bool CIntradayPaneChart::HitTestArea(int x, int y, int& pane, int& area) const
{
    if (x < 0 || x >= m_nWidth) return false;
    pane = PaneAtY(y);
    if (pane < 0) return false;
    const int column = ColumnArea(x);
    if (column <= 0) {
        area = 0;
        return column == 0;
    }
    const tagChartPane& p = m_panes[pane];
    if (y < p.PlotTop()) {
        area = 1;
        return true;
    }
    if (y <= p.PlotBottom()) {
        area = 2;
        return true;
    }
    return false;
}

tagColumnCanvas CIntradayPaneChart::LayerCanvas(CDC* pDC, int& clip, tagCanvasArea* pieces) const
{
    CRect box;
    clip = pDC->GetClipBox(&box);
    if (!m_pScreen || clip == RGN_ERROR) return {};
    const tagLayerBits bits = m_pScreen->GetLayerBits(0);
    if (!bits.pBits) return {};
    const CPoint o = m_pScreen->WndToHost(const_cast<CIntradayPaneChart*>(this), CPoint(0, 0));
    box.IntersectRect(CRect(box), CRect(0, 0, m_nWidth, m_nHeight));
    box.IntersectRect(CRect(box), CRect(-o.x, -o.y, bits.nWidth - o.x, bits.nHeight - o.y));
    tagColumnCanvas canvas{static_cast<uint32_t*>(bits.pBits), bits.nWidth, o.x, o.y, box};
    if (pieces && clip == COMPLEXREGION) {
        // Pixels written straight into the layer keep to the pieces being
        // repainted, not to the box around them.
        std::vector<CRect> rects = m_pScreen->GetLayerPaintRects(0);
        for (CRect& r : rects) r.OffsetRect(-o.x, -o.y);
        pieces->Build(rects, box);
        canvas.pArea = pieces;
    }
    return canvas;
}

bool CIntradayPaneChart::MouseInPlot(int* paneOut) const
{
    int pane = -1, area = -1;
    if (!HitTestArea(m_ptMouse.x, m_ptMouse.y, pane, area) || area != 2) return false;
    if (paneOut) *paneOut = pane;
    return true;
}

void CIntradayPaneChart::TakeSymbol(DWORD nCodeId)
{
    m_bData = 1;
    m_nId = nCodeId;
    m_nDigits = GetSymbolTradeState(nCodeId);
    // A digit count from the trade data that no price has (before the trade
    // data knows the product) falls back to the dictionary's.
    if (m_nDigits < 0 || m_nDigits > 8) {
        tagDictItem item;
        m_nDigits = CData::GetInstance()->m_dict.GetItem(nCodeId, item) ? std::clamp(int(item.nDigits), 0, 8) : 3;
    }
}

void CIntradayPaneChart::PutSubPaneIndicator(const CString& name)
{
    if (m_nSelectedSubPane <= 0) {
        m_nSelectedSubPane = 1;
        ShowPane(1, TRUE);
    }
    const int pane = m_nSelectedSubPane;
    tagChartIndicator& ind = *m_subIndicators[pane - 1];
    ind.strName = name;
    ind.ClearLines();
    ind.result.run.reset(); // another formula's compile
    StoreLastLayout();
    SetSubChartIndicator(m_nChartType, m_nViewNumber, pane, name.GetString());
    if (HasChartData()) RecomputeSubPane(pane, false);
}

void CIntradayPaneChart::ForgetCursorPoint()
{
    m_ptMouse = CPoint(-1, -1);
    m_dCrossX = m_dCrossY = -1;
    UpdateCursorInfoBox();
}

void CIntradayPaneChart::RecheckSubPaneFormulas()
{
    IKLineChartSource* src = GetStoreChartSource();
    for (int k = 1; k < kChartPaneCount; ++k) {
        if (!m_panes[k].nVisible) continue;
        if (src->FindFormula(m_subIndicators[k - 1]->strName))
            RecomputeSubPane(k, false);
        else
            ShowPane(k, FALSE);
    }
}

void CIntradayPaneChart::FitPanes(int from)
{
    for (int k = std::max(0, from); k < kChartPaneCount; ++k) {
        if (!m_panes[k].nVisible) continue;
        FitPane(k);
        if (m_pDrawMgr[k]) m_pDrawMgr[k]->RecalcPositions();
    }
}

void CIntradayPaneChart::RecalcLayout()
{
    m_nTimeStripTop = LayoutChartPanes(m_panes, m_nWidth, m_nHeight, m_pScreen, m_nStripUnderPrice);
    FitPanes(0);
}

void CIntradayPaneChart::OnSplitterMoved(UINT nId)
{
    if (!m_pScreen || nId == 0 || nId >= UINT(kChartPaneCount)) return;
    const CRect rc = m_pScreen->GetWndRect(&m_panes[nId].splitter);
    const int above = ApplySplitterMove(m_panes, int(nId), rc.top);
    if (above < 0) return;
    StoreLastLayout();
    // A strip under the price pane moves with that pane's bottom.
    if (m_nStripUnderPrice > 0) m_nTimeStripTop = m_panes[0].nVisible ? GetPaneTop(0) + m_panes[0].nHeight + 1 : 0;
    FitPanes(above);
    Invalidate(0);
}

// ---- the layout blob ------------------------------------------------------------

void CIntradayPaneChart::WriteLayoutBlob(uint8_t* pBuffer)
{
    if (pBuffer) {
        WriteBlob(pBuffer, true);
        return;
    }
    std::vector<uint8_t>& last = AllLastLayouts()[m_nKind];
    last.assign(size_t(CalcLayoutBlobSize(FALSE)), 0);
    WriteBlob(last.data(), false);
}

bool CIntradayPaneChart::ApplyLayoutBlob(const uint8_t* pData, size_t nSize)
{
    bool ok = true;
    const std::vector<uint8_t>& last = AllLastLayouts()[m_nKind];
    if (pData) {
        ForgetStoredLayoutContent();
        for (auto& kept : m_keptDrawings) kept.clear();
        ok = ReadLayoutBlob(pData, nSize);
    } else if (!last.empty()) {
        const std::vector<uint8_t> copy = last;
        ok = ReadLayoutBlob(copy.data(), copy.size());
    } else {
        ok = false;
    }
    if (!ok) {
        ResetOwnLayoutSwitches();
        m_bCrossHair = 0;
        m_pSelectedIndicator = nullptr;
        m_nSelectedPane = -1;
        for (auto& kept : m_keptDrawings) kept.clear();
        SetDefaults();
        if (!pData) StoreLastLayout();
    }
    ShowSplitters();
    SelectFirstVisibleSubPane();
    RecalcLayout();
    // The page's restore: what it brought becomes the last layout too.
    if (pData) StoreLastLayout();
    return ok || !pData;
}

bool CIntradayPaneChart::ReadLayoutBlob(const uint8_t* pData, size_t nSize)
{
    CString why;
    if (pData && TakeLayoutBlob(pData, nSize, why)) return true;
    WriteLog(3, u"%s: layout blob refused (%s), defaults used", m_nKind == INTRADAY_TICK ? u"CTickWnd" : u"CFenShiWnd",
             why.GetString());
    return false;
}

void CIntradayPaneChart::ResetLastLayoutForTest() { AllLastLayouts().clear(); }
