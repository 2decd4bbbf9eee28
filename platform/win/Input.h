// Cursors and mouse tracking.
//
// A cursor handle stands for one of the toolkit's standard cursor shapes.
// SetCursor applies to the window that is handling the current mouse message
// (the window under the mouse), as the platform's cursor follows the window
// that sets it while the mouse is over it.
#pragma once

#include "win/Window.h"

struct HCURSOR__;
using HCURSOR = HCURSOR__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;

// Resource numbers as the platform passes them in place of a name.
inline LPCTSTR MAKEINTRESOURCE(uintptr_t id) { return reinterpret_cast<LPCTSTR>(id); }

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)

// The standard cursor of an IDC_* number (the instance must be null);
// null for an unknown number.
HCURSOR LoadCursor(HINSTANCE instance, LPCTSTR name);
// Shows the cursor over the window handling the current mouse message;
// returns the cursor shown there before (null when there is none).
HCURSOR SetCursor(HCURSOR cursor);
// The toolkit's cursor shape (Qt::CursorShape) of a handle; -1 for null.
int CursorShapeOf(HCURSOR cursor);

// Leave tracking: a real window always reports WM_MOUSELEAVE when the mouse
// leaves it, so a request only has to be accepted.
constexpr DWORD TME_LEAVE = 0x00000002;
struct TRACKMOUSEEVENT
{
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};
BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);

// The window layer tells which widget handles the current mouse message.
void NoteMouseWidget(QWidget* widget);
// The window layer notes where on the screen the pointer was when the
// current mouse message happened; GetMessagePos reads it back (x in the low
// word, y in the high word), as a window that moves under the pointer needs
// a place that does not depend on where the toolkit believes it stands.
void NoteMessagePos(int x, int y);
DWORD GetMessagePos();

// A message record as the pre-translation of messages hands it on.
struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;
