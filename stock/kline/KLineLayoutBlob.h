// The chart's layout blob as storage keeps it: tagged records, each a 12-byte
// head (total length, head length, tag) followed by the tag's head and, for
// indicator names and drawn objects, a UTF-16 text. A head stored shorter
// than its tag's is completed with defaults; a longer one is cut.
#pragma once

#include "win/CString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kKLineLayoutTagGeneral = 0;
constexpr int kKLineLayoutTagPane = 1;
constexpr int kKLineLayoutTagMainIndicator = 2;
constexpr int kKLineLayoutTagSubIndicator = 3;
constexpr int kKLineLayoutTagOverlay = 4;
constexpr int kKLineLayoutTagDrawing = 5;
constexpr int kKLineLayoutRecordHead = 12;
// The chart's panes: a drawn object names one of them.
constexpr int kKLineLayoutPaneCount = 5;

#pragma pack(push, 1)
struct tagKLineLayoutGeneral
{
    int32_t period, barWidth, unused, klineType, reverse, subReverse, coordinateType, overlay, crossHair;
    int32_t customMinutes, customHours, customDays, link;
};
struct tagKLineLayoutPane
{
    int32_t index, visible;
    double weight;
    uint8_t reserved[8];
};
struct tagKLineLayoutSub
{
    int32_t number, textBytes;
};
#pragma pack(pop)
static_assert(sizeof(tagKLineLayoutGeneral) == 52);
static_assert(sizeof(tagKLineLayoutPane) == 24);
static_assert(sizeof(tagKLineLayoutSub) == 8);

// One checked record: its tag, its head at the tag's full length, its text.
struct tagKLineLayoutRecord
{
    int tag = 0;
    std::vector<uint8_t> head;
    CString text;
};

// Checks a whole blob before anything of it is used: every length against its
// record and the blob, the tag, the period, a drawn object's pane. False with
// no records when any record is damaged. customPeriod holds the minutes, days
// and hours a general head stored short takes.
bool ParseKLineLayoutBlob(const uint8_t* blob, size_t length, const int32_t (&customPeriod)[3],
                          std::vector<tagKLineLayoutRecord>& out);
