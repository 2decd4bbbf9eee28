/*
 * Turns a text number into a string, asking the installed loader first and falling back to a fixed
 * English table. The loader pointer is the only state: SetFormulaTextLoader replaces it and
 * FormulaText reads it on each call, so a new loader takes effect with the next lookup.
 */
#include "formula/FormulaText.h"

namespace {

// Stays: a provider the composition installs at start-up.
FormulaTextLoader g_loader = nullptr;

const char16_t* BuiltInText(int number)
{
    switch (number) {
    case 4660: return u"Other";
    case 5082: return u"Invalid character or operator";
    case 5083: return u"Too many decimal constants";
    case 5084: return u"Too many integer constants";
    case 5085: return u"Name is longer than 36 characters";
    case 5086: return u"Definition has no expression";
    case 5087: return u"Too many variables";
    case 5088: return u"Too many output lines";
    case 5089: return u"Unknown word";
    case 5090: return u"Name is already defined";
    case 5091: return u"Operator at the end of the statement";
    case 5092: return u"Invalid operator";
    case 5093: return u"A function or keyword cannot be assigned";
    case 5094: return u"Invalid assignment";
    case 5095: return u"Missing closing double quote";
    case 5096: return u"Missing closing quote";
    case 5097: return u"Value expected";
    case 5098: return u"Operator expected";
    case 5099: return u"Invalid expression in parentheses";
    case 5100: return u"Closing parenthesis without opening parenthesis";
    case 5101: return u"Missing closing parenthesis";
    case 5102: return u"References to other formulas are not supported";
    case 5103: return u"Statement or text too long";
    case 5104: return u"Function needs an argument list";
    case 5105: return u"Wrong number of arguments";
    case 5106: return u"Output line named like a period";
    case 5107: return u"Formula already computed";
    case 5108: return u"Computation error";
    // An unknown number gives an empty text, not an error, so callers see it only as a blank
    // message.
    default: return u"";
    }
}

} // namespace

// Passing null goes back to the built-in texts.
void SetFormulaTextLoader(FormulaTextLoader loader) { g_loader = loader; }

CString FormulaText(int number)
{
    if (g_loader) {
        CString text = g_loader(number);
        // An empty answer counts as not found, so a gap in the loader's texts is filled from the
        // table, number by number.
        if (!text.IsEmpty()) return text;
    }
    return CString(BuiltInText(number));
}
