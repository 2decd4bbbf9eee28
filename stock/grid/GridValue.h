// Reading the numbers that grid cells are edited with.
#pragma once

#include "win/CString.h"

// A whole text that is one plain decimal number (blanks around it allowed,
// an optional sign, digits with at most one point, at least one digit).
// False for anything else, the value untouched then.
bool ParseGridNumber(const CString& text, double& value);
