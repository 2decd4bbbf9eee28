// Commands of the main frame and the main view that open a dialog of a
// library above the shell (the product picker, the favourites editor). The
// library registers its dialog for the command at start-up; the frame and
// the view run it.
#pragma once

#include "win/WinTypes.h"

class CWnd;

using DialogCommandFn = void (*)(CWnd* pParent);
void RegisterDialogCommand(UINT nId, DialogCommandFn fn);
// Runs the dialog registered for the command; false when none is.
bool RunDialogCommand(UINT nId, CWnd* pParent);
bool HasDialogCommand(UINT nId);
