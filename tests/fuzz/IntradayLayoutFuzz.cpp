// Fuzz target of the time-sharing and tick charts' layout blobs (kept in the
// page blobs and in the last layout a new chart starts from): the first byte
// picks the chart, the rest is the blob, or, for the text reader both charts
// use, a declared length and the bytes it covers. An accepted blob is written
// again by the chart and the chart accepts what it wrote; the text reader
// never reads past the room it is given.
#include "intraday/ChartPanes.h"
#include "intraday/FenShiWnd.h"
#include "intraday/TickWnd.h"
#include "win/PlatformLog.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

template <class Chart> void RoundTrip(const uint8_t* data, size_t size)
{
    Chart chart;
    if (!chart.ReadLayoutBlob(data, size)) return;
    const int n = chart.CalcLayoutBlobSize(TRUE);
    if (n < 0) std::abort();
    std::vector<uint8_t> again(size_t(n) + 1, 0xCD);
    chart.WriteLayoutBlob(again.data());
    if (again[size_t(n)] != 0xCD) std::abort(); // written past its own size
    Chart reread;
    if (!reread.ReadLayoutBlob(again.data(), size_t(n))) std::abort();
}

void Quiet(int, const char16_t*) {}
bool NoLines(int) { return false; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (SetPlatformLogSink(Quiet, NoLines), true);
    (void)quiet;
    if (size < 1) return 0;
    const uint8_t pick = data[0] % 3;
    ++data;
    --size;
    if (pick == 0) {
        RoundTrip<CFenShiWnd>(data, size);
    } else if (pick == 1) {
        RoundTrip<CTickWnd>(data, size);
    } else {
        if (size < 4) return 0;
        int32_t len = 0;
        std::memcpy(&len, data, 4);
        // The room is its own allocation, so a read past it is seen.
        std::vector<uint8_t> room(data + 4, data + size);
        CString out;
        if (ReadLayoutBlobText(room.data(), room.size(), len, out) &&
            (len < 2 || size_t(len) > room.size() || 2 * size_t(out.GetLength()) > size_t(len) - 2))
            std::abort();
    }
    return 0;
}
