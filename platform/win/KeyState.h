// The state of the modifier keys as of the input message being handled, as
// GetKeyState reports it: the high bit (the result is negative) while the key
// is down.
#pragma once

#include "win/WinTypes.h"

using SHORT = int16_t;

// VK_SHIFT, VK_CONTROL and VK_MENU are followed; other keys answer 0.
SHORT GetKeyState(int virtKey);
// The window layer notes the modifiers (Qt::KeyboardModifiers bits) of every
// keyboard and mouse event before the event's message is handled.
void NoteKeyModifiers(unsigned qtModifiers);
// The virtual key of a toolkit key code (Qt::Key); 0 for keys the program
// does not use.
UINT VirtualKeyOfQtKey(int qtKey);
