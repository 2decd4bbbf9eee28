// Shared helpers of the formula tests.
#pragma once

#include "formula/FormulaCompute.h"
#include "formula/FormulaRecord.h"
#include "core/KLineBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace formulatest {

// Daily bars from closes: open = close - 0.5 on even, + 0.5 on odd bars,
// high/low one above/below, volume 1000 + 10 i.
inline std::vector<tagKLineBar> MakeBars(const std::vector<double>& closes)
{
    // No closes give no bars. The first sample close, 35.12, gives open 34.62, high 36.12 and low
    // 34.12.
    std::vector<tagKLineBar> bars(closes.size());
    for (size_t i = 0; i < closes.size(); ++i) {
        tagKLineBar& b = bars[i];
        // Bars are 86400 seconds apart with no weekend gaps, so bar 1 has the time 1709683200.
        b.time = 1709596800u + static_cast<uint32_t>(i) * 86400u; // 2024-03-05 00:00 UTC
        b.close = static_cast<float>(closes[i]);
        // Even bars rise and odd bars fall, which gives conditions on open and close both
        // outcomes. Half a point keeps the open inside the high and low.
        b.open = static_cast<float>(closes[i] + (i % 2 ? 0.5 : -0.5));
        b.high = static_cast<float>(closes[i] + 1);
        b.low = static_cast<float>(closes[i] - 1);
        b.volume = static_cast<float>(1000 + 10 * i);
        // Needs volume and close set above: 1000 times 35.12 is about 35120 for the first sample
        // bar.
        b.amount = b.volume * b.close;
        b.wholeVolume = static_cast<int32_t>(b.volume);
        b.fromQuotes = 0;
    }
    return bars;
}

inline const std::vector<double>& SampleCloses()
{
    // Built on the first call and kept to the end of the program, so the returned reference stays
    // valid.
    static const std::vector<double> c = {35.12, 31.61, 34.10, 31.12, 32.16, 33.00, 34.50};
    return c;
}

// The engine is run on a plain pointer to the record. Members are destroyed in reverse order, so
// the engine goes first and the record after it.
struct Result
{
    std::unique_ptr<CFormularContent> record;
    std::unique_ptr<CFormularCompute> engine;
    int code = 0;

    // The first line of that name wins, and null means there is none. The engine must be set, and
    // the pointer is good only while that engine lives.
    const ARRAY_BE* Line(const char16_t* name) const
    {
        for (int i = 0; i < engine->m_lineCount; ++i)
            if (engine->m_lineNames[i] == name) return &engine->m_lines[i];
        return nullptr;
    }
};

inline Result Exec(const std::u16string& text, const std::vector<tagKLineBar>& bars, int period = 5,
                   const char16_t* name = u"T")
{
    Result r;
    r.record = std::make_unique<CFormularContent>();
    r.record->m_name = name;
    r.record->m_source = CString(text);
    CFormularCompute* engine = nullptr;
    FormulaRequest req;
    // Index of the last bar, not a count; an empty vector gives -1.
    req.lastBar = static_cast<int>(bars.size()) - 1;
    req.firstBar = 0;
    req.bars = bars.data();
    req.record = r.record.get();
    req.formulaName = name;
    req.period = period;
    r.code = RunFormula(engine, req);
    r.engine.reset(engine);
    return r;
}

// Runs a record as RunFormula does, with or without the sharing of repeated
// sub-expressions.
inline std::unique_ptr<CFormularCompute> RunRecord(CFormularContent& record, const std::vector<tagKLineBar>& bars,
                                                   bool shareRepeats, int& code, int period = 5)
{
    auto e = std::make_unique<CFormularCompute>(0, static_cast<int>(bars.size()) - 1, bars.data(), &record,
                                                record.m_name, nullptr, nullptr, period);
    e->RegisterSin2();
    // A count outside 0 to 8 is cut to that range before it indexes the names.
    const int count = std::clamp<int>(record.m_block.paramCount, 0, 8);
    for (int i = 0; i < count; ++i) {
        // Lowers the name in the caller's record itself; a second run on the same record finds it
        // already lowered.
        record.m_paramNames[i].MakeLower();
        e->AddParameter(record.m_paramNames[i], record.GetParamValue(i, period));
    }
    // Has to be set before Run, which is why the engine is built by hand here instead of through
    // RunFormula.
    e->m_shareRepeats = shareRepeats;
    code = e->Run();
    return e;
}

// The lines, codes and error texts of two runs are the same to the bit;
// false with a message on the first difference.
inline ::testing::AssertionResult SameRuns(const CFormularCompute& x, int xCode, const CFormularCompute& y, int yCode)
{
    if (xCode != yCode) return ::testing::AssertionFailure() << "code " << xCode << " vs " << yCode;
    if (x.m_errorCode != y.m_errorCode || x.m_errorText != y.m_errorText)
        return ::testing::AssertionFailure() << "error " << x.m_errorCode << " vs " << y.m_errorCode;
    if (x.m_lineCount != y.m_lineCount) return ::testing::AssertionFailure() << "line count";
    for (int i = 0; i < x.m_lineCount; ++i) {
        const ARRAY_BE &a = x.m_lines[i], &b = y.m_lines[i];
        // Ranges are compared before values, so the loop below can index both lines with the range
        // of the first.
        if (x.m_lineNames[i] != y.m_lineNames[i] || a.b != b.b || a.e != b.e || a.kind != b.kind || a.text != b.text ||
            a.looseValues.size() != b.looseValues.size() || x.m_lineStyle[i] != y.m_lineStyle[i])
            return ::testing::AssertionFailure() << "line " << i << " range or parts";
        // Comparing bytes tells 0.0 from -0.0 and accepts two NaNs of the same pattern, where ==
        // would do the opposite of both.
        for (int j = a.b; j <= a.e && a.line && b.line; ++j)
            if (std::memcmp(&a.line[j], &b.line[j], sizeof(double)) != 0)
                return ::testing::AssertionFailure()
                       << "line " << i << " at " << j << ": " << a.line[j] << " vs " << b.line[j];
    }
    return ::testing::AssertionSuccess();
}

inline std::vector<double> Values(const ARRAY_BE& s)
{
    if (s.e < s.b || !s.line) return {};
    // e is inclusive, hence the + 1: b = 2 and e = 6 copy five values.
    return std::vector<double>(s.line + s.b, s.line + s.e + 1);
}

} // namespace formulatest
