// A drawn object as a pane's list keeps it (tied to bars and prices), its
// screen form as a painter paints and hit-tests it, and the tool table.
#pragma once

#include "win/CString.h"
#include "win/Gdi.h"

#include <cstdint>

// Tool values besides the object types 0 to 32.
constexpr int DRAW_TOOL_ERASE = 33;
constexpr int DRAW_TOOL_NONE = 34;
constexpr int DRAW_TOOL_SELECT = -1;
constexpr int DRAW_TYPE_TEXT = 22;
constexpr COLORREF kDefaultDrawColour = 0xFF00FF;
// Anchor values beyond these come from damage, never from a chart: an
// offset in positions, a price, a pixel computed from them.
constexpr double kMaxAnchorOffset = 1e7;
constexpr double kMaxAnchorPrice = 1e15;
constexpr double kMaxAnchorPixel = 1e7;

// One end of an object: a bar (minute point, tick) time, an offset in
// positions after it, and a price.
struct tagDrawAnchor
{
    uint32_t nTime = 0;
    double dOffset = 0;
    float fPrice = 0;
};

struct tagDrawLine
{
    int nType = 0;
    // Screen points of the last positioning; never stored.
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    CString strText;
    LOGFONTW font{};
    tagDrawAnchor begin;
    tagDrawAnchor end;
    COLORREF crDisplay = kDefaultDrawColour; // painted
    COLORREF crStored = kDefaultDrawColour;  // written to the drawing file
};

struct tagDrawShape
{
    int nType = 0;
    POINT begin{0, 0};
    POINT end{0, 0};
    COLORREF crColour = 0;
    uint8_t bHasText = 0;
    CString strText;
    LOGFONTW font{};
};

// Same type and the same four coordinates (how a shape finds its object).
bool SameShape(const tagDrawShape& a, const tagDrawShape& b);
bool SameShape(const tagDrawShape& a, const tagDrawLine& b);

// The one-click types use only their begin anchor; every other value,
// including those outside 0 to 32, is a two-anchor type.
bool IsOneClickTool(int nType);
bool IsArrowType(int nType);
// The drawing-tool command of a type (23 gives 719, 33 gives 726), 0 for
// types without one.
UINT GetToolCommand(int nType);
// The language text of a type's name, 0 for types without one.
UINT GetToolNameText(int nType);
// Types the painters of this library draw.
bool IsPaintedType(int nType);

COLORREF ColourXor(COLORREF a, COLORREF b);
