// Fuzz target of the dealer's decoders of the client's trade and message
// requests: the first byte picks the record (login, order, position, list
// page, message-server login), the rest is its payload. A payload that
// decodes encodes back to exactly its own bytes.
#include "platform/TradeProtocol.h"

#include <cstdlib>

namespace {

template <class T>
void RoundTrip(const uint8_t* data, size_t size)
{
    T record;
    if (!tradeproto::Decode(data, size, record)) return;
    const std::vector<uint8_t> again = tradeproto::Encode(record);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t* payload = data + 1;
    const size_t n = size - 1;
    switch (data[0] % 5) {
    case 0: RoundTrip<tradeproto::LoginReq>(payload, n); break;
    case 1: RoundTrip<tradeproto::Order>(payload, n); break;
    case 2: RoundTrip<tradeproto::Position>(payload, n); break;
    case 3: RoundTrip<tradeproto::PageReq>(payload, n); break;
    default: RoundTrip<tradeproto::MsgLoginReq>(payload, n); break;
    }
    return 0;
}
