// The slot through which the drawing tools give each K-line pane its manager.
#include "kline/ChartDrawPalette.h"
#include "kline/KLineTypes.h"

namespace {

// A function-local static is built on the first call, so a registration made during another file's
// static initialisation still finds a constructed slot.
KLineDrawingManagerFactory& Factory()
{
    static KLineDrawingManagerFactory factory;
    return factory;
}

} // namespace

// Replaces the earlier factory; passing an empty one clears the slot, and
// HasKLineDrawingManagerFactory then reports false.
void SetKLineDrawingManagerFactory(KLineDrawingManagerFactory factory) { Factory() = std::move(factory); }

bool HasKLineDrawingManagerFactory() { return bool(Factory()); }

std::unique_ptr<IKLineDrawingManager> NewKLineDrawingManager(CKLineWnd& chart, int nPane)
{
    // The slot is tested before it is called, and null comes back when nothing is registered, so
    // callers must check the result.
    return Factory() ? Factory()(chart, nPane) : nullptr;
}

namespace {

KLineDealLinesFactory& DealLinesFactory()
{
    static KLineDealLinesFactory factory;
    return factory;
}

} // namespace

void SetKLineDealLinesFactory(KLineDealLinesFactory factory) { DealLinesFactory() = std::move(factory); }

bool HasKLineDealLinesFactory() { return bool(DealLinesFactory()); }

std::unique_ptr<IKLineDealLines> NewKLineDealLines(CKLineWnd& chart)
{
    // Each call runs the factory anew and passes ownership of the result to the caller; null means
    // no factory, or one that returned null.
    return DealLinesFactory() ? DealLinesFactory()(chart) : nullptr;
}

// ---- the drawing-tool palette's slot ----

namespace {

ChartDrawPaletteFactory& PaletteFactory()
{
    static ChartDrawPaletteFactory factory;
    return factory;
}

} // namespace

void SetChartDrawPaletteFactory(ChartDrawPaletteFactory factory) { PaletteFactory() = std::move(factory); }

bool HasChartDrawPaletteFactory() { return bool(PaletteFactory()); }

std::unique_ptr<IChartDrawPalette> NewChartDrawPalette(CWnd* pView)
{
    // Same rule as the two slots above: with no factory registered the view gets null and has no
    // palette.
    return PaletteFactory() ? PaletteFactory()(pView) : nullptr;
}
