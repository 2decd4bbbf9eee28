#include "orders/DlgWaiting.h"
#include "orders/TradeDialogHolder.h"

#include "widgets/MemDCLy.h"
#include "win/AppFolder.h"

#include <QImage>

BEGIN_MESSAGE_MAP(CDlgWaiting, CDialog)
ON_WM_PAINT()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()

namespace {
const DialogTemplate kWaitingTemplate{IDD_WAITING, 54, 54, u"", 8, false, {}};
RAVN5_DIALOG_TEMPLATE(kWaitingTemplate);
CTradeDialogHolder<CDlgWaiting> g_waitBox(IDD_WAITING);
} // namespace

CDlgWaiting::CDlgWaiting(CWnd* pParent) : CDialog(IDD_WAITING, pParent), m_pGif(std::make_unique<CGifImage>()) {}

CDlgWaiting::~CDlgWaiting() { m_pGif->Release(); }

BOOL CDlgWaiting::OnInitDialog()
{
    CDialog::OnInitDialog();
    MoveWindow(0, 0, 80, 80, FALSE);
    m_pGif->Create(this, 0, 0, 80, 80);
    m_pGif->LoadImageFile(GetAppFolder() + u"img/loading.gif");
    if (m_pGif->GetSafeHwnd()) m_pGif->MoveWindow(0, 0, 80, 80);
    return TRUE;
}

void CDlgWaiting::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    // The image window covers the box; without the image a plain square.
    mem.FillSolidRect(&rc, 0xFFFFFF);
}

CDlgWaiting* GetWaitBox() { return g_waitBox.Get(); }

CDlgWaiting* FindWaitBox() { return g_waitBox.Find(); }

void ShowWaitBox(bool show, CWnd* owner)
{
    CDlgWaiting* box = show ? GetWaitBox() : FindWaitBox();
    if (!box) return;
    if (show) {
        if (owner && owner->GetSafeHwnd()) {
            CRect around, own;
            owner->GetWindowRect(&around);
            box->GetWindowRect(&own);
            box->MoveWindow(around.left + (around.Width() - own.Width()) / 2,
                            around.top + (around.Height() - own.Height()) / 2, own.Width(), own.Height(), FALSE);
        }
        box->ShowWindow(SW_SHOW);
    } else {
        box->ShowWindow(SW_HIDE);
    }
}

void DestroyWaitBox() { g_waitBox.Destroy(); }
