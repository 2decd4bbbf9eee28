#include "tradesession/SymbolText.h"

#include <cmath>

void FormatPriceWithDigits(CString& out, int n, bool roundUp, double price)
{
    CString format;
    format.Format(u"%%.%df", n);
    if (roundUp) {
        out.Format(format, price);
        if (!out.IsEmpty() && out[out.GetLength() - 1] != u'0') price += 9.01 * std::pow(10.0, -n);
    }
    out.Format(format, price);
    if (!out.IsEmpty()) out = out.Left(out.GetLength() - 1);
    out += u'0';
}

namespace {
const char16_t* MonthNumber(char16_t letter)
{
    static const struct { char16_t letter; const char16_t* number; } kMonths[] = {
        {u'F', u"01"}, {u'G', u"02"}, {u'H', u"03"}, {u'J', u"04"}, {u'K', u"05"}, {u'M', u"06"},
        {u'N', u"07"}, {u'Q', u"08"}, {u'U', u"09"}, {u'V', u"10"}, {u'X', u"11"}, {u'Z', u"12"},
    };
    for (const auto& m : kMonths)
        if (m.letter == letter) return m.number;
    return u"";
}
} // namespace

bool FormatFuturesContractName(const CString& code, CString& out)
{
    out = code;
    if (code.GetLength() == 3 && code[0] == u'B') {
        out.Format(u"UKOil1%s%s", CString(code[2]), MonthNumber(code[1]));
        return true;
    }
    if (code.GetLength() == 4 && code.Left(2) == u"CL") {
        out.Format(u"USOil1%s%s", CString(code[3]), MonthNumber(code[2]));
        return true;
    }
    // Other codes keep their own text; the callers then show the text after
    // the last "/" instead of a contract name.
    static const char16_t* const kIndexNames[] = {u"HK50", u"JPN225", u"SP500", u"DJ30", u"Tech100", u"CIF",
                                                  u"CHINA300", u"HSI", u"HS50", u"SSI", u"ES", u"YM"};
    for (const char16_t* name : kIndexNames)
        if (code.Find(name) < 0) return true;
    return false;
}

void SplitSymbolCode(const std::string& code, std::string& letters, std::string& digits)
{
    const std::string text = GetTextAfterLastSlashNarrow(code);
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
        } else if (digits.empty()) {
            letters.push_back(c);
        } else {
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
