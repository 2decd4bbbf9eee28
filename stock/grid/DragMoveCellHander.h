// How a grid hands a row dragged out of it to its owner: the owner follows
// the drag with a picture of the row strip and decides where it is dropped.
#pragma once

#include "win/Geometry.h"

class IDragMoveCellHander
{
public:
    virtual ~IDragMoveCellHander() = default;
    // A left press on a data row: the screen point and where the press lies
    // inside the row strip.
    virtual void BeginDrag(int x, int y, int nOffsetX, int nOffsetY) = 0;
    // Every move while dragging, with the row strip in screen coordinates;
    // true when the handler took the move.
    virtual bool MoveDrag(int x, int y, const CRect& rectStrip) = 0;
    // The release; bInside says the row was dropped on a data row of the grid.
    virtual void EndDrag(int x, int y, bool bInside) = 0;
    virtual bool IsDragging() = 0;
    // The owner's own: a drop on one of its windows.
    virtual void DropOnWindow(int x, int y) = 0;
};
