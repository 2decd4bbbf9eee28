// The floating drawing-tool palette of a chart page, as the page uses it.
// A call upward: the drawing tools provide the palette through the slot
// below, and the page creates one for itself when it is first asked to
// show it.
#pragma once

#include "win/Window.h"

#include <functional>
#include <memory>

class IChartDrawPalette
{
public:
    virtual ~IChartDrawPalette() = default;
    // Shows the palette; with a point (screen) its top-left corner goes
    // there, without one it stays where the user left it.
    virtual void Show(const POINT* pTopLeft) = 0;
    virtual void Hide() = 0;
    virtual bool IsShown() const = 0;
    // A drawing manager finished the chosen tool: no cell stays selected.
    virtual void ResetSelection() = 0;
    virtual void ApplySkin() = 0;
    virtual void LoadToolTexts() = 0;
};

using ChartDrawPaletteFactory = std::function<std::unique_ptr<IChartDrawPalette>(CWnd* pView)>;
void SetChartDrawPaletteFactory(ChartDrawPaletteFactory factory);
bool HasChartDrawPaletteFactory();
// Null without a factory.
std::unique_ptr<IChartDrawPalette> NewChartDrawPalette(CWnd* pView);
