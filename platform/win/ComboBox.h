// An editable drop-down combo box: an edit line with a caret at the end of
// what was typed, a list of strings, and a drop-down window that lists them.
// It tells its parent of edit changes, selection changes and focus loss with
// WM_COMMAND (control id and code in wParam, its handle in lParam) unless the
// box handles the notification itself (OnNotifyReflect).
#pragma once

#include "win/Gdi.h"
#include "win/Window.h"

#include <memory>
#include <vector>

constexpr int CBN_SELCHANGE = 1;
constexpr int CBN_KILLFOCUS = 4;
constexpr int CBN_EDITCHANGE = 5;
constexpr int CB_ERR = -1;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_UPPERCASE = 0x2000;

class CComboBox : public CWnd
{
public:
    CComboBox();
    ~CComboBox() override;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    UINT GetDlgCtrlID() const { return m_nId; }
    DWORD GetStyle() const { return m_style; }

    // The list (sorted on insertion with CBS_SORT); the index of the string.
    int AddString(const CString& text);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    int GetCurSel() const { return m_nCurSel; }
    // Removes the entry; the selection follows its entry (cleared when it
    // was the one removed). The count left, or CB_ERR for a bad index.
    int DeleteString(int index);
    // A value kept with each entry (0 for a new one); CB_ERR for a bad index.
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    // CB_ERR for an index outside the list (the selection is cleared).
    int SetCurSel(int index);
    void GetLBText(int index, CString& text) const;
    void ResetContent();

    // The edit line's selection: start in the low word, end in the high word.
    DWORD GetEditSel() const;
    BOOL SetEditSel(int start, int end);

    // The font the box draws its text in, for its owner to measure with.
    CFont* GetFont() { return &m_font; }

    void ShowDropDown(BOOL show = TRUE);
    BOOL GetDroppedState() const;
    // The drop-down list window while it is shown, else null; its entries
    // are kListItemHeight pixels high.
    CWnd* GetDropDownWnd() const;
    static constexpr int kListItemHeight = 18;

    // Picks a list entry as the user does in the drop-down list: the entry
    // becomes the selection and the edit text, then CBN_SELCHANGE.
    void ChooseItem(int index);

protected:
    // The box's own handling of its notifications; TRUE keeps them from
    // the parent.
    virtual BOOL OnNotifyReflect(UINT code) { return FALSE; }
    void Notify(UINT code);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The default look: a white box with the text and a drop-down arrow.
    virtual void PaintBox(CDC& dc, const CRect& rc);
    // One entry of the drop-down list (the default: its text, the selection
    // highlighted).
    virtual void PaintListItem(CDC& dc, int index, const CRect& rc, bool selected);
    // True when a click at the point of the entry's rectangle (list
    // coordinates) is not a choice but the entry's own button; the list then
    // closes and OnListItemButton runs instead of ChooseItem.
    virtual bool IsListItemButton(int index, const CPoint& point, const CRect& rc) const { return false; }
    virtual void OnListItemButton(int index) {}

private:
    class CListWnd;
    void TypeChar(char16_t c);
    // The edit line's own keys (caret, selection, delete); false for the rest.
    bool EditKey(UINT vk);
    // The caret's place for a click at x (client coordinates) on the text.
    int CaretAt(int x);
    bool HasEditLine() const { return (m_style & 0x3) == CBS_DROPDOWN; }
    void CloseList();

    DWORD m_style = CBS_DROPDOWN;
    UINT m_nId = 0;
    std::vector<CString> m_items;
    std::vector<DWORD_PTR> m_data; // beside m_items
    int m_nCurSel = CB_ERR;
    int m_nSelStart = 0;
    int m_nSelEnd = 0;
    std::unique_ptr<CListWnd> m_pList;
    CFont m_font;
};
