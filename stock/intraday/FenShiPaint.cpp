// The time-sharing chart's painting: layer 0 the chart body (grid, axes,
// price and average lines, latest-price, ask and bid lines, indicators),
// layer 1 the drawn objects, layer 2 what follows the cursor (titles with
// values, cross-hair, labels, information box).
#include "intraday/FenShiWnd.h"

#include "core/ColorManager.h"
#include "core/GlobalConstants.h"
#include "kline/KLinePaintUtil.h"
#include "core/Config.h"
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

constexpr UINT kFmtLeft = DT_LEFT | DT_VCENTER | DT_SINGLELINE; // 36
constexpr UINT kFmtCentre = DT_CENTER | DT_VCENTER | DT_SINGLELINE; // 37
constexpr UINT kFmtRight = DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP; // 294

// Hours the display zone adds to GMT (the hour of the epoch in that zone).
int DisplayZoneHours()
{
    tagDateTimeParts t;
    SplitTimeInZone(0, t);
    return t.nDay == 1 ? t.nHour : t.nHour - 24;
}

void LabelBox(CDC* dc, const CRect& rc, const CString& text, const tagFenShiColours& c, UINT format)
{
    ChartLabelBox(dc, rc, text, c.labelFrame, c.labelFill, c.labelText, format);
}

} // namespace

tagFenShiColours CFenShiWnd::Colours() const
{
    const CConfig* cfg = CConfig::GetInstance();
    tagFenShiColours c{};
    static_cast<tagChartColours&>(c) = ChartColours();
    c.averageLine = CColorManager::GetInstance()->IsWhiteSkin() ? RGB(0xD0, 0x8A, 0x00) : RGB(0xF0, 0xD0, 0x30);
    c.subTitle = c.title;
    c.riseStick = cfg->m_curColors[35];
    c.fallStick = cfg->m_curColors[37];
    return c;
}

void CFenShiWnd::OnDraw(int nLayer, CDC* pDC)
{
    if (!pDC) return;
    klinepaint::CDcScope scope(pDC);
    const tagFenShiColours c = Colours();
    switch (nLayer) {
    case 0: {
        m_canvas = tagColumnCanvas{};
        if (!HasSeries()) {
            PaintBackground(pDC, c, false);
            return;
        }
        SlotsInClip(pDC, m_nPaintFirst, m_nPaintLast);
        int clip = RGN_ERROR;
        const tagColumnCanvas layer = LayerCanvas(pDC, clip);
        if (m_dMinuteStep > 0 && m_dMinuteStep <= 1.0) m_canvas = layer;
        if (m_canvas.Valid() && (m_slotX.size() != m_points.size() || m_dSlotXStep != m_dMinuteStep)) {
            // The column of every slot, worked out once for all the lines
            // and kept while the step and the number of points stay.
            m_slotX.resize(m_points.size());
            for (size_t k = 0; k < m_points.size(); ++k) m_slotX[k] = SnapFloatToIntStrict(IndexToX(int(k)));
            m_dSlotXStep = m_dMinuteStep;
        }
        // One rectangle to repaint: the canvas holds exactly it.
        PaintBackground(pDC, c, clip == SIMPLEREGION);
        PaintTimeAxis(pDC, c);
        PaintPriceGrid(pDC, c);
        PaintPriceLines(pDC, c);
        for (const auto& ind : m_mainIndicators) PaintIndicator(pDC, *ind, 0, c);
        for (int k = 1; k < kChartPaneCount; ++k) {
            PaintSubPaneGrid(pDC, k, c);
            PaintIndicator(pDC, *m_subIndicators[k - 1], k, c);
        }
        PaintSelectionMarks(pDC, c);
        m_canvas = tagColumnCanvas{};
        return;
    }
    case 1:
    case -1:
        DrawDrawings(nLayer, pDC);
        return;
    case 2:
        if (!m_bData) return;
        for (int k = 0; k < kChartPaneCount; ++k) {
            // Within its strip (and its hot spots' boxes): the many small
            // fills and texts of a title then meet only the pieces of the
            // area being repainted that lie there.
            CRect strip(kAxisColumn, k == 0 ? GetPaneTop(0) : GetPaneTop(k) - 2, m_nWidth - 66, GetPaneTop(k) + 13);
            if (k > 0)
                for (const tagPaneHotSpot& spot : m_panes[k].hotSpots) strip.UnionRect(strip, spot.rect);
            const int saved = pDC->SaveDC();
            pDC->IntersectClipRect(&strip);
            int right = kAxisColumn;
            const bool painted = k == 0 ? PaintPriceTitle(pDC, c, right) : PaintSubPaneTitle(pDC, k, c, right);
            if (painted) NoteTitleInk(pDC, k, right);
            pDC->RestoreDC(saved);
        }
        if (!HasSeries()) return;
        // The latest-price, ask and bid lines move with every quote: they
        // live here, so that a quote repaints a few rows and not the chart.
        PaintLastPriceLine(pDC, c);
        PaintAskBidLabels(pDC, c);
        PaintCursorLabels(pDC, c);
        PaintCrossHair(pDC, c);
        PaintInfoBox(pDC, c);
        return;
    default: return;
    }
}

template <class Value>
const std::vector<POINT>& CFenShiWnd::ReducedPoints(int part, int from, int to, const tagPaneYMap& map, Value value,
                                                    bool sticks)
{
    return m_pointCache.Points(m_points.data(), m_points.size(), part, from, to, m_slotX.data(), m_dMinuteStep, map, value,
                               sticks);
}

void CFenShiWnd::PaintBackground(CDC* dc, const tagFenShiColours& c, bool canvasIsClip)
{
    // Straight into the pixels where the canvas covers the whole area being
    // repainted: the painter's fill of a whole screen costs more, and far
    // more on a busy machine, where it waits for its helper threads.
    if (canvasIsClip && m_canvas.Valid()) {
        m_canvas.Fill(c.background);
        return;
    }
    dc->FillSolidRect(0, 0, m_nWidth, m_nHeight, c.background);
}

void CFenShiWnd::PaintTimeAxis(CDC* dc, const tagFenShiColours& c)
{
    dc->SelectObject(AxisFont());
    dc->SetTextColor(c.axisText);
    auto gridLine = [&](int x) {
        for (int k = 0; k < kChartPaneCount; ++k)
            if (m_panes[k].nVisible) ChartDottedLine(dc, x, GetPanePlotTop(k), x, GetPanePlotBottom(k) + 1, c.grid);
    };
    auto label = [&](int x, const CString& text) {
        CRect rc(x, m_nTimeStripTop, x + 60, m_nTimeStripTop + 15);
        if (dc->RectVisible(&rc)) dc->DrawText(text, &rc, kFmtLeft | DT_NOCLIP);
    };
    // A time of the day stands centred on its grid line: at a third of a
    // pixel a minute, a label that starts at its line reads three quarters of
    // an hour later than the cross-hair there. The open's label starts at the
    // axis, the close's ends inside the plot.
    auto timeLabel = [&](int x, const CString& text) {
        const int half = dc->GetTextExtent(text).cx / 2;
        const int left = std::clamp(x - half, kAxisColumn, std::max(kAxisColumn, m_nWidth - kAxisColumn - 2 * half));
        label(left, text);
        return left + half;
    };
    CString text;
    if (ShownDays() == 1) {
        const int zone = DisplayZoneHours();
        const tagTradingSpan& first = m_spans.front();
        text.Format(u"%02d:%02d", ((first.nOpenHour + zone) % 24 + 24) % 24, first.nOpenMinute);
        int lastLabel = timeLabel(kAxisColumn, text);
        gridLine(kAxisColumn);
        int offset = 0;
        for (const tagTradingSpan& s : m_spans) {
            const int open = s.nOpenHour * 60 + s.nOpenMinute, close = s.nCloseHour * 60 + s.nCloseMinute;
            int h = s.nOpenHour, m = s.nOpenMinute > 29 ? 0 : 30;
            if (s.nOpenMinute > 29) ++h;
            for (; h * 60 + m < close; m == 30 ? (m = 0, ++h) : (m = 30)) {
                const int slot = h * 60 + m - open + offset;
                const int x = SnapFloatToIntStrict(IndexToX(slot));
                if (m == 0 && x - lastLabel > 39) {
                    text.Format(u"%02d:%02d", ((h + zone) % 24 + 24) % 24, 0);
                    lastLabel = timeLabel(x, text);
                }
                gridLine(x);
            }
            const int x = SnapFloatToIntStrict(IndexToX(close - open + offset));
            // The close's label is pulled in from the right edge: the room is
            // measured where it is drawn, or it overlaps the label before it.
            text.Format(u"%02d:%02d", ((s.nCloseHour + zone) % 24 + 24) % 24, s.nCloseMinute);
            const int half = dc->GetTextExtent(text).cx / 2;
            const int at = std::min(x, m_nWidth - kAxisColumn - half);
            if (at - lastLabel > 39) lastLabel = timeLabel(at, text);
            gridLine(x);
            offset += s.Minutes();
        }
    } else {
        int offset = 0;
        for (int i = ShownDays() - 1; i >= 0; --i) {
            const tagUptrendDay& d = m_pSeries->days[i];
            tagDateTimeParts t;
            SplitTimeInZone(int64_t(d.nDay), t);
            text.Format(u"%02d/%02d", t.nMonth, t.nDay);
            const int x = SnapFloatToIntStrict(IndexToX(offset));
            label(x, text);
            gridLine(x);
            offset += d.nCount;
        }
    }
}

void CFenShiWnd::PaintPriceGrid(CDC* dc, const tagFenShiColours& c)
{
    const double ref = m_pSeries->fClose;
    if (!m_panes[0].nVisible || std::fabs(ref) < std::pow(10.0, -(m_nDigits + 2))) return;
    dc->SelectObject(AxisFont());
    const double lo = m_panes[0].dMin, hi = m_panes[0].dMax;
    const int right = m_nWidth - 67;
    CString price, pct;
    auto level = [&](double v, COLORREF lineColour, COLORREF textColour, bool isRef) {
        const int y = SnapFloatToIntStrict(PriceToY(v, 0));
        if (isRef)
            ChartHLine(dc, kAxisColumn, right, y, lineColour);
        else
            ChartDottedLine(dc, kAxisColumn, y, right + 1, y, lineColour);
        FormatFloatPrice(price, m_nDigits, float(v), true);
        if (isRef)
            pct = u"0.00%";
        else
            pct = FormatChartPercent((v - ref) * 100.0 / ref);
        dc->SetTextColor(textColour);
        CRect l(0, y - 8, 62, y + 8), r(m_nWidth - 62, y - 8, m_nWidth, y + 8);
        if (dc->RectVisible(&l)) dc->DrawText(price, &l, kFmtRight);
        if (dc->RectVisible(&r)) dc->DrawText(pct, &r, kFmtLeft);
    };
    for (int i = 5; i >= 1; --i) level(RoundValueToDigits(ref - (ref - lo) * i / 5, m_nDigits, 0), c.grid, c.fall, false);
    // The unchanged colour of a skin may nearly match its background.
    level(ref, RGB(0x47, 0x47, 0x47), klinepaint::ReadableLabelText(c.background, c.flat), true);
    for (int i = 1; i <= 5; ++i) level(RoundValueToDigits(ref + (hi - ref) * i / 5, m_nDigits, 0), c.grid, c.rise, false);
}

void CFenShiWnd::PaintPriceLines(CDC* dc, const tagFenShiColours& c)
{
    if (m_points.empty() || !m_panes[0].nVisible) return;
    const int first = std::max(0, m_nPaintFirst), last = std::min(int(m_points.size()) - 1, m_nPaintLast);
    if (first > last) return;
    if (m_canvas.Valid()) {
        // Every column's first, lowest, highest and last point draw what
        // all of them would.
        const tagPaneYMap map = PaneYMap(0);
        const auto& points = m_points;
        CanvasPolyline(m_canvas,
                       ReducedPoints(0, first, last + 1, map,
                                     [&points](int k) { return double(points[size_t(k)]->price); }, false),
                       c.priceLine);
        CanvasPolyline(m_canvas,
                       ReducedPoints(1, first, last + 1, map,
                                     [&points](int k) { return double(points[size_t(k)]->average); }, false),
                       c.averageLine);
        return;
    }
    std::vector<POINT> pts(size_t(last - first + 1));
    auto draw = [&](bool average, COLORREF colour) {
        for (int k = first; k <= last; ++k)
            pts[size_t(k - first)] = {SnapFloatToIntStrict(IndexToX(k)),
                                      SnapFloatToIntStrict(PriceToY(average ? m_points[size_t(k)]->average
                                                                            : m_points[size_t(k)]->price,
                                                                    0))};
        CPen pen(PS_SOLID, 1, colour);
        CPen* old = dc->SelectObject(&pen);
        if (m_canvas.Valid()) {
            CanvasPolyline(m_canvas, pts, colour);
        } else if (pts.size() >= 2) {
            std::vector<POINT> path = pts;
            DrawColumnPolyline(dc, path);
        } else {
            dc->SetPixel(pts[0], colour);
        }
        dc->SelectObject(old);
    };
    draw(false, c.priceLine);
    draw(true, c.averageLine);
}

void CFenShiWnd::PaintLastPriceLine(CDC* dc, const tagFenShiColours& c)
{
    float price = 0;
    if (!m_panes[0].nVisible || !GetLatestPrice(price)) return;
    const int top = GetPanePlotTop(0), bottom = GetPanePlotBottom(0);
    auto line = [&](double v) {
        const int y = SnapFloatToIntStrict(PriceToY(v, 0));
        ChartDottedLine(dc, kAxisColumn, y, m_nWidth - 66, y, c.lastLine);
    };
    line(price);
    if (m_quote.nFilled) {
        const float ask = m_quote.F(11), bid = m_quote.F(10);
        for (auto [on, v] : {std::pair<int, float>{m_bAskLine, ask}, {m_bBidLine, bid}}) {
            if (!on || !IsMarkablePrice(v)) continue;
            const double y = PriceToY(v, 0);
            if (y > top && y < bottom) line(v);
        }
    }
    dc->SelectObject(AxisFont());
    CString text;
    FormatFloatPrice(text, m_nDigits, price, true);
    const CSize sz = dc->GetTextExtent(text);
    const int y = SnapFloatToIntStrict(PriceToY(price, 0));
    CRect rc(m_nWidth - 62, y - sz.cy, m_nWidth - 62 + sz.cx + 5, y);
    if (rc.top < top) rc.OffsetRect(0, top - rc.top);
    if (rc.bottom > bottom) rc.OffsetRect(0, bottom - rc.bottom);
    LabelBox(dc, rc, text, c, kFmtLeft);
}

void CFenShiWnd::PaintAskBidLabels(CDC* dc, const tagFenShiColours& c)
{
    if (!m_quote.nFilled || !m_panes[0].nVisible) return;
    const float ask = m_quote.F(11), bid = m_quote.F(10);
    if (!IsPastDayShown() && (!IsMarkablePrice(ask) || !IsMarkablePrice(bid))) return;
    if (!IsMarkablePrice(ask) || !IsMarkablePrice(bid)) return;
    // The labels sit beside their lines at the plot's right edge.
    dc->SelectObject(AxisFont());
    const int top = GetPanePlotTop(0), bottom = GetPanePlotBottom(0);
    CString text;
    auto box = [&](float v, bool above, int on) {
        if (!on) return;
        FormatFloatPrice(text, m_nDigits, v, true);
        const CSize sz = dc->GetTextExtent(text);
        const int y = SnapFloatToIntStrict(PriceToY(v, 0));
        const int right = m_nWidth - 69;
        CRect rc(right - sz.cx - 5, above ? y - 1 - sz.cy : y + 2, right, above ? y - 1 : y + 2 + sz.cy);
        if (rc.bottom > top && rc.top < bottom) LabelBox(dc, rc, text, c, kFmtCentre);
    };
    box(ask, true, m_bAskLine);
    box(bid, false, m_bBidLine);
}

void CFenShiWnd::PaintIndicator(CDC* dc, const tagChartIndicator& ind, int pane, const tagFenShiColours& c)
{
    if (!m_panes[pane].nVisible || ind.strName.IsEmpty() || m_points.empty()) return;
    if (IsVolumeIndicatorName(ind.strName)) {
        const bool vol = ind.strName == u"VOL";
        const int y0 = SnapFloatToIntStrict(PriceToY(0, pane));
        const COLORREF bar = RGB(0xC0, 0xC0, 0x00);
        const size_t last = size_t(std::min(int(m_points.size()) - 1, m_nPaintLast));
        std::vector<POINT> tops;
        if (m_canvas.Valid() && std::max(0, m_nPaintFirst) <= int(last)) {
            const auto& points = m_points;
            CanvasSticks(m_canvas,
                         ReducedPoints(vol ? 2 : 3, std::max(0, m_nPaintFirst), int(last) + 1, PaneYMap(pane),
                                       [&points, vol](int i) {
                                           const tagUptrendPoint& p = *points[size_t(i)];
                                           return vol ? double(p.volume) : double(p.volume) * p.average;
                                       },
                                       true),
                         y0, bar);
        }
        for (size_t i = size_t(std::max(0, m_nPaintFirst)); !m_canvas.Valid() && i <= last && i < m_points.size(); ++i) {
            const tagUptrendPoint& p = *m_points[i];
            const double v = vol ? p.volume : double(p.volume) * p.average;
            tops.push_back({SnapFloatToIntStrict(IndexToX(int(i))), SnapFloatToIntStrict(PriceToY(v, pane))});
        }
        if (!m_canvas.Valid()) DrawColumnSticks(dc, tops, y0, bar);
    }
    tagIndicatorPaintArgs a = PaintArgs(pane);
    a.nFirst = m_nPaintFirst;
    a.nLast = m_nPaintLast;
    a.pCanvas = m_canvas.Valid() ? &m_canvas : nullptr;
    const tagPaneYMap map = PaneYMap(pane);
    if (a.pCanvas) {
        a.pSlotX = m_slotX.data();
        a.pYMap = &map;
        a.pPointCache = &m_pointCache;
        a.dSlotStep = m_dMinuteStep;
    }
    a.bAntiAlias = CConfig::GetInstance()->IsAntiAliasCurves();
    a.crRiseStick = c.riseStick;
    a.crFallStick = c.fallStick;
    PaintIndicatorLines(dc, ind, a);
}

void CFenShiWnd::PaintSubPaneGrid(CDC* dc, int pane, const tagFenShiColours& c)
{
    if (!m_panes[pane].nVisible || std::fabs(m_pSeries->fClose) < std::pow(10.0, -(m_nDigits + 2))) return;
    const tagChartPane& p = m_panes[pane];
    const tagChartIndicator& ind = *m_subIndicators[pane - 1];
    const tagIndicatorScaleInfo* info = FindIndicatorScaleInfo(ind.strName.GetString());
    std::vector<double> levels;
    if (info && info->levelCount > 0 && info->levels)
        for (int i = 0; i < info->levelCount; ++i) levels.push_back(info->levels[i]);
    else
        levels = FormulaReferenceLevels(ind.strName);
    if (levels.empty())
        for (int i = 0; i < p.nGridLines; ++i) levels.push_back(p.dMin + (p.dMax - p.dMin) * i / (p.nGridLines - 1));
    dc->SelectObject(AxisFont());
    dc->SetTextColor(c.axisText);
    const int d = GetPaneDigits(pane);
    CString text;
    for (double v : levels) {
        v = std::clamp(RoundValueToDigits(v, d, 0), p.dMin, p.dMax);
        const int y = SnapFloatToIntStrict(PriceToY(v, pane));
        ChartDottedLine(dc, kAxisColumn, y, m_nWidth - 66, y, c.grid);
        if (info)
            text = FormatChartValue(info->axisFormat, float(v), m_nDigits);
        else
            FormatFloatPrice(text, d, float(v), true);
        CRect l(0, y - 8, 62, y + 8);
        if (dc->RectVisible(&l)) dc->DrawText(text, &l, kFmtRight);
    }
}

void CFenShiWnd::PaintSelectionMarks(CDC* dc, const tagFenShiColours& c)
{
    if (!m_pSelectedIndicator || m_nSelectedPane < 0 || !m_panes[m_nSelectedPane].nVisible) return;
    const int b = (ShownDays() + 9) / 10;
    const tagPaneIndicator& r = m_pSelectedIndicator->result;
    for (int l = 0; l < std::min(int(r.lineCount), tagPaneIndicator::kMaxLines); ++l) {
        const tagIndicatorLine& line = r.lines[l];
        for (int k = 0; k < int(m_points.size()); k += 20 * b) {
            if (k < line.series.b || k > line.series.e || size_t(k) >= line.values.size()) continue;
            const int x = SnapFloatToIntStrict(IndexToX(k));
            const int y = SnapFloatToIntStrict(PriceToY(line.values[size_t(k)], m_nSelectedPane));
            dc->FillSolidRect(x - 2, y - 2, 4, 4, c.mark);
        }
    }
}

// ---- layer 2 ----------------------------------------------------------------------

bool CFenShiWnd::LayerPlainAt(const CRect& rc, COLORREF colour) const
{
    if (!m_pScreen || rc.IsRectEmpty()) return false;
    const tagLayerBits bits = m_pScreen->GetLayerBits(2);
    const CPoint o = m_pScreen->WndToHost(const_cast<CFenShiWnd*>(this), CPoint(0, 0));
    const CRect at(rc.left + o.x, rc.top + o.y, rc.right + o.x, rc.bottom + o.y);
    if (!bits.pBits || at.left < 0 || at.top < 0 || at.right > bits.nWidth || at.bottom > bits.nHeight) return false;
    const uint32_t px =
        0xFF000000u | uint32_t(GetRValue(colour)) << 16 | uint32_t(GetGValue(colour)) << 8 | GetBValue(colour);
    for (int y = at.top; y < at.bottom; ++y) {
        const uint32_t* row = static_cast<const uint32_t*>(bits.pBits) + size_t(y) * size_t(bits.nWidth);
        for (int x = at.left; x < at.right; ++x)
            if (row[x] != px) return false;
    }
    return true;
}

void CFenShiWnd::DrawTitleText(CDC* dc, const CString& text, int width, const CRect& rc, bool mayBePlain,
                               COLORREF background)
{
    // The strips are repainted at every move of the cursor, with the values
    // at its slot. Where the layer under a text is the plain background
    // (the usual case: no drawn object crosses the strip), the text is
    // copied from the picture kept of it over that colour once it has been
    // met before, instead of being laid out and its glyphs drawn again.
    CRect at = rc;
    const CRect known(rc.left, rc.top, std::min(int(rc.right), int(rc.left) + width + 2), rc.bottom);
    if (mayBePlain && !text.IsEmpty() && width > 0 && LayerPlainAt(known, background))
        dc->DrawTextOver(text.GetString(), text.GetLength(), &at, kFmtLeft, background, known);
    else
        dc->DrawText(text, &at, kFmtLeft);
}

CString CFenShiWnd::PriceTitleDayText() const
{
    CString text;
    if (ShownDays() == 1) {
        tagDateTimeParts t;
        SplitTimeInZone(int64_t(m_pSeries->days[0].nDay), t);
        text.Format(u"%d-%02d-%02d", t.nYear, t.nMonth, t.nDay);
        if (std::fabs(m_pSeries->fClose) < std::pow(10.0, -(m_nDigits + 2))) text += u" " + LoadLangText(50230);
    } else {
        text.Format(LoadLangText(6078).GetString(), ShownDays());
    }
    return text;
}

bool CFenShiWnd::PaintPriceTitle(CDC* dc, const tagFenShiColours& c, int& right, bool draw)
{
    if (!m_panes[0].nVisible) return false;
    const int T = GetPaneTop(0);
    const CRect strip(kAxisColumn, T, m_nWidth - 66, T + 13);
    if (draw && !dc->RectVisible(&strip)) return false;
    dc->SelectObject(TitleFont());
    int x = kAxisColumn;
    auto item = [&](const CString& text, COLORREF colour) {
        const int w = dc->GetTextExtent(text).cx;
        right = std::max(right, x + w + 2);
        if (draw) {
            dc->SetTextColor(colour);
            DrawTitleText(dc, text, w, CRect(x, T, m_nWidth - 66, T + 13), true, c.background);
        }
        x += w + 10;
    };
    item(LoadLangText(6024), c.title);
    if (!HasSeries()) return true;
    item(PriceTitleDayText(), c.title);
    const int index = ValueIndex();
    for (const auto& ind : m_mainIndicators) {
        item(IndicatorTitleText(ind->strName), c.title);
        if (m_points.empty()) continue;
        for (int l = 0; l < std::min(int(ind->result.lineCount), tagPaneIndicator::kMaxLines); ++l) {
            const tagIndicatorLine& line = ind->result.lines[l];
            if (IsTitledIndicatorLine(line)) item(LineValueText(*ind, line, index), COLORREF(line.color));
        }
    }
    return true;
}

bool CFenShiWnd::PaintSubPaneTitle(CDC* dc, int pane, const tagFenShiColours& c, int& right, bool draw)
{
    const tagChartPane& p = m_panes[pane];
    const tagChartIndicator& ind = *m_subIndicators[pane - 1];
    if (!p.nVisible || ind.strName.IsEmpty()) return false;
    const int T = p.Top();
    const CRect strip(kAxisColumn, T - 2, m_nWidth - 66, T + 13);
    if (draw && !dc->RectVisible(&strip)) return false;
    dc->SelectObject(TitleFont());
    // Where a text (or a hot spot's box) ends.
    auto reach = [&](int edge) { right = std::max(right, edge); };
    // Each text is measured once: its width places it, the next text and
    // the strip's end.
    auto put = [&](const CString& text, const CRect& rc, bool mayBePlain) {
        const int w = int(dc->GetTextExtent(text).cx);
        reach(rc.left + w + 2);
        if (draw) DrawTitleText(dc, text, w, rc, mayBePlain, c.background);
        return w;
    };
    const CString title = IndicatorTitleText(ind.strName);
    dc->SetTextColor(c.subTitle);
    CRect rc(kAxisColumn, T, m_nWidth - 66, T + 13);
    bool onNothing = true;
    if (!p.hotSpots.empty() && p.hotSpots[0].bActive) {
        reach(p.hotSpots[0].rect.right);
        if (p.hotSpots[0].bHover && draw) dc->FillSolidRect(&p.hotSpots[0].rect, c.grid);
        onNothing = !p.hotSpots[0].bHover;
        rc = CRect(p.hotSpots[0].rect);
    }
    int x = kAxisColumn + put(title, rc, onNothing) + 10;
    const int index = ValueIndex();
    size_t spot = 1;
    const int lines = std::min(int(ind.result.lineCount), tagPaneIndicator::kMaxLines);
    for (int l = 0; l < lines; ++l) {
        const tagIndicatorLine& line = ind.result.lines[l];
        if (!IsTitledIndicatorLine(line)) continue;
        dc->SetTextColor(COLORREF(line.color));
        CString text = LineValueText(ind, line, index);
        if (spot < p.hotSpots.size() && p.hotSpots[spot].bActive) {
            const tagPaneHotSpot& hs = p.hotSpots[spot];
            reach(hs.rect.right);
            if (draw) {
                if (hs.bHover) dc->FillSolidRect(&hs.rect, c.grid);
                PaintTitleCheckBox(dc, hs.rect, COLORREF(line.color), hs.bShown);
            }
            if (!hs.bShown) text = line.name + u":---";
            x += put(text, CRect(hs.rect.left + 14, T, m_nWidth - 66, T + 13), !hs.bHover) + 10;
            ++spot;
        } else {
            x += put(text, CRect(x, T, m_nWidth - 66, T + 13), true) + 10;
        }
    }
    if (lines == 0 && IsVolumeIndicatorName(ind.strName) && index >= 0 && size_t(index) < m_points.size()) {
        const tagUptrendPoint& pt = *m_points[size_t(index)];
        const CString text = VolumeTitleText(ind.strName, pt.volume, pt.average);
        dc->SetTextColor(c.axisText);
        put(text, CRect(x, T, m_nWidth - 66, T + 13), true);
    }
    return true;
}

int CFenShiWnd::TitleStripRight(int pane)
{
    // The same layout as the paint, measured: a cursor move repaints the
    // strip up to where its texts end before or after the move, not to the
    // chart's right edge.
    CDC& dc = klinepaint::MeasureDC();
    CFont* was = dc.SelectObject(TitleFont());
    const tagFenShiColours c = Colours();
    int right = kAxisColumn;
    if (pane == 0)
        PaintPriceTitle(&dc, c, right, false);
    else
        PaintSubPaneTitle(&dc, pane, c, right, false);
    if (was) dc.SelectObject(was);
    // A glyph may reach a pixel or two past its advance.
    return std::min(right + 4, m_nWidth - 66);
}

void CFenShiWnd::NoteTitleInk(CDC* dc, int pane, int right)
{
    // What a strip's paint may have left on the layer reaches to where its
    // texts end now, and to where they ended before wherever the paint did
    // not cover the whole strip.
    const int edge = std::min(right + 4, m_nWidth - 66);
    const int top = pane == 0 ? GetPaneTop(0) : GetPaneTop(pane) - 2;
    const CRect strip(kAxisColumn, top, std::max(m_titleInk[pane], edge), GetPaneTop(pane) + 13);
    CRect box;
    CRect both;
    const bool whole = dc->GetClipBox(&box) == SIMPLEREGION && both.UnionRect(box, strip) && both == box;
    m_titleInk[pane] = whole ? edge : std::max(m_titleInk[pane], edge);
}

CString CFenShiWnd::TimeLabelText(int slot) const
{
    CString text;
    if (slot < 0 || size_t(slot) >= m_points.size()) return text;
    tagDateTimeParts t;
    SplitTimeInZone(int64_t(m_points[size_t(slot)]->time), t);
    if (ShownDays() == 1)
        text.Format(u"%02d:%02d", t.nHour, t.nMinute);
    else
        text.Format(u"%02d/%02d %02d:%02d", t.nMonth, t.nDay, t.nHour, t.nMinute);
    return text;
}

CRect CFenShiWnd::ValueLabelRect(CDC* dc) const
{
    int pane = -1;
    if (m_bCursorTagsHidden || !MouseInPlot(&pane)) return CRect();
    const float v = YToPrice(m_ptMouse.y, pane);
    CString text;
    FormatFloatPrice(text, pane == 0 ? m_nDigits : GetPaneDigits(pane), v, true);
    const CSize sz = dc->GetTextExtent(text);
    CRect rc(m_nWidth - 62, m_ptMouse.y - sz.cy, m_nWidth - 62 + sz.cx + 5, m_ptMouse.y);
    return KeepInPanePlot(rc, pane);
}

CRect CFenShiWnd::TimeLabelRect(CDC* dc) const
{
    if (m_bCursorTagsHidden) return CRect();
    const CString text = TimeLabelText(XToIndex(m_dCrossX));
    if (text.IsEmpty()) return CRect();
    const CSize sz = dc->GetTextExtent(text);
    CRect rc(m_ptMouse.x, m_nTimeStripTop, m_ptMouse.x + sz.cx + 5, m_nTimeStripTop + 15);
    if (rc.right > m_nWidth) rc.OffsetRect(m_nWidth - rc.right, 0);
    return rc;
}

void CFenShiWnd::PaintCursorLabels(CDC* dc, const tagFenShiColours& c)
{
    int pane = -1;
    if (m_bCursorTagsHidden || !MouseInPlot(&pane)) return;
    // The minute of the cross-hair, as the data box has it: a key puts the
    // cross-hair on a minute between two pixels (several minutes share one
    // at a day's width), and the pointer's pixel would name an earlier one.
    const int slot = XToIndex(m_dCrossX);
    if (slot < 0 || size_t(slot) >= m_points.size()) return;
    dc->SelectObject(AxisFont());
    const CRect v = ValueLabelRect(dc);
    CString text;
    FormatFloatPrice(text, pane == 0 ? m_nDigits : GetPaneDigits(pane), YToPrice(m_ptMouse.y, pane), true);
    LabelBox(dc, v, text, c, kFmtCentre);
    LabelBox(dc, TimeLabelRect(dc), TimeLabelText(slot), c, kFmtCentre);
}

void CFenShiWnd::PaintCrossHair(CDC* dc, const tagFenShiColours& c)
{
    if (!m_bCrossHair || !MouseInPlot()) return;
    ChartHLine(dc, kAxisColumn, m_nWidth - 67, m_ptMouse.y, c.crossHair);
    ChartVLine(dc, m_ptMouse.x, 0, m_nTimeStripTop - 1, c.crossHair);
}

void CFenShiWnd::PaintInfoBox(CDC* dc, const tagFenShiColours& c)
{
    if (!m_bCrossHair || m_infoBox.empty() || !MouseInPlot()) return;
    PaintInfoBoxAt(dc, kAxisColumn, m_nWidth - kAxisColumn, 65, c);
}

void CFenShiWnd::SlotsInClip(CDC* dc, int& first, int& last) const
{
    CRect box;
    first = 0;
    last = int(m_points.size()) - 1;
    if (dc->GetClipBox(&box) == RGN_ERROR || m_dMinuteStep <= 0) return;
    // One slot more on each side: the segments that enter the area.
    first = std::max(0, XToIndex(box.left) - 1);
    last = std::min(last, XToIndex(box.right) + 1);
}

void CFenShiWnd::CollectQuoteLineRects(std::vector<CRect>& out)
{
    if (!HasSeries() || !m_panes[0].nVisible) return;
    CDC& dc = klinepaint::MeasureDC();
    CFont* was = dc.SelectObject(AxisFont());
    const int h = int(dc.GetTextExtent(CString(u"0")).cy) + 4;
    const int top = GetPanePlotTop(0) - 1, bottom = GetPanePlotBottom(0) + 2;
    CString text;
    // A quote line is one dotted row across the plot; only its label, at the
    // plot's right edge (the latest price's beside the axis, the ask's and
    // bid's left of it), is taller. The row and the label's block are
    // repainted, not a band of the label's height across the whole chart.
    auto row = [&](double v) {
        const int y = SnapFloatToIntStrict(PriceToY(v, 0));
        const CRect line(kAxisColumn, std::max(top, y - 1), m_nWidth, std::min(bottom, y + 2));
        if (!line.IsRectEmpty()) out.push_back(line);
        FormatFloatPrice(text, m_nDigits, float(v), true);
        CRect label(m_nWidth - 69 - int(dc.GetTextExtent(text).cx) - 8, y - h, m_nWidth, y + h);
        // The latest price's label is kept inside the plot.
        if (label.top < top) label.OffsetRect(0, top - label.top);
        if (label.bottom > bottom) label.OffsetRect(0, bottom - label.bottom);
        label.top = std::max(int(label.top), top);
        label.bottom = std::min(int(label.bottom), bottom);
        if (!label.IsRectEmpty()) out.push_back(label);
    };
    float price = 0;
    if (GetLatestPrice(price)) row(price);
    if (m_quote.nFilled) {
        for (float v : {m_quote.F(10), m_quote.F(11)})
            if (IsMarkablePrice(v)) row(v);
    }
    if (was) dc.SelectObject(was);
}

void CFenShiWnd::CollectTitleStripRects(std::vector<CRect>& out, bool drawn)
{
    // The price title strip and the sub-pane title strips carry the values
    // at the cursor's slot (the last slot without a cursor): what their
    // paints left on the layer, or up to where their texts end now.
    for (int k = 0; k < kChartPaneCount; ++k) {
        if (!m_panes[k].nVisible) continue;
        const int right = drawn ? std::min(m_titleInk[k], m_nWidth - 66) : TitleStripRight(k);
        const int top = k == 0 ? GetPaneTop(0) : GetPaneTop(k) - 2;
        if (right > kAxisColumn) out.emplace_back(kAxisColumn, top, right, GetPaneTop(k) + 13);
    }
}

void CFenShiWnd::CollectCursorRects(std::vector<CRect>& out, bool drawn)
{
    CollectTitleStripRects(out, drawn);
    if (m_ptMouse.x < 0) return;
    CDC& dc = klinepaint::MeasureDC();
    CFont* was = dc.SelectObject(AxisFont());
    CRect v = ValueLabelRect(&dc), t = TimeLabelRect(&dc);
    if (was) dc.SelectObject(was);
    if (!v.IsRectEmpty()) out.push_back(v);
    if (!t.IsRectEmpty()) out.push_back(t);
    out.emplace_back(kAxisColumn, m_ptMouse.y, m_nWidth - 66, m_ptMouse.y + 1);
    out.emplace_back(m_ptMouse.x, 0, m_ptMouse.x + 1, m_nHeight);
    CollectInfoBoxRects(kAxisColumn, m_nWidth - kAxisColumn, out);
}
