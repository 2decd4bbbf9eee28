// Base64 (RFC 4648, padded, no line breaks) into 16-bit characters.
#pragma once

// Returns the length of the encoding, 4 * ceil(count / 3), and writes it to
// out when out is given (the caller's buffer holds that many characters plus
// one and the caller ends the text). -1 when data is null or count negative.
int Base64Encode(const void* data, int count, char16_t* out);
