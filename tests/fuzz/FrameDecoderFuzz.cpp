// Fuzz target of the frame decoder and the field reader: any byte stream,
// cut into reads of any size, yields the same frames, and every frame it
// yields re-encodes to exactly the bytes it came from.
#include "platform/Frame.h"

#include <algorithm>
#include <cstdlib>

using namespace wire;

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

struct Result
{
    std::vector<Frame> frames;
    bool failed = false;
};

Result Decode(const uint8_t* data, size_t size, size_t chunk)
{
    Result r;
    FrameDecoder d;
    Frame f;
    for (size_t at = 0; at < size && !r.failed; at += chunk) {
        Check(d.Feed(data + at, std::min(chunk, size - at)));
        for (;;) {
            auto res = d.Next(f);
            if (res == FrameDecoder::kFrame) {
                r.frames.push_back(f);
                continue;
            }
            if (res == FrameDecoder::kError) {
                r.failed = true;
                Check(!d.Error().empty());
                Check(!d.Feed(data, 1));
                Check(d.Next(f) == FrameDecoder::kError);
            }
            break;
        }
    }
    return r;
}

// Reads a payload as a record would, with field kinds chosen by its bytes.
void WalkFields(const std::vector<uint8_t>& payload)
{
    FieldReader r(payload);
    uint8_t kind = 0;
    while (r.GetU8(kind)) {
        uint16_t u16;
        uint32_t u32;
        uint64_t u64;
        double f64;
        std::string s;
        uint8_t raw[8];
        const size_t before = r.Remaining();
        switch (kind % 6) {
        case 0: r.GetU16(u16); break;
        case 1: r.GetU32(u32); break;
        case 2: r.GetU64(u64); break;
        case 3: r.GetF64(f64); break;
        case 4: r.GetStr16(s, kind); break;
        case 5: r.GetBytes(raw, kind % 9); break;
        }
        Check(r.Remaining() <= before);
        Check(r.Offset() <= payload.size());
    }
    // The walk ends only on a failed read, which must leave the reader in bounds.
    Check(!r.Ok() && r.Offset() <= payload.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Result whole = Decode(data, size, size ? size : 1);
    const Result cut = Decode(data, size, 1 + size % 13);
    Check(whole.failed == cut.failed);
    Check(whole.frames.size() == cut.frames.size());

    std::vector<uint8_t> again;
    for (size_t i = 0; i < whole.frames.size(); ++i) {
        const Frame& f = whole.frames[i];
        const Frame& g = cut.frames[i];
        Check(f.command == g.command && f.requestNo == g.requestNo && f.payload == g.payload);
        Check(f.payload.size() <= kMaxPayloadSize);
        Check(EncodeFrame(again, f));
        WalkFields(f.payload);
        std::string reason;
        if (CheckHello(f, reason))
            Check(f.command == kCmdHello && f.payload.size() == kHelloPayloadSize);
        else
            Check(!reason.empty());
    }
    // The frames are exactly the bytes they were decoded from.
    Check(again.size() <= size && std::equal(again.begin(), again.end(), data));
    return 0;
}
