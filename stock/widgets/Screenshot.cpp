/*
 * Lets the user cut a rectangle out of a frozen picture and, separately, pick a day. The capture
 * window keeps two memory DCs of one picture, plain and darkened; painting lays down the dark one
 * and copies the plain one back inside m_rcSelection, which the mouse messages rewrite.
 * CopySelection reads that same rectangle from the plain DC, so window, picture and selection must
 * keep one scale and one origin. TakeSnapshot copies first and ends the window afterwards, because
 * the pixels belong to the capture object. The day dialog shares nothing with the capture and
 * takes its starting day from a replaceable clock.
 */
#include "widgets/Screenshot.h"

#include "core/LangPublic.h"
#include "widgets/MemDCLy.h"
#include "win/PopupWindow.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdlib>
#include <ctime>

// ---- capture window -------------------------------------------------------------

namespace {
constexpr UINT kTextCaptureHint = 79609;
// How far the pointer goes with the button held before a new selection
// starts: a hand's double-click wobbles by a pixel or two.
constexpr int kDragStart = 3;
} // namespace

BOOL CScreenCaptureWnd::Create(bool show)
{
    CBitmap picture;
    if (!GrabScreen(picture)) return FALSE;
    return CreateFromBitmap(picture, show);
}

BOOL CScreenCaptureWnd::CreateFromBitmap(CBitmap& picture, bool show)
{
    // A second call while the window lives is refused, so the DCs and the saved old bitmaps are
    // not overwritten under it.
    if (m_hWnd || !picture.GetImage()) return FALSE;
    m_bmpPicture.CreateFromImage(*picture.GetImage());
    m_dcPicture.CreateCompatibleDC(nullptr);
    m_pOldBitmap = m_dcPicture.SelectObject(&m_bmpPicture);
    QImage dimmed = picture.GetImage()->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // The painter works on a separate image, so the plain picture keeps its brightness. Black
        // at alpha 120 leaves 135/255 of each channel: 200 becomes about 106. The inner block ends
        // the painter before the image is handed on.
        QPainter p(&dimmed);
        p.fillRect(dimmed.rect(), QColor(0, 0, 0, 120));
    }
    m_bmpDimmed.CreateFromImage(dimmed);
    m_dcDimmed.CreateCompatibleDC(nullptr);
    m_pOldDimmed = m_dcDimmed.SelectObject(&m_bmpDimmed);
    BITMAP bm{};
    m_bmpPicture.GetBitmap(&bm);
    if (!CreateWnd(nullptr, CRect(0, 0, bm.bmWidth, bm.bmHeight), u"", false)) return FALSE;
    // Qt hides a visible widget when its window flags change, so they are set here, before the
    // window is first shown.
    GetWidget()->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    GetWidget()->setCursor(Qt::CrossCursor);
    if (show) {
        // The keys go to the capture (Esc ends it) even where no window
        // manager hands the focus to a new window.
        GetWidget()->show();
        GetWidget()->activateWindow();
        GetWidget()->setFocus(Qt::OtherFocusReason);
    }
    return TRUE;
}

LRESULT CScreenCaptureWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message) {
    case WM_PAINT: {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        CMemDCLy mem(&dc, rc);
        // The dark picture covers the whole client area, which is why WM_ERASEBKGND can report the
        // background as done.
        mem.BitBlt(0, 0, rc.Width(), rc.Height(), &m_dcDimmed, 0, 0, SRCCOPY);
        if (m_rcSelection.IsRectEmpty()) {
            // How the capture is used, until a selection is dragged out.
            const CString hint = LoadLangText(kTextCaptureHint);
            CRect box(rc.Width() / 2 - 300, 40, rc.Width() / 2 + 300, 80);
            mem.FillSolidRect(&box, RGB(30, 30, 30));
            mem.SetBkMode(TRANSPARENT);
            mem.SetTextColor(RGB(255, 255, 255));
            mem.DrawText(hint, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        } else {
            mem.BitBlt(m_rcSelection.left, m_rcSelection.top, m_rcSelection.Width(), m_rcSelection.Height(),
                       &m_dcPicture, m_rcSelection.left, m_rcSelection.top, SRCCOPY);
            CPen pen(PS_SOLID, 1, RGB(30, 144, 255));
            CPen* op = mem.SelectObject(&pen);
            // Without the null brush, Rectangle would fill the selection and hide the bright part
            // just copied there.
            CGdiObject* ob = mem.SelectStockObject(NULL_BRUSH);
            mem.Rectangle(&m_rcSelection);
            // The pen is local to this branch and must be out of the DC before it is destroyed.
            if (ob) mem.SelectObject(ob);
            if (op) mem.SelectObject(op);
        }
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
        // A press only marks where a drag would start: the first click of the
        // double-click that saves must leave the selection as it stands.
        m_bSelecting = true;
        m_bDragged = false;
        m_ptStart = pt;
        // With the mouse captured, moves and the release still arrive when the pointer leaves the
        // window.
        SetCapture();
        return 0;
    case WM_MOUSEMOVE:
        // Once set, m_bDragged stays set until the next press, so the user can shrink a selection
        // to below the threshold. From (100,100), a move to (103,102) starts nothing; one to
        // (104,102) does.
        if (m_bSelecting && !m_bDragged)
            m_bDragged = std::abs(pt.x - m_ptStart.x) > kDragStart || std::abs(pt.y - m_ptStart.y) > kDragStart;
        if (m_bSelecting && m_bDragged) {
            // Sorting the corners lets the drag go in any direction: from (200,150) to (120,90)
            // gives (120,90,200,150). A drag along one line has no width or height, counts as
            // empty and brings the hint back.
            m_rcSelection = CRect(std::min(m_ptStart.x, pt.x), std::min(m_ptStart.y, pt.y), std::max(m_ptStart.x, pt.x),
                                  std::max(m_ptStart.y, pt.y));
            Invalidate(FALSE);
        }
        return 0;
    case WM_LBUTTONUP:
        if (m_bSelecting) {
            m_bSelecting = false;
            ReleaseCapture();
        }
        return 0;
    // TakeSnapshot sends this message straight to the window, so it ends this window and not the
    // program's message loop.
    case WM_QUIT: DestroyWindow(); return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

// ---- CScreenshot ----------------------------------------------------------------------

CScreenshot::~CScreenshot() = default;

std::unique_ptr<CBitmap> CScreenshot::CopySelection(CScreenCaptureWnd* capture)
{
    if (!capture) return nullptr;
    const CRect sel = capture->m_rcSelection;
    if (sel.IsRectEmpty()) return nullptr;
    CDC mem;
    mem.CreateCompatibleDC(capture->GetPictureDC());
    auto bmp = std::make_unique<CBitmap>();
    // The bitmap is made for the picture's DC, not for mem: in GDI a new memory DC holds a
    // monochrome bitmap, and a bitmap compatible with it would lose the colours.
    bmp->CreateCompatibleBitmap(capture->GetPictureDC(), sel.Width(), sel.Height());
    CBitmap* old = mem.SelectObject(bmp.get());
    mem.BitBlt(0, 0, sel.Width(), sel.Height(), capture->GetPictureDC(), sel.left, sel.top, SRCCOPY);
    // The bitmap leaves the DC before the caller gets it, as GDI does not let one bitmap be
    // selected into two DCs.
    if (old) mem.SelectObject(old);
    mem.DeleteDC();
    return bmp;
}

std::unique_ptr<CBitmap> CScreenshot::TakeSnapshot()
{
    if (!m_pCaptureWnd || !m_pCaptureWnd->GetSafeHwnd()) return nullptr;
    std::unique_ptr<CBitmap> copy = CopySelection(m_pCaptureWnd.get());
    // SendMessage returns only after the window has handled the message, so the window is gone
    // before reset frees its object.
    m_pCaptureWnd->SendMessage(WM_QUIT, 0, 0);
    m_pCaptureWnd.reset();
    return copy;
}

// ---- CSelectDayDlg -------------------------------------------------------------------------

namespace {
// The texts here are only initial ones: OnInitDialog replaces the title and both button texts from
// the language tables.
const DialogTemplate kSelectDayTemplate{IDD_SELECT_DAY,
                                        199,
                                        150,
                                        u"选择日期",
                                        8,
                                        true,
                                        {
                                            {IDC_MONTHCALENDAR, u"SysMonthCal32", 7, 7, 185, 100, 0, nullptr},
                                            {IDOK, u"DEFBUTTON", 83, 129, 50, 14, 0, u"确定"},
                                            {IDCANCEL, u"BUTTON", 142, 129, 50, 14, 0, u"取消"},
                                        }};
RAVN5_DIALOG_TEMPLATE(kSelectDayTemplate);
// Stays: a provider market data installs at start-up.
ServerClockFn g_serverClock = nullptr;
} // namespace

// Passing null goes back to the system clock. The dialog asks the clock once, as it opens.
void SetSelectDayClock(ServerClockFn clock) { g_serverClock = clock; }

CSelectDayDlg::CSelectDayDlg(CWnd* pParent) : CDialog(IDD_SELECT_DAY, pParent) {}

void CSelectDayDlg::DoDataExchange(CDataExchange* pDX)
{
    // The control is bound before its date is exchanged, as the second call works on the calendar
    // itself.
    DDX_Control(pDX, IDC_MONTHCALENDAR, m_calendar);
    DDX_MonthCalCtrl(pDX, IDC_MONTHCALENDAR, m_selDate);
}

BOOL CSelectDayDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(LoadLangText(6136));
    if (CWnd* ok = GetDlgItem(IDOK)) ok->SetWindowText(LoadLangText(4649));
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->SetWindowText(LoadLangText(2062));
    const std::time_t now = g_serverClock ? static_cast<std::time_t>(g_serverClock()) : std::time(nullptr);
    std::tm parts{};
    // The day is split in UTC, so near midnight it can differ from the user's own calendar day.
    // The C fields are offset: tm_year 100 means 2000 and tm_mon 0 means January, hence the
    // additions below.
    gmtime_r(&now, &parts);
    SYSTEMTIME day{};
    day.wYear = static_cast<WORD>(parts.tm_year + 1900);
    day.wMonth = static_cast<WORD>(parts.tm_mon + 1);
    day.wDay = static_cast<WORD>(parts.tm_mday);
    day.wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    m_calendar.SetCurSel(day);
    // The member is set along with the control, so it holds the day shown even before any further
    // data exchange.
    m_selDate = day;
    return TRUE;
}
