// What the drawing tools ask of the chart whose pane they draw on: where the
// pane's plot lies, how anchors map to screen points and back, the chart's
// data points for the regression fit, and its widget to paint on. One
// implementation per chart kind.
#pragma once

#include "drawtools/DrawTypes.h"
#include "win/Geometry.h"

#include <cstdint>
#include <vector>

class CVirtualScreen;
class CVirtualWnd;

class IDrawChart
{
public:
    virtual ~IDrawChart() = default;
    // 0 K-line, 1 time-sharing, 2 tick (the kind whose tool and selection
    // the managers share).
    virtual int GetChartKind() const = 0;
    virtual CVirtualWnd* GetWidget() = 0;
    virtual CVirtualScreen* GetScreen() = 0;
    // The plot rectangle of a pane, edges inside (right and bottom too).
    virtual CRect GetPlotRect(int nPane) const = 0;
    // Presses and moved objects stay left of this x (the end of the data).
    virtual int GetLastX() const = 0;
    // The x range of the first and the last visible position.
    virtual int GetFirstPositionX() const = 0;
    virtual int GetLastPositionX() const = 0;
    // At least one visible position: anchors can be placed.
    virtual bool HasPositions() const = 0;
    // x snapped to the nearest position (bar centre, minute, tick).
    virtual int SnapX(int x) const = 0;
    // The anchor under a screen point of a pane.
    virtual tagDrawAnchor AnchorAt(int x, int y, int nPane) const = 0;
    // The screen point of an anchor; false when it lies outside the visible
    // data (the object is hidden for this pass).
    virtual bool PointOf(const tagDrawAnchor& a, int nPane, int& x, int& y) const = 0;
    virtual float PriceAtY(int y, int nPane) const = 0;
    // The decimals the chart shows its product's prices with.
    virtual int GetPriceDigits() const = 0;
    // Pixels from one position to the next (bar pitch, minute or tick step).
    virtual double GetXStep() const = 0;
    // Screen points of the data between two x (kind 1 close, 2 high, 3 low).
    virtual void GetPointsInRange(int x1, int x2, int nKind, std::vector<CPoint>& list) const = 0;
    // The chart background of the current skin.
    virtual COLORREF GetBackgroundColour() const = 0;
    // Whether texts are given their colour against the background by the
    // painter (the K-line chart) rather than by the caller.
    virtual bool TextXorsBackground() const = 0;
    // The window of the chart page (messages of the managers go there).
    virtual void PostToPage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The drawing file of a pane for the chart's current product (and
    // period); empty when there is no user folder.
    virtual CString GetDrawingFilePath(int nPane) const = 0;
    // The time of the position an anchor designates (its time plus its
    // offset in positions); false when that lies outside the loaded data.
    virtual bool AnchorTime(const tagDrawAnchor& a, int64_t& t) const = 0;
    // A time moved onto the data: before the first visible position it
    // becomes the first, after the last the last, else the first position
    // at or after it. The answer is what an anchor keeps for that position:
    // its time, or on the tick chart the tick's sequence number.
    virtual int64_t ClampTimeToData(int64_t t) const = 0;
    // The period code the properties dialog keeps times at (the K-line
    // period; 16 time-sharing; -1 tick).
    virtual int GetPeriodCode() const = 0;
    // The chart kind's current tool (shared by every chart page).
    virtual int GetTool() const = 0;
    virtual void SetTool(int nTool) = 0;
};
