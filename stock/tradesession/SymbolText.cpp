/*
 * Formats prices so that their last decimal is 0, splits symbol codes into letters and digits, and
 * rounds to decimals, all without shared state.
 */
#include "tradesession/SymbolText.h"

#include <cmath>

void FormatPriceWithDigits(CString& out, int n, bool roundUp, double price)
{
    CString format;
    format.Format(u"%%.%df", n);
    if (roundUp) {
        out.Format(format, price);
        // With 4 decimals 1.2345 becomes 1.235401, which ends as 1.2350; without roundUp it ends
        // as 1.2340.
        if (!out.IsEmpty() && out[out.GetLength() - 1] != u'0') price += 9.01 * std::pow(10.0, -n);
    }
    out.Format(format, price);
    if (!out.IsEmpty()) out = out.Left(out.GetLength() - 1);
    out += u'0';
}

void SplitSymbolCode(const std::string& code, std::string& letters, std::string& digits)
{
    // Both outputs are appended to, so the caller must pass them empty.
    const std::string text = GetTextAfterLastSlashNarrow(code);
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
        } else if (digits.empty()) {
            letters.push_back(c);
        } else {
            // A letter after the digits ends the scan.
            break;
        }
    }
}

CString GetTextAfterLastSlashW(const CString& text)
{
    const int pos = text.ReverseFind(u'/');
    return pos < 0 ? text : text.Mid(pos + 1);
}

std::string GetTextAfterLastSlashNarrow(const std::string& text)
{
    const size_t pos = text.rfind('/');
    return pos == std::string::npos ? text : text.substr(pos + 1);
}

double RoundToDecimals(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}
