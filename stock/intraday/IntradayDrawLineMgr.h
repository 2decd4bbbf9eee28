// The drawing manager of one pane of an intraday chart: it keeps that pane's
// user-drawn objects, paints them on layer 1 and their feedback straight on
// the window, and takes the mouse while a tool is chosen. The drawing tools
// sit above this library and fill the five slots of each chart; a slot left
// empty means the pane shows no drawn objects.
#pragma once

#include "kline/KLineTypes.h"
#include "win/Gdi.h"

#include <functional>
#include <memory>
#include <vector>

class IIntradayDrawLineMgr
{
public:
    virtual ~IIntradayDrawLineMgr() = default;
    // The cursor that applies at the point, or FALSE when none does.
    virtual BOOL OnSetCursor(CPoint pt) = 0;
    // Placing, moving or dragging an object (the cursor is kept in the plot).
    virtual BOOL IsTracking() = 0;
    virtual void OnMouseMove(CPoint pt) = 0;
    virtual BOOL OnLButtonDown(CPoint pt) = 0;
    virtual BOOL OnLButtonUp(CPoint pt) = 0;
    // TRUE when the release opened the object's own menu.
    virtual BOOL OnRButtonUp(CPoint pt) = 0;
    virtual void DeleteSelected() = 0;
    // The Delete key: deletes the selected object only under the mouse.
    virtual void OnKeyDelete() = 0;
    virtual void DeleteAll() = 0;
    // The properties dialog of the selected object; TRUE when confirmed.
    virtual BOOL ShowProperties() = 0;
    // The text dialog for the text tool's press on this pane.
    virtual void OnTextInput() = 0;
    // The colour of the objects drawn next.
    virtual void SetDrawColour(COLORREF colour) = 0;
    virtual void LoadDrawings(DWORD codeId) = 0;
    virtual void RecalcPositions() = 0;
    // Layer 1: the objects; -1: the feedback of a drag.
    virtual void OnDraw(int nLayer, CDC* pDC) = 0;
    // The objects in list order, and one read back from a layout.
    virtual std::vector<IKLineDrawingManager::tagObject> GetObjects() = 0;
    virtual void AddObject(const IKLineDrawingManager::tagObject& object) = 0;
    // Empties the pane's list (its file stays as it is): what a layout
    // brings replaces what the pane held.
    virtual void ClearObjects() = 0;
};
