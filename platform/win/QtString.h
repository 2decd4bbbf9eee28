// CString <-> QString: both hold UTF-16, so the copy is a plain memcpy.
#pragma once

#include "win/CString.h"

#include <QString>

inline QString ToQString(const CString& s) { return QString::fromUtf16(s.GetString(), s.GetLength()); }
inline CString FromQString(const QString& s)
{
    return CString(std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())));
}
