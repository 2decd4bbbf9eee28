/*
 * Computes MD5 digests through mbed TLS. A tagMd5Context is started by its constructor, takes
 * bytes through Md5Update as often as needed and is closed once by Md5Final, which fills its
 * digest; Md5Digest runs these steps for one buffer.
 */
#include "core/Md5.h"

#include "win/CString.h"
#include "core/PriceHelpers.h"
#include "core/StringConv.h"

#include <mbedtls/version.h>

// mbed TLS 3 dropped the "_ret" suffix that 2.x needs for checked calls.
#if MBEDTLS_VERSION_NUMBER >= 0x03000000
#define RAVN5_MD5_STARTS mbedtls_md5_starts
#define RAVN5_MD5_UPDATE mbedtls_md5_update
#define RAVN5_MD5_FINISH mbedtls_md5_finish
#else
#define RAVN5_MD5_STARTS mbedtls_md5_starts_ret
#define RAVN5_MD5_UPDATE mbedtls_md5_update_ret
#define RAVN5_MD5_FINISH mbedtls_md5_finish_ret
#endif

tagMd5Context::tagMd5Context()
{
    mbedtls_md5_init(&ctx);
    RAVN5_MD5_STARTS(&ctx);
}

tagMd5Context::~tagMd5Context() { mbedtls_md5_free(&ctx); }

void Md5Update(tagMd5Context& context, const void* data, size_t count)
{
    // An empty buffer skips the library call, so data may be null when count is 0.
    if (count) RAVN5_MD5_UPDATE(&context.ctx, static_cast<const unsigned char*>(data), count);
}

void Md5Final(tagMd5Context& context) { RAVN5_MD5_FINISH(&context.ctx, context.digest); }

void Md5Digest(const void* data, size_t count, uint8_t digest[16])
{
    tagMd5Context c;
    Md5Update(c, data, count);
    Md5Final(c);
    for (int i = 0; i < 16; ++i) digest[i] = c.digest[i];
}

CString Md5OfCString(const CString& text)
{
    const std::string bytes = CStringToAnsi(text);
    return CString(Md5TextOfBuffer(bytes.data(), bytes.size()));
}
