// Fuzz target of the chart's layout blobs (kept in the page blobs and in the
// process-wide copy a new chart starts from): the input is a blob. An accepted
// blob gives records whose heads have their tag's full length, whose texts fit
// what they declare, whose period and pane are the chart's; the same records
// written again in the blob's own format are accepted again and read the same.
#include "core/GlobalConstants.h"
#include "kline/KLineLayoutBlob.h"
#include "kline/KLineTypes.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kCustom[3] = {8, 5, 2};

void Put32(std::vector<uint8_t>& b, int32_t v)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    b.insert(b.end(), p, p + 4);
}

int32_t DeclaredText(const tagKLineLayoutRecord& r)
{
    int32_t v = 0;
    if (r.tag == kKLineLayoutTagMainIndicator) std::memcpy(&v, r.head.data(), 4);
    if (r.tag == kKLineLayoutTagSubIndicator || r.tag == kKLineLayoutTagDrawing) std::memcpy(&v, r.head.data() + 4, 4);
    return v;
}

// Each record with its full head and its text in the bytes its head declares.
std::vector<uint8_t> Encode(const std::vector<tagKLineLayoutRecord>& records)
{
    std::vector<uint8_t> b;
    for (const tagKLineLayoutRecord& r : records) {
        const int32_t declared = DeclaredText(r);
        Put32(b, kKLineLayoutRecordHead + int32_t(r.head.size()) + declared);
        Put32(b, int32_t(r.head.size()));
        Put32(b, r.tag);
        b.insert(b.end(), r.head.begin(), r.head.end());
        std::vector<uint8_t> text(size_t(declared), 0);
        if (!r.text.IsEmpty()) std::memcpy(text.data(), r.text.GetString(), 2 * size_t(r.text.GetLength()));
        b.insert(b.end(), text.begin(), text.end());
    }
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<tagKLineLayoutRecord> records;
    if (!ParseKLineLayoutBlob(data, size, kCustom, records)) {
        if (!records.empty()) std::abort();
        return 0;
    }
    if (records.empty()) std::abort(); // a blob holds at least one record
    for (const tagKLineLayoutRecord& r : records) {
        if (r.tag < kKLineLayoutTagGeneral || r.tag > kKLineLayoutTagDrawing) std::abort();
        if (r.head.size() != size_t(g_nKLineLayoutHeadLengths[r.tag])) std::abort();
        const int32_t declared = DeclaredText(r);
        if (declared < 0 || (declared & 1) || 2 * r.text.GetLength() > declared) std::abort();
        if (r.tag == kKLineLayoutTagGeneral) {
            tagKLineLayoutGeneral g;
            std::memcpy(&g, r.head.data(), sizeof g);
            if (KLineDateLayout(g.period) < 0) std::abort();
        }
        if (r.tag == kKLineLayoutTagDrawing) {
            tagDrawLineRecord d;
            std::memcpy(&d, r.head.data(), sizeof d);
            if (d.nPane < 0 || d.nPane >= kKLineLayoutPaneCount) std::abort();
        }
    }
    const std::vector<uint8_t> again = Encode(records);
    std::vector<tagKLineLayoutRecord> reread;
    if (!ParseKLineLayoutBlob(again.data(), again.size(), kCustom, reread) || reread.size() != records.size())
        std::abort();
    for (size_t i = 0; i < records.size(); ++i)
        if (reread[i].tag != records[i].tag || reread[i].head != records[i].head ||
            !(reread[i].text == records[i].text))
            std::abort();
    return 0;
}
