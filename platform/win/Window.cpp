#include "win/Window.h"

#include "win/AppMessageFilter.h"
#include "win/Dialog.h"
#include "win/PaintTrace.h"
#include "win/Clock.h"
#include "win/WidgetOwner.h"
#include "win/ControlMessages.h"
#include "win/SysColorBroadcast.h"
#include "win/KeyState.h"
#include "win/QtString.h"
#include "win/Sync.h"
#include "win/Input.h"
#include "win/PlatformLog.h"
#include "win/PlacedTexts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <unordered_map>

// ---- message maps ---------------------------------------------------------

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

bool CCmdTarget::DispatchFromMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->nMessage; ++e) {
            if (e->nMessage != message) continue;
            // An ON_MESSAGE(WM_COMMAND) entry has no id range (0 to 0) and
            // takes every command; ON_COMMAND entries take their range.
            if (message == WM_COMMAND && (e->nIdFirst != 0 || e->nIdLast != 0)) {
                UINT id = LOWORD(wParam);
                if (id < e->nIdFirst || id > e->nIdLast) continue;
            }
            result = e->pfn(this, wParam, lParam);
            return true;
        }
        if (map->pfnGetBaseMap == nullptr) break;
    }
    return false;
}

// ---- handle registry ------------------------------------------------------

namespace {

// Stays: the layer's handle table, valid for windows of any context until they go.
std::mutex g_regLock;
std::unordered_map<HWND, CWnd*> g_windows;
uintptr_t g_nextHandle = 0x10000;
std::atomic<uint64_t> g_dropped{0};

CWnd* Lookup(HWND h)
{
    std::lock_guard<std::mutex> lock(g_regLock);
    auto it = g_windows.find(h);
    return it == g_windows.end() ? nullptr : it->second;
}

// Calls a window procedure; an exception never leaves it.
LRESULT SafeCall(CWnd* w, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return w->WindowProc(message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

struct SendState
{
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    LRESULT result = 0;
    void Finish(LRESULT r)
    {
        std::lock_guard<std::mutex> lock(m);
        if (done) return;
        done = true;
        result = r;
        cv.notify_all();
    }
};

const QEvent::Type kPostedType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kSentType = static_cast<QEvent::Type>(QEvent::registerEventType());

struct MessageEvent : QEvent
{
    MessageEvent(QEvent::Type t, HWND h, UINT m, WPARAM w, LPARAM l)
        : QEvent(t), hWnd(h), message(m), wParam(w), lParam(l)
    {}
    ~MessageEvent() override
    {
        // A sent message that was never handled (queue torn down) still releases its sender.
        if (state) state->Finish(0);
        // A payload whose receiver never saw it is freed here.
        if (deleter && !delivered) deleter(wParam, lParam);
    }
    HWND hWnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<SendState> state;
    PostedPayloadDeleter deleter = nullptr; // frees the payload when undelivered
    bool delivered = false;
};

class Dispatcher : public QObject
{
public:
    void customEvent(QEvent* e) override
    {
        if (e->type() != kPostedType && e->type() != kSentType) return;
        auto* m = static_cast<MessageEvent*>(e);
        CWnd* w = Lookup(m->hWnd);
        LRESULT r = 0;
        if (w) {
            m->delivered = true;
            r = SafeCall(w, m->message, m->wParam, m->lParam);
        } else if (e->type() == kPostedType) {
            ++g_dropped;
        }
        if (m->state) m->state->Finish(r);
    }
};

Dispatcher* TheDispatcher()
{
    static QPointer<Dispatcher> d;
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (!d && QCoreApplication::instance()) {
        d = new Dispatcher;
        d->moveToThread(QCoreApplication::instance()->thread());
        d->setParent(QCoreApplication::instance());
    }
    return d.data();
}

UINT MapQtKey(int key)
{
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) return static_cast<UINT>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Menu: return VK_APPS;
    default: return 0;
    }
}

WPARAM MouseFlags(Qt::MouseButtons b, Qt::KeyboardModifiers m)
{
    WPARAM f = 0;
    if (b & Qt::LeftButton) f |= MK_LBUTTON;
    if (b & Qt::RightButton) f |= MK_RBUTTON;
    if (b & Qt::MiddleButton) f |= MK_MBUTTON;
    if (m & Qt::ShiftModifier) f |= MK_SHIFT;
    if (m & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

} // namespace

UINT VirtualKeyOfQtKey(int qtKey) { return MapQtKey(qtKey); }

bool IsGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

uint64_t DroppedMessageCount() { return g_dropped.load(); }

void PumpMessages(int milliseconds)
{
    if (!IsGuiThread()) return;
    // A real span of time, whatever clock the program's deadlines read.
    const uint64_t end = RealTickCount64() + static_cast<uint64_t>(milliseconds < 0 ? 0 : milliseconds);
    // Between messages the thread sleeps until the next one or the end of
    // the span, as a message loop does: looking again and again would keep
    // a core busy that the threads and processes being waited for need.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (;;) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const uint64_t now = RealTickCount64();
        if (now >= end) return;
        wake.start(static_cast<int>(std::min<uint64_t>(end - now, 1000)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

// ---- the Qt widget behind a real window -----------------------------------

class WndWidget : public QWidget
{
    // The window that took the last press, for telling a double click from
    // two presses on two windows.
    static QPointer<QWidget>& LastPressed()
    {
        static QPointer<QWidget> widget;
        return widget;
    }

public:
    WndWidget(CWnd* owner, QWidget* parent) : QWidget(parent), m_owner(owner)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }
    CWnd* m_owner;
    int m_traceSerial = 0; // the window's number in the paint trace

protected:
    LRESULT Send(UINT m, WPARAM w, LPARAM l) { return m_owner ? SafeCall(m_owner, m, w, l) : 0; }

    void paintEvent(QPaintEvent* e) override
    {
        if (!m_owner) return;
        const int64_t begun = painttrace::On() ? painttrace::Now() : 0;
        QPainter p(this);
        CPaintingWindowScope painting(this, e->region());
        m_owner->SetPaintPainter(&p);
        const QRect r = e->rect();
        m_owner->m_rcPaint = CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
        CWnd* owner = m_owner;
        Send(WM_PAINT, 0, 0);
        if (m_owner != owner) return; // the window went during its paint
        owner->SetPaintPainter(nullptr);
        if (painttrace::On()) {
            p.end(); // what the window drew is in its backing store now
            painttrace::Paint(m_traceSerial, owner, begun);
        }
    }
    void resizeEvent(QResizeEvent*) override { Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(width(), height())); }
    void mousePressEvent(QMouseEvent* e) override
    {
        NoteMouseWidget(this); // SetCursor applies here
        NoteMessagePos(qRound(e->globalPosition().x()), qRound(e->globalPosition().y()));
        NoteKeyModifiers(e->modifiers());
        const QPoint p = e->position().toPoint();
        UINT m = e->button() == Qt::RightButton ? WM_RBUTTONDOWN
                                                : (e->button() == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN);
        LastPressed() = this;
        Send(m, MouseFlags(e->buttons(), e->modifiers()), MAKELPARAM(p.x(), p.y()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        NoteMouseWidget(this); // SetCursor applies here
        NoteMessagePos(qRound(e->globalPosition().x()), qRound(e->globalPosition().y()));
        NoteKeyModifiers(e->modifiers());
        const QPoint p = e->position().toPoint();
        UINT m = e->button() == Qt::RightButton ? WM_RBUTTONUP
                                                : (e->button() == Qt::MiddleButton ? WM_MBUTTONUP : WM_LBUTTONUP);
        Send(m, MouseFlags(e->buttons(), e->modifiers()), MAKELPARAM(p.x(), p.y()));
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        // The toolkit counts two quick presses at one place as a double
        // click even when the first went to a window that has gone since (a
        // box that closed and another opened where it stood): that second
        // press is a press of this window, as it is on Windows, or its button
        // would never be pushed.
        if (LastPressed() != this) return mousePressEvent(e);
        NoteMouseWidget(this); // SetCursor applies here
        NoteMessagePos(qRound(e->globalPosition().x()), qRound(e->globalPosition().y()));
        const QPoint p = e->position().toPoint();
        UINT m = e->button() == Qt::RightButton ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK;
        Send(m, MouseFlags(e->buttons(), e->modifiers()), MAKELPARAM(p.x(), p.y()));
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        NoteMouseWidget(this); // SetCursor applies here
        NoteMessagePos(qRound(e->globalPosition().x()), qRound(e->globalPosition().y()));
        const QPoint p = e->position().toPoint();
        Send(WM_MOUSEMOVE, MouseFlags(e->buttons(), e->modifiers()), MAKELPARAM(p.x(), p.y()));
    }
    void wheelEvent(QWheelEvent* e) override
    {
        const QPoint g = e->globalPosition().toPoint();
        WPARAM w = MAKEWPARAM(static_cast<int>(MouseFlags(e->buttons(), e->modifiers())), e->angleDelta().y());
        Send(WM_MOUSEWHEEL, w, MAKELPARAM(g.x(), g.y()));
    }
    void leaveEvent(QEvent*) override { Send(WM_MOUSELEAVE, 0, 0); }
    bool event(QEvent* e) override
    {
        // A top-level window hears that it became active or stopped being so.
        if ((e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) && isWindow())
            Send(WM_ACTIVATE, e->type() == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE, 0);
        // A window that a running modal dialog blocks cannot take the keys:
        // an activation that reaches it (a late one, or a window shown
        // meanwhile) hands the keyboard back to the dialog.
        if (e->type() == QEvent::WindowActivate && isWindow())
            if (QWidget* modal = QApplication::activeModalWidget();
                modal && modal != this && !modal->isAncestorOf(this) && modal->isVisible())
                modal->activateWindow();
        // A window that wants Tab (its dialog code says so) gets it as a key
        // instead of the focus moving on.
        if (e->type() == QEvent::KeyPress && m_owner) {
            auto* k = static_cast<QKeyEvent*>(e);
            NoteKeyModifiers(k->modifiers());
            if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
                (Send(WM_GETDLGCODE, 0, 0) & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) {
                keyPressEvent(k);
                return true;
            }
        }
        return QWidget::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        NoteKeyModifiers(e->modifiers());
        UINT vk = MapQtKey(e->key());
        // The lParam the keyboard gives the key (scan code, extended bit),
        // with its repeat count.
        if (vk) {
            LPARAM l = KeyMessageLParam(vk, (e->modifiers() & Qt::KeypadModifier) != 0);
            if (e->isAutoRepeat()) l = (l & ~static_cast<LPARAM>(0xFFFF)) | 2;
            Send(WM_KEYDOWN, vk, l);
        }
        const QString t = e->text();
        for (QChar c : t)
            if (c.unicode() >= 0x20 || c.unicode() == 0x0D || c.unicode() == 0x08 || c.unicode() == 0x1B)
                Send(WM_CHAR, c.unicode(), 1);
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        NoteKeyModifiers(e->modifiers());
        UINT vk = MapQtKey(e->key());
        if (vk) Send(WM_KEYUP, vk, MAKELPARAM(1, 0));
    }
    void focusInEvent(QFocusEvent*) override { Send(WM_SETFOCUS, 0, 0); }
    void focusOutEvent(QFocusEvent*) override { Send(WM_KILLFOCUS, 0, 0); }
    void closeEvent(QCloseEvent* e) override
    {
        // The program decides about closing through WM_CLOSE.
        e->ignore();
        Send(WM_CLOSE, 0, 0);
    }
};

// ---- timers -----------------------------------------------------------------

class WndTimerHost : public QObject
{
public:
    explicit WndTimerHost(CWnd* owner) : m_owner(owner) {}
    struct Entry
    {
        UINT_PTR id;
        TIMERPROC proc;
    };
    std::unordered_map<int, Entry> byQt;
    std::unordered_map<UINT_PTR, int> byId;

    void Start(UINT_PTR id, UINT elapse, TIMERPROC proc)
    {
        Stop(id);
        int q = startTimer(static_cast<int>(std::max<UINT>(elapse, 1)), Qt::PreciseTimer);
        if (q == 0) return;
        byQt[q] = Entry{id, proc};
        byId[id] = q;
    }
    bool Stop(UINT_PTR id)
    {
        auto it = byId.find(id);
        if (it == byId.end()) return false;
        killTimer(it->second);
        byQt.erase(it->second);
        byId.erase(it);
        return true;
    }
    void StopAll()
    {
        for (auto& [q, e] : byQt) killTimer(q);
        byQt.clear();
        byId.clear();
    }

protected:
    void timerEvent(QTimerEvent* e) override
    {
        auto it = byQt.find(e->timerId());
        if (it == byQt.end()) return;
        Entry entry = it->second;
        HWND h = m_owner->m_hWnd;
        if (entry.proc)
            entry.proc(h, WM_TIMER, entry.id, GetTickCount());
        else
            SafeCall(m_owner, WM_TIMER, entry.id, 0);
    }

private:
    CWnd* m_owner;
};

// ---- CWnd -------------------------------------------------------------------

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    if (m_hWnd) Teardown();
}

HWND CWnd::Register()
{
    std::lock_guard<std::mutex> lock(g_regLock);
    HWND h = reinterpret_cast<HWND>(g_nextHandle);
    g_nextHandle += 4;
    g_windows[h] = this;
    m_hWnd = h;
    return h;
}

CWnd* CWnd::FromHandle(HWND hWnd) { return Lookup(hWnd); }

BOOL CWnd::CreateMessageWindow()
{
    if (m_hWnd) return FALSE;
    Register();
    m_pTimers = new WndTimerHost(this);
    if (SafeCall(this, WM_CREATE, 0, 0) == -1) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

namespace {

bool RefuseWideCtrlId(UINT id)
{
    if (IsValidCtrlId(id)) return false;
    PlatformLogF(2, u"control id %u does not fit in 16 bits: refused", id);
    return true;
}

} // namespace

BOOL CWnd::SetDlgCtrlID(UINT id)
{
    if (RefuseWideCtrlId(id)) return FALSE;
    m_nDlgCtrlID = id;
    return TRUE;
}

BOOL CWnd::CreateWnd(CWnd* parent, const RECT& rect, LPCTSTR title, bool visible, UINT id)
{
    if (m_hWnd || !QCoreApplication::instance() || RefuseWideCtrlId(id)) return FALSE;
    QWidget* parentWidget = parent ? parent->m_pWidget : nullptr;
    auto* w = new WndWidget(this, parentWidget);
    m_pWidget = w;
    m_pParent = parent;
    if (parent) parent->m_children.push_back(this);
    m_nDlgCtrlID = id;
    m_strText = title ? CString(title) : CString();
    w->setWindowTitle(ToQString(m_strText));
    w->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    Register();
    m_pTimers = new WndTimerHost(this);
    if (SafeCall(this, WM_CREATE, 0, 0) == -1) {
        DestroyWindow();
        return FALSE;
    }
    if (visible) w->show();
    return TRUE;
}

BOOL CWnd::CreateOverWidget(CWnd* parent, QWidget* widget, const RECT& rect, UINT id, bool visible)
{
    if (m_hWnd || !widget || !parent || !parent->m_pWidget || RefuseWideCtrlId(id)) {
        delete widget;
        return FALSE;
    }
    widget->setParent(parent->m_pWidget);
    m_pWidget = widget;
    m_pParent = parent;
    m_nDlgCtrlID = id;
    parent->m_children.push_back(this);
    widget->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    Register();
    m_pTimers = new WndTimerHost(this);
    if (visible) widget->show();
    return TRUE;
}

CWnd* CWnd::SetParent(CWnd* parent)
{
    CWnd* old = m_pParent;
    if (!m_pWidget || parent == this || parent == old) return old;
    for (CWnd* p = parent; p; p = p->m_pParent)
        if (p == this) return old; // never under one of its own children
    if (old) {
        auto& sib = old->m_children;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    m_pParent = parent;
    if (parent) parent->m_children.push_back(this);
    const bool visible = m_pWidget->isVisible() || !m_pWidget->isHidden();
    const QRect geometry = m_pWidget->geometry();
    // The window kind goes with the parent: a child under a parent, a window
    // of its own without one (also when the toolkit already holds it under
    // that parent as an owned window).
    const Qt::WindowFlags kept = m_pWidget->windowFlags() & ~Qt::WindowType_Mask;
    m_pWidget->setParent(parent ? parent->m_pWidget : nullptr, parent ? kept : (kept | Qt::Window));
    m_pWidget->setGeometry(geometry);
    if (visible) m_pWidget->show();
    return old;
}

CWnd* CWnd::GetDlgItem(int id) const
{
    for (CWnd* c : m_children)
        if (static_cast<int>(c->m_nDlgCtrlID) == id) return c;
    return nullptr;
}

void CWnd::Teardown()
{
    // Children go first, as on the platform.
    std::vector<CWnd*> children;
    children.swap(m_children);
    for (CWnd* c : children) {
        c->m_pParent = nullptr;
        c->DestroyWindow();
    }
    // Then the windows it owns (a dialog over its owner, or one placed into
    // it as a child widget), as on the platform: their widgets hang under
    // this one, and Qt would delete them with it while their windows still
    // hold them.
    if (m_pWidget) {
        std::vector<HWND> owned;
        for (QWidget* under : m_pWidget->findChildren<QWidget*>()) {
            auto* w = dynamic_cast<WndWidget*>(under);
            if (w && w->m_owner && w->m_owner != this) owned.push_back(w->m_owner->m_hWnd);
        }
        // By handle: ending one owned window may end another.
        for (HWND h : owned)
            if (CWnd* w = Lookup(h)) w->DestroyWindow();
    }
    if (m_pParent) {
        auto& sib = m_pParent->m_children;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
        m_pParent = nullptr;
    }
    if (m_pTimers) {
        m_pTimers->StopAll();
        delete m_pTimers;
        m_pTimers = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(g_regLock);
        g_windows.erase(m_hWnd);
    }
    m_hWnd = nullptr;
    if (m_pWidget) {
        QWidget* w = m_pWidget;
        if (auto* ww = dynamic_cast<WndWidget*>(w)) ww->m_owner = nullptr;
        w->hide();
        // The widget may be inside one of its own event handlers right now.
        w->setParent(nullptr);
        w->deleteLater();
        m_pWidget = nullptr;
    }
    m_pPaintPainter = nullptr;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    SafeCall(this, WM_DESTROY, 0, 0);
    if (!m_hWnd) return TRUE; // destroyed from its own WM_DESTROY handler
    Teardown();
    PostNcDestroy();
    return TRUE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT r = 0;
    if (DispatchFromMap(message, wParam, lParam, r)) return r;
    return DefWindowProc(message, wParam, lParam);
}

POINT CWnd::ContextMenuPoint(LPARAM lParam) const
{
    if (lParam != -1) return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    CRect rc;
    GetWindowRect(&rc);
    return POINT{rc.left + rc.Width() / 2, rc.top + rc.Height() / 2};
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) DestroyWindow();
    // A child window without a context menu of its own leaves the request
    // to the window it lies in; so with the wheel that it leaves to its
    // default handling.
    if ((message == WM_CONTEXTMENU || message == WM_MOUSEWHEEL) && GetParent() &&
        !(GetWidget() && GetWidget()->isWindow()))
        return GetParent()->SendMessage(message, wParam, lParam);
    return 0;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

void RaiseWithOwned(QWidget* w)
{
    if (!w) return;
    w->raise();
    for (QObject* o : w->children()) {
        auto* owned = qobject_cast<QWidget*>(o);
        if (owned && owned->isWindow() && owned->isVisible() && owned->windowType() != Qt::Popup) RaiseWithOwned(owned);
    }
}

BOOL CWnd::ShowWindow(int cmd)
{
    if (!m_pWidget) return FALSE;
    bool was = m_pWidget->isVisible();
    const bool wasHidden = m_pWidget->isHidden();
    switch (cmd) {
    case SW_HIDE: m_pWidget->hide(); break;
    case SW_MINIMIZE: m_pWidget->showMinimized(); break;
    case SW_SHOWMAXIMIZED: m_pWidget->showMaximized(); break;
    case SW_RESTORE: m_pWidget->showNormal(); break;
    default: m_pWidget->show(); break;
    }
    // Showing a top-level window (not SW_SHOWNA) brings it in front, as it
    // does on the platform; without a window manager nothing else would.
    const bool inFront = cmd == SW_SHOW || cmd == SW_SHOWNORMAL || cmd == SW_RESTORE || cmd == SW_SHOWMAXIMIZED;
    if (m_pWidget->isWindow() && inFront) RaiseWithOwned(m_pWidget);
    // A dialog shown takes the keyboard, and one hidden gives it back.
    if (auto* dialog = dynamic_cast<CDialog*>(this); dialog && m_pWidget->isWindow()) {
        if (inFront)
            dialog->TakeFocus();
        else if (cmd == SW_HIDE && was)
            dialog->GiveFocusBack();
    }
    // The window hears that it was shown or hidden (WM_SHOWWINDOW, wParam
    // the new state), once per change.
    if (m_pWidget && wasHidden != m_pWidget->isHidden()) SendMessage(WM_SHOWWINDOW, wasHidden ? TRUE : FALSE, 0);
    return was ? TRUE : FALSE;
}

bool CWnd::IsWindowVisible() const { return m_pWidget && m_pWidget->isVisible(); }

void CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL repaint)
{
    if (!m_pWidget) return;
    m_pWidget->setGeometry(x, y, std::max(cx, 0), std::max(cy, 0));
    if (repaint) m_pWidget->update();
}

void CWnd::GetClientRect(LPRECT rect) const
{
    if (!rect) return;
    *rect = m_pWidget ? CRect(0, 0, m_pWidget->width(), m_pWidget->height()) : CRect();
}

void CWnd::GetWindowRect(LPRECT rect) const
{
    if (!rect) return;
    if (!m_pWidget) {
        *rect = CRect();
        return;
    }
    const QPoint g = m_pWidget->mapToGlobal(QPoint(0, 0));
    *rect = CRect(g.x(), g.y(), g.x() + m_pWidget->width(), g.y() + m_pWidget->height());
}

void CWnd::ClientToScreen(LPPOINT p) const
{
    if (!p || !m_pWidget) return;
    const QPoint g = m_pWidget->mapToGlobal(QPoint(p->x, p->y));
    p->x = g.x();
    p->y = g.y();
}

void CWnd::ScreenToClient(LPPOINT p) const
{
    if (!p || !m_pWidget) return;
    const QPoint l = m_pWidget->mapFromGlobal(QPoint(p->x, p->y));
    p->x = l.x();
    p->y = l.y();
}

void CWnd::Invalidate(BOOL)
{
    if (m_pWidget) m_pWidget->update();
}

void CWnd::InvalidateRect(LPCRECT rect, BOOL)
{
    if (!m_pWidget) return;
    if (!rect) {
        m_pWidget->update();
        return;
    }
    m_pWidget->update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
}

void CWnd::UpdateWindow()
{
    if (m_pWidget) m_pWidget->repaint();
}

CWnd* CWnd::SetFocus()
{
    QWidget* old = QApplication::focusWidget();
    if (m_pWidget) m_pWidget->setFocus(Qt::OtherFocusReason);
    auto* ow = dynamic_cast<WndWidget*>(old);
    return ow ? ow->m_owner : nullptr;
}

namespace {
CWnd* OwnerOf(QWidget* w)
{
    auto* ww = dynamic_cast<WndWidget*>(w);
    return ww ? ww->m_owner : nullptr;
}
} // namespace

CWnd* CWnd::SetCapture()
{
    CWnd* old = ::GetCapture();
    if (!m_pWidget) return old;
    if (old && old != this) SafeCall(old, WM_CAPTURECHANGED, 0, 0);
    m_pWidget->grabMouse();
    return old;
}

CWnd* WndFromWidget(QWidget* widget) { return OwnerOf(widget); }

CWnd* GetFocus() { return OwnerOf(QApplication::focusWidget()); }
CWnd* GetCapture() { return OwnerOf(QWidget::mouseGrabber()); }

bool HasFocusWithin(const CWnd* pWnd)
{
    QWidget* focus = QApplication::focusWidget();
    QWidget* w = pWnd ? pWnd->GetWidget() : nullptr;
    return focus && w && (focus == w || w->isAncestorOf(focus));
}

BOOL ReleaseCapture()
{
    QWidget* g = QWidget::mouseGrabber();
    if (!g) return TRUE;
    CWnd* owner = OwnerOf(g);
    g->releaseMouse();
    if (owner) SafeCall(owner, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

void CWnd::SetWindowText(LPCTSTR text)
{
    m_strText = text ? CString(text) : CString();
    if (m_pWidget) m_pWidget->setWindowTitle(ToQString(m_strText));
}

void CWnd::GetWindowText(CString& text) const { text = m_strText; }

BOOL CWnd::EnableWindow(BOOL enable)
{
    if (!m_pWidget) return FALSE;
    bool wasDisabled = !m_pWidget->isEnabled();
    m_pWidget->setEnabled(enable != 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL CWnd::IsWindowEnabled() const { return m_pWidget ? m_pWidget->isEnabled() : FALSE; }

// ---- free functions -----------------------------------------------------------

BOOL IsWindow(HWND hWnd) { return hWnd && Lookup(hWnd) ? TRUE : FALSE; }

void BroadcastSysColorChange()
{
    std::vector<HWND> handles;
    {
        std::lock_guard<std::mutex> lock(g_regLock);
        handles.reserve(g_windows.size());
        for (const auto& entry : g_windows) handles.push_back(entry.first);
    }
    // A window that goes while another one handles the change is skipped.
    for (HWND h : handles)
        if (IsWindow(h)) SendMessageW(h, WM_SYSCOLORCHANGE, 0, 0);
    for (HWND h : handles)
        if (CWnd* w = Lookup(h); w && w->GetWidget()) w->GetWidget()->update();
}

BOOL PostMessageW(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(hWnd)) return FALSE;
    Dispatcher* d = TheDispatcher();
    if (!d) return FALSE;
    QCoreApplication::postEvent(d, new MessageEvent(kPostedType, hWnd, message, wParam, lParam));
    return TRUE;
}

BOOL PostMessageOwned(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, PostedPayloadDeleter deleter)
{
    Dispatcher* d = IsWindow(hWnd) ? TheDispatcher() : nullptr;
    if (!d) {
        if (deleter) deleter(wParam, lParam);
        return FALSE;
    }
    auto* e = new MessageEvent(kPostedType, hWnd, message, wParam, lParam);
    e->deleter = deleter;
    QCoreApplication::postEvent(d, e);
    return TRUE;
}

LRESULT SendMessageW(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsGuiThread()) {
        CWnd* w = Lookup(hWnd);
        return w ? SafeCall(w, message, wParam, lParam) : 0;
    }
    if (!IsWindow(hWnd)) return 0;
    Dispatcher* d = TheDispatcher();
    if (!d) return 0;
    auto state = std::make_shared<SendState>();
    auto* e = new MessageEvent(kSentType, hWnd, message, wParam, lParam);
    e->state = state;
    QCoreApplication::postEvent(d, e);
    std::unique_lock<std::mutex> lock(state->m);
    state->cv.wait(lock, [&] { return state->done; });
    return state->result;
}

WindowHoldings CountWindowHoldings()
{
    WindowHoldings h;
    std::lock_guard<std::mutex> lock(g_regLock);
    h.windows = g_windows.size();
    for (const auto& [handle, w] : g_windows)
        if (w->m_pTimers) h.timers += w->m_pTimers->byId.size();
    return h;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    CWnd* w = Lookup(hWnd);
    if (!w || !w->m_pTimers) return 0;
    if (IsGuiThread()) {
        w->m_pTimers->Start(id, elapse, proc);
    } else {
        // Timers belong to the window's thread: queue the start there.
        QMetaObject::invokeMethod(
            TheDispatcher(),
            [hWnd, id, elapse, proc] {
                if (CWnd* ww = Lookup(hWnd))
                    if (ww->m_pTimers) ww->m_pTimers->Start(id, elapse, proc);
            },
            Qt::QueuedConnection);
    }
    return id;
}

BOOL KillTimer(HWND hWnd, UINT_PTR id)
{
    CWnd* w = Lookup(hWnd);
    if (!w || !w->m_pTimers) return FALSE;
    if (IsGuiThread()) return w->m_pTimers->Stop(id) ? TRUE : FALSE;
    QMetaObject::invokeMethod(
        TheDispatcher(),
        [hWnd, id] {
            if (CWnd* ww = Lookup(hWnd))
                if (ww->m_pTimers) ww->m_pTimers->Stop(id);
        },
        Qt::QueuedConnection);
    return TRUE;
}

BOOL DestroyWindow(HWND hWnd)
{
    CWnd* w = Lookup(hWnd);
    return w ? w->DestroyWindow() : FALSE;
}

// The window behind one of the layer's widgets (null for any other widget).
CWnd* CWndFromWidget(QWidget* widget)
{
    auto* w = dynamic_cast<WndWidget*>(widget);
    return w ? w->m_owner : nullptr;
}
