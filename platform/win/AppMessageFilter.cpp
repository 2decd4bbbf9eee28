#include "win/AppMessageFilter.h"

#include "win/Window.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <cstring>

CWnd* CWndFromWidget(QWidget* widget); // Window.cpp

namespace {

// Stays: the keyboard's lock state, the machine's rather than the program's.
std::atomic<bool> g_numLock{true};

struct tagScanKey
{
    UINT vk;
    UINT scan;
    bool extended;
    const char16_t* name;
};

// Set-1 scan codes of the keys the program names or tells apart.
constexpr tagScanKey kScanKeys[] = {
    {VK_RETURN, 0x1C, false, u"Enter"},  {VK_ESCAPE, 0x01, false, u"Esc"},   {VK_PRIOR, 0x49, true, u"Page Up"},
    {VK_NEXT, 0x51, true, u"Page Down"}, {VK_END, 0x4F, true, u"End"},       {VK_HOME, 0x47, true, u"Home"},
    {VK_LEFT, 0x4B, true, u"Left"},      {VK_UP, 0x48, true, u"Up"},         {VK_RIGHT, 0x4D, true, u"Right"},
    {VK_DOWN, 0x50, true, u"Down"},      {VK_INSERT, 0x52, true, u"Insert"}, {VK_DELETE, 0x53, true, u"Delete"},
    {VK_SPACE, 0x39, false, u"Space"},   {VK_TAB, 0x0F, false, u"Tab"},      {VK_BACK, 0x0E, false, u"Backspace"},
};

// Keypad keys with Num Lock on: the scan codes of the navigation keys without
// the extended bit.
constexpr UINT kKeypadDigitScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};

// Scan codes of the letters A to Z on the keyboard's standard layout.
constexpr UINT kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                  0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

UINT ScanOfPlainKey(UINT vk)
{
    if (vk == '0') return 0x0B;
    if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
    if (vk >= 'A' && vk <= 'Z') return kLetterScan[vk - 'A'];
    if (vk >= VK_F1 && vk < VK_F1 + 10) return 0x3B + (vk - VK_F1);
    if (vk == VK_F1 + 10) return 0x57;
    if (vk == VK_F12) return 0x58;
    if (vk == VK_SHIFT) return 0x2A;
    if (vk == VK_CONTROL) return 0x1D;
    if (vk == VK_MENU) return 0x38;
    return 0;
}

UINT QtModifierVk(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<UINT>(key);
    return VirtualKeyOfQtKey(key);
}

class AppMessageFilter : public QObject
{
public:
    AppPreTranslateFn m_fn = nullptr;

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (!m_fn) return false;
        const QEvent::Type t = e->type();
        if (t != QEvent::KeyPress && t != QEvent::ShortcutOverride && t != QEvent::MouseButtonPress &&
            t != QEvent::MouseButtonDblClick)
            return false;
        auto* widget = qobject_cast<QWidget*>(obj);
        if (!widget) return false;
        // An event that a child left is offered to its parents as the same
        // object: translate it once.
        const quint64 stamp = static_cast<QInputEvent*>(e)->timestamp();
        if (e == m_pLast && t == m_lastType && stamp == m_lastStamp && m_pLastReceiver && widget != m_pLastReceiver &&
            widget->isAncestorOf(m_pLastReceiver)) {
            m_pLastReceiver = widget;
            return m_bLastResult;
        }
        // A key press is first offered to the window's shortcuts (the frame's
        // accelerators), which take it when they know it: the pre-translation
        // runs before them, as the message loop offers a key before the
        // accelerators. The key press that follows is not translated again;
        // a swallowed key keeps the shortcuts from it and is swallowed too.
        if (t == QEvent::KeyPress || t == QEvent::ShortcutOverride) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (t == QEvent::KeyPress && m_bOverridePending && k->key() == m_overrideKey &&
                k->modifiers() == m_overrideMods && stamp == m_overrideStamp) {
                m_bOverridePending = false;
                m_pLast = e;
                m_lastType = t;
                m_lastStamp = stamp;
                m_pLastReceiver = widget;
                m_bLastResult = m_bOverrideResult;
                return m_bLastResult;
            }
            m_bOverridePending = false;
        }
        m_pLast = e;
        m_lastType = t;
        m_lastStamp = stamp;
        m_pLastReceiver = widget;
        m_bLastResult = false;
        MSG msg{};
        CWnd* wnd = nullptr;
        for (QWidget* w = widget; w && !wnd; w = w->parentWidget()) wnd = CWndFromWidget(w);
        msg.hwnd = wnd ? wnd->GetSafeHwnd() : nullptr;
        if (t == QEvent::KeyPress || t == QEvent::ShortcutOverride) {
            auto* k = static_cast<QKeyEvent*>(e);
            NoteKeyModifiers(k->modifiers());
            const bool keypad = (k->modifiers() & Qt::KeypadModifier) != 0;
            UINT vk = QtModifierVk(k->key());
            if (keypad && k->key() >= Qt::Key_0 && k->key() <= Qt::Key_9) {
                vk = VK_NUMPAD0 + static_cast<UINT>(k->key() - Qt::Key_0);
                g_numLock = true;
            } else if (keypad && vk >= VK_PRIOR && vk <= VK_DOWN) {
                g_numLock = false;
            }
            if (!vk) return false;
            const bool alt = (k->modifiers() & Qt::AltModifier) != 0;
            msg.message = (alt || vk == VK_F10) ? WM_SYSKEYDOWN : WM_KEYDOWN;
            msg.wParam = vk;
            msg.lParam = KeyMessageLParam(vk, keypad);
            if (alt) msg.lParam |= static_cast<LPARAM>(1) << 29;
        } else {
            auto* m = static_cast<QMouseEvent*>(e);
            NoteKeyModifiers(m->modifiers());
            if (t == QEvent::MouseButtonDblClick && m->button() == Qt::LeftButton)
                msg.message = WM_LBUTTONDBLCLK;
            else if (t == QEvent::MouseButtonPress && m->button() == Qt::RightButton)
                msg.message = WM_RBUTTONDOWN;
            else if (t == QEvent::MouseButtonPress && m->button() == Qt::LeftButton)
                msg.message = WM_LBUTTONDOWN;
            else
                return false;
            QPoint p = m->position().toPoint();
            if (wnd && wnd->GetWidget() && wnd->GetWidget() != widget) p = widget->mapTo(wnd->GetWidget(), p);
            msg.lParam = MAKELPARAM(p.x(), p.y());
            const QPoint g = m->globalPosition().toPoint();
            msg.pt = POINT{g.x(), g.y()};
        }
        QPointer<QObject> alive(obj);
        m_bLastResult = m_fn(&msg) != FALSE;
        // The record may be gone with the event's receiver; keep nothing.
        if (!alive) m_pLast = nullptr;
        if (t == QEvent::ShortcutOverride) {
            auto* k = static_cast<QKeyEvent*>(e);
            m_bOverridePending = true;
            m_overrideKey = k->key();
            m_overrideMods = k->modifiers();
            m_overrideStamp = stamp;
            m_bOverrideResult = m_bLastResult;
            // Accepted, the override keeps the shortcuts from the key.
            if (m_bLastResult) e->accept();
        }
        return m_bLastResult;
    }

private:
    QEvent* m_pLast = nullptr;
    QEvent::Type m_lastType = QEvent::None;
    quint64 m_lastStamp = 0;
    QPointer<QWidget> m_pLastReceiver;
    bool m_bLastResult = false;
    // The key whose shortcut override was translated, awaiting its press.
    bool m_bOverridePending = false;
    int m_overrideKey = 0;
    Qt::KeyboardModifiers m_overrideMods;
    quint64 m_overrideStamp = 0;
    bool m_bOverrideResult = false;
};

// Stays: the toolkit's one event filter, installed with the application object.
AppMessageFilter* g_filter = nullptr;

} // namespace

void SetAppPreTranslate(AppPreTranslateFn fn)
{
    if (!qApp) return;
    if (!g_filter) {
        g_filter = new AppMessageFilter;
        g_filter->setParent(qApp);
        qApp->installEventFilter(g_filter);
    }
    g_filter->m_fn = fn;
}

LPARAM KeyMessageLParam(UINT vk, bool keypad)
{
    UINT scan = 0;
    bool ext = false;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        scan = kKeypadDigitScan[vk - VK_NUMPAD0];
    } else {
        for (const tagScanKey& s : kScanKeys)
            if (s.vk == vk) {
                scan = s.scan;
                ext = s.extended;
            }
        if (!scan) scan = ScanOfPlainKey(vk);
        // The keypad's Enter is the extended Enter; its navigation keys are
        // the plain ones.
        if (keypad) ext = vk == VK_RETURN;
    }
    // Every key the keyboard reports has a scan code; only a message the
    // program makes itself has none.
    if (!scan) scan = 0x7F;
    LPARAM l = 1 | static_cast<LPARAM>(scan & 0xFF) << 16;
    if (ext) l |= static_cast<LPARAM>(1) << 24;
    return l;
}

int GetKeyNameTextW(LPARAM lParam, LPWSTR buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    const UINT scan = static_cast<UINT>((lParam >> 16) & 0xFF);
    const bool ext = ((lParam >> 24) & 1) != 0;
    const char16_t* name = nullptr;
    for (const tagScanKey& s : kScanKeys)
        if (s.scan == scan && s.extended == ext) name = s.name;
    char16_t digit[6] = u"Num 0";
    if (!name && !ext)
        for (int d = 0; d < 10; ++d)
            if (kKeypadDigitScan[d] == scan) {
                digit[4] = static_cast<char16_t>(u'0' + d);
                name = digit;
            }
    if (!name && ext && scan == 0x1C) name = u"Num Enter";
    if (!name) return 0;
    int n = 0;
    while (name[n] && n < size - 1) {
        buffer[n] = name[n];
        ++n;
    }
    buffer[n] = 0;
    return n;
}

namespace {
constexpr const char* kTextInputProperty = "ravn5TextInput";
} // namespace

bool IsTextInputFocused()
{
    QWidget* f = QApplication::focusWidget();
    return f &&
        (qobject_cast<QLineEdit*>(f) || qobject_cast<QTextEdit*>(f) || qobject_cast<QPlainTextEdit*>(f) ||
         qobject_cast<QAbstractSpinBox*>(f) || f->property(kTextInputProperty).toBool());
}

void MarkTextInputWindow(CWnd* pWnd)
{
    if (QWidget* w = pWnd ? pWnd->GetWidget() : nullptr) w->setProperty(kTextInputProperty, true);
}

void NoteNumLock(bool on) { g_numLock = on; }
bool IsNumLockOn() { return g_numLock.load(); }
