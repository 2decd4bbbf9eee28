// What follows the mouse over a plot: the value and date labels, the
// cross-hair lines, the information box and the rubber band, and the
// rectangles each of them covers. Every collector reports exactly what its
// painter paints, so a move repaints the old place and the new one and
// leaves nothing behind.
#include "kline/KLinePaintUtil.h"
#include "kline/KLineWnd.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/GlobalConstants.h"
#include "core/LangPublic.h"
#include "marketdata/MarketFormat.h"
#include "widgets/ChartValueFormat.h"

#include <algorithm>

using klinepaint::CDcScope;
using klinepaint::ReadableLabelText;

bool CKLineWnd::CrossHairState(int& pane, bool& overBar) const
{
    if (!m_bData || !HasBars() || !m_bMouseInside) return false;
    int region = -1;
    pane = -1;
    if (!HitTestRegion(m_nCursorX, m_nCursorY, pane, region) || region != 3) return false;
    const int F = XToIndex(m_nCursorX);
    overBar = F >= m_bars.nWindowStart && F < m_bars.nWindowStart + m_bars.nWindowCount;
    return true;
}

CString CKLineWnd::CrossHairValueText(int pane) const
{
    const float v = YToPrice(m_dCursorY, pane);
    CString text;
    if (pane > 0) {
        const tagIndicatorScaleInfo* info =
            FindIndicatorScaleInfo(m_subIndicators[size_t(pane - 1)]->strName.GetString());
        if (info) return FormatChartValue(info->valueFormat, v, m_nDigits);
    }
    FormatFloatPrice(text, m_nDigits, v, true);
    return text;
}

CString CKLineWnd::CrossHairDateText(int index) const
{
    CString text;
    if (index < 0 || size_t(index) >= m_bars.buffer.size()) return text;
    tagDateTimeParts t{};
    const uint32_t time = m_bars.buffer[size_t(index)].time;
    if (time != 0) SplitTimeInZone(time, t);
    switch (m_nPeriod) {
    case KP_MIN5:
    case KP_MIN15:
    case KP_MIN30:
    case KP_HOUR:
    case KP_NMIN:
    case KP_NHOUR:
    case KP_MIN1:
    case KP_MIN3:
    case KP_HOUR2:
    case KP_HOUR4: text.Format(u"%d/%d %02d:%02d", t.nMonth, t.nDay, t.nHour, t.nMinute); break;
    case KP_DAY:
    case KP_WEEK:
    case KP_MONTH:
    case KP_NDAY:
        text.Format(u"%d/%d/%d(%s)", t.nYear, t.nMonth, t.nDay,
                    LoadLangText(UINT(6012 + std::clamp(t.nWeekday, 0, 6))).GetString());
        break;
    case KP_YEAR: text.Format(u"%d", t.nYear); break;
    default: break;
    }
    return text;
}

void CKLineWnd::CrossHairLabelRects(CDC* pDC, CRect& value, CRect& date, bool& hasValue, bool& hasDate)
{
    hasValue = hasDate = false;
    int pane = -1;
    bool overBar = false;
    if (m_bCursorTagsHidden || !CrossHairState(pane, overBar)) return;
    const bool dragging = m_pDealLines && m_pDealLines->IsDragging();
    if (!dragging && !overBar) return;
    const int L = GetLeftAxisWidth(), R = GetPlotRight(), x = m_nCursorX, y = m_nCursorY;
    {
        const CSize ts = TextSize(1, CrossHairValueText(pane));
        int left;
        if (m_bAxisRight)
            left = m_bAxisLabelsOnSide ? GetAxisLeft() + 7 : L;
        else
            left = m_bAxisLabelsOnSide ? R - ts.cx : GetAxisRight() - 7 - ts.cx;
        value.SetRect(left, y - ts.cy, left + ts.cx, y);
        if (value.top < GetPanePlotTop(pane))
            value.OffsetRect(0, GetPanePlotTop(pane) - value.top);
        else if (value.bottom > GetPanePlotBottom(pane))
            value.OffsetRect(0, GetPanePlotBottom(pane) - value.bottom);
        value.right += 5;
        hasValue = true;
    }
    if (overBar) {
        const CSize ts = TextSize(1, CrossHairDateText(XToIndex(x)));
        const int S = m_nStripTop;
        date.SetRect(x, S - 1, x + ts.cx, S - 1 + ts.cy);
        if (date.right > R) date.OffsetRect(R - date.right, 0);
        date.right += 5;
        hasDate = true;
    }
}

void CKLineWnd::DrawCrossHairLabels(CDC* pDC)
{
    const CConfig* cfg = CConfig::GetInstance();
    const CColorManager* cm = CColorManager::GetInstance();
    CDcScope scope(pDC);
    scope.Font(ConfigFont(1));
    CRect value, date;
    bool hasValue = false, hasDate = false;
    CrossHairLabelRects(pDC, value, date, hasValue, hasDate);
    if (!hasValue && !hasDate) return;
    CPen border(PS_SOLID, 1, cm->GetColor(69));
    CBrush fill(cfg->m_curColors[20]);
    scope.Pen(&border);
    scope.Brush(&fill);
    pDC->SetTextColor(ReadableLabelText(cfg->m_curColors[20], cm->GetColor(52)));
    int pane = -1;
    bool overBar = false;
    CrossHairState(pane, overBar);
    const COLORREF labelFill = cfg->m_curColors[20];
    auto boxed = [&](CRect rc, const CString& text) {
        if (!pDC->RectVisible(&rc)) return;
        pDC->RoundRect(rc.left, rc.top, rc.right, rc.bottom, 2, 2);
        // Within the frame only the fill lies under the text (the rounded
        // corners' pixels lie in the first and last columns, left out here):
        // a label seen before is copied from its kept picture.
        const CRect inside(rc.left + 2, rc.top + 1, rc.right - 2, rc.bottom - 1);
        pDC->DrawTextOver(text.GetString(), text.GetLength(), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE, labelFill,
                          inside);
    };
    if (hasValue) boxed(value, CrossHairValueText(pane));
    if (hasDate) boxed(date, CrossHairDateText(XToIndex(m_nCursorX)));
}

void CKLineWnd::DrawCrossHairLines(CDC* pDC)
{
    int pane = -1;
    bool overBar = false;
    if (!m_bCrossHair || !CrossHairState(pane, overBar)) return;
    const CColorManager* cm = CColorManager::GetInstance();
    const int L = GetLeftAxisWidth(), R = GetPlotRight();
    const int x = m_nCursorX, y = m_nCursorY;
    // Each line as the one-pixel rectangle its collector reports.
    pDC->FillSolidRect(CRect(L, y, R - 1, y + 1), cm->GetColor(58));
    pDC->FillSolidRect(CRect(x, GetPaneTop(0), x + 1, m_nHeight - 1), cm->GetColor(58));
}

int CKLineWnd::InfoBoxWidth() const
{
    // 60 pixels, wider when a line (a date with its separators) needs it.
    // Measured once per set of lines: a move places and paints the box
    // several times.
    if (m_nInfoBoxWidth < 0) {
        int widest = 0;
        for (const auto& line : m_infoLines) widest = std::max(widest, TextSize(2, line.first).cx);
        m_nInfoBoxWidth = std::max(60, widest + 6);
    }
    return m_nInfoBoxWidth;
}

CPoint CKLineWnd::GetInfoBoxOrigin()
{
    const int L = GetLeftAxisWidth(), R = GetPlotRight(), x = m_nCursorX, W = InfoBoxWidth();
    int left;
    if (m_nInfoBoxSide == 1) {
        left = L;
        if (L + W >= x) {
            left = R - W;
            m_nInfoBoxSide = 0;
        }
    } else {
        left = R - W;
        if (x >= R - W) {
            left = L;
            m_nInfoBoxSide = 1;
        }
    }
    // Below the main pane's title row, whose date and values it would cover.
    return CPoint(left, GetPanePlotTop(0));
}

void CKLineWnd::DrawInfoBox(CDC* pDC)
{
    int pane = -1;
    bool overBar = false;
    if (!m_bCrossHair || !CrossHairState(pane, overBar) || !overBar) return;
    PaintInfoBox(pDC);
}

void CKLineWnd::PaintInfoBox(CDC* pDC)
{
    if (m_infoLines.empty()) return;
    const CColorManager* cm = CColorManager::GetInstance();
    CDcScope scope(pDC);
    scope.Font(&m_font);
    const int h = TextSize(2, CString(u"0")).cy;
    if (h <= 0) return;
    const int n = int(m_infoLines.size());
    const CPoint o = GetInfoBoxOrigin();
    const int w = InfoBoxWidth();
    CPen border(PS_SOLID, 1, cm->GetColor(54));
    CBrush fill(cm->GetColor(55));
    scope.Pen(&border);
    scope.Brush(&fill);
    pDC->Rectangle(o.x, o.y, o.x + w, o.y + n * h);
    // Inside the frame lies only the fill: a line seen before is copied from
    // its kept picture (the box repaints at every cursor move).
    const COLORREF boxFill = cm->GetColor(55);
    const CRect inside(o.x + 1, o.y + 1, o.x + w - 1, o.y + n * h - 1);
    for (int i = 0; i < n; ++i) {
        CRect rc(o.x, o.y + i * h, o.x + w, o.y + (i + 1) * h);
        if (!pDC->RectVisible(&rc)) continue;
        pDC->SetTextColor(m_infoLines[size_t(i)].second);
        const CString& text = m_infoLines[size_t(i)].first;
        pDC->DrawTextOver(text.GetString(), text.GetLength(), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE, boxFill,
                          inside);
    }
}

void CKLineWnd::DrawRubberBand(CDC* pDC)
{
    std::vector<CRect> edges;
    CollectRubberBandRects(edges);
    const COLORREF c = CColorManager::GetInstance()->GetColor(58);
    for (const CRect& rc : edges) pDC->FillSolidRect(&rc, c);
}

void CKLineWnd::CollectCrossHairLabelRects(std::vector<CRect>& list)
{
    CDC& dc = klinepaint::MeasureDC();
    CDcScope scope(&dc);
    scope.Font(ConfigFont(1));
    CRect value, date;
    bool hasValue = false, hasDate = false;
    CrossHairLabelRects(&dc, value, date, hasValue, hasDate);
    if (hasValue) list.push_back(value);
    if (hasDate) list.push_back(date);
}

void CKLineWnd::CollectCrossHairLineRects(std::vector<CRect>& list)
{
    int pane = -1;
    bool overBar = false;
    if (!m_bCrossHair || !CrossHairState(pane, overBar)) return;
    list.push_back(CRect(GetLeftAxisWidth(), m_nCursorY, GetPlotRight() - 1, m_nCursorY + 1));
    list.push_back(CRect(m_nCursorX, GetPaneTop(0), m_nCursorX + 1, m_nHeight - 1));
}

void CKLineWnd::CollectInfoBoxRect(std::vector<CRect>& list)
{
    int pane = -1;
    bool overBar = false;
    if (!m_bCrossHair || !CrossHairState(pane, overBar) || !overBar || m_infoLines.empty()) return;
    CDC& dc = klinepaint::MeasureDC();
    CDcScope scope(&dc);
    scope.Font(&m_font);
    const int h = TextSize(2, CString(u"0")).cy;
    if (h <= 0) return;
    const CPoint o = GetInfoBoxOrigin();
    list.push_back(CRect(o.x, o.y, o.x + InfoBoxWidth(), o.y + int(m_infoLines.size()) * h));
}

void CKLineWnd::CollectRubberBandRects(std::vector<CRect>& list)
{
    if (!m_bData || !HasBars() || !m_bRubberBand) return;
    const int sx = m_ptBandStart.x, sy = m_ptBandStart.y, cx = m_ptBandNow.x, cy = m_ptBandNow.y;
    const int xl = std::min(sx, cx), xr = std::max(sx, cx) + 1;
    const int yt = std::min(sy, cy), yb = std::max(sy, cy) + 1;
    list.push_back(CRect(xl, sy, xr, sy + 1));
    list.push_back(CRect(cx, yt, cx + 1, yb));
    list.push_back(CRect(xl, cy, xr, cy + 1));
    list.push_back(CRect(sx, yt, sx + 1, yb));
}

void CKLineWnd::CollectDataLabelRects(std::vector<CRect>& layer1, std::vector<CRect>& layer2)
{
    CollectHighLowLabelRects(layer1);
    CollectQuoteLabelRects(layer2);
    // The title rows: their values follow the newest bar.
    for (int i = 0; i < kPaneCount; ++i)
        if (m_panes[i].nVisible) layer2.push_back(CRect(GetLeftAxisWidth(), GetPaneTop(i), GetPlotRight(), GetPaneTop(i) + 13));
    CollectCrossHairLabelRects(layer2);
    CollectCrossHairLineRects(layer2);
    CollectInfoBoxRect(layer2);
}
