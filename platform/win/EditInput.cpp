// Routed input of the edit line: keys and characters go through the edit's
// window procedure before they are typed, as the platform's edit controls
// let a subclass filter them; the default processing then types them.
#include "win/ControlMessages.h"
#include "win/Dialog.h"
#include "win/GdiImpl.h"
#include "win/KeyState.h"
#include "win/QtString.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Turns key and focus events of the edit's line widget into window messages and does the editing
// those messages ask for. An event filter on the QLineEdit sends WM_KEYDOWN, WM_CHAR and WM_KEYUP
// to the edit's window and withholds the key events from the widget. WindowProc offers each
// message to the message map first; what the map leaves goes to DefEditProc, which edits the
// widget. Text changes come back to the window as OCM_COMMAND with EN_CHANGE.
class EditRouter : public QObject
{
public:
    EditRouter(QObject* parent, HWND hWnd) : QObject(parent), m_hWnd(hWnd) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            NoteKeyModifiers(k->modifiers());
            const UINT vk = VirtualKeyOfQtKey(k->key());
            // A handler may destroy the edit during a send, and the filter goes with its parent
            // widget, so the rest works from this local copy and not from the member.
            const HWND h = m_hWnd;
            if (vk) ::SendMessageW(h, WM_KEYDOWN, vk, MAKELPARAM(k->isAutoRepeat() ? 2 : 1, 0));
            const QString text = k->text();
            const bool ctrl = k->modifiers() & Qt::ControlModifier;
            for (QChar c : text) {
                if (!IsWindow(h)) break;
                const char16_t u = c.unicode();
                // Ctrl+V carries the text 0x16 and is dropped here, so it acts through WM_KEYDOWN
                // alone.
                if ((u >= 0x20 && u != 0x7F && !ctrl) || u == VK_BACK || u == VK_TAB || u == VK_RETURN ||
                    u == VK_ESCAPE)
                    ::SendMessageW(h, WM_CHAR, u, 1);
            }
            // Stops the event here; otherwise the widget would type the character a second time.
            return true;
        }
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(e);
            NoteKeyModifiers(k->modifiers());
            if (const UINT vk = VirtualKeyOfQtKey(k->key())) ::SendMessageW(m_hWnd, WM_KEYUP, vk, MAKELPARAM(1, 0));
            return true;
        }
        // Accepting makes Qt deliver the key as a KeyPress instead of firing a matching shortcut.
        case QEvent::ShortcutOverride:
            // Every key is the edit's own while it has the focus.
            e->accept();
            return true;
        case QEvent::FocusIn: ::SendMessageW(m_hWnd, WM_SETFOCUS, 0, 0); return false;
        case QEvent::FocusOut: ::SendMessageW(m_hWnd, WM_KILLFOCUS, 0, 0); return false;
        default: return false;
        }
    }

private:
    HWND m_hWnd;
};

} // namespace

// Call once per widget: a second call would report each focus event and text change twice.
void CEdit::AttachRouting()
{
    auto* e = qobject_cast<QLineEdit*>(GetWidget());
    if (!e) return;
    const HWND h = m_hWnd;
    e->installEventFilter(new EditRouter(e, h));
    const UINT id = static_cast<UINT>(GetDlgCtrlID());
    // textChanged also fires for text the program sets, so a handler that changes the text on
    // EN_CHANGE is entered again.
    QObject::connect(e, &QLineEdit::textChanged, e, [h, id] {
        ::SendMessageW(h, OCM_COMMAND, MAKEWPARAM(static_cast<int>(id), static_cast<int>(EN_CHANGE)),
                       reinterpret_cast<LPARAM>(h));
    });
}

LRESULT CEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT r = 0;
    if (DispatchFromMap(message, wParam, lParam, r)) return r;
    return DefEditProc(message, wParam, lParam);
}

LRESULT CEdit::DefEditProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* e = qobject_cast<QLineEdit*>(GetWidget());
    if (!e) return CWnd::DefWindowProc(message, wParam, lParam);
    const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    switch (message) {
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_LEFT: ctrl ? e->cursorWordBackward(shift) : e->cursorBackward(shift); break;
        case VK_RIGHT: ctrl ? e->cursorWordForward(shift) : e->cursorForward(shift); break;
        case VK_HOME: e->home(shift); break;
        case VK_END: e->end(shift); break;
        case VK_DELETE: e->del(); break;
        case VK_INSERT:
            if (ctrl) e->copy();
            if (shift) e->paste();
            break;
        case 'A':
            if (ctrl) e->selectAll();
            break;
        case 'C':
            if (ctrl) e->copy();
            break;
        case 'X':
            if (ctrl) e->cut();
            break;
        case 'V':
            if (ctrl) e->paste();
            break;
        case 'Z':
            if (ctrl) e->undo();
            break;
        default: break;
        }
        return 0;
    case WM_CHAR:
    case WM_IME_CHAR:
        // Backspace is handled here and not under WM_KEYDOWN, so one press deletes once. Tab,
        // Return and Escape are below 0x20 and type nothing.
        if (wParam == VK_BACK) {
            e->backspace();
        } else if (wParam >= 0x20 && wParam != 0x7F) {
            if (m_dwStyle & ES_NUMBER && (wParam < '0' || wParam > '9')) return 0;
            e->insert(QString(QChar(static_cast<char16_t>(wParam))));
        }
        return 0;
    case WM_PASTE: e->paste(); return 0;
    case WM_COPY: e->copy(); return 0;
    case WM_CUT: e->cut(); return 0;
    case WM_SETFONT: {
        LOGFONT lf{};
        // A null handle, or an object that does not fill a whole LOGFONT, leaves the font as it
        // was.
        if (wParam && ::GetObject(reinterpret_cast<HGDIOBJ>(wParam), sizeof(LOGFONT), &lf) == sizeof(LOGFONT))
            e->setFont(gdi::MakeFont(lf));
        return 0;
    }
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

void CEdit::GetSel(int& start, int& end) const
{
    start = end = 0;
    auto* e = qobject_cast<QLineEdit*>(GetWidget());
    if (!e) return;
    if (e->hasSelectedText()) {
        // With "ell" selected in "hello" this gives 1 and 4: the end is one past the last selected
        // character.
        start = e->selectionStart();
        end = start + static_cast<int>(e->selectedText().size());
    } else {
        start = end = e->cursorPosition();
    }
}

BOOL CEdit::ModifyStyle(DWORD remove, DWORD add)
{
    const DWORD before = m_dwStyle;
    // Removal comes first, so a bit in both masks ends up set: 0x2080 with 0x2000 removed and
    // 0x0020 added gives 0x00A0.
    m_dwStyle = (m_dwStyle & ~remove) | add;
    ApplyStyle();
    return before != m_dwStyle;
}
