// Records of the quote protocol between the K-data stand-in libraries and the
// dealer's quote server, on top of the frame codec (Frame.h). Shared by both
// sides; header-only, plain C++.
//
// After HELLO the client asks for the server state (STATE_QUERY -> SERVER_STATE),
// logs in (LOGIN -> LOGIN_STATE, then SERVER_TIME and DICT), asks for pages and
// product quotes (MARKET_REQ / ZIXUAN_REQ -> MARKET_PAGE), cancels (CANCEL) and
// subscribes (SUBSCRIBE); the server pushes QUOTES for the subscribed products
// and SERVER_TIME now and then. Every decoder checks counts and lengths and
// rejects trailing bytes; a record that fails to decode ends the connection.
#pragma once

#include "platform/Frame.h"
#include "platform/KDataInterface.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kdata {

constexpr uint16_t kCmdLogin = 100;        // c->s LoginRequest
constexpr uint16_t kCmdLoginState = 101;   // s->c LoginState
constexpr uint16_t kCmdStateQuery = 102;   // c->s (empty)
constexpr uint16_t kCmdServerState = 103;  // s->c ServerState
constexpr uint16_t kCmdServerTime = 104;   // s->c u32 time
constexpr uint16_t kCmdDict = 105;         // s->c dictionary batch
constexpr uint16_t kCmdMarketReq = 106;    // c->s MarketRequest
constexpr uint16_t kCmdMarketPage = 107;   // s->c MarketPage
constexpr uint16_t kCmdZiXuanReq = 108;    // c->s ZiXuanRequest
constexpr uint16_t kCmdCancel = 109;       // c->s CancelRequest
constexpr uint16_t kCmdSubscribe = 110;    // c->s Subscription
constexpr uint16_t kCmdQuotes = 111;       // s->c quote batch
constexpr uint16_t kCmdKLineReq = 112;     // c->s tagKKLineRequest
constexpr uint16_t kCmdKLine = 113;        // s->c KLineBatch
constexpr uint16_t kCmdUptrendReq = 114;   // c->s tagKUptrendRequest
constexpr uint16_t kCmdUptrend = 115;      // s->c UptrendDay (one frame per day)
constexpr uint16_t kCmdTickReq = 116;      // c->s tagKTickRequest
constexpr uint16_t kCmdTicks = 117;        // s->c TickBatch
constexpr uint16_t kCmdClearData = 118;    // c->s tagKClearData

constexpr size_t kMaxDictEntries = 4096;
constexpr size_t kMaxQuoteBatch = 1024;
constexpr size_t kMaxZiXuanEntries = 500;
constexpr size_t kMaxUserNameBytes = 240;
constexpr size_t kQuoteRecordSize = sizeof(tagKQuoteRecord);
constexpr size_t kMaxKLineBars = 100000;   // 2.8 MB of bars, within one frame
constexpr size_t kMaxTicks = 5000;
constexpr size_t kMaxUptrendPoints = 1540;

// Converts UTF-8 into at most `cap - 1` UTF-16 code units plus a terminator.
// False for malformed UTF-8 or a text that does not fit.
inline bool Utf8ToUtf16Fixed(const std::string& in, char16_t* out, size_t cap)
{
    size_t n = 0;
    for (size_t i = 0; i < in.size();) {
        const auto c = static_cast<unsigned char>(in[i]);
        uint32_t cp = 0;
        size_t len = 0;
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
        else return false;
        if (i + len > in.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(in[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
        if (cp >= 0x10000) {
            if (n + 2 >= cap) return false;
            cp -= 0x10000;
            out[n++] = static_cast<char16_t>(0xD800 + (cp >> 10));
            out[n++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            if (n + 1 >= cap) return false;
            out[n++] = static_cast<char16_t>(cp);
        }
    }
    if (cap == 0) return false;
    out[n] = 0;
    return true;
}

// ---- dictionary ----

struct DictEntry
{
    uint32_t codeId = 0;
    uint8_t cls[3] = {0, 0, 0};
    int32_t digits = 0;
    uint16_t pipRatio = 1;
    uint8_t attr1 = 0, attr2 = 0;
    std::string symbol, nameGB, nameBig5, nameEn; // UTF-8
    uint64_t permission = 0;
};

inline void PutDictEntry(wire::FieldWriter& w, const DictEntry& e)
{
    w.PutU32(e.codeId);
    w.PutBytes(e.cls, 3);
    w.PutI32(e.digits);
    w.PutU16(e.pipRatio);
    w.PutU8(e.attr1);
    w.PutU8(e.attr2);
    w.PutStr16(e.symbol);
    w.PutStr16(e.nameGB);
    w.PutStr16(e.nameBig5);
    w.PutStr16(e.nameEn);
    w.PutU64(e.permission);
}

// The dictionary record of the callback; false when a text does not fit.
inline bool ToDictRecord(const DictEntry& e, tagKDictRecord& r)
{
    r = tagKDictRecord{};
    r.nCodeId = e.codeId;
    for (int i = 0; i < 3; ++i) r.cls[i] = e.cls[i];
    r.nDigits = e.digits;
    r.nPipRatio = e.pipRatio;
    r.attr1 = e.attr1;
    r.attr2 = e.attr2;
    r.nPermission = e.permission;
    return Utf8ToUtf16Fixed(e.symbol, r.szSymbol, 25) && Utf8ToUtf16Fixed(e.nameGB, r.szNameGB, 41) &&
           Utf8ToUtf16Fixed(e.nameBig5, r.szNameBig5, 61) && Utf8ToUtf16Fixed(e.nameEn, r.szNameEn, 64);
}

inline bool GetDictEntry(wire::FieldReader& r, DictEntry& e)
{
    r.GetU32(e.codeId);
    r.GetBytes(e.cls, 3);
    r.GetI32(e.digits);
    r.GetU16(e.pipRatio);
    r.GetU8(e.attr1);
    r.GetU8(e.attr2);
    r.GetStr16(e.symbol, 96);
    r.GetStr16(e.nameGB, 160);
    r.GetStr16(e.nameBig5, 240);
    r.GetStr16(e.nameEn, 252);
    r.GetU64(e.permission);
    if (!r.Ok()) return false;
    if (e.digits < 0 || e.digits > 9) return false;
    tagKDictRecord probe;
    return ToDictRecord(e, probe);
}

inline std::vector<uint8_t> EncodeDict(const std::vector<DictEntry>& entries)
{
    wire::FieldWriter w;
    w.PutU32(static_cast<uint32_t>(entries.size()));
    for (const auto& e : entries) PutDictEntry(w, e);
    return w.Take();
}

inline bool DecodeDict(const std::vector<uint8_t>& payload, std::vector<DictEntry>& out)
{
    out.clear();
    wire::FieldReader r(payload);
    uint32_t n = 0;
    if (!r.GetU32(n) || n > kMaxDictEntries) return false;
    out.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        DictEntry e;
        if (!GetDictEntry(r, e)) return false;
        out.push_back(std::move(e));
    }
    return r.Finish();
}

// ---- quotes ----

inline void PutQuote(wire::FieldWriter& w, const tagKQuoteRecord& q)
{
    // Every field is 32 bits wide, so the record goes as 26 little-endian words.
    uint32_t words[26];
    std::memcpy(words, &q, sizeof words);
    for (uint32_t v : words) w.PutU32(v);
}

inline bool GetQuote(wire::FieldReader& r, tagKQuoteRecord& q)
{
    uint32_t words[26];
    for (uint32_t& v : words) r.GetU32(v);
    std::memcpy(&q, words, sizeof words);
    return r.Ok();
}

inline std::vector<uint8_t> EncodeQuotes(const std::vector<tagKQuoteRecord>& quotes)
{
    wire::FieldWriter w;
    w.PutU16(static_cast<uint16_t>(quotes.size()));
    for (const auto& q : quotes) PutQuote(w, q);
    return w.Take();
}

inline bool DecodeQuotes(const std::vector<uint8_t>& payload, std::vector<tagKQuoteRecord>& out)
{
    out.clear();
    wire::FieldReader r(payload);
    uint16_t n = 0;
    if (!r.GetU16(n) || n > kMaxQuoteBatch || r.Remaining() != size_t(n) * kQuoteRecordSize) return false;
    out.resize(n);
    for (auto& q : out)
        if (!GetQuote(r, q)) return false;
    return r.Finish();
}

// ---- market page ----

struct MarketPage
{
    tagKMarketPageHead head{};
    std::vector<tagKQuoteRecord> rows; // head.nCount rows
};

inline std::vector<uint8_t> EncodeMarketPage(const MarketPage& p)
{
    wire::FieldWriter w;
    w.PutU32(p.head.nKey);
    w.PutU16(p.head.nColumn);
    w.PutU16(p.head.nOrder);
    w.PutU16(p.head.nStart);
    w.PutU16(static_cast<uint16_t>(p.rows.size()));
    for (const auto& q : p.rows) PutQuote(w, q);
    return w.Take();
}

inline bool DecodeMarketPage(const std::vector<uint8_t>& payload, MarketPage& p)
{
    p = MarketPage{};
    wire::FieldReader r(payload);
    r.GetU32(p.head.nKey);
    r.GetU16(p.head.nColumn);
    r.GetU16(p.head.nOrder);
    r.GetU16(p.head.nStart);
    r.GetU16(p.head.nCount);
    if (!r.Ok() || p.head.nCount > kKDataMaxPageRows || r.Remaining() != size_t(p.head.nCount) * kQuoteRecordSize)
        return false;
    p.rows.resize(p.head.nCount);
    for (auto& q : p.rows)
        if (!GetQuote(r, q)) return false;
    return r.Finish();
}

// ---- small records ----

inline std::vector<uint8_t> EncodeLogin(int32_t kind, const std::string& userUtf8)
{
    wire::FieldWriter w;
    w.PutI32(kind);
    w.PutStr16(userUtf8.substr(0, kMaxUserNameBytes));
    return w.Take();
}

inline bool DecodeLogin(const std::vector<uint8_t>& payload, int32_t& kind, std::string& user)
{
    wire::FieldReader r(payload);
    r.GetI32(kind);
    r.GetStr16(user, kMaxUserNameBytes);
    return r.Finish();
}

// Three signed 32-bit values: server state, login state.
inline std::vector<uint8_t> EncodeTriple(int32_t a, int32_t b, int32_t c)
{
    wire::FieldWriter w;
    w.PutI32(a);
    w.PutI32(b);
    w.PutI32(c);
    return w.Take();
}

inline bool DecodeTriple(const std::vector<uint8_t>& payload, int32_t& a, int32_t& b, int32_t& c)
{
    wire::FieldReader r(payload);
    r.GetI32(a);
    r.GetI32(b);
    r.GetI32(c);
    return r.Finish();
}

inline std::vector<uint8_t> EncodeServerTime(uint32_t t)
{
    wire::FieldWriter w;
    w.PutU32(t);
    return w.Take();
}

inline bool DecodeServerTime(const std::vector<uint8_t>& payload, uint32_t& t)
{
    wire::FieldReader r(payload);
    r.GetU32(t);
    return r.Finish();
}

inline std::vector<uint8_t> EncodeMarketRequest(const tagKMarketRequest& q)
{
    wire::FieldWriter w;
    w.PutI32(q.nReqId);
    w.PutI32(q.nKey);
    w.PutI16(q.nColumn);
    w.PutI16(q.nOrder);
    w.PutI16(q.nStart);
    w.PutI16(q.nCount);
    return w.Take();
}

inline bool DecodeMarketRequest(const std::vector<uint8_t>& payload, tagKMarketRequest& q)
{
    q = tagKMarketRequest{};
    wire::FieldReader r(payload);
    r.GetI32(q.nReqId);
    r.GetI32(q.nKey);
    r.GetI16(q.nColumn);
    r.GetI16(q.nOrder);
    r.GetI16(q.nStart);
    r.GetI16(q.nCount);
    return r.Finish() && q.nStart >= 0 && q.nCount >= 0;
}

struct ZiXuanRequest
{
    int32_t reqId = 0;
    std::vector<tagKCodeKey> entries;
};

inline std::vector<uint8_t> EncodeZiXuan(const ZiXuanRequest& z)
{
    wire::FieldWriter w;
    w.PutI32(z.reqId);
    w.PutU32(static_cast<uint32_t>(z.entries.size()));
    for (const auto& e : z.entries) {
        w.PutI32(e.nCodeId);
        w.PutI32(e.nKey);
    }
    return w.Take();
}

inline bool DecodeZiXuan(const std::vector<uint8_t>& payload, ZiXuanRequest& z)
{
    z = ZiXuanRequest{};
    wire::FieldReader r(payload);
    uint32_t n = 0;
    r.GetI32(z.reqId);
    if (!r.GetU32(n) || n > kMaxZiXuanEntries || r.Remaining() != size_t(n) * 8) return false;
    z.entries.resize(n);
    for (auto& e : z.entries) {
        r.GetI32(e.nCodeId);
        r.GetI32(e.nKey);
    }
    return r.Finish();
}

inline std::vector<uint8_t> EncodeCancel(const tagKCancelRequest& c)
{
    return EncodeTriple(c.nKey, c.nCodeId, c.nReqId);
}

inline bool DecodeCancel(const std::vector<uint8_t>& payload, tagKCancelRequest& c)
{
    return DecodeTriple(payload, c.nKey, c.nCodeId, c.nReqId);
}

// The subscribed codes; more than kKDataMaxSubscription is refused by both
// sides (never cut).
inline bool EncodeSubscription(const std::vector<uint32_t>& codes, std::vector<uint8_t>& out)
{
    if (codes.size() > size_t(kKDataMaxSubscription)) return false;
    wire::FieldWriter w;
    w.PutU32(static_cast<uint32_t>(codes.size()));
    for (uint32_t c : codes) w.PutU32(c);
    out = w.Take();
    return true;
}

inline bool DecodeSubscription(const std::vector<uint8_t>& payload, std::vector<uint32_t>& codes)
{
    codes.clear();
    wire::FieldReader r(payload);
    uint32_t n = 0;
    if (!r.GetU32(n) || n > uint32_t(kKDataMaxSubscription) || r.Remaining() != size_t(n) * 4) return false;
    codes.resize(n);
    for (auto& c : codes) r.GetU32(c);
    return r.Finish();
}

// ---- history ----

inline uint32_t FloatBits(float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

inline float BitsFloat(uint32_t v)
{
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

inline bool GetF32(wire::FieldReader& r, float& f)
{
    uint32_t v = 0;
    const bool ok = r.GetU32(v);
    f = BitsFloat(v);
    return ok;
}

inline std::vector<uint8_t> EncodeKLineRequest(const tagKKLineRequest& q)
{
    wire::FieldWriter w;
    w.PutI32(q.nReqId);
    w.PutI32(q.nValue);
    w.PutI32(q.nCodeId);
    w.PutI32(q.nStartTime);
    w.PutI32(q.nCount);
    w.PutI32(q.nPeriod);
    w.PutU32(q.nNewestTime);
    return w.Take();
}

inline bool DecodeKLineRequest(const std::vector<uint8_t>& payload, tagKKLineRequest& q)
{
    q = tagKKLineRequest{};
    wire::FieldReader r(payload);
    r.GetI32(q.nReqId);
    r.GetI32(q.nValue);
    r.GetI32(q.nCodeId);
    r.GetI32(q.nStartTime);
    r.GetI32(q.nCount);
    r.GetI32(q.nPeriod);
    r.GetU32(q.nNewestTime);
    return r.Finish();
}

struct KLineBatch
{
    tagKKLineBatchHead head{};
    std::vector<tagKKLineBatchBar> bars;
};

inline bool EncodeKLineBatch(const KLineBatch& b, std::vector<uint8_t>& out)
{
    if (b.bars.size() > kMaxKLineBars) return false;
    wire::FieldWriter w;
    w.PutU32(b.head.nCodeId);
    w.PutI32(b.head.nPeriod);
    w.PutI32(b.head.nOrder);
    w.PutU32(static_cast<uint32_t>(b.bars.size()));
    for (const auto& x : b.bars) {
        w.PutU32(x.nTime);
        for (float f : {x.fOpen, x.fHigh, x.fLow, x.fClose, x.fVolume, x.fAmount}) w.PutU32(FloatBits(f));
    }
    out = w.Take();
    return true;
}

inline bool DecodeKLineBatch(const std::vector<uint8_t>& payload, KLineBatch& b)
{
    b = KLineBatch{};
    wire::FieldReader r(payload);
    r.GetU32(b.head.nCodeId);
    r.GetI32(b.head.nPeriod);
    r.GetI32(b.head.nOrder);
    if (!r.GetU32(b.head.nCount) || b.head.nCount > kMaxKLineBars || r.Remaining() != size_t(b.head.nCount) * 28)
        return false;
    if (b.head.nOrder != 0 && b.head.nOrder != 1) return false;
    b.bars.resize(b.head.nCount);
    for (auto& x : b.bars) {
        r.GetU32(x.nTime);
        GetF32(r, x.fOpen);
        GetF32(r, x.fHigh);
        GetF32(r, x.fLow);
        GetF32(r, x.fClose);
        GetF32(r, x.fVolume);
        GetF32(r, x.fAmount);
    }
    return r.Finish();
}

inline std::vector<uint8_t> EncodeUptrendRequest(const tagKUptrendRequest& q)
{
    wire::FieldWriter w;
    w.PutI32(q.nReqId);
    w.PutI32(q.nValue);
    w.PutI32(q.nCodeId);
    w.PutI32(q.nStartDay);
    w.PutI32(q.nCount);
    return w.Take();
}

inline bool DecodeUptrendRequest(const std::vector<uint8_t>& payload, tagKUptrendRequest& q)
{
    q = tagKUptrendRequest{};
    wire::FieldReader r(payload);
    r.GetI32(q.nReqId);
    r.GetI32(q.nValue);
    r.GetI32(q.nCodeId);
    r.GetI32(q.nStartDay);
    r.GetI32(q.nCount);
    return r.Finish();
}

struct UptrendDay
{
    tagKUptrendDayHead head{};
    std::vector<tagKUptrendDayPoint> points;
};

inline bool EncodeUptrendDay(const UptrendDay& d, std::vector<uint8_t>& out)
{
    if (d.points.size() > kMaxUptrendPoints) return false;
    wire::FieldWriter w;
    w.PutU32(d.head.nCodeId);
    w.PutU32(d.head.nDay);
    w.PutU32(FloatBits(d.head.fClose));
    for (int32_t v : d.head.nValues) w.PutI32(v);
    w.PutU32(static_cast<uint32_t>(d.points.size()));
    for (const auto& p : d.points) {
        w.PutU32(p.nTime);
        w.PutU32(FloatBits(p.fPrice));
        w.PutU32(FloatBits(p.fAverage));
        w.PutU32(FloatBits(p.fVolume));
    }
    out = w.Take();
    return true;
}

inline bool DecodeUptrendDay(const std::vector<uint8_t>& payload, UptrendDay& d)
{
    d = UptrendDay{};
    wire::FieldReader r(payload);
    r.GetU32(d.head.nCodeId);
    r.GetU32(d.head.nDay);
    GetF32(r, d.head.fClose);
    for (int32_t& v : d.head.nValues) r.GetI32(v);
    uint32_t n = 0;
    if (!r.GetU32(n) || n > kMaxUptrendPoints || r.Remaining() != size_t(n) * 16) return false;
    d.head.nCount = int32_t(n);
    d.points.resize(n);
    for (auto& p : d.points) {
        r.GetU32(p.nTime);
        GetF32(r, p.fPrice);
        GetF32(r, p.fAverage);
        GetF32(r, p.fVolume);
    }
    return r.Finish();
}

inline std::vector<uint8_t> EncodeTickRequest(const tagKTickRequest& q)
{
    wire::FieldWriter w;
    for (int32_t v : {q.nReqId, q.nKey, q.nCodeId, q.nPosition, q.nCount, q.nLastIndex, q.nFirstIndex}) w.PutI32(v);
    return w.Take();
}

inline bool DecodeTickRequest(const std::vector<uint8_t>& payload, tagKTickRequest& q)
{
    q = tagKTickRequest{};
    wire::FieldReader r(payload);
    for (int32_t* v : {&q.nReqId, &q.nKey, &q.nCodeId, &q.nPosition, &q.nCount, &q.nLastIndex, &q.nFirstIndex})
        r.GetI32(*v);
    return r.Finish();
}

struct TickBatch
{
    tagKTickBatchHead head{};
    std::vector<tagKTickBatchTick> ticks;
};

inline bool EncodeTickBatch(const TickBatch& b, std::vector<uint8_t>& out)
{
    if (b.ticks.size() > kMaxTicks) return false;
    wire::FieldWriter w;
    w.PutU32(b.head.nCodeId);
    w.PutU32(static_cast<uint32_t>(b.ticks.size()));
    w.PutI32(b.head.nValue);
    for (const auto& t : b.ticks) {
        w.PutU32(t.nTime);
        w.PutU32(FloatBits(t.fPrice));
        w.PutU32(FloatBits(t.fVolume));
        w.PutI32(t.nField4);
        w.PutU32(t.nIndex);
    }
    out = w.Take();
    return true;
}

inline bool DecodeTickBatch(const std::vector<uint8_t>& payload, TickBatch& b)
{
    b = TickBatch{};
    wire::FieldReader r(payload);
    r.GetU32(b.head.nCodeId);
    if (!r.GetU32(b.head.nCount) || !r.GetI32(b.head.nValue) || b.head.nCount > kMaxTicks ||
        r.Remaining() != size_t(b.head.nCount) * 20)
        return false;
    b.ticks.resize(b.head.nCount);
    for (auto& t : b.ticks) {
        r.GetU32(t.nTime);
        GetF32(r, t.fPrice);
        GetF32(r, t.fVolume);
        r.GetI32(t.nField4);
        r.GetU32(t.nIndex);
    }
    return r.Finish();
}

inline std::vector<uint8_t> EncodeClearData(const tagKClearData& c) { return EncodeTriple(c.nKind, c.nPeriod, c.nCodeId); }

inline bool DecodeClearData(const std::vector<uint8_t>& payload, tagKClearData& c)
{
    return DecodeTriple(payload, c.nKind, c.nPeriod, c.nCodeId);
}

} // namespace kdata

