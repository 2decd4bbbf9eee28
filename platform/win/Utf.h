// UTF-8 <-> UTF-16 conversion used at every narrow/wide border.
// Invalid input becomes U+FFFD, never an error.
#pragma once

#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
