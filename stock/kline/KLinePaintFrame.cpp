// The chart's frame and the order of its painting: what goes on which layer,
// the background, the time strip with its date labels and vertical grid
// lines, the price axis of each pane with its grid, the reference lines and
// the loading animation.
#include "kline/KLinePaintUtil.h"
#include "kline/KLineWnd.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/GlobalConstants.h"
#include "formula/FormulaRecord.h"
#include "marketdata/MarketFormat.h"
#include "widgets/ChartValueFormat.h"
#include "widgets/GifPlayer.h"
#include "win/ImageObj.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

using klinepaint::CDcScope;

namespace {

// Pixels between a time-strip tick and its label.
constexpr int kTimeLabelGap = 2;

// The title images of the two skins: [skin][0 check box, 1 close, 2 frame].
// Stays: shipped pictures of both skins, loaded once and never changed.
CImageObj g_titleImages[2][3];

bool IsIntradayPeriod(int period)
{
    switch (period) {
    case KP_MIN1:
    case KP_MIN3:
    case KP_MIN5:
    case KP_MIN15:
    case KP_MIN30:
    case KP_HOUR:
    case KP_HOUR2:
    case KP_HOUR4:
    case KP_NMIN:
    case KP_NHOUR: return true;
    default: return false;
    }
}

} // namespace

// Gives one memory DC for measuring text, created at the first call and again if its handle is
// gone. Callers share whatever font is selected in it, so each must select its own and put the old
// one back, as TextSize does.
CDC& klinepaint::MeasureDC()
{
    static CDC dc;
    if (!dc.GetSafeHdc()) dc.CreateCompatibleDC(nullptr);
    return dc;
}

CImageObj* GetKLineTitleImage(bool white, int which)
{
    if (which < 0 || which > 2) return nullptr;
    CImageObj* img = &g_titleImages[white ? 1 : 0][which];
    return img->IsEmpty() ? nullptr : img;
}

// Keeps one font per index and builds it anew when the configured record differs in any byte from
// the one it was built from. The text sizes cached for that index are dropped with the old font,
// since they would place labels wrongly.
CFont* CKLineWnd::ConfigFont(int index) const
{
    const LOGFONTW& lf = CConfig::GetInstance()->m_fonts[index];
    CFont& font = m_configFonts[index];
    if (!font.GetSafeHandle() || std::memcmp(&lf, &m_configFontRecords[index], sizeof(LOGFONTW)) != 0) {
        font.DeleteObject();
        font.CreateFontIndirect(&lf);
        m_configFontRecords[index] = lf;
        m_textSizes[index].clear();
    }
    return &font;
}

// Font 0 or 1 is a configured font, 2 the chart's own. ConfigFont has to run before the lookup: if
// the font was changed it empties the cache, so no size of the old font is returned.
CSize CKLineWnd::TextSize(int font, const CString& text) const
{
    CFont* f = font == 2 ? const_cast<CFont*>(&m_font) : ConfigFont(std::clamp(font, 0, 1));
    auto& cache = m_textSizes[std::clamp(font, 0, 2)];
    const std::u16string key(text.GetString(), size_t(text.GetLength()));
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    if (cache.size() >= 4096) cache.clear(); // bounded: prices and dates keep changing
    CDC& dc = klinepaint::MeasureDC();
    CFont* old = dc.SelectObject(f);
    const CSize size = dc.GetTextExtent(text);
    if (old) dc.SelectObject(old);
    cache.emplace(key, size);
    return size;
}

void CKLineWnd::SyncAxisSettings()
{
    const CConfig* cfg = CConfig::GetInstance();
    m_bAxisRight = cfg->IsPriceAxisRight();
    m_bAxisLabelsOnSide = cfg->IsChartAxisLabelsOnSide();
}

// Within a layer, later steps cover earlier ones. m_pPaintDC is set only for the length of the
// call; a return from inside the switch would skip the last line and leave a pointer to a DC that
// may be gone.
void CKLineWnd::OnDraw(int nLayer, CDC* pDC)
{
    if (!pDC) return;
    // Background lines written into the layer's pixels skip the rows this
    // paint does not repaint.
    m_pPaintDC = pDC;
    switch (nLayer) {
    // The background fills the whole chart and so has to come first. The time axis with its
    // vertical grid lines goes before the bars, which then lie on top of the grid.
    case 0:
        DrawBackground(pDC);
        DrawTimeAxis(pDC);
        DrawMainPane(pDC);
        for (int i = 1; i < kPaneCount; ++i) {
            DrawPriceAxis(pDC, i);
            DrawIndicator(pDC, m_subIndicators[size_t(i - 1)].get(), i, -1);
        }
        DrawOverlaySelectionMarks(pDC);
        DrawIndicatorSelectionMarks(pDC);
        for (auto& p : m_panes)
            if (p.nVisible) p.nPaintMark = -2;
        break;
    case 1:
        DrawHighLowLabels(pDC);
        for (int i = 0; i < kPaneCount; ++i)
            if (m_panes[i].nVisible && m_pDrawMgr[i]) m_pDrawMgr[i]->OnDraw(1, pDC);
        if (m_panes[0].nVisible && m_pDealLines) m_pDealLines->OnDraw(1, pDC);
        break;
    // The main pane's price axis is painted here and not with the other axes on layer 0. It comes
    // before the last price, bid and ask labels, whose filled boxes then cover the axis figures
    // beneath them.
    case 2:
        if (m_bData) DrawQuoteLines(pDC);
        DrawPriceAxis(pDC, 0);
        if (m_panes[0].nVisible && m_pDealLines) m_pDealLines->OnDraw(2, pDC);
        DrawLastPriceLabel(pDC);
        DrawBidAskLabels(pDC);
        DrawMainTitle(pDC);
        for (int i = 1; i < kPaneCount; ++i) DrawSubPaneTitle(pDC, m_subIndicators[size_t(i - 1)].get(), i);
        DrawCrossHairLabels(pDC);
        DrawCrossHairLines(pDC);
        DrawInfoBox(pDC);
        DrawRubberBand(pDC);
        DrawLoadingAnimation(pDC);
        break;
    case -1:
        for (int i = 0; i < kPaneCount; ++i)
            if (m_panes[i].nVisible && m_pDrawMgr[i]) m_pDrawMgr[i]->OnDraw(-1, pDC);
        if (m_panes[0].nVisible && m_pDealLines) m_pDealLines->OnDraw(-1, pDC);
        break;
    default: break;
    }
    m_pPaintDC = nullptr;
}

void CKLineWnd::DrawBackground(CDC* pDC)
{
    pDC->FillSolidRect(0, 0, m_nWidth, m_nHeight, CColorManager::GetInstance()->GetColor(48));
}

// Builds the marks from left to right by comparing each visible bar's date with the one before it.
// N is the first x still free: a mark left of it is dropped, so labels do not overlap. The first
// bar gets no mark, only its date in firstLabel, which is an output like the returned list.
// Without bars both are empty.
std::vector<CKLineWnd::tagTimeMark> CKLineWnd::GetTimeAxisMarks(CString& firstLabel) const
{
    std::vector<tagTimeMark> marks;
    firstLabel.Empty();
    if (!HasBars()) return marks;
    // The marks follow the visible bars, the geometry and the font only: a
    // quote's repaint of the last bars reuses them.
    const LOGFONTW& lf = CConfig::GetInstance()->m_fonts[1];
    tagDateTimeParts zone{}; // the display time zone shows in the first bar's hour
    SplitTimeInZone(m_bars.buffer[size_t(m_bars.nWindowStart)].time, zone);
    // Everything the marks depend on must be in this key; an input left out would bring back old
    // marks after it changed. The times at both ends catch bars that were replaced while the
    // window kept its indices.
    const std::vector<int64_t> key = {zone.nHour, zone.nDay, m_bars.nWindowStart, m_bars.nWindowCount, m_bars.nTotal,
                                      int64_t(m_bars.buffer[size_t(m_bars.nWindowStart)].time),
                                      int64_t(m_bars.buffer[size_t(m_bars.nWindowStart + m_bars.nWindowCount - 1)].time),
                                      m_nBarWidth, m_nBarGap, m_nWidth, m_nPeriod, GetLeftAxisWidth(), GetPlotRight(),
                                      lf.lfHeight, lf.lfWeight,
                                      int64_t(std::hash<std::u16string_view>()(std::u16string_view(lf.lfFaceName, LF_FACESIZE)))};
    if (key == m_timeMarksKey) {
        firstLabel = m_timeFirstLabel;
        return m_timeMarks;
    }
    const int L = GetLeftAxisWidth(), R = GetPlotRight();
    const int first = m_bars.nWindowStart, last = first + m_bars.nWindowCount - 1;
    tagDateTimeParts prev{};
    SplitTimeInZone(m_bars.buffer[size_t(first)].time, prev);
    // For 15 March 2024 the label is 2024/3/15 on an intraday chart, 2024/3 on a daily or weekly
    // one and 2024 on a monthly or yearly one.
    if (IsIntradayPeriod(m_nPeriod))
        firstLabel.Format(u"%d/%d/%d", prev.nYear, prev.nMonth, prev.nDay);
    else if (m_nPeriod == KP_DAY || m_nPeriod == KP_WEEK || m_nPeriod == KP_NDAY)
        firstLabel.Format(u"%d/%d", prev.nYear, prev.nMonth);
    else if (m_nPeriod == KP_MONTH || m_nPeriod == KP_YEAR)
        firstLabel.Format(u"%d", prev.nYear);
    int N = L + (firstLabel.IsEmpty() ? 0 : TextSize(1, firstLabel).cx);
    const int half = m_nBarWidth / 2;
    for (int i = first + 1; i <= last; ++i) {
        // A bar without a time keeps the date of the bar before it, so it cannot start a new day,
        // month or year.
        tagDateTimeParts cur = prev;
        if (m_bars.buffer[size_t(i)].time != 0) SplitTimeInZone(m_bars.buffer[size_t(i)].time, cur);
        const int c = IndexToX(i) + half;
        // KP_YEAR has no branch below, so this stays false and a yearly chart carries the first
        // label alone.
        bool boundary = false;
        CString text;
        const bool sameYear = cur.nYear == prev.nYear;
        if (IsIntradayPeriod(m_nPeriod)) {
            boundary = !sameYear || cur.nMonth != prev.nMonth || cur.nDay != prev.nDay;
            if (sameYear)
                text.Format(u"%d/%d", cur.nMonth, cur.nDay);
            else
                text.Format(u"%d/%d/%d", cur.nYear, cur.nMonth, cur.nDay);
        } else if (m_nPeriod == KP_DAY || m_nPeriod == KP_NDAY) {
            // A new week gives a short tick without a label. It does not move N, so it takes no
            // room from the next month's label.
            if (!IsSameWeek(prev, cur) && c >= N) {
                tagTimeMark m;
                m.x = c;
                m.bLong = false;
                m.bLabel = false;
                marks.push_back(m);
            }
            boundary = !sameYear || cur.nMonth != prev.nMonth;
            if (sameYear)
                text.Format(u"%d", cur.nMonth);
            else
                text.Format(u"%d/%d", cur.nYear, cur.nMonth);
        } else if (m_nPeriod == KP_WEEK) {
            boundary = !sameYear || (cur.nMonth - 1) % 3 != (prev.nMonth - 1) % 3;
            if (sameYear)
                text.Format(u"%d", cur.nMonth);
            else
                text.Format(u"%d/%d", cur.nYear, cur.nMonth);
        } else if (m_nPeriod == KP_MONTH) {
            boundary = !sameYear;
            text.Format(u"%d", cur.nYear);
        }
        // prev moves on before the test below, so a boundary hidden by an earlier label is dropped
        // and not made up for at the next bar. With N at 100, a boundary at 96 gets no mark and
        // one at 100 does.
        prev = cur;
        if (!boundary || c < N) continue;
        // The label starts just right of its tick, so the tick does not run
        // through its first figure.
        const int tw = kTimeLabelGap + TextSize(1, text).cx;
        tagTimeMark m;
        m.x = c;
        m.text = text;
        // A label that would pass the right edge is switched off, and DrawTimeAxis then leaves out
        // the grid line too. With R at 500 and tw at 20, a mark at 480 is labelled and one at 481
        // is not.
        m.bLabel = R >= c + tw;
        marks.push_back(m);
        N = c + tw;
    }
    m_timeMarksKey = key;
    m_timeMarks = marks;
    m_timeFirstLabel = firstLabel;
    return marks;
}

void CKLineWnd::DrawTimeAxis(CDC* pDC)
{
    if (!m_pScreen || !HasBars()) return;
    const CConfig* cfg = CConfig::GetInstance();
    const int L = GetLeftAxisWidth(), R = GetPlotRight(), S = m_nStripTop;
    CDcScope scope(pDC);
    scope.Font(ConfigFont(1));
    CPen grid(PS_SOLID, 1, cfg->m_curColors[2]);
    CPen border(PS_SOLID, 1, cfg->m_curColors[4]);
    pDC->SetTextColor(cfg->m_curColors[3]);
    CString firstLabel;
    const std::vector<tagTimeMark> marks = GetTimeAxisMarks(firstLabel);
    if (!firstLabel.IsEmpty()) {
        CRect rc(L, S, L + m_nWidth - 61, S + 15);
        if (pDC->RectVisible(&rc)) pDC->DrawText(firstLabel, &rc, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    // Only what the repainted area reaches: a quote's strip leaves the time strip alone.
    const CRect strip(L, S, m_nWidth, S + 16);
    const bool stripShown = pDC->RectVisible(&strip) != 0;
    scope.Pen(&border);
    if (stripShown) {
        pDC->MoveTo(L, S + 15);
        pDC->LineTo(m_nWidth - 60, S + 15);
        pDC->MoveTo(L, S);
        pDC->LineTo(m_nWidth - 60, S);
    }
    pDC->SelectObject(&grid);
    const int plotTop = GetPanePlotTop(0);
    for (const tagTimeMark& m : marks) {
        const CRect column(m.x, 0, m.x + 1, m_nHeight);
        if (!pDC->RectVisible(&column)) continue;
        if (stripShown) {
            pDC->MoveTo(m.x, S);
            pDC->LineTo(m.x, S + (m.bLong ? 15 : 4));
        }
        // Short and unlabelled marks end with their tick. The grid line of the others is drawn in
        // two parts, above and below the strip, so that it does not run through the strip itself.
        if (!m.bLong || !m.bLabel) continue;
        pDC->MoveTo(m.x, plotTop);
        pDC->LineTo(m.x, S);
        pDC->MoveTo(m.x, S + 16);
        pDC->LineTo(m.x, m_nHeight);
        CRect rc(m.x + kTimeLabelGap, S, R, S + 15);
        if (pDC->RectVisible(&rc)) pDC->DrawText(m.text, &rc, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
}

// Collects the raw row values, then fits them to the digits the axis shows, so that a line stands
// at the value its label names. A sub-pane takes the fixed levels of its scale information, else
// the horizontal lines of its formula, else evenly spaced rows. Values can become equal through
// the rounding and clamping.
std::vector<double> CKLineWnd::GetPriceAxisValues(int pane) const
{
    std::vector<double> out;
    if (pane < 0 || pane >= kPaneCount || !m_panes[pane].nVisible || !HasBars()) return out;
    const tagKLinePane& p = m_panes[pane];
    std::vector<double> raw;
    if (pane == 0) {
        for (int k = 0; k < p.nGridRows; ++k) raw.push_back(p.dGridFirst + k * p.dGridStep);
    } else {
        const CString& name = m_subIndicators[size_t(pane - 1)]->strName;
        const tagIndicatorScaleInfo* info = FindIndicatorScaleInfo(name.GetString());
        const CFormularContent* f = name.IsEmpty() ? nullptr : Source()->FindFormula(name);
        if (info && info->levelCount > 0 && info->levels) {
            for (int k = 0; k < info->levelCount; ++k) raw.push_back(info->levels[k]);
        } else if (f && f->m_block.hLines[0] >= -1e20f) {
            for (int k = 0; k < 7 && f->m_block.hLines[k] >= -1e20f; ++k) raw.push_back(f->m_block.hLines[k]);
        } else {
            // A pane too low for more than one row still gets its minimum.
            const int rows = std::max(2, p.nGridRows);
            // Both ends are included: three rows between 0 and 10 give 0, 5 and 10. The lower
            // limit of 2 for rows keeps the divisor from being 0 when there is a single row.
            for (int k = 0; k < p.nGridRows; ++k) raw.push_back((p.dMax - p.dMin) * k / (rows - 1) + p.dMin);
        }
    }
    // F moves the last digit to be kept into the units place: two digits give 100, and -2 gives
    // 0.01, which cuts to whole hundreds.
    const int d = std::clamp(GetIndicatorDigits(pane, TRUE), -9, 9);
    const float F = d >= 0 ? float(std::pow(10.0, d)) : 1.0f / float(std::pow(10.0, -d));
    for (double v : raw) {
        const float s = float(v) * F;
        // Converting NaN or infinity to an integer is undefined, so such a value drops out before
        // the cast.
        if (!std::isfinite(s)) continue;
        // The cast cuts toward zero, which would turn 10.30 into 10.29 if the product came out as
        // 1029.995. In that case t is 1029 and s - t - 1 is -0.005, within 0.01, so t becomes
        // 1030. The second test does the same for negative values.
        int64_t t = int64_t(s);
        if (std::fabs(s - float(t) - 1) <= 0.01f)
            t += 1;
        else if (std::fabs(s - float(t) + 1) <= 0.01f)
            t -= 1;
        double u = double(float(t) / F);
        if (u > p.dMax) u = p.dMax;
        // Below the minimum, a main pane row is dropped, while a sub-pane's row is raised to the
        // bottom edge and still gets its line.
        if (u < p.dMin) {
            if (pane == 0) continue;
            u = p.dMin;
        }
        out.push_back(u);
    }
    return out;
}

// Labels are taken in the order of the values, and one is kept only if it overlaps none kept
// before it. Touching is allowed: after a label from 100 to 112, one from 112 to 124 stays and one
// from 111 to 123 is dropped.
std::vector<CKLineWnd::tagAxisLabel> CKLineWnd::GetPriceAxisLabels(int pane) const
{
    // The choice is made for the whole axis whatever part of it is
    // repainted, so that a partial repaint keeps it.
    std::vector<tagAxisLabel> out;
    for (double u : GetPriceAxisValues(pane)) {
        tagAxisLabel label;
        label.value = u;
        label.y = SnapFloatToInt(float(ScaleToY(float(u), pane)));
        label.text = FormatPriceAxisLabel(pane, u);
        const int h = TextSize(1, label.text).cy;
        label.top = label.y - h / 2;
        label.bottom = label.top + h;
        bool crowded = false;
        for (const tagAxisLabel& t : out) crowded = crowded || (label.top < t.bottom && t.top < label.bottom);
        if (!crowded) out.push_back(std::move(label));
    }
    return out;
}

CString CKLineWnd::FormatPriceAxisLabel(int pane, double u) const
{
    CString text;
    const int d = GetIndicatorDigits(pane, TRUE);
    if (pane == 0) {
        if (CoordinateType == 1) {
            text.Format(u"%.2f", u);
            // Trailing zeros go: 2.50 becomes 2.5% and 3.00 becomes 3%. The decimal point stops
            // the loop, so 10.00 keeps its first zero and becomes 10%.
            if (text.Find(u'.') >= 0) {
                while (text.GetLength() > 0 && text[text.GetLength() - 1] == u'0') text.Delete(text.GetLength() - 1);
                if (text.GetLength() > 0 && text[text.GetLength() - 1] == u'.') text.Delete(text.GetLength() - 1);
            }
            text += u"%";
        } else if (IsEmptyValue(float(u))) {
            text = u"---";
        } else {
            CString fmt;
            fmt.Format(u"%%0.%df", std::max(0, d));
            // Tiny values are printed as plain zero; otherwise -1e-9 would show as -0.00.
            text.Format(fmt.GetString(), (u > -1e-8 && u < 1e-8) ? 0.0 : u);
        }
        return text;
    }
    const tagIndicatorScaleInfo* info = FindIndicatorScaleInfo(m_subIndicators[size_t(pane - 1)]->strName.GetString());
    if (info) return FormatChartValue(info->axisFormat, float(u), d);
    FormatFloatPrice(text, std::max(0, d), float(u), true);
    return text;
}

void CKLineWnd::DrawPriceAxis(CDC* pDC, int pane)
{
    if (!m_pScreen || pane < 0 || pane >= kPaneCount || !m_panes[pane].nVisible || !HasBars()) return;
    const CConfig* cfg = CConfig::GetInstance();
    const std::vector<double> values = GetPriceAxisValues(pane);
    if (values.empty()) return;
    CDcScope scope(pDC);
    CPen dotted(PS_DOT, 1, cfg->m_curColors[2]);
    scope.Pen(&dotted);
    scope.Font(ConfigFont(1));
    pDC->SetTextColor(CColorManager::GetInstance()->GetColor(51));
    const int L = GetLeftAxisWidth();
    const int right = m_bAxisRight ? m_nWidth - 61 : m_nWidth;
    const int axisLeft = GetAxisLeft(), axisRight = GetAxisRight();
    // Each value gets its line, even one whose label was dropped as crowded. The first argument, 2
    // for the main pane and 0 for the others, matches the layer on which OnDraw calls this method
    // for that pane.
    for (double u : values)
        DrawBackgroundHLine(pane == 0 ? 2 : 0, L, right, SnapFloatToInt(float(ScaleToY(float(u), pane))),
                            cfg->m_curColors[2], 0);
    for (const tagAxisLabel& label : GetPriceAxisLabels(pane)) {
        const int y = label.y, top = label.top, bottom = label.bottom;
        const CString& text = label.text;
        // The tick and the label, when the repainted area reaches them.
        const CRect near(axisLeft, y - 10, axisRight, y + 10);
        if (!pDC->RectVisible(&near)) continue;
        if (m_bAxisRight) {
            pDC->MoveTo(axisLeft, y);
            pDC->LineTo(axisLeft + 4, y);
        } else {
            pDC->MoveTo(axisRight - 4, y);
            pDC->LineTo(axisRight, y);
        }
        if (m_bAxisRight) {
            CRect rc(axisLeft + 7, top, axisLeft + 60, bottom);
            pDC->DrawText(text, &rc, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOCLIP);
        } else {
            CRect rc(axisLeft, top, axisLeft + 53, bottom);
            pDC->DrawText(text, &rc, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOCLIP);
        }
    }
}

// The reference lines go first so that the bars cover them. Overlays take the place of the main
// indicators: with even one overlay no indicator is drawn in this pane, and DrawMainTitle makes
// the same choice for its row.
void CKLineWnd::DrawMainPane(CDC* pDC)
{
    DrawReferenceLines(pDC);
    DrawBars(pDC, m_bars, -1);
    if (m_overlays.empty()) {
        for (size_t k = 0; k < m_mainIndicators.size(); ++k) DrawIndicator(pDC, m_mainIndicators[k].get(), 0, int(k));
    } else {
        for (size_t k = 0; k < m_overlays.size(); ++k) DrawBars(pDC, m_overlays[k]->bars, int(k));
    }
    DrawBarMarkers(pDC);
}

void CKLineWnd::DrawReferenceLines(CDC* pDC)
{
    if (!m_pScreen || !m_panes[0].nVisible || !HasBars() || m_referencePrices.empty()) return;
    const CConfig* cfg = CConfig::GetInstance();
    const int L = GetLeftAxisWidth(), R = GetPlotRight();
    CDcScope scope(pDC);
    CPen pen(PS_SOLID, 1, RGB(71, 71, 71));
    CBrush fill(cfg->m_curColors[20]);
    scope.Pen(&pen);
    scope.Brush(&fill);
    scope.Font(ConfigFont(1));
    pDC->SetTextColor(cfg->m_curColors[3]);
    for (float p : m_referencePrices) {
        // Written as a negated test so that NaN, which fails both comparisons, is skipped too.
        if (!(p >= m_bars.fLow && p <= m_bars.fHigh)) continue;
        const int y = PriceY(p);
        pDC->MoveTo(L, y);
        pDC->LineTo(R - 1, y);
        CString text;
        FormatFloatPrice(text, m_nDigits, p, false);
        const CSize ts = TextSize(1, text);
        // The box stands on its line and is pushed back into the pane where it would stick out.
        // With the plot top at 40, a line at 45 and a text 13 high, it moves from 32..45 to
        // 40..53.
        CRect rc(R - 7 - ts.cx, y - ts.cy, R - 7, y);
        if (rc.top < GetPanePlotTop(0))
            rc.OffsetRect(0, GetPanePlotTop(0) - rc.top);
        else if (rc.bottom > GetPanePlotBottom(0) - 1)
            rc.OffsetRect(0, GetPanePlotBottom(0) - 1 - rc.bottom);
        pDC->Rectangle(&rc);
        pDC->DrawText(text, &rc, DT_SINGLELINE | DT_VCENTER);
    }
}

// Shows only while nWindowCount is negative; a count of 0 does not bring it up. Each paint also
// hands the player the rectangle in the host window's coordinates, so a moved chart passes on its
// new place.
void CKLineWnd::DrawLoadingAnimation(CDC* pDC)
{
    if (!m_bData || m_bars.nWindowCount >= 0 || !m_pLoading) return;
    const CRect rc = LoadingRect();
    const QImage frame = m_pLoading->CurrentFrame();
    if (!frame.isNull())
        if (QPainter* p = pDC->GetPainter()) p->drawImage(QPoint(rc.left, rc.top), frame);
    if (m_pScreen) {
        CRect host = rc;
        const CPoint o = m_pScreen->WndToHost(this, CPoint(0, 0));
        host.OffsetRect(o.x, o.y);
        m_pLoading->SetTargetRect(m_pScreen->GetSafeHwnd(), host);
    }
}

// Only the first picture is tested, so if that one failed to load, the next call tries all of them
// again. The order of the names must match the numbers GetKLineTitleImage takes.
void CKLineWnd::LoadSharedResources()
{
    // Once for all charts: the pictures are the skins', not a chart's.
    if (!g_titleImages[0][0].IsEmpty()) return;
    const char16_t* const names[3] = {u"ZhiBiaoCheckBok.png", u"ZhiBiaoClose.png", u"ZhiBiaoFrame.png"};
    const int states[3] = {2, 2, 1};
    for (int skin = 0; skin < 2; ++skin) {
        const CString folder = GetImageFolder(skin == 1 ? 1 : 2);
        for (int k = 0; k < 3; ++k) g_titleImages[skin][k].SetImage(folder + names[k], states[k], 0, u"png");
    }
}

// Pane 0 is left out, and a hidden pane is not touched, so one that is shown later needs another
// call to get the skin's colour.
void CKLineWnd::ApplySplitterSkin()
{
    const COLORREF c = CConfig::GetInstance()->IsWhiteSkin() ? RGB(26, 26, 26) : RGB(255, 255, 255);
    for (int i = 1; i < kPaneCount; ++i)
        if (m_panes[i].nVisible) m_panes[i].splitter.m_crBar = c;
}

void CKLineWnd::SetSwitchBarState(int state)
{
    if (state == m_nSwitchBarState) return;
    m_nSwitchBarState = state;
    InvalidateChart();
}

void CKLineWnd::ReloadDealLines()
{
    if (m_pDealLines) m_pDealLines->Rebuild(m_nId);
    InvalidateChart();
}
