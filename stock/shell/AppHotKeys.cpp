#include "shell/AppHotKeys.h"
#include "shell/ShellState.h"

#include "core/Config.h"
#include "shell/BusinessViews.h"
#include "shell/MainView.h"
#include "shell/SorvandApp.h"
#include "win/AppMessageFilter.h"
#include "win/WidgetOwner.h"

#include "toolkit/CommandBars.h"
#include "toolkit/CommandRegistry.h"
#include "widgets/VirtualScreen.h"

#include <QApplication>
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

// The hot keys whose action is no posted command, by name, with the menu
// command whose item does the same and so shows the key (0 none).
struct tagNamedHotKey
{
    int nNumber;
    const char* szName;
    UINT nMenuCommand;
};
constexpr tagNamedHotKey kNamedHotKeys[] = {
    {30, "view.enter", 0},       {33, "view.maximise", 0}, {37, "view.new-order", 50900},
    {51, "chart.trade-list", 0}, {53, "app.close", 0},
};

bool IsMenuCommandOfNamedKey(int number, UINT command)
{
    for (const tagNamedHotKey& n : kNamedHotKeys)
        if (n.nNumber == number) return n.nMenuCommand != 0 && n.nMenuCommand == command;
    return false;
}

std::string ChartCommandName(UINT cmd) { return "chart.command." + std::to_string(cmd); }
std::string FrameCommandName(UINT cmd) { return "frame.command." + std::to_string(cmd); }

CBusinessWnd* ActiveViewWithWindow()
{
    CBusinessWnd* active = CBusinessWnd::GetActive();
    return active && active->GetSafeHwnd() ? active : nullptr;
}

bool ActiveViewIsChart()
{
    CBusinessWnd* active = ActiveViewWithWindow();
    return active && active->GetViewType() == VIEW_KIND_CHART;
}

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

BYTE HeldModifiers()
{
    BYTE mods = 0;
    if (HotKeyIsDown(VK_CONTROL)) mods |= FCONTROL;
    if (HotKeyIsDown(VK_SHIFT)) mods |= FSHIFT;
    if (HotKeyIsDown(VK_MENU)) mods |= FALT;
    return mods;
}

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

// A chord a text input uses itself: the Ctrl and Alt keys of editing (copy,
// cut, paste, undo, select all, moving and deleting by words).
bool IsEditingChord(UINT vk, BYTE mods)
{
    if (!(mods & (FCONTROL | FALT))) return true;
    if (mods == FCONTROL)
        return vk == 'A' || vk == 'C' || vk == 'V' || vk == 'X' || vk == 'Y' || vk == 'Z' || vk == VK_INSERT ||
            vk == VK_LEFT || vk == VK_RIGHT || vk == VK_HOME || vk == VK_END || vk == VK_BACK || vk == VK_DELETE;
    if (mods == (FCONTROL | FSHIFT))
        return vk == 'Z' || vk == VK_LEFT || vk == VK_RIGHT || vk == VK_HOME || vk == VK_END;
    if (mods == FALT) return vk == VK_BACK;
    return false;
}

// The view a window lies in: the view's own window or one inside it, up to
// the window's top-level window (a dialog or a pop-up is in no view).
CBusinessWnd* ViewHolding(HWND hWnd)
{
    for (CWnd* w = CWnd::FromHandle(hWnd); w && w->GetWidget(); w = w->GetParent()) {
        if (auto* view = dynamic_cast<CBusinessWnd*>(w)) return view;
        if (w->GetWidget()->isWindow()) break;
    }
    return nullptr;
}

bool IsButtonPress(UINT message)
{
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_LBUTTONDBLCLK;
}

BOOL FrameworkPreTranslate(MSG* pMsg) { return g_framePreTranslate ? g_framePreTranslate(pMsg) : FALSE; }

} // namespace

void SetHotKeyTargets(IHotKeyTargets* targets) { g_hotKeyTargets = targets; }

void CreateKeyWizard()
{
    if (g_hotKeyTargets) g_hotKeyTargets->CreateKeyWizard();
}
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

std::string HotKeyCommandName(int number)
{
    for (const tagHotKeyAction& a : kHotKeyActions) {
        if (number < a.nFirst || number > a.nLast) continue;
        const UINT cmd = a.nCommand + static_cast<UINT>(number - a.nFirst);
        return a.bView ? ChartCommandName(cmd) : FrameCommandName(cmd);
    }
    for (const tagNamedHotKey& n : kNamedHotKeys)
        if (n.nNumber == number) return n.szName;
    return {};
}

void RegisterHotKeyCommands()
{
    CCommandRegistry* registry = CCommandRegistry::GetInstance();
    for (const tagHotKeyAction& a : kHotKeyActions) {
        for (int number = a.nFirst; number <= a.nLast; ++number) {
            const UINT cmd = a.nCommand + static_cast<UINT>(number - a.nFirst);
            if (a.bView) {
                // A chart's command wants a chart in front.
                registry->Register(
                    ChartCommandName(cmd), [cmd] { ActiveViewWithWindow()->PostMessage(WM_COMMAND, cmd, 0); },
                    &ActiveViewIsChart);
            } else {
                registry->Register(
                    FrameCommandName(cmd), [cmd] { g_hotKeyMain->PostMessage(WM_COMMAND, cmd, 0); },
                    [] { return g_hotKeyMain != nullptr; });
            }
        }
    }
    registry->Register(
        "view.enter",
        [] { ActiveViewWithWindow()->PostMessage(WM_KEYDOWN, VK_RETURN, KeyMessageLParam(VK_RETURN, false)); },
        [] { return ActiveViewWithWindow() != nullptr; });
    registry->Register(
        "view.maximise", [] { ActiveViewWithWindow()->PostMessage(WM_PANE_REQUEST, 0, 0); },
        [] { return ActiveViewWithWindow() != nullptr; });
    // The frame hands its commands to the main view first.
    registry->Register(
        "view.new-order", [] { g_hotKeyMain->PostMessage(WM_COMMAND, 33763, 0); },
        [] { return CMainView::GetMainView() && g_hotKeyMain; });
    // Mode 4: the chart's full trade-detail list.
    registry->Register(
        "chart.trade-list", [] { dynamic_cast<CChartPageBase*>(CBusinessWnd::GetActive())->SetChartMode(4); },
        [] {
            auto* chart = dynamic_cast<CChartPageBase*>(CBusinessWnd::GetActive());
            return chart && chart->GetChartMode() != 4;
        });
    // The context-menu key and Shift+F10: the menu of the window the keys are
    // in (a chart, a grid, the tiles), as its right click opens it.
    registry->Register(
        "view.context-menu",
        [] {
            CBusinessWnd* active = ActiveViewWithWindow();
            CWnd* target = active;
            if (HasFocusWithin(active))
                for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
                    if (CWnd* wnd = WndFromWidget(w)) {
                        target = wnd;
                        break;
                    }
            target->PostMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target->GetSafeHwnd()), -1);
        },
        [] { return ActiveViewWithWindow() != nullptr; });
    registry->BindKey(VK_APPS, 0, "view.context-menu");
    registry->BindKey(VK_F10, FSHIFT, "view.context-menu");
    registry->Register(
        "app.close", [] { g_hotKeyMain->PostMessage(WM_CLOSE, 0, 0); }, [] { return g_hotKeyMain != nullptr; });
}

namespace {
// A key as a menu shows it: modifiers in words ("Ctrl+Alt+X").
CString MenuKeyWords(const CString& tableText)
{
    CString out;
    int start = 0;
    while (start <= tableText.GetLength()) {
        int plus = tableText.Find(u'+', start);
        if (plus < 0) plus = tableText.GetLength();
        CString part = tableText.Mid(start, plus - start);
        CString upper = part;
        upper.MakeUpper();
        if (upper == u"CTRL")
            part = u"Ctrl";
        else if (upper == u"SHIFT")
            part = u"Shift";
        else if (upper == u"ALT")
            part = u"Alt";
        if (!out.IsEmpty()) out += u"+";
        out += part;
        start = plus + 1;
    }
    return out;
}
} // namespace

CString MenuKeyText(UINT command)
{
    const std::string frame = FrameCommandName(command), chart = ChartCommandName(command);
    std::vector<tagHotKeyItem*> keys;
    CConfig::GetInstance()->GetHotKeyList(keys);
    for (const tagHotKeyItem* hk : keys) {
        if (!hk || !hk->szKey[0]) continue;
        const std::string name = HotKeyCommandName(hk->nId);
        if (name == frame || name == chart || IsMenuCommandOfNamedKey(hk->nId, command))
            return MenuKeyWords(CString(hk->szKey));
    }
    UINT vk = 0;
    BYTE mods = 0;
    if (!CCommandRegistry::GetInstance()->FindChord(CShortcutManager::CommandName(static_cast<WORD>(command)), vk,
                                                    mods))
        return {};
    const CString key = HotKeyName(vk);
    if (key.IsEmpty()) return {};
    CString text;
    if (mods & FCONTROL) text += u"Ctrl+";
    if (mods & FALT) text += u"Alt+";
    if (mods & FSHIFT) text += u"Shift+";
    return text + key;
}

void DispatchHotKey(int number)
{
    const std::string name = HotKeyCommandName(number);
    if (!name.empty()) CCommandRegistry::GetInstance()->Run(name);
}

BOOL PreTranslateAppMessage(MSG* pMsg)
{
    if (!pMsg) return FALSE;
    // Whatever a person presses in, a view or any window inside it, becomes
    // the active view before the press is handled: the keys follow the hand.
    // (A chart pressed again is announced again, as its mode may have moved.)
    if (IsButtonPress(pMsg->message))
        if (CBusinessWnd* view = ViewHolding(pMsg->hwnd)) CBusinessWnd::SetActive(view);
    CWnd* mainWnd = g_hotKeyMain;
    // A modal dialog or another window in front, or a pop-up open (a menu, a
    // drop-down list): the key is theirs.
    if (!MainWindowInFront(mainWnd) || !mainWnd->IsWindowVisible() || QApplication::activePopupWidget() ||
        MenuBarHasKeyboard())
        return FrameworkPreTranslate(pMsg);
    const bool keyMsg = pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN;
    // Alt+R is kept from the framework; other messages that happen to carry
    // 82 in wParam are not keys and go on.
    if (keyMsg && pMsg->wParam == kKeyR && HotKeyIsDown(VK_MENU)) return TRUE;
    if (!keyMsg) return FrameworkPreTranslate(pMsg);

    const UINT vk = static_cast<UINT>(pMsg->wParam);
    const BYTE mods = HeldModifiers();
    // A text input keeps its keys; a Ctrl or Alt chord that is no editing key
    // still runs its command.
    const bool typing = IsTextInputFocused();
    if (typing && IsEditingChord(vk, mods)) return FrameworkPreTranslate(pMsg);

    const CString text = BuildHotKeyText(vk, pMsg->lParam);
    CCommandRegistry* registry = CCommandRegistry::GetInstance();
    const int number = CConfig::GetInstance()->FindHotKeyCommand(text);
    std::string command = number != 0 ? HotKeyCommandName(number) : std::string();
    if (command.empty()) command = registry->FindKey(vk, mods);
    if (!command.empty() && registry->Has(command)) {
        // Consumed whether or not the command applies where the person is.
        registry->Run(command);
        return TRUE;
    }
    if (typing) return FrameworkPreTranslate(pMsg);
    // Alt and a letter that runs no command opens the main menu's entry
    // underlined with it.
    if (mods == FALT && vk >= 'A' && vk <= 'Z') return FrameworkPreTranslate(pMsg);
    if (vk == VK_F10) return TRUE;
    if (pMsg->message == WM_SYSKEYDOWN && text == u"ALT+F4") return TRUE;
    if (vk == VK_RETURN && g_hotKeyTargets && g_hotKeyTargets->HasKeyWizard() &&
        g_hotKeyTargets->TakeWizardJustChosen())
        return TRUE;

    // The keyboard wizard takes a typed letter or digit.
    if (g_hotKeyTargets && g_hotKeyTargets->HasKeyWizard()) {
        char16_t ch = 0;
        const bool plain = !HotKeyIsDown(VK_CONTROL) && !HotKeyIsDown(VK_MENU);
        if (vk >= 48 && vk <= 57) {
            if (plain && !HotKeyIsDown(VK_SHIFT)) ch = static_cast<char16_t>(vk);
        } else if (vk >= 65 && vk <= 90) {
            if (plain) ch = static_cast<char16_t>(vk);
        } else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
            if (plain && IsNumLockOn()) ch = static_cast<char16_t>(u'0' + (vk - VK_NUMPAD0));
        }
        if (ch) {
            g_hotKeyTargets->OpenKeyWizard(ch);
            return TRUE;
        }
    }

    // Each window that takes the key gets it once. The focused window gets
    // it from the toolkit; when that window lies inside the active view, the
    // view hears it as well, after it (the board opens its row on Enter and
    // turns its tab on Tab while its list has the keyboard), except Escape
    // and a grid's own arrows. With the keyboard outside the view, the view
    // takes the key instead (a grid there keeps its arrows).
    CBusinessWnd* active = ActiveViewWithWindow();
    if (!active) return FrameworkPreTranslate(pMsg);
    const bool gridArrow =
        g_hotKeyTargets && g_hotKeyTargets->IsGridWindow(pMsg->hwnd) && (vk == VK_UP || vk == VK_DOWN);
    if (HasFocusWithin(active)) {
        // A chart's screen hands its keys to its view itself.
        QWidget* focused = QApplication::focusWidget();
        auto* screen = dynamic_cast<CVirtualScreen*>(WndFromWidget(focused));
        const bool handsOn = screen && screen->GetKeyOwner() == active;
        if (focused != active->GetWidget() && !handsOn && vk != VK_ESCAPE && !gridArrow)
            active->PostMessage(WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
        return FrameworkPreTranslate(pMsg);
    }
    if (gridArrow) return FrameworkPreTranslate(pMsg);
    active->SendMessage(WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
    return TRUE;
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
