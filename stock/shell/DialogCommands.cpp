/*
 * Keeps one function pointer per command id; registering an id again replaces its entry, and a
 * null function removes it.
 */
#include "shell/DialogCommands.h"

#include <map>

namespace {
std::map<UINT, DialogCommandFn>& DialogCommandTable()
{
    // Built on the first call, so static initialisers may register too.
    static std::map<UINT, DialogCommandFn> table;
    return table;
}
} // namespace

void RegisterDialogCommand(UINT nId, DialogCommandFn fn)
{
    if (fn)
        DialogCommandTable()[nId] = fn;
    else
        DialogCommandTable().erase(nId);
}

bool RunDialogCommand(UINT nId, CWnd* pParent)
{
    auto it = DialogCommandTable().find(nId);
    if (it == DialogCommandTable().end()) return false;
    it->second(pParent);
    return true;
}

bool HasDialogCommand(UINT nId) { return DialogCommandTable().count(nId) != 0; }
