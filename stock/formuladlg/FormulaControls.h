// The controls of the formula dialogs: the number edit and the formula
// source control (a rich text edit whose colours come from the formula
// engine's colouring mode, with an edit menu and hover tips over function
// names).
#pragma once

#include "win/Dialog.h"
#include "win/Gdi.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// An edit that takes only the characters of a decimal number: digits, one
// point and a minus in front. Pasted text is not filtered; whoever reads
// the edit parses it strictly (ParseFormulaNumber).
class CFloatEdit : public CEdit
{
public:
    CFloatEdit() { SetRoutedInput(TRUE); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A number as the formula dialogs accept it: an optional "+" or "-", then
// digits with at most one point, at least one digit; nothing else.
bool ParseFormulaNumber(const CString& text, float& value);

// The colour of each class of the engine's colouring records (0..9) on the
// skin's ground; -1 for a class outside them.
COLORREF FormulaTokenColour(int cls);

// One coloured span of the source: its class and first character.
struct tagFormulaSpan
{
    int32_t cls;
    int32_t pos;
};

// The colouring of a source: compiles it in colouring mode with the given
// parameters (lower-case names with their defaults). False when the
// engine refuses a parameter name (with its text number 4718 in
// paramError) or the text does not compile; then spans is left empty.
struct tagFormulaParam
{
    CString name;
    float value;
};
bool ColourFormulaSource(const CString& source, const std::vector<tagFormulaParam>& params,
                         std::vector<tagFormulaSpan>& spans, int* paramError = nullptr);

// The formula source control: a multi-line rich edit over a toolkit text
// editor. Its colours live in the editor's layout (a highlighter), so
// colouring neither changes the text nor adds to the undo history.
class CRichEditFormular : public CWnd
{
public:
    CRichEditFormular();
    ~CRichEditFormular() override;
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);

    CString GetText() const;
    void SetText(const CString& text);
    // Replaces the selection (the caret when empty) with the text.
    void ReplaceSel(const CString& text);
    void SetSel(int start, int end);
    void GetSel(int& start, int& end) const;
    int LineFromChar(int pos) const;
    int GetFirstVisibleLine() const;
    // Scrolls so that the line becomes the first visible one.
    void ScrollToLine(int line);
    bool CanUndo() const;
    // The spans the control colours now, and their colour at a position
    // (-1 for the default text colour).
    std::vector<tagFormulaSpan> GetColourSpans() const;
    COLORREF GetColourAt(int pos) const;
    // Colours the text with the spans (ends at the next span's start, the
    // last at the text's end). An empty list with keep set leaves the
    // colours as they are.
    void ApplyColours(const std::vector<tagFormulaSpan>& spans);
    void SetReadOnly(bool on);

    // The text of the hover tip for a position of the text ("" when none).
    CString TipTextAt(int pos) const;
    // The word under a position, as the hover help reads it.
    CString WordAt(int index) const;
    // The tip as it shows now ("" when hidden).
    CString GetShownTip() const;

    // EN_CHANGE goes to the parent as WM_COMMAND with this control's id.
    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// ---- the colour tree ----

struct tagTreeItem;
using HTREEITEM = tagTreeItem*;

// The colour tree's record of an item: its text colour (-1: the tree's)
// and its font (an empty face name: the tree's).
struct Color_Font
{
    COLORREF colour = static_cast<COLORREF>(-1);
    LOGFONTW font{};
};

// A tree whose items may have a text colour and a font of their own; a
// selected item keeps the tree's own look. Formula lists derive from it.
class CImageList;

class CKlineColorTreeCtrl : public CWnd
{
public:
    CKlineColorTreeCtrl();
    ~CKlineColorTreeCtrl() override;
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);

    HTREEITEM InsertItem(const CString& text, HTREEITEM parent = nullptr);
    void SelectItem(HTREEITEM item);
    HTREEITEM GetSelectedItem() const;
    void SetItemBold(HTREEITEM item, bool bold);
    // The pictures the items show, by index (not owned); -1 for none.
    void SetImageList(CImageList* pImages) { m_pImages = pImages; }
    void SetItemImage(HTREEITEM item, int nImage);
    int GetItemImage(HTREEITEM item) const;
    // Keeps the item's font record (or starts one with an empty face name).
    void SetItemColor(HTREEITEM item, COLORREF colour);
    void SetItemFont(HTREEITEM item, const LOGFONTW& font);
    // The colour the item's text is drawn in now; -1 for the tree's own.
    COLORREF GetDrawnColour(HTREEITEM item) const;

    // The items of a formula list: a value per item, texts, the tree's
    // shape, expansion, order and check boxes.
    void SetItemData(HTREEITEM item, uintptr_t data);
    uintptr_t GetItemData(HTREEITEM item) const;
    void SetItemText(HTREEITEM item, const CString& text);
    CString GetItemText(HTREEITEM item) const;
    void DeleteItem(HTREEITEM item);
    void DeleteAllItems();
    int GetRootCount() const;
    HTREEITEM GetRootItem(int index) const;
    int GetChildCount(HTREEITEM item) const;
    HTREEITEM GetChildItem(HTREEITEM item, int index) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    void Expand(HTREEITEM item);
    bool IsExpanded(HTREEITEM item) const;
    // Sorts the children of an item (the root items for null) by their text.
    void SortChildren(HTREEITEM parent);
    void EnsureVisible(HTREEITEM item);
    // Check boxes on every item inserted from now on.
    void SetCheckBoxes(bool on);
    bool GetCheck(HTREEITEM item) const;
    void SetCheck(HTREEITEM item, bool on);

    // What the tree tells its parent: the message given here, with one of
    // the codes below as wParam and the item concerned as lParam. A right
    // click selects the item under the cursor; the tree has no menu of its own.
    enum
    {
        kNotifySelChanged = 1,
        kNotifyDoubleClick = 2,
        kNotifyCheckClicked = 3,
        kNotifyReturn = 4
    };
    void SetNotifyMessage(UINT message);

    struct Impl;

private:
    CImageList* m_pImages = nullptr;
    // Shared with the toolkit's tree, which may outlive this window object.
    std::shared_ptr<Impl> m_impl;
};
