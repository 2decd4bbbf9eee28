// Shared helpers of the formula tests.
#pragma once

#include "formula/FormulaCompute.h"
#include "formula/FormulaRecord.h"
#include "core/KLineBar.h"

#include <memory>
#include <string>
#include <vector>

namespace formulatest {

// Daily bars from closes: open = close - 0.5 on even, + 0.5 on odd bars,
// high/low one above/below, volume 1000 + 10 i.
inline std::vector<tagKLineBar> MakeBars(const std::vector<double>& closes)
{
    std::vector<tagKLineBar> bars(closes.size());
    for (size_t i = 0; i < closes.size(); ++i) {
        tagKLineBar& b = bars[i];
        b.time = 1709596800u + static_cast<uint32_t>(i) * 86400u; // 2024-03-05 00:00 UTC
        b.close = static_cast<float>(closes[i]);
        b.open = static_cast<float>(closes[i] + (i % 2 ? 0.5 : -0.5));
        b.high = static_cast<float>(closes[i] + 1);
        b.low = static_cast<float>(closes[i] - 1);
        b.volume = static_cast<float>(1000 + 10 * i);
        b.amount = b.volume * b.close;
        b.wholeVolume = static_cast<int32_t>(b.volume);
        b.fromQuotes = 0;
    }
    return bars;
}

inline const std::vector<double>& SampleCloses()
{
    static const std::vector<double> c = {35.12, 31.61, 34.10, 31.12, 32.16, 33.00, 34.50};
    return c;
}

struct Result
{
    std::unique_ptr<CFormularContent> record;
    std::unique_ptr<CFormularCompute> engine;
    int code = 0;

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

inline std::vector<double> Values(const ARRAY_BE& s)
{
    if (s.e < s.b || !s.line) return {};
    return std::vector<double>(s.line + s.b, s.line + s.e + 1);
}

} // namespace formulatest
