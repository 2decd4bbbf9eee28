// The operators and basic functions (ids 1001 to 8053).
#include "formula/FormulaIds.h"
#include "formula/FormulaInternal.h"
#include "core/KLineBar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Compensated sum: running window sums stay within a few ulps of
// a fresh summation.
struct KSum
{
    double s = 0;
    double c = 0;
    void Add(double v)
    {
        // Knuth's two-sum: the exact rounding error of s + v, without a branch.
        const double t = s + v;
        const double bp = t - s;
        c += (s - (t - bp)) + (v - bp);
        s = t;
    }
    double Get() const { return s + c; }
};

// Running sums are rebuilt from scratch this often, so no drift accumulates.
constexpr int kResync = 1024;

// out[i] = x[i-n+1] + ... + x[i] for i in from..to (from - n + 1 >= 0). The
// indexes are cut into blocks of n from from - n + 1; a window is the tail of
// one block plus the head of the next, both plain sums of at most n values,
// so nothing is ever subtracted and no rounding error builds up.
void SlidingSums(const double* x, int from, int to, int n, double* out, double scale)
{
    thread_local std::vector<double> tails;
    const int base = from - n + 1;
    tails.resize(static_cast<size_t>(to - base + 1));
    double* tail = tails.data() - base;
    for (int start = base; start <= to; start += n) {
        const int end = std::min(start + n - 1, to);
        double s = 0;
        for (int j = end; j >= start; --j) {
            s += x[j];
            tail[j] = s;
        }
    }
    double head = 0;
    int k = 0; // position of i in its block
    for (int i = base; i <= to; ++i) {
        head = k == 0 ? x[i] : head + x[i];
        if (i >= from) out[i] = (k == n - 1 ? head : tail[i - n + 1] + head) * scale;
        if (++k == n) k = 0;
    }
}

// out[i] = the sum of squared deviations from their mean of x[i-n+1..i],
// for i in from..to (from - n + 1 >= 0). As in SlidingSums the indexes are
// cut into blocks of n; each window is a suffix of one block and a prefix of
// the next, and both are summed afresh, so nothing is ever subtracted from a
// running total and a result never depends on values that have left the
// window: a window of equal values gives exactly 0 however the series moved
// before it. The values are shifted by the first value of the later block,
// which lies in every window that uses the pair, so with S1 and S2 the sums
// of the shifted values and of their squares, S2 <= (2n + 1) * m2 and
// m2 = S2 - S1^2 / n keeps its relative precision.
// The square root of a value that is never negative: the instruction itself
// where there is one (the library call must keep errno for negative values,
// which costs a test and a branch per value); the result is the same.
inline double RootOfNonNegative(double v)
{
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(v)));
#else
    return std::sqrt(v);
#endif
}

// WindowDeviations, then per value m2 * scale, and its square root when root.
void WindowDeviations(const double* x, int from, int to, int n, double* out, double scale, bool root);

void WindowDeviations(const double* x, int from, int to, int n, double* out)
{
    thread_local std::vector<double> tailSum, tailSquares;
    const int base = from - n + 1;
    tailSum.resize(static_cast<size_t>(to - base + 1));
    tailSquares.resize(static_cast<size_t>(to - base + 1));
    double* t1 = tailSum.data() - base;
    double* t2 = tailSquares.data() - base;
    // A block's suffixes serve only the windows that end in the next block.
    for (int start = base; start + n <= to; start += n) {
        const double shift = x[start + n];
        double s1 = 0, s2 = 0;
        for (int j = start + n - 1; j >= start; --j) {
            const double v = x[j] - shift;
            s1 += v;
            s2 += v * v;
            t1[j] = s1;
            t2[j] = s2;
        }
    }
    const double invN = 1.0 / n;
    double shift = 0, s1 = 0, s2 = 0;
    int k = 0; // position of i in its block
    for (int i = base; i <= to; ++i) {
        if (k == 0) {
            shift = x[i];
            s1 = 0;
            s2 = 0;
        } else {
            const double v = x[i] - shift;
            s1 += v;
            s2 += v * v;
        }
        if (i >= from) {
            double a1 = s1, a2 = s2;
            if (k != n - 1) {
                a1 += t1[i - n + 1];
                a2 += t2[i - n + 1];
            }
            out[i] = std::max(a2 - a1 * a1 * invN, 0.0);
        }
        if (++k == n) k = 0;
    }
}

void WindowDeviations(const double* x, int from, int to, int n, double* out, double scale, bool root)
{
    WindowDeviations(x, from, to, n, out);
    if (root) {
        for (int i = from; i <= to; ++i) out[i] = RootOfNonNegative(std::max(out[i] * scale, 0.0));
    } else {
        for (int i = from; i <= to; ++i) out[i] *= scale;
    }
}

// out[i] = the highest (or lowest) of x[max(from, i-n+1)..i] for i in from..to.
// The indexes are cut into blocks of n from from; a window is the tail of one
// block and the head of the next, so with each block's running best from
// either end a window costs one comparison and no branch. Of equal values the
// later one wins, as a queue of candidates would give it. x holds no NaN.
template <bool High>
void SlidingExtremes(const double* x, int from, int to, int n, double* out)
{
    auto pick = [](double earlier, double later) {
        if constexpr (High)
            return earlier > later ? earlier : later;
        else
            return earlier < later ? earlier : later;
    };
    thread_local std::vector<double> tails;
    tails.resize(static_cast<size_t>(to - from + 1));
    double* tail = tails.data() - from;
    for (int start = from; start <= to; start += n) {
        const int end = std::min(start + n - 1, to);
        double best = x[end];
        tail[end] = best;
        for (int j = end - 1; j >= start; --j) tail[j] = best = pick(x[j], best);
    }
    double head = 0;
    int k = 0; // position of i in its block
    for (int i = from; i <= to; ++i) {
        head = k == 0 ? x[i] : pick(head, x[i]);
        out[i] = i - n + 1 <= from || k == n - 1 ? head : pick(tail[i - n + 1], head);
        if (++k == n) k = 0;
    }
}

bool HasNaN(const double* x, int from, int to)
{
    bool nan = false;
    for (int i = from; i <= to; ++i) nan |= x[i] != x[i];
    return nan;
}

bool NonZero(double v) { return !(v == 0); }

} // namespace

struct FormulaOps
{
    using Engine = CFormularComputeParent;
    using Temp = CFormularComputeParent::Temp;

    Engine& c;
    Temp a[3];
    int argc = 0;
    int slot = -1;

    explicit FormulaOps(Engine& engine) : c(engine) {}
    ~FormulaOps()
    {
        for (int i = 0; i < argc; ++i) c.ReleaseTemp(a[i]);
    }

    // Fetches n operands; those named in lengths (bit i for operand i) may
    // stay numbers, the others get their values.
    void Pop(int n, unsigned lengths = 0)
    {
        argc = n;
        for (int i = 0; i < n; ++i) {
            c.FetchTemp(c.m_stack.Pop(), a[i]);
            if (!(lengths & (1u << i))) c.Materialize(a[i]);
        }
    }
    double First(int i) const { return a[i].isConst ? a[i].constValue : a[i].s.line[a[i].s.b]; }
    bool Valid(int i) const { return a[i].s.IsValid(c.m_barCount); }
    bool AllValid() const
    {
        for (int i = 0; i < argc; ++i)
            if (!Valid(i)) return false;
        return true;
    }
    // Takes the result slot; false when none is free.
    bool Slot()
    {
        slot = c.NewSlot();
        return slot >= 0;
    }
    // The result series and its values.
    ARRAY_BE& Result() { return c.m_slots[slot]; }
    double* ResultValues() { return c.m_slots[slot].line; }
    // The values of operand i.
    const double* Values(int i) const { return a[i].s.line; }
    // Pushes the slot; 999 when its range is empty or outside the bars.
    // The first index a step computes: a rerun keeps the values before it.
    int From(int b) const { return std::max(b, c.m_resumeFrom); }
    int Done(int emptyCode = kStepEmpty)
    {
        c.NoteStepRange(Result().b, Result().e);
        c.m_stack.Push(FormulaId::kSlotFirst + slot);
        return Result().IsValid(c.m_barCount) ? 0 : emptyCode;
    }
    int Empty(int code = kStepEmpty)
    {
        Result().b = 0;
        Result().e = -1;
        c.NoteStepRange(0, -1);
        c.m_stack.Push(FormulaId::kSlotFirst + slot);
        return code;
    }
    // A length argument whose values are all equal is treated as the constant
    // it is, so the running forms apply (e.g. ma(x, n*2) with a parameter n).
    void Uniform(int i)
    {
        Temp& t = a[i];
        if (t.isConst || !t.s.IsValid(c.m_barCount)) return;
        const double first = t.s.line[t.s.b];
        for (int j = t.s.b + 1; j <= t.s.e; ++j)
            if (t.s.line[j] != first) return;
        t.isConst = true;
        t.constValue = first;
    }
    // A length argument read at its start.
    int AtStart(int i) const { return Whole(First(i)); }
    // The length at index j of a per-index length argument.
    int LenAt(int i, int j) const
    {
        return a[i].isConst ? std::max(Whole(a[i].constValue), 1) : std::max(Whole(a[i].s.line[j]), 1);
    }
    int Largest(int i) const { return a[i].isConst ? Whole(a[i].constValue) : MaxWholeValue(a[i].s); }
    // Limits the result range to a per-index argument's range.
    void Within(int i)
    {
        if (!a[i].isConst) {
            Result().b = std::max(Result().b, a[i].s.b);
            Result().e = std::min(Result().e, a[i].s.e);
        }
    }

    template <class F>
    int Both(F f)
    {
        Pop(2);
        if (!Slot()) return kStepFailed;
        ARRAY_BE& res = Result();
        res.b = std::max(a[0].s.b, a[1].s.b);
        res.e = std::min(a[0].s.e, a[1].s.e);
        if (!res.IsValid(c.m_barCount)) return Done();
        double* out = ResultValues();
        const double* p = Values(0);
        const double* q = Values(1);
        for (int i = From(res.b); i <= res.e; ++i) out[i] = f(p[i], q[i]);
        return Done();
    }

    template <class F>
    int One(F f)
    {
        Pop(1);
        if (!Slot()) return kStepFailed;
        Result().b = a[0].s.b;
        Result().e = a[0].s.e;
        if (!Result().IsValid(c.m_barCount)) return Done();
        double* out = ResultValues();
        const double* p = Values(0);
        for (int i = From(Result().b); i <= Result().e; ++i) out[i] = f(p[i]);
        return Done();
    }

    template <class Op>
    int Arith(Op op)
    {
        Pop(2);
        if (!Slot()) return kStepFailed;
        op(Result(), a[0].s, a[1].s, c.m_resumeFrom);
        return Done();
    }

    int Log(bool natural, int error)
    {
        Pop(1);
        if (!Slot()) return kStepFailed;
        Result().b = a[0].s.b;
        Result().e = a[0].s.e;
        if (!Result().IsValid(c.m_barCount)) return Done();
        for (int i = Result().b; i <= Result().e; ++i) {
            const double v = Values(0)[i];
            if (!(v > 0)) {
                c.m_stack.Push(FormulaId::kSlotFirst + slot);
                return error;
            }
            ResultValues()[i] = natural ? std::log(v) : std::log10(v);
        }
        return Done();
    }

    int Sqrt()
    {
        Pop(1);
        if (!Slot()) return kStepFailed;
        Result().b = a[0].s.b;
        Result().e = a[0].s.e;
        if (!Result().IsValid(c.m_barCount)) return Done();
        if (Values(0)[Result().b] < 0) {
            c.m_stack.Push(FormulaId::kSlotFirst + slot);
            return kSqrtOfNegative;
        }
        for (int i = Result().b; i <= Result().e; ++i) {
            const double v = Values(0)[i];
            ResultValues()[i] = v < 0 ? ResultValues()[i - 1] : std::sqrt(v);
        }
        return Done();
    }

    int If()
    {
        Pop(3);
        if (!Slot()) return kStepFailed;
        Result().b = std::max({a[0].s.b, a[1].s.b, a[2].s.b});
        Result().e = std::min({a[0].s.e, a[1].s.e, a[2].s.e});
        if (!Result().IsValid(c.m_barCount)) return Done();
        for (int i = From(Result().b); i <= Result().e; ++i)
            ResultValues()[i] = Whole(Values(0)[i]) != 0 ? Values(1)[i] : Values(2)[i];
        return Done();
    }

    int Cross()
    {
        Pop(2);
        if (!Slot()) return kStepFailed;
        Result().b = std::max(a[0].s.b, a[1].s.b) + 1;
        Result().e = std::min(a[0].s.e, a[1].s.e);
        if (!Result().IsValid(c.m_barCount)) return Done();
        const double* p = Values(0);
        const double* q = Values(1);
        for (int i = From(Result().b); i <= Result().e; ++i)
            ResultValues()[i] = (q[i - 1] > p[i - 1] && p[i] > q[i]) ? 1 : 0;
        return Done();
    }

    // ma, sum: mean or sum of the last max(trunc(n[i]), 1) values.
    int MaSum(bool mean, int error)
    {
        Pop(2, 2u);
        if (!Slot()) return kStepFailed;
        if (!AllValid()) return Empty(mean ? kStepEmpty : 0);
        Uniform(1);
        const int largest = Largest(1);
        if (mean ? largest <= 0 : largest < 0) return Empty(error);
        const ARRAY_BE& s = a[0].s;
        const double* p = Values(0);
        double* out = ResultValues();
        if (!mean && largest == 0) {
            Result().b = s.b;
            Result().e = s.e;
            KSum k;
            for (int i = s.b; i <= s.e; ++i) {
                k.Add(p[i]);
                out[i] = k.Get();
            }
            return Done(0);
        }
        Result().b = ClampIndex(int64_t(s.b) + largest - 1);
        Result().e = s.e;
        Within(1);
        if (!Result().IsValid(c.m_barCount)) return Done(mean ? kStepEmpty : 0);
        if (a[1].isConst) {
            const int n = std::max(largest, 1);
            // A rerun starts at a block of the full run's (blocks of n from
            // Result().b - n + 1), so that each window is summed the same way.
            int from = Result().b;
            if (c.m_resumeFrom > from) from += (c.m_resumeFrom - from) / n * n;
            SlidingSums(p, from, Result().e, n, out, mean ? 1.0 / n : 1.0);
        } else {
            for (int i = From(Result().b); i <= Result().e; ++i) {
                const int n = std::min(LenAt(1, i), i - s.b + 1);
                double sum = 0;
                for (int j = i - n + 1; j <= i; ++j) sum += p[j];
                out[i] = mean ? sum / n : sum;
            }
        }
        return Done(mean ? kStepEmpty : 0);
    }

    int Ref(int error)
    {
        Pop(2, 2u);
        if (!Slot()) return kStepFailed;
        if (!AllValid()) return Empty();
        Uniform(1);
        const int largest = Largest(1);
        if (largest <= 0) return Empty(error);
        Result().b = ClampIndex(int64_t(a[0].s.b) + largest);
        Result().e = a[0].s.e;
        Within(1);
        if (!Result().IsValid(c.m_barCount)) return Done();
        const double* p = Values(0);
        for (int i = From(Result().b); i <= Result().e; ++i) ResultValues()[i] = p[i - std::min(LenAt(1, i), largest)];
        return Done();
    }

    // hhv, llv over the last max(trunc(n[i]), 1) values, fewer at the start.
    int Extreme(bool high, int error)
    {
        Pop(2, 2u);
        if (!Slot()) return kStepFailed;
        if (!AllValid()) return Empty();
        Uniform(1);
        const int largest = Largest(1);
        if (largest < 0) return Empty(error);
        const ARRAY_BE& s = a[0].s;
        const double* p = Values(0);
        double* out = ResultValues();
        Result().b = s.b;
        Result().e = s.e;
        auto better = [high](double u, double v) { return high ? u > v : u < v; };
        if (largest == 0) {
            double best = p[s.b];
            for (int i = s.b; i <= s.e; ++i) {
                if (better(p[i], best)) best = p[i];
                out[i] = best;
            }
            return Done();
        }
        if (a[1].isConst && !HasNaN(p, s.b, s.e)) {
            const int n = std::max(largest, 1);
            if (c.m_resumeFrom > s.b) {
                // A rerun's few windows one by one: of equal values the
                // later one wins, as in the blocks below, so the values match.
                for (int i = c.m_resumeFrom; i <= s.e; ++i) {
                    int j = std::max(s.b, i - n + 1);
                    double best = p[j];
                    for (++j; j <= i; ++j) best = high ? (best > p[j] ? best : p[j]) : (best < p[j] ? best : p[j]);
                    out[i] = best;
                }
                return Done();
            }
            if (high)
                SlidingExtremes<true>(p, s.b, s.e, n, out);
            else
                SlidingExtremes<false>(p, s.b, s.e, n, out);
            return Done();
        }
        if (a[1].isConst) {
            // Monotonic queue of candidate indexes in a ring of window size: O(1) per bar.
            // NaN compares false both ways; it keeps this form's order of candidates.
            const int n = std::max(largest, 1);
            size_t cap = 2;
            while (cap < static_cast<size_t>(std::min(n, s.e - s.b + 1)) + 1) cap <<= 1;
            const size_t mask = cap - 1;
            std::vector<int> q(cap);
            size_t head = 0, tail = 0; // the queue is q[head..tail), indexes taken modulo cap
            for (int i = s.b; i <= s.e; ++i) {
                const double v = p[i];
                while (tail != head && !better(p[q[(tail - 1) & mask]], v)) --tail;
                q[tail & mask] = i;
                ++tail;
                if (q[head & mask] <= i - n) ++head;
                out[i] = p[q[head & mask]];
            }
            return Done();
        }
        Within(1);
        for (int i = From(Result().b); i <= Result().e; ++i) {
            const int from = std::max(s.b, i - LenAt(1, i) + 1);
            double best = p[from];
            for (int j = from + 1; j <= i; ++j)
                if (better(p[j], best)) best = p[j];
            out[i] = best;
        }
        return Done();
    }

    int Ema(int error)
    {
        Pop(2, 2u);
        if (!Slot()) return kStepFailed;
        if (!AllValid()) return Empty();
        Uniform(1);
        const int n = AtStart(1);
        if (n < 1) return Empty(error);
        Result().b = ClampIndex(int64_t(a[0].s.b) + n - 1);
        Result().e = a[0].s.e;
        Within(1);
        if (!Result().IsValid(c.m_barCount)) return Done();
        const double* p = Values(0);
        double* out = ResultValues();
        // A rerun goes on from its last kept value.
        const int start = From(Result().b + 1);
        double prev = p[Result().b];
        if (start > Result().b + 1)
            prev = out[start - 1];
        else
            out[Result().b] = prev;
        if (a[1].isConst) {
            const int k = std::max(Whole(a[1].constValue + 1), 1);
            const double f = 2.0 / k;
            for (int i = start; i <= Result().e; ++i) {
                prev = prev + (p[i] - prev) * f;
                out[i] = prev;
            }
        } else {
            for (int i = start; i <= Result().e; ++i) {
                const int k = std::max(Whole(Values(1)[i] + 1), 1);
                prev = prev + (p[i] - prev) * 2.0 / k;
                out[i] = prev;
            }
        }
        return Done();
    }

    int Sma(int error)
    {
        Pop(3, 6u);
        if (!Slot()) return kStepFailed;
        if (!AllValid()) return Empty();
        const int n = AtStart(1);
        const int m = AtStart(2);
        if (!(n > 0 && m > 0 && m < n)) return Empty(error);
        Result().b = ClampIndex(int64_t(a[0].s.b) + n - 1);
        Result().e = a[0].s.e;
        if (!Result().IsValid(c.m_barCount)) return Done();
        const double* p = Values(0);
        double* out = ResultValues();
        const int start = From(Result().b + 1);
        double prev = 0;
        if (start > Result().b + 1) {
            prev = out[start - 1]; // a rerun goes on from its last kept value
        } else {
            double sum = 0;
            for (int j = Result().b - n + 1; j <= Result().b; ++j) sum += p[j];
            prev = sum / n;
            out[Result().b] = prev;
        }
        for (int i = start; i <= Result().e; ++i) {
            prev = (prev * (n - m) + p[i] * m) / n;
            out[i] = prev;
        }
        return Done();
    }

    // Windowed statistics over x[i-n+1..i] with n read at its start.
    enum Stat
    {
        kStd,
        kStdp,
        kVarp,
        kVar,
        kDevsq,
        kAvedev,
        kCount
    };
    int Window(Stat kind, int error)
    {
        Pop(2, 2u);
        if (!Slot()) return kStepFailed;
        if (!AllValid()) return Empty();
        const int n = AtStart(1);
        const bool needsTwo = kind == kStd || kind == kVar;
        if (kind == kCount ? n < 0 : needsTwo ? n <= 1 : n <= 0) return Empty(error);
        const ARRAY_BE& s = a[0].s;
        const double* p = Values(0);
        double* out = ResultValues();
        if (kind == kCount) {
            Result().b = n == 0 ? s.b : ClampIndex(int64_t(s.b) + n - 1);
            Result().e = s.e;
            if (!Result().IsValid(c.m_barCount)) return Done();
            if (n == 0) {
                // A length of 0 counts from the first valid bar.
                int count = 0;
                for (int i = s.b; i <= s.e; ++i) {
                    count += NonZero(p[i]);
                    out[i] = count;
                }
                return Done();
            }
            int count = 0;
            for (int j = Result().b - n + 1; j < Result().b; ++j) count += NonZero(p[j]);
            for (int i = Result().b; i <= Result().e; ++i) {
                count += NonZero(p[i]);
                out[i] = count;
                count -= NonZero(p[i - n + 1]);
            }
            return Done();
        }
        Result().b = ClampIndex(int64_t(s.b) + n - 1);
        Result().e = s.e;
        if (!Result().IsValid(c.m_barCount)) return Done();
        if (kind == kAvedev) {
            for (int i = Result().b; i <= Result().e; ++i) {
                double sum = 0;
                for (int j = i - n + 1; j <= i; ++j) sum += p[j];
                const double mean = sum / n;
                double dev = 0;
                for (int j = i - n + 1; j <= i; ++j) dev += std::fabs(p[j] - mean);
                out[i] = dev / n;
            }
            return Done();
        }
        // std = sqrt(m2 / (n-1)), stdp = sqrt(m2 / n), var = m2 / (n-1),
        // varp = m2 / n, devsq = m2; m2 is never negative.
        const double scale = kind == kStd || kind == kVar ? 1.0 / (n - 1) : kind == kDevsq ? 1.0 : 1.0 / n;
        WindowDeviations(p, Result().b, Result().e, n, out, scale, kind == kStd || kind == kStdp);
        return Done();
    }

    int Sar(bool turn, int error)
    {
        Pop(3, 7u);
        if (!Slot()) return kStepFailed;
        if (!AllValid() || !c.m_bars) return Empty();
        const int n = AtStart(0);
        const double a0 = First(1) / 100;
        const double lim = First(2) / 100;
        const bool ok = turn ? (a0 >= 0.01 && a0 <= 0.05 && lim >= 0.1 && lim <= 0.8)
                             : (a0 >= 0.001 && a0 <= 0.05 && lim >= 0.01 && lim <= 0.8);
        if (!ok || n < 1) return Empty(error);
        Result().b = ClampIndex(int64_t(a[0].s.b) + n - 1);
        Result().e = a[0].s.e;
        if (!Result().IsValid(c.m_barCount)) return Done();
        const tagKLineBar* k = c.m_bars;
        enum
        {
            StartUp,
            StartDown,
            Up,
            Down
        } state = k[Result().b].close > k[Result().b - n + 1].close ? StartUp : StartDown;
        double acc = 0, prev = 0, ext = 0;
        for (int i = Result().b; i <= Result().e; ++i) {
            double v = prev;
            switch (state) {
            case StartUp: {
                double lo = k[i].low, hi = k[i].high;
                for (int j = i - n + 1; j < i; ++j) {
                    lo = std::min<double>(lo, k[j].low);
                    hi = std::max<double>(hi, k[j].high);
                }
                v = lo;
                ext = hi;
                acc = 0;
                state = Up;
                break;
            }
            case StartDown: {
                double lo = k[i].low, hi = k[i].high;
                for (int j = i - n + 1; j < i; ++j) {
                    lo = std::min<double>(lo, k[j].low);
                    hi = std::max<double>(hi, k[j].high);
                }
                v = hi;
                ext = lo;
                acc = 0;
                state = Down;
                break;
            }
            case Up:
                if (!turn)
                    acc = std::min(acc + a0, lim);
                else if (k[i].high > ext) {
                    ext = k[i].high;
                    acc = std::min(acc + a0, lim);
                }
                v = k[i].high > k[i - 1].high ? prev + acc * (k[i - 1].high - prev) : prev;
                if (prev >= k[i].close) state = StartDown;
                break;
            case Down:
                if (!turn)
                    acc = std::min(acc + a0, lim);
                else if (k[i].low < ext) {
                    ext = k[i].low;
                    acc = std::min(acc + a0, lim);
                }
                v = k[i].low < k[i - 1].low ? prev + acc * (k[i - 1].low - prev) : prev;
                if (k[i].close >= prev) state = StartUp;
                break;
            }
            ResultValues()[i] = v;
            prev = v;
        }
        return Done();
    }

    int SumBars()
    {
        Pop(2, 2u);
        if (!Slot()) return kStepFailed;
        if (!AllValid()) return Empty(0);
        const ARRAY_BE& s = a[0].s;
        const double t = First(1);
        const double* p = Values(0);
        Result().b = s.b;
        Result().e = s.e;
        bool nonNegative = true;
        for (int i = s.b; i <= s.e && nonNegative; ++i) nonNegative = p[i] >= 0;
        if (nonNegative) {
            // The window start never moves back when no value is negative.
            int j = s.b;
            double sum = 0;
            for (int i = s.b; i <= s.e; ++i) {
                sum += p[i];
                while (j < i && sum - p[j] >= t) {
                    sum -= p[j];
                    ++j;
                }
                ResultValues()[i] = sum >= t ? i - j : i - s.b;
                if ((i - s.b) % kResync == 0) {
                    double exact = 0;
                    for (int m = j; m <= i; ++m) exact += p[m];
                    sum = exact;
                }
            }
            return Done(0);
        }
        // With negative values: the answer for i is the largest j <= i with
        // P[j] <= P[i+1] - t over the prefix sums P. Only prefix positions
        // smaller than every later one can be that j; they form a stack with
        // rising sums, searched by bisection: O(n log n) instead of O(n^2).
        std::vector<double> prefix;
        prefix.reserve(static_cast<size_t>(s.e - s.b + 2));
        KSum run;
        prefix.push_back(0);
        std::vector<int> stack; // positions into prefix
        for (int i = s.b; i <= s.e; ++i) {
            const int at = i - s.b; // prefix position of bar i
            while (!stack.empty() && prefix[static_cast<size_t>(stack.back())] >= prefix[static_cast<size_t>(at)])
                stack.pop_back();
            stack.push_back(at);
            run.Add(p[i]);
            prefix.push_back(run.Get());
            const double limit = prefix.back() - t;
            // The entries with a prefix sum <= limit are a leading part of the stack.
            auto it = std::upper_bound(stack.begin(), stack.end(), limit,
                                       [&](double v, int pos) { return v < prefix[static_cast<size_t>(pos)]; });
            ResultValues()[i] = it == stack.begin() ? i - s.b : i - (s.b + *(it - 1));
        }
        return Done(0);
    }

    // Functions whose data this system does not have: an empty series.
    int NoData(int args)
    {
        Pop(args);
        if (!Slot()) return kStepFailed;
        return Empty();
    }
};

int CFormularComputeParent::ApplyOperation(int id)
{
    if (const FormulaFunction* f = FindFormulaFunction(id)) {
        FormulaOps op(*this);
        return f->handler(op, id);
    }
    // Ids of the extended range without a function still get a (failing) call.
    if (id >= FormulaId::kExtendedFirst && id <= FormulaId::kExtendedLast) return CallExtFunction(id);
    FormulaOps op(*this);
    using namespace FormulaId;
    switch (id) {
    case kOr: return op.Both([](double x, double y) { return (NonZero(x) || NonZero(y)) ? 1.0 : 0.0; });
    case kAnd: return op.Both([](double x, double y) { return (NonZero(x) && NonZero(y)) ? 1.0 : 0.0; });
    case kGreater: return op.Both([](double x, double y) { return x > y ? 1.0 : 0.0; });
    case kLess: return op.Both([](double x, double y) { return x < y ? 1.0 : 0.0; });
    case kGreaterEqual: return op.Both([](double x, double y) { return x >= y ? 1.0 : 0.0; });
    case kLessEqual: return op.Both([](double x, double y) { return x <= y ? 1.0 : 0.0; });
    case kEqual: return op.Both([](double x, double y) { return x == y ? 1.0 : 0.0; });
    case kNotEqual: return op.Both([](double x, double y) { return x != y ? 1.0 : 0.0; });
    case kPlus: return op.Arith([](ARRAY_BE& r, const ARRAY_BE& x, const ARRAY_BE& y, int from) { r.Add(x, y, from); });
    case kMinus:
        return op.Arith([](ARRAY_BE& r, const ARRAY_BE& x, const ARRAY_BE& y, int from) { r.Subtract(x, y, from); });
    case kTimes:
        return op.Arith([](ARRAY_BE& r, const ARRAY_BE& x, const ARRAY_BE& y, int from) { r.Multiply(x, y, from); });
    case kDivide:
        return op.Arith([](ARRAY_BE& r, const ARRAY_BE& x, const ARRAY_BE& y, int from) { r.Divide(x, y, from); });
    case kTimesNegative:
        return op.Arith([](ARRAY_BE& r, const ARRAY_BE& x, const ARRAY_BE& y, int from) {
            r.Multiply(x, y, from);
            r.ScalarTimes(-1.0f, r, from);
        });
    case kDivideNegative:
        return op.Arith([](ARRAY_BE& r, const ARRAY_BE& x, const ARRAY_BE& y, int from) {
            r.Divide(x, y, from);
            r.DivideByScalar(r, -1.0f, from);
        });
    default: return 0;
    }
}

namespace {

// Functions whose data this system does not have (bid/ask, finance and
// dynamic data): an empty series.
int NoDataFunction(FormulaOps& op, int) { return op.NoData(1); }

// The remainder of the whole parts; a zero divisor gives 0.
int ModFunction(FormulaOps& op, int)
{
    return op.Both([](double x, double y) {
        const double d = std::trunc(y);
        return d == 0 || !std::isfinite(d) ? 0.0 : std::fmod(std::trunc(x), d);
    });
}

// The extended functions take their arguments through a call record.
int ExtendedFunction(FormulaOps& op, int id) { return op.c.CallExtFunction(id); }

constexpr FormulaFunction kFunctions[] = {
    {u"max", 8001, 2, [](FormulaOps& op, int) { return op.Both([](double x, double y) { return x > y ? x : y; }); }},
    {u"abs", 8002, 1, [](FormulaOps& op, int) { return op.One([](double x) { return std::fabs(x); }); }},
    {u"exp", 8003, 1, [](FormulaOps& op, int) { return op.One([](double x) { return std::exp(x); }); }},
    {u"min", 8004, 2, [](FormulaOps& op, int) { return op.Both([](double x, double y) { return x < y ? x : y; }); }},
    {u"mod", 8005, 2, ModFunction},
    {u"reverse", 8006, 1, [](FormulaOps& op, int) { return op.One([](double x) { return 0.0 - x; }); }},
    {u"if", 8007, 3, [](FormulaOps& op, int) { return op.If(); }},
    {u"ln", 8008, 1, [](FormulaOps& op, int id) { return op.Log(true, StepError(id)); }},
    {u"not", 8009, 1, [](FormulaOps& op, int) { return op.One([](double x) { return Whole(x) != 0 ? 0.0 : 1.0; }); }},
    {u"sgn", 8010, 1,
     [](FormulaOps& op, int) {
         return op.One([](double x) {
             const int w = Whole(x);
             return w > 0 ? 1.0 : w < 0 ? -1.0 : 0.0;
         });
     }},
    {u"log", 8011, 1, [](FormulaOps& op, int id) { return op.Log(false, StepError(id)); }},
    {u"pow", 8012, 2, [](FormulaOps& op, int) { return op.Both([](double x, double y) { return std::pow(x, y); }); }},
    {u"sqrt", 8013, 1, [](FormulaOps& op, int) { return op.Sqrt(); }},
    {u"avedev", 8030, 2, [](FormulaOps& op, int id) { return op.Window(FormulaOps::kAvedev, StepError(id)); }},
    {u"count", 8031, 2, [](FormulaOps& op, int id) { return op.Window(FormulaOps::kCount, StepError(id)); }},
    {u"cross", 8032, 2, [](FormulaOps& op, int) { return op.Cross(); }},
    {u"devsq", 8033, 2, [](FormulaOps& op, int id) { return op.Window(FormulaOps::kDevsq, StepError(id)); }},
    {u"ema", 8034, 2, [](FormulaOps& op, int id) { return op.Ema(StepError(id)); }},
    {u"hhv", 8035, 2, [](FormulaOps& op, int id) { return op.Extreme(true, StepError(id)); }},
    {u"llv", 8036, 2, [](FormulaOps& op, int id) { return op.Extreme(false, StepError(id)); }},
    {u"sar", 8037, 3, [](FormulaOps& op, int id) { return op.Sar(false, StepError(id)); }},
    {u"sarturn", 8038, 3, [](FormulaOps& op, int id) { return op.Sar(true, StepError(id)); }},
    {u"ref", 8039, 2, [](FormulaOps& op, int id) { return op.Ref(StepError(id)); }},
    {u"ma", 8040, 2, [](FormulaOps& op, int id) { return op.MaSum(true, StepError(id)); }},
    {u"std", 8041, 2, [](FormulaOps& op, int id) { return op.Window(FormulaOps::kStd, StepError(id)); }},
    {u"stdp", 8042, 2, [](FormulaOps& op, int id) { return op.Window(FormulaOps::kStdp, StepError(id)); }},
    {u"sum", 8043, 2, [](FormulaOps& op, int id) { return op.MaSum(false, StepError(id)); }},
    {u"varp", 8044, 2, [](FormulaOps& op, int id) { return op.Window(FormulaOps::kVarp, StepError(id)); }},
    {u"var", 8045, 2, [](FormulaOps& op, int id) { return op.Window(FormulaOps::kVar, StepError(id)); }},
    {u"sma", 8046, 3, [](FormulaOps& op, int id) { return op.Sma(StepError(id)); }},
    {u"sumbars", 8047, 2, [](FormulaOps& op, int) { return op.SumBars(); }},
    {u"bidprice", 8048, 1, NoDataFunction},
    {u"bidvol", 8049, 1, NoDataFunction},
    {u"askprice", 8050, 1, NoDataFunction},
    {u"askvol", 8051, 1, NoDataFunction},
    {u"finance", 8052, 1, NoDataFunction},
    {u"dynainfo", 8053, 1, NoDataFunction},
    // The extended functions; their index (id - 8400) selects the computation.
    {u"beeline", 8400, 5, ExtendedFunction},
    {u"radial", 8401, 5, ExtendedFunction},
    {u"wirebar", 8402, 5, ExtendedFunction},
    {u"backset", 8403, 2, ExtendedFunction},
    {u"barscount", 8404, 1, ExtendedFunction},
    {u"barslast", 8405, 1, ExtendedFunction},
    {u"barssince", 8406, 1, ExtendedFunction},
    {u"dma", 8407, 2, ExtendedFunction},
    {u"hhvbars", 8408, 2, ExtendedFunction},
    {u"llvbars", 8409, 2, ExtendedFunction},
    {u"zig2", 8410, 2, ExtendedFunction},
    {u"peak2", 8411, 3, ExtendedFunction},
    {u"peakbars2", 8412, 3, ExtendedFunction},
    {u"trough2", 8413, 3, ExtendedFunction},
    {u"troughbars2", 8414, 3, ExtendedFunction},
    {u"forcast", 8415, 2, ExtendedFunction},
    {u"slope", 8416, 2, ExtendedFunction},
    {u"upward", 8417, 2, ExtendedFunction},
    {u"downward", 8418, 2, ExtendedFunction},
    {u"slowupcross", 8419, 3, ExtendedFunction},
    {u"slowdowncross", 8420, 3, ExtendedFunction},
    {u"floatpercent", 8421, 1, ExtendedFunction},
    {u"floattype", 8422, 1, ExtendedFunction},
    {u"valueday", 8423, 3, ExtendedFunction},
    {u"selfadd", 8424, 3, ExtendedFunction},
    {u"sin", 8425, 1, ExtendedFunction},
    {u"cos", 8426, 1, ExtendedFunction},
    {u"tan", 8427, 1, ExtendedFunction},
    {u"asin", 8428, 1, ExtendedFunction},
    {u"acos", 8429, 1, ExtendedFunction},
    {u"atan", 8430, 1, ExtendedFunction},
    {u"backset2", 8431, 2, ExtendedFunction},
    {u"towervalue", 8432, 1, ExtendedFunction},
    {u"intpart", 8433, 1, ExtendedFunction},
    {u"floatcommerce", 8434, 3, ExtendedFunction},
    {u"reflast", 8435, 2, ExtendedFunction},
    {u"refbegin", 8436, 2, ExtendedFunction},
    {u"valueaverage", 8437, 3, ExtendedFunction},
    {u"floatcommercetype", 8438, 3, ExtendedFunction},
    {u"zig", 8439, 2, ExtendedFunction},
    {u"peak", 8440, 3, ExtendedFunction},
    {u"peakbars", 8441, 3, ExtendedFunction},
    {u"trough", 8442, 3, ExtendedFunction},
    {u"troughbars", 8443, 3, ExtendedFunction},
    {u"winner", 8444, 1, ExtendedFunction},
    {u"cost", 8445, 1, ExtendedFunction},
    {u"drawicon", 8446, 3, ExtendedFunction},
    {u"drawline", 8447, 5, ExtendedFunction},
    {u"drawtext", 8448, 3, ExtendedFunction},
    {u"extdata", 8449, 1, ExtendedFunction},
    {u"deployref", 8450, 4, ExtendedFunction},
    {u"deploysum", 8451, 2, ExtendedFunction},
    {u"deploywin", 8452, 4, ExtendedFunction},
    {u"polyline", 8453, 2, ExtendedFunction},
    {u"stickline", 8454, 5, ExtendedFunction},
    {u"SetLineWidth", 8455, 3, ExtendedFunction},
    {u"polylinevalue", 8456, 3, ExtendedFunction},
    {u"polylinetime", 8457, 3, ExtendedFunction},
    {u"between", 8458, 3, ExtendedFunction},
    {u"ceiling", 8459, 1, ExtendedFunction},
    {u"filter", 8460, 2, ExtendedFunction},
    {u"floor", 8461, 1, ExtendedFunction},
    {u"longcross", 8462, 3, ExtendedFunction},
    {u"range", 8463, 3, ExtendedFunction},
    {u"partline", 8464, 21, ExtendedFunction},
    {u"rgb", 8465, 3, ExtendedFunction},
    // "sin2" belongs to every run; being in the table keeps the tables
    // read-only once built.
    {u"sin2", 8466, 1, ExtendedFunction},
};

// Each id and name once, ids within the function range; the extended functions stand in
// id order from 8400 without gaps, since their index selects the computation.
constexpr bool TableIsSound()
{
    int nextExtended = FormulaId::kExtendedFirst;
    for (size_t i = 0; i < std::size(kFunctions); ++i) {
        const FormulaFunction& f = kFunctions[i];
        if (f.id < FormulaId::kFunctionFirst || f.id > FormulaId::kFunctionLast || f.arity < 1 || !f.handler)
            return false;
        for (size_t j = 0; j < i; ++j)
            if (kFunctions[j].id == f.id || std::u16string_view(kFunctions[j].name) == f.name) return false;
        if (f.id >= FormulaId::kExtendedFirst) {
            if (f.id != nextExtended++ || f.handler != ExtendedFunction) return false;
        }
    }
    return nextExtended == FormulaId::kSin2 + 1;
}
static_assert(TableIsSound(), "every function once, the extended ones in order");

} // namespace

std::span<const FormulaFunction> FormulaFunctions() { return kFunctions; }

const FormulaFunction* FindFormulaFunction(int id)
{
    constexpr int kCount = FormulaId::kFunctionLast - FormulaId::kFunctionFirst + 1;
    static const auto byId = [] {
        std::array<const FormulaFunction*, kCount> index{};
        for (const FormulaFunction& f : kFunctions) index[static_cast<size_t>(f.id - FormulaId::kFunctionFirst)] = &f;
        return index;
    }();
    if (id < FormulaId::kFunctionFirst || id > FormulaId::kFunctionLast) return nullptr;
    return byId[static_cast<size_t>(id - FormulaId::kFunctionFirst)];
}
