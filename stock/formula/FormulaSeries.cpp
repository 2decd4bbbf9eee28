/*
 * Computes arithmetic on formula series index by index and manages the drawing data they carry.
 * Binary and Unary settle range, text and kind first and then fill the value buffer, with the
 * arithmetic methods passing in just the operation; Divide has a loop of its own because it looks
 * back at its previous result. The box owns its cell array, whereas line is a plain pointer that
 * nothing here allocates or frees, so the caller must supply a buffer that reaches index e.
 */
#include "formula/FormulaSeries.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

ARRAY_Right_Box::~ARRAY_Right_Box() { Free(); }

// Clearing the pointer lets a later Free, Reset or the destructor run without a second delete, and
// it marks the box as absent for Spread and CopyDrawParts.
void ARRAY_Right_Box::Free()
{
    delete[] cells;
    cells = nullptr;
    priceLow = priceHigh = 0;
}

void ARRAY_Right_Box::Reset(float low, float high)
{
    // The array is kept from one Reset to the next; the bounds may come in either order.
    if (!cells) cells = new float[kCellCount];
    std::fill(cells, cells + kCellCount, 0.0f);
    priceLow = std::min(low, high);
    priceHigh = std::max(low, high);
}

int ARRAY_Right_Box::CellOf(float price) const
{
    const float span = priceHigh - priceLow;
    // Written as a negation so that a NaN span is caught together with an empty range.
    if (!(span > 0)) return 0;
    // In a range of 10 to 20, price 12.5 gives 0.25 * 100, which is cell 25.
    const double pos = (static_cast<double>(price) - priceLow) / span * kCellCount;
    if (!(pos > 0)) return 0;
    // The top price itself works out as 100, one past the array, and is clamped to 99.
    if (pos >= kCellCount - 1) return kCellCount - 1;
    return static_cast<int>(pos);
}

void ARRAY_Right_Box::Spread(float volume, float low, float high)
{
    if (!cells) return;
    const int lo = CellOf(low);
    int hi = CellOf(high);
    if (hi < lo) hi = lo;
    // A volume of 100 over cells 25 to 28 adds 25 to each. Since hi is at least lo, the divisor is
    // at least 1.
    const float share = volume / static_cast<float>(hi - lo + 1);
    for (int c = lo; c <= hi; ++c) cells[c] += share;
}

ARRAY_BE::~ARRAY_BE() = default;

void ARRAY_BE::ResetParts()
{
    b = e = 0;
    kind3Values.clear();
    kind7Values.clear();
    kind = 0;
    mark1 = 1;
    mark2 = 0;
    text.Empty();
    box.Free();
    looseValues.clear();
    extra1 = extra2 = 0;
}

void ARRAY_BE::Swap(ARRAY_BE& o)
{
    std::swap(line, o.line);
    std::swap(b, o.b);
    std::swap(e, o.e);
    kind3Values.swap(o.kind3Values);
    kind7Values.swap(o.kind7Values);
    std::swap(kind, o.kind);
    std::swap(mark1, o.mark1);
    std::swap(mark2, o.mark2);
    std::swap(text, o.text);
    std::swap(box.cells, o.box.cells);
    std::swap(box.priceLow, o.box.priceLow);
    std::swap(box.priceHigh, o.box.priceHigh);
    looseValues.swap(o.looseValues);
    std::swap(extra1, o.extra1);
    std::swap(extra2, o.extra2);
}

// The source's kind decides what is copied: 6 the box, 3 and 7 their own vector, and 1 upwards the
// loose values. Parts that do not belong to that kind stay as they were in this series.
void ARRAY_BE::CopyDrawParts(const ARRAY_BE& s)
{
    if (s.kind == 6) {
        if (s.box.cells) {
            // Reset allocates the cells if needed, so each series ends up with an array of its
            // own.
            box.Reset(s.box.priceLow, s.box.priceHigh);
            std::memcpy(box.cells, s.box.cells, sizeof(float) * ARRAY_Right_Box::kCellCount);
        } else {
            box.Free();
        }
    }
    if (s.kind >= 1) looseValues = s.looseValues;
    if (s.kind == 3) kind3Values = s.kind3Values;
    if (s.kind == 7) kind7Values = s.kind7Values;
    extra1 = s.extra1;
    extra2 = s.extra2;
}

void ARRAY_BE::ShareFrom(const ARRAY_BE& s)
{
    if (this == &s) return;
    line = s.line;
    b = s.b;
    e = s.e;
    kind = s.kind;
    mark1 = s.mark1;
    mark2 = s.mark2;
    text = s.text;
    CopyDrawParts(s);
}

ARRAY_BE& ARRAY_BE::operator=(const ARRAY_BE& s)
{
    if (this == &s) return *this;
    b = s.b;
    e = s.e;
    kind = s.kind;
    mark1 = s.mark1;
    mark2 = s.mark2;
    text = s.text;
    // For b = 2 and e = 5 this copies four doubles starting at index 2. Equal pointers, as
    // ShareFrom leaves them, need no copy and must not reach memcpy.
    if (line && s.line && b >= 0 && e >= b && line != s.line)
        std::memcpy(line + b, s.line + b, sizeof(double) * static_cast<size_t>(e - b + 1));
    CopyDrawParts(s);
    return *this;
}

template <class F>
void ARRAY_BE::Binary(const ARRAY_BE& l, const ARRAY_BE& r, int from, F f)
{
    // Ranges 3..10 and 5..8 give 5..8. Ranges that do not meet give b > e, and the loop below then
    // does nothing.
    b = std::max(l.b, r.b);
    e = std::min(l.e, r.e);
    if (!r.text.IsEmpty())
        text = r.text;
    else if (!l.text.IsEmpty())
        text = l.text;
    // A box operand decides the result: it takes over the price range with all cells at 0, and no
    // values are computed.
    if (l.kind == 6 || r.kind == 6) {
        kind = 6;
        const ARRAY_BE& withBox = l.kind == 6 ? l : r;
        box.Reset(withBox.box.priceLow, withBox.box.priceHigh);
        return;
    }
    kind = std::max(l.kind, r.kind);
    if (b < 0 || !line || !l.line || !r.line) return;
    double* out = line;
    const double* x = l.line;
    const double* y = r.line;
    for (int i = std::max(b, from); i <= e; ++i) out[i] = f(x[i], y[i]);
}

template <class F>
void ARRAY_BE::Unary(const ARRAY_BE& s, int from, F f)
{
    b = s.b;
    e = s.e;
    if (!s.text.IsEmpty()) text = s.text;
    kind = s.kind;
    if (s.kind == 6) {
        box.Reset(s.box.priceLow, s.box.priceHigh);
        return;
    }
    if (b < 0 || !line || !s.line) return;
    double* out = line;
    const double* x = s.line;
    for (int i = std::max(b, from); i <= e; ++i) out[i] = f(x[i]);
}

void ARRAY_BE::Add(const ARRAY_BE& l, const ARRAY_BE& r, int from)
{
    Binary(l, r, from, [](double x, double y) { return x + y; });
}

void ARRAY_BE::Subtract(const ARRAY_BE& l, const ARRAY_BE& r, int from)
{
    Binary(l, r, from, [](double x, double y) { return x - y; });
}

void ARRAY_BE::Multiply(const ARRAY_BE& l, const ARRAY_BE& r, int from)
{
    Binary(l, r, from, [](double x, double y) { return x * y; });
}

void ARRAY_BE::Divide(const ARRAY_BE& l, const ARRAY_BE& r, int from)
{
    // A near-zero divisor repeats the previous quotient; at the first index of
    // the range there is none, so the value is 0 (never a value outside the range).
    b = std::max(l.b, r.b);
    e = std::min(l.e, r.e);
    if (!r.text.IsEmpty())
        text = r.text;
    else if (!l.text.IsEmpty())
        text = l.text;
    if (l.kind == 6 || r.kind == 6) {
        kind = 6;
        const ARRAY_BE& withBox = l.kind == 6 ? l : r;
        box.Reset(withBox.box.priceLow, withBox.box.priceHigh);
        return;
    }
    kind = std::max(l.kind, r.kind);
    if (b < 0 || !line || !l.line || !r.line) return;
    for (int i = std::max(b, from); i <= e; ++i) {
        const double x = l.line[i];
        const double y = r.line[i];
        // The numerator is tested first, so 0 / 0 gives 0 and not the previous quotient: 6/2, 5/0,
        // 0/0 become 3, 3, 0.
        if (std::fabs(x) < 1e-7)
            line[i] = 0;
        else if (std::fabs(y) < 1e-7)
            line[i] = i > b ? line[i - 1] : 0;
        else
            line[i] = x / y;
    }
}

void ARRAY_BE::ScalarMinus(float c, const ARRAY_BE& s, int from)
{
    const double k = c;
    Unary(s, from, [k](double x) { return k - x; });
}

void ARRAY_BE::ScalarTimes(float c, const ARRAY_BE& s, int from)
{
    const double k = c;
    Unary(s, from, [k](double x) { return k * x; });
}

void ARRAY_BE::DivideByScalar(const ARRAY_BE& s, float c, int from)
{
    if (std::fabs(c) > 1e-7f) {
        const double k = c;
        Unary(s, from, [k](double x) { return x / k; });
        return;
    }
    Unary(s, from, [](double) { return 0.0; });
    // A near-zero divisor repeats the previous value: 0 throughout, since the
    // first index has no previous value.
}
