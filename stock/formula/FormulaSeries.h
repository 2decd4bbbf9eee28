// A formula series: 64-bit values over the bars of one chart with a valid
// index range, plus the drawing data that the extended functions attach.
#pragma once

#include "win/CString.h"

#include <cstdint>
#include <vector>

// A point of a drawing result: bar index and value.
struct LooseValue
{
    int32_t bar;
    int32_t reserved;
    double value;
};
static_assert(sizeof(LooseValue) == 16, "LooseValue is 16 bytes");

// Distribution of volume over price cells (kind-6 results). The cells cover
// [priceLow, priceHigh] in kCellCount equal steps.
class ARRAY_Right_Box
{
public:
    static constexpr int kCellCount = 100;

    ARRAY_Right_Box() = default;
    ARRAY_Right_Box(const ARRAY_Right_Box&) = delete;
    ARRAY_Right_Box& operator=(const ARRAY_Right_Box&) = delete;
    virtual ~ARRAY_Right_Box();

    // Makes an empty box (all cells 0) over a price range.
    void Reset(float low, float high);
    void Free();
    // Adds volume / (number of cells from low to high) to each of those cells.
    void Spread(float volume, float low, float high);
    int CellOf(float price) const;

    float* cells = nullptr;
    float priceLow = 0;
    float priceHigh = 0;
};

class ARRAY_BE
{
public:
    ARRAY_BE() = default;
    ARRAY_BE(const ARRAY_BE&) = delete;
    virtual ~ARRAY_BE();

    // this <- source: range, kind, marks, text, values over the range, and
    // the drawing parts by kind.
    ARRAY_BE& operator=(const ARRAY_BE& source);

    // this <- left op right over the intersection of the ranges; the values
    // before index from stay as they are (a rerun of changed bars keeps them).
    void Add(const ARRAY_BE& left, const ARRAY_BE& right, int from = 0);
    void Subtract(const ARRAY_BE& left, const ARRAY_BE& right, int from = 0);
    void Multiply(const ARRAY_BE& left, const ARRAY_BE& right, int from = 0);
    void Divide(const ARRAY_BE& left, const ARRAY_BE& right, int from = 0);
    void ScalarMinus(float c, const ARRAY_BE& series, int from = 0);
    void ScalarTimes(float c, const ARRAY_BE& series, int from = 0);
    void DivideByScalar(const ARRAY_BE& series, float c, int from = 0);

    bool IsValid(int barCount) const { return b >= 0 && b <= e && e <= barCount - 1; }
    // Everything but the value buffer goes back to the constructed state.
    void ResetParts();
    // Takes over every part of other (value buffer included); other keeps this one's.
    void Swap(ARRAY_BE& other);
    // Copies everything but the values; the value pointer is shared with source.
    void ShareFrom(const ARRAY_BE& source);

    double* line = nullptr;
    int32_t b = 0;
    int32_t e = 0;
    std::vector<float> kind3Values;
    std::vector<uint32_t> kind7Values;
    int32_t kind = 0;
    uint16_t mark1 = 1;
    uint16_t mark2 = 0;
    CString text;
    ARRAY_Right_Box box;
    std::vector<LooseValue> looseValues;
    int32_t extra1 = 0;
    int32_t extra2 = 0;

private:
    template <class F>
    void Binary(const ARRAY_BE& left, const ARRAY_BE& right, int from, F f);
    template <class F>
    void Unary(const ARRAY_BE& series, int from, F f);
    void CopyDrawParts(const ARRAY_BE& source);
};
