/*
 * Computes and draws the analysis figures of the chart: percentage levels, fans, cycle columns,
 * regression lines and a table of dates. The geometry comes from functions that need no device
 * context and return lines, columns or texts; the painter's drawing methods then put these on the
 * screen. Positions are pixels with y growing downwards, so the higher of two prices has the
 * smaller y. The chart pointer may be null: regression then yields nothing, while levels and cycle
 * columns fall back to fixed or earlier values.
 */
#include "drawtools/DrawAnalysis.h"

#include "drawtools/DrawPainter.h"
#include "marketdata/MarketFormat.h"
#include "win/Gdi.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <iterator>
#include <memory>

namespace {

// Not-a-number is the one value unequal to itself and becomes 0. The clamp comes before the cast
// because converting a double beyond the range of int is undefined. Fractions are cut towards
// zero: -3.7 gives -3.
int TruncToPixel(double v)
{
    if (!(v == v)) return 0;
    return int(std::trunc(std::clamp(v, -1e9, 1e9)));
}

// The ratio 1.0 is the line through both anchors. GetFanLines draws it solid by its index, 4 here
// and 2 in the table below, so a change of order must be matched there.
constexpr float kGannFanRatios[] = {0.125f, 0.25f, 0.33f, 0.5f, 1.0f, 2.0f, 3.03f, 4.0f, 8.0f};
constexpr float kSpeedLineRatios[] = {0.333f, 0.667f, 1.0f};

// Factors and labels are parallel arrays and the count is taken from the factors, so both must
// have the same length. The pointers refer to the constant tables below.
struct tagLevelTable
{
    const double* pFactors;
    const char16_t* const* pLabels;
    int nCount;
};

// A factor is a share of the distance measured from the second point back towards the first. These
// labels name the factor itself; those above 1 lie beyond the first point.
constexpr double kFibFactors[] = {0.382, 0.5, 0.618, 1.618, 2.618};
constexpr const char16_t* kFibLabels[] = {u"38.2%", u"50%", u"61.8%", u"161.8%", u"261.8%"};
// Here the labels count from the first point instead: the factor 0.25, a quarter back from the
// second point, is 75% of the way.
constexpr double kPercentFactors[] = {0.25, 0.5, 0.75};
constexpr const char16_t* kPercentLabels[] = {u"75%", u"50%", u"25%"};
constexpr double kComplexFactors[] = {0.125, 0.25, 0.333, 0.375, 0.5, 0.625, 0.667, 0.75, 0.875};
// Each label names the level's own distance from the begin point (the level
// at 0.333 lies two thirds of the way, 66.7 %).
constexpr const char16_t* kComplexLabels[] = {u"87.5%", u"75%", u"66.7%", u"62.5%", u"50%",
                                              u"37.5%", u"33.3%", u"25%", u"12.5%"};

// For another tool the result is false and t is left untouched.
bool LevelTable(int nType, tagLevelTable& t)
{
    switch (nType) {
    case DRAW_TYPE_FIB_RETRACEMENT: t = {kFibFactors, kFibLabels, int(std::size(kFibFactors))}; return true;
    case DRAW_TYPE_PERCENTAGE: t = {kPercentFactors, kPercentLabels, int(std::size(kPercentFactors))}; return true;
    case DRAW_TYPE_COMPLEX_PERCENTAGE:
        t = {kComplexFactors, kComplexLabels, int(std::size(kComplexFactors))};
        return true;
    default: return false;
    }
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // The year is taken to begin in March, so that a leap day is its last day and the month
    // lengths follow one formula; January and February belong to the year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days, and 719468 moves day 0 to 1970-01-01. That date becomes
    // year 1969, era 4, year 369 of the era, day 306: 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int& m, int& d)
{
    z += 719468;
    // Integer division cuts towards zero; the subtraction makes it round down for days before the
    // first era.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days counted so far, so that dividing by 365 gives the year within the
    // era.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February close a year begun in March, so they belong to the next calendar year.
    y = yoe + era * 400 + (m <= 2);
}

CString DayText(int64_t days)
{
    int64_t y = 0;
    int m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    CString s;
    // Two digits of the year, 2024 giving 24. Adding 100 before the second remainder keeps a
    // negative year from printing a minus sign.
    s.Format(u"%02d-%02d-%02d", int(((y % 100) + 100) % 100), m, d);
    return s;
}

// The time of day is dropped, so all moments of one day in the split's zone give the same number.
int64_t DayOfTime(int64_t t)
{
    tagDateTimeParts p{};
    SplitTimeInZone(t, p);
    return DaysFromCivil(p.nYear, p.nMonth, p.nDay);
}

// The labels' font: Arial, 12 pixels, light.
LOGFONTW LabelFont()
{
    LOGFONTW f{};
    f.lfHeight = -12;
    f.lfWeight = 300;
    const char16_t face[] = u"Arial";
    // The end of the array includes the terminating zero, so the name is copied with it.
    std::copy(std::begin(face), std::end(face), f.lfFaceName);
    return f;
}

} // namespace

// Days from one row's date to the next, not from the base date: the first column stands at 25, 35
// and 43 days after the base in its first three rows. The titles below follow the same column
// order.
const int kSnailIncrements[kSnailColumns][kSnailRows] = {
    {25, 10, 8, 13, 15, 19, 25, 31, 40},
    {29, 12, 10, 15, 17, 23, 29, 37, 47},
    {87, 37, 28, 44, 52, 69, 86, 109, 140},
    {58, 24, 19, 30, 34, 46, 57, 73, 93},
};
const char16_t* const kSnailTitles[kSnailColumns] = {u"Sun", u"Moon", u"Mer2", u"Mer1"};

// Must name the same types as LevelTable, which holds the levels for them.
bool IsLevelTool(int nType)
{
    return nType == DRAW_TYPE_FIB_RETRACEMENT || nType == DRAW_TYPE_PERCENTAGE ||
           nType == DRAW_TYPE_COMPLEX_PERCENTAGE;
}

bool IsRegressionTool(int nType)
{
    return nType == DRAW_TYPE_LINEAR_REGRESSION || nType == DRAW_TYPE_REGRESSION_CHANNEL;
}

// The lines come out from top to bottom whichever point is higher, which the label spacing in
// DrawLevels builds on. With y1 = 100, y2 = 200 and the percentage tool they are 125 "25%", 150
// "50%" and 175 "75%".
std::vector<tagDrawLevel> GetLevelLines(int nType, int y1, int y2)
{
    std::vector<tagDrawLevel> out;
    tagLevelTable t{};
    if (!LevelTable(nType, t)) return out;
    const int d = std::abs(y2 - y1);
    // Without a height every level would fall on the same row.
    if (d == 0) return out;
    for (int n = 0; n < t.nCount; ++n) {
        // Drawn from the begin point's side: reversed when it lies above.
        const int i = y1 > y2 ? n : t.nCount - 1 - n;
        const int step = TruncToPixel(d * t.pFactors[i]);
        out.push_back({y1 < y2 ? y2 - step : y2 + step, CString(t.pLabels[i])});
    }
    return out;
}

std::vector<int> GetCycleLineColumns(const CRect& plot, int x1, int x2)
{
    std::vector<int> out;
    if (x1 > x2) std::swap(x1, x2);
    const int spacing = x2 - x1;
    // Both points in one column give a single line; the loop below would never advance with a
    // spacing of 0.
    if (spacing == 0) {
        if (plot.left < x1 && x1 < plot.right) out.push_back(x1);
        return out;
    }
    // Counted in 64 bits so that a step past the right edge cannot overflow. Columns run only
    // rightwards from the left point: a plot from 0 to 100 with points at 30 and 50 gives 30, 50,
    // 70, 90.
    for (long long x = x1; x <= plot.right; x += spacing)
        if (plot.left < x && x < plot.right) out.push_back(int(x));
    return out;
}

// The first column is the anchor itself, numbered 0; fib[0] is not used. The others lie the given
// number of pitches to its right: a pitch of 8 and the number 5 give x1 + 40.
std::vector<tagFibColumn> GetFibCycleColumns(const CRect& plot, int x1, double dPitch, const int (&fib)[20])
{
    std::vector<tagFibColumn> out;
    if (plot.left < x1 && x1 < plot.right) out.push_back({x1, 0});
    // Written as a negated comparison so that a pitch that is not a number ends here too, like
    // zero and negative ones.
    if (x1 > plot.right || !(dPitch > 0)) return out;
    for (int i = 1; i < 20; ++i) {
        const double x = x1 + dPitch * fib[i];
        if (plot.left < x && x < plot.right) out.push_back({TruncToPixel(x), fib[i]});
    }
    return out;
}

// Least squares over the closes, as y = a + b * x in pixels. The points (0, 10) and (2, 14) have
// means 1 and 12, so b = 4 / 2 = 2 and a = 10.
bool FitRegressionLine(const std::vector<CPoint>& closes, const std::vector<CPoint>& highs,
                       const std::vector<CPoint>& lows, tagRegressionFit& fit)
{
    if (closes.empty()) return false;
    long long sx = 0, sy = 0;
    for (const CPoint& p : closes) {
        sx += p.x;
        sy += p.y;
    }
    const double n = double(closes.size());
    const double mx = double(sx) / n, my = double(sy) / n;
    double num = 0, den = 0;
    for (const CPoint& p : closes) {
        num += (p.y - my) * (p.x - mx);
        den += (p.x - mx) * (p.x - mx);
    }
    // With all points in one column there is no slope to find, and the line is flat at their mean.
    fit.b = den > 0 ? num / den : 0.0;
    fit.a = my - fit.b * mx;
    fit.cHigh = fit.cLow = fit.a;
    // Shifts the line, slope unchanged, until no high lies above it; upwards means a smaller y,
    // hence the minimum. The lows are treated the other way round. Without highs or lows that line
    // stays on the fitted one.
    for (const CPoint& p : highs) fit.cHigh = std::min(fit.cHigh, p.y - fit.b * p.x);
    for (const CPoint& p : lows) fit.cLow = std::max(fit.cLow, p.y - fit.b * p.x);
    return true;
}

// The fields are read as local time of the display zone, whose offset in hours is taken off: 08:00
// on 1970-01-01 in zone 8 gives 28800 - 28800 = 0.
int64_t ZoneTimeToUtc(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond)
{
    return DaysFromCivil(nYear, nMonth, nDay) * 86400 + nHour * 3600 + nMinute * 60 + nSecond -
           int64_t(g_nDisplayTimeZone) * 3600;
}

CString SnailDateText(int64_t t) { return DayText(DayOfTime(t)); }

// Each row adds its step to the date of the row above. A column out of range gives an empty list,
// so the drawing loop then has no rows.
std::vector<CString> SnailColumnDates(int64_t tBase, int nColumn)
{
    std::vector<CString> out;
    if (nColumn < 0 || nColumn >= kSnailColumns) return out;
    // Whole calendar days in the chart's time zone: a day is never a fixed
    // number of seconds of the computer's clock.
    int64_t day = DayOfTime(tBase);
    for (int r = 0; r < kSnailRows; ++r) {
        day += kSnailIncrements[nColumn][r];
        out.push_back(DayText(day));
    }
    return out;
}

// ---- the painter's analysis tools ----

std::vector<CDrawLinePainter::tagFigureLine> CDrawLinePainter::GetFanLines(int nType, int x1, int y1, int x2,
                                                                          int y2) const
{
    std::vector<tagFigureLine> out;
    // A vertical pair has no slope to multiply.
    if (x1 == x2) return out;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // Moves to coordinates that start at the plot's lower left corner with y upwards, so a rising
    // line has a positive slope.
    const double X1 = x1 - m_rcPlot.left, Y1 = m_rcPlot.bottom - y1;
    const double X2 = x2 - m_rcPlot.left, Y2 = m_rcPlot.bottom - y2;
    const float s = float((Y1 - Y2) / (X1 - X2));
    const bool gann = nType == DRAW_TYPE_GANN_FAN;
    const float* ratios = gann ? kGannFanRatios : kSpeedLineRatios;
    const int n = gann ? int(std::size(kGannFanRatios)) : int(std::size(kSpeedLineRatios));
    const int solid = gann ? 4 : 2;
    const bool inside = PtInPlot(x1, y1) != 0;
    for (int i = 0; i < n; ++i) {
        const float k = ratios[i] * s;
        // The intercept makes each line pass through the left anchor. With that anchor at X1 = 10,
        // Y1 = 10 and a slope of 1, the ratio 2 gives k = 2 and c = 10 - 20 = -10.
        const int c = TruncToPixel(Y1) - TruncToPixel(double(k) * X1);
        POINT A{x1, y1}, B{x2, y2};
        ExtendLineToPlot(k, A, B, c);
        tagFigureLine line;
        line.nStyle = i == solid ? PS_SOLID : PS_DOT;
        // With the left anchor outside the plot the whole extended line is kept. Otherwise it
        // becomes a ray from that anchor.
        if (!inside) {
            line.a = A;
            line.b = B;
        } else {
            POINT end;
            // Picks the end on the second anchor's side: the upper end when the line rises, the
            // lower one when it falls. If A is level with the anchor, its x decides.
            if (y2 < y1)
                end = A.y >= y1 ? B : A;
            else if (A.y != y1)
                end = A.y > y1 ? A : B;
            else
                end = A.x > x1 ? A : B;
            line.a = {x1, y1};
            line.b = end;
        }
        out.push_back(line);
    }
    return out;
}

std::vector<CDrawLinePainter::tagFigureLine> CDrawLinePainter::GetRegressionLines(int nType, POINT& a,
                                                                                 POINT& b) const
{
    std::vector<tagFigureLine> out;
    // The anchors are in and out parameters: from here on they may be swapped into left-to-right
    // order, and after a successful fit their y is moved onto the fitted line.
    if (a.x == b.x && a.y == b.y) return out;
    // The stretch between the anchors whatever order they were drawn in.
    if (a.x > b.x) std::swap(a, b);
    tagRegressionFit fit;
    if (!FitRegressionAt(a.x, b.x, fit)) return out;
    const bool channel = nType == DRAW_TYPE_REGRESSION_CHANNEL;
    auto yAt = [&](int x, double c) { return channel ? TruncToPixel(TruncToPixel(x * fit.b) + c) : TruncToPixel(x * fit.b + c); };
    a.y = yAt(a.x, fit.a);
    b.y = yAt(b.x, fit.a);
    for (double c : {fit.a, fit.cHigh, fit.cLow}) {
        const POINT p{a.x, yAt(a.x, c)}, q{b.x, yAt(b.x, c)};
        out.push_back({p, q, PS_SOLID});
        // The channel goes on dotted from its right end to the plot's edge, unless that end is
        // outside the plot or already at the edge.
        if (channel && PtInPlot(q.x, q.y) && q.x < m_rcPlot.right)
            out.push_back({q, POINT{m_rcPlot.right, yAt(m_rcPlot.right, c)}, PS_DOT});
    }
    return out;
}

bool CDrawLinePainter::FitRegressionAt(int xa, int xb, tagRegressionFit& fit) const
{
    if (!m_pChart) return false;
    if (xa > xb) std::swap(xa, xb);
    std::vector<CPoint> closes, highs, lows;
    // The third argument picks the series: 1 the closes, 2 the highs, 3 the lows. Without closes
    // there is nothing to fit, so the other two are not asked for.
    m_pChart->GetPointsInRange(xa, xb, 1, closes);
    if (closes.empty()) return false;
    m_pChart->GetPointsInRange(xa, xb, 2, highs);
    m_pChart->GetPointsInRange(xa, xb, 3, lows);
    return FitRegressionLine(closes, highs, lows, fit);
}

void CDrawLinePainter::DrawFigureLines(CDC* pDC, const std::vector<tagFigureLine>& lines, COLORREF colour)
{
    for (const tagFigureLine& l : lines) {
        if (l.a.x == l.b.x && l.a.y == l.b.y) continue;
        // In opaque mode the gaps of a dotted pen would be filled with the background colour.
        if (l.nStyle != PS_SOLID) pDC->SetBkMode(TRANSPARENT);
        CPen pen(l.nStyle, 1, colour);
        CPen* old = pDC->SelectObject(&pen);
        pDC->MoveTo(l.a);
        pDC->LineTo(l.b);
        // The pen ends with this pass of the loop and must not still be selected then.
        pDC->SelectObject(old);
    }
}

void CDrawLinePainter::DrawFan(CDC* pDC, int nType, COLORREF colour, int x1, int y1, int x2, int y2)
{
    DrawFigureLines(pDC, GetFanLines(nType, x1, y1, x2, y2), colour);
}

void CDrawLinePainter::DrawLevels(CDC* pDC, int nType, POINT a, POINT b, COLORREF colour)
{
    const auto strictlyInside = [&](int y) { return y > m_rcPlot.top && y < m_rcPlot.bottom; };
    // The anchors' own lines do not depend on the levels, so they appear even when both points
    // share a row and there are none.
    if (strictlyInside(a.y)) DrawHorizontalLine(pDC, PS_SOLID, colour, a.x, a.y);
    if (strictlyInside(b.y)) DrawHorizontalLine(pDC, PS_SOLID, colour, b.x, b.y);
    const std::vector<tagDrawLevel> levels = GetLevelLines(nType, a.y, b.y);
    if (levels.empty()) return;
    pDC->SetBkMode(TRANSPARENT);
    const LOGFONTW font = LabelFont();
    const COLORREF background = m_pChart ? m_pChart->GetBackgroundColour() : 0;
    const COLORREF label = ColourXor(colour, background);
    const int digits = m_pChart ? m_pChart->GetPriceDigits() : 2;
    // Levels closer than a label's height (a flat set, a small pane) keep
    // their lines; only the first of the labels that would overlap is drawn.
    const int height = std::max<int>(1, MeasureLabel(pDC, u"0.", &font).cy);
    // Needed beside lastY because a row of 0 could be a real label's place.
    bool labelled = false;
    int lastY = 0;
    for (const tagDrawLevel& level : levels) {
        if (!strictlyInside(level.y)) continue;
        DrawHorizontalLine(pDC, PS_DOT, colour, a.x, level.y);
        // Measured from the last label drawn, not the last line: with a height of 12 and levels at
        // 100, 106 and 113, the second goes without and the third has its label again.
        if (labelled && std::abs(level.y - lastY) < height) continue;
        labelled = true;
        lastY = level.y;
        DrawTextLabel(pDC, {m_rcPlot.left, level.y + 1}, level.strLabel, &font, label);
        CString price;
        // The price is read back from the pixel row, so it belongs to the line as drawn, not to
        // the exact ratio of the anchors' prices.
        FormatPrice(price, digits, m_pChart ? double(m_pChart->PriceAtY(level.y, m_nPane)) : 0.0);
        DrawTextLabel(pDC, {m_rcPlot.right - 100, level.y + 1}, price, &font, label);
    }
}

void CDrawLinePainter::DrawCycleLines(CDC* pDC, POINT a, POINT b, COLORREF colour)
{
    // Only identical points draw nothing; two points above each other still give one line.
    if (a.x == b.x && a.y == b.y) return;
    for (int x : GetCycleLineColumns(m_rcPlot, a.x, b.x)) DrawVerticalLine(pDC, PS_SOLID, colour, x, a.y);
}

void CDrawLinePainter::DrawFibCycle(CDC* pDC, COLORREF colour, int x1, int y1)
{
    // Taken from the chart at every drawing, so the columns follow a change of its column step.
    // Without a chart the last pitch stays in use.
    if (m_pChart) m_fibPitch = m_pChart->GetXStep();
    pDC->SetBkMode(TRANSPARENT);
    LOGFONTW font{};
    font.lfHeight = -12;
    font.lfWeight = 400;
    font.lfCharSet = 134;
    const COLORREF background = m_pChart ? m_pChart->GetBackgroundColour() : 0;
    const COLORREF label = ColourXor(colour, background);
    // Columns closer than their numbers are wide keep their lines; a number
    // that would run into the one before it is left out.
    int nextFree = INT_MIN;
    for (const tagFibColumn& c : GetFibCycleColumns(m_rcPlot, x1, m_fibPitch, m_nFib)) {
        DrawVerticalLine(pDC, c.nNumber == 0 ? PS_SOLID : PS_DOT, colour, c.x, y1);
        CString text;
        text.Format(u"%d", c.nNumber);
        if (c.x < nextFree) continue;
        DrawTextLabel(pDC, {c.x, m_rcPlot.top + 1}, text, &font, label);
        // A number at 100 that is 14 wide keeps the space up to 116 free. Numbers left out do not
        // move this limit.
        nextFree = c.x + MeasureLabel(pDC, text, &font).cx + 2;
    }
}

// The anchors are passed on by reference, so the caller gets them back ordered and placed on the
// line.
void CDrawLinePainter::DrawRegression(CDC* pDC, int nType, POINT& a, POINT& b, COLORREF colour)
{
    DrawFigureLines(pDC, GetRegressionLines(nType, a, b), colour);
}

void CDrawLinePainter::DrawSnailCalendar(CDC* pDC, int64_t tBase, COLORREF colour)
{
    if (!pDC) return;
    const int L = m_rcPlot.left, T = m_rcPlot.top;
    CRect frame(L, T, L + kSnailWidth, T + kSnailHeight);
    // Spares the font search and the texts when the panel lies wholly outside the area being
    // painted.
    if (!pDC->RectVisible(&frame)) return;
    const int saved = pDC->SaveDC();
    CPen pen(PS_SOLID, 1, colour);
    pDC->SelectObject(&pen);
    pDC->SelectStockObject(NULL_BRUSH);
    pDC->Rectangle(&frame);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(colour);
    // The panel's cells are 53 pixels wide: the labels' font, made smaller
    // until the widest date leaves a gap to the next column, whatever face
    // stands in for Arial.
    LOGFONTW lf = LabelFont();
    std::unique_ptr<CFont> font;
    for (int height = 12; height >= 7; --height) {
        lf.lfHeight = -height;
        auto smaller = std::make_unique<CFont>();
        if (!smaller->CreateFontIndirect(&lf)) break;
        // The new font is selected before the move below frees the one tried before, so the device
        // context never holds a deleted font.
        pDC->SelectObject(smaller.get());
        font = std::move(smaller);
        // Stops at the largest size that fits. If none does, the smallest one created stays
        // selected.
        if (pDC->GetTextExtent(CString(u"00-00-00")).cx <= kSnailCell - kSnailColumnGap) break;
    }
    // A base of 0 stands for no base date; the table then starts from the current time.
    const int64_t t = tBase != 0 ? tBase : int64_t(std::time(nullptr));
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    CRect header(L, T, L + kSnailWidth, T + kSnailRow);
    pDC->DrawText(SnailDateText(t), &header, format);
    for (int c = 0; c < kSnailColumns; ++c) {
        const int x = L + kSnailCell * c;
        CRect title(x, T + kSnailRow, x + kSnailCell, T + 2 * kSnailRow);
        pDC->DrawText(CString(kSnailTitles[c]), &title, format);
        const std::vector<CString> dates = SnailColumnDates(t, c);
        for (int r = 0; r < int(dates.size()); ++r) {
            // The first row of dates starts 26 pixels below the top, under header and titles, and
            // each cell is 13 high.
            CRect cell(x, T + 26 + kSnailRow * r, x + kSnailCell, T + 39 + kSnailRow * r);
            pDC->DrawText(dates[size_t(r)], &cell, format);
        }
    }
    // Puts the earlier pen and font back while the local ones still exist; they are destroyed only
    // when the function ends.
    pDC->RestoreDC(saved);
}
