// Hexadecimal text of byte strings, in the forms the ciphers exchange it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CString;

// Upper-case hexadecimal digits of the bytes, two per byte, no separators.
std::string BytesToHexUpper(const void* data, size_t length);

// Writes count / 2 bytes decoded from pairs of characters (a last unpaired
// character is ignored). Digits and both cases of A-F have their values; any
// other character counts as -1, and a byte is (first * 16 + second) mod 256,
// which is how the URL protocol's sender has always been read.
void HexDecode(const char* hex, size_t count, uint8_t* out);

// Bytes of a hexadecimal text, first character of a pair the high half. An
// empty text, a text of odd length or one with a character that is not a
// hexadecimal digit gives the empty result (lower-case digits are accepted).
std::string HexToBytes(const CString& text);
