// The thin header strip at the top of the docked positions panel: its title
// and two small buttons that ask the trade pane manager to float or dock the
// pane, or to close it.
#pragma once

#include "widgets/SkinControls.h"
#include "win/Gdi.h"
#include "win/Window.h"

constexpr UINT IDD_INDENT_TOP = 272;
constexpr UINT WM_INDENTTOP_FLOAT = 0x785;
constexpr UINT WM_INDENTTOP_CLOSE = 0x786;

class CDlgIndent;

class CDlgIndentTop : public CWnd
{
public:
    CDlgIndentTop();
    ~CDlgIndentTop() override;

    // A child of the panel (262 x 26 dialog units), hidden until laid out.
    BOOL Create(CWnd* parent);
    BOOL OnInitDialog();
    void ApplySkin();
    void SkinButton(CSkinButton& button, bool white);

    CSkinButton m_btnFloat; // 20002, "△"
    CSkinButton m_btnClose; // 20003, "×"
    CBitmap m_bmpButton;
    // The drawing bitmap of the float button: 20 docked, 21 floating.
    int m_nFloatBitmap = 20;
    int m_nCloseBitmap = 20;

protected:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnLButtonDblClk(UINT flags, CPoint point);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return TRUE; }
    LRESULT OnFloatButton(WPARAM, LPARAM);
    LRESULT OnCloseButton(WPARAM, LPARAM);
    LRESULT OnDataUpdate(WPARAM code, LPARAM lParam);
    void DrawTitle(CDC* dc, const CRect& rc);
    DECLARE_MESSAGE_MAP()
};
