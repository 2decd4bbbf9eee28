#include "shell/AppHotKeys.h"
#include "shell/ShellState.h"

#include "core/Config.h"
#include "shell/BusinessViews.h"
#include "shell/MainView.h"
#include "shell/SorvandApp.h"
#include "win/AppMessageFilter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

// Stays: provider slots the composition fills at start-up.
IHotKeyTargets* g_hotKeyTargets = nullptr;
#define g_hotKeyFloating (ShellState().pHotKeyFloating)
#define g_hotKeyMain (ShellState().pHotKeyMain)
FramePreTranslateFn g_framePreTranslate = nullptr;

constexpr UINT kKeyR = 82;

struct tagHotKeyAction
{
    int nFirst;
    int nLast;
    bool bView; // true: to a chart view; false: to the main window
    UINT nCommand; // of nFirst; the range counts up
};

// Hot keys that post a command.
constexpr tagHotKeyAction kHotKeyActions[] = {
    {1, 1, true, 33231},    {2, 2, true, 32891},    {3, 3, true, 50243},    {4, 4, true, 32890},
    {5, 5, true, 32889},    {6, 6, true, 32888},    {7, 7, true, 32892},    {8, 8, true, 50244},
    {9, 9, true, 50245},    {10, 10, true, 32896},  {11, 11, true, 32897},  {12, 12, true, 32898},
    {13, 13, true, 32899},  {15, 15, true, 32895},  {16, 16, false, 32933}, {17, 21, true, 33324},
    {22, 22, true, 33365},  {23, 23, true, 33370},  {24, 24, true, 33369},  {25, 25, true, 33371},
    {27, 27, false, 33333}, {28, 28, false, 33454}, {29, 29, true, 33442},  {34, 34, true, 33479},
    {35, 35, false, 33237}, {38, 38, false, 33722}, {39, 39, false, 33723}, {40, 40, false, 33226},
    {44, 44, false, 33702}, {45, 45, false, 33732}, {46, 46, false, 33700}, {47, 47, false, 33651},
    {50, 50, true, 33232},  {52, 52, false, 33210}, {54, 54, false, 32974}, {55, 55, true, 32975},
    {56, 56, true, 32976},  {57, 57, true, 32971},
};

CString HotKeyName(UINT vk)
{
    switch (vk) {
    case 27: return u"ESC";
    case 35: return u"END";
    case 36: return u"HOME";
    case 37: return u"LEFT";
    case 38: return u"UP";
    case 39: return u"RIGHT";
    case 40: return u"DOWN";
    case 45: return u"INSERT";
    default: break;
    }
    char16_t c[2] = {0, 0};
    if (vk >= 48 && vk <= 57)
        c[0] = static_cast<char16_t>(vk);
    else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        c[0] = static_cast<char16_t>(u'0' + (vk - VK_NUMPAD0));
    else if (vk >= 65 && vk <= 90)
        c[0] = static_cast<char16_t>(vk);
    if (c[0]) return CString(c);
    if (vk >= VK_F1 && vk <= VK_F12) {
        CString f;
        f.Format(u"F%d", static_cast<int>(vk - VK_F1 + 1));
        return f;
    }
    return CString();
}

bool HotKeyIsDown(int vk) { return GetKeyState(vk) < 0; }

// The main window or the floating toolbar is in front.
bool MainWindowInFront(CWnd* mainWnd)
{
    QWidget* main = mainWnd ? mainWnd->GetWidget() : nullptr;
    QWidget* active = QApplication::activeWindow();
    if (!main || !active) return false;
    if (active == main->window()) return true;
    if (g_hotKeyFloating && g_hotKeyFloating->GetWidget() && active == g_hotKeyFloating->GetWidget()->window())
        return true;
    return false;
}

// The keyboard focus is in a line or box the user types into (an edit of
// the trade pane, a cell editor): its characters are its own.
bool FocusIsTextInput()
{
    QWidget* f = QApplication::focusWidget();
    return f &&
        (qobject_cast<QLineEdit*>(f) || qobject_cast<QTextEdit*>(f) || qobject_cast<QPlainTextEdit*>(f) ||
         qobject_cast<QAbstractSpinBox*>(f));
}

BOOL FrameworkPreTranslate(MSG* pMsg) { return g_framePreTranslate ? g_framePreTranslate(pMsg) : FALSE; }

} // namespace

void SetHotKeyTargets(IHotKeyTargets* targets) { g_hotKeyTargets = targets; }
void SetHotKeyFloatingWindow(CWnd* wnd) { g_hotKeyFloating = wnd; }
void SetHotKeyMainWindow(CWnd* wnd) { g_hotKeyMain = wnd; }
CWnd* GetHotKeyMainWindow() { return g_hotKeyMain; }
void SetFramePreTranslate(FramePreTranslateFn fn) { g_framePreTranslate = fn; }

CString BuildHotKeyText(UINT vk, LPARAM lParam)
{
    CString mods;
    auto add = [&mods](const char16_t* m) {
        if (!mods.IsEmpty()) mods += u"+";
        mods += m;
    };
    if (HotKeyIsDown(VK_CONTROL)) add(u"CTRL");
    if (HotKeyIsDown(VK_SHIFT)) add(u"SHIFT");
    if (HotKeyIsDown(VK_MENU)) add(u"ALT");
    const CString name = HotKeyName(vk);
    CString text = mods;
    if (!mods.IsEmpty() && !name.IsEmpty()) text += u"+";
    text += name;
    if (!mods.IsEmpty()) {
        char16_t keyName[51] = {};
        GetKeyNameTextW(lParam, keyName, 50);
        CString upper(keyName);
        upper.MakeUpper();
        if (upper == u"PAGE UP" || upper == u"PAGE DOWN" || upper == u"ENTER") text += u"+" + upper;
    }
    return text;
}

void DispatchHotKey(int number)
{
    IBusinessWnd* active = IBusinessWnd::GetActive();
    CWnd* mainWnd = g_hotKeyMain;
    for (const tagHotKeyAction& a : kHotKeyActions) {
        if (number < a.nFirst || number > a.nLast) continue;
        const WPARAM cmd = a.nCommand + static_cast<UINT>(number - a.nFirst);
        if (a.bView) {
            if (active && active->GetSafeHwnd() && active->GetViewType() == VIEW_KIND_CHART)
                active->PostMessage(WM_COMMAND, cmd, 0);
        } else if (mainWnd) {
            mainWnd->PostMessage(WM_COMMAND, cmd, 0);
        }
        return;
    }
    switch (number) {
    case 30:
        if (active && active->GetSafeHwnd()) active->PostMessage(WM_KEYDOWN, VK_RETURN, 1);
        break;
    case 33:
        if (active && active->GetSafeHwnd()) active->PostMessage(WM_PANE_REQUEST, 0, 0);
        break;
    case 37:
        // The frame hands its commands to the main view first.
        if (CMainView::GetMainView() && mainWnd) mainWnd->PostMessage(WM_COMMAND, 33763, 0);
        break;
    case 51:
        // Mode 4: the chart's full trade-detail list.
        if (auto* chart = dynamic_cast<IChartPageView*>(active); chart && chart->GetChartMode() != 4)
            chart->SetChartMode(4);
        break;
    case 53:
        if (mainWnd) mainWnd->PostMessage(WM_CLOSE, 0, 0);
        break;
    default: break;
    }
}

BOOL PreTranslateAppMessage(MSG* pMsg)
{
    if (!pMsg) return FALSE;
    CWnd* mainWnd = g_hotKeyMain;
    if (!MainWindowInFront(mainWnd) || !mainWnd->IsWindowVisible()) return FrameworkPreTranslate(pMsg);
    const bool keyMsg = pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN;
    // Alt+R is kept from the framework; other messages that happen to carry
    // 82 in wParam are not keys and go on.
    if (keyMsg && pMsg->wParam == kKeyR && HotKeyIsDown(VK_MENU)) return TRUE;
    if (!keyMsg) return FrameworkPreTranslate(pMsg);
    IBusinessWnd* active = IBusinessWnd::GetActive();
    if (!active || !active->GetSafeHwnd()) return FrameworkPreTranslate(pMsg);
    if (g_hotKeyTargets && g_hotKeyTargets->IsOwnKeyWindow(active, pMsg->hwnd)) return FrameworkPreTranslate(pMsg);

    const UINT vk = static_cast<UINT>(pMsg->wParam);
    const CString text = BuildHotKeyText(vk, pMsg->lParam);
    const int number = CConfig::GetInstance()->FindHotKeyCommand(text);
    bool gridEditing = false;
    if (number != 0) {
        DispatchHotKey(number);
    } else {
        bool forward = true;
        if (vk == VK_RETURN && g_hotKeyTargets && g_hotKeyTargets->HasKeyWizard() &&
            g_hotKeyTargets->TakeWizardJustChosen())
            return TRUE;
        if (vk == VK_ESCAPE) {
            forward = false;
        } else if (pMsg->lParam == 1) {
            // Posted by the program itself (a forwarded key): not again.
            forward = false;
        } else if (g_hotKeyTargets && g_hotKeyTargets->IsGridWindow(pMsg->hwnd) && (vk == VK_UP || vk == VK_DOWN)) {
            forward = false;
        } else if ((g_hotKeyTargets && g_hotKeyTargets->IsGridCellEdit(pMsg->hwnd)) || FocusIsTextInput()) {
            gridEditing = true;
            forward = false;
        }
        if (forward) active->PostMessage(WM_KEYDOWN, pMsg->wParam, 1);
    }
    if (vk == VK_F10) return TRUE;
    if (pMsg->message == WM_SYSKEYDOWN && text == u"ALT+F4") return TRUE;

    // The keyboard wizard takes a typed letter or digit.
    if (number == 0 && g_hotKeyTargets && g_hotKeyTargets->HasKeyWizard() && !gridEditing) {
        char16_t ch = 0;
        const bool plain = !HotKeyIsDown(VK_CONTROL) && !HotKeyIsDown(VK_MENU);
        if (vk >= 48 && vk <= 57) {
            if (plain && !HotKeyIsDown(VK_SHIFT)) ch = static_cast<char16_t>(vk);
        } else if (vk >= 65 && vk <= 90) {
            if (plain) ch = static_cast<char16_t>(vk);
        } else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
            if (plain && IsNumLockOn()) ch = static_cast<char16_t>(u'0' + (vk - VK_NUMPAD0));
        }
        if (ch) g_hotKeyTargets->OpenKeyWizard(ch);
    }
    return FrameworkPreTranslate(pMsg);
}

BOOL CSorvandApp::PreTranslateMessage(MSG* pMsg) { return PreTranslateAppMessage(pMsg); }

namespace {
BOOL AppPreTranslateEntry(MSG* pMsg)
{
    CSorvandApp* app = CSorvandApp::GetApp();
    return app ? app->PreTranslateMessage(pMsg) : PreTranslateAppMessage(pMsg);
}
} // namespace

void InstallAppPreTranslate(CWnd* mainWnd)
{
    SetHotKeyMainWindow(mainWnd);
    SetAppPreTranslate(mainWnd ? &AppPreTranslateEntry : nullptr);
}
