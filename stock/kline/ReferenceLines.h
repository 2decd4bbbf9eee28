// The user's reference lines of a product: one XML file per product in the
// user's drawing folder, a "ReferenceLines" root holding one "ReferenceLine"
// element with a "price" attribute per line. Files of the older form, with
// the lines at the top level and no root, are still read.
#pragma once

#include "win/CString.h"
#include "win/WinTypes.h"

#include <vector>

// Empty when the user's name cannot be a folder name.
CString GetReferenceLinePath(DWORD nCode);
// In file order; empty for a missing or unreadable file.
std::vector<float> ReadReferenceLines(const CString& strPath);
// Replaces the file; false when it cannot be written.
bool WriteReferenceLines(const CString& strPath, const std::vector<float>& prices);
