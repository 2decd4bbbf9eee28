// Pictures the shell writes or prints: the screenshot's BMP file and the
// grey, light-on-white copy of the view that goes to the printer.
#pragma once

#include "win/CString.h"
#include "win/WinTypes.h"

class QImage;

// Writes the image as a BMP file: 24 bits per pixel for displays of 24 bits
// or less (a file of 8 bits or less would need a palette the screen does not
// give), 32 above. False when the file cannot be written.
bool WriteBmpFile(const CString& path, const QImage& image, int displayDepth);

// The view as printed: pixels of the four background colours become white,
// pixels of the four line colours or with all components at least 128
// become black, and every pixel becomes its grey (R + G + B) / 3.
QImage ConvertForPrinting(const QImage& image, const COLORREF backgrounds[4], const COLORREF lines[4]);
