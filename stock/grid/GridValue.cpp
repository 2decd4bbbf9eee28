/*
 * Checks the characters itself before strtod converts them, since strtod alone would also accept
 * exponents or a number followed by other text.
 */
#include "grid/GridValue.h"

#include <cstdlib>

bool ParseGridNumber(const CString& text, double& value)
{
    CString t(text);
    t.Trim();
    const std::u16string& s = t.str();
    size_t i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
    int digits = 0, points = 0;
    for (; i < s.size(); ++i) {
        if (s[i] >= u'0' && s[i] <= u'9')
            ++digits;
        else if (s[i] == u'.' && ++points == 1)
            continue;
        else
            return false;
    }
    // Refuses a lone sign or point; "5." and ".5" pass.
    if (digits == 0) return false;
    value = std::strtod(t.ToUtf8().c_str(), nullptr);
    return true;
}
