// Windows, handles, message maps, posted and sent messages, and timers.
//
// A handle is validated on every use: a message to a destroyed window is
// dropped, never delivered to freed memory. PostMessage may be called from any
// thread and queues onto the GUI thread; SendMessage calls directly on the GUI
// thread and, from another thread, waits until the GUI thread has handled it.
#pragma once

#include "win/CString.h"
#include "win/Geometry.h"
#include "win/Messages.h"

#include <vector>

struct HWND__;
using HWND = HWND__*;

class CWnd;
class QWidget;
class QPainter;

// ---- message maps -------------------------------------------------------
class CCmdTarget;
using AFX_PMSG = LRESULT (*)(CCmdTarget* self, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage; // 0 ends the table
    UINT nIdFirst; // WM_COMMAND: the command id range; otherwise unused
    UINT nIdLast;
    AFX_PMSG pfn;
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

class CCmdTarget
{
public:
    virtual ~CCmdTarget() = default;
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const { return GetThisMessageMap(); }
    // Finds the handler of a message in this class's map and its bases' maps.
    bool DispatchFromMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
};

#define DECLARE_MESSAGE_MAP()                                                                                          \
public:                                                                                                                \
    static const AFX_MSGMAP* GetThisMessageMap();                                                                      \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }                                  \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                                    \
    {                                                                                                                  \
        using ThisClass [[maybe_unused]] = theClass;                                                                   \
        using TheBaseClass = baseClass;                                                                                \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                                              \
    {                                                                                                                  \
        0, 0, 0, nullptr                                                                                               \
    }                                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};                      \
    return &messageMap;                                                                                                \
    }

// LRESULT Handler(WPARAM, LPARAM)
#define ON_MESSAGE(msg, fn)                                                                                            \
    {static_cast<UINT>(msg), 0, 0,                                                                                     \
     [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT { return static_cast<ThisClass*>(p)->fn(w, l); }},
// A command or control id travels in the low 16 bits of WM_COMMAND's wParam,
// so an id above 0xFFFF could never match its handler: a map entry with one
// does not compile, and a control created with one is refused.
constexpr UINT kMaxCtrlId = 0xFFFF;
consteval UINT CheckedCommandId(UINT id)
{
    if (id > kMaxCtrlId) throw "a command id must fit in 16 bits";
    return id;
}
inline bool IsValidCtrlId(UINT id) { return id <= kMaxCtrlId; }

// void Handler() for WM_COMMAND with that id
#define ON_COMMAND(id, fn)                                                                                             \
    {WM_COMMAND, CheckedCommandId(static_cast<UINT>(id)), static_cast<UINT>(id),                                       \
     [](CCmdTarget* p, WPARAM, LPARAM) -> LRESULT {                                                                    \
         static_cast<ThisClass*>(p)->fn();                                                                             \
         return 0;                                                                                                     \
     }},
// void Handler(UINT id) for a range of command ids
#define ON_COMMAND_RANGE(idFirst, idLast, fn)                                                                          \
    {WM_COMMAND, CheckedCommandId(static_cast<UINT>(idFirst)), CheckedCommandId(static_cast<UINT>(idLast)),            \
     [](CCmdTarget* p, WPARAM w, LPARAM) -> LRESULT {                                                                  \
         static_cast<ThisClass*>(p)->fn(LOWORD(w));                                                                    \
         return 0;                                                                                                     \
     }},
// void OnTimer(UINT_PTR)
#define ON_WM_TIMER()                                                                                                  \
    {WM_TIMER, 0, 0, [](CCmdTarget* p, WPARAM w, LPARAM) -> LRESULT {                                                  \
         static_cast<ThisClass*>(p)->OnTimer(static_cast<UINT_PTR>(w));                                                \
         return 0;                                                                                                     \
     }},
// void OnPaint()
#define ON_WM_PAINT()                                                                                                  \
    {WM_PAINT, 0, 0, [](CCmdTarget* p, WPARAM, LPARAM) -> LRESULT {                                                    \
         static_cast<ThisClass*>(p)->OnPaint();                                                                        \
         return 0;                                                                                                     \
     }},
// void OnSize(UINT type, int cx, int cy)
#define ON_WM_SIZE()                                                                                                   \
    {WM_SIZE, 0, 0, [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT {                                                 \
         static_cast<ThisClass*>(p)->OnSize(static_cast<UINT>(w), LOWORD(static_cast<uintptr_t>(l)),                   \
                                            HIWORD(static_cast<uintptr_t>(l)));                                        \
         return 0;                                                                                                     \
     }},
// void OnDestroy()
#define ON_WM_DESTROY()                                                                                                \
    {WM_DESTROY, 0, 0, [](CCmdTarget* p, WPARAM, LPARAM) -> LRESULT {                                                  \
         static_cast<ThisClass*>(p)->OnDestroy();                                                                      \
         return 0;                                                                                                     \
     }},
// void OnXxx(UINT flags, CPoint point) for the mouse buttons and moves
#define RAVN5_ON_MOUSE(msg, fn)                                                                                        \
    {msg, 0, 0, [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT {                                                     \
         static_cast<ThisClass*>(p)->fn(static_cast<UINT>(w), CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l)));               \
         return 0;                                                                                                     \
     }},
#define ON_WM_LBUTTONDOWN() RAVN5_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() RAVN5_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() RAVN5_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() RAVN5_ON_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() RAVN5_ON_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSEMOVE() RAVN5_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
// void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
#define ON_WM_KEYDOWN()                                                                                                \
    {WM_KEYDOWN, 0, 0, [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT {                                              \
         static_cast<ThisClass*>(p)->OnKeyDown(static_cast<UINT>(w), LOWORD(static_cast<uintptr_t>(l)),                \
                                               HIWORD(static_cast<uintptr_t>(l)));                                     \
         return 0;                                                                                                     \
     }},
// void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
#define ON_WM_CHAR()                                                                                                   \
    {WM_CHAR, 0, 0, [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT {                                                 \
         static_cast<ThisClass*>(p)->OnChar(static_cast<UINT>(w), LOWORD(static_cast<uintptr_t>(l)),                   \
                                            HIWORD(static_cast<uintptr_t>(l)));                                        \
         return 0;                                                                                                     \
     }},
// BOOL OnMouseWheel(UINT flags, short delta, CPoint pt)
#define ON_WM_MOUSEWHEEL()                                                                                             \
    {WM_MOUSEWHEEL, 0, 0, [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT {                                           \
         return static_cast<ThisClass*>(p)->OnMouseWheel(LOWORD(w), GET_WHEEL_DELTA_WPARAM(w),                         \
                                                         CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l)));                    \
     }},

// ---- windows ------------------------------------------------------------
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// What the layer holds now: its live windows and the timers running on them
// (GUI thread). The census reports them, so that a long session shows
// whether they return to their level.
struct WindowHoldings
{
    size_t windows = 0, timers = 0;
};
WindowHoldings CountWindowHoldings();

class CWnd : public CCmdTarget
{
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // A window that only receives messages and timers (no picture on screen).
    BOOL CreateMessageWindow();
    // A real window: a top-level one when parent is null, else a child.
    // A control id above 0xFFFF is refused (logged; nothing is created).
    BOOL CreateWnd(CWnd* parent, const RECT& rect, LPCTSTR title = u"", bool visible = true, UINT id = 0);
    // A control whose picture and input are a toolkit widget of the layer's
    // (an edit line, a push button, a calendar): the window takes the widget
    // over and places it as a child of the parent.
    BOOL CreateOverWidget(CWnd* parent, QWidget* widget, const RECT& rect, UINT id, bool visible = true);
    virtual BOOL DestroyWindow();
    static CWnd* FromHandle(HWND hWnd);

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Called after the window is gone; a window that owns itself deletes itself here.
    virtual void PostNcDestroy() {}

    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);

    BOOL ShowWindow(int cmd);
    bool IsWindowVisible() const;
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
    void MoveWindow(const RECT& r, BOOL repaint = TRUE)
    {
        MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, repaint);
    }
    void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const;
    // Where a WM_CONTEXTMENU's menu opens: its screen point, or the middle of
    // the window when the keyboard asked (lParam -1).
    POINT ContextMenuPoint(LPARAM lParam) const;
    void ClientToScreen(LPPOINT p) const;
    void ScreenToClient(LPPOINT p) const;
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void UpdateWindow();
    CWnd* SetFocus();
    // Returns the window that held the capture before (it gets WM_CAPTURECHANGED).
    CWnd* SetCapture();
    // Controls backed by a toolkit widget keep their text there.
    virtual void SetWindowText(LPCTSTR text);
    virtual void GetWindowText(CString& text) const;
    CString GetWindowTextString() const
    {
        CString t;
        GetWindowText(t);
        return t;
    }
    // The control id of a child window (0 when none was given) and the child
    // with that id.
    int GetDlgCtrlID() const { return static_cast<int>(m_nDlgCtrlID); }
    // Refuses (logs, keeps the old id) an id above 0xFFFF.
    BOOL SetDlgCtrlID(UINT id);
    CWnd* GetDlgItem(int id) const;
    CWnd* GetParent() const { return m_pParent; }
    // Moves the window under another parent (null: a top-level window); it
    // keeps its visibility and position in the new parent's coordinates.
    // Returns the previous parent.
    CWnd* SetParent(CWnd* parent);
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;

    // The Qt widget behind a real window (null for a message window).
    QWidget* GetWidget() const { return m_pWidget; }
    // The painter open during WM_PAINT; CPaintDC draws through it.
    QPainter* GetPaintPainter() const { return m_pPaintPainter; }
    void SetPaintPainter(QPainter* p) { m_pPaintPainter = p; }
    // The rectangle being repainted during WM_PAINT.
    CRect m_rcPaint;

private:
    friend class WndWidget;
    friend class WndTimerHost;
    friend UINT_PTR SetTimer(HWND, UINT_PTR, UINT, TIMERPROC);
    friend BOOL KillTimer(HWND, UINT_PTR);
    friend WindowHoldings CountWindowHoldings();
    HWND Register();
    void Teardown();

    CWnd* m_pParent = nullptr;
    std::vector<CWnd*> m_children;
    QWidget* m_pWidget = nullptr;
    QPainter* m_pPaintPainter = nullptr;
    class WndTimerHost* m_pTimers = nullptr;
    CString m_strText;
    UINT m_nDlgCtrlID = 0;
};

// ---- free functions on handles -----------------------------------------
BOOL IsWindow(HWND hWnd);
BOOL PostMessageW(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Posts a message whose parameters carry a heap object that belongs to the
// receiver. When the message cannot be delivered (the window is already gone,
// or goes before the queue reaches it), the deleter frees the object instead,
// so nothing leaks on any path.
using PostedPayloadDeleter = void (*)(WPARAM wParam, LPARAM lParam);
BOOL PostMessageOwned(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, PostedPayloadDeleter deleter);
LRESULT SendMessageW(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hWnd, UINT_PTR id);
BOOL DestroyWindow(HWND hWnd);
inline BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessageW(hWnd, message, wParam, lParam);
}
inline LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageW(hWnd, message, wParam, lParam);
}

// The window with the keyboard focus and the one holding the mouse capture
// (null when none or when it is not one of ours). ReleaseCapture sends
// WM_CAPTURECHANGED to the window that held it.
CWnd* GetFocus();
CWnd* GetCapture();
BOOL ReleaseCapture();
// True when the keyboard focus is in the window or anywhere inside it (a
// window of its own or a toolkit control it holds).
bool HasFocusWithin(const CWnd* pWnd);
// Brings a window in front with the shown windows it owns in front of it,
// as the platform's stacking keeps them: an owned pop-up shown while its
// owner was hidden (a panel shown during the login, before the main window)
// is not left under it.
void RaiseWithOwned(QWidget* w);

// True on the thread that runs the windows (the Qt application's thread).
bool IsGuiThread();
// Runs queued messages and timers for at most the given time (tests and the
// start-up's short message pump use it).
void PumpMessages(int milliseconds);
// Number of posted messages dropped because their window was gone.
uint64_t DroppedMessageCount();
