// Fuzz target of the quote protocol's record decoders: the input is cut into
// frames, every frame's payload goes through the decoder of its command (and
// through every other decoder), and a record that decodes re-encodes to
// exactly the same bytes and converts into the callback records.
#include "platform/KDataProtocol.h"

#include <cstdlib>

namespace {

// Aborts rather than using assert, so a broken rule stops the run even in a build with NDEBUG; the
// fuzzer then reports the input as a crash.
void Check(bool ok)
{
    if (!ok) std::abort();
}

// Offers one payload to each decoder in turn, whatever command it came with. A refusal is fine;
// after an acceptance the encoder must give back p byte for byte, so a decoder that ignores a
// stray byte or normalises a field is caught here.
void DecodeAll(const std::vector<uint8_t>& p)
{
    std::vector<kdata::DictEntry> dict;
    if (kdata::DecodeDict(p, dict)) {
        Check(kdata::EncodeDict(dict) == p);
        for (const auto& e : dict) {
            tagKDictRecord r;
            Check(kdata::ToDictRecord(e, r));
            // Zeros at these indexes bound the texts to 24 and 63 characters for a reader that
            // stops at the first zero.
            Check(r.szSymbol[24] == 0 && r.szNameEn[63] == 0);
        }
    }
    std::vector<tagKQuoteRecord> quotes;
    if (kdata::DecodeQuotes(p, quotes)) Check(kdata::EncodeQuotes(quotes) == p);
    kdata::MarketPage page;
    if (kdata::DecodeMarketPage(p, page)) {
        Check(page.rows.size() == page.head.nCount && page.rows.size() <= size_t(kKDataMaxPageRows));
        Check(kdata::EncodeMarketPage(page) == p);
    }
    tagKMarketRequest mr;
    if (kdata::DecodeMarketRequest(p, mr)) Check(kdata::EncodeMarketRequest(mr) == p);
    kdata::ZiXuanRequest z;
    if (kdata::DecodeZiXuan(p, z)) Check(kdata::EncodeZiXuan(z) == p);
    std::vector<uint32_t> codes;
    if (kdata::DecodeSubscription(p, codes)) {
        std::vector<uint8_t> again;
        // This encoder can fail, so its result is tested before the bytes are compared.
        Check(kdata::EncodeSubscription(codes, again) && again == p);
    }
    int32_t a = 0, b = 0, c = 0;
    kdata::LoginRequest login;
    if (kdata::DecodeLogin(p, login))
        Check(login.user.size() <= kdata::kMaxUserNameBytes && login.token.size() <= kdata::kMaxLoginTokenBytes &&
              kdata::EncodeLogin(login.kind, login.user, login.token) == p);
    if (kdata::DecodeTriple(p, a, b, c)) Check(kdata::EncodeTriple(a, b, c) == p);
    uint32_t t = 0;
    if (kdata::DecodeServerTime(p, t)) Check(kdata::EncodeServerTime(t) == p);
    tagKCancelRequest cr;
    // Only the decoding itself is exercised: neither the result nor cr is compared with anything.
    kdata::DecodeCancel(p, cr);

    // History records.
    std::vector<uint8_t> again;
    tagKKLineRequest kr;
    if (kdata::DecodeKLineRequest(p, kr)) Check(kdata::EncodeKLineRequest(kr) == p);
    kdata::KLineBatch kb;
    if (kdata::DecodeKLineBatch(p, kb)) {
        Check(kb.bars.size() == kb.head.nCount && kb.bars.size() <= kdata::kMaxKLineBars);
        // The buffer is shared by the three history batches, so an encoder has to replace its
        // contents, not append, when one payload passes several decoders.
        Check(kdata::EncodeKLineBatch(kb, again) && again == p);
    }
    tagKUptrendRequest ur;
    if (kdata::DecodeUptrendRequest(p, ur)) Check(kdata::EncodeUptrendRequest(ur) == p);
    kdata::UptrendDay ud;
    if (kdata::DecodeUptrendDay(p, ud)) {
        // A negative count would turn into a huge size_t here and fail the comparison.
        Check(ud.points.size() == size_t(ud.head.nCount) && ud.points.size() <= kdata::kMaxUptrendPoints);
        Check(kdata::EncodeUptrendDay(ud, again) && again == p);
    }
    tagKTickRequest tr;
    if (kdata::DecodeTickRequest(p, tr)) Check(kdata::EncodeTickRequest(tr) == p);
    kdata::TickBatch tb;
    if (kdata::DecodeTickBatch(p, tb)) {
        Check(tb.ticks.size() == tb.head.nCount && tb.ticks.size() <= kdata::kMaxTicks);
        Check(kdata::EncodeTickBatch(tb, again) && again == p);
    }
    tagKClearData cd;
    if (kdata::DecodeClearData(p, cd)) Check(kdata::EncodeClearData(cd) == p);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The raw input as one payload, then as a stream of frames.
    DecodeAll(std::vector<uint8_t>(data, data + size));
    // A new decoder for each input keeps leftover bytes from reaching the next one, so a crash can
    // be reproduced from its input alone.
    wire::FrameDecoder d;
    d.Feed(data, size);
    // The loop ends at the first result other than kFrame.
    wire::Frame f;
    while (d.Next(f) == wire::FrameDecoder::kFrame) DecodeAll(f.payload);
    return 0;
}
