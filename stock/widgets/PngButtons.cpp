/*
 * Paints PNG-faced buttons, check boxes and pictures, and turns mouse input into a message posted
 * to the parent or a link opened in the browser. The button handlers change the press, hover and
 * toggle fields and invalidate; the next paint picks the face from those fields. A picture window
 * shows what m_pPicture holds, so LoadImageFile has to succeed before Create. The GIF variant
 * decodes its frames while loading, then a timer message, caught by the OnMessage hook, replaces
 * m_pPicture frame by frame. Release drops the picture and its link, both on a reload and when the
 * window is destroyed.
 */
#include "widgets/PngButtons.h"

#include "core/ColorManager.h"

#include "widgets/MemDCLy.h"
#include "widgets/SkinDialog.h"
#include "win/Input.h"
#include "win/QtString.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QUrl>
#include <QWidget>

namespace {
// Lightens a colour for the hovered drop arrow. Each channel is capped at 255 so that it can't
// carry into its neighbour: the default fill's 205 becomes 255, the default frame's 155 becomes
// 205.
COLORREF Raise(COLORREF c)
{
    auto up = [](int v) { return v + 50 > 255 ? 255 : v + 50; };
    return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}
// Bounds the memory of a long animation, since each decoded frame is kept as a full 32-bit image;
// frames past the limit are not read.
constexpr int kMaxGifFrames = 1000;
} // namespace

// ---- CPngButtonEx ---------------------------------------------------------------------

// A button's window takes no double clicks: a person who clicks twice
// quickly means two clicks, so the second press is a press like the first.
BEGIN_MESSAGE_MAP(CPngButtonEx, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
RAVN5_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDown)
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()

CPngButtonEx::CPngButtonEx()
{
    m_brFrame.CreateSolidBrush(0x4C4C4C);
    m_font.CreateFont(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, CHINESEBIG5_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      PROOF_QUALITY, FF_SWISS, u"微软雅黑");
}

CPngButtonEx::~CPngButtonEx() = default;

// notifyMsg is the message OnLButtonUp later posts to the parent, with id as its wParam.
BOOL CPngButtonEx::Create(LPCTSTR text, const RECT& rect, CWnd* parent, UINT id, int notifyMsg)
{
    m_nNotifyMsg = notifyMsg;
    m_bPressed = 0;
    m_bHover = 0;
    if (!CreateWnd(parent, rect, text, true, id)) return FALSE;
    Invalidate();
    return TRUE;
}

void CPngButtonEx::EnableAndRefresh(BOOL enable)
{
    EnableWindow(enable);
    if (enable && GetWidget()) {
        // The cursor may already rest over the button: show it hovered at once.
        const QPoint local = GetWidget()->mapFromGlobal(QCursor::pos());
        // A resting cursor sends no move of its own, so one is posted and takes the normal hover
        // path in OnMouseMove.
        if (GetWidget()->rect().contains(local)) PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(local.x(), local.y()));
    }
    Invalidate();
}

// Needs the window, so it fails before Create. The time shown is ten times delayMs (500 gives 5000
// ms); zero or less passes -1, with which Qt works out the duration from the text's length.
BOOL CPngButtonEx::SetTooltipText(LPCTSTR text, int delayMs)
{
    if (!m_hWnd || !GetWidget()) return FALSE;
    m_strTip = text ? CString(text) : CString();
    m_bTip = true;
    GetWidget()->setToolTip(ToQString(m_strTip));
    GetWidget()->setToolTipDuration(delayMs > 0 ? delayMs * 10 : -1);
    return TRUE;
}

// The order sets the priority: disabled beats everything, and in toggle mode neither a press nor
// hover shows, only the toggled state.
int CPngButtonEx::FaceState() const
{
    if (!IsWindowEnabled()) return 3;
    if (m_bToggleMode) return m_bToggled ? 1 : 0;
    if (m_bPressed) return 1;
    return m_bHover ? 2 : 0;
}

void CPngButtonEx::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, m_bFramed && m_bPressed ? m_crPressedBack : m_crBack);
    if (m_bColorBlock) {
        // The block stops 12 px short of the right edge, the strip DrawDropArrow uses, plus a 3 px
        // margin: a 60 by 24 button gets a block from (3, 3) to (45, 21).
        CRect block(rc.left + 3, rc.top + 3, rc.right - 12 - 3, rc.bottom - 3);
        mem.FillSolidRect(&block, m_crBlock);
    } else {
        m_image.DrawPng(&mem, rc, FaceState());
    }
    if (m_bFramed) {
        CBrush* b = &m_brFrame;
        CRect f = rc;
        // A one-pixel frame in the frame brush's colour.
        mem.FillSolidRect(f.left, f.top, f.Width(), 1, b->m_color);
        mem.FillSolidRect(f.left, f.bottom - 1, f.Width(), 1, b->m_color);
        mem.FillSolidRect(f.left, f.top, 1, f.Height(), b->m_color);
        mem.FillSolidRect(f.right - 1, f.top, 1, f.Height(), b->m_color);
    }
    if (m_bDropArrow) DrawDropArrow(&mem, rc);
    if (!m_bColorBlock) DrawButtonText(&mem, rc, 0);
}

void CPngButtonEx::DrawDropArrow(CDC* dc, const CRect& rc)
{
    const COLORREF fill = m_bHover ? Raise(m_crArrowFill) : m_crArrowFill;
    const COLORREF frame = m_bHover ? Raise(m_crArrowFrame) : m_crArrowFrame;
    const int mid = (rc.top + rc.bottom) / 2;
    // A downward triangle, 8 px wide and 4 px high. In a 60 by 24 button mid is 12 and the corners
    // are (48, 10), (56, 10) and (52, 14).
    const POINT pts[3] = {{rc.right - 12, mid - 2}, {rc.right - 4, mid - 2}, {rc.right - 8, mid + 2}};
    CBrush b(fill);
    CPen p(PS_SOLID, 1, frame);
    CBrush* ob = dc->SelectObject(&b);
    CPen* op = dc->SelectObject(&p);
    dc->Polygon(pts, 3);
    // The old pen and brush go back before p and b leave scope, or the context would keep pointing
    // at destroyed objects.
    if (op) dc->SelectObject(op);
    if (ob) dc->SelectObject(ob);
}

void CPngButtonEx::DrawButtonText(CDC* dc, const CRect& rc, UINT)
{
    CString text;
    GetWindowText(text);
    if (text.IsEmpty()) return;
    dc->SetBkMode(TRANSPARENT);
    dc->SetBkColor(m_crTextBack);
    dc->SetTextColor(IsWindowEnabled() ? m_crText : m_crTextDisabled);
    CFont* old = dc->SelectObject(TextFont());
    CRect r = rc;
    // Keeps the text, centred or not, clear of the drop arrow's strip.
    if (m_bDropArrow) r.right -= 12;
    UINT format = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    if (m_bLeftAlign)
        r.left += 10;
    else
        format |= DT_CENTER;
    dc->DrawText(text, &r, format);
    if (old) dc->SelectObject(old);
}

void CPngButtonEx::OnLButtonDown(UINT, CPoint)
{
    if (!IsWindowEnabled()) return;
    SetFocus();
    m_bPressed = 1;
    Invalidate();
    // With the capture held, the release arrives here even when the mouse has left the button, so
    // the pressed face can be undone.
    SetCapture();
}

void CPngButtonEx::OnLButtonUp(UINT, CPoint point)
{
    // A release counts only after a press on this same button.
    if (!m_bPressed || !IsWindowEnabled()) return;
    ReleaseCapture();
    m_bPressed = 0;
    m_bToggled = !m_bToggled;
    CRect rc;
    GetClientRect(&rc);
    // Dragging off before letting go sends no notice. The message is posted, not sent, so the
    // parent acts on it after this handler has finished.
    if (rc.PtInRect(point) && GetParent())
        ::PostMessageW(GetParent()->GetSafeHwnd(), static_cast<UINT>(m_nNotifyMsg), static_cast<WPARAM>(GetDlgCtrlID()),
                       0);
    Invalidate();
}

void CPngButtonEx::OnMouseMove(UINT, CPoint point)
{
    if (!IsWindowEnabled()) return;
    TrackButtonHover(*this, m_bHover, point, m_bTip ? &m_strTip : nullptr);
}

LRESULT CPngButtonEx::OnMouseLeave(WPARAM, LPARAM)
{
    m_bHover = 0;
    Invalidate();
    return 0;
}

// ---- CPngCheckBox -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPngCheckBox, CPngButtonEx)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
RAVN5_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDown)
END_MESSAGE_MAP()

void CPngCheckBox::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, m_crBack);
    // Hover has no face here: the base's hover flag may change, but the picture stays the same.
    const int state = !IsWindowEnabled() ? 3 : (m_bChecked ? 1 : 0);
    m_image.DrawPng(&mem, rc, state);
    CString text;
    GetWindowText(text);
    if (text.IsEmpty()) return;
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(m_crText);
    CFont* old = mem.SelectObject(TextFont());
    CRect r = rc;
    // An offset inside the window places the text in a strip 23 px high, e.g. offset 30 in a 60 px
    // high box gives rows 30 to 53. The default -1 centres it over the whole box.
    if (m_nTextOffset >= 0 && m_nTextOffset < rc.Height())
        r = CRect(1, m_nTextOffset, rc.right - 1, m_nTextOffset + 23);
    mem.DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    if (old) mem.SelectObject(old);
}

void CPngCheckBox::OnLButtonDown(UINT flags, CPoint point)
{
    // The mark flips on the press, so it already has its new value when the parent receives the
    // notice that the base posts on release.
    m_bChecked = !m_bChecked;
    CPngButtonEx::OnLButtonDown(flags, point);
    Invalidate();
}

// ---- CSkinImage -------------------------------------------------------------------------------

bool OpenWebLink(const CString& url)
{
    // StrictMode rejects a malformed address instead of repairing it. A bare host name without a
    // scheme parses as a path, leaving scheme and host empty, and is refused too.
    const QUrl u(ToQString(url).trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || u.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(u);
}

BEGIN_MESSAGE_MAP(CSkinImage, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONUP()
ON_WM_DESTROY()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_SETCURSOR, OnSetCursor)
END_MESSAGE_MAP()

CSkinImage::CSkinImage() = default;

// Virtual calls made from a destructor stop at this class, so CSkinImage::Release runs here even
// for a GIF, whose frame list has already gone with its own members.
CSkinImage::~CSkinImage()
{
    if (m_hWnd)
        DestroyWindow();
    else
        Release();
}

// Release also empties m_strLink, so set the link after loading, and before Create, which chooses
// the cursor by it.
BOOL CSkinImage::LoadImageFile(LPCTSTR path)
{
    if (m_hWnd) DestroyWindow();
    Release();
    QImageReader reader(ToQString(CString(path ? path : u"")));
    QImage img = reader.read();
    if (img.isNull()) return FALSE;
    m_pPicture = std::make_unique<QImage>(std::move(img));
    return TRUE;
}

BOOL CSkinImage::Create(CWnd* parent, int x, int y, int width, int height)
{
    if (!m_pPicture || !parent || !parent->GetSafeHwnd() || m_hWnd) return FALSE;
    // Each side falls back to the picture's own size separately, without keeping proportions: a
    // 200 by 80 picture with width 100 and height 0 makes a 100 by 80 window.
    const int w = width > 0 ? width : m_pPicture->width();
    const int h = height > 0 ? height : m_pPicture->height();
    if (!CreateWnd(parent, CRect(x, y, x + w, y + h), u"", true)) return FALSE;
    if (!m_strLink.IsEmpty() && GetWidget()) GetWidget()->setCursor(Qt::PointingHandCursor);
    return TRUE;
}

void CSkinImage::Release()
{
    m_pPicture.reset();
    m_strLink.Empty();
}

LRESULT CSkinImage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The hook sees other messages first and swallows those it returns true for. Painting and
    // destruction bypass it, so a subclass can't block the drawing or the cleanup.
    if (message != WM_PAINT && message != WM_DESTROY && OnMessage(message, wParam, lParam)) return 0;
    return CWnd::WindowProc(message, wParam, lParam);
}

bool CSkinImage::OnMessage(UINT, WPARAM, LPARAM) { return false; }

void CSkinImage::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    if (!m_pPicture) return;
    if (QPainter* p = mem.GetPainter()) {
        p->setRenderHint(QPainter::SmoothPixmapTransform, true);
        p->drawImage(QRect(0, 0, rc.Width(), rc.Height()), *m_pPicture);
    }
}

LRESULT CSkinImage::OnSetCursor(WPARAM, LPARAM)
{
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    return 1;
}

void CSkinImage::OnLButtonUp(UINT, CPoint)
{
    if (!m_strLink.IsEmpty()) OpenWebLink(m_strLink);
}

// Release is virtual, so a live GIF window drops its frames here as well. Afterwards the picture
// must be loaded again before another Create.
void CSkinImage::OnDestroy() { Release(); }

// ---- CGifImage -----------------------------------------------------------------------------------

BOOL CGifImage::LoadImageFile(LPCTSTR path)
{
    if (m_hWnd) DestroyWindow();
    Release();
    QFile f(ToQString(CString(path ? path : u"")));
    // Files over 32 MiB are refused before being read into memory.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 32 * 1024 * 1024) return FALSE;
    const QByteArray bytes = f.readAll();
    tagGifDecoder d;
    if (!d.Open(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()))) return FALSE;
    // Frames decoded before the decoder stops are kept, so loading fails only when there were
    // none.
    while (static_cast<int>(m_frames.size()) < kMaxGifFrames && d.NextFrame() > 0) {
        if (!d.HasCanvas()) continue;
        QImage img(d.m_nWidth, d.m_nHeight, QImage::Format_ARGB32);
        for (int y = 0; y < d.m_nHeight; ++y)
            for (int x = 0; x < d.m_nWidth; ++x)
                img.setPixel(x, y, d.MaskAt(x, y) ? (0xFF000000u | d.PaletteAt(d.PixelAt(x, y))) : 0u);
        // Frame and delay are added as a pair, because OnMessage uses one index for both lists.
        m_frames.push_back(std::move(img));
        m_delays.push_back(d.m_nDelay);
    }
    if (m_frames.empty()) return FALSE;
    m_nFrameCount = static_cast<int>(m_frames.size());
    m_pPicture = std::make_unique<QImage>(m_frames[0]);
    return TRUE;
}

// Hides the base's Create, which is not virtual: called through a CSkinImage pointer, the base
// version would run and the animation would never start.
BOOL CGifImage::Create(CWnd* parent, int x, int y, int width, int height)
{
    if (!CSkinImage::Create(parent, x, y, width, height)) return FALSE;
    if (m_nFrameCount == 0) return FALSE;
    if (m_nFrameCount == 1) return TRUE;
    // Delays are in hundredths of a second and the timer takes milliseconds: 10 becomes 100 ms.
    SetTimer(1, static_cast<UINT>(m_delays[0] * 10));
    return TRUE;
}

void CGifImage::Release()
{
    if (m_hWnd) KillTimer(1);
    m_frames.clear();
    m_delays.clear();
    m_nFrame = 0;
    m_nFrameCount = 0;
    CSkinImage::Release();
}

bool CGifImage::OnMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (message != WM_TIMER || wParam != 1 || m_nFrameCount == 0) return false;
    // Wraps round for endless play: with three frames the index goes 0, 1, 2, 0.
    m_nFrame = (m_nFrame + 1) % m_nFrameCount;
    m_pPicture = std::make_unique<QImage>(m_frames[static_cast<size_t>(m_nFrame)]);
    // Setting timer 1 again replaces its interval, which lets each frame have its own delay.
    SetTimer(1, static_cast<UINT>(m_delays[static_cast<size_t>(m_nFrame)] * 10));
    Invalidate(FALSE);
    return true;
}

// The font is kept by pointer and must outlive the button; null falls back to m_font. The colours
// are read once, so a change of skin needs another call.
void CPngButtonEx::UseDialogLook(UINT png, CFont* font)
{
    CColorManager* cm = CColorManager::GetInstance();
    m_image.SetImage(png, 3, 1, u"png");
    m_pTextFont = font;
    m_crBack = cm->GetColor(48);
    m_crText = cm->GetColor(89);
    // A disabled button's text halfway between the text and the dialog's
    // ground: the fixed light grey reads as enabled on the dark skin.
    const auto half = [&](int shift) {
        // Averages one channel in place: text 214 over ground 16 gives 115. Working channel by
        // channel keeps sums from spilling into the next.
        return ((((m_crText >> shift) & 0xFF) + ((m_crBack >> shift) & 0xFF)) / 2) << shift;
    };
    m_crTextDisabled = half(0) | half(8) | half(16);
}
