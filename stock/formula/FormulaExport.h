// Formula export files, as users exchange them between installations: an
// int32 count, an int32 0, then the records as framework objects in the
// library's current record form. Only formulas without locked and read-only
// texts leave the installation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CFormularContent;

// A file from elsewhere is read only within these bounds.
constexpr int32_t kMaxExportRecords = 4096;
constexpr size_t kMaxExportFileBytes = size_t(32) << 20;
constexpr uint32_t kMaxExportTextLength = 65536;

bool IsFormulaExportable(const CFormularContent& record);

// The bytes of an export of the exportable records among the given ones, in
// their order; written is how many went in. Writing brings each record's
// settings flag in line with its settings block, as every save does.
std::vector<uint8_t> WriteFormulaExportBytes(const std::vector<CFormularContent*>& records, int& written);

enum class FormulaExportRead
{
    kComplete, // every record the file announces was read
    kBroken, // the data broke off or held something else after the records in out
    kForeign // not an export at all (its head is not one): out stays empty
};
// Reads an export's records in file order. Each record is whole or absent:
// a broken one never reaches out, and those before it stay there. Each
// imported record has its common flag cleared.
FormulaExportRead ReadFormulaExportBytes(const uint8_t* data, size_t size,
                                         std::vector<std::unique_ptr<CFormularContent>>& out);
