// The application's message pre-translation: every key press and every mouse
// press of the GUI thread is offered, as a message record, to one function
// before the window under it handles it (the message loop's pre-translation
// stands on a process-wide toolkit event filter, not on a keyboard grab).
// A TRUE answer swallows the input.
#pragma once

#include "win/Input.h"
#include "win/KeyState.h"
#include "win/Messages.h"

constexpr UINT VK_F4 = 0x73, VK_F10 = 0x79, VK_NUMPAD0 = 0x60, VK_NUMPAD9 = 0x69, VK_NUMLOCK = 0x90;

using AppPreTranslateFn = BOOL (*)(MSG* pMsg);
// Installs the function (null removes it). Key presses become WM_KEYDOWN, or
// WM_SYSKEYDOWN while Alt is held and for F10; mouse presses WM_LBUTTONDOWN,
// WM_RBUTTONDOWN and WM_LBUTTONDBLCLK with client coordinates. The window is
// the layer's window that the input is for (null for other widgets).
void SetAppPreTranslate(AppPreTranslateFn fn);

// The key message's lParam of a virtual key as the keyboard reports it:
// repeat count 1, the key's scan code and its extended-key bit.
LPARAM KeyMessageLParam(UINT vk, bool keypad);
// The keyboard's name of the key of a key message's lParam ("Enter",
// "Page Up", "Num 9", ...); returns its length, 0 for an unknown key.
int GetKeyNameTextW(LPARAM lParam, LPWSTR buffer, int size);
// The keyboard focus is in a line or box the user types into (an edit line,
// a text box, a spin box, an editable combo box): its keys are its own.
bool IsTextInputFocused();
// Marks a window of the layer that types what it is given (an editable combo
// box) as such a text input.
class CWnd;
void MarkTextInputWindow(CWnd* pWnd);

// Num Lock as the last keypad key showed it: keypad digits arrive only while
// it is on. GetKeyState(VK_NUMLOCK) reports it in its low bit.
void NoteNumLock(bool on);
bool IsNumLockOn();
