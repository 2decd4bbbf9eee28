// The formula engine against hand-written loops computing the same lines,
// for 10,000 and 1,000,000 bars, the compile time of library formulas, and
// the editor's colouring and test of the longest source the engine compiles.
//   build/bench/FormulaBench [--benchmark_filter=...]
#include "formula/FormulaCompute.h"
#include "formula/FormulaRecord.h"
#include "core/KLineBar.h"
#include "formuladlg/FormulaControls.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// Compares the formula engine with plain loops computing the same indicators, then times compiling
// and colouring source text. Bars fills one static vector per size class with a seeded random
// walk, and the hand loops and RunEngine read the same data. Hand benchmarks keep their buffers
// across iterations, while RunEngine starts each iteration without an engine object. Record
// supplies the engine's formulas, with parameters matching the constants in the loops.
// LongestSource builds its text once, for the last three benchmarks.
const std::vector<tagKLineBar>& Bars(int n)
{
    static std::vector<tagKLineBar> small, large;
    // Sizes up to 10,000 share one vector and larger ones the other. Asking for a different size
    // within a class refills that vector, which also changes what an earlier reference shows.
    std::vector<tagKLineBar>& v = n <= 10000 ? small : large;
    if (static_cast<int>(v.size()) != n) {
        v.resize(static_cast<size_t>(n));
        // The seed is fixed, so a refill of the same size yields the same bars.
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> u(0, 1);
        double p = 2000;
        for (int i = 0; i < n; ++i) {
            tagKLineBar& b = v[static_cast<size_t>(i)];
            const double open = p;
            // Moves the price by at most 10 per bar and holds it at 10 or above. As the low is
            // less than 5 under the body, it stays positive too.
            p = std::max(10.0, p + (u(rng) - 0.5) * 20);
            b.time = 1600000000u + static_cast<uint32_t>(i) * 60u;
            b.open = static_cast<float>(open);
            b.close = static_cast<float>(p);
            b.high = static_cast<float>(std::max(open, p) + u(rng) * 5);
            b.low = static_cast<float>(std::min(open, p) - u(rng) * 5);
            b.volume = static_cast<float>(100 + u(rng) * 1000);
            b.amount = b.volume * b.close;
            b.wholeVolume = -1;
        }
    }
    return v;
}

const char16_t* const kMa = u"MA1:MA(CLOSE,5);MA2:MA(CLOSE,10);MA3:MA(CLOSE,20);MA4:MA(CLOSE,60);";
const char16_t* const kEma = u"EXP1:EMA(CLOSE,12);EXP2:EMA(CLOSE,50);";
const char16_t* const kMacd = u"DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\nDEA:EMA(DIF,MID);\nMACD:(DIF-DEA)*2,COLORSTICK;";
const char16_t* const kKdj = u"RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;\nK:SMA(RSV,M1,1);\n"
                             u"D:SMA(K,M2,1);\nJ:3*K-2*D;";
const char16_t* const kRsi = u"LC:=REF(CLOSE,1);\nRSI1:SMA(MAX(CLOSE-LC,0),N1,1)/SMA(ABS(CLOSE-LC),N1,1)*100;\n"
                             u"RSI2:SMA(MAX(CLOSE-LC,0),N2,1)/SMA(ABS(CLOSE-LC),N2,1)*100;\n"
                             u"RSI3:SMA(MAX(CLOSE-LC,0),N3,1)/SMA(ABS(CLOSE-LC),N3,1)*100;";
const char16_t* const kBoll = u"BOLL:MA(CLOSE,M);\nUB:BOLL+2*STD(CLOSE,M);\nLB:BOLL-2*STD(CLOSE,M);";

// A parameter's name and default share one index, in the order of the list, and paramCount must
// equal the number of entries filled.
std::unique_ptr<CFormularContent> Record(const char16_t* source,
                                         std::initializer_list<std::pair<const char16_t*, float>> params)
{
    auto r = std::make_unique<CFormularContent>();
    r->m_name = u"BENCH";
    r->m_source = source;
    int i = 0;
    for (const auto& p : params) {
        r->m_paramNames[i] = p.first;
        r->m_block.paramDefault[i] = p.second;
        ++i;
    }
    r->m_block.paramCount = static_cast<uint8_t>(i);
    return r;
}

// Runs one record over the bars and reports throughput in bars. The const_cast is there because
// the request holds a non-const record pointer.
void RunEngine(benchmark::State& state, const CFormularContent& rec)
{
    const int n = static_cast<int>(state.range(0));
    const auto& bars = Bars(n);
    for (auto _ : state) {
        // The pointer starts out null and RunFormula leaves the engine object in it. Deleting that
        // object inside the loop puts its whole life into the measured time.
        CFormularCompute* e = nullptr;
        FormulaRequest req;
        // This is the index of the last bar, not a count: 9999 for 10,000 bars.
        req.lastBar = n - 1;
        req.bars = bars.data();
        req.record = const_cast<CFormularContent*>(&rec);
        req.period = 5;
        const int code = RunFormula(e, req);
        benchmark::DoNotOptimize(code);
        benchmark::DoNotOptimize(e->m_lines[0].line);
        delete e;
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// ---- hand-written loops -------------------------------------------------

// The hand loops keep their buffers from one iteration to the next, as the
// engine's buffer pool does.
void Closes(const std::vector<tagKLineBar>& bars, std::vector<double>& c)
{
    c.resize(bars.size());
    for (size_t i = 0; i < bars.size(); ++i) c[i] = bars[i].close;
}

// Keeps a running sum, so the cost per bar does not grow with len. With len 5 the first average is
// at index 4; at index 5 the sum gains x[5] and loses x[0]. Earlier entries stay 0.
void HandMa(const std::vector<double>& x, int len, std::vector<double>& out)
{
    out.assign(x.size(), 0.0);
    double sum = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sum += x[i];
        if (i >= static_cast<size_t>(len)) sum -= x[i - static_cast<size_t>(len)];
        if (i + 1 >= static_cast<size_t>(len)) out[i] = sum / len;
    }
}

// Starts from the raw value at index from + len - 1 and leaves everything before it 0. If the
// input ends before that index, the whole output is 0.
void HandEma(const std::vector<double>& x, size_t from, int len, std::vector<double>& out)
{
    out.assign(x.size(), 0.0);
    const size_t b = from + static_cast<size_t>(len) - 1;
    if (b >= x.size()) return;
    double prev = x[b];
    out[b] = prev;
    // Each step moves the average by 2 / (len + 1) of its distance to the new value: with len 9,
    // an average of 10 and an input of 15, it becomes 11.
    for (size_t i = b + 1; i < x.size(); ++i) out[i] = prev = prev + (x[i] - prev) * 2.0 / (len + 1);
}

// Unlike HandEma, this seeds with the plain mean of the first n values from index from, then
// weights the new value m against n - m for the old. With n 3 and m 1, an old value of 6 and an
// input of 9 give 7.
void HandSma(const std::vector<double>& x, size_t from, int n, int m, std::vector<double>& out)
{
    out.assign(x.size(), 0.0);
    const size_t b = from + static_cast<size_t>(n) - 1;
    if (b >= x.size()) return;
    double s = 0;
    for (size_t j = b + 1 - static_cast<size_t>(n); j <= b; ++j) s += x[j];
    double prev = s / n;
    out[b] = prev;
    for (size_t i = b + 1; i < x.size(); ++i) out[i] = prev = (prev * (n - m) + x[i] * m) / n;
}

void BM_HandMa(benchmark::State& state)
{
    const auto& bars = Bars(static_cast<int>(state.range(0)));
    std::vector<double> x, a, b, c, d;
    for (auto _ : state) {
        Closes(bars, x);
        HandMa(x, 5, a);
        HandMa(x, 10, b);
        HandMa(x, 20, c);
        HandMa(x, 60, d);
        benchmark::DoNotOptimize(d.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HandEma(benchmark::State& state)
{
    const auto& bars = Bars(static_cast<int>(state.range(0)));
    std::vector<double> x, a, b;
    for (auto _ : state) {
        Closes(bars, x);
        HandEma(x, 0, 12, a);
        HandEma(x, 0, 50, b);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HandMacd(benchmark::State& state)
{
    const auto& bars = Bars(static_cast<int>(state.range(0)));
    std::vector<double> x, s, l, dea, dif, macd;
    for (auto _ : state) {
        Closes(bars, x);
        HandEma(x, 0, 12, s);
        HandEma(x, 0, 26, l);
        dif.assign(x.size(), 0.0);
        // The 26-bar average has its first value at index 25, so the difference means nothing
        // before that.
        for (size_t i = 25; i < x.size(); ++i) dif[i] = s[i] - l[i];
        // Starting at 25 keeps the zeros in front of dif out of the average. Nine values from
        // there put the first result at index 33, where the next loop begins.
        HandEma(dif, 25, 9, dea);
        macd.assign(x.size(), 0.0);
        for (size_t i = 33; i < x.size(); ++i) macd[i] = (dif[i] - dea[i]) * 2;
        benchmark::DoNotOptimize(macd.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HandKdj(benchmark::State& state)
{
    const auto& bars = Bars(static_cast<int>(state.range(0)));
    const size_t n = bars.size();
    std::vector<double> rsv, k, d, j;
    for (auto _ : state) {
        rsv.assign(n, 0.0);
        for (size_t i = 0; i < n; ++i) {
            double hi = bars[i].high, lo = bars[i].low;
            // Covers up to eight earlier bars; the current one already seeds hi and lo, making
            // nine in all. Near the start the window is shorter. This j is an index that hides the
            // output vector j.
            for (size_t j = i >= 8 ? i - 8 : 0; j < i; ++j) {
                hi = std::max<double>(hi, bars[j].high);
                lo = std::min<double>(lo, bars[j].low);
            }
            // A flat window would divide by zero and gives 0 instead. With a low of 10, a high of
            // 20 and a close of 12 the result is 20.
            rsv[i] = hi > lo ? (bars[i].close - lo) / (hi - lo) * 100 : 0;
        }
        HandSma(rsv, 0, 3, 1, k);
        // k has its first value at index 2, so d starts reading there and has its own first value
        // at index 4, which is where j begins.
        HandSma(k, 2, 3, 1, d);
        j.assign(n, 0.0);
        for (size_t i = 4; i < n; ++i) j[i] = 3 * k[i] - 2 * d[i];
        benchmark::DoNotOptimize(j.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HandRsi(benchmark::State& state)
{
    const auto& bars = Bars(static_cast<int>(state.range(0)));
    const size_t n = bars.size();
    std::vector<double> up, all, out[3], gain, move;
    for (auto _ : state) {
        gain.assign(n, 0.0);
        move.assign(n, 0.0);
        // Bar 0 has no previous close, so changes exist from index 1, and HandSma is told to start
        // there.
        for (size_t i = 1; i < n; ++i) {
            const double dlt = static_cast<double>(bars[i].close) - bars[i - 1].close;
            gain[i] = std::max(dlt, 0.0);
            move[i] = std::fabs(dlt);
        }
        const int lens[3] = {6, 12, 24};
        for (int t = 0; t < 3; ++t) {
            HandSma(gain, 1, lens[t], 1, up);
            HandSma(move, 1, lens[t], 1, all);
            out[t].assign(n, 0.0);
            // Averaging from index 1 over lens[t] values gives the first result exactly at index
            // lens[t]. A gain average of 3 against a move average of 4 yields 75; if no price
            // moved, the result is 0.
            for (size_t i = static_cast<size_t>(lens[t]); i < n; ++i)
                out[t][i] = all[i] != 0 ? up[i] / all[i] * 100 : 0;
        }
        benchmark::DoNotOptimize(out[2].data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HandBoll(benchmark::State& state)
{
    const auto& bars = Bars(static_cast<int>(state.range(0)));
    const size_t n = bars.size();
    const int m = 20;
    std::vector<double> x, mid, ub, lb;
    for (auto _ : state) {
        Closes(bars, x);
        mid.assign(n, 0.0);
        ub.assign(n, 0.0);
        lb.assign(n, 0.0);
        double s1 = 0, s2 = 0;
        for (size_t i = 0; i < n; ++i) {
            // Sums are taken relative to the first close. The spread is unaffected, but the
            // squares stay smaller than those of prices near 2000, so less precision is lost in
            // the subtraction below.
            const double d = x[i] - x[0];
            s1 += d;
            s2 += d * d;
            if (i >= static_cast<size_t>(m)) {
                const double o = x[i - m] - x[0];
                s1 -= o;
                s2 -= o * o;
            }
            if (i + 1 >= static_cast<size_t>(m)) {
                const double mean = s1 / m;
                // Sample deviation, dividing by m - 1. For sums s1 = 40 and s2 = 156 over 20 bars,
                // the mean is 2 and the variance (156 - 80) / 19 = 4, so sd is 2. The max stops
                // rounding from passing a tiny negative number to sqrt.
                const double sd = std::sqrt(std::max(0.0, (s2 - m * mean * mean) / (m - 1)));
                // Adds back the first close that was subtracted from each value; the deviation
                // needs no such correction.
                mid[i] = mean + x[0];
                ub[i] = mid[i] + 2 * sd;
                lb[i] = mid[i] - 2 * sd;
            }
        }
        benchmark::DoNotOptimize(lb.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// ---- the engine ---------------------------------------------------------

void BM_EngineMa(benchmark::State& state)
{
    // The record is static, so it is built once, ahead of the timed loop, and reused when the
    // benchmark is called again.
    static const auto rec = Record(kMa, {});
    RunEngine(state, *rec);
}

void BM_EngineEma(benchmark::State& state)
{
    static const auto rec = Record(kEma, {});
    RunEngine(state, *rec);
}

void BM_EngineMacd(benchmark::State& state)
{
    // Names are given in lower case although the source spells them in capitals. The values are
    // the 12, 26 and 9 that BM_HandMacd uses.
    static const auto rec = Record(kMacd, {{u"short", 12}, {u"long", 26}, {u"mid", 9}});
    RunEngine(state, *rec);
}

void BM_EngineKdj(benchmark::State& state)
{
    static const auto rec = Record(kKdj, {{u"n", 9}, {u"m1", 3}, {u"m2", 3}});
    RunEngine(state, *rec);
}

void BM_EngineRsi(benchmark::State& state)
{
    // The same three lengths as lens in BM_HandRsi, in the same order.
    static const auto rec = Record(kRsi, {{u"n1", 6}, {u"n2", 12}, {u"n3", 24}});
    RunEngine(state, *rec);
}

void BM_EngineBoll(benchmark::State& state)
{
    static const auto rec = Record(kBoll, {{u"m", 20}});
    RunEngine(state, *rec);
}

// Compiling a library formula as the editor does: one placeholder bar.
void BM_Compile(benchmark::State& state)
{
    // The benchmark argument indexes this array, so its order gives the meaning of arguments 0 to
    // 4, and a new entry needs a wider DenseRange at the registration.
    const char16_t* texts[] = {kMa, kMacd, kKdj, kRsi, kBoll};
    const CString text = CString(texts[state.range(0)]);
    CString lower(text);
    lower.MakeLower();
    tagKLineBar bar{};
    for (auto _ : state) {
        CFormularComputeParent e(lower, &bar);
        e.AddParameter(u"short", 12);
        e.AddParameter(u"long", 26);
        e.AddParameter(u"mid", 9);
        e.AddParameter(u"n", 9);
        e.AddParameter(u"m1", 3);
        e.AddParameter(u"m2", 3);
        e.AddParameter(u"n1", 6);
        e.AddParameter(u"n2", 12);
        e.Compile();
        benchmark::DoNotOptimize(e.m_errorPos);
    }
}

} // namespace

// Continues the call chain on the object BENCHMARK returns, so each hand loop and its engine
// counterpart get identical sizes and units and appear next to each other in the results.
#define FORMULA_SIZES ->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_HandMa) FORMULA_SIZES;
BENCHMARK(BM_EngineMa) FORMULA_SIZES;
BENCHMARK(BM_HandEma) FORMULA_SIZES;
BENCHMARK(BM_EngineEma) FORMULA_SIZES;
BENCHMARK(BM_HandMacd) FORMULA_SIZES;
BENCHMARK(BM_EngineMacd) FORMULA_SIZES;
BENCHMARK(BM_HandKdj) FORMULA_SIZES;
BENCHMARK(BM_EngineKdj) FORMULA_SIZES;
BENCHMARK(BM_HandRsi) FORMULA_SIZES;
BENCHMARK(BM_EngineRsi) FORMULA_SIZES;
BENCHMARK(BM_HandBoll) FORMULA_SIZES;
BENCHMARK(BM_EngineBoll) FORMULA_SIZES;
BENCHMARK(BM_Compile)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The longest source the engine compiles: one statement of a repeated
// function call and arithmetic, grown while it still compiles (its token
// and program limits stop it just short of 2,000 tokens).
const CString& LongestSource(size_t* tokens = nullptr)
{
    // Both statics outlive the call. The lambda sets count while it builds source on the first
    // call; later calls return the stored pair.
    static size_t count = 0;
    static const CString source = [] {
        const CString piece(u"ma(c,5)+1.5*h-");
        CString good;
        // Each round adds one more piece. A piece ends in a minus sign, so the closing o completes
        // the expression: two pieces give a:ma(c,5)+1.5*h-ma(c,5)+1.5*h-o.
        for (int n = 1;; ++n) {
            CString text(u"a:");
            for (int i = 0; i < n; ++i) text += piece;
            text += u"o";
            tagKLineBar bar{};
            CFormularCompute engine(text, &bar);
            engine.RegisterSin2();
            engine.m_colorMode = 1;
            engine.Compile();
            // An error position of -1 means the text compiled. The first failure ends the search,
            // leaving good and count from the round before it.
            if (engine.m_errorPos != -1) break;
            good = text;
            count = engine.m_colorRecords.size();
        }
        return good;
    }();
    if (tokens) *tokens = count;
    return source;
}

// The engine's colouring pass over it (what the editor runs per keystroke).
void BM_ColourLongestSource(benchmark::State& state)
{
    size_t tokens = 0;
    // Fetched ahead of the loop, because the first call runs the whole search with its many
    // compiles.
    const CString& source = LongestSource(&tokens);
    std::vector<tagFormulaSpan> spans;
    for (auto _ : state) {
        ColourFormulaSource(source, {}, spans);
        benchmark::DoNotOptimize(spans.data());
    }
    state.counters["tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_ColourLongestSource)->Unit(benchmark::kMillisecond);

// The colouring as the user sees it: the pass and the source control
// re-colouring its text through its highlighter.
void BM_ColourLongestSourceInControl(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "FormulaBench";
    static char* argv[] = {name, nullptr};
    // Widgets need an application object, but Qt allows only one per process, so it is created
    // only if none exists. The 0 passed to setenv keeps a platform the user has already chosen.
    if (!qApp) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new QApplication(argc, argv);
    }
    // Declared before the control, so the control is destroyed first and its parent outlives it.
    CWnd parent;
    parent.CreateWnd(nullptr, CRect(0, 0, 600, 300), u"", false);
    CRichEditFormular edit;
    edit.Create(CRect(0, 0, 600, 300), &parent, 922);
    const CString& source = LongestSource();
    edit.SetText(source);
    std::vector<tagFormulaSpan> spans;
    for (auto _ : state) {
        // Reads the text back from the control in each pass, so that cost is measured along with
        // the colouring.
        ColourFormulaSource(edit.GetText(), {}, spans);
        edit.ApplyColours(spans);
    }
}
BENCHMARK(BM_ColourLongestSourceInControl)->Unit(benchmark::kMillisecond);

// The editor's test of it: a compile with a parameter, without bars.
void BM_TestLongestSource(benchmark::State& state)
{
    const CString& source = LongestSource();
    for (auto _ : state) {
        tagKLineBar bar{};
        // A new engine is made for each iteration, so the time includes constructing it and
        // registering its function and parameter, not just Compile.
        CFormularCompute engine(source, &bar);
        engine.RegisterSin2();
        engine.AddParameter(u"n", 5.0f);
        engine.Compile();
        benchmark::DoNotOptimize(engine.m_errorPos);
    }
}
BENCHMARK(BM_TestLongestSource)->Unit(benchmark::kMillisecond);
