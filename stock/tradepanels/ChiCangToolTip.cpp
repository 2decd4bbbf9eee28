/*
 * Shows a Qt tool tip over a dialog's grid while answering Win32 tool tip messages. The entry
 * points find the grid through its dialog, pack the text in a TOOLINFOW and send it to a message
 * window, which keeps it in its state. An event filter on the grid widget starts a timer on hover;
 * when that fires, the window checks its state and the cursor once more and calls QToolTip. Two
 * maps, grid to tip and tip to owning object, have to change together. Creating begins with
 * removing, and removing begins with purging tips whose grid is gone.
 */
#include "tradepanels/ChiCangToolTip.h"

#include "win/QtString.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <map>
#include <memory>

namespace {

constexpr UINT_PTR kShowTimer = 1;

// The tip window: shows its tool's text at the cursor while the cursor
// rests on the grid, after the initial delay, for the auto-pop time.
class CChiCangTipWnd : public CWnd
{
public:
    tagChiCangTipState m_state;
    // Becomes null by itself when the grid widget is deleted, so a late timer finds null here and
    // not a dangling pointer.
    QPointer<QWidget> m_grid;

    // Kills the pending timer as well as hiding the text; otherwise a delay already running could
    // still bring the tip up after the pointer left or the tip was switched off.
    void Pop()
    {
        KillTimer(kShowTimer);
        if (QToolTip::isVisible()) QToolTip::hideText();
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Only the tool messages carry a record in lParam. For others it is a plain number, such
        // as the width 150, so it must not be dereferenced outside those cases.
        const auto* tool = reinterpret_cast<const TOOLINFOW*>(lParam);
        switch (message) {
        case TTM_ACTIVATE: {
            // Only a change from off to on starts the delay below; repeating the activation while
            // the tip is on leaves a running timer alone.
            const bool was = m_state.bActive;
            m_state.bActive = wParam != 0;
            if (!m_state.bActive) Pop();
            // Switched on while the pointer rests on the grid (it just came
            // onto the cells the tip is for): the initial delay starts now,
            // not at the next move.
            else if (!was && m_grid && m_grid->underMouse() && !QToolTip::isVisible())
                SetTimer(kShowTimer, static_cast<UINT>(std::max(1, m_state.nInitialMs)));
            return 0;
        }
        case TTM_ADDTOOLW:
            if (!tool) return FALSE;
            m_state.bHasTool = true;
            m_state.strText = tool->lpszText ? CString(tool->lpszText) : CString();
            return TRUE;
        case TTM_UPDATETIPTEXTW:
            // Ignored while no tool is registered. A null text empties the string, and ShowNow
            // shows nothing for an empty one.
            if (tool && m_state.bHasTool) m_state.strText = tool->lpszText ? CString(tool->lpszText) : CString();
            return 0;
        case TTM_DELTOOLW:
            m_state.bHasTool = false;
            m_state.strText.Empty();
            Pop();
            return 0;
        case TTM_POP: Pop(); return 0;
        case TTM_SETMAXTIPWIDTH: {
            const int old = m_state.nMaxWidth;
            m_state.nMaxWidth = static_cast<int>(lParam);
            return old;
        }
        case TTM_SETDELAYTIME:
            if (wParam == TTDT_INITIAL) m_state.nInitialMs = static_cast<int>(lParam);
            if (wParam == TTDT_RESHOW) m_state.nReshowMs = static_cast<int>(lParam);
            if (wParam == TTDT_AUTOPOP) m_state.nAutoPopMs = static_cast<int>(lParam);
            return 0;
        case TTM_SETTITLEW: return TRUE; // no title line
        case WM_TIMER:
            if (wParam == kShowTimer) {
                // A window timer repeats until it is killed, so it is stopped first and the tip
                // shows once per delay.
                KillTimer(kShowTimer);
                ShowNow();
            }
            return 0;
        default: return CWnd::WindowProc(message, wParam, lParam);
        }
    }

private:
    void ShowNow()
    {
        // State is tested here as well as when the timer starts, because the text may have been
        // emptied or the tool removed during the delay.
        if (!m_grid || !m_state.bActive || !m_state.bHasTool || m_state.strText.IsEmpty()) return;
        const QPoint global = QCursor::pos();
        if (!m_grid->rect().contains(m_grid->mapFromGlobal(global))) return;
        // The text goes into HTML below, so its markup characters are escaped: "a<b" becomes
        // "a&lt;b" and shows as typed.
        QString text = ToQString(m_state.strText).toHtmlEscaped();
        // A width of 150 yields max-width:150px, and pre-wrap keeps the text's own line breaks.
        // The text is filled in last, so a percent sign and digit inside it are not taken for a
        // placeholder.
        if (m_state.nMaxWidth > 0)
            text = QStringLiteral("<p style='white-space:pre-wrap; max-width:%1px'>%2</p>").arg(m_state.nMaxWidth).arg(text);
        QToolTip::showText(global, text, m_grid, QRect(), m_state.nAutoPopMs);
    }
    friend class CTipGridWatch;
};

// Hover on the grid starts the tip's initial delay; leaving it pops the tip.
class CTipGridWatch : public QObject
{
public:
    explicit CTipGridWatch(CChiCangTipWnd* tip) : m_tip(tip) {}
    // Not owned, and used unchecked by eventFilter, so the watch has to be deleted before the tip
    // it points at.
    CChiCangTipWnd* m_tip;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Returning false lets the grid handle its mouse events as usual; only Qt's own tip
        // request is swallowed.
        switch (e->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
            // Each move sets the same timer id again, so the delay counts from the last move. Once
            // a tip is visible, moves leave it alone. A delay of 0 is raised to 1 ms.
            if (m_tip->m_state.bActive && !QToolTip::isVisible())
                m_tip->SetTimer(kShowTimer, static_cast<UINT>(std::max(1, m_tip->m_state.nInitialMs)));
            break;
        case QEvent::Leave: m_tip->Pop(); break;
        case QEvent::ToolTip: return true; // the grid's own tip event: this tip answers
        default: break;
        }
        return false;
    }
};

// Grid window -> tip window; the tip objects are owned here.
std::map<HWND, HWND>& TipMap()
{
    static std::map<HWND, HWND> s_map;
    return s_map;
}
std::map<HWND, std::unique_ptr<CChiCangTipWnd>>& TipWindows()
{
    static std::map<HWND, std::unique_ptr<CChiCangTipWnd>> s_windows;
    return s_windows;
}

HWND GridOf(CWnd* dialog)
{
    CWnd* grid = dialog ? dialog->GetDlgItem(static_cast<int>(IDC_CHICANG_GRID)) : nullptr;
    return grid ? grid->GetSafeHwnd() : nullptr;
}

// The record only borrows the text pointer, so it is good for a synchronous SendMessage; the tip
// keeps its own CString.
TOOLINFOW ToolOf(CWnd* dialog, HWND grid, void* instance, LPCWSTR text, UINT flags)
{
    TOOLINFOW t;
    t.uFlags = flags;
    t.hwnd = dialog ? dialog->GetSafeHwnd() : nullptr;
    t.uId = reinterpret_cast<UINT_PTR>(grid);
    t.hinst = instance;
    t.lpszText = text;
    return t;
}

} // namespace

BOOL CreateChiCangToolTip(CWnd* pDialog, void* hInstance, LPCWSTR text)
{
    // Calling this again for the same grid replaces the tip, with its text and delays, instead of
    // adding a second.
    RemoveChiCangToolTip(pDialog, hInstance);
    const HWND grid = GridOf(pDialog);
    auto tip = std::make_unique<CChiCangTipWnd>();
    // TRUE is returned here too, so the result doesn't tell whether a tip exists;
    // FindChiCangToolTip does. The unique_ptr frees the unused object.
    if (!grid || !tip->CreateMessageWindow()) return TRUE;
    const HWND hTip = tip->GetSafeHwnd();
    if (TipMap().count(grid)) return TRUE; // an existing pair stays
    TipMap()[grid] = hTip;
    CWnd* gridWnd = CWnd::FromHandle(grid);
    tip->m_grid = gridWnd ? gridWnd->GetWidget() : nullptr;
    if (tip->m_grid) {
        auto* watch = new CTipGridWatch(tip.get());
        // The grid widget owns the watch, so Qt deletes it if the grid goes first.
        watch->setParent(tip->m_grid);
        tip->m_grid->installEventFilter(watch);
    }
    // The raw pointer is taken before the move, which leaves the unique_ptr empty.
    CChiCangTipWnd* t = tip.get();
    TipWindows()[hTip] = std::move(tip);
    const TOOLINFOW tool = ToolOf(pDialog, grid, hInstance, text, TTF_IDISHWND | TTF_SUBCLASS);
    t->SendMessage(TTM_ACTIVATE, 1, 0);
    t->SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    t->SendMessage(TTM_SETMAXTIPWIDTH, 0, 150);
    t->SendMessage(TTM_SETDELAYTIME, TTDT_INITIAL, 100);
    t->SendMessage(TTM_SETDELAYTIME, TTDT_RESHOW, 100);
    // In milliseconds, so the tip stays for about 65 seconds unless it is popped earlier.
    t->SendMessage(TTM_SETDELAYTIME, TTDT_AUTOPOP, 65534);
    t->SendMessage(TTM_SETTITLEW, 3, reinterpret_cast<LPARAM>(u""));
    return TRUE;
}

// Changes the stored text only: a tip already on screen keeps its old text until the next showing.
BOOL UpdateChiCangToolTip(CWnd* pDialog, void* hInstance, LPCWSTR text)
{
    const HWND grid = GridOf(pDialog);
    const HWND tip = FindChiCangToolTip(grid);
    if (!tip) return TRUE;
    const TOOLINFOW tool = ToolOf(pDialog, grid, hInstance, text, TTF_IDISHWND | TTF_SUBCLASS);
    ::SendMessage(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    return TRUE;
}

// Tips whose grid has gone with its window (its panel destroyed by its
// parent first) go too, so none outlives the windows it belongs to.
static void PurgeOrphanTips()
{
    // Erasing invalidates the iterator, so the loop advances either by ++it or by the iterator
    // erase returns, not in its header.
    for (auto it = TipMap().begin(); it != TipMap().end();) {
        if (IsWindow(it->first)) {
            ++it;
            continue;
        }
        auto w = TipWindows().find(it->second);
        if (w != TipWindows().end()) {
            w->second->DestroyWindow();
            TipWindows().erase(w);
        }
        it = TipMap().erase(it);
    }
}

// Does nothing for a grid without a tip, which lets CreateChiCangToolTip call it unconditionally.
BOOL RemoveChiCangToolTip(CWnd* pDialog, void* hInstance)
{
    PurgeOrphanTips();
    const HWND grid = GridOf(pDialog);
    const HWND tip = FindChiCangToolTip(grid);
    if (!tip) return TRUE;
    const TOOLINFOW tool = ToolOf(pDialog, grid, hInstance, nullptr, 0);
    ::SendMessage(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    ::SendMessage(tip, TTM_POP, 0, 0);
    ::SendMessage(tip, WM_CLOSE, 0, 0);
    TipMap().erase(grid);
    // The watch goes with its tip: it is a child of the grid that points at it.
    auto it = TipWindows().find(tip);
    if (it != TipWindows().end()) {
        if (it->second->m_grid)
            for (QObject* child : it->second->m_grid->children())
                if (auto* watch = dynamic_cast<CTipGridWatch*>(child); watch && watch->m_tip == it->second.get())
                    delete watch;
        it->second->DestroyWindow();
        TipWindows().erase(it);
    }
    return TRUE;
}

HWND FindChiCangToolTip(HWND hGrid)
{
    if (!hGrid) return nullptr;
    auto it = TipMap().find(hGrid);
    return it == TipMap().end() ? nullptr : it->second;
}

// Copies the state, so later changes to the tip don't reach the caller's copy. For an unknown
// handle it returns false and leaves out untouched.
bool GetChiCangToolTipState(HWND hTip, tagChiCangTipState& out)
{
    auto it = TipWindows().find(hTip);
    if (it == TipWindows().end()) return false;
    out = it->second->m_state;
    return true;
}
