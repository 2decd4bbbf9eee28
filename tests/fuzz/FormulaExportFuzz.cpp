// Fuzz target of the formula export reader: files that users exchange
// between installations. Whatever it reads must write again and read back
// whole, with the same records (less the locked and read-only ones, which
// an export leaves out).
#include "formula/FormulaExport.h"
#include "formula/FormulaRecord.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::unique_ptr<CFormularContent>> records;
    ReadFormulaExportBytes(data, size, records);
    if (records.empty()) return 0;
    std::vector<CFormularContent*> all, exported;
    for (auto& r : records) {
        all.push_back(r.get());
        // Locked and read-only formulas stay out of an export.
        if (IsFormulaExportable(*r)) exported.push_back(r.get());
    }
    int written = 0;
    const std::vector<uint8_t> bytes = WriteFormulaExportBytes(all, written);
    if (written != static_cast<int>(exported.size())) std::abort();
    std::vector<std::unique_ptr<CFormularContent>> again;
    const FormulaExportRead read = ReadFormulaExportBytes(bytes.data(), bytes.size(), again);
    if (written > 0 && (read != FormulaExportRead::kComplete || again.size() != static_cast<size_t>(written)))
        std::abort();
    for (size_t i = 0; i < again.size(); ++i)
        if (again[i]->m_name != exported[i]->m_name || again[i]->m_source != exported[i]->m_source) std::abort();
    return 0;
}
