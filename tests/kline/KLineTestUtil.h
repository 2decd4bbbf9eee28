// A bar source that serves windows of an in-memory series as the bar store
// does, the formulas the charts show, a recording chart owner, and a chart
// hosted offscreen.
#pragma once

#include "kline/KLineWnd.h"

#include "formula/FormulaRecord.h"
#include "marketdata/Dict.h"
#include "support/FormulaSpec.h"
#include "support/TestSupport.h"
#include "widgets/VirtualScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace klinetest {

// FakeSource names this product GOLD and every other product it knows SILVER. It is also the only
// code that can get a quote.
constexpr DWORD kCode = 3223601;
constexpr DWORD kOtherCode = 3223602;
constexpr uint32_t kFirstDay = 1577836800u; // 2020-01-01 00:00 UTC

// Daily bars of a seeded random walk.
inline std::vector<tagKLineBar> MakeBars(int count, uint32_t seed = 3, double start = 100)
{
    // One seed repeats the same series within a build. The standard leaves the distribution's
    // algorithm to the library, so exact prices may differ between toolchains; compare against the
    // series rather than against literal prices.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<tagKLineBar> bars(static_cast<size_t>(count));
    double p = start;
    for (int i = 0; i < count; ++i) {
        const double open = p;
        // Each close becomes the next bar's open, so the series has no gaps. The floor of 1 keeps
        // a long walk from reaching zero or negative prices.
        p = std::max(1.0, p + u(rng));
        tagKLineBar& b = bars[size_t(i)];
        // Times rise by exactly one day, weekends included. FakeSource's binary search needs this
        // order, and SeriesIndex relies on the even spacing: index 2 gets 1577836800 + 172800 =
        // 1578009600, which maps back to 2.
        b.time = kFirstDay + uint32_t(i) * 86400u;
        b.open = float(open);
        b.close = float(p);
        // The half-point margins keep a wick on both sides of the body, even when open and close
        // are equal.
        b.high = float(std::max(open, p) + 0.5);
        b.low = float(std::min(open, p) - 0.5);
        b.volume = float(1000 + i);
        b.amount = b.volume * b.close;
        b.wholeVolume = int32_t(b.volume);
        b.fromQuotes = 0;
    }
    return bars;
}

using testsupport::Formula;

// MACD, KDJ and RSI for the sub-panes, MA and BOLL for the main pane.
inline void AddFormulas(CKLineData& store)
{
    // The flag after the formula text is false for sub-pane formulas and true for the main-pane
    // ones, MA and BOLL.
    store.ReplaceFormula(Formula(u"MACD", u"DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:EMA(DIF,MID);MACD:(DIF-DEA)*2,COLORSTICK;",
                                 false, {{u"SHORT", 12}, {u"LONG", 26}, {u"MID", 9}}));
    store.ReplaceFormula(Formula(u"KDJ",
                                 u"RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;K:SMA(RSV,M1,1);D:SMA(K,M2,1);J:3*K-2*D;",
                                 false, {{u"N", 9}, {u"M1", 3}, {u"M2", 3}}));
    store.ReplaceFormula(Formula(u"RSI", u"LC:=REF(CLOSE,1);RSI1:SMA(MAX(CLOSE-LC,0),N1,1)/SMA(ABS(CLOSE-LC),N1,1)*100;",
                                 false, {{u"N1", 6}}));
    store.ReplaceFormula(Formula(u"MA", u"MA1:MA(CLOSE,M1);MA2:MA(CLOSE,M2);", true, {{u"M1", 5}, {u"M2", 10}}));
    store.ReplaceFormula(Formula(u"BOLL", u"BOLL:MA(CLOSE,M);UB:BOLL+2*STD(CLOSE,M);LB:BOLL-2*STD(CLOSE,M);", true,
                                 {{u"M", 20}}));
}

// The arguments of one GetBars call as they came in. newId is the nNextId the caller passed, or 0
// when it passed no ids.
struct tagFetch
{
    DWORD code;
    int period;
    uint32_t position;
    int count;
    bool newRequest;
    int32_t newId;
    bool approximate;
};

// Serves windows over one series per product: the whole series in the
// buffer, the first index valid for formulas 0, like a store that has
// everything cached.
class FakeSource : public IKLineChartSource
{
public:
    FakeSource() { AddFormulas(formulas); }

    bool GetBars(DWORD codeId, int period, uint32_t position, int count, tagKLineBarSet& set, tagKLineRequestIds* ids,
                 bool newRequest, int, int, bool approximate) override
    {
        // Recorded before any check, so refused requests count too. Tests that count fetches
        // measure what the chart asked for, not what it received.
        fetches.push_back({codeId, period, position, count, newRequest, ids ? ids->nNextId : 0, approximate});
        auto it = series.find(codeId);
        if (it == series.end() || it->second.empty() || count == 0) return false;
        const std::vector<tagKLineBar>& bars = it->second;
        const int n = int(bars.size());
        // Position 0 stands for the newest bar. From there only a negative count, reaching back,
        // can be served; a positive one is refused below.
        int at = n - 1;
        if (position != 0) {
            // Finds the first bar at or after the position. An exact request fails unless the
            // times match, while an approximate one takes that later bar. A position past the last
            // bar fails either way.
            auto p = std::lower_bound(bars.begin(), bars.end(), position,
                                      [](const tagKLineBar& b, uint32_t t) { return b.time < t; });
            if (p == bars.end() || (!approximate && p->time != position)) return false;
            at = int(p - bars.begin());
        } else if (count > 0) {
            return false;
        }
        // The buffer is the whole series, so window indexes are series indexes as well.
        set.buffer = bars;
        set.nCapacity = n;
        set.nFirstValid = 0;
        set.nTotal = n;
        if (count > 0) {
            set.nWindowStart = at;
            // A forward window includes the anchor bar and is cut at the series' end: with 300
            // bars, anchor 290 and count 20 it holds 10 bars.
            set.nWindowCount = std::min(count, n - at);
        } else {
            // A negative count reaches back and includes the anchor. Anchor 299 with count -100
            // gives start 200 and 100 bars; anchor 10 with -100 is clamped to start 0 and holds
            // 11.
            set.nWindowStart = std::max(0, at + count + 1);
            set.nWindowCount = at - set.nWindowStart + 1;
        }
        set.bAtNewest = set.nWindowStart + set.nWindowCount == n ? 1 : 0;
        // Starting values for the scan below. They give true extremes only for prices above 0 and
        // below 1000000, so a hand-made series has to stay in that range.
        set.fHigh = 0;
        set.fLow = 1000000.0f;
        set.fMaxVolume = set.fMaxAmount = 0;
        for (int i = set.nWindowStart; i < set.nWindowStart + set.nWindowCount; ++i) {
            set.fHigh = std::max({set.fHigh, bars[size_t(i)].high, bars[size_t(i)].close});
            set.fLow = std::min({set.fLow, bars[size_t(i)].low, bars[size_t(i)].close});
            set.fMaxVolume = std::max(set.fMaxVolume, bars[size_t(i)].volume);
            set.fMaxAmount = std::max(set.fMaxAmount, bars[size_t(i)].amount);
        }
        set.nFirstTime = bars[size_t(set.nWindowStart)].time;
        // The same kind goes into the dictionary item's cls[2], so bars and dictionary agree on
        // the class. The default 4 gives 262144 here.
        set.nClassKey = DWORD(kind) << 16;
        return true;
    }
    bool ComputeFormula(const CString& name, const tagKLineBar* bars, int period, int firstIndex, int endIndex,
                        int startValue, tagPaneIndicator& out) override
    {
        // Noted before the call is passed on, so a test can tell a full recomputation from one
        // that resumes at a later bar.
        computeStarts.push_back(startValue);
        return formulas.ComputeFormula(name, bars, period, firstIndex, endIndex, startValue, out);
    }
    CFormularContent* FindFormula(const CString& name) override { return formulas.FindFormula(name); }
    std::vector<CFormularContent*> GetFormulaList() override { return formulas.GetFormulaList(); }
    CFormularContent* GetFirstSubChartFormula() override { return formulas.GetFirstSubChartFormula(); }
    bool GetQuote(DWORD codeId, tagQuote& quote) override
    {
        // No quote exists until a test sets quoteSet. Only field 5 is then given a value, from
        // quotePrice.
        if (!quoteSet || codeId != kCode) return false;
        InitMarketRecord(quote);
        quote.SetF(5, quotePrice);
        quote.nFilled = 1;
        return true;
    }
    bool GetDictItem(DWORD codeId, tagDictItem& item) override
    {
        if (!series.count(codeId)) return false;
        item.nCodeId = codeId;
        item.nDigits = 2;
        item.cls[2] = uint8_t(kind);
        item.strName = codeId == kCode ? u"GOLD" : u"SILVER";
        return true;
    }
    // GetBars answers at once, so nothing is pending to stop; the id is only kept for tests to
    // inspect.
    void CancelRequest(DWORD, DWORD, int32_t reqId) override { cancels.push_back(reqId); }
    int32_t NextRequestId() override { return ++lastId; }
    bool GetMarkedBarTimes(DWORD codeId, int, std::vector<uint32_t>& times) override
    {
        // A product without an entry returns false and leaves times untouched. An entry with an
        // empty list succeeds with no marks.
        const auto it = marks.find(codeId);
        if (it == marks.end()) return false;
        times = it->second;
        return true;
    }

    int CountFetches(DWORD code) const
    {
        return int(std::count_if(fetches.begin(), fetches.end(), [&](const tagFetch& f) { return f.code == code; }));
    }

    std::map<DWORD, std::vector<tagKLineBar>> series;
    // Times of the bars the store marks, by product.
    std::map<DWORD, std::vector<uint32_t>> marks;
    CKLineData formulas;
    std::vector<tagFetch> fetches;
    std::vector<int> computeStarts;
    std::vector<int32_t> cancels;
    int32_t lastId = 100;
    int kind = 4;
    bool quoteSet = false;
    float quotePrice = 0;
};

class FakeOwner : public IKLineChartOwner
{
public:
    void PostViewCommand(UINT nCommand) override { commands.push_back(nCommand); }
    void CycleChartMode() override { ++cycles; }
    void LeaveChartMode() override { ++leaves; }
    void StepProduct(int nForward) override { steps.push_back(nForward); }
    void ShowChartContextMenu(CPoint) override { ++menus; }
    void RebuildSwitchTabs() override { ++tabRebuilds; }
    void SetTitlePeriod(int period, int) override { titlePeriod = period; }
    void SetTitleKlineType(int type) override { titleStyle = type; }
    std::vector<UINT> commands;
    // -1 means the chart has not reported a period or style yet.
    int titlePeriod = -1, titleStyle = -1;
    std::vector<int> steps;
    int cycles = 0, leaves = 0, menus = 0, tabRebuilds = 0;
};

// A chart 768 x 600 on an offscreen host, fed by the fake source with 300
// daily bars of kCode.
class ChartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The last layout is static and outlives a chart, so without this a test could start from
        // the layout an earlier one left.
        CKLineWnd::ClearLastLayoutBlob();
        source.series[kCode] = MakeBars(300);
        ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, 768, 600), u"", true));
        for (int layer : {0, 1, 2}) host.AddLayer(layer);
        // Source and owner must be set before SetSymbol, which makes the chart ask for its bars.
        chart.m_pSource = &source;
        chart.m_pOwner = &owner;
        host.AddWnd(&chart, nullptr, TRUE, CRect(0, 0, 768, 600));
        chart.SetActive(TRUE);
        chart.SetSymbol(kCode, FALSE);
    }
    const tagKLineBar& First() const { return chart.m_bars.buffer[size_t(chart.m_bars.nWindowStart)]; }
    const tagKLineBar& Last() const
    {
        // Valid only while the window holds a bar; with a count of 0 the index would fall before
        // the window.
        return chart.m_bars.buffer[size_t(chart.m_bars.nWindowStart + chart.m_bars.nWindowCount - 1)];
    }
    // Index in the series of a bar time.
    int SeriesIndex(uint32_t t) const { return int((t - kFirstDay) / 86400u); }

    // Members are destroyed in reverse order: the chart goes first, while the host, owner and
    // source it points to still exist, and the folder goes last.
    testsupport::TempAppFolder folder;
    FakeSource source;
    FakeOwner owner;
    CVirtualScreen host;
    CKLineWnd chart;
};

} // namespace klinetest
