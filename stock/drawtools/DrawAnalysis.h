// The figures of the analysis tools (fans, levels, time cycles, the two
// regression tools) and of the snail calendar, as geometry first: the
// painter draws what these compute, and the tests check the figures without
// reading pixels.
#pragma once

#include "win/CString.h"
#include "win/Geometry.h"

#include <cstdint>
#include <vector>

// Analysis tool types.
constexpr int DRAW_TYPE_SPEED_LINE = 5;
constexpr int DRAW_TYPE_GANN_FAN = 7;
constexpr int DRAW_TYPE_FIB_RETRACEMENT = 8;
constexpr int DRAW_TYPE_PERCENTAGE = 10;
constexpr int DRAW_TYPE_LINEAR_REGRESSION = 11;
constexpr int DRAW_TYPE_REGRESSION_CHANNEL = 12;
constexpr int DRAW_TYPE_CYCLE_LINE = 14;
constexpr int DRAW_TYPE_FIB_CYCLE = 15;
constexpr int DRAW_TYPE_COMPLEX_PERCENTAGE = 28;

bool IsLevelTool(int nType);
bool IsRegressionTool(int nType);

// One level of a level tool: its row and its label ("38.2%").
struct tagDrawLevel
{
    int y = 0;
    CString strLabel;
};
// The levels of a level tool between the rows of its begin and end point,
// in drawing order; none when both lie on one row or the type has none.
std::vector<tagDrawLevel> GetLevelLines(int nType, int y1, int y2);

// The columns of a cycle line (both points ordered left to right first),
// only those strictly inside the plot's width.
std::vector<int> GetCycleLineColumns(const CRect& plot, int x1, int x2);

// A Fibonacci-cycle line: its column and the number it is labelled with
// (0 for the anchor's own line).
struct tagFibColumn
{
    int x = 0;
    int nNumber = 0;
};
std::vector<tagFibColumn> GetFibCycleColumns(const CRect& plot, int x1, double dPitch, const int (&fib)[20]);

// A least-squares line y = b·x + a through the closes, and the intercepts
// of its parallels through the highest high and the lowest low measured
// against it (screen pixels, y downwards, so the upper line has the
// smaller intercept).
struct tagRegressionFit
{
    double b = 0;
    double a = 0;
    double cHigh = 0;
    double cLow = 0;
};
// False without closes. Closes that all share one column (one bar) have no
// slope: the fit is flat through their mean.
bool FitRegressionLine(const std::vector<CPoint>& closes, const std::vector<CPoint>& highs,
                       const std::vector<CPoint>& lows, tagRegressionFit& fit);

// ---- snail calendar ----
constexpr int kSnailColumns = 4;
constexpr int kSnailRows = 9;
constexpr int kSnailWidth = 212;
constexpr int kSnailHeight = 144;
constexpr int kSnailCell = 53;
constexpr int kSnailRow = 13;
// The least blank between the dates of two columns, in pixels.
constexpr int kSnailColumnGap = 6;
// The day increments of each column, row by row.
extern const int kSnailIncrements[kSnailColumns][kSnailRows];
extern const char16_t* const kSnailTitles[kSnailColumns];
// The date of a time as the chart shows it (display time zone), two-digit
// year: "23-03-01".
CString SnailDateText(int64_t t);
// The dates of one column: the base date's calendar day plus the column's
// running increments in calendar days, each as SnailDateText shows it.
std::vector<CString> SnailColumnDates(int64_t tBase, int nColumn);

// A date and time of day as the chart shows them (display time zone) as
// UTC seconds; the fields are taken as given (the caller checks them).
int64_t ZoneTimeToUtc(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond);
