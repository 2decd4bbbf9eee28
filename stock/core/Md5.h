// MD5 (RFC 1321) and the 32-digit decimal digest text of the web services.
#pragma once

#include <mbedtls/md5.h>

#include <cstddef>
#include <cstdint>

class CString;

// One digest in progress: update with the bytes, then final fills digest.
struct tagMd5Context
{
    mbedtls_md5_context ctx;
    uint8_t digest[16] = {};

    tagMd5Context();
    ~tagMd5Context();
    tagMd5Context(const tagMd5Context&) = delete;
    tagMd5Context& operator=(const tagMd5Context&) = delete;
};

void Md5Update(tagMd5Context& context, const void* data, size_t count);
void Md5Final(tagMd5Context& context);
// The digest of one buffer.
void Md5Digest(const void* data, size_t count, uint8_t digest[16]);

// The 32-digit decimal digest text (Md5TextOfBuffer) of the text's narrow
// form without terminator.
CString Md5OfCString(const CString& text);
