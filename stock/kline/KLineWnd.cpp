// The chart's state and pane model: creation, product and period, display
// settings, panes and their heights, indicators and the overlay.
#include "kline/KLineWnd.h"

#include "core/Config.h"
#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "formula/FormulaRecord.h"
#include "marketdata/Dict.h"
#include "widgets/GifPlayer.h"
#include "win/AppFolder.h"

#include <algorithm>
#include <cmath>

namespace {

// A static inside a function is built on first use, so the list is ready whenever the first chart
// asks for it. The pointers do not own the charts: OnCreate adds one, OnDestroy and the destructor
// take it out.
std::vector<CKLineWnd*>& LiveCharts()
{
    static std::vector<CKLineWnd*> list;
    return list;
}

// Joins the names in SaveMainIndicators and splits them in LoadMainIndicatorsFromPrefs. Another
// value would leave lists already stored unreadable, and a formula name must not contain it.
constexpr const char16_t* kMainIndicatorSeparator = u":::";

} // namespace

const std::vector<CKLineWnd*>& CKLineWnd::GetLiveCharts() { return LiveCharts(); }

CKLineWnd::CKLineWnd()
{
    const CConfig* cfg = CConfig::GetInstance();
    // Mind the order in the configuration: minutes, days, hours. SetPeriod reads the same three
    // places.
    m_nCustomMinutes = cfg->m_nCustomPeriod[0];
    m_nCustomDays = cfg->m_nCustomPeriod[1];
    m_nCustomHours = cfg->m_nCustomPeriod[2];
    m_bars.nWindowCount = -1;
    // Pane i draws m_subIndicators[i - 1], so the four entries serve panes 1 to 4 and kPaneCount
    // must not exceed 5. The objects stay for the chart's lifetime; only their names and lines
    // change, so pointers to them remain good.
    for (int i = 0; i < 4; ++i) m_subIndicators.push_back(std::make_unique<tagChartIndicator>());
    InitMarketRecord(m_quote);
    m_quote.nFilled = 0;
    m_font.CreateFont(18, 0, 0, 0, FW_NORMAL, 0, 0, 0, CHINESEBIG5_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      PROOF_QUALITY, FF_SWISS, u"微软雅黑");
    SyncAxisSettings();
}

CKLineWnd::~CKLineWnd()
{
    // A request still open is cancelled, so that no answer is awaited for a chart that is gone.
    // The class key comes from the dictionary, or is 0 when the product is not found there.
    if (m_bData && m_ids.nReqId != 0) {
        tagDictItem item;
        const DWORD key = Source()->GetDictItem(m_nId, item) ? item.ClassKey() : 0;
        Source()->CancelRequest(key, m_nId, m_ids.nReqId);
    }
    StopLoading();
    // OnDestroy may have done this already. Removing a pointer that is not in the list does
    // nothing, so both calls can stand.
    RemoveFromLiveList(this);
}

// A source set on this chart goes first; without one the shared store serves.
IKLineChartSource* CKLineWnd::Source() const { return m_pSource ? m_pSource : GetStoreChartSource(); }

// The number of minutes, hours or days in one bar of a custom period. A fixed period gives 0, and
// SetPeriod passes that on to the title as well.
int CKLineWnd::CustomMultiple() const
{
    switch (m_nPeriod) {
    case KP_NMIN: return m_nCustomMinutes;
    case KP_NHOUR: return m_nCustomHours;
    case KP_NDAY: return m_nCustomDays;
    default: return 0;
    }
}

// Puts the widget back into its empty state and ties it to a screen. The screen may be null: then
// there are no splitter windows, timers or animation target, and each use below is guarded for it.
void CKLineWnd::OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight)
{
    m_pScreen = pScreen;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_bData = FALSE;
    m_bActive = FALSE;
    m_bLink = 0;
    m_bLinkPending = 0;
    m_ids = tagKLineRequestIds{};
    m_nVisiblePaneCount = 0;
    m_pSelectedOverlay = nullptr;
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    for (int i = 0; i < kPaneCount; ++i) {
        tagKLinePane& p = m_panes[i];
        // A splitter belongs to the pane below it, so the main pane at the top has none.
        // RecalcLayout takes one pixel off for each visible one.
        p.nHasSplitter = i == 0 ? 0 : 1;
        p.nGridRows = i == 0 ? 4 : 3;
        p.titleItems.clear();
        if (i == 0) continue;
        // The id is the pane's index; OnSplitterMoved turns it straight back into one.
        p.splitter.m_nId = UINT(i);
        p.splitter.m_pHandler = this;
        p.splitter.m_nOrientation = 0;
        p.splitter.m_crBar = white ? RGB(26, 26, 26) : RGB(255, 255, 255);
        if (pScreen) pScreen->AddWnd(&p.splitter, this, FALSE, CRect());
    }
    for (auto& ind : m_subIndicators) {
        ind->strName.Empty();
        ind->ClearLines();
    }
    m_nCursorX = m_nCursorY = -1;
    m_dCursorY = -1;
    m_dCrossPrice = -1.0;
    m_bMouseInside = m_bLButtonDown = m_bStripDrag = m_bRubberBand = FALSE;
    m_nSelectedPane = -1;
    m_pSelectedIndicator = nullptr;
    m_nCurrentSubPane = -1;
    ApplyLayoutBlob(nullptr, 0);
    m_bSizeChanged = FALSE;
    // Two timers of this widget: the refresh one every 500 ms, the loading one every 100 ms.
    if (pScreen) {
        pScreen->SetWndTimer(this, kTimerRefresh, 500);
        pScreen->SetWndTimer(this, kTimerLoading, 100);
    }
    m_pLoading = std::make_unique<CGifPlayer>();
    m_pLoading->LoadFromFile(GetAppFolder() + u"load.gif");
    // The host window is the animation's one target; its rectangle follows
    // the widget (SetTargetRect).
    if (pScreen) m_pLoading->m_targets.push_back({pScreen->GetSafeHwnd(), RECT{0, 0, 0, 0}});
    SyncAxisSettings();
    MeasureAxisLabelWidth();
    LiveCharts().push_back(this);
    LoadSharedResources();
    ApplySplitterSkin();
}

// Takes out each copy of the pointer, so a chart created twice leaves nothing behind in the list.
void CKLineWnd::RemoveFromLiveList(CKLineWnd* widget)
{
    auto& live = LiveCharts();
    live.erase(std::remove(live.begin(), live.end(), widget), live.end());
}

void CKLineWnd::OnDestroy() { RemoveFromLiveList(this); }

void CKLineWnd::OnSize(int nWidth, int nHeight)
{
    // The comparison needs the old width, so it comes before the assignment. A change of height
    // alone leaves the flag as it is and only lays the panes out again.
    if (nWidth != m_nWidth && m_bData) m_bSizeChanged = TRUE;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    RecalcLayout();
}

// Measures a sample price in the configured font on a memory context, so no window is needed. It
// must run again whenever that font changes.
void CKLineWnd::MeasureAxisLabelWidth()
{
    CFont font;
    font.CreateFontIndirect(&CConfig::GetInstance()->m_fonts[1]);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* old = dc.SelectObject(&font);
    m_nAxisLabelWidth = dc.GetTextExtent(CString(u"8888.88")).cx;
    // The old font goes back in first, because a GDI font must not be deleted while it is still
    // selected into a context.
    dc.SelectObject(old);
}

void CKLineWnd::InvalidateRectOnLayer(int layer, const CRect& rc)
{
    if (m_pScreen) m_pScreen->InvalidateWnd(layer, this, &rc);
}

void CKLineWnd::InvalidateRectsOnLayer(int layer, const std::vector<CRect>& rects)
{
    if (m_pScreen) m_pScreen->InvalidateWndRects(layer, this, rects);
}

// Resets the paint mark of each visible pane and then asks for the whole widget on layer 0.
// Without a screen only the marks change.
void CKLineWnd::InvalidateChart()
{
    for (auto& p : m_panes)
        if (p.nVisible) p.nPaintMark = -1;
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this, nullptr);
}

// ---- symbol and period ----

void CKLineWnd::SetSymbol(DWORD codeId, BOOL bKeepDrawings)
{
    // Set before anything else: from here on the chart counts as having a product, which OnSize,
    // AddOverlay and the destructor test.
    m_bData = TRUE;
    m_nId = codeId;
    tagDictItem item;
    // Three decimals when the dictionary does not know the product.
    m_nDigits = Source()->GetDictItem(codeId, item) ? item.nDigits : 3;
    // A product cannot lie over itself, so an overlay equal to the new main product is dropped.
    // The selection is cleared before the erase, while the object still exists. The loop stops
    // right after it, as the indices have shifted, and with no overlay left the axis goes back to
    // type 0.
    for (size_t i = 0; i < m_overlays.size(); ++i) {
        if (m_overlays[i]->nCodeId != codeId) continue;
        if (m_pSelectedOverlay == m_overlays[i].get()) m_pSelectedOverlay = nullptr;
        m_overlays.erase(m_overlays.begin() + long(i));
        if (m_overlays.empty()) CoordinateType = 0;
        break;
    }
    if (!bKeepDrawings)
        for (auto* mgr : m_pDrawMgr)
            if (mgr) mgr->LoadDrawings(m_nId, m_nPeriod);
    LoadReferenceLines();
    // The state tied to the old product's bars is cleared before Refresh, which then starts from
    // the beginning for the new one.
    m_bLinkPending = 0;
    m_nApproximate = 0;
    m_nAnchorTime = 0;
    m_nExcludeAnchor = 0;
    m_nForward = 0;
    m_bFirstComputationDone = FALSE;
    Refresh(0, TRUE, TRUE, FALSE);
    if (m_pDealLines) m_pDealLines->Rebuild(m_nId);
    InvalidateChart();
}

void CKLineWnd::SetPeriod(int period, BOOL bTakeCustom)
{
    // A custom period goes on even when its kind is unchanged, because its multiple may be new:
    // from 7 to 10 minutes the period is KP_NMIN both times.
    if (period == m_nPeriod && period != KP_NDAY && period != KP_NMIN && period != KP_NHOUR) return;
    m_nPeriod = period;
    // Only the multiple of the chosen kind is read again; the other two keep this chart's values.
    // Without the flag the chart keeps the multiple it already has.
    if (bTakeCustom) {
        const CConfig* cfg = CConfig::GetInstance();
        if (period == KP_NMIN) m_nCustomMinutes = cfg->m_nCustomPeriod[0];
        if (period == KP_NDAY) m_nCustomDays = cfg->m_nCustomPeriod[1];
        if (period == KP_NHOUR) m_nCustomHours = cfg->m_nCustomPeriod[2];
    }
    SaveLayout();
    for (auto* mgr : m_pDrawMgr)
        if (mgr) mgr->LoadDrawings(m_nId, m_nPeriod);
    // Has to follow the update of the multiple, which CustomMultiple reads. With 10 custom minutes
    // the title gets KP_NMIN and 10, with the day period KP_DAY and 0.
    if (m_pOwner) m_pOwner->SetTitlePeriod(m_nPeriod, CustomMultiple());
    m_bLinkPending = 0;
    m_nApproximate = 0;
    m_nAnchorTime = 0;
    m_nExcludeAnchor = 0;
    m_nForward = 0;
    Refresh(0, TRUE, TRUE, FALSE);
    InvalidateChart();
}

// ---- display settings ----

void CKLineWnd::SetKlineType(int type)
{
    KlineType = type;
    SaveLayout();
    InvalidateChart();
    // The layout takes any type, but the user setting is written only for types up to 6, the ones
    // the context menu offers.
    if (type <= 6) SetChartValue(m_nViewNumber, u"KlineType", type);
}

void CKLineWnd::SetCoordinateType(int type)
{
    CoordinateType = type;
    // The axis type concerns the main pane only, so its range alone is computed again, and only if
    // there are bars.
    if (HasBars()) ComputePaneRange(0);
    SaveLayout();
    InvalidateChart();
    // The logarithmic scale lives only in the layout blob.
    if (type < 2) SetChartValue(m_nViewNumber, u"CoordinateType", type);
}

void CKLineWnd::SetCoordinateReverse(BOOL flag)
{
    CoordinateReverse = flag ? 1 : 0;
    // Drawn objects of the main pane hold positions worked out for the old direction, so they are
    // recomputed before the repaint.
    if (m_pDrawMgr[0]) m_pDrawMgr[0]->RecalcPositions();
    SaveLayout();
    InvalidateChart();
    SetChartFlag(m_nViewNumber, u"CoordinateReverse", flag != 0);
}

void CKLineWnd::SetSubCoordinateReverse(BOOL flag)
{
    FuTuCoordinateReverse = flag ? 1 : 0;
    SaveLayout();
    InvalidateChart();
    SetChartFlag(m_nViewNumber, u"FuTuCoordinateReverse", flag != 0);
}

void CKLineWnd::SetIndicatorOverlay(BOOL flag)
{
    // Brought down to 0 or 1 first, as a BOOL may hold any nonzero value and would then never
    // equal the stored 1.
    const int value = flag ? 1 : 0;
    if (value == ZhiBiaoOverlay) return;
    ZhiBiaoOverlay = value;
    // Without the overlay only one main indicator may stay. They are removed from the end, so the
    // first one added survives: of three, the third and then the second go. The shorter list is
    // saved at once.
    if (!value && m_mainIndicators.size() > 1) {
        while (m_mainIndicators.size() > 1) RemoveMainIndicatorAt(m_mainIndicators.size() - 1);
        SaveMainIndicators();
    }
    if (HasBars()) ComputePaneRange(0);
    SaveLayout();
    InvalidateChart();
    SetChartFlag(m_nViewNumber, u"ZhiBiaoOverlay", value != 0);
}

// ---- panes ----

int CKLineWnd::GetVisiblePaneCount()
{
    int c = 0;
    for (const auto& p : m_panes) c += p.nVisible ? 1 : 0;
    return c;
}

void CKLineWnd::ShowSplitters()
{
    if (!m_pScreen) return;
    for (int i = 1; i < kPaneCount; ++i) m_pScreen->ShowWnd(&m_panes[i].splitter, m_panes[i].nVisible);
}

// Leaves -1 when no sub pane is visible, which SetIndicator takes as the sign to open pane 1
// first.
void CKLineWnd::SetFirstVisibleSubPane()
{
    m_nCurrentSubPane = -1;
    for (int i = 1; i < kPaneCount; ++i)
        if (m_panes[i].nVisible) {
            m_nCurrentSubPane = i;
            break;
        }
}

// Compares addresses, so call it before the indicator is destroyed; afterwards
// m_pSelectedIndicator would point at freed memory. A null argument changes nothing.
void CKLineWnd::ClearSelectionIf(const tagChartIndicator* ind)
{
    if (ind && m_pSelectedIndicator == ind) {
        m_pSelectedIndicator = nullptr;
        m_nSelectedPane = -1;
    }
}

void CKLineWnd::SetPaneVisible(int index, BOOL bVisible)
{
    if (index < 0 || index >= kPaneCount) return;
    const int v = bVisible ? 1 : 0;
    // Ends here when nothing changes, which spares a save and a new layout.
    if (m_panes[index].nVisible == v) return;
    m_panes[index].nVisible = v;
    SaveLayout();
    if (index > 0 && m_pScreen) m_pScreen->ShowWnd(&m_panes[index].splitter, v);
    // A hidden pane may keep neither the selection nor the role of current sub pane, or later
    // commands would act on something the user cannot see.
    if (!v) {
        if (index == 0) m_pSelectedOverlay = nullptr;
        if (m_nSelectedPane == index) {
            m_pSelectedIndicator = nullptr;
            m_nSelectedPane = -1;
        }
        if (m_nCurrentSubPane == index) SetFirstVisibleSubPane();
    }
    RecalcLayout();
}

// Shares the height out by weight. Each visible pane takes its part of what is left, then its
// height and weight are both subtracted. With 416 pixels and weights 3 and 1, a is 400 less 1 for
// the splitter: the first pane gets int(399 * 3 / 4) = 299, and the second, whose weight is now
// the whole sum, gets the remaining 100 less kStripHeight.
void CKLineWnd::RecalcLayout()
{
    int a = m_nHeight - 16;
    double w = 0;
    int last = 0;
    for (int i = 0; i < kPaneCount; ++i) {
        if (!m_panes[i].nVisible) continue;
        w += m_panes[i].dWeight;
        if (m_panes[i].nHasSplitter) a -= 1;
        last = i;
    }
    for (int i = 0; i < kPaneCount; ++i) {
        tagKLinePane& p = m_panes[i];
        if (!p.nVisible) continue;
        // Each pane's share comes from what the panes above left over; a
        // zero weight sum (weights from a damaged blob) gives the minimum.
        const double share = w > 0 ? double(a) * p.dWeight / w : 0.0;
        p.nHeight = std::max(kMinPaneHeight, std::isfinite(share) ? int(share) : 0);
        a -= p.nHeight;
        if (i == 0) a -= kStripHeight;
        w -= p.dWeight;
    }
    // The last visible pane takes the remainder, which may be negative. With the main pane alone,
    // a = 400 gives it all 400 and then falls to -kStripHeight, which is taken off here. The
    // minimum goes before an exact fit, so in a very low widget the panes may reach below its
    // edge.
    m_panes[last].nHeight = std::max(kMinPaneHeight, m_panes[last].nHeight + a);
    int y = 0;
    for (int i = 0; i < kPaneCount; ++i) {
        tagKLinePane& p = m_panes[i];
        if (!p.nVisible) continue;
        if (p.nHasSplitter) {
            // Kept in step with the splitter window's real place, because OnSplitterMoved measures
            // the drag from this value.
            p.nSplitterTop = y;
            if (m_pScreen) m_pScreen->MoveWnd(&p.splitter, CRect(0, y, m_nWidth, y + 1));
            y += 1;
        }
        y += p.nHeight;
        if (i == 0) y += kStripHeight;
    }
    m_nStripTop = m_panes[0].nHeight + 1;
    // Needs the final heights, so it comes after both loops.
    SetSplitterLimits();
    // The drawn objects follow the new pane sizes at once, as the bars do:
    // left at the old places until new data come, a partial repaint would
    // show an object in two pieces, and a click on its picture miss it.
    RedrawDrawingManagers(0);
    RebuildTitleItems(TRUE);
}

// The limits are distances from the splitter's present place: up by the spare height of the
// visible pane above, down by that of its own pane. Neither can then be dragged below
// kMinPaneHeight. Every change of heights makes them stale, so both callers set them again.
void CKLineWnd::SetSplitterLimits()
{
    int prev = 0; // the main pane for pane 1
    for (int i = 1; i < kPaneCount; ++i) {
        tagKLinePane& p = m_panes[i];
        if (!p.nVisible) continue;
        p.splitter.m_nLowerLimit = -(m_panes[prev].nHeight - kMinPaneHeight);
        p.splitter.m_nUpperLimit = p.nHeight - kMinPaneHeight;
        prev = i;
    }
}

void CKLineWnd::OnSplitterMoved(UINT nId)
{
    const int pane = int(nId);
    if (pane <= 0 || pane >= kPaneCount || !m_pScreen) return;
    // The pane directly above may be hidden, so the search goes up to the nearest visible one;
    // that is the one which gives or takes the height.
    int above = -1;
    for (int i = pane - 1; i >= 0; --i)
        if (m_panes[i].nVisible) {
            above = i;
            break;
        }
    if (above < 0) return;
    tagKLinePane& p = m_panes[pane];
    tagKLinePane& n = m_panes[above];
    const CRect rc = m_pScreen->GetWndRect(&p.splitter);
    // Positive when the splitter went down: the pane above grows by d and this one shrinks by d,
    // so the panes below stay where they are.
    const int d = rc.top - p.nSplitterTop;
    if (d == 0) return;
    const int oldN = n.nHeight, oldP = p.nHeight;
    n.nHeight += d;
    p.nHeight -= d;
    // The weights follow the heights, so the next RecalcLayout keeps what the user dragged.
    // Heights 200 and 100 with weights 4 and 2 become 250 and 50 after 50 pixels down, and the
    // weights 5 and 1. An old height of 0 is passed over, since it cannot be divided by.
    if (oldN > 0) n.dWeight *= double(n.nHeight) / oldN;
    if (oldP > 0) p.dWeight *= double(p.nHeight) / oldP;
    p.nSplitterTop = rc.top;
    m_nStripTop = m_panes[0].nHeight + 1;
    SaveLayout();
    SetSplitterLimits();
    // Panes higher than the upper neighbour have not moved, so their drawings need no new
    // positions.
    RedrawDrawingManagers(above);
    RebuildTitleItems(TRUE);
    InvalidateChart();
}

void CKLineWnd::RedrawDrawingManagers(int fromPane)
{
    for (int i = std::max(0, fromPane); i < kPaneCount; ++i)
        if (m_pDrawMgr[i]) m_pDrawMgr[i]->RecalcPositions();
}

void CKLineWnd::RebuildTitleItems(BOOL bKeepFlags)
{
    for (int i = 1; i < kPaneCount; ++i) LayoutSubPaneTitleItems(m_subIndicators[size_t(i - 1)].get(), i, bKeepFlags);
    LayoutMainTitleItems(bKeepFlags);
}

void CKLineWnd::SetVisiblePaneCount(int n)
{
    // Keeps at least one pane, whatever is asked for.
    n = std::clamp(n, 1, kPaneCount);
    int c = GetVisiblePaneCount();
    if (c == n) return;
    if (c > n) {
        // Panes are closed from the bottom up, so the main pane is the last candidate.
        for (int i = kPaneCount - 1; i >= 0 && c > n; --i)
            if (m_panes[i].nVisible) {
                m_panes[i].nVisible = 0;
                --c;
            }
    } else {
        // The names already on screen, so that a newly opened pane does not repeat one of them.
        std::vector<CString> shown;
        for (int i = 1; i < kPaneCount; ++i)
            if (m_panes[i].nVisible) shown.push_back(m_subIndicators[size_t(i - 1)]->strName);
        const std::vector<CFormularContent*> list = Source()->GetFormulaList();
        size_t walk = 0; // one walk through the list for all new panes
        for (int i = 0; i < kPaneCount && c < n; ++i) {
            if (m_panes[i].nVisible) continue;
            m_panes[i].nVisible = 1;
            ++c;
            // A main pane that is opened again has its own indicators and takes none from the
            // list.
            if (i == 0) continue;
            // The first formula fit for a sub pane and not yet shown becomes the pane's indicator.
            // When the list runs out the pane opens with the name it had before.
            for (; walk < list.size(); ++walk) {
                const CFormularContent* f = list[walk];
                if (!IsIndicatorFormula(f) || IsMainChartFormula(f)) continue;
                if (std::find(shown.begin(), shown.end(), f->m_name) != shown.end()) continue;
                m_subIndicators[size_t(i - 1)]->strName = f->m_name;
                m_subIndicators[size_t(i - 1)]->ClearLines();
                shown.push_back(f->m_name);
                ++walk;
                break;
            }
        }
    }
    if (m_nSelectedPane >= 0 && !m_panes[m_nSelectedPane].nVisible) {
        m_pSelectedIndicator = nullptr;
        m_nSelectedPane = -1;
    }
    if (m_nCurrentSubPane > 0 && !m_panes[m_nCurrentSubPane].nVisible) m_nCurrentSubPane = -1;
    if (m_nCurrentSubPane == -1) SetFirstVisibleSubPane();
    m_nVisiblePaneCount = n;
    SaveLayout();
    ShowSplitters();
    RecalcLayout();
    // New panes have a name but no lines yet, so each visible sub pane is computed here: lines
    // first, then colours, then the range. Without bars this is skipped.
    for (int i = 1; i < kPaneCount; ++i) {
        if (!m_panes[i].nVisible || !HasBars()) continue;
        tagChartIndicator& ind = *m_subIndicators[size_t(i - 1)];
        ComputeIndicator(ind);
        AssignDefaultLineColours(ind);
        ComputePaneRange(i);
    }
    // RecalcLayout has already built the titles, keeping their flags. Now that the panes hold
    // newly computed indicators, they are built once more without the old flags.
    RebuildTitleItems(FALSE);
    InvalidateChart();
}

// ---- indicators ----

std::vector<CString> CKLineWnd::GetMainIndicatorNames() const
{
    std::vector<CString> out;
    for (const auto& m : m_mainIndicators) out.push_back(m->strName);
    return out;
}

// Drops the indicator together with its title items, which run parallel by index. The title list
// can be shorter, for an indicator not laid out yet, hence its own bound. Saving, ranges and
// repainting are left to the callers.
void CKLineWnd::RemoveMainIndicatorAt(size_t i)
{
    if (i >= m_mainIndicators.size()) return;
    ClearSelectionIf(m_mainIndicators[i].get());
    m_mainIndicators.erase(m_mainIndicators.begin() + long(i));
    if (i < m_mainTitleItems.size()) m_mainTitleItems.erase(m_mainTitleItems.begin() + long(i));
}

void CKLineWnd::RemoveMainIndicator(const CString& name)
{
    for (size_t i = 0; i < m_mainIndicators.size(); ++i) {
        if (m_mainIndicators[i]->strName != name) continue;
        RemoveMainIndicatorAt(i);
        SaveLayout();
        if (HasBars()) {
            ComputePaneRange(0);
            RebuildTitleItems(FALSE);
        }
        InvalidateChart();
        SaveMainIndicators();
        return;
    }
}

CString CKLineWnd::GetCurrentSubIndicatorName() const
{
    if (m_nCurrentSubPane < 1 || m_nCurrentSubPane >= kPaneCount) return CString();
    return m_subIndicators[size_t(m_nCurrentSubPane - 1)]->strName;
}

CString CKLineWnd::GetSelectedIndicatorName()
{
    return m_pSelectedIndicator ? m_pSelectedIndicator->strName : CString();
}

// In the main pane the indicator itself is removed. In a sub pane the whole pane is hidden
// instead, and its indicator object with its name stays for when the pane is opened again.
// SetPaneVisible clears the selection in that case.
void CKLineWnd::DeleteSelectedIndicator()
{
    if (!m_pSelectedIndicator) return;
    if (m_nSelectedPane == 0) {
        for (size_t i = 0; i < m_mainIndicators.size(); ++i)
            if (m_mainIndicators[i].get() == m_pSelectedIndicator) {
                RemoveMainIndicatorAt(i);
                break;
            }
        m_pSelectedIndicator = nullptr;
        m_nSelectedPane = -1;
        SaveLayout();
        if (HasBars()) ComputePaneRange(0);
        SaveMainIndicators();
    } else if (m_nSelectedPane > 0) {
        SetPaneVisible(m_nSelectedPane, FALSE);
    }
    InvalidateChart();
}

// Stores the names under a key for each of the views 1 to 4; a chart with any other number saves
// nothing. View 2 with MA and BOLL writes "MA:::BOLL" under ZhuTuZhiBiao2.
void CKLineWnd::SaveMainIndicators()
{
    if (m_nViewNumber < 1 || m_nViewNumber > 4) return;
    CString text;
    for (size_t i = 0; i < m_mainIndicators.size(); ++i) {
        if (i) text += kMainIndicatorSeparator;
        text += m_mainIndicators[i]->strName;
    }
    CString key;
    key.Format(u"%s%d", u"ZhuTuZhiBiao", m_nViewNumber);
    SetUserSettingString(u"klineChart", key.GetString(), text.GetString());
}

void CKLineWnd::LoadMainIndicatorsFromPrefs()
{
    // With nothing stored for this view the present indicators stay.
    if (!HasMainChartIndicator(m_nViewNumber)) return;
    const CString text = GetMainChartIndicator(m_nViewNumber);
    // The selection goes before the list is cleared, as it may point into it. One in a sub pane is
    // left alone, because those objects are not replaced.
    m_pSelectedIndicator = m_nSelectedPane == 0 ? nullptr : m_pSelectedIndicator;
    if (m_nSelectedPane == 0) m_nSelectedPane = -1;
    m_mainIndicators.clear();
    m_mainTitleItems.clear();
    int start = 0;
    const CString sep(kMainIndicatorSeparator);
    // "MA:::BOLL" has 9 characters: the separator at 2 gives MA and start 5, the next search
    // fails, so the end at 9 gives BOLL, and start 12 ends the loop. Empty text makes one pass
    // with an empty name, which is skipped.
    while (start <= text.GetLength()) {
        int at = text.Find(sep.GetString(), start);
        if (at < 0) at = text.GetLength();
        const CString name = text.Mid(start, at - start);
        // A stored name whose formula no longer exists is left out.
        if (!name.IsEmpty() && Source()->FindFormula(name)) {
            auto ind = std::make_unique<tagChartIndicator>();
            ind->strName = name;
            m_mainIndicators.push_back(std::move(ind));
        }
        start = at + sep.GetLength();
    }
}

void CKLineWnd::LoadSubIndicatorsFromPrefs()
{
    for (int pane = 1; pane < kPaneCount; ++pane) {
        if (!HasSubChartIndicator(0, m_nViewNumber, pane)) continue;
        const CString name = GetSubChartIndicator(0, m_nViewNumber, pane);
        // A missing or unknown name leaves the pane's present indicator. When the name does
        // change, the old lines are cleared with it, as they belong to the other formula.
        if (name.IsEmpty() || !Source()->FindFormula(name)) continue;
        m_subIndicators[size_t(pane - 1)]->strName = name;
        m_subIndicators[size_t(pane - 1)]->ClearLines();
    }
}

// Hidden panes are not written, so what was stored for them earlier remains.
void CKLineWnd::SaveSubIndicators()
{
    for (int pane = 1; pane < kPaneCount; ++pane) {
        const CString& name = m_subIndicators[size_t(pane - 1)]->strName;
        if (m_panes[pane].nVisible && !name.IsEmpty()) SetSubChartIndicator(0, m_nViewNumber, pane, name.GetString());
    }
}

// The formula decides where it goes: one for the main chart joins or replaces the main indicators,
// any other takes over the current sub pane. An unknown name is ignored.
void CKLineWnd::SetIndicator(const CString& name)
{
    CFormularContent* f = Source()->FindFormula(name);
    if (!f) return;
    tagChartIndicator* target = nullptr;
    int pane = 0;
    if (IsMainChartFormula(f)) {
        for (const auto& m : m_mainIndicators)
            if (m->strName == name) return;
        // Without the overlay setting a new main indicator replaces those present; with it they
        // add up.
        if (!ZhiBiaoOverlay)
            while (!m_mainIndicators.empty()) RemoveMainIndicatorAt(m_mainIndicators.size() - 1);
        auto ind = std::make_unique<tagChartIndicator>();
        ind->strName = name;
        // Taken before the move. Moving the unique_ptr does not move the object, so target stays
        // good for the computation below.
        target = ind.get();
        m_mainIndicators.push_back(std::move(ind));
        SaveMainIndicators();
        SaveLayout();
    } else {
        // No sub pane is on show, so pane 1 is opened to hold the indicator. After this
        // m_nCurrentSubPane is a valid index for the lookup below.
        if (m_nCurrentSubPane == -1) {
            m_nCurrentSubPane = 1;
            SetPaneVisible(1, TRUE);
        }
        pane = m_nCurrentSubPane;
        target = m_subIndicators[size_t(pane - 1)].get();
        target->strName = name;
        target->ClearLines();
        SaveLayout();
        SetSubChartIndicator(0, m_nViewNumber, pane, name.GetString());
    }
    // Without bars only the name is set. With them the order matters: colours and range are taken
    // from the computed lines. The cursor and cross price are then reset, so the info box is not
    // built from the old position.
    if (HasBars()) {
        ComputeIndicator(*target);
        AssignDefaultLineColours(*target);
        ComputePaneRange(pane);
        RebuildTitleItems(FALSE);
        m_nCursorX = m_nCursorY = -1;
        m_dCursorY = -1;
        m_dCrossPrice = -1.0;
        BuildInfoBox();
    }
    InvalidateChart();
}

// ---- overlay ----

void CKLineWnd::AddOverlay(DWORD codeId)
{
    // Needs a main product, and a different one from the overlay. The list is cleared first, so
    // the chart carries one overlay at a time, and the axis changes to type 1 for the comparison.
    if (!m_bData || codeId == m_nId) return;
    m_overlays.clear();
    m_pSelectedOverlay = nullptr;
    CoordinateType = 1;
    auto o = std::make_unique<tagOverlaySeries>();
    o->nCodeId = codeId;
    o->bars.nWindowCount = -1;
    m_overlays.push_back(std::move(o));
    RefreshOverlay(codeId, TRUE);
    if (HasBars()) ComputePaneRange(0);
    InvalidateChart();
    SetChartValue(m_nViewNumber, u"OverlayID", int(codeId));
}

void CKLineWnd::RemoveSelectedOverlay()
{
    if (!m_pSelectedOverlay) return;
    for (size_t i = 0; i < m_overlays.size(); ++i)
        if (m_overlays[i].get() == m_pSelectedOverlay) {
            m_overlays.erase(m_overlays.begin() + long(i));
            break;
        }
    m_pSelectedOverlay = nullptr;
    // The counterpart of AddOverlay: with the last overlay gone the axis goes back to type 0. The
    // main pane's range is computed again, since the removed series no longer counts.
    if (m_overlays.empty()) CoordinateType = 0;
    if (HasBars()) ComputePaneRange(0);
    InvalidateChart();
}

// ---- the loading animation ----

CRect CKLineWnd::LoadingRect() const
{
    // Centres the picture in the widget: 400 pixels wide with a picture of 100 gives x = 150.
    // Without an animation the size is 0 and the rectangle is empty.
    const CSize s = m_pLoading ? m_pLoading->GetImageSize() : CSize(0, 0);
    const int x = (m_nWidth - s.cx) / 2, y = (m_nHeight - s.cy) / 2;
    return CRect(x, y, x + s.cx, y + s.cy);
}

void CKLineWnd::StopLoading()
{
    // The destructor calls this too, possibly for a chart that never went through OnCreate and so
    // has no animation.
    if (m_pLoading) m_pLoading->Stop();
}

void CKLineWnd::PlayLoading()
{
    if (!m_pLoading || !m_pScreen) return;
    CRect rc = LoadingRect();
    // The animation draws on the host window, so the rectangle is shifted by the widget's place
    // there. It is worked out anew on each call and set before Play, as the widget may have moved
    // or changed size since the last time.
    const CPoint o = m_pScreen->WndToHost(this, CPoint(0, 0));
    rc.OffsetRect(o.x, o.y);
    m_pLoading->SetTargetRect(m_pScreen->GetSafeHwnd(), rc);
    m_pLoading->Play();
}
