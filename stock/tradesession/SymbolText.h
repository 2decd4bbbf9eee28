// Text helpers of the trade symbols: price text with a zero last decimal and
// code splitting (futures contract names are in marketdata/MarketFormat.h).
#pragma once

#include "win/CString.h"

#include <string>

// Formats the price with n decimals and a last decimal of 0; with roundUp and
// a last decimal other than 0 the price first moves up by 9.01 units of it.
void FormatPriceWithDigits(CString& out, int n, bool roundUp, double price);
// Letters before the first digits and those digits, of the text after the
// last "/": "AB12C3" gives "AB" and "12".
void SplitSymbolCode(const std::string& code, std::string& letters, std::string& digits);
CString GetTextAfterLastSlashW(const CString& text);
std::string GetTextAfterLastSlashNarrow(const std::string& text);
// Rounds to the given decimals, halves away from zero.
double RoundToDecimals(double value, int decimals);
