/*
 * Keeps the last noted modifier bits in one atomic word: NoteKeyModifiers replaces the whole word,
 * and GetKeyState tests a single bit of it.
 */
#include "win/KeyState.h"
#include "win/Messages.h"

#include <Qt>
#include <atomic>

namespace {
// Stays: the keyboard's modifiers, the machine's rather than the program's.
std::atomic<unsigned> g_modifiers{0};
}

void NoteKeyModifiers(unsigned qtModifiers) { g_modifiers.store(qtModifiers); }

SHORT GetKeyState(int virtKey)
{
    const unsigned m = g_modifiers.load();
    bool down = false;
    switch (static_cast<UINT>(virtKey)) {
    case VK_SHIFT: down = (m & Qt::ShiftModifier) != 0; break;
    case VK_CONTROL: down = (m & Qt::ControlModifier) != 0; break;
    case VK_MENU: down = (m & Qt::AltModifier) != 0; break;
    default: break;
    }
    // 0x8000 as a signed 16-bit value is -32768, so callers may test the sign or the high bit.
    return down ? static_cast<SHORT>(0x8000) : 0;
}
