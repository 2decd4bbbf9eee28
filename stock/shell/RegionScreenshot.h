// The region screenshot of the frame: the screen is frozen into a
// full-screen capture window on which the user drags out a rectangle. A
// left double-click saves the selection as a BMP file at a path the user
// chooses; Escape or the right button ends the capture without saving.
#pragma once

#include "win/Input.h"

class CBitmap;

constexpr UINT ID_REGION_SCREENSHOT = 40027;

// Starts a capture of the primary screen (false without a screen or while
// one runs).
bool StartRegionScreenshot();
// Starts a capture on a given picture (tests); show puts it on the screen.
bool StartRegionScreenshotFrom(CBitmap& picture, bool show);
bool IsRegionScreenshotActive();
// Ends a running capture without saving (the program's exit).
void EndRegionScreenshot();
// The capture window (null when none).
CWnd* GetRegionScreenshotWindow();

// The frame's pre-translation of the capture: right button down, left
// double-click and Escape end it and are swallowed; TRUE for those.
BOOL RegionScreenshotPreTranslate(MSG* pMsg);

// SaveBitmapToFile: 24 bits per pixel, no colour table, offset 54.
bool SaveBitmapToFile(CBitmap& bitmap, const CString& path);

// The save-file dialog (tests replace it); returns the chosen path or an
// empty text when the user cancelled.
using ScreenshotSavePathFn = CString (*)();
void SetScreenshotSavePathDialog(ScreenshotSavePathFn fn);
