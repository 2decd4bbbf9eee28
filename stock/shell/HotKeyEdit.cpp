/*
 * Keeps a working copy of the hot-key table while its keys are edited. LoadRows copies the name
 * and key of each record into m_rows together with a pointer to the record, OnEndEditKey puts a
 * typed text into normal form and refuses duplicates, and SaveToTable writes the keys back through
 * the pointers. LoadRows therefore comes first, and the records must stay alive until the save.
 */
#include "shell/HotKeyEdit.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "shell/MessageBoxes.h"
#include "win/AppFolder.h"

#include <algorithm>

namespace {
// Stays: a test's runner in place of the modal dialog, set and cleared by the test.
HotKeyDialogFn g_hotKeyDialog = nullptr;

bool IsKeyChar(const CString& s) { return s.GetLength() == 1 && ((s[0] >= u'0' && s[0] <= u'9') || (s[0] >= u'A' && s[0] <= u'Z')); }

bool IsFunctionKey(const CString& s)
{
    // Length and first letter are checked first, so "F12" gives n = 1 * 10 + 2 = 12, while "F13"
    // fails the range and "F05" the leading-zero test below.
    if (s.GetLength() < 2 || s.GetLength() > 3 || s[0] != u'F') return false;
    int n = 0;
    for (int i = 1; i < s.GetLength(); ++i) {
        if (s[i] < u'0' || s[i] > u'9') return false;
        n = n * 10 + (s[i] - u'0');
    }
    return s[1] != u'0' && n >= 1 && n <= 12;
}

void SetKeyText(tagHotKeyItem& rec, const CString& text)
{
    // Clearing the whole array leaves no rest of a longer old key and ends the text; a text that
    // doesn't fit is cut to leave room for the final zero.
    std::fill(std::begin(rec.szKey), std::end(rec.szKey), u'\0');
    const int n = std::min(text.GetLength(), static_cast<int>(std::size(rec.szKey)) - 1);
    for (int i = 0; i < n; ++i) rec.szKey[i] = text[i];
}
} // namespace

void SetHotKeyDialogRunner(HotKeyDialogFn fn) { g_hotKeyDialog = fn; }
HotKeyDialogFn GetHotKeyDialogRunner() { return g_hotKeyDialog; }

CString HotKeyHelpPagePath()
{
    return GetAppFolder() + (g_nLanguage == 1 ? u"htmlpage/hotkeyhelppage_tr.html" : u"htmlpage/hotkeyhelppage.html");
}

void CHotKeyEdit::LoadRows()
{
    m_rows.clear();
    std::vector<tagHotKeyItem*> records;
    CConfig::GetInstance()->GetHotKeyList(records);
    for (tagHotKeyItem* rec : records)
        if (rec) m_rows.push_back({rec, CString(rec->szName), CString(rec->szKey)});
}

bool CHotKeyEdit::ValidateHotKeyText(CString& text)
{
    CString t = text;
    t.Trim();
    t.MakeUpper();
    // An empty text clears the key.
    if (t.IsEmpty()) {
        text = t;
        return true;
    }
    // Split at the first plus: "ctrl + f5" becomes "CTRL+F5", but "CTRL+ALT+A" leaves "ALT+A" as
    // the key and is refused.
    const int plus = t.Find(u'+');
    if (plus >= 0) {
        CString m = t.Left(plus), k = t.Mid(plus + 1);
        m.Trim();
        k.Trim();
        if (m.IsEmpty() || k.IsEmpty()) return false;
        if (m == u"CTRL" || m == u"ALT" || m == u"SHIFT") {
            if (!IsKeyChar(k) && !IsFunctionKey(k)) return false;
            text = m + u"+" + k;
            return true;
        }
        // Modifiers were dealt with above, so "A+ENTER" passes here while "CTRL+ENTER" was already
        // refused.
        if (k != u"ENTER" || !IsKeyChar(m)) return false;
        text = m + u"+ENTER";
        return true;
    }
    // HOME and END are keys of the table's own defaults, so they may be
    // given back after they were moved elsewhere.
    if (IsFunctionKey(t) || t == u"ESC" || t == u"HOME" || t == u"END") {
        text = t;
        return true;
    }
    // A lone letter or digit ends here; a refusal leaves the caller's text as it was.
    return false;
}

bool CHotKeyEdit::OnEndEditKey(int nRow, int nColumn, const CString& text)
{
    if (nColumn != 1 || nRow < 0 || nRow >= static_cast<int>(m_rows.size())) return false;
    CString key = text;
    if (!ValidateHotKeyText(key)) {
        ShowMessageBoxOwned(LoadLangText(IDS_HOTKEY_INVALID), MB_OK, nullptr);
        return false;
    }
    // Several rows may have no key; a key of its own belongs to one row only.
    if (!key.IsEmpty())
        for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
            if (i != nRow && m_rows[static_cast<size_t>(i)].strKey == key) {
                ShowMessageBoxOwned(LoadLangText(IDS_HOTKEY_TAKEN), MB_OK, nullptr);
                return false;
            }
    // The stored text is the normal form, which is what makes the plain comparison above find
    // duplicates however they were typed.
    m_rows[static_cast<size_t>(nRow)].strKey = key;
    return true;
}

void CHotKeyEdit::SaveToTable()
{
    for (Row& row : m_rows) {
        if (!row.pRecord) continue;
        CString key = row.strKey;
        key.Trim();
        SetKeyText(*row.pRecord, key);
    }
}
