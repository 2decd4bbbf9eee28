// CRC-32 as zlib and Ethernet compute it (reflected 0xEDB88320).
#pragma once

#include <cstdint>

// 0 for a count of 0 or below.
uint32_t Crc32(const void* data, int count);
