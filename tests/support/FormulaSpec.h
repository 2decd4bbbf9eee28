// An indicator's formula record from its name, source and parameters, as the
// chart tests and benchmarks file the indicators they draw.
#pragma once

#include "formula/FormulaRecord.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

namespace testsupport {

inline std::unique_ptr<CFormularContent> Formula(const char16_t* name, const char16_t* source, bool main,
                                                 std::initializer_list<std::pair<const char16_t*, float>> params = {})
{
    auto r = std::make_unique<CFormularContent>();
    r->m_name = name;
    r->m_source = source;
    r->m_block.commonFlag = 1;
    r->m_block.mainChart = main ? 1 : 0;
    for (float& h : r->m_block.hLines) h = -1e30f; // no reference lines
    int i = 0;
    for (const auto& p : params) {
        r->m_paramNames[i] = p.first;
        r->m_block.paramDefault[i] = p.second;
        ++i;
    }
    r->m_block.paramCount = uint8_t(i);
    return r;
}

} // namespace testsupport
