// The painter of one pane's drawn objects: its shape list in paint order,
// the shape primitives every chart shares, the anchor squares, the
// regression fit and the hit tests. Coordinates are the chart widget's
// pixels, y downwards; plot coordinates (x' = x - left, y' = bottom - y)
// where a rule names them.
#pragma once

#include "drawtools/DrawChart.h"
#include "drawtools/DrawTypes.h"

#include <cstdint>
#include <vector>

struct tagRegressionFit;

class CDC;
class CVirtualScreen;
class CVirtualWnd;
struct tagColumnCanvas;

class CDrawLinePainter
{
public:
    CDrawLinePainter();

    IDrawChart* m_pChart = nullptr;
    int m_nPane = 0;
    std::vector<tagDrawShape> m_shapes;
    int m_nFib[20] = {};
    tagDrawShape m_curShape;
    CRect m_rcBeginAnchor;
    CRect m_rcEndAnchor;
    CRect m_rcPlot; // edges inside
    double m_fibPitch = 8;
    // The selected-shape record of the chart kind; the hit test works in it.
    tagDrawShape* m_pSelected = nullptr;
    // The layer's pixels while DrawLayer paints on them (widget coordinates,
    // clipped to the DC's clip and the plot); null otherwise.
    const tagColumnCanvas* m_pCanvas = nullptr;

    // ---- the shape list ----
    void AddShape(POINT begin, POINT end, int nType, COLORREF colour, bool bHasText, const CString* pText,
                  const LOGFONTW* pFont);
    int RemoveShape(const tagDrawShape& shape);
    void ClearShapes() { m_shapes.clear(); }
    int PtInPlot(int x, int y) const;

    // ---- painting ----
    void DrawShape(CDC* pDC, const tagDrawShape& shape);
    void DrawAllShapes(CDC* pDC);
    // The shapes as a paint of a widget's layer draws them: where the DC is
    // that layer's with one plain clip, the plain lines, sine lines, boxes
    // and arrows go straight into the layer's pixels; else through the DC.
    void DrawLayer(CDC* pDC, CVirtualScreen* pScreen, CVirtualWnd* pWidget, int nLayer);
    void DrawAnchorMarks(CDC* pDC, const tagDrawShape& shape);
    void DrawAnchorMarksXor(CDC* pDC, const tagDrawShape& shape);

    // ---- primitives ----
    void DrawSegment(CDC* pDC, COLORREF colour, POINT a, POINT b);
    void DrawStraightLine(CDC* pDC, POINT a, POINT b, COLORREF colour);
    void DrawHorizontalLine(CDC* pDC, int nStyle, COLORREF colour, int x, int y);
    void DrawVerticalLine(CDC* pDC, int nStyle, COLORREF colour, int x, int y);
    void DrawParallelLines(CDC* pDC, POINT a, POINT b, COLORREF colour);
    void DrawUp45Line(CDC* pDC, COLORREF colour, POINT a, POINT b);
    void DrawDown45Line(CDC* pDC, POINT a, POINT b, COLORREF colour);
    void DrawRectangle(CDC* pDC, POINT a, POINT b, COLORREF colour);
    void DrawTextLabel(CDC* pDC, POINT pt, const CString& text, const LOGFONTW* pFont, COLORREF colour);
    // The size a label of the font takes (0 x 0 for no text).
    static CSize MeasureLabel(CDC* pDC, const CString& text, const LOGFONTW* pFont);
    void DrawArrow(CDC* pDC, int nType, POINT pt, COLORREF colour);
    void DrawSineLine(CDC* pDC, POINT a, POINT b, COLORREF colour);
    void DrawArc(CDC* pDC, POINT a, POINT b, COLORREF colour);
    void ExtendToPlot(POINT& a, POINT& b, int nSlopeMode) const;
    void ExtendLineToPlot(float k, POINT& a, POINT& b, int c) const;

    // Least-squares fit over the chart's points between two x: false when
    // no point lies there (nothing is computed).
    bool FitRegression(int xa, int xb, float& k, int& upper, int& middle, int& lower) const;

    // ---- the analysis tools (DrawAnalysis.cpp) ----
    // One line of a figure, solid or dotted.
    struct tagFigureLine
    {
        POINT a{0, 0};
        POINT b{0, 0};
        int nStyle = 0;
    };
    // The lines of a fan (speed lines, Gann fan) from its two points.
    std::vector<tagFigureLine> GetFanLines(int nType, int x1, int y1, int x2, int y2) const;
    // The band's three lines (and the channel's dotted continuations); the
    // points are ordered left to right and put onto the regression line.
    std::vector<tagFigureLine> GetRegressionLines(int nType, POINT& a, POINT& b) const;
    bool FitRegressionAt(int xa, int xb, tagRegressionFit& fit) const;
    void DrawFan(CDC* pDC, int nType, COLORREF colour, int x1, int y1, int x2, int y2);
    void DrawLevels(CDC* pDC, int nType, POINT a, POINT b, COLORREF colour);
    void DrawCycleLines(CDC* pDC, POINT a, POINT b, COLORREF colour);
    void DrawFibCycle(CDC* pDC, COLORREF colour, int x1, int y1);
    void DrawRegression(CDC* pDC, int nType, POINT& a, POINT& b, COLORREF colour);
    // The snail calendar at the plot's top-left corner (base 0: now).
    void DrawSnailCalendar(CDC* pDC, int64_t tBase, COLORREF colour);

    // ---- hit testing ----
    int HitTest(int x, int y);
    bool HitTestShape(const tagDrawShape& shape, int x, int y) const;
    int HitAnchor(int& which, const tagDrawShape& shape, POINT pt) const;
    void OffsetShape(POINT& begin, POINT& end, int fromX, int fromY, int toX, int toY) const;
    float ToPlotCoords(POINT& a, POINT& b) const;

    // The box of a text in its font (measured on the chart's layer).
    CSize MeasureText(const CString& text, const LOGFONTW& font) const;

private:
    void DrawFigureLines(CDC* pDC, const std::vector<tagFigureLine>& lines, COLORREF colour);
    void Line(CDC* pDC, int nStyle, COLORREF colour, POINT a, POINT b);
};
