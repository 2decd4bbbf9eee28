/*
 * Wraps zlib's crc32 from seed 0; null data also gives 0.
 */
#include "core/Crc32.h"

#include <zlib.h>

uint32_t Crc32(const void* data, int count)
{
    if (!data || count <= 0) return 0;
    return static_cast<uint32_t>(crc32(0L, static_cast<const Bytef*>(data), static_cast<uInt>(count)));
}
