// The title row of every pane: the bar style, each indicator's name with its
// parameters and the value of each of its lines at the bar the chart points
// at, or the names of an overlaid product; the clickable items of the row
// and the rectangles to repaint when they change.
#include "kline/KLinePaintUtil.h"
#include "kline/KLineWnd.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/GlobalConstants.h"
#include "core/LangPublic.h"
#include "marketdata/Dict.h"
#include "marketdata/MarketFormat.h"
#include "widgets/ChartValueFormat.h"
#include "win/ImageObj.h"

#include <algorithm>

using klinepaint::CDcScope;

namespace {

const char16_t* const kTitleBarStyles[7] = {u"K", u"BAR", u"TWR", u"OPEN", u"CLOSE", u"HIGH", u"LOW"};

// A type outside 0 to 6 gives an empty text, which the title row then treats as a name of no
// width.
CString BarStyleName(int type) { return (type >= 0 && type <= 6) ? CString(kTitleBarStyles[type]) : CString(); }

// The box is 10 pixels square, 3 pixels in from the left and one pixel below the middle. In an
// item from 0 to 13 the top is (13 - 10) / 2 + 1 = 2, so it covers 2 to 12.
CRect CheckBoxRect(const CRect& item)
{
    const int top = item.top + (item.Height() - 10) / 2 + 1;
    return CRect(item.left + 3, top, item.left + 13, top + 10);
}

// Draws a title text clipped by its rectangle and by the plot's right edge.
void TitleText(CDC* dc, const CString& text, CRect rc, int right)
{
    rc.right = std::min(rc.right, right);
    if (rc.right <= rc.left || !dc->RectVisible(&rc)) return;
    dc->DrawText(text, &rc, DT_SINGLELINE | DT_VCENTER);
}

} // namespace

// Returns an index into the bar buffer and needs at least one visible bar. With a window starting
// at 100 and 50 bars, a cursor over bar 120 gives 120, and one beyond bar 149 gives 149.
int CKLineWnd::GetTitleValueIndex() const
{
    const int first = m_bars.nWindowStart, last = first + m_bars.nWindowCount - 1;
    // A cursor left of the plot (also the reset cursor at -1, which the
    // truncating division would put on the first bar) shows the newest bar.
    if (!m_bCrossHair || m_nCursorX < GetLeftAxisWidth()) return last;
    const int F = XToIndex(m_nCursorX);
    return (F < first || F > last) ? last : F;
}

// Gives name and value, or the name alone when the line has no value at bar F. The range tests
// come before the access because F may lie outside the series or even be negative.
CString CKLineWnd::GetLineValueText(const tagChartIndicator& ind, const tagIndicatorLine& line, int F) const
{
    // The series' end index is its last bar: the newest bar's value shows.
    if (F < line.series.b || F > line.series.e || F >= line.capacity || F >= int(line.values.size()) || F < 0)
        return line.name;
    const float v = float(line.values[size_t(F)]);
    CString value;
    if (const tagIndicatorScaleInfo* info = FindIndicatorScaleInfo(ind.strName.GetString()))
        value = FormatChartValue(info->valueFormat, v, m_nDigits);
    else
        FormatFloatPrice(value, m_nDigits, v, true);
    return line.name + u":" + value;
}

// Paints into the rectangles made by LayoutMainTitleItems where they exist and otherwise lets the
// texts follow each other at x. Item 0 of an indicator is its name and item c its c-th curve line,
// so both methods must skip the same lines; IsCurveTypeLine decides in both.
void CKLineWnd::DrawMainTitle(CDC* pDC)
{
    if (!m_bData || !m_panes[0].nVisible) return;
    const CColorManager* cm = CColorManager::GetInstance();
    const CConfig* cfg = CConfig::GetInstance();
    const bool white = cfg->IsWhiteSkin();
    CImageObj* frameImg = GetKLineTitleImage(white, 2);
    CImageObj* checkImg = GetKLineTitleImage(white, 0);
    CDcScope scope(pDC);
    scope.Font(ConfigFont(0));
    const int L = GetLeftAxisWidth(), R = GetPlotRight(), T = GetPaneTop(0);
    const COLORREF text51 = cm->GetColor(51);
    pDC->SetTextColor(text51);
    const CString style = BarStyleName(KlineType);
    TitleText(pDC, style, CRect(L, T, R, T + 13), R);
    int x = L + TextSize(0, style).cx + 10;
    if (m_overlays.empty()) {
        const int F = HasBars() ? GetTitleValueIndex() : -1;
        for (size_t k = 0; k < m_mainIndicators.size(); ++k) {
            const tagChartIndicator& ind = *m_mainIndicators[k];
            const std::vector<tagPaneTitleItem>* items = k < m_mainTitleItems.size() ? &m_mainTitleItems[k] : nullptr;
            const CString name = GetIndicatorTitleName(ind.strName);
            pDC->SetTextColor(text51);
            if (items && !items->empty()) {
                const tagPaneTitleItem& it = (*items)[0];
                if (it.bHovered && frameImg) frameImg->DrawPng(pDC, it.rect, 0);
                TitleText(pDC, name, it.rect, R);
            } else {
                TitleText(pDC, name, CRect(x, T, R, T + 13), R);
            }
            x += TextSize(0, name).cx + 10;
            if (!HasBars()) continue;
            int c = 0;
            for (int li = 0; li < ind.result.lineCount; ++li) {
                const tagIndicatorLine& line = ind.result.lines[li];
                if (!IsCurveTypeLine(line)) continue;
                // Counted before use, because index 0 belongs to the name: the first curve line
                // takes item 1.
                ++c;
                CString text = GetLineValueText(ind, line, F);
                pDC->SetTextColor(COLORREF(line.color));
                if (items && size_t(c) < items->size()) {
                    const tagPaneTitleItem& it = (*items)[size_t(c)];
                    if (it.bHovered && frameImg) frameImg->DrawPng(pDC, it.rect, 0);
                    const CRect box = CheckBoxRect(it.rect);
                    if (checkImg) checkImg->DrawPng(pDC, box, it.bToggled ? 1 : 0);
                    // A line that is switched off keeps its name and check box but shows dashes
                    // instead of a value.
                    if (!it.bToggled) text = line.name + u":---";
                    TitleText(pDC, text, CRect(box.right + 1, it.rect.top, it.rect.right, it.rect.bottom), R);
                } else {
                    TitleText(pDC, text, CRect(x, T, R, T + 13), R);
                }
                // x moves on for laid-out items as well, though only texts without an item are
                // placed by it.
                x += TextSize(0, text).cx + 10;
            }
        }
        return;
    }
    const CString label = LoadLangText(6077);
    TitleText(pDC, label, CRect(x, T, R, T + 13), R);
    x += TextSize(0, label).cx + 10;
    for (size_t k = 0; k < m_overlays.size(); ++k) {
        tagDictItem item;
        CString name;
        // An overlay without a dictionary entry keeps an empty name, and the 10 pixel gap after it
        // is still added.
        if (Source()->GetDictItem(m_overlays[k]->nCodeId, item))
            name = cfg->m_nDisplayMode == 1 ? item.strNameBig5 : cfg->m_nDisplayMode == 2 ? item.strNameEn : item.strName;
        // Overlays take the colours from slot 12 on. The limit keeps the index inside the colour
        // set, so overlays beyond the last slot share its colour.
        pDC->SetTextColor(cfg->m_curColors[std::min<size_t>(12 + k, kColorSetSlots - 1)]);
        TitleText(pDC, name, CRect(x, T, R, T + 13), R);
        x += TextSize(0, name).cx + 10;
    }
}

// Follows the same item order as DrawMainTitle, but the row starts with the indicator's name, as
// there is no bar style in front. An indicator whose formula is not found gets no title at all.
void CKLineWnd::DrawSubPaneTitle(CDC* pDC, tagChartIndicator* ind, int pane)
{
    if (!m_bData || !ind || pane < 1 || pane >= kPaneCount || !m_panes[pane].nVisible) return;
    if (ind->strName.IsEmpty() || !Source()->FindFormula(ind->strName)) return;
    const CColorManager* cm = CColorManager::GetInstance();
    const CConfig* cfg = CConfig::GetInstance();
    const bool white = cfg->IsWhiteSkin();
    CImageObj* frameImg = GetKLineTitleImage(white, 2);
    CImageObj* checkImg = GetKLineTitleImage(white, 0);
    CDcScope scope(pDC);
    scope.Font(ConfigFont(0));
    const int L = GetLeftAxisWidth(), R = GetPlotRight(), T = GetPaneTop(pane);
    const std::vector<tagPaneTitleItem>& items = m_panes[pane].titleItems;
    const CString name = GetIndicatorTitleName(ind->strName);
    pDC->SetTextColor(cm->GetColor(51));
    if (!items.empty()) {
        if (items[0].bHovered && frameImg) frameImg->DrawPng(pDC, items[0].rect, 0);
        TitleText(pDC, name, items[0].rect, R);
    } else {
        TitleText(pDC, name, CRect(L, T, R, T + 13), R);
    }
    int x = L + TextSize(0, name).cx + 10;
    if (!HasBars()) return;
    const int F = GetTitleValueIndex();
    int c = 0;
    for (int li = 0; li < ind->result.lineCount; ++li) {
        const tagIndicatorLine& line = ind->result.lines[li];
        if (!IsCurveTypeLine(line)) continue;
        ++c;
        CString text = GetLineValueText(*ind, line, F);
        pDC->SetTextColor(COLORREF(line.color));
        if (size_t(c) < items.size()) {
            const tagPaneTitleItem& it = items[size_t(c)];
            if (it.bHovered && frameImg) frameImg->DrawPng(pDC, it.rect, 0);
            const CRect box = CheckBoxRect(it.rect);
            if (checkImg) checkImg->DrawPng(pDC, box, it.bToggled ? 1 : 0);
            if (!it.bToggled) text = line.name + u":---";
            TitleText(pDC, text, CRect(box.right + 1, it.rect.top, it.rect.right, it.rect.bottom), R);
        } else {
            TitleText(pDC, text, CRect(x, T, R, T + 13), R);
        }
        x += TextSize(0, text).cx + 10;
    }
    // Without calculated lines there is no series to read, so these two indicators take their
    // figure from the bar itself, at the same index F.
    if (ind->result.lineCount == 0 && (ind->strName == u"VOL" || ind->strName == u"AMOUNT")) {
        const tagKLineBar& bar = m_bars.buffer[size_t(F)];
        CString v;
        CString text;
        if (ind->strName == u"VOL") {
            FormatSignedVolume(v, bar.volume);
            text = u"VOL:" + v;
        } else {
            FormatVolume(v, bar.amount);
            text = u"AMOUNT:" + v;
        }
        pDC->SetTextColor(cfg->m_curColors[12]);
        TitleText(pDC, text, CRect(x, T, R, T + 13), R);
    }
}

// Makes the rectangles that DrawMainTitle paints into, measured with the same font 0 and starting
// after the bar style. They have to be laid out again when the indicators, their lines or the
// pane's position change, since the painting takes them as they are.
void CKLineWnd::LayoutMainTitleItems(BOOL bKeepFlags)
{
    if (!m_bData || !m_panes[0].nVisible) return;
    CDC& dc = klinepaint::MeasureDC();
    CDcScope scope(&dc);
    scope.Font(ConfigFont(0));
    const std::vector<std::vector<tagPaneTitleItem>> old = std::move(m_mainTitleItems);
    m_mainTitleItems.clear();
    const int T = GetPaneTop(0);
    int x = GetLeftAxisWidth() + TextSize(0, BarStyleName(KlineType)).cx + 10;
    // K is the width of a value item and only grows, across all indicators of one run. A text 95
    // wide needs 115, and each later item is then 115 wide too, while items already placed keep
    // their 100.
    int K = 100;
    const int F = HasBars() ? GetTitleValueIndex() : -1;
    for (const auto& indPtr : m_mainIndicators) {
        const tagChartIndicator& ind = *indPtr;
        std::vector<tagPaneTitleItem> items;
        const int w = TextSize(0, GetIndicatorTitleName(ind.strName)).cx;
        items.push_back(tagPaneTitleItem{CRect(x, T, x + w + 10, T + 13), 0, 1, 1});
        x += w + 10;
        if (HasBars())
            for (int li = 0; li < ind.result.lineCount; ++li) {
                const tagIndicatorLine& line = ind.result.lines[li];
                if (!IsCurveTypeLine(line)) continue;
                const int vw = TextSize(0, GetLineValueText(ind, line, F)).cx;
                // The text starts 14 pixels into the item, right of the check box, so the 20 added
                // here leave 6 pixels free after it.
                if (vw + 20 > K) K = vw + 20;
                items.push_back(tagPaneTitleItem{CRect(x, T, x + K, T + 13), 0, 0, 1});
                x += K;
            }
        m_mainTitleItems.push_back(std::move(items));
    }
    // Flags are carried over by position, and only where the number of indicators and of their
    // items is unchanged. Names are not compared, so a different indicator with as many lines
    // would inherit the switched-off lines of the old one.
    if (bKeepFlags && old.size() == m_mainTitleItems.size() && !old.empty())
        for (size_t k = 0; k < old.size(); ++k) {
            if (old[k].size() != m_mainTitleItems[k].size() || old[k].empty()) continue;
            for (size_t i = 0; i < old[k].size(); ++i) {
                tagPaneTitleItem& n = m_mainTitleItems[k][i];
                n.bHovered = old[k][i].bHovered;
                n.bNameItem = old[k][i].bNameItem;
                n.bToggled = old[k][i].bToggled;
            }
        }
}

// Does for a sub-pane what LayoutMainTitleItems does for the main row, but each value item is a
// fixed 100 pixels wide, so the rectangles do not depend on the values shown.
void CKLineWnd::LayoutSubPaneTitleItems(tagChartIndicator* ind, int pane, BOOL bKeepFlags)
{
    if (!m_bData || !ind || pane < 1 || pane >= kPaneCount || !m_panes[pane].nVisible) return;
    std::vector<tagPaneTitleItem>& items = m_panes[pane].titleItems;
    const std::vector<tagPaneTitleItem> old = std::move(items);
    // Emptied before the formula is looked up, so an indicator without a formula is left with no
    // clickable items. The old ones are kept aside for their flags.
    items.clear();
    if (ind->strName.IsEmpty() || !Source()->FindFormula(ind->strName)) return;
    CDC& dc = klinepaint::MeasureDC();
    CDcScope scope(&dc);
    scope.Font(ConfigFont(0));
    const int L = GetLeftAxisWidth(), T = GetPaneTop(pane);
    const int w = TextSize(0, GetIndicatorTitleName(ind->strName)).cx;
    items.push_back(tagPaneTitleItem{CRect(L, T, L + w + 10, T + 13), 0, 1, 1});
    int x = L + w + 10;
    if (HasBars())
        for (int li = 0; li < ind->result.lineCount; ++li) {
            if (!IsCurveTypeLine(ind->result.lines[li])) continue;
            items.push_back(tagPaneTitleItem{CRect(x, T, x + 100, T + 13), 0, 0, 1});
            x += 100;
        }
    if (bKeepFlags && old.size() == items.size() && !old.empty())
        for (size_t i = 0; i < old.size(); ++i) {
            items[i].bHovered = old[i].bHovered;
            items[i].bNameItem = old[i].bNameItem;
            items[i].bToggled = old[i].bToggled;
        }
}

// The last rectangle runs from the left edge to b. Without overlays it covers the bar style, as
// the items cover the rest; with overlays it has to cover the label and the product names as well,
// because those have no items.
void CKLineWnd::CollectMainTitleRects(std::vector<CRect>& list)
{
    if (!m_bData || !m_panes[0].nVisible) return;
    CDC& dc = klinepaint::MeasureDC();
    CDcScope scope(&dc);
    scope.Font(ConfigFont(0));
    const int L = GetLeftAxisWidth(), T = GetPaneTop(0);
    int b = L + TextSize(0, BarStyleName(KlineType)).cx + 10;
    if (m_overlays.empty()) {
        for (const auto& items : m_mainTitleItems)
            for (const tagPaneTitleItem& it : items) list.push_back(it.rect);
    } else {
        b += TextSize(0, LoadLangText(6077)).cx + 10;
        for (const auto& o : m_overlays) {
            tagDictItem item;
            if (Source()->GetDictItem(o->nCodeId, item)) b += TextSize(0, item.strName).cx;
            // Added even when the product is not found, as DrawMainTitle does, so that the names
            // after it are still reached.
            b += 10;
        }
    }
    list.push_back(CRect(L, T, b, T + 13));
}

void CKLineWnd::CollectSubPaneTitleRects(std::vector<CRect>& list, tagChartIndicator* ind, int pane)
{
    if (!m_bData || !ind || pane < 1 || pane >= kPaneCount || !m_panes[pane].nVisible) return;
    for (const tagPaneTitleItem& it : m_panes[pane].titleItems) list.push_back(it.rect);
}

// Takes only the value items, since a move of the cursor changes the values but not the names. The
// item count must be 1 plus the number of curve lines; any other count means the layout does not
// fit the lines, and the whole row is taken.
void CKLineWnd::CollectTitleValueRects(std::vector<CRect>& list)
{
    const int L = GetLeftAxisWidth(), R = GetPlotRight();
    auto curveCount = [](const tagChartIndicator& ind) {
        size_t n = 0;
        for (int li = 0; li < ind.result.lineCount; ++li) n += IsCurveTypeLine(ind.result.lines[li]) ? 1 : 0;
        return n;
    };
    // The value items of a laid-out row; the whole row otherwise.
    auto add = [&](const std::vector<tagPaneTitleItem>* items, const tagChartIndicator& ind, int T) {
        if (items && !items->empty() && items->size() == 1 + curveCount(ind)) {
            for (size_t i = 1; i < items->size(); ++i) list.push_back((*items)[i].rect);
            return true;
        }
        list.push_back(CRect(L, T, R, T + 13));
        return false;
    };
    for (int i = 1; i < kPaneCount; ++i)
        if (m_panes[i].nVisible) add(&m_panes[i].titleItems, *m_subIndicators[size_t(i - 1)], GetPaneTop(i));
    if (!m_panes[0].nVisible || !m_overlays.empty()) return;
    // The main indicators share one row. Once add has taken the whole of it and returned false,
    // the remaining indicators would only repeat that area, so the loop ends. Sub-panes have a row
    // each, so their result is not used.
    for (size_t k = 0; k < m_mainIndicators.size(); ++k)
        if (!add(k < m_mainTitleItems.size() ? &m_mainTitleItems[k] : nullptr, *m_mainIndicators[k], GetPaneTop(0)))
            return;
}
