/*
 * Gives callers the tagCoreState of the current application context through one
 * constant-initialised slot.
 */
#include "core/CoreState.h"

#include "core/LangPublic.h"
#include "win/AppContext.h"

namespace {
constinit CContextSlot<tagCoreState> kCoreStateSlot;
static_assert(LANG_GB == 0, "a new program starts in simplified Chinese");
} // namespace

tagCoreState& CoreState() { return kCoreStateSlot.State(); }
