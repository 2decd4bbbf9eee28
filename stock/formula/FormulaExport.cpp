#include "formula/FormulaExport.h"

#include "formula/FormulaArchive.h"
#include "formula/FormulaRecord.h"

#include <cmath>

namespace {

// The smallest record the current form can hold: the object tag, the block,
// the form mark and the two flags, then 33 empty strings (4 bytes each as
// written) and the system flag with the usable periods.
constexpr size_t kMinRecordBytes = 2 + sizeof(tagFormulaBlock) + 4 + 1 + 1 + 33 * 1 + 4 + 16;

// The current-form switch as it was, back when the reader or writer is done.
class CurrentFormScope
{
public:
    CurrentFormScope() : m_was(IsFormulaCurrentForm()) { SetFormulaCurrentForm(true); }
    ~CurrentFormScope() { SetFormulaCurrentForm(m_was); }
    CurrentFormScope(const CurrentFormScope&) = delete;
    CurrentFormScope& operator=(const CurrentFormScope&) = delete;

private:
    bool m_was;
};

bool IsSoundRecord(const CFormularContent& r)
{
    if (r.m_name.IsEmpty()) return false;
    if (r.m_block.paramCount > 8) return false;
    for (int i = 0; i < r.m_block.paramCount; ++i)
        if (!std::isfinite(r.m_block.paramMax[i]) || !std::isfinite(r.m_block.paramMin[i]) ||
            !std::isfinite(r.m_block.paramDefault[i]))
            return false;
    for (const FLOAT11& p : r.m_periodValues)
        for (float v : p.value)
            if (!std::isfinite(v)) return false;
    return true;
}

} // namespace

bool IsFormulaExportable(const CFormularContent& record)
{
    return record.m_lockedText.IsEmpty() && record.m_readOnlyText.IsEmpty();
}

std::vector<uint8_t> WriteFormulaExportBytes(const std::vector<CFormularContent*>& records, int& written)
{
    CurrentFormScope form;
    written = 0;
    for (const CFormularContent* r : records)
        if (r && IsFormulaExportable(*r)) ++written;
    std::vector<uint8_t> out;
    CArchive ar(out);
    ar << static_cast<int32_t>(written) << int32_t(0);
    for (CFormularContent* r : records) {
        if (!r || !IsFormulaExportable(*r)) continue;
        WriteFormulaObject(ar, *r);
    }
    return out;
}

FormulaExportRead ReadFormulaExportBytes(const uint8_t* data, size_t size,
                                         std::vector<std::unique_ptr<CFormularContent>>& out)
{
    if (!data || size < 8 || size > kMaxExportFileBytes) return FormulaExportRead::kForeign;
    CurrentFormScope form;
    CArchive ar(data, size);
    ar.SetMaxStringLength(kMaxExportTextLength);
    int32_t count = 0, unused = 0;
    ar >> count >> unused;
    // A count the file cannot hold is no export.
    if (count <= 0 || count > kMaxExportRecords || static_cast<size_t>(count) > ar.Remaining() / kMinRecordBytes)
        return FormulaExportRead::kForeign;
    for (int32_t i = 0; i < count; ++i) {
        try {
            std::unique_ptr<CFormularContent> r = ReadFormulaObject(ar);
            if (!r || !IsSoundRecord(*r)) return FormulaExportRead::kBroken;
            r->m_block.commonFlag = 0;
            out.push_back(std::move(r));
        } catch (const CArchiveException&) {
            return FormulaExportRead::kBroken;
        } catch (const std::bad_alloc&) {
            return FormulaExportRead::kBroken;
        }
    }
    return FormulaExportRead::kComplete;
}
