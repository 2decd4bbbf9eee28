/*
 * Reaches the formula state through one constant-initialised slot, independent of start-up order.
 */
#include "formula/FormulaState.h"

#include "win/AppContext.h"

namespace {
constinit CContextSlot<tagFormulaState> kFormulaStateSlot;
} // namespace

tagFormulaState& FormulaState() { return kFormulaStateSlot.State(); }
