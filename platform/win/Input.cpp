/*
 * Translates the platform's cursor numbers into Qt shapes and applies them to the widget last
 * passed to NoteMouseWidget. A handle points at nothing: it is a shape number plus one, written by
 * FromShape and read back by CursorShapeOf. The noted widget and the message position are shared
 * by the whole process, so they must be noted before SetCursor and GetMessagePos are called.
 */
#include "win/Input.h"

#include <QCursor>
#include <QPointer>
#include <QWidget>

namespace {

// The QPointer becomes null when the widget is destroyed, and SetCursor then returns early.
QPointer<QWidget>& MouseWidget()
{
    static QPointer<QWidget> w;
    return w;
}

// Qt::ArrowCursor is 0, so without the added one its handle would equal a null handle.
HCURSOR FromShape(Qt::CursorShape shape) { return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(shape) + 1); }

} // namespace

void NoteMouseWidget(QWidget* widget) { MouseWidget() = widget; }

namespace {
DWORD g_messagePos = 0;
} // namespace

// Each coordinate keeps its low 16 bits: -5 is stored as 0xFFFB, so readers must take the words as
// signed.
void NoteMessagePos(int x, int y) { g_messagePos = MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)); }

DWORD GetMessagePos() { return g_messagePos; }

HCURSOR LoadCursor(HINSTANCE instance, LPCTSTR name)
{
    if (instance) return nullptr;
    switch (reinterpret_cast<uintptr_t>(name)) {
    case 32512: return FromShape(Qt::ArrowCursor);
    case 32513: return FromShape(Qt::IBeamCursor);
    case 32514: return FromShape(Qt::WaitCursor);
    case 32515: return FromShape(Qt::CrossCursor);
    case 32516: return FromShape(Qt::UpArrowCursor);
    case 32642: return FromShape(Qt::SizeFDiagCursor);
    case 32643: return FromShape(Qt::SizeBDiagCursor);
    case 32644: return FromShape(Qt::SizeHorCursor);
    case 32645: return FromShape(Qt::SizeVerCursor);
    case 32646: return FromShape(Qt::SizeAllCursor);
    case 32648: return FromShape(Qt::ForbiddenCursor);
    case 32649: return FromShape(Qt::PointingHandCursor);
    default: return nullptr;
    }
}

int CursorShapeOf(HCURSOR cursor)
{
    if (!cursor) return -1;
    const uintptr_t v = reinterpret_cast<uintptr_t>(cursor) - 1;
    return v <= static_cast<uintptr_t>(Qt::LastCursor) ? static_cast<int>(v) : -1;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    QWidget* w = MouseWidget().data();
    if (!w) return nullptr;
    const HCURSOR old = FromShape(w->cursor().shape());
    const int shape = CursorShapeOf(cursor);
    // A null cursor hides it, as on the platform.
    const Qt::CursorShape want = shape < 0 ? Qt::BlankCursor : static_cast<Qt::CursorShape>(shape);
    if (w->cursor().shape() != want) w->setCursor(want);
    return old;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme)
{
    if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT)) return FALSE;
    return IsWindow(tme->hwndTrack);
}
