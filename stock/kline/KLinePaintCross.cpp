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

// The gate for the labels, the lines and the information box, painters and collectors alike. It
// fails without data or bars, with the mouse outside, or when the hit test gives a region other
// than 3. overBar is written only on success and an early failure leaves pane untouched as well,
// so callers set both beforehand.
bool CKLineWnd::CrossHairState(int& pane, bool& overBar) const
{
    if (!m_bData || !HasBars() || !m_bMouseInside) return false;
    int region = -1;
    pane = -1;
    if (!HitTestRegion(m_nCursorX, m_nCursorY, pane, region) || region != 3) return false;
    const int F = XToIndex(m_nCursorX);
    // The window is half open: with a start of 100 and a count of 50, bars 100 to 149 count as
    // under the cursor and 150 does not.
    overBar = F >= m_bars.nWindowStart && F < m_bars.nWindowStart + m_bars.nWindowCount;
    return true;
}

// Reads the value back from the cursor's height in the pane's own scale. The pane must come from a
// successful CrossHairState, because pane - 1 indexes m_subIndicators directly. Pane 0, and a
// sub-pane whose indicator has no scale info, fall through to the price format.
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

// The period decides how much of the time is shown: intraday periods give month, day and clock,
// daily to monthly ones add year and weekday, a yearly one gives the year alone. An index outside
// the buffer or a period not listed gives an empty text.
CString CKLineWnd::CrossHairDateText(int index) const
{
    CString text;
    if (index < 0 || size_t(index) >= m_bars.buffer.size()) return text;
    tagDateTimeParts t{};
    const uint32_t time = m_bars.buffer[size_t(index)].time;
    // A time of 0 is not split, so the parts stay zero and the text is formed from zeros.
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
        // The weekday names are consecutive language texts, 6012 to 6018: weekday 3 loads 6015.
        // The clamp keeps an odd weekday from loading an unrelated text.
        text.Format(u"%d/%d/%d(%s)", t.nYear, t.nMonth, t.nDay,
                    LoadLangText(UINT(6012 + std::clamp(t.nWeekday, 0, 6))).GetString());
        break;
    case KP_YEAR: text.Format(u"%d", t.nYear); break;
    default: break;
    }
    return text;
}

// Places both labels for the painter and the collector, so the two cannot disagree. Each caller
// selects ConfigFont(1) first. A rectangle means something only when its flag comes back true.
void CKLineWnd::CrossHairLabelRects(CDC* pDC, CRect& value, CRect& date, bool& hasValue, bool& hasDate)
{
    hasValue = hasDate = false;
    int pane = -1;
    bool overBar = false;
    if (m_bCursorTagsHidden || !CrossHairState(pane, overBar)) return;
    const bool dragging = m_pDealLines && m_pDealLines->IsDragging();
    // While a deal line is dragged the value label stays even where there is no bar under the
    // cursor. That is the one case with a value but no date.
    if (!dragging && !overBar) return;
    const int L = GetLeftAxisWidth(), R = GetPlotRight(), x = m_nCursorX, y = m_nCursorY;
    {
        const CSize ts = TextSize(1, CrossHairValueText(pane));
        int left;
        if (m_bAxisRight)
            left = m_bAxisLabelsOnSide ? GetAxisLeft() + 7 : L;
        else
            left = m_bAxisLabelsOnSide ? R - ts.cx : GetAxisRight() - 7 - ts.cx;
        // The label stands on the cursor's row and is then pushed back into the plot. With a plot
        // top of 40, a text height of 12 and the cursor at 45, it would span 33 to 45 and moves
        // down by 7 to 40 to 52.
        value.SetRect(left, y - ts.cy, left + ts.cx, y);
        if (value.top < GetPanePlotTop(pane))
            value.OffsetRect(0, GetPanePlotTop(pane) - value.top);
        else if (value.bottom > GetPanePlotBottom(pane))
            value.OffsetRect(0, GetPanePlotBottom(pane) - value.bottom);
        // Widened only after placing, so the margin does not shift the text's left edge. On a left
        // axis without side labels the right edge ends at GetAxisRight() - 2.
        value.right += 5;
        hasValue = true;
    }
    if (overBar) {
        const CSize ts = TextSize(1, CrossHairDateText(XToIndex(x)));
        const int S = m_nStripTop;
        date.SetRect(x, S - 1, x + ts.cx, S - 1 + ts.cy);
        // Near the plot's end the date slides left. With R at 500, the cursor at 480 and a text 60
        // wide, 480 to 540 becomes 440 to 500; the margin added next then reaches 505, past R, and
        // the collector reports it too.
        if (date.right > R) date.OffsetRect(R - date.right, 0);
        date.right += 5;
        hasDate = true;
    }
}

// Takes its rectangles from CrossHairLabelRects and forms the same texts again, so text and box
// fit as long as both use the same functions.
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
    // Asked again only for the pane. The result needs no test: a label flag is set only after the
    // same check has passed.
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

// The horizontal line stays within the plot's width, while the vertical one runs from the top of
// pane 0 down through the panes below it. CollectCrossHairLineRects repeats these two rectangles
// and must change together with them.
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

// Goes through the whole grid because the paired layout can be wider than the measured single
// column.
int CKLineWnd::InfoBoxWidth() const { return InfoBoxGrid().nWidth; }

// Chooses between one line per row and, when the rows do not fit the height, label and value pairs
// in several columns. A negative m_nInfoBoxWidth means not yet measured, so whoever changes
// m_infoLines has to make it negative again or the box keeps the old widths.
CKLineWnd::tagInfoBoxGrid CKLineWnd::InfoBoxGrid() const
{
    // 60 pixels, wider when a line (a date with its separators) needs it.
    // Measured once per set of lines: a move places and paints the box
    // several times.
    if (m_nInfoBoxWidth < 0) {
        int widest = 0, label = 0, value = 0;
        for (size_t i = 0; i < m_infoLines.size(); ++i) {
            const int cx = TextSize(2, m_infoLines[i].first).cx;
            widest = std::max(widest, cx);
            // After the date the lines alternate: a label, then its value.
            if (i > 0) {
                int& column = i % 2 ? label : value;
                column = std::max(column, cx);
            }
        }
        m_nInfoBoxWidth = std::max(60, widest + 6);
        m_nInfoBoxDateWidth = m_infoLines.empty() ? 0 : TextSize(2, m_infoLines[0].first).cx + 6;
        m_nInfoBoxLabelColumn = label + 8;
        m_nInfoBoxPairWidth = m_nInfoBoxLabelColumn + value + 8;
    }
    tagInfoBoxGrid g;
    g.nRowHeight = TextSize(2, CString(u"0")).cy;
    const int n = int(m_infoLines.size());
    g.nWidth = m_nInfoBoxWidth;
    // Without a row height there is nothing to divide by. PaintInfoBox and CollectInfoBoxRect test
    // the same value and leave the box out.
    if (g.nRowHeight <= 0) return g;
    const int top = GetPanePlotTop(0);
    const int room = std::max(1, (m_nHeight - top) / g.nRowHeight);
    // Past this point there are at least three lines, hence at least one pair, so neither the
    // column count nor the row count can be zero when it is used as a divisor.
    if (n <= room || n <= 2) {
        g.nHeight = std::min(n * g.nRowHeight, m_nHeight - top);
        return g;
    }
    g.bPairs = true;
    const int pairs = n / 2; // the lines after the date, two a row
    const int perColumn = std::max(1, room - 1);
    // Both divisions round up. With 21 lines and room for 5 rows there are 10 pairs and 4 rows
    // below the date, which gives 3 columns; spread over those, 10 pairs again need 4 rows, filled
    // 4, 4 and 2.
    g.nColumns = (pairs + perColumn - 1) / perColumn;
    g.nPairRows = (pairs + g.nColumns - 1) / g.nColumns;
    g.nWidth = std::max({60, m_nInfoBoxDateWidth, g.nColumns * m_nInfoBoxPairWidth});
    g.nHeight = std::min((1 + g.nPairRows) * g.nRowHeight, m_nHeight - top);
    return g;
}

CRect CKLineWnd::InfoBoxCell(const tagInfoBoxGrid& g, CPoint o, size_t i) const
{
    const int h = g.nRowHeight;
    if (!g.bPairs || i == 0) return CRect(o.x, o.y + int(i) * h, o.x + g.nWidth, o.y + (int(i) + 1) * h);
    const int pair = int(i - 1) / 2;
    const int column = pair / g.nPairRows, row = 1 + pair % g.nPairRows;
    const int x = o.x + column * m_nInfoBoxPairWidth;
    const int top = o.y + row * h;
    return i % 2 ? CRect(x, top, x + m_nInfoBoxLabelColumn, top + h)
                 : CRect(x + m_nInfoBoxLabelColumn, top, x + m_nInfoBoxPairWidth, top + h);
}

// Not a plain getter: it moves the box to the other side once the cursor reaches it and remembers
// that in m_nInfoBoxSide, where 1 is left. With L 0, R 600 and a box 100 wide, a cursor at 80
// sends it right, and it stays there until the cursor reaches 500. Asking again for the same
// cursor gives the same place.
CPoint CKLineWnd::GetInfoBoxOrigin()
{
    const int L = GetLeftAxisWidth(), R = GetPlotRight(), x = m_nCursorX, W = InfoBoxWidth();
    // A box wider than half a short chart's plot covers the cursor at both
    // ends: it stays where it is rather than jump at every call.
    const bool coversLeft = L + W >= x, coversRight = x >= R - W;
    int left;
    if (m_nInfoBoxSide == 1) {
        left = L;
        if (coversLeft && !coversRight) {
            left = R - W;
            m_nInfoBoxSide = 0;
        }
    } else {
        left = R - W;
        if (coversRight && !coversLeft) {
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

// Does not look at the cursor's state itself; DrawInfoBox does that first.
void CKLineWnd::PaintInfoBox(CDC* pDC)
{
    if (m_infoLines.empty()) return;
    const CColorManager* cm = CColorManager::GetInstance();
    CDcScope scope(pDC);
    scope.Font(&m_font);
    const tagInfoBoxGrid g = InfoBoxGrid();
    if (g.nRowHeight <= 0) return;
    const CPoint o = GetInfoBoxOrigin();
    const CRect box(o.x, o.y, o.x + g.nWidth, o.y + g.nHeight);
    CPen border(PS_SOLID, 1, cm->GetColor(54));
    CBrush fill(cm->GetColor(55));
    scope.Pen(&border);
    scope.Brush(&fill);
    pDC->Rectangle(box.left, box.top, box.right, box.bottom);
    // Inside the frame lies only the fill: a line seen before is copied from
    // its kept picture (the box repaints at every cursor move).
    const COLORREF boxFill = cm->GetColor(55);
    const CRect inside(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
    for (size_t i = 0; i < m_infoLines.size(); ++i) {
        CRect rc = InfoBoxCell(g, o, i);
        // A row the widget's bottom would cut is left out whole.
        if (rc.bottom > box.bottom || !pDC->RectVisible(&rc)) continue;
        pDC->SetTextColor(m_infoLines[i].second);
        const CString& text = m_infoLines[i].first;
        pDC->DrawTextOver(text.GetString(), text.GetLength(), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE, boxFill,
                          inside);
    }
}

// Fills the very rectangles the collector gives. The corners are filled twice, which a solid
// colour does not show.
void CKLineWnd::DrawRubberBand(CDC* pDC)
{
    std::vector<CRect> edges;
    CollectRubberBandRects(edges);
    const COLORREF c = CColorManager::GetInstance()->GetColor(58);
    for (const CRect& rc : edges) pDC->FillSolidRect(&rc, c);
}

// Works without a paint DC, so it measures on the shared one, with the font DrawCrossHairLabels
// selects. Another font here would give rectangles that miss part of the painted label.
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

// Combines the conditions of DrawInfoBox and PaintInfoBox; a new condition there belongs here as
// well.
void CKLineWnd::CollectInfoBoxRect(std::vector<CRect>& list)
{
    int pane = -1;
    bool overBar = false;
    if (!m_bCrossHair || !CrossHairState(pane, overBar) || !overBar || m_infoLines.empty()) return;
    const tagInfoBoxGrid g = InfoBoxGrid();
    if (g.nRowHeight <= 0) return;
    const CPoint o = GetInfoBoxOrigin();
    list.push_back(CRect(o.x, o.y, o.x + g.nWidth, o.y + g.nHeight));
}

// The four edges, each one pixel thick. The + 1 takes in the far corner: a band from (10, 20) to
// (30, 5) spans x 10 to 31 and y 5 to 21, ends exclusive. A band not yet moved gives the same
// single pixel four times.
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

// Appends to both lists without clearing them. Only the high and low labels go to the first layer.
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
