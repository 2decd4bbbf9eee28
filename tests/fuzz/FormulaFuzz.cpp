// Fuzz target of the formula lexer, compiler and evaluator and of the
// formula archive reader. The first byte chooses: even - the rest is formula
// text (UTF-8), compiled and run over a few bars; odd - the rest is a library
// file read record by record.
#include "formula/FormulaCompute.h"
#include "formula/FormulaLibrary.h"
#include "formula/FormulaRecord.h"
#include "core/KLineBar.h"
#include "win/Utf.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::vector<tagKLineBar>& Bars()
{
    static const std::vector<tagKLineBar> bars = [] {
        std::vector<tagKLineBar> v(64);
        for (size_t i = 0; i < v.size(); ++i) {
            const float p = 100.0f + static_cast<float>((i * 37) % 23) - static_cast<float>(i % 5);
            v[i] = tagKLineBar{
                1700000000u + static_cast<uint32_t>(i) * 60u, p - 1, p + 2, p - 3, p, 1000.0f + i, 100000.0f, -1, 0};
        }
        v[10].close = 0; // zero prices reach the percentage functions
        return v;
    }();
    return bars;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    if (mode % 2 == 0) {
        CFormularContent record;
        record.m_name = u"FUZZ";
        record.m_source = CString(Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size)));
        record.m_block.paramCount = static_cast<uint8_t>(mode % 10);
        for (int i = 0; i < 8; ++i) {
            record.m_paramNames[i] = CString(FormatW(u"p%d", i));
            record.m_block.paramDefault[i] = static_cast<float>(i * 3 + 1);
        }
        const auto& bars = Bars();
        CFormularCompute* e = nullptr;
        FormulaRequest req;
        req.lastBar = static_cast<int>(bars.size()) - 1;
        req.firstBar = mode % 3;
        req.bars = bars.data();
        req.record = &record;
        req.period = (mode & 4) ? -1 : 5;
        RunFormula(e, req);
        std::unique_ptr<CFormularCompute> engine(e);
        if (engine) {
            int index = 0;
            std::vector<double> buf(bars.size());
            ARRAY_BE out;
            out.line = buf.data();
            CString name;
            for (index = 0; index < engine->m_lineCount; ++index) engine->GetLine(index, out, name);
            out.line = nullptr;
        }
        // The editor's path: compile only.
        CFormularComputeParent editor(record.m_source, bars.data());
        editor.Compile();
    } else {
        std::vector<std::unique_ptr<CFormularContent>> records;
        ReadFormulaLibraryBytes(std::vector<uint8_t>(data, data + size), records);
        std::vector<CFormularContent*> raw;
        for (auto& r : records) raw.push_back(r.get());
        WriteFormulaLibraryBytes(raw, 2);
    }
    return 0;
}
