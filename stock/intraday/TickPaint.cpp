// The tick chart's painting: layer 0 the chart (background, time strip,
// title, grids and axis labels, the price line, the current-price, ask and
// bid lines with their boxes, the indicators), layer 1 the drawn objects,
// layer 2 what follows the mouse (indicator titles, cursor labels,
// cross-hair, rubber band, information box).
#include "intraday/TickWnd.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/GlobalConstants.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "kline/KLinePaintUtil.h"
#include "marketdata/MarketFormat.h"
#include "widgets/ChartValueFormat.h"
#include "widgets/VirtualScreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr UINT kTickFmtLeft = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
constexpr UINT kTickFmtCentre = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
constexpr UINT kFmtRightNoClip = DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP;
constexpr UINT kFmtLeftNoClip = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP;
constexpr int kLabelGap = 8;

// A price label placed beside those already drawn on the axis: when it would
// cover part of one, it moves past it, upward for the buying price and
// downward for the selling price, or the other way when the pane ends first.
// The labels drawn earlier keep their places (the last price's first).
CRect LabelAside(const CRect& wanted, const std::vector<CRect>& placed, bool up, int top, int bottom)
{
    for (const bool first : {up, !up}) {
        CRect rc = wanted;
        for (size_t round = 0; round <= placed.size(); ++round) {
            const CRect* hit = nullptr;
            for (const CRect& other : placed) {
                CRect overlap;
                if (overlap.IntersectRect(rc, other)) hit = &other;
            }
            if (!hit) break;
            rc.OffsetRect(0, first ? hit->top - rc.bottom : hit->bottom - rc.top);
        }
        bool clear = rc.top >= top && rc.bottom <= bottom;
        for (const CRect& other : placed) {
            CRect overlap;
            if (overlap.IntersectRect(rc, other)) clear = false;
        }
        if (clear) return rc;
    }
    return wanted;
}

void TickLabelBox(CDC* dc, const CRect& rc, const CString& text, const tagTickColours& c)
{
    ChartLabelBox(dc, rc, text, c.labelFrame, c.labelFill, c.labelText, kTickFmtCentre);
}

} // namespace

tagTickColours CTickWnd::Colours() const
{
    tagTickColours c{};
    static_cast<tagChartColours&>(c) = ChartColours();
    // The strip's border lines take the chart colour the K-line chart frames its time strip with, so
    // both charts of the page draw the strip alike in every scheme.
    c.stripLine = CConfig::GetInstance()->m_curColors[4];
    return c;
}

void CTickWnd::OnDraw(int nLayer, CDC* pDC)
{
    if (!pDC) return;
    klinepaint::CDcScope scope(pDC);
    const tagTickColours c = Colours();
    switch (nLayer) {
    case 0: {
        m_canvas = tagColumnCanvas{};
        m_clip = tagColumnCanvas{};
        int clip = RGN_ERROR;
        m_clip = LayerCanvas(pDC, clip, &m_clipArea);
        const bool simpleClip = m_pScreen && clip == SIMPLEREGION;
        if (HasTicks() && m_dTickStep < 3.0) m_canvas = m_clip;
        if (m_canvas.Valid()) {
            m_slotX.resize(size_t(LastShown()) + 1);
            for (int i = FirstShown(); i <= LastShown(); ++i) m_slotX[size_t(i)] = SnapFloatToIntStrict(IndexToX(i));
        }
        std::vector<tagTimeMark> marks;
        CollectTimeMarks(pDC, marks);
        const bool linesDrawn = DrawBackground(pDC, c, simpleClip || m_clip.pArea, marks);
        DrawTimeStrip(pDC, c, marks, linesDrawn);
        DrawTitle(pDC, c);
        DrawPaneGrid(pDC, 0, c);
        DrawLastPriceLine(pDC, c);
        DrawPriceLine(pDC, c);
        DrawAskBidBoxes(pDC, c);
        for (int k = 1; k < kChartPaneCount; ++k) {
            DrawPaneGrid(pDC, k, c);
            DrawIndicatorLines(pDC, k, c);
        }
        DrawSelectionMarks(pDC, c);
        m_canvas = tagColumnCanvas{};
        m_clip = tagColumnCanvas{};
        return;
    }
    case 1:
    case -1:
        DrawDrawings(nLayer, pDC);
        return;
    case 2:
        DrawRubberBand(pDC, c);
        for (int k = 1; k < kChartPaneCount; ++k) DrawPaneTitles(pDC, k, c);
        DrawCursorLabels(pDC, c);
        DrawCrossHair(pDC, c);
        DrawInfoBox(pDC, c);
        return;
    default: return;
    }
}

bool CTickWnd::DrawBackground(CDC* dc, const tagTickColours& c, bool canvasIsClip,
                              const std::vector<tagTimeMark>& marks)
{
    // Straight into the pixels where the canvas covers exactly the area being
    // repainted (one rectangle): the painter fills a whole screen with the
    // help of its worker threads, which a busy machine keeps waiting.
    if (canvasIsClip && m_clip.Valid()) {
        // The minute lines run down the whole chart: written a row at a time
        // with the ground (nothing drawn before them lies under them, and
        // the strip's lines and labels between their two halves touch none
        // of their pixels).
        std::vector<tagCanvasRun> runs;
        if (m_canvas.Valid()) {
            const int top = m_nTimeStripTop;
            for (const tagTimeMark& m : marks) {
                runs.push_back({m.x, GetPanePlotTop(0), top - 1, c.grid});
                runs.push_back({m.x, top + 16, m_nHeight - 1, c.grid});
            }
        }
        m_clip.Fill(c.background, runs);
        return m_canvas.Valid();
    }
    dc->FillSolidRect(0, 0, m_nWidth, m_nHeight, c.background);
    return false;
}

void CTickWnd::CollectTimeMarks(CDC* dc, std::vector<tagTimeMark>& out)
{
    if (!m_bData || !m_panes[0].nVisible || !HasTicks()) return;
    const int right = GetPlotRight();
    dc->SelectObject(AxisFont());
    // A tick opens a minute when its minute differs from the last timed
    // tick's. A display zone lies a whole number of minutes from UTC, so two
    // times share their minute there exactly when they share it in UTC: the
    // minute number since the epoch tells, and only a label's time is split
    // into its parts.
    int64_t prevMinute = -1;
    int nextFree = SnapFloatToIntStrict(IndexToX(FirstShown()));
    bool first = true;
    CString text;
    for (int i = FirstShown(); i <= LastShown(); ++i) {
        const tagTick& t = ShownTick(i);
        if (t.time == 0) continue; // an untimed tick keeps the minute before it
        const int64_t minute = int64_t(t.time) / 60;
        if (minute == prevMinute) continue;
        prevMinute = minute;
        const int x = SnapFloatToIntStrict(IndexToX(i));
        if (x < nextFree) continue;
        tagDateTimeParts now{};
        SplitTimeInZone(int64_t(t.time), now);
        if (first)
            text.Format(u"%d/%d-%02d:%02d", now.nMonth, now.nDay, now.nHour, now.nMinute);
        else
            text.Format(u"%02d:%02d", now.nHour, now.nMinute);
        first = false;
        const int w = int(dc->GetTextExtent(text).cx);
        if (x + w <= right) out.push_back({x, text});
        // A few pixels between two labels keep them apart to the eye.
        nextFree = x + w + kLabelGap;
    }
}

void CTickWnd::DrawTimeStrip(CDC* dc, const tagTickColours& c, const std::vector<tagTimeMark>& marks,
                             bool linesDrawn)
{
    if (!m_bData || !m_panes[0].nVisible) return;
    const int top = m_nTimeStripTop, left = GetLeftAxisWidth(), right = GetPlotRight();
    ChartHLine(dc, left, m_nWidth - 65, top, c.stripLine);
    ChartHLine(dc, left, m_nWidth - 65, top + kTimeStrip, c.stripLine);
    if (!HasTicks()) return;
    dc->SelectObject(AxisFont());
    dc->SetTextColor(c.axisText);
    for (const tagTimeMark& m : marks) {
        const int x = m.x;
        if (!linesDrawn && m_canvas.Valid()) {
            m_canvas.Run(x, GetPanePlotTop(0), top - 1, c.grid);
            m_canvas.Run(x, top + 16, m_nHeight - 1, c.grid);
        } else if (!linesDrawn) {
            ChartVLine(dc, x, GetPanePlotTop(0), top - 1, c.grid);
            ChartVLine(dc, x, top + 16, m_nHeight - 1, c.grid);
        }
        // Between the strip's two lines only the background lies under
        // a label (later labels stand to its right): its digits are
        // copied glyph by glyph.
        CRect rc(x, top, right, top + kTimeStrip);
        const CRect plain(x, top + 1, right, top + kTimeStrip);
        dc->DrawTextOver(m.text.GetString(), m.text.GetLength(), &rc, kTickFmtLeft, c.background, plain);
    }
}

void CTickWnd::DrawTitle(CDC* dc, const tagTickColours& c)
{
    if (!m_bData || !m_panes[0].nVisible) return;
    dc->SelectObject(TitleFont());
    dc->SetTextColor(c.title);
    CRect rc(GetLeftAxisWidth(), 0, GetPlotRight(), 13);
    dc->DrawText(LoadLangText(6028), &rc, kTickFmtLeft);
}

void CTickWnd::DrawGridLine(CDC* dc, int y, COLORREF colour)
{
    const int x1 = GetLeftAxisWidth(), x2 = GetPlotRight();
    if (!m_clip.Valid()) {
        ChartDottedLine(dc, x1, y, x2, y, colour);
        return;
    }
    // Straight into the layer's pixels, over the background only: the lines
    // already drawn stay whole. Only within the area being repainted: the
    // rest of the picture holds what was drawn over the dots there.
    if (y < m_clip.clip.top || y >= m_clip.clip.bottom) return;
    const COLORREF bg = Colours().background;
    auto pixel = [](COLORREF v) {
        return 0xFF000000u | uint32_t(GetRValue(v)) << 16 | uint32_t(GetGValue(v)) << 8 | GetBValue(v);
    };
    const uint32_t back = pixel(bg), line = pixel(colour);
    uint32_t* row = m_clip.pBits + size_t(y + m_clip.nOriginY) * size_t(m_clip.nStride) + m_clip.nOriginX;
    m_clip.ForEachRowRun(y, [&](int from, int to) {
        // The dots stand every other column from the line's start.
        for (int x = std::max(from, x1) + ((std::max(from, x1) - x1) & 1); x < std::min(to, x2); x += 2)
            if (row[x] == back) row[x] = line;
    });
}

void CTickWnd::DrawPaneGrid(CDC* dc, int pane, const tagTickColours& c)
{
    if (!m_bData || !m_panes[pane].nVisible || !HasTicks()) return;
    const tagChartPane& p = m_panes[pane];
    const int g = p.nGridLines;
    std::vector<double> levels;
    const tagIndicatorScaleInfo* info = nullptr;
    if (pane == 0) {
        // Evenly spaced levels need two lines at least (g - 1 steps).
        if (g >= 2)
            for (int k = 0; k < g; ++k) levels.push_back(p.dMin + (p.dMax - p.dMin) * k / (g - 1));
    } else {
        const tagChartIndicator& ind = *m_subIndicators[pane - 1];
        info = FindIndicatorScaleInfo(ind.strName.GetString());
        if (info && info->levelCount > 0 && info->levels)
            for (int i = 0; i < info->levelCount; ++i) levels.push_back(info->levels[i]);
        else
            levels = FormulaReferenceLevels(ind.strName);
        if (levels.empty() && g >= 1)
            for (int k = 0; k <= g; ++k) levels.push_back(p.dMin + (p.dMax - p.dMin) * k / g);
    }
    dc->SelectObject(AxisFont());
    dc->SetTextColor(c.axisText);
    const int d = GetPaneDigits(pane);
    const bool right = CConfig::GetInstance()->IsPriceAxisRight();
    const int boxLeft = GetAxisTextLeft() + (right ? 3 : 0);
    CString text, fmt;
    fmt.Format(u"%%0.%df", std::clamp(d, 0, 8));
    for (double v : levels) {
        v = std::clamp(RoundValueToDigits(v, d, 0), p.dMin, p.dMax);
        const int y = SnapFloatToIntStrict(PriceToY(v, pane));
        DrawGridLine(dc, y, c.grid);
        if (pane == 0) {
            text.Format(fmt.GetString(), std::fabs(v) < 1e-8 ? 0.0 : v);
        } else if (info) {
            text = FormatChartValue(info->axisFormat, float(v), m_nDigits);
        } else {
            FormatFloatPrice(text, d, float(v), true);
        }
        CRect rc(boxLeft, y - 8, boxLeft + 62, y + 8);
        if (dc->RectVisible(&rc)) DrawAxisLabel(dc, text, rc, right ? kFmtLeftNoClip : kFmtRightNoClip, c.background);
    }
}

void CTickWnd::DrawAxisLabel(CDC* dc, const CString& text, CRect rc, UINT format, COLORREF background)
{
    // A label on the plain ground (the axis column holds nothing else) is
    // copied glyph by glyph from pictures of its digits over that ground,
    // not laid out and drawn through the painter: the same pixels. It is
    // drawn unclipped, and a digit's ink may stand a pixel past its
    // advance: so it is drawn centred in a box a little wider than its
    // advance on both sides, which puts it where the format puts it in rc.
    if (m_clip.Valid() && (format & (DT_CENTER | DT_WORDBREAK | DT_CALCRECT)) == 0) {
        const CSize size = dc->GetTextExtent(text);
        const int left = (format & DT_RIGHT) ? int(rc.right) - int(size.cx) : int(rc.left);
        constexpr int kInkRoom = 2;
        const CRect box(left - kInkRoom, rc.top, left + int(size.cx) + kInkRoom, rc.bottom);
        if (size.cx > 0 && size.cy <= rc.Height() && m_clip.IsPlain(box, background)) {
            CRect at = box;
            dc->DrawTextOver(text.GetString(), text.GetLength(), &at,
                             (format & ~UINT(DT_NOCLIP | DT_RIGHT)) | DT_CENTER, background, box);
            return;
        }
    }
    dc->DrawText(text, &rc, format);
}

void CTickWnd::DrawPriceLine(CDC* dc, const tagTickColours& c)
{
    if (!m_bData || !m_panes[0].nVisible || !HasTicks()) return;
    const int first = FirstShown(), last = LastShown();
    std::vector<POINT> pts;
    if (m_canvas.Valid()) {
        ColumnPoints(m_slotX.data(), first, last + 1, [this](int i) { return double(ShownTick(i).price); },
                     PaneYMap(0), false, pts);
        CanvasPolyline(m_canvas, pts, c.priceLine);
        return;
    }
    pts.reserve(size_t(last - first + 1));
    for (int i = first; i <= last; ++i)
        pts.push_back({SnapFloatToIntStrict(IndexToX(i)), SnapFloatToIntStrict(PriceToY(ShownTick(i).price, 0))});
    CPen pen(PS_SOLID, 1, c.priceLine);
    CPen* old = dc->SelectObject(&pen);
    if (pts.size() >= 2)
        DrawColumnPolyline(dc, pts);
    else
        dc->SetPixel(pts[0], c.priceLine);
    dc->SelectObject(old);
}

CRect CTickWnd::QuoteBoxRect(int y, int w, int h, int pane) const
{
    const CConfig* cfg = CConfig::GetInstance();
    const bool axisRight = cfg->IsPriceAxisRight(), labelsRight = cfg->IsChartAxisLabelsOnSide() == axisRight;
    int left = 0, top = y - h;
    if (!axisRight && labelsRight)
        left = GetPlotRight() - w;
    else if (!axisRight)
        left = 65 - 3 - w;
    else if (labelsRight) {
        left = GetAxisTextLeft() + 3;
        top = y - h / 2;
    } else {
        left = GetLeftAxisWidth();
    }
    CRect rc(left, top, left + w + 5, top + h);
    if (rc.top < GetPanePlotTop(pane))
        rc.OffsetRect(0, GetPanePlotTop(pane) - rc.top);
    else if (rc.bottom > GetPanePlotBottom(pane))
        rc.OffsetRect(0, GetPanePlotBottom(pane) - rc.bottom);
    return rc;
}

void CTickWnd::DrawLastPriceLine(CDC* dc, const tagTickColours& c)
{
    if (!m_bData || !IsFollowing() || !m_panes[0].nVisible || !HasTicks() || !m_quote.nFilled) return;
    const float price = m_quote.F(5);
    if (!IsMarkablePrice(price)) return;
    const int left = GetLeftAxisWidth(), right = GetPlotRight() - 1;
    const int y = SnapFloatToIntStrict(PriceToY(price, 0));
    ChartDottedLine(dc, left, y, right, y, c.lastLine);
    const int top = GetPanePlotTop(0), bottom = GetPanePlotBottom(0);
    for (auto [on, v] : {std::pair<int, float>{m_bAskLine, m_quote.F(11)}, {m_bBidLine, m_quote.F(10)}}) {
        if (!on || !IsMarkablePrice(v)) continue;
        const int yy = SnapFloatToIntStrict(PriceToY(v, 0));
        if (yy > top && yy < bottom) ChartDottedLine(dc, left, yy, right, yy, c.lastLine);
    }
    CString text;
    const CRect rc = LastPriceLabelRect(dc, text);
    if (!rc.IsRectEmpty()) TickLabelBox(dc, rc, text, c);
}

CRect CTickWnd::LastPriceLabelRect(CDC* dc, CString& text)
{
    if (!m_bData || !IsFollowing() || !m_panes[0].nVisible || !HasTicks() || !m_quote.nFilled) return CRect();
    const float price = m_quote.F(5);
    if (!IsMarkablePrice(price)) return CRect();
    dc->SelectObject(AxisFont());
    FormatFloatPrice(text, m_nDigits, price, true);
    const CSize sz = dc->GetTextExtent(text);
    return QuoteBoxRect(SnapFloatToIntStrict(PriceToY(price, 0)), int(sz.cx), int(sz.cy), 0);
}

void CTickWnd::DrawAskBidBoxes(CDC* dc, const tagTickColours& c)
{
    m_quoteLabels.clear();
    if (!m_bData || !IsFollowing() || !m_panes[0].nVisible || !HasTicks() || !m_quote.nFilled) return;
    {
        CString last;
        const CRect rc = LastPriceLabelRect(dc, last);
        if (!rc.IsRectEmpty()) m_quoteLabels.push_back(rc);
    }
    const float ask = m_quote.F(11), bid = m_quote.F(10);
    if (!IsMarkablePrice(ask) || !IsMarkablePrice(bid)) return;
    dc->SelectObject(AxisFont());
    const CConfig* cfg = CConfig::GetInstance();
    const bool axisRight = cfg->IsPriceAxisRight(), labelsRight = cfg->IsChartAxisLabelsOnSide() == axisRight;
    const int top = GetPanePlotTop(0), bottom = GetPanePlotBottom(0);
    CString a, b;
    // When prices are close the labels would cover each other: the buying
    // price's moves up and the selling price's down, clear of the others.
    auto draw = [&](const CRect& wanted, const CString& text, int on, bool up) {
        const CRect rc = LabelAside(wanted, m_quoteLabels, up, top, bottom);
        if (on && rc.bottom > top && rc.top < bottom) {
            TickLabelBox(dc, rc, text, c);
            m_quoteLabels.push_back(rc);
        }
    };
    FormatFloatPrice(a, m_nDigits, ask, true);
    FormatFloatPrice(b, m_nDigits, bid, true);
    const CSize sa = dc->GetTextExtent(a), sb = dc->GetTextExtent(b);
    const int ya = SnapFloatToIntStrict(PriceToY(ask, 0)), yb = SnapFloatToIntStrict(PriceToY(bid, 0));
    const int w = int(sa.cx), h = int(sa.cy);
    if (!axisRight && labelsRight) {
        draw(CRect(GetPlotRight() - w, ya - h, GetPlotRight() + 5, ya), a, m_bAskLine, true);
    } else if (!axisRight) {
        draw(CRect(65 - 7 - w, ya - h, 65 - 7 + 5, ya), a, m_bAskLine, true);
    } else if (labelsRight) {
        const int l = GetPlotRight() - 3 - w;
        draw(CRect(l, ya - h - 1, l + w + 5, ya - 1), a, m_bAskLine, true);
        const int lb = GetPlotRight() - 3 - int(sb.cx);
        draw(CRect(lb, yb + 2, lb + int(sb.cx) + 5, yb + 2 + int(sb.cy)), b, m_bBidLine, false);
    } else {
        draw(CRect(GetLeftAxisWidth(), ya - h, GetLeftAxisWidth() + w + 5, ya), a, m_bAskLine, true);
    }
}

void CTickWnd::DrawIndicatorLines(CDC* dc, int pane, const tagTickColours& c)
{
    const tagChartIndicator& ind = *m_subIndicators[pane - 1];
    if (!m_bData || !m_panes[pane].nVisible || !HasTicks() || ind.strName.IsEmpty()) return;
    if (IsVolumeIndicatorName(ind.strName)) {
        const bool vol = ind.strName == u"VOL";
        const int y0 = SnapFloatToIntStrict(PriceToY(0, pane));
        std::vector<POINT> tops;
        tops.reserve(size_t(m_nShown));
        for (int i = FirstShown(); i <= LastShown(); ++i) {
            const tagTick& t = ShownTick(i);
            const double v = vol ? t.volume : double(t.volume) * t.price;
            tops.push_back({SnapFloatToIntStrict(IndexToX(i)), SnapFloatToIntStrict(PriceToY(v, pane))});
        }
        if (m_canvas.Valid())
            CanvasSticks(m_canvas, tops, y0, RGB(0xC0, 0xC0, 0x00));
        else
            DrawColumnSticks(dc, tops, y0, RGB(0xC0, 0xC0, 0x00));
    }
    tagIndicatorPaintArgs a = PaintArgs(pane);
    a.pCanvas = m_canvas.Valid() ? &m_canvas : nullptr;
    const tagPaneYMap map = PaneYMap(pane);
    if (a.pCanvas) {
        a.pSlotX = m_slotX.data();
        a.pYMap = &map;
    }
    a.bAntiAlias = CConfig::GetInstance()->IsAntiAliasCurves();
    a.crRiseStick = c.riseStick;
    a.crFallStick = c.fallStick;
    PaintIndicatorLines(dc, ind, a);
}

void CTickWnd::DrawSelectionMarks(CDC* dc, const tagTickColours& c)
{
    if (!m_pSelectedIndicator || m_nSelectedPane < 1 || !m_panes[m_nSelectedPane].nVisible || !HasTicks()) return;
    const int k = (m_nShown + 9) / 10;
    const tagPaneIndicator& r = m_pSelectedIndicator->result;
    for (int l = 0; l < std::min(int(r.lineCount), tagPaneIndicator::kMaxLines); ++l) {
        const tagIndicatorLine& line = r.lines[l];
        const int from = std::max(FirstShown(), int(line.series.b));
        const int to = std::min({LastShown(), int(line.series.e), int(line.values.size()) - 1});
        for (int i = from; i <= to; ++i) {
            if (i % k != 0) continue;
            const int x = SnapFloatToIntStrict(IndexToX(i));
            const int y = SnapFloatToIntStrict(PriceToY(line.values[size_t(i)], m_nSelectedPane));
            dc->FillSolidRect(x - 2, y - 2, 4, 4, c.mark);
        }
    }
}

// ---- layer 2 ----------------------------------------------------------------------

void CTickWnd::DrawRubberBand(CDC* dc, const tagTickColours& c)
{
    if (!m_bRubberBand || !HasTicks()) return;
    CRect rc(m_ptBandStart.x, m_ptBandStart.y, m_ptBandEnd.x, m_ptBandEnd.y);
    rc.NormalizeRect();
    rc.right += 1;
    rc.bottom += 1;
    CPen pen(PS_SOLID, 1, c.crossHair);
    CPen* old = dc->SelectObject(&pen);
    dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(&rc);
    dc->SelectObject(old);
}

void CTickWnd::DrawPaneTitles(CDC* dc, int pane, const tagTickColours& c)
{
    const tagChartPane& p = m_panes[pane];
    const tagChartIndicator& ind = *m_subIndicators[pane - 1];
    if (!m_bData || !p.nVisible || ind.strName.IsEmpty()) return;
    const int T = p.Top(), left = GetLeftAxisWidth(), right = GetPlotRight();
    const CRect strip(left, T, right, T + 13);
    if (!dc->RectVisible(&strip)) return;
    const int index = ValueIndex();
    if (m_nTitleSpotIndex[pane] != index) BuildPaneTitleHotSpots(pane, true);
    dc->SelectObject(TitleFont());
    const CString title = IndicatorTitleText(ind.strName);
    dc->SetTextColor(c.title);
    CRect rc(left, T, right, T + 13);
    if (!p.hotSpots.empty() && p.hotSpots[0].bHover) dc->FillSolidRect(&p.hotSpots[0].rect, c.grid);
    dc->DrawText(title, &rc, kTickFmtLeft);
    int x = left + int(dc->GetTextExtent(title).cx) + 10;
    size_t spot = 1;
    const int lines = std::min(int(ind.result.lineCount), tagPaneIndicator::kMaxLines);
    for (int l = 0; l < lines && HasTicks(); ++l) {
        const tagIndicatorLine& line = ind.result.lines[l];
        if (!IsTitledIndicatorLine(line)) continue;
        dc->SetTextColor(COLORREF(line.color));
        CString text = LineValueText(ind, line, index);
        if (spot < p.hotSpots.size()) {
            const tagPaneHotSpot& hs = p.hotSpots[spot++];
            if (hs.bHover) dc->FillSolidRect(&hs.rect, c.grid);
            PaintTitleCheckBox(dc, hs.rect, COLORREF(line.color), hs.bShown);
            if (!hs.bShown) text = line.name + u":---";
            x = hs.rect.left + 14;
        }
        CRect t(x, T, right, T + 13);
        dc->DrawText(text, &t, kTickFmtLeft);
        x += int(dc->GetTextExtent(text).cx) + 10;
    }
    if (lines == 0 && IsVolumeIndicatorName(ind.strName) && IsShown(index)) {
        const tagTick& t = ShownTick(index);
        const CString text = VolumeTitleText(ind.strName, t.volume, t.price);
        dc->SetTextColor(c.axisText);
        CRect tr(x, T, right, T + 13);
        dc->DrawText(text, &tr, kTickFmtLeft);
    }
}

CRect CTickWnd::ValueBoxRect(CDC* dc, CString& text) const
{
    int pane = -1;
    if (m_bCursorTagsHidden || !HasTicks() || !MouseInPlot(&pane) || !IsShown(XToIndex(m_dCrossX))) return CRect();
    const float v = YToPrice(m_ptMouse.y, pane);
    const tagIndicatorScaleInfo* info =
        pane > 0 ? FindIndicatorScaleInfo(m_subIndicators[pane - 1]->strName.GetString()) : nullptr;
    if (info)
        text = FormatChartValue(info->axisFormat, v, m_nDigits);
    else
        FormatFloatPrice(text, pane == 0 ? m_nDigits : GetPaneDigits(pane), v, true);
    const CSize sz = dc->GetTextExtent(text);
    CRect rc = QuoteBoxRect(m_ptMouse.y, int(sz.cx), int(sz.cy), pane);
    // The value box sits on the cursor's row in every placement.
    rc.OffsetRect(0, (m_ptMouse.y - int(sz.cy)) - rc.top);
    return KeepInPanePlot(rc, pane);
}

CRect CTickWnd::TimeBoxRect(CDC* dc, CString& text) const
{
    const int i = XToIndex(m_dCrossX);
    if (m_bCursorTagsHidden || !HasTicks() || !MouseInPlot() || !IsShown(i)) return CRect();
    tagDateTimeParts t;
    SplitTimeInZone(int64_t(ShownTick(i).time), t);
    text.Format(u"%02d:%02d", t.nHour, t.nMinute);
    const int w = int(dc->GetTextExtent(text).cx);
    int left = m_ptMouse.x;
    if (left + w > GetPlotRight()) left = GetPlotRight() - w;
    return CRect(left, m_nTimeStripTop, left + w + 5, m_nTimeStripTop + kTimeStrip);
}

void CTickWnd::DrawCursorLabels(CDC* dc, const tagTickColours& c)
{
    dc->SelectObject(AxisFont());
    CString value, time;
    const CRect v = ValueBoxRect(dc, value), t = TimeBoxRect(dc, time);
    TickLabelBox(dc, v, value, c);
    TickLabelBox(dc, t, time, c);
}

void CTickWnd::DrawCrossHair(CDC* dc, const tagTickColours& c)
{
    if (!HasTicks() || !m_bCrossHair || !MouseInPlot()) return;
    ChartHLine(dc, GetLeftAxisWidth(), GetPlotRight() - 1, m_ptMouse.y, c.crossHair);
    ChartVLine(dc, m_ptMouse.x, 0, m_nHeight - 1, c.crossHair);
}

void CTickWnd::DrawInfoBox(CDC* dc, const tagTickColours& c)
{
    if (!HasTicks() || !m_bCrossHair || m_infoBox.empty() || !MouseInPlot()) return;
    if (!IsShown(XToIndex(m_dCrossX))) return;
    PaintInfoBoxAt(dc, GetLeftAxisWidth(), GetPlotRight(), 64, c);
}

BOOL CTickWnd::GetTopLayerInk(int nLayer, std::vector<CRect>& rects)
{
    if (nLayer > 2) return TRUE; // nothing is drawn there
    if (nLayer != 2 || MouseInPlot() || m_bRubberBand) return FALSE;
    for (int k = 1; k < kChartPaneCount; ++k) CollectPaneTitleRects(k, rects);
    return TRUE;
}

// ---- what a mouse move repaints ----------------------------------------------------------

void CTickWnd::CollectPaneTitleRects(int pane, std::vector<CRect>& out) const
{
    if (!m_panes[pane].nVisible) return;
    for (const tagPaneHotSpot& spot : m_panes[pane].hotSpots) out.emplace_back(spot.rect);
    // The values in the title follow the cursor's tick.
    out.emplace_back(GetLeftAxisWidth(), GetPaneTop(pane), GetPlotRight(), GetPaneTop(pane) + 13);
}

void CTickWnd::CollectCursorLabelRects(std::vector<CRect>& out)
{
    CDC& dc = klinepaint::MeasureDC();
    CFont* was = dc.SelectObject(AxisFont());
    CString text;
    const CRect v = ValueBoxRect(&dc, text), t = TimeBoxRect(&dc, text);
    if (was) dc.SelectObject(was);
    if (!v.IsRectEmpty()) out.push_back(v);
    if (!t.IsRectEmpty()) out.push_back(t);
}

void CTickWnd::CollectCrossHairRects(std::vector<CRect>& out) const
{
    if (!m_bMouseInside || m_ptMouse.x < 0) return;
    out.emplace_back(GetLeftAxisWidth(), m_ptMouse.y, GetPlotRight(), m_ptMouse.y + 1);
    out.emplace_back(m_ptMouse.x, 0, m_ptMouse.x + 1, m_nHeight);
    out.emplace_back(GetLeftAxisWidth(), m_nTimeStripTop - 3, GetPlotRight(), m_nTimeStripTop + 97);
    const int ax = GetAxisTextLeft();
    out.emplace_back(ax, m_ptMouse.y - 50, ax + 65, m_ptMouse.y + 50);
}
