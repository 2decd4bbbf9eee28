// Editing the hot-key table: the rows of the hot-key settings (one per
// record of the configuration, name and key text), the check and normal form
// of a typed key combination, the end of an edit and the save into the
// records. Nothing reaches the records before SaveToTable.
#pragma once

#include "core/HotKeys.h"
#include "win/CString.h"

#include <vector>

class CWnd;

constexpr UINT IDS_HOTKEY_INVALID = 4934, IDS_HOTKEY_TAKEN = 50203;

class CHotKeyEdit
{
public:
    struct Row
    {
        tagHotKeyItem* pRecord = nullptr;
        CString strName;
        CString strKey;
    };

    // One row per record of the configuration's table, in table order.
    void LoadRows();
    // True with the normal form in text when it is an accepted combination:
    // empty (no key), F1..F12, ESC, HOME, END, CTRL/ALT/SHIFT + 0-9, A-Z or
    // F1..F12, or a character 0-9, A-Z followed by +ENTER.
    static bool ValidateHotKeyText(CString& text);
    // The end of an edit of a cell: only the key column of a row is edited;
    // a refused text shows its message and the cell keeps its text. True
    // when the cell took the (normalised) text.
    bool OnEndEditKey(int nRow, int nColumn, const CString& text);
    // Copies the key column into the records.
    void SaveToTable();

    std::vector<Row> m_rows;
};

// The hot-key settings window; CDlgHotKey unless another window (one over
// the grid control) registers its runner. Returns the dialog's result; the
// frame rewrites the menus' key texts after.
using HotKeyDialogFn = int (*)(CWnd* pParent);
void SetHotKeyDialogRunner(HotKeyDialogFn fn);
HotKeyDialogFn GetHotKeyDialogRunner();
// The help page of the hot keys for the current language.
CString HotKeyHelpPagePath();
