// Conversions at the borders between the UI's UTF-16 text and the narrow text
// of network, cipher and statistics code. The narrow "ANSI" text is UTF-8 on
// this platform; code page 936 (GBK) is available where a caller needs it.
#pragma once

#include "win/CString.h"

#include <string>

CString AnsiToCString(const char* text);
CString AnsiToCString(const std::string& text);
std::string CStringToAnsi(const CString& text);
std::u16string Utf8ToWString(const char* text);
// UTF-8 bytes (not necessarily zero-terminated) to the narrow code page; the
// output changes only on success.
bool Utf8ToAnsi(const char* bytes, size_t byteCount, std::string& out);

// Code page 936: characters the code page lacks become "?".
std::string CStringToCp936(const CString& text);
CString Cp936ToCString(const std::string& bytes);

// Escapes a query value: every alphanumeric byte stays, every white-space
// byte becomes "+", every other byte "%" and two upper-case hexadecimal digits.
std::string UrlEncodeNarrow(const std::string& text);
