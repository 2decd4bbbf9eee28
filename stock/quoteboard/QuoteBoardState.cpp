/*
 * Hands out the quote board's state from one context slot and defines its destruction where the
 * owned window classes are complete.
 */
#include "quoteboard/QuoteBoardState.h"

#include "quoteboard/DlgKeyAngel.h"
#include "quoteboard/MiniModeWnd.h"
#include "win/AppContext.h"

namespace {
constinit CContextSlot<tagQuoteBoardState> kQuoteBoardStateSlot;
} // namespace

tagQuoteBoardState::tagQuoteBoardState() = default;
tagQuoteBoardState::~tagQuoteBoardState() = default;

tagQuoteBoardState& QuoteBoardState() { return kQuoteBoardStateSlot.State(); }
