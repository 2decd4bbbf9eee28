/*
 * Builds, draws and handles a bar of indicator tabs for the current chart mode. RebuildTabs asks
 * the owner for the formulas and the chart for what it shows, filters them by mode and group, and
 * fills m_tabs. The layout methods derive each position from m_tabs and the bar's width, and both
 * OnDraw and OnLButtonDown use them, so painting and hit testing agree on which tabs are shown. A
 * click changes the chart through ClickTab, which then rebuilds the tabs to read the marks back.
 * The marks are a snapshot: a change made to the chart elsewhere needs another RebuildTabs.
 */
#include "widgets/ZhiBiaoSwitchWnd.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"

#include <algorithm>
#include <map>

namespace {

constexpr int kTabStep = 51; // 50-px tabs with a 1-px gap
constexpr int kTabWidth = 50;
constexpr int kFirstTabLeft = 137;
constexpr int kGroupSplit = 62;
// Skin roles of the bar.
constexpr int kRoleBack = 61, kRoleSelBack = 63, kRoleText = 66, kRoleSelText = 67;
// Texts: the two group tabs and the settings tab.
constexpr UINT kTextGroup1 = 60781, kTextGroup2 = 60784, kTextSettings = 8009;

bool Contains(const std::vector<CString>& list, const CString& s)
{
    return std::find(list.begin(), list.end(), s) != list.end();
}

} // namespace

CZhiBiaoSwitchWnd::CZhiBiaoSwitchWnd()
{
    m_font.CreateFont(18, 0, 0, 0, FW_NORMAL, 0, 0, 0, CHINESEBIG5_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      PROOF_QUALITY, FF_SWISS, u"微软雅黑");
}

void CZhiBiaoSwitchWnd::OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight)
{
    m_pScreen = pScreen;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
}

void CZhiBiaoSwitchWnd::OnSize(int nWidth, int nHeight)
{
    // No rebuild is needed, because the layout is worked out from the width on each call.
    m_nWidth = nWidth;
    m_nHeight = nHeight;
}

IZhiBiaoChart* CZhiBiaoSwitchWnd::ChartOfMode(int mode) const
{
    switch (mode) {
    case 0: return m_pKLine;
    case 1: return m_pFenShi;
    case 2: return m_pTick;
    // An unknown mode gives null, as does a chart that was not set, so callers test the result.
    default: return nullptr;
    }
}

void CZhiBiaoSwitchWnd::RebuildTabs()
{
    // Without an owner the bar ends up with no indicator tabs.
    m_tabs.clear();
    if (m_pOwner) {
        const int mode = m_pOwner->GetChartMode();
        std::vector<CString> overlays;
        CString selected;
        if (IZhiBiaoChart* chart = ChartOfMode(mode)) {
            if (mode == 0 || mode == 1) chart->GetMainOverlayNames(overlays);
            selected = chart->GetSelectedIndicatorName();
        }
        std::vector<tagZhiBiaoFormula> formulas;
        m_pOwner->GetFormulas(formulas);
        // By name; of equal names the first formula wins.
        std::map<CString, const tagZhiBiaoFormula*> byName;
        // The map also sorts the tabs by name. Its pointers lead into formulas, which must stay
        // unchanged until the loop below ends.
        for (const tagZhiBiaoFormula& f : formulas) byName.emplace(f.strName, &f);
        for (const auto& [name, f] : byName) {
            // A chart mark of 0 passes without asking the owner; other marks need its consent on
            // the time-sharing and tick charts.
            if (mode == 1 && f->nChartMark != 0 && !m_pOwner->IsUsableOnFenShi(name)) continue;
            if (mode == 2 && f->nChartMark != 0 && !m_pOwner->IsUsableOnTick(name)) continue;
            if (m_bFirstGroup && f->nGroup1 == 0) continue;
            // The second group also leaves out formulas with chart mark 1, which the first group
            // accepts.
            if (!m_bFirstGroup && (f->nGroup2 == 0 || f->nChartMark == 1)) continue;
            tagIndicatorTab tab;
            tab.strName = name;
            tab.nMainChart = f->nMainChart;
            // Several main-pane formulas can be marked at once, from the overlay list; of the
            // others, only the chart's one selected name is.
            tab.nSelected = f->nMainChart ? Contains(overlays, name) : name == selected;
            m_tabs.push_back(tab);
        }
    }
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

// At width 700 this is (700 - 137) / 51 = 11 slots. The lower limit of 0 covers a bar narrower
// than the group tabs.
int CZhiBiaoSwitchWnd::GetSlotCount() const { return std::max(0, (m_nWidth - kFirstTabLeft) / kTabStep); }

bool CZhiBiaoSwitchWnd::HasOverflow() const
{
    const int slots = GetSlotCount();
    // The settings tab takes a slot as well, so 10 tabs fit into 11 slots but 11 do not. The last
    // condition demands room for at least one indicator tab beside the two trailing ones.
    return !m_tabs.empty() && static_cast<int>(m_tabs.size()) >= slots && slots - 2 > 0;
}

int CZhiBiaoSwitchWnd::GetShownTabCount() const
{
    const int slots = GetSlotCount();
    const int count = static_cast<int>(m_tabs.size());
    if (count < slots) return count;
    // Two slots go to ">>" and settings: with 11 slots and 11 or more tabs, 9 are shown.
    return std::max(0, slots - 2);
}

CRect CZhiBiaoSwitchWnd::GetTabRect(int i) const
{
    // Tab 2 spans 239 to 289, and tab 3 starts at 290, after the gap.
    return CRect(kFirstTabLeft + kTabStep * i, 0, kFirstTabLeft + kTabWidth + kTabStep * i, m_nHeight);
}

CRect CZhiBiaoSwitchWnd::GetOverflowRect() const
{
    if (!HasOverflow()) return CRect();
    // HasOverflow guarantees at least one shown tab, so the index is not negative. With 9 shown,
    // the last ends at 595 and ">>" spans 596 to 646.
    const CRect last = GetTabRect(GetShownTabCount() - 1);
    return CRect(last.right + 1, 0, last.right + 1 + kTabWidth, m_nHeight);
}

CRect CZhiBiaoSwitchWnd::GetSettingsRect() const
{
    const int shown = GetShownTabCount();
    // Too narrow for any indicator tab: only the group tabs appear.
    if (shown == 0 && !m_tabs.empty()) return CRect();
    // With no indicator tabs at all, settings follows the group tabs directly.
    int left = m_nTabAreaStart;
    if (HasOverflow())
        left = GetOverflowRect().right + 1;
    else if (shown > 0)
        left = GetTabRect(shown - 1).right + 1;
    return CRect(left, 0, left + kTabWidth, m_nHeight);
}

void CZhiBiaoSwitchWnd::OnDraw(int nLayer, CDC* pDC)
{
    // The bar paints on layer 0 only, the same layer RebuildTabs invalidates.
    if (nLayer != 0 || !pDC) return;
    CColorManager* colors = CColorManager::GetInstance();
    pDC->SetBkMode(TRANSPARENT);
    pDC->FillSolidRect(0, 0, m_nWidth, m_nHeight, colors->GetColor(kRoleBack));
    const UINT centred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

    CFont tabFont;
    tabFont.CreateFontIndirect(&CConfig::GetInstance()->m_fonts[0]);
    // A fixed tab's label in the bar's large font, or in the indicator tabs'
    // smaller one where the language's word is wider than the tab.
    auto fixedLabel = [&](const CString& text, CRect rc) {
        // Selected anew for each label, since the one before may have left the smaller font in the
        // context.
        pDC->SelectObject(&m_font);
        if (pDC->GetTextExtent(text).cx > rc.Width() && tabFont.GetSafeHandle()) pDC->SelectObject(&tabFont);
        pDC->DrawText(text, &rc, centred);
    };

    // The context's own font is kept for the end: tabFont is a local and must not be selected when
    // it is destroyed.
    CFont* oldFont = pDC->SelectObject(&m_font);
    const CRect groups[2] = {CRect(0, 0, 60, m_nHeight), CRect(61, 0, 137, m_nHeight)};
    const UINT groupTexts[2] = {kTextGroup1, kTextGroup2};
    for (int g = 0; g < 2; ++g) {
        // Comparing two truths serves both tabs: for g = 1 the left side is false, so it is chosen
        // just when m_bFirstGroup is FALSE.
        const bool chosen = (g == 0) == (m_bFirstGroup != FALSE);
        pDC->FillSolidRect(&groups[g], colors->GetColor(chosen ? kRoleSelBack : kRoleBack));
        pDC->SetTextColor(colors->GetColor(chosen ? kRoleSelText : kRoleText));
        fixedLabel(LoadLangText(groupTexts[g]), groups[g]);
    }

    if (tabFont.GetSafeHandle()) pDC->SelectObject(&tabFont);
    const int shown = GetShownTabCount();
    for (int i = 0; i < shown; ++i) {
        CRect rc = GetTabRect(i);
        const bool selected = m_tabs[static_cast<size_t>(i)].nSelected != 0;
        if (selected) pDC->FillSolidRect(&rc, colors->GetColor(kRoleSelBack));
        pDC->SetTextColor(colors->GetColor(selected ? kRoleSelText : kRoleText));
        pDC->DrawText(m_tabs[static_cast<size_t>(i)].strName, &rc, centred);
    }
    m_rcOverflow = GetOverflowRect();
    if (!m_rcOverflow.IsRectEmpty()) {
        CRect rc = m_rcOverflow;
        pDC->SetTextColor(colors->GetColor(kRoleText));
        pDC->DrawText(CString(u">>"), &rc, centred);
    }
    m_rcSettings = GetSettingsRect();
    if (!m_rcSettings.IsRectEmpty()) {
        pDC->FillSolidRect(&m_rcSettings, colors->GetColor(kRoleBack));
        pDC->SetTextColor(colors->GetColor(kRoleText));
        fixedLabel(LoadLangText(kTextSettings), m_rcSettings);
    }
    if (oldFont) pDC->SelectObject(oldFont);
}

void CZhiBiaoSwitchWnd::OnLButtonDown(CPoint pt)
{
    // The places of the tabs as they are now (a paint may not have come yet).
    m_rcSettings = GetSettingsRect();
    m_rcOverflow = GetOverflowRect();
    const int mode = m_pOwner ? m_pOwner->GetChartMode() : 0;
    // Tested before the group tabs because with no indicator tabs settings starts at 138, a pixel
    // the group test below would also accept.
    if (m_rcSettings.PtInRect(pt)) {
        if (m_pOwner && m_pOwner->RunSettingsDialog(!m_bFirstGroup)) {
            // Formulas may have been edited in the dialog, so this bar reloads them before the
            // other views are told.
            RebuildTabs();
            m_pOwner->NotifyFormulasChanged();
        }
        return;
    }
    if (pt.x <= m_nTabAreaStart) {
        m_bFirstGroup = pt.x <= kGroupSplit;
        // Only the K-line chart keeps the group, and it is repainted only when the flag really
        // changed.
        if (mode == 0 && m_pKLine && m_pKLine->SetSecondGroup(!m_bFirstGroup)) m_pKLine->InvalidateChart();
        if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
        RebuildTabs();
        return;
    }
    // Nothing to the right of settings reacts, nor anything past the group tabs when the bar is
    // too narrow for settings.
    if (m_rcSettings.IsRectEmpty() || pt.x > m_rcSettings.right) return;
    if (m_rcOverflow.PtInRect(pt)) {
        if (!m_pOwner) return;
        std::vector<IZhiBiaoSwitchOwner::tagMenuItem> items;
        // Ids are the tab index plus 1, because 0 means no choice: with 9 tabs shown, the first
        // hidden one has index 9 and id 10.
        for (size_t i = static_cast<size_t>(GetShownTabCount()); i < m_tabs.size(); ++i)
            items.push_back({static_cast<UINT>(i + 1), m_tabs[i].strName, m_tabs[i].nSelected != 0});
        // The menu needs a screen point, reached in two steps: widget to host, then host to
        // screen.
        CPoint screen = m_pScreen ? m_pScreen->WndToHost(this, pt) : pt;
        if (m_pScreen) m_pScreen->ClientToScreen(&screen);
        const UINT chosen = m_pOwner->TrackOverflowMenu(items, screen);
        // Only an item of the menu counts.
        if (chosen < 1 || chosen > m_tabs.size() || static_cast<int>(chosen) <= GetShownTabCount()) return;
        ClickTab(static_cast<int>(chosen) - 1, mode);
        return;
    }
    // Only a tab that is shown can be hit (the pixel between the last tab
    // and ">>" maps to a hidden one).
    const int index = (pt.x - m_nTabAreaStart) / kTabStep;
    if (index < 0 || index >= GetShownTabCount()) return;
    ClickTab(index, mode);
}

void CZhiBiaoSwitchWnd::ClickTab(int index, int mode)
{
    if (index < 0 || index >= static_cast<int>(m_tabs.size())) return;
    // A copy, so the name stays valid even if a chart call leads back to RebuildTabs, which clears
    // m_tabs.
    const tagIndicatorTab tab = m_tabs[static_cast<size_t>(index)];
    IZhiBiaoChart* chart = ChartOfMode(mode);
    if (tab.nSelected) {
        // A second click takes a main-pane overlay off again; a selected indicator of another pane
        // stays as it is.
        if (tab.nMainChart && (mode == 0 || mode == 1) && chart) chart->RemoveMainOverlay(tab.strName);
    } else if (chart) {
        chart->SetIndicator(tab.strName);
        // Read after SetIndicator, so the stored count includes whatever that call changed.
        const int panes = chart->GetVisiblePaneCount();
        const int view = m_pOwner ? m_pOwner->GetViewNumber() : 0;
        CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
        // The count is also stored for the modes after the current one: K-line writes all three,
        // time-sharing its own and tick, tick only its own.
        if (mode == 0) habit->SetKLineViewCount(view, panes);
        if (mode <= 1) habit->SetFenShiViewCount(view, panes);
        habit->SetTickViewCount(view, panes);
    }
    // The marks are read back from the chart rather than set here, so they show what it really
    // accepted.
    RebuildTabs();
}
