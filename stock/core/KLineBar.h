// The bar record shared by the bar store, the charts and the formula engine.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct tagKLineBar
{
    uint32_t time; // seconds since 1970-01-01 UTC
    float open;
    float high;
    float low;
    float close;
    float volume;
    float amount;
    int32_t wholeVolume; // the volume as a whole number; -1 when not known
    int32_t fromQuotes; // 1 when the bar was made or last changed from quotes
};
#pragma pack(pop)

static_assert(sizeof(tagKLineBar) == 36, "tagKLineBar is 36 bytes");
