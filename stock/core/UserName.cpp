/*
 * Rejects a name at the first bad UTF-16 unit in one pass, then tests the dots and both ends of
 * the whole name.
 */
#include "core/UserName.h"

bool IsSafeUserName(const CString& name)
{
    const int n = name.GetLength();
    if (n == 0 || n > kMaxUserNameLength) return false;
    for (int i = 0; i < n; ++i) {
        const char16_t c = name[i];
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
        if (c == u'/' || c == u'\\' || c == u':') return false;
        // Unpaired surrogates cannot be written as a file name in UTF-8.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= n || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) return false;
            // The low half was checked just now; visited again, it would be refused as unpaired.
            ++i;
            continue;
        }
        if (c >= 0xDC00 && c <= 0xDFFF) return false;
    }
    if (name.Find(u"..") >= 0) return false;
    const char16_t first = name[0], last = name[n - 1];
    if (first == u' ' || first == u'.' || last == u' ' || last == u'.') return false;
    return true;
}
