// The pager strip of a query table: current page and page count, four drawn
// links (first, previous, next, last), a go-to edit with a go button and an
// information line the owner fills. Picking a page only stores it and tells
// the owner (0x46F, 1, 0); the owner runs its query and sets the count, so
// the strip itself never waits.
#pragma once

#include "widgets/SkinControls.h"
#include "win/Dialog.h"

constexpr UINT IDD_QUERY_PAGE = 33542;
constexpr UINT IDC_QP_EDIT = 1339;
constexpr UINT IDC_QP_GO = 1382;
constexpr UINT WM_QP_PAGE = 0x46F; // to the owner (1, 0); also the go button's click

class CDlgQueryPage : public CDialog
{
public:
    explicit CDlgQueryPage(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override {}
    void OnCancel() override {}

    // Where the page choice goes (the parent when not set).
    HWND m_hOwner = nullptr;

    CSkinButton m_btnGo;
    CEdit m_editGo;
    int m_nHoverFirst = -1, m_nHoverPrev = -1, m_nHoverNext = -1, m_nHoverLast = -1;
    int m_bTracking = 0;
    int m_bPressed = 0;
    CRect m_rcFirst, m_rcPrev, m_rcNext, m_rcLast;
    CRect m_rcGo, m_rcEdit, m_rcPageLabel, m_rcPageNum, m_rcInfo;
    CFont m_fontBold;
    int m_nCurPage = 1;
    int m_nPageCount = 1;
    CString m_strInfo;
    int m_bBusy = 0;
    int m_nGoPage = 0;

    void Layout(int right);

protected:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    LRESULT OnSetCursor(WPARAM, LPARAM);
    LRESULT OnGo(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    DECLARE_MESSAGE_MAP()

private:
    void ChoosePage(int page);
};
