#include "shell/MainView.h"

namespace {
CMainView* g_pMainView = nullptr;
} // namespace

BEGIN_MESSAGE_MAP(CMainView, CWnd)
END_MESSAGE_MAP()

CMainView::CMainView() = default;

CMainView::~CMainView()
{
    if (g_pMainView == this) g_pMainView = nullptr;
    DestroyWindow();
}

CMainView* CMainView::GetMainView() { return g_pMainView; }

BOOL CMainView::Create(CWnd* pFrame, const RECT& rect, UINT nID)
{
    if (!CreateWnd(pFrame, rect)) return FALSE;
    SetDlgCtrlID(nID);
    g_pMainView = this;
    return TRUE;
}

void CMainView::ShowStartPage() {}
