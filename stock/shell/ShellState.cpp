/*
 * Keeps the shell's state in one context slot and defines its destructor where the unique_ptr
 * members' types are complete.
 */
#include "shell/ShellState.h"

#include "shell/FullScreen.h"
#include "shell/NetTip.h"
#include "widgets/Screenshot.h"
#include "win/AppContext.h"

namespace {
constinit CContextSlot<tagShellState> kShellStateSlot;
} // namespace

tagShellState::tagShellState() = default;
tagShellState::~tagShellState() = default;

tagShellState& ShellState() { return kShellStateSlot.State(); }
