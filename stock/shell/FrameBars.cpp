/*
 * Creates the windows of the frame's bars with their starting heights and control ids, and gives
 * CFrameBarBase a buffered paint that fills the bar with the colour of its m_nColorRole.
 */
#include "shell/FrameBars.h"

#include "core/ColorManager.h"
#include "widgets/MemDCLy.h"

BEGIN_MESSAGE_MAP(CFrameBarBase, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CFrameBarBase::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, CColorManager::GetInstance()->GetColor(m_nColorRole));
}

BOOL CZQStatusBar::Create(CWnd* parent, DWORD style, UINT nID)
{
    // Of the style, just the bit 0x10000000 counts; it becomes the last creation argument.
    if (!CreateWnd(parent, CRect(0, 0, 10, GetBarHeight()), u"", (style & 0x10000000) != 0)) return FALSE;
    SetDlgCtrlID(nID);
    return TRUE;
}

BOOL CZQStatusBar::Init() { return GetSafeHwnd() != nullptr; }

BOOL CZQToolBar::CreateBar(CWnd* parent)
{
    if (!CreateWnd(parent, CRect(0, 0, 10, 30))) return FALSE;
    SetDlgCtrlID(AFX_IDW_TOOLBAR + 1);
    return TRUE;
}

BOOL CTitlBar::Create(CWnd* parent) { return CreateWnd(parent, CRect(0, 0, 10, 32)); }
