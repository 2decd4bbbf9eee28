// The keyboard wizard: an input line above a list in which the user picks,
// from what he typed, a hot-key command, an indicator formula or a product.
// It fills its host and tells the host with message 1724 when the user has
// chosen; the host then reads the choice (kind, data, text) from the wizard.
#pragma once

#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Window.h"

#include <vector>

constexpr UINT WM_KBWIZARD_CHOSEN = 1724;
constexpr UINT KBWIZARD_LIST_ID = 15000;
constexpr UINT KBWIZARD_EDIT_ID = 15001;
constexpr UINT KBWIZARD_ID = 1200;
// Item data of the rows that are not products.
constexpr intptr_t KBWIZARD_HOTKEY = -1;
constexpr intptr_t KBWIZARD_FORMULA = 0;

// The report list of the wizard: two columns, single selection that always
// shows, rows drawn in alternating colours.
class CCustomListCtrl : public CWnd
{
public:
    struct tagRow
    {
        CString text[2];
        intptr_t data = 0;
    };
    CCustomListCtrl();
    int GetItemCount() const { return static_cast<int>(m_rows.size()); }
    int InsertItem(const CString& col0, const CString& col1, intptr_t data);
    void DeleteAllItems();
    const tagRow& GetRow(int i) const { return m_rows[static_cast<size_t>(i)]; }
    int GetSelected() const { return m_nSelected; }
    // Selects one row (-1: none) and scrolls it into view.
    void SelectRow(int i);
    void SetColumnWidth(int col, int width);
    int GetColumnWidth(int col) const { return col >= 0 && col < 2 ? m_nColWidth[col] : 0; }
    int GetTopIndex() const { return m_nTop; }
    void SetRedraw(BOOL redraw);
    int RowHeight() const { return 16; }
    void SetFont(CFont* font) { m_pFont = font; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();

private:
    int VisibleRows() const;
    std::vector<tagRow> m_rows;
    int m_nSelected = -1;
    int m_nTop = 0;
    int m_nColWidth[2] = {60, 80};
    BOOL m_bRedraw = TRUE;
    CFont* m_pFont = nullptr;
};

// The input line: upper-case text with the caret at its end.
class CKBInputLine : public CWnd
{
public:
    void SetText(const CString& text);
    const CString& GetText() const { return m_strText; }
    void SetFont(CFont* font) { m_pFont = font; }
    class CKBWizard* m_pWizard = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CString m_strText;
    CFont* m_pFont = nullptr;
};

class CKBWizard : public CWnd
{
public:
    CKBWizard();
    ~CKBWizard() override;

    // A child of the host filling the rectangle; 1, or 0 when a window
    // cannot be made.
    BOOL Create(const CRect& rect, CWnd* pHost, int nUnused1 = 0, int nUnused2 = 0);
    // The first typed character(s): into the input line, which takes the focus.
    void SetInputText(const CString& text);
    // The selected row's item data (null without a selection).
    intptr_t GetSelectedItemData() const;
    // 1 product, 0 formula, -1 hot key or no selection.
    int GetSelectedItemKind() const;
    // Column 0 of a selected hot-key or formula row; empty otherwise.
    CString GetSelectedItemText() const;
    BOOL PreTranslateMessage(MSG* pMsg);

    void FillList(const CString& text);
    // The input line's text changed.
    void OnInputChanged();

    CCustomListCtrl m_list;
    CKBInputLine m_edit;
    int m_bSearching = 1;

protected:
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    void OnDestroy();
    LRESULT OnListDblClk(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void Notify();
    void MoveSelection(int i);

    CRect m_rect;
    CFont m_font;
    CWnd* m_pHost = nullptr;
    UINT m_nNotifyMsg = WM_KBWIZARD_CHOSEN;
};
