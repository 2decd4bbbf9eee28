// The push buttons of the close and stop-loss dialogs in the skin: the main
// actions on one picture, the other actions on the second, dark text on the
// light pictures and light text on the dark ones.
#pragma once

#include "widgets/PngButtons.h"

void ApplyTradeButtonSkin(CPngButtonEx& button, bool white, bool mainAction);

// A dialog's two main-action buttons and its other button in the skin, each
// repainted when it has a window.
void ApplyTradeButtonsSkin(bool white, CPngButtonEx& first, CPngButtonEx& second, CPngButtonEx& other);
