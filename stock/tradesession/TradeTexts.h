// Texts of trade result codes and symbol trade states, and the price
// comparison at a symbol's precision.
#pragma once

#include "win/CString.h"

// Text id of a result code (0 when the code has none).
unsigned GetTradeErrorTextId(int code);
// The text of a result code in the current language, followed by "(code)".
CString LoadTradeErrorText(int code);
CString GetTradeErrorText(int code);
// The same text in simplified Chinese (out) and traditional Chinese (result),
// both followed by "(code)", whatever the current language.
CString LoadTradeErrorTextEx(int code, CString& simplified);
// Why a symbol cannot be traded now.
CString GetTradeStateText(int tradeState);
// Why a position of a symbol cannot be closed.
CString GetCloseRefusalText(int enable, int tradeState);
// |a - b| < 10^-(digits+1), both bounds strict.
bool IsPriceEqual(int digits, double a, double b);
