// The program's one key route. While the main window is in front and no
// pop-up is open, a key press becomes a key text ("CTRL+1", "F5"), is looked
// up in the user's hot-key table (a number, which names a command) and then
// in the key rows of the command registry (the frame's accelerators); a
// command found runs and the key is consumed. A text input keeps its keys
// (Ctrl and Alt chords that are no editing keys aside); letters and digits
// open the keyboard wizard; any other key reaches each window once: the
// focused window, and the active business view when the focus lies inside it
// (a grid's arrows and Escape stay with the focused window), else that view
// alone. A mouse press in a view or in any window inside it makes that view
// the active one before the press is handled.
#pragma once

#include "win/Input.h"

#include <string>

class CWnd;

// The key text of a key: modifiers "CTRL", "SHIFT", "ALT" joined by "+", then
// the key's name; with modifiers, Enter, Page Up and Page Down add their
// keyboard name. Empty for keys the table does not name.
CString BuildHotKeyText(UINT vk, LPARAM lParam);

// The name of the command of a hot-key number; empty for a number that has
// no action of its own.
std::string HotKeyCommandName(int number);
// Registers the shell's commands (the hot keys' actions) in the command
// registry: the composition does it at start-up.
void RegisterHotKeyCommands();
// Runs the command of a hot-key number (every action is a posted message).
void DispatchHotKey(int number);
// The key a menu shows beside a frame or chart command ("Ctrl+P"), from the
// tables the key route reads: the user's hot keys first, then the frame's
// key rows. Empty when no key runs the command.
CString MenuKeyText(UINT command);

// What the pre-translation needs of windows of the layers above the shell.
// Every answer defaults to "no" while nothing is registered.
class IHotKeyTargets
{
public:
    virtual ~IHotKeyTargets() = default;
    // A grid control.
    virtual bool IsGridWindow(HWND hWnd) = 0;
    // The keyboard wizard window exists.
    virtual bool HasKeyWizard() = 0;
    // Creates the one keyboard wizard window (after a login); nothing when
    // it exists.
    virtual void CreateKeyWizard() = 0;
    // Reads and clears the wizard's flag that an entry was just chosen.
    virtual bool TakeWizardJustChosen() = 0;
    // Opens the wizard with a first typed character.
    virtual void OpenKeyWizard(char16_t first) = 0;
};
void SetHotKeyTargets(IHotKeyTargets* targets);
// Creates the keyboard wizard window through the registered targets.
void CreateKeyWizard();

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
