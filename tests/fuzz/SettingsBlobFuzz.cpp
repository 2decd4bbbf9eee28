// Fuzz target of the settings blobs of the client store: the input is read as
// a quote-board column set, as the favourites blob and as the text slots.
// What a parser accepts survives being written and read again: the column
// pairs give back the input's whole records, undamaged favourites give back
// their blocks, and a text slot written again keeps its text (cut only at a
// character's end).
//
// Every input goes through all three parsers; the write-and-read-again checks,
// which cost as much as the parsing and see only what the builders wrote, are
// made for one input in eight (chosen by the input's bytes, so an input always
// takes the same paths).
#include "core/SettingsBlobs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// One input in eight, from its size and its first and last bytes (a hash of
// all of a 12 KB input would cost as much as a parse under coverage tracing).
bool RoundTrip(const uint8_t* data, size_t size)
{
    uint32_t h = 2166136261u ^ static_cast<uint32_t>(size);
    const size_t edge = std::min<size_t>(size, 16);
    for (size_t i = 0; i < edge; ++i) h = (h ^ data[i] ^ (uint32_t(data[size - 1 - i]) << 8)) * 16777619u;
    return (h >> 7) % 8 == 0;
}

bool SameBlocks(const std::vector<tagFavouriteBlock>& a, const std::vector<tagFavouriteBlock>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i].strName == b[i].strName) || a[i].codes != b[i].codes) return false;
    return true;
}

void ColumnSet(const uint8_t* data, size_t size, bool roundTrip)
{
    const ColumnPairList pairs = ParseColumnSetBlob(data, size);
    if (pairs.size() != size / 8) std::abort();
    if (!roundTrip) return;
    const std::string again = BuildColumnSetBlob(pairs);
    if (again.size() != size / 8 * 8 || (size >= 8 && std::memcmp(again.data(), data, again.size()) != 0))
        std::abort();
}

void Favourites(const uint8_t* data, size_t size, bool roundTrip)
{
    bool damaged = false;
    const std::vector<tagFavouriteBlock> blocks = ParseFavouritesBlob(data, size, &damaged);
    std::vector<tagFavouriteBlock> kept;
    for (const tagFavouriteBlock& b : blocks) {
        if (b.strName.GetLength() > kFavouriteNameBytes / 2) std::abort();
        if (!(b.strName == kHoldingsBlockName)) kept.push_back(b);
    }
    if (!roundTrip) return;
    const std::string blob = BuildFavouritesBlob(blocks);
    bool damagedAgain = true;
    const std::vector<tagFavouriteBlock> again = ParseFavouritesBlob(blob.data(), blob.size(), &damagedAgain);
    if (damagedAgain || !SameBlocks(again, kept)) std::abort();
    if (!damaged && kept.size() == blocks.size() && blob.size() != size) std::abort();
}

void TextSlots(const uint8_t* data, size_t size, bool roundTrip)
{
    CString slots[kTextSlotCount];
    ParseTextSlotsBlob(data, size, slots);
    for (int i = 0; i < kTextSlotCount; ++i)
        if (size_t(i + 1) * kTextSlotBytes > size && !slots[i].IsEmpty()) std::abort(); // past the input
    if (!roundTrip) return;
    const std::string blob = BuildTextSlotsBlob(slots);
    if (blob.size() != size_t(kTextSlotBlobBytes)) std::abort();
    CString again[kTextSlotCount];
    ParseTextSlotsBlob(blob.data(), blob.size(), again);
    for (int i = 0; i < kTextSlotCount; ++i) {
        if (slots[i].Find(again[i].GetString()) != 0 && !again[i].IsEmpty()) std::abort();
        if (blob[size_t(i) * kTextSlotBytes + kTextSlotBytes - 1] != '\0') std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool roundTrip = RoundTrip(data, size);
    ColumnSet(data, size, roundTrip);
    Favourites(data, size, roundTrip);
    TextSlots(data, size, roundTrip);
    return 0;
}
