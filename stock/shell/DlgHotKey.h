// The hot-key settings: a list of the hot-key table (name and key text of
// each record) whose key cells are edited in place, and a help page about
// the accepted combinations, on two tabs the dialog draws itself. Confirming
// writes the keys into the records; cancelling discards every edit.
#pragma once

#include "shell/HotKeyEdit.h"
#include "widgets/PngButtons.h"
#include "win/Dialog.h"
#include "win/Gdi.h"

#include <memory>

constexpr UINT IDD_HOT_KEY = 182;
constexpr UINT IDC_HOT_KEY_GRID = 33464, IDC_HOT_KEY_EDIT = 33465, IDC_HOT_KEY_HELP = 2034;
constexpr UINT WM_HOT_KEY_CONFIRM = 1135, WM_HOT_KEY_CANCEL = 1136;

class CDlgHotKey;

// The key list: a header row and one row per record, two columns; a
// double-click on a key cell edits it in place.
class CHotKeyList : public CWnd
{
public:
    BOOL Create(const RECT& rect, CDlgHotKey* pOwner, UINT nId);
    // The row and column under a client point (-1 for the header or nothing).
    bool HitCell(CPoint point, int& nRow, int& nColumn) const;
    CRect CellRect(int nRow, int nColumn) const;
    static constexpr int kHeaderHeight = 25, kRowHeight = 23, kColumnWidth[2] = {240, 248};
    int m_nTopRow = 0;
    int m_nSelRow = -1;

protected:
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    CDlgHotKey* m_pOwner = nullptr;
    DECLARE_MESSAGE_MAP()
};

// The help page. The embedded browser view is not available to the shell;
// this stand-in shows the page's text. A browser view registered with
// SetHotKeyHelpViewFactory takes its place; the dialog owns (deletes) the
// view the factory returns.
using HotKeyHelpViewFactory = CWnd* (*)(CWnd* pParent, const CRect& rect, const CString& strUrl);
void SetHotKeyHelpViewFactory(HotKeyHelpViewFactory fn);

class CDlgHotKey : public CDialog
{
public:
    explicit CDlgHotKey(CWnd* pParent = nullptr);
    ~CDlgHotKey() override;

    BOOL OnInitDialog() override;
    // Enter ends a cell edit; with no edit it confirms.
    void OnOK() override;
    void OnCancel() override;
    LRESULT SaveToTable(WPARAM wParam, LPARAM lParam);

    // In-place editing of a key cell.
    void BeginEdit(int nRow);
    // Ends the edit: accepted texts go through the checks of the table.
    void EndEdit(bool bAccept);
    bool IsEditing() const { return m_nEditRow >= 0; }
    void ShowTab(int nTab);

    CHotKeyEdit m_table;
    CHotKeyList m_grid;
    CEdit m_edit;
    CWnd* m_pHelp = nullptr;
    std::unique_ptr<CWnd> m_pOwnHelp;
    CString m_strHelpUrl;
    CFont m_font;
    CRect m_rcTab[2];
    CRect m_rcContent;
    CPngButtonEx m_btnOk, m_btnCancel;
    int m_nHoverTab = -1;
    int m_nCurTab = 0;
    int m_nEditRow = -1;

protected:
    LRESULT OnCancelButton(WPARAM wParam, LPARAM lParam);
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

// The runner the frame's command uses: the dialog, modally.
int RunHotKeyDialog(CWnd* pParent);
