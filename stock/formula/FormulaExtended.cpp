// The extended functions (ids 8400 to 8466): one dispatcher over the already
// evaluated argument series.
#include "formula/FormulaIds.h"
#include "formula/FormulaInternal.h"
#include "core/KLineBar.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The step result of an extended function that could not compute (missing,
// empty or out-of-range arguments, no bars).
constexpr int kExtFailed = 800;

// One zigzag turning point: a bar index and the series value there.
struct ValueFoot
{
    int32_t bar;
    float value;
};

// The view of one call that the cases in ComputeExtFunction work through. R refers to the call's
// own result, so whatever a case writes to R is already the output.
struct Ext
{
    ExtCallRecord& call;
    int n;
    ARRAY_BE& R;
    // Set by a case whose arguments are usable but lead to no value. The common exit then gives an
    // empty series and kStepEmpty, where Fail leads to kExtFailed.
    bool noResult = false;

    Ext(ExtCallRecord& c) : call(c), n(c.barCount), R(c.result) {}

    const ARRAY_BE& Arg(int i) const { return call.args[i]; }
    double Value(int i, int j) const { return call.args[i].line[j]; }
    // The value at the argument's first valid bar, which is how arguments meant as a single number
    // are read. The range check in ComputeExtFunction has already made sure that this bar lies
    // inside the series.
    double First(int i) const { return Value(i, Arg(i).b); }
    // The first bar from which all the listed arguments have begun. It looks at their starts only,
    // not at their ends.
    int Latest(std::initializer_list<int> args) const
    {
        int s = 0;
        for (int i : args) s = std::max(s, Arg(i).b);
        return s;
    }
    int LatestAll() const
    {
        int s = 0;
        for (int i = 0; i < call.argCount; ++i) s = std::max(s, Arg(i).b);
        return s;
    }
    // Fills the result from bar s to the last bar, strictly in ascending order. Several callers
    // pass lambdas that carry state from one bar to the next, so that order must stay. If s is n
    // or more, nothing is written and the common exit reports a failure.
    template <class F>
    void Each(int s, F f)
    {
        R.b = s;
        for (int j = s; j < n; ++j) R.line[j] = f(j);
    }
    void Fail() { R.b = n; } // the common exit turns this into 800
};

// Turning points of a zigzag over X by percentage P (the peak family).
std::vector<ValueFoot> FindZigTurns(const ARRAY_BE& x, int n, double percent)
{
    // The list opens with the first bar and closes with the last one, so it holds two end points
    // that need not be real turns. The first bar can also appear twice, when it proves to be the
    // first high or low; callers compare neighbours strictly, which skips such an equal pair.
    std::vector<ValueFoot> turns;
    const double t = percent / 100;
    const int b = x.b;
    turns.push_back({b, ToFloat(x.line[b])});
    if (x.line[b] != 0) {
        double H = x.line[b], L = x.line[b];
        int hBar = b, lBar = b;
        // 0 means no direction yet, 1 that the last turn was a high, 2 that it was a low. Highs
        // and lows therefore alternate after the first turn.
        int state = 0;
        for (int j = b + 1; j <= x.e && j < n; ++j) {
            const double v = x.line[j];
            // A value of 0 has no percentage distance; it cannot make a turn.
            if (v != 0) {
                // The distance is divided by the current value, not by the extreme. With 10
                // percent and a high of 110, a value of 100 gives exactly 0.1 and is no turn,
                // while 99 gives 11 / 99, about 0.111, and is one. The turn is recorded at the bar
                // of the high, not at the bar that confirms it.
                if ((H - v) / v > t && H > v && (state == 0 || state == 2)) {
                    turns.push_back({hBar, ToFloat(H)});
                    state = 1;
                    // Both extremes restart at the confirming bar, so the next leg is measured
                    // from here. It also keeps the opposite test below from firing on the same
                    // bar.
                    H = L = v;
                    hBar = lBar = j;
                }
                if ((v - L) / v > t && v > L && (state == 0 || state == 1)) {
                    turns.push_back({lBar, ToFloat(L)});
                    state = 2;
                    H = L = v;
                    hBar = lBar = j;
                }
            }
            if (v > H) {
                H = v;
                hBar = j;
            }
            if (v < L) {
                L = v;
                lBar = j;
            }
        }
    }
    const int last = std::min(x.e, n - 1);
    if (turns.back().bar < last) turns.push_back({last, ToFloat(x.line[last])});
    return turns;
}

double PriceOf(const tagKLineBar& k, int code)
{
    switch (code) {
    case 0: return k.open;
    case 1: return k.high;
    case 2: return k.low;
    // Code 3 and any code outside 0 to 2 mean the close. Callers that treat other codes
    // differently must sort them out first.
    default: return k.close;
    }
}

// Takes the date in two numbers, year and month, then day, hour and minute. For example 200503 and
// 151030 stand for 15 March 2005, 10:30. Hour 24 is accepted.
bool CheckExtDateTime(double ym, double dhm)
{
    const int y = Whole(ym + 0.5);
    const int d = Whole(dhm);
    return y >= 198001 && y <= 203701 && d >= 0 && d / 10000 <= 31 && (d / 100) % 100 <= 24 && d % 100 < 60;
}

} // namespace

int CFormularComputeParent::CallExtFunction(int id)
{
    int arity = 1;
    if (!LookupArity(id, arity)) arity = 0;
    // temps and call->args are arrays of kMaxArgs entries, so the looked-up count must not exceed
    // that.
    arity = std::clamp(arity, 0, ExtCallRecord::kMaxArgs);
    auto call = std::make_unique<ExtCallRecord>();
    Temp temps[ExtCallRecord::kMaxArgs];
    int taken = 0;
    // The top of the stack becomes args[0]. A 0 from Pop ends the gathering early, and
    // ComputeExtFunction then decides from argCount whether the arguments are enough.
    for (; taken < arity; ++taken) {
        const int arg = m_stack.Pop();
        if (arg == 0) break;
        FetchTemp(arg, temps[taken]);
        Materialize(temps[taken]);
        // The argument uses the temp's buffer, so temps must outlive the computation.
        call->args[taken].ShareFrom(temps[taken].s);
    }
    call->argCount = taken;
    call->barCount = m_barCount;
    call->bars = m_bars;
    call->period = m_period;
    const int k = NewSlot();
    int code = kStepFailed;
    if (k >= 0) {
        call->result.line = m_slots[k].line;
        // The slot's buffer is lent to the call's result, and the slot lets go of it so that only
        // one of them holds it. The Swap below brings it back together with the range, texts and
        // other result fields.
        m_slots[k].line = nullptr;
        call->result.b = 0;
        call->result.e = 0;
        code = ComputeExtFunction(*call, id - FormulaId::kExtendedFirst);
        m_slots[k].Swap(call->result);
        // The slot is pushed even if the computation failed or came out empty; the returned code
        // tells the caller which. Without a slot nothing is pushed and kStepFailed is returned.
        m_stack.Push(FormulaId::kSlotFirst + k);
    }
    for (int i = 0; i < taken; ++i) {
        // The buffer belongs to the temp. The call must drop its pointer before the temp is
        // released and before the call itself is destroyed. This runs for each argument taken,
        // whether or not a slot was found.
        call->args[i].line = nullptr;
        ReleaseTemp(temps[i]);
    }
    return code;
}

int CFormularComputeParent::ComputeExtFunction(ExtCallRecord& call, int index)
{
    const int n = call.barCount;
    if (n <= 0) return kExtFailed;
    int arity = 1;
    if (!LookupArity(FormulaId::kExtendedFirst + index, arity)) arity = 0;
    const bool variadic = index == FormulaId::kPartline - FormulaId::kExtendedFirst;
    // The variadic function takes one series followed by pairs of condition and colour, so its
    // count must be odd: 1, 3, 5 and so on. The others need at least their full arity.
    if (variadic ? (call.argCount < 1 || call.argCount % 2 == 0) : call.argCount < arity) return kExtFailed;
    for (int i = 0; i < call.argCount; ++i) {
        const ARRAY_BE& a = call.args[i];
        // From here on each argument satisfies 0 <= b <= e <= n - 1, which is what lets First read
        // at b without a check of its own.
        if (!a.line || a.b < 0 || a.b > a.e || a.e > n - 1) return kExtFailed;
    }
    Ext x(call);
    ARRAY_BE& R = call.result;
    R.b = 0;
    const tagKLineBar* bars = call.bars;
    bool isZig = false;

    switch (index) {
    case 0:
    case 1:
    case 2: { // beeline, radial, wirebar
        // h is the bar of the line's first point: 0 if the date and time are acceptable, otherwise
        // -1, one bar before the data.
        const int h = CheckExtDateTime(x.First(0), x.First(1)) ? 0 : -1;
        const double g = ToFloat(x.First(4));
        const int k = Whole(h + x.First(3));
        int s = x.Latest({2, 4});
        if (index == 2) s = std::max(s, h);
        const double y1 = x.First(2);
        // The straight line through (h, y1) and (k, g). With h = 0, y1 = 5, k = 10 and g = 10, bar
        // 4 gets 10 + 5 * (4 - 10) / 10 = 7. If both points share a bar, the line is flat at g,
        // which avoids dividing by zero.
        x.Each(s, [&](int j) { return k == h ? g : g + (g - y1) * (j - k) / (k - h); });
        break;
    }
    case 3: { // backset
        const int s = x.Latest({0, 1});
        R.b = s;
        // The number of earlier bars still to be marked. Running backwards lets one pass do the
        // work: a condition at bar 10 with a length of 3 marks bars 10, 9 and 8.
        int cover = 0;
        for (int j = n - 1; j >= s; --j) {
            const bool on = x.Value(0, j) != 0;
            R.line[j] = (on || cover > 0) ? 1 : 0;
            int reach = -1;
            if (on) {
                const double v = x.Value(1, j);
                // A fractional length is rounded up, and the condition's own bar is taken off
                // since it is marked already. The limit keeps the conversion to int in range.
                reach = v > 1 ? Whole(std::ceil(std::min(v, 2147483647.0))) - 1 : 0;
            }
            // Overlapping stretches merge: the one that reaches further back wins.
            cover = std::max(cover - 1, reach);
        }
        R.extra2 = 1;
        break;
    }
    case 4: { // barscount
        int s = -1;
        for (int j = x.Arg(0).b; j < n && s < 0; ++j)
            if (x.Value(0, j) != 0) s = j;
        // The count starts at 1 on the first bar where the condition holds, and later conditions
        // do not restart it. If it never holds, the call fails.
        if (s < 0)
            x.Fail();
        else
            x.Each(s, [&](int j) { return j - s + 1; });
        break;
    }
    case 5: { // barslast
        int first = -1;
        for (int j = x.Arg(0).b; j < n && first < 0; ++j)
            if (x.Value(0, j) != 0) first = j;
        if (first < 0) {
            x.Fail();
            break;
        }
        int last = first;
        // Each runs upwards, so last is the latest condition bar up to j. The result is 0 on a
        // condition bar and grows by 1 on each bar after it.
        x.Each(first, [&](int j) {
            if (x.Value(0, j) != 0) last = j;
            return j - last;
        });
        break;
    }
    case 6: { // barssince
        int f = -1;
        for (int j = x.Arg(0).b; j < n && f < 0; ++j)
            if (x.Value(0, j) != 0) f = j;
        // Unlike the two cases above, a condition that never holds is no failure; the count then
        // starts at the argument's first bar. The starting bar counts as 0.
        if (f < 0) f = x.Arg(0).b;
        x.Each(f, [&](int j) { return j - f; });
        break;
    }
    case 7: { // dma
        const int s = x.Latest({0, 1}) + 1;
        if (s >= n) {
            x.Fail();
            break;
        }
        // Seeding with the series' own value makes the first result that same value, whatever its
        // weight is.
        double prev = x.Value(0, s);
        R.b = s;
        for (int j = s; j < n; ++j) {
            float a = ToFloat(x.Value(1, j));
            // A weight above 1 is cut to 1, so the result is then just the current value. With a
            // weight of 0.25, a previous result of 10 and a value of 20 give 12.5.
            if (a > 1) a = 1;
            const float rest = 1.0f - a;
            prev = rest * prev + static_cast<double>(a) * x.Value(0, j);
            R.line[j] = prev;
        }
        break;
    }
    case 8:
    case 9: { // hhvbars, llvbars
        const bool high = index == 8;
        auto better = [high](float u, float v) { return high ? u > v : u < v; };
        const int c = Whole(x.First(1));
        const ARRAY_BE& X = x.Arg(0);
        if (c < 0) {
            x.noResult = true;
            break;
        }
        // A window of 0 means all bars from the start of the series. The comparison is strict, so
        // among equal extremes the distance is counted from the oldest.
        if (c == 0) {
            float best = ToFloat(x.Value(0, X.b));
            int bar = X.b;
            x.Each(X.b, [&](int j) {
                const float v = ToFloat(x.Value(0, j));
                if (better(v, best)) {
                    best = v;
                    bar = j;
                }
                return j - bar;
            });
            break;
        }
        // The first bar with a full window. The sum is taken in 64 bits because a huge window
        // would overflow an int.
        const int s = ClampIndex(int64_t(X.b) + c - 1);
        if (s >= n) {
            x.Fail();
            break;
        }
        // Candidates in a monotonic queue; equal values stay, so the front is
        // the oldest extreme of the window.
        std::vector<int> q(static_cast<size_t>(n - X.b + 1));
        // The live queue is q[head] to q[tail - 1]. Each bar is appended once, so tail stays
        // within the vector. The current bar is appended before old ones expire, and since c is at
        // least 1 it cannot expire itself, so the queue is never empty when read.
        size_t head = 0, tail = 0;
        R.b = s;
        for (int j = X.b; j < n; ++j) {
            const float v = ToFloat(x.Value(0, j));
            while (tail > head && better(v, ToFloat(x.Value(0, q[tail - 1])))) --tail;
            q[tail++] = j;
            while (q[head] <= j - c) ++head;
            // Bars before s only feed the queue. For highs 5, 9, 9, 3 and a window of 3, bar 3
            // finds the front at bar 1 and gets 2. Bar 2 gets 0, because a current value equal to
            // the front counts as the extreme itself.
            if (j >= s) {
                const float front = ToFloat(x.Value(0, q[head]));
                R.line[j] = better(front, v) ? j - q[head] : 0;
            }
        }
        break;
    }
    case 11:
    case 12:
    case 13:
    case 14:
    case 40:
    case 41:
    case 42:
    case 43: { // the peak family
        const bool withCode = index >= 40;
        const bool peak = index == 11 || index == 12 || index == 40 || index == 41;
        const bool bars_ = index == 12 || index == 14 || index == 41 || index == 43;
        ARRAY_BE src;
        std::vector<double> own(static_cast<size_t>(n));
        // src only borrows the vector's buffer. Its pointer must be cleared before src goes out of
        // scope, on the early exit as well as after the search.
        src.line = own.data();
        src.b = x.Arg(0).b;
        src.e = n - 1;
        for (int j = src.b; j < n; ++j) own[static_cast<size_t>(j)] = j <= x.Arg(0).e ? x.Value(0, j) : 0;
        if (withCode) {
            if (!bars) {
                x.noResult = true;
                src.line = nullptr;
                break;
            }
            // In these variants the first argument is a price code, and the bars replace the
            // series copied above. The argument still sets the starting bar.
            const int code = std::clamp(Whole(x.First(0)), 0, 3);
            for (int j = src.b; j < n; ++j) own[static_cast<size_t>(j)] = PriceOf(bars[j], code);
        }
        // The search sees the whole series, so a bar right after a high already knows of it, even
        // though the move that confirms it comes later. New bars can therefore change earlier
        // results.
        const std::vector<ValueFoot> turns = FindZigTurns(src, n, x.First(1));
        src.line = nullptr;
        R.b = x.Arg(0).b;
        const int m = Whole(x.First(2));
        std::vector<ValueFoot> sel;
        // Keeps only the turns on the wanted side. The strict comparison also drops the repeated
        // first bar.
        for (size_t i = 0; i + 1 < turns.size(); ++i)
            if (peak ? turns[i].value > turns[i + 1].value : turns[i].value < turns[i + 1].value)
                sel.push_back(turns[i]);
        // The final point is added as the end of the last stretch, not as a turn to report.
        if (sel.empty() || turns.back().bar > sel.back().bar) sel.push_back(turns.back());
        if (m < 1 || static_cast<int>(sel.size()) < m) {
            x.noResult = true;
            break;
        }
        bool any = false;
        for (size_t i = static_cast<size_t>(m - 1); i + 1 < sel.size(); ++i) {
            // m picks how many turns to go back. With peaks of 20 at bar 5 and 25 at bar 12 and
            // the end at bar 18, m = 1 gives 20 on bars 6 to 12 and 25 on bars 13 to 18. With m =
            // 2 the result begins at bar 13 with the value 20.
            const float v = sel[i - static_cast<size_t>(m - 1)].value;
            for (int j = sel[i].bar + 1; j <= sel[i + 1].bar; ++j) {
                R.line[j] = bars_ ? j - sel[i].bar : v;
                any = true;
            }
        }
        R.b = sel[static_cast<size_t>(m - 1)].bar + 1;
        if (!any) x.noResult = true;
        break;
    }
    case 15:
    case 16: { // forcast, slope
        const bool forecast = index == 15;
        const int s = x.Latest({0, 1});
        int begin = -1;
        double prevValue = 0;
        const ARRAY_BE& N = x.Arg(1);
        // The fast path with running sums needs the same whole window length, at least 1, on all
        // bars of the argument.
        const bool constWindow = [&] {
            for (int j = N.b + 1; j <= N.e; ++j)
                if (x.Value(1, j) != x.Value(1, N.b)) return false;
            return x.Value(1, N.b) == std::floor(x.Value(1, N.b)) && x.Value(1, N.b) >= 1;
        }();
        // The forecast is the fitted line's value at bar j itself, not beyond it.
        auto value = [&](double meanY, double slope, double meanX, int j) {
            return forecast ? meanY - slope * meanX + j * slope : slope;
        };
        if (constWindow) {
            // Running sums over the window, shifted by an anchor near the data.
            const int w = Whole(x.Value(1, N.b));
            // The sum of squared distances from the mean for w consecutive bars, for example 10
            // for w = 5. It is the same at each position, so it is computed once.
            const double sxx = static_cast<double>(w) * (static_cast<double>(w) * w - 1) / 12.0;
            // A window longer than the bars leaves no bar with a full window.
            const int first = ClampIndex(int64_t(s) + w - 1);
            double S = 0, T = 0, anchor = 0;
            for (int j = first; j < n; ++j) {
                // The sums are rebuilt from the window every 1024 bars, so rounding errors from
                // the sliding updates cannot pile up without end. The new anchor also keeps the
                // summed values small.
                if ((j - first) % 1024 == 0) {
                    anchor = x.Value(0, j);
                    S = T = 0;
                    for (int m = 0; m < w; ++m) {
                        const double y = x.Value(0, j - m) - anchor;
                        S += y;
                        T += m * y;
                    }
                } else {
                    // T(j) = T(j-1) + S(j-1) - w * y(j-w), then the window slides.
                    const double out = x.Value(0, j - w) - anchor;
                    // T needs the S of the previous bar, so it must be updated before S.
                    T = T + S - w * out;
                    S = S + (x.Value(0, j) - anchor) - out;
                }
                const double meanY = S / w + anchor;
                // T weights each value by its distance back from j, which turns the covariance
                // into this form. For values 2, 4, 6 with anchor 6, S is -6 and T is -10, so sxy
                // is 4, sxx is 2 and the slope is 2.
                const double sxy = (w - 1) / 2.0 * S - T;
                const double slope = sxx > 0 ? sxy / sxx : 0;
                const double meanX = j - (w - 1) / 2.0;
                R.line[j] = value(meanY, slope, meanX, j);
                if (begin < 0) begin = j;
            }
        } else {
            for (int j = s; j < n; ++j) {
                const double c = x.Value(1, j);
                const int count = c > 0 ? Whole(std::ceil(std::min(c, 2147483647.0))) : 0;
                // The window must fit between s and j, and a length of 0 or less gives no window
                // at all.
                if (c > j - s + 1 || count < 1) {
                    // A bar without a full window repeats the previous result.
                    if (begin >= 0) R.line[j] = prevValue;
                    continue;
                }
                double sumX = 0, sumY = 0;
                for (int m = 0; m < count; ++m) {
                    sumX += j - m;
                    sumY += x.Value(0, j - m);
                }
                const double meanX = sumX / c, meanY = sumY / c;
                double sxy = 0, sxx = 0;
                for (int m = 0; m < count; ++m) {
                    sxy += (x.Value(0, j - m) - meanY) * (j - m - meanX);
                    sxx += (j - m - meanX) * (j - m - meanX);
                }
                // A one-bar window has no slope (not 0/0).
                const double slope = sxx != 0 ? sxy / sxx : 0;
                prevValue = value(meanY, slope, meanX, j);
                R.line[j] = prevValue;
                if (begin < 0) begin = j;
            }
        }
        if (begin < 0)
            x.Fail();
        else
            R.b = begin;
        break;
    }
    case 17:
    case 18: { // upward, downward
        const int s = x.Latest({0, 1});
        R.b = s;
        R.line[s] = 0;
        int last = s;
        for (int j = s + 1; j < n; ++j) {
            // The result is 1 once at least the given number of bars have passed since the last
            // move against the direction. Equal neighbours do not reset it. For values 1, 2, 3, 4
            // and a length of 2, bars 2 and 3 get 1.
            R.line[j] = 0;
            const bool reset = index == 17 ? x.Value(0, j) < x.Value(0, j - 1) : x.Value(0, j) > x.Value(0, j - 1);
            if (reset)
                last = j;
            else if (j - last >= x.Value(1, j))
                R.line[j] = 1;
        }
        break;
    }
    case 19:
    case 20:
    case 62: { // slowupcross, slowdowncross, longcross
        // Function 62 takes its two series first and the length last; the other two take the
        // length first.
        const int iN = index == 62 ? 2 : 0, iA = index == 62 ? 0 : 1, iB = index == 62 ? 1 : 2;
        const bool up = index != 20;
        const int s = x.Latest({0, 1, 2});
        int last = s - 1;
        x.Each(s, [&](int j) {
            const bool hit = up ? x.Value(iA, j) >= x.Value(iB, j) : x.Value(iA, j) <= x.Value(iB, j);
            double r = 0;
            if (hit) {
                // Counts the bars without a hit between the previous hit and this one. With a
                // length of 3 and hits at bars 4 and 8, 8 - 4 - 1 = 3 is enough. last starts at s
                // - 1, so bars before s do not count as a wait.
                if (j - last - 1 >= x.Value(iN, j)) r = 1;
                last = j;
            }
            return r;
        });
        break;
    }
    case 23: { // valueday
        // For these periods only the date is compared.
        const bool timeMatters = !((call.period >= 5 && call.period <= 8) || call.period == 15);
        const double D = x.First(0), T = x.First(1);
        long long targetDate, targetTime;
        if (D >= 19700101) {
            targetDate = Whole64(D);
            targetTime = Whole64(T);
        } else {
            // Two notations are accepted. Below 19700101 the date is year and month, and the day
            // leads the second number: 200503 and 151030 become 20050315 and 1030.
            targetDate = Whole64(D) * 100 + Whole(T) / 10000;
            targetTime = Whole(T) % 10000;
        }
        const int s = x.LatestAll();
        int found = -1;
        for (int j = s; bars && j < n && found < 0; ++j) {
            FormulaTimeParts t{};
            if (!BarTimeToParts(bars[j].time, t)) break;
            const long long date = t.year * 10000LL + t.month * 100 + t.day;
            const long long tod = t.hour * 100 + t.minute;
            if (date >= targetDate && (!timeMatters || tod >= targetTime)) found = j;
        }
        // If no bar qualifies, the last bar is used. The index is then pulled into the valid range
        // of the third argument, and that one value fills the whole result.
        const int at = std::clamp(found >= 0 ? found : n - 1, x.Arg(2).b, x.Arg(2).e);
        const double v = ToFloat(x.Value(2, at));
        x.Each(s, [&](int) { return v; });
        break;
    }
    case 24: { // selfadd
        const int s = x.LatestAll();
        // The running value starts at 100 and is carried along by Each. A positive third argument
        // applies factor and addend, so a factor of 1 and an addend of 5 turn 100 into 105;
        // otherwise the value is held.
        double p = 100;
        x.Each(s, [&](int j) {
            double r;
            if (j == s && x.Value(2, j) == 2)
                r = 100;
            else
                r = x.Value(2, j) > 0 ? x.Value(1, j) * p + x.Value(0, j) : p;
            p = r;
            return r;
        });
        break;
    }
    case 25: x.Each(x.Arg(0).b, [&](int j) { return std::sin(x.Value(0, j)); }); break;
    case 26: x.Each(x.Arg(0).b, [&](int j) { return std::cos(x.Value(0, j)); }); break;
    case 27: x.Each(x.Arg(0).b, [&](int j) { return std::tan(x.Value(0, j)); }); break;
    case 28:
    case 29:
        x.Each(x.Arg(0).b, [&](int j) {
            // Values outside -1 to 1, even by a rounding error, would give NaN.
            const float v = std::clamp(ToFloat(x.Value(0, j)), -1.0f, 1.0f);
            return static_cast<double>(static_cast<float>(index == 28 ? std::asin(v) : std::acos(v)));
        });
        break;
    case 30: x.Each(x.Arg(0).b, [&](int j) { return std::atan(x.Value(0, j)); }); break;
    case 31: { // backset2
        const ARRAY_BE& N = x.Arg(1);
        int M = 0;
        for (int j = N.b; j <= N.e; ++j) M = std::max(M, Whole(x.Value(1, j)));
        // Starts late enough that the longest backward write stays within the data. The sum is
        // 64-bit since M can be close to the largest int.
        const long long s = static_cast<long long>(x.Latest({0, 1})) + 1 + M;
        if (s >= n) {
            x.Fail();
            break;
        }
        R.b = static_cast<int>(s);
        for (int j = static_cast<int>(s); j < n; ++j) {
            const int c = std::max(0, Whole(x.Value(1, j)));
            // Later bars overwrite what earlier ones wrote. With a length of 1 throughout, each
            // bar but the last ends up with the next bar's value. Writes that land before s are
            // not part of the result, since R.b is s.
            for (int m = 0; m <= c && j - m >= 0; ++m) R.line[j - m] = x.Value(0, j);
        }
        break;
    }
    case 32: { // towervalue
        const int s = x.Arg(0).b + 1;
        if (n <= s || !bars) {
            x.Fail();
            break;
        }
        const int code = Whole(x.Value(0, s));
        if (code < 1 || code > 4) {
            x.Fail();
            break;
        }
        // P and Q are the two ends of the current tower; P >= Q means it is rising. The bar before
        // the first result supplies them, which is why s is one past the argument's start.
        double P = bars[s - 1].close, Q = bars[s - 1].open;
        x.Each(s, [&](int j) {
            const double c = bars[j].close;
            double top, bottom, middle, colour, nP, nQ;
            if (P >= Q) {
                if (c >= P) {
                    top = c;
                    bottom = P;
                    middle = c;
                    colour = 1;
                    nP = c;
                    nQ = P;
                } else if (c >= Q) {
                    top = c;
                    bottom = P;
                    middle = c;
                    colour = 1;
                    nP = P;
                    nQ = c;
                } else {
                    // The close broke through the far end, so the tower turns. From P = 10 and Q =
                    // 8, a close of 7 gives top 10, bottom 7, middle 8 and colour 3; then P = 7
                    // and Q = 10 select the falling branch on the next bar.
                    top = P;
                    bottom = c;
                    middle = Q;
                    colour = 3;
                    nP = c;
                    nQ = P;
                }
            } else {
                if (c <= P) {
                    top = P;
                    bottom = c;
                    middle = c;
                    colour = 2;
                    nP = c;
                    nQ = P;
                } else if (c <= Q) {
                    top = c;
                    bottom = P;
                    middle = P;
                    colour = 2;
                    nP = P;
                    nQ = c;
                } else {
                    top = c;
                    bottom = P;
                    middle = Q;
                    colour = 3;
                    nP = c;
                    nQ = P;
                }
            }
            // The ends change only after all outputs are taken, because both branches read the old
            // P and Q.
            P = nP;
            Q = nQ;
            return code == 1 ? top : code == 2 ? bottom : code == 3 ? middle : colour;
        });
        break;
    }
    case 33: x.Each(x.Arg(0).b, [&](int j) { return static_cast<double>(Whole(x.Value(0, j))); }); break;
    case 35:
    case 36: { // reflast, refbegin
        const ARRAY_BE& X = x.Arg(0);
        const int c = std::clamp(Whole(x.First(1)), 0, n - 1);
        // Counts back from the last bar or forward from bar 0: with 100 bars and a count of 3 that
        // is bar 96 or bar 3. The result repeats that one value on all bars.
        int i = index == 35 ? n - c - 1 : c;
        i = std::clamp(i, X.b, X.e);
        const double v = x.Value(0, i);
        x.Each(X.b, [&](int) { return v; });
        break;
    }
    case 37: { // valueaverage
        const int s = x.Latest({0, 1, 2});
        struct PV
        {
            double price, vol;
        };
        std::vector<PV> items;
        double total = 0;
        for (int j = s; j < n; ++j) {
            items.push_back({x.Value(0, j), x.Value(1, j)});
            total += x.Value(1, j);
        }
        // Finds the lowest price at which the volume, added up from the cheapest price, reaches
        // the given share. For prices 10, 11, 12 with volumes 100, 300, 100 and a share of 0.5,
        // the target of 250 is reached at 11.
        const double target = x.Value(2, s) * total;
        std::stable_sort(items.begin(), items.end(), [](const PV& a, const PV& b) { return a.price < b.price; });
        double sum = 0;
        bool found = false;
        double price = 0;
        for (const PV& p : items) {
            sum += p.vol;
            if (sum >= target) {
                price = p.price;
                found = true;
                break;
            }
        }
        if (!found)
            x.noResult = true;
        else
            x.Each(s, [&](int) { return price; });
        break;
    }
    case 39: { // zig
        // Tells the common exit to end the series at n - 2, as this case leaves out the last bar.
        isZig = true;
        const int s = x.Latest({0, 1});
        if (s >= n - 1 || !bars) {
            x.Fail();
            break;
        }
        std::vector<float> price(static_cast<size_t>(n));
        for (int j = s; j < n; ++j) {
            const int code = Whole(x.Value(0, j));
            // A code outside 0 to 3 repeats the previous bar's price, or takes the close on the
            // first bar.
            if (code >= 0 && code <= 3)
                price[static_cast<size_t>(j)] = static_cast<float>(PriceOf(bars[j], code));
            else
                price[static_cast<size_t>(j)] = j > s ? price[static_cast<size_t>(j) - 1] : bars[j].close;
        }
        auto P = [&](int j) { return price[static_cast<size_t>(j)]; };
        R.b = s;
        R.line[s] = P(s);
        float H = P(s), L = P(s);
        int hBar = s, lBar = s, pivotBar = s;
        float pivot = P(s);
        bool up = true;
        // Draws the leg from the last pivot to bar and makes bar the new pivot. From 10 at bar 2
        // to 18 at bar 6, bars 3 to 5 get 12, 14 and 16. If bar is the pivot itself, the loop does
        // not run and nothing is divided by zero.
        auto drawTo = [&](int bar, float v) {
            R.line[bar] = v;
            for (int j = pivotBar + 1; j < bar; ++j)
                R.line[j] = pivot + (v - pivot) * static_cast<float>(j - pivotBar) / static_cast<float>(bar - pivotBar);
            pivotBar = bar;
            pivot = v;
        };
        for (int j = s + 1; j <= n - 2; ++j) {
            const float v = P(j);
            const float pct = ToFloat(x.Value(1, j));
            if (up) {
                if (v > H) {
                    H = L = v;
                    hBar = lBar = j;
                } else if (v < L) {
                    L = v;
                    lBar = j;
                    // A zero high has no percentage change.
                    if (H != 0 && (v - H) / H * 100 <= -pct) {
                        drawTo(hBar, H);
                        up = false;
                        H = L = v;
                        hBar = lBar = j;
                    }
                }
            } else {
                if (v < L) {
                    H = L = v;
                    hBar = lBar = j;
                } else if (v > H) {
                    H = v;
                    hBar = j;
                    if (L != 0 && (v - L) / L * 100 >= pct) {
                        drawTo(lBar, L);
                        up = true;
                        H = L = v;
                        hBar = lBar = j;
                    }
                }
            }
        }
        // The last leg is still unconfirmed: it is drawn to its extreme so far and then on to bar
        // n - 2. That way each bar from s to n - 2 holds a value.
        if (up) {
            if (hBar > pivotBar) drawTo(hBar, H);
        } else if (lBar > pivotBar) {
            drawTo(lBar, L);
        }
        if (n - 2 > pivotBar) drawTo(n - 2, P(n - 2));
        break;
    }
    case 46:
    case 48: { // drawicon, drawtext
        const int s = x.LatestAll();
        if (index == 46)
            R.text.Format(u"%d", Whole(x.Value(2, s)));
        else
            R.text = x.Arg(2).text;
        x.Each(s, [&](int j) {
            // looseValues holds only the bars where the condition is met, while the series itself
            // carries the position on all bars.
            if (x.Value(0, j) > 0) R.looseValues.push_back({j, 0, x.Value(1, j)});
            return x.Value(1, j);
        });
        R.kind = index == 46 ? 4 : 5;
        break;
    }
    case 47: { // drawline
        const int s = x.LatestAll();
        R.text.Format(u"%d", Whole(x.Value(4, s)));
        // Points alternate between start and end, so looseValues reads as pairs. A start without a
        // later end stays as a single last entry, and one bar cannot be both.
        bool open = true;
        x.Each(s, [&](int j) {
            if (open && x.Value(0, j) > 0) {
                R.looseValues.push_back({j, 0, x.Value(1, j)});
                open = false;
            } else if (!open && x.Value(2, j) > 0) {
                R.looseValues.push_back({j, 0, x.Value(3, j)});
                open = true;
            }
            return std::max(x.Value(1, j), x.Value(3, j));
        });
        R.kind = 1;
        break;
    }
    case 53: { // polyline
        const int s = x.LatestAll();
        x.Each(s, [&](int j) {
            if (x.Value(0, j) > 0) R.looseValues.push_back({j, 0, x.Value(1, j)});
            return x.Value(1, j);
        });
        R.kind = 2;
        break;
    }
    case 54: { // stickline
        const int s = x.LatestAll();
        const float w = ToFloat(x.Value(3, s));
        // Only the last decimal digit counts, so 11 and 1 are both hollow and 10 is not.
        const int empty = Whole(x.Value(4, s)) % 10;
        R.text.Format(u"%.2f %d", static_cast<double>(w), empty);
        R.kind3Values.assign(static_cast<size_t>(x.Arg(2).e) + 1, 0.0f);
        x.Each(s, [&](int j) {
            // The widths reach only to the end of the third argument, while the loop runs to the
            // last bar, hence the check.
            if (j <= x.Arg(2).e) R.kind3Values[static_cast<size_t>(j)] = ToFloat(x.Value(3, j));
            if (x.Value(0, j) > 0) R.looseValues.push_back({j, 0, x.Value(1, j)});
            return x.Value(2, j);
        });
        R.kind = 3;
        R.extra1 = empty != 0 ? 1 : 0;
        break;
    }
    case 64: { // partline
        const int s = x.LatestAll();
        R.kind7Values.assign(static_cast<size_t>(x.Arg(0).e) + 1, 0u);
        x.Each(s, [&](int j) {
            if (j > s) {
                // The first pair whose condition is not 0 decides the segment from the previous
                // bar to this one; later pairs are ignored. The first bar has no predecessor and
                // so no segment.
                for (int p = 1; p + 1 < call.argCount; p += 2) {
                    if (x.Value(p, j) != 0) {
                        R.looseValues.push_back({j - 1, 0, x.Value(0, j - 1)});
                        R.looseValues.push_back({j, 0, x.Value(0, j)});
                        const double colour = x.Value(p + 1, j);
                        // Converting a double outside the range of uint32_t is undefined, so such
                        // colours become 0.
                        R.kind7Values[static_cast<size_t>(j)] =
                            colour >= 0 && colour < 4294967296.0 ? static_cast<uint32_t>(colour) : 0u;
                        break;
                    }
                }
            }
            return x.Value(0, j);
        });
        R.kind = 7;
        break;
    }
    case 56:
    case 57: { // polylinevalue, polylinetime
        const int s = x.LatestAll();
        const int c = Whole(x.Value(2, s));
        std::vector<int> condBars;
        for (int j = s; j < n; ++j)
            if (x.Value(0, j) > 0) condBars.push_back(j);
        if (c <= 0 || static_cast<int>(condBars.size()) < c) {
            x.noResult = true;
            break;
        }
        // The result begins one bar after the c-th condition bar. From there on seen is at least
        // c, which keeps both lookups below inside condBars.
        const int begin = condBars[static_cast<size_t>(c - 1)] + 1;
        if (begin >= n) {
            x.noResult = true;
            break;
        }
        size_t seen = 0; // condition bars before j
        R.b = begin;
        for (int j = s; j < n; ++j) {
            while (seen < condBars.size() && condBars[seen] < j) ++seen;
            if (j < begin) continue;
            const int lastBar = condBars[seen - 1];
            // With condition bars 3, 7 and 10 and c = 2, the result begins at bar 8. At bar 9,
            // function 56 gives the value at bar 7 and function 57 gives 9 - 3 = 6.
            if (index == 56)
                R.line[j] = x.Value(1, lastBar);
            else
                R.line[j] = j - condBars[seen - static_cast<size_t>(c)];
        }
        break;
    }
    case 50:
    case 51:
    case 52: { // deployref, deploysum, deploywin
        const int r = m_referenceBar;
        const int s = x.LatestAll();
        const int cArg = index == 51 ? 1 : index == 50 ? 3 : 1;
        const int c = Whole(x.Value(cArg, s));
        const int s2 = ClampIndex(int64_t(s) + c);
        int ref = r;
        // Only this function moves the reference bar back, by its fourth argument. s2 must be a
        // real bar before it is used to read that argument.
        if (index == 52 && c >= 0 && s2 < n) ref = r - Whole(x.Value(3, s2));
        // The reference bar must have c bars behind it, counted from s, and must itself be within
        // the data.
        if (c < 0 || !bars || s2 > ref || ref >= n) {
            x.noResult = true;
            break;
        }
        float lo = bars[0].low, hi = bars[0].high;
        for (int j = 1; j < n; ++j) {
            lo = std::min(lo, bars[j].low);
            hi = std::max(hi, bars[j].high);
        }
        R.box.Reset(lo, hi);
        if (index == 50) {
            const int i = ref - c;
            R.box.Spread(ToFloat(x.Value(0, i)), ToFloat(x.Value(1, i)), ToFloat(x.Value(2, i)));
        } else if (index == 51) {
            // Spreads the last c bars up to the reference, for example bars 81 to 100 for a
            // reference of 100 and c = 20. A count of 0 takes all bars from s2.
            for (int i = c == 0 ? s2 : ref - c + 1; i <= ref; ++i)
                R.box.Spread(ToFloat(x.Value(0, i)), bars[i].low, bars[i].high);
        } else {
            const int i0 = c == 0 ? s2 : ref - c + 1;
            if (i0 >= 0 && i0 < n) {
                // The oldest bar of the range spreads the third argument over its price range as
                // the starting state; the bars after it add the first argument's values.
                R.box.Spread(ToFloat(x.Value(2, s2)), bars[i0].low, bars[i0].high);
                for (int i = i0 + 1; i <= ref; ++i) R.box.Spread(ToFloat(x.Value(0, i)), bars[i].low, bars[i].high);
            }
        }
        // The series itself is only zeros; the distribution in box is the actual result.
        x.Each(s2, [](int) { return 0.0; });
        R.kind = 6;
        break;
    }
    case 58:
    case 63: { // between, range
        const int s = x.LatestAll();
        x.Each(s, [&](int j) {
            const double a = x.Value(0, j), b = x.Value(1, j), c = x.Value(2, j);
            // Function 58 accepts its two limits in either order, function 63 only lower before
            // upper; both include the limits. For 5 with limits 8 and 3 the first gives 1 and the
            // second 0.
            const bool in = index == 58 ? ((b <= a && a <= c) || (c <= a && a <= b)) : (b <= a && a <= c);
            return in ? 1.0 : 0.0;
        });
        break;
    }
    case 59:
    case 61: // ceiling, floor
        x.Each(x.Arg(0).b, [&](int j) {
            const double v = x.Value(0, j);
            // Values this large would not fit a long long, and as doubles they have no fraction
            // anyway.
            if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) return v;
            const double w = static_cast<double>(static_cast<long long>(v));
            // The cast cuts towards zero, so one step is added or taken off where that went the
            // wrong way: -2.5 becomes -2, which is the ceiling, and the floor needs -3.
            return index == 59 ? (w < v ? w + 1 : w) : (w > v ? w - 1 : w);
        });
        break;
    case 60: { // filter
        const int s = x.Latest({0, 1});
        R.b = s;
        for (int j = s; j < n; ++j) {
            R.line[j] = x.Value(0, j);
            if (x.Value(0, j) == 0) continue;
            const double c = x.Value(1, j);
            // A length of 0 lets this first signal through and silences all bars after it.
            if (c == 0) {
                for (int k = j + 1; k < n; ++k) R.line[k] = 0;
                break;
            }
            if (c < 1) continue;
            const int skip = Whole(c);
            const int end = static_cast<int>(std::min<long long>(static_cast<long long>(j) + skip, n - 1));
            for (int k = j + 1; k <= end; ++k) R.line[k] = 0;
            // Silenced bars are skipped, so a signal among them starts no new stretch. A signal at
            // bar 5 with a length of 3 clears bars 6 to 8, and the search goes on at bar 9.
            j = end;
        }
        break;
    }
    case 65: { // rgb
        const int s = x.LatestAll();
        x.Each(s, [&](int j) {
            // The first argument fills the lowest byte and the third the highest, each cut to 8
            // bits: 1, 2, 3 gives 197121.
            return static_cast<double>((Whole(x.Value(2, j)) & 255) * 65536 + (Whole(x.Value(1, j)) & 255) * 256 +
                                       (Whole(x.Value(0, j)) & 255));
        });
        break;
    }
    default:
        // zig2, floatpercent, floattype, floatcommerce, floatcommercetype,
        // winner, cost, extdata, SetLineWidth and sin2 compute nothing.
        x.noResult = true;
        break;
    }

    if (x.noResult) {
        // Nothing computed: an empty series, never values that were not written.
        R.b = 0;
        // An end before the start marks the series as empty.
        R.e = -1;
        R.kind = 0;
        R.looseValues.clear();
        return kStepEmpty;
    }
    R.e = isZig ? n - 2 : n - 1;
    // Fail and any start beyond the last bar arrive here, since their R.b is greater than R.e.
    if (R.b < 0 || R.b > R.e) {
        R.b = 0;
        R.e = -1;
        return kExtFailed;
    }
    return 0;
}
