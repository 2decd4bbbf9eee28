/*
 * Builds, copies and checks the variable-length layout records. The builders take zeroed memory
 * from one allocator that hands out no less than the 24-byte base part. Later copying and checking
 * go by the size field inside the record, so it has to match the bytes behind it.
 */
#include "shell/LayoutRecord.h"

#include <cstdlib>
#include <cstring>
#include <new>

void LayoutRecordFree::operator()(tagBusinessWndLayout* p) const { std::free(p); }

// calloc pairs with the free in LayoutRecordFree, and its zeroes are what NewLayoutRecord leaves
// in the fields it doesn't set.
static LayoutRecord AllocRecord(size_t nSize)
{
    if (nSize < sizeof(tagBusinessWndLayout)) nSize = sizeof(tagBusinessWndLayout);
    void* p = std::calloc(1, nSize);
    if (!p) throw std::bad_alloc();
    return LayoutRecord(static_cast<tagBusinessWndLayout*>(p));
}

LayoutRecord NewLayoutRecord(int32_t nKind, int32_t nTotalSize)
{
    if (nTotalSize < kLayoutBaseSize) nTotalSize = kLayoutBaseSize;
    LayoutRecord r = AllocRecord(static_cast<size_t>(nTotalSize));
    r->nKind = nKind;
    r->nBaseSize = kLayoutBaseSize;
    r->nTotalSize = nTotalSize;
    return r;
}

LayoutRecord LayoutRecordFromBytes(const void* pData, size_t nSize)
{
    if (!pData || nSize < sizeof(tagBusinessWndLayout)) return nullptr;
    LayoutRecord r = AllocRecord(nSize);
    std::memcpy(r.get(), pData, nSize);
    return r;
}

LayoutRecord CopyLayoutRecord(const tagBusinessWndLayout* pRecord)
{
    if (!pRecord) return nullptr;
    int32_t n = pRecord->nTotalSize;
    // A size field of 10 is copied as 24 bytes and set to 24 in the copy, so the source must hold
    // at least the base part.
    if (n < kLayoutBaseSize) n = kLayoutBaseSize;
    LayoutRecord r = AllocRecord(static_cast<size_t>(n));
    std::memcpy(r.get(), pRecord, static_cast<size_t>(n));
    r->nTotalSize = n;
    return r;
}

LayoutRecord NewChartRequestRecord(int32_t nChartMode)
{
    LayoutRecord r = NewLayoutRecord(VIEW_KIND_CHART, kChartFixedSize);
    auto* c = reinterpret_cast<tagChartPageLayout*>(r.get());
    c->nBlockOffset = kChartFixedSize;
    c->nChartMode = nChartMode;
    c->nSwitch1 = -1;
    c->nUnused44 = -1;
    c->nSwitch2 = -1;
    c->nSwitch3 = -1;
    c->bFavBlock = -1;
    return r;
}

bool ChartRecordIsWellFormed(const tagBusinessWndLayout* pRecord)
{
    if (!pRecord) return false;
    const int64_t total = pRecord->nTotalSize;
    if (total <= kChartFixedSize) return total >= kLayoutBaseSize;
    // Three blocks, each a 32-bit length and its bytes, fill the rest exactly.
    const uint8_t* p = RecordBytes(pRecord);
    // Blocks of 4, 0 and 0 bytes in a 140-byte record move the offset 124, 132, 136, 140 and pass.
    // The 64-bit sum keeps a huge length from wrapping past the check.
    int64_t off = kChartFixedSize;
    for (int i = 0; i < 3; ++i) {
        if (off + 4 > total) return false;
        int32_t len = 0;
        std::memcpy(&len, p + off, 4);
        if (len < 0 || off + 4 + len > total) return false;
        off += 4 + len;
    }
    return off == total;
}
