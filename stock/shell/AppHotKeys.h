// The global hot keys: while the main window is in front, a key press becomes
// a key text ("CTRL+1", "F5"), is looked up in the user's hot-key table and
// dispatched by its number to a command of the frame or of the active view;
// other keys go on to the active business view, and letters and digits open
// the keyboard wizard.
#pragma once

#include "win/Input.h"

class CWnd;
class IBusinessWnd;

// The key text of a key: modifiers "CTRL", "SHIFT", "ALT" joined by "+", then
// the key's name; with modifiers, Enter, Page Up and Page Down add their
// keyboard name. Empty for keys the table does not name.
CString BuildHotKeyText(UINT vk, LPARAM lParam);

// Runs the action of a hot-key number (every action is a posted message).
void DispatchHotKey(int number);

// What the pre-translation needs of windows of the layers above the shell.
// Every answer defaults to "no" while nothing is registered.
class IHotKeyTargets
{
public:
    virtual ~IHotKeyTargets() = default;
    // A window of the active view that handles its own keys (the board's
    // embedded window, the chart's and the trade detail's two).
    virtual bool IsOwnKeyWindow(IBusinessWnd* view, HWND hWnd) = 0;
    // A grid control.
    virtual bool IsGridWindow(HWND hWnd) = 0;
    // The edit of a trade combo box in a grid cell being edited.
    virtual bool IsGridCellEdit(HWND hWnd) = 0;
    // The keyboard wizard window exists.
    virtual bool HasKeyWizard() = 0;
    // Reads and clears the wizard's flag that an entry was just chosen.
    virtual bool TakeWizardJustChosen() = 0;
    // Opens the wizard with a first typed character.
    virtual void OpenKeyWizard(char16_t first) = 0;
};
void SetHotKeyTargets(IHotKeyTargets* targets);

// The windows the pre-translation treats as the main window besides the
// application's main window (the full-screen floating toolbar).
void SetHotKeyFloatingWindow(CWnd* wnd);

// The application's main window: hot keys post the frame's commands to it,
// and keys count only while it (or the floating toolbar) is in front.
void SetHotKeyMainWindow(CWnd* wnd);
CWnd* GetHotKeyMainWindow();

// The pre-translation of the application. TRUE swallows the message.
BOOL PreTranslateAppMessage(MSG* pMsg);
// The pre-translation that runs after it for every message (the frame's
// region screenshot); registered by the frame's tools.
using FramePreTranslateFn = BOOL (*)(MSG* pMsg);
void SetFramePreTranslate(FramePreTranslateFn fn);

// Makes the application's pre-translation the one of every key and mouse
// press, with the frame as main window (null: removes it).
void InstallAppPreTranslate(CWnd* mainWnd);
