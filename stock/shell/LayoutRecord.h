// The layout record of a business view, as stored inside page blobs. The
// base part is common to every kind; each kind appends its own fields, and
// the chart page record has a fixed part of 124 bytes followed by three
// length-prefixed widget blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

enum EViewKind : int32_t
{
    VIEW_KIND_PANE = 0,
    VIEW_KIND_BOARD = 1,
    VIEW_KIND_CHART = 2,
    VIEW_KIND_3 = 3, // no view class: only recorded in a pane's history
    VIEW_KIND_4 = 4,
    VIEW_KIND_TRADE_DETAIL = 12,
    VIEW_KIND_TOOLS = 13,
};

#pragma pack(push, 1)
struct tagBusinessWndLayout
{
    int32_t nKind;
    int32_t nId; // node id in the page, 0 outside one
    int32_t nBaseSize; // always 24
    int32_t nTotalSize;
    int32_t bMaximised;
    int32_t bLinkage;
};
static_assert(sizeof(tagBusinessWndLayout) == 24);

// The fixed part of a chart page record.
struct tagChartPageLayout
{
    tagBusinessWndLayout base;
    int32_t nBlockOffset; // 124
    int32_t nCodeId;
    uint8_t cls[3]; // classification key of the product list stepped through
    uint8_t zero;
    int32_t nChartMode; // 0 K-line, 1 time-sharing, 2 tick, 4 full trade list
    int32_t nSwitch1;
    int32_t nUnused44;
    int32_t bFavBlock;
    char16_t szBlockName[30];
    int32_t nZero112;
    int32_t nSwitch2;
    int32_t nSwitch3;
};
static_assert(sizeof(tagChartPageLayout) == 124);
#pragma pack(pop)

constexpr int32_t kLayoutBaseSize = 24;
constexpr int32_t kChartFixedSize = 124;
constexpr int32_t kBoardRecordSize = 104;
// Where a board record keeps its fields: the block tab, the product of the
// selected row, the grid's window (first row, row count, sort column, sort
// direction), the selected and the first shown row, the mode (1 grid list,
// 0 tiles) and the selected tile.
constexpr int32_t kBoardRecordTabOffset = 24;
constexpr int32_t kBoardRecordFocusCodeOffset = 36;
constexpr int32_t kBoardRecordWindowOffset = 40;
constexpr int32_t kBoardRecordFocusRowOffset = 56;
constexpr int32_t kBoardRecordTopRowOffset = 60;
constexpr int32_t kBoardRecordModeOffset = 92;
constexpr int32_t kBoardRecordTileOffset = 100;
constexpr int32_t kTradeDetailRecordSize = 136;

// Records live on the heap with their total size; the holder frees them.
struct LayoutRecordFree
{
    void operator()(tagBusinessWndLayout* p) const;
};
using LayoutRecord = std::unique_ptr<tagBusinessWndLayout, LayoutRecordFree>;

// A zeroed record of that total size (at least the base part) with kind,
// base size and total size filled in.
LayoutRecord NewLayoutRecord(int32_t nKind, int32_t nTotalSize);
// A copy of nSize bytes as a record; null when fewer than the base part.
LayoutRecord LayoutRecordFromBytes(const void* pData, size_t nSize);
// A copy of a record of known size (its nTotalSize bytes).
LayoutRecord CopyLayoutRecord(const tagBusinessWndLayout* pRecord);
inline uint8_t* RecordBytes(tagBusinessWndLayout* p) { return reinterpret_cast<uint8_t*>(p); }
inline const uint8_t* RecordBytes(const tagBusinessWndLayout* p) { return reinterpret_cast<const uint8_t*>(p); }

// The fresh 124-byte chart record of the requests that open a chart: every
// value that the chart should take from its current state is -1.
LayoutRecord NewChartRequestRecord(int32_t nChartMode);

// Whether a chart record's widget blocks fit its total size exactly (a
// record of just the fixed part has none).
bool ChartRecordIsWellFormed(const tagBusinessWndLayout* pRecord);
