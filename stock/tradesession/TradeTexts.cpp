/*
 * Turns trade result codes and symbol states into text ids and loads their texts from the language
 * tables. Result codes go through GetTradeErrorTextId and always come back with the number
 * appended, so a code without a text still shows. State and refusal texts carry no number and fall
 * back to one common id. The price comparison stands apart and uses no tables.
 */
#include "tradesession/TradeTexts.h"

#include "platform/TextRes.h"

namespace {

unsigned FixedId(int code)
{
    switch (code) {
    case 1: return 10012;
    case 13: return 10003;
    case 14: return 10015;
    case 102: return 26186;
    case 105: return 26315;
    case 108:
    case 109: return 26318;
    default: return 0;
    }
}

bool HasTableId(int code) { return (code >= 2 && code <= 12) || (code >= 15 && code <= 100); }

CString WithCode(const CString& text, int code)
{
    CString s(text);
    s.AppendFormat(u"(%d)", code);
    return s;
}

} // namespace

unsigned GetTradeErrorTextId(int code)
{
    // Code 10 gives 26030. Codes 1, 13 and 14 lie outside the ranges and take their ids from
    // FixedId.
    if (HasTableId(code)) return 26000 + 3 * static_cast<unsigned>(code);
    return FixedId(code);
}

CString LoadTradeErrorText(int code)
{
    CTextRes* res = CTextRes::GetInstance();
    CString text;
    if (const unsigned id = GetTradeErrorTextId(code)) text = res->LoadStringW(id, 1);
    // These three codes have a second id by the table formula, tried only when the first text is
    // empty: code 13 looks up 10003, then 26039.
    if (text.IsEmpty() && (code == 1 || code == 13 || code == 14))
        text = res->LoadStringW(26000 + 3 * static_cast<unsigned>(code), 1);
    return WithCode(text, code);
}

CString GetTradeErrorText(int code) { return LoadTradeErrorText(code); }

CString LoadTradeErrorTextEx(int code, CString& simplified)
{
    // The language tables hold each text under one id in every language, so
    // the two Chinese forms are read from the simplified and the traditional
    // table; the current language is restored at once.
    CString traditional;
    simplified.Empty();
    if (const unsigned id = GetTradeErrorTextId(code)) {
        CTextRes* res = CTextRes::GetInstance();
        // The language is a setting of the shared resource object, so it must be saved before the
        // two switches and put back after them.
        const int lang = res->GetLangType();
        res->SetLangType(0);
        simplified = res->LoadStringEx(id);
        res->SetLangType(1);
        traditional = res->LoadStringEx(id);
        res->SetLangType(lang);
    }
    simplified = WithCode(simplified, code);
    return WithCode(traditional, code);
}

CString GetTradeStateText(int tradeState)
{
    unsigned id = 10027;
    switch (tradeState) {
    case 0: id = 30915; break;
    case 2: id = 32030; break;
    case 3: id = 30921; break;
    case 405: id = 30918; break;
    default: break;
    }
    return CTextRes::GetInstance()->LoadStringW(id, 1);
}

CString GetCloseRefusalText(int enable, int tradeState)
{
    // Stays in force for combinations not named below, such as enable 1 with state 405.
    unsigned id = 10027;
    if (enable == 1) {
        if (tradeState == 0 || tradeState == 2)
            id = 33300;
        else if (tradeState == 3)
            id = 30921;
    } else if (enable == 3) {
        id = 30918;
    }
    return CTextRes::GetInstance()->LoadStringW(id, 1);
}

bool IsPriceEqual(int digits, double a, double b)
{
    // 10 to the power digits+1 by repeated squaring; a negative power is the
    // reciprocal of the positive one.
    int e = digits + 1;
    const bool negative = e < 0;
    // Widened before the negation, because the lowest int has no positive counterpart in int.
    unsigned n = negative ? static_cast<unsigned>(-static_cast<long long>(e)) : static_cast<unsigned>(e);
    double base = 10.0, power = 1.0;
    while (n) {
        if (n & 1) power *= base;
        base *= base;
        n >>= 1;
    }
    // For digits 2 the exponent is 3 and t is 0.001, so 1.2304 equals 1.2300 but 1.2320 does not.
    const double t = negative ? power : 1.0 / power;
    return b - t < a && a < b + t;
}
