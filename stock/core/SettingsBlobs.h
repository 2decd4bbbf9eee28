// Byte layouts of the binary settings the configuration keeps in the client
// store, with the parsers and builders of the blobs.
#pragma once

#include "win/CString.h"
#include "win/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int kColorSetSlots = 60; // 240 bytes
constexpr int kColorSetBytes = kColorSetSlots * 4;
constexpr int kFontCount = 10; // 920 bytes
constexpr int kFontBlobBytes = kFontCount * 92;
constexpr int kOptionCount = 50; // 200 bytes
constexpr int kOptionBlobBytes = kOptionCount * 4;
constexpr int kTextSlotCount = 20;
constexpr int kTextSlotBytes = 512;
constexpr int kTextSlotBlobBytes = kTextSlotCount * kTextSlotBytes; // 10240
constexpr int kSettingsVersion = 9;
constexpr int kFavouriteNameBytes = 50;

// The holdings block is built from the positions and never stored.
extern const char16_t* const kHoldingsBlockName; // "持有品种"
extern const char16_t* const kFavouritesBlockName; // "自选板块"

struct tagColorSetEntry
{
    CString strName;
    COLORREF colors[kColorSetSlots] = {};
    int32_t nNumber1 = 0; // user sets: style number (0 black, 1 white)
    int32_t nNumber2 = 0;
};

// The colours the charts paint with before any set is loaded.
void GetBuiltInColorSet(COLORREF out[kColorSetSlots]);

// A column set of the quote board: (column code, width) pairs in order.
using ColumnPairList = std::vector<std::pair<int, int>>;
// Blob types 108..113 and their classification keys.
int ColumnSetKeyOfType(int type);
// The blob type of a key (low 24 bits compared); 0 when none.
int ColumnSetTypeOfKey(uint32_t key);
std::string BuildColumnSetBlob(const ColumnPairList& pairs);
// Whole 8-byte records only.
ColumnPairList ParseColumnSetBlob(const void* data, size_t size);

struct tagFavouriteBlock
{
    CString strName;
    std::vector<int32_t> codes;
};
// Whole blocks only: a block cut short ends the list. The flag (when given)
// tells whether the blob disagreed with its own counts or size.
std::vector<tagFavouriteBlock> ParseFavouritesBlob(const void* data, size_t size, bool* damaged = nullptr);
// The holdings block is left out.
std::string BuildFavouritesBlob(const std::vector<tagFavouriteBlock>& blocks);

// Text slots: each slot in the narrow code page, cut at 511 bytes.
std::string BuildTextSlotsBlob(const CString (&slots)[kTextSlotCount]);
// Whole fields only; a field without a terminator ends at its 512th byte.
void ParseTextSlotsBlob(const void* data, size_t size, CString (&slots)[kTextSlotCount]);
