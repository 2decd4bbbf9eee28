// Records of the quote protocol between the K-data stand-in libraries and the
// dealer's quote server, on top of the frame codec (Frame.h). Shared by both
// sides; header-only, plain C++. Each record's field list (WireFields.h) is
// both its encoder and its decoder.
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
#include "platform/WireFields.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// ---- field lists of the interface's records ---------------------------------
// The records are the libraries' (global namespace), so their field lists sit
// beside them for argument-dependent lookup.

template <class V, wire::RecordOf<tagKMarketRequest> R>
void Fields(V& v, R& q)
{
    v(q.nReqId);
    v(q.nKey);
    v(q.nColumn);
    v(q.nOrder);
    v(q.nStart);
    v(q.nCount);
    v.Check([&] { return q.nStart >= 0 && q.nCount >= 0; });
}

template <class V, wire::RecordOf<tagKCodeKey> R>
void Fields(V& v, R& k)
{
    v(k.nCodeId);
    v(k.nKey);
}

template <class V, wire::RecordOf<tagKCancelRequest> R>
void Fields(V& v, R& c)
{
    v(c.nKey);
    v(c.nCodeId);
    v(c.nReqId);
}

template <class V, wire::RecordOf<tagKServerTime> R>
void Fields(V& v, R& t)
{
    v(t.nTime);
}

// Every field is 32 bits wide: 26 little-endian words.
template <class V, wire::RecordOf<tagKQuoteRecord> R>
void Fields(V& v, R& q)
{
    v(q.fPreClose);
    v(q.fOpen);
    v(q.fHigh);
    v(q.fLow);
    v(q.fPrice);
    v(q.fCurVolume);
    v(q.fVolume);
    v(q.fAmount);
    v(q.fChange);
    v(q.fBuy);
    v(q.fSell);
    v(q.nValue44);
    v(q.nValue48);
    v(q.nTime);
    v(q.nValue56);
    v(q.nValue60);
    v(q.fHighBuy);
    v(q.fLowBuy);
    v(q.fHighSell);
    v(q.status76);
    v(q.status80);
    v(q.nValue84);
    v(q.status88);
    v(q.cls);
    v(q.nCodeId);
    v(q.nValue100);
}

template <class V, wire::RecordOf<tagKKLineRequest> R>
void Fields(V& v, R& q)
{
    v(q.nReqId);
    v(q.nValue);
    v(q.nCodeId);
    v(q.nStartTime);
    v(q.nCount);
    v(q.nPeriod);
    v(q.nNewestTime);
}

template <class V, wire::RecordOf<tagKKLineBatchBar> R>
void Fields(V& v, R& x)
{
    v(x.nTime);
    v(x.fOpen);
    v(x.fHigh);
    v(x.fLow);
    v(x.fClose);
    v(x.fVolume);
    v(x.fAmount);
}

template <class V, wire::RecordOf<tagKUptrendRequest> R>
void Fields(V& v, R& q)
{
    v(q.nReqId);
    v(q.nValue);
    v(q.nCodeId);
    v(q.nStartDay);
    v(q.nCount);
}

template <class V, wire::RecordOf<tagKUptrendDayPoint> R>
void Fields(V& v, R& p)
{
    v(p.nTime);
    v(p.fPrice);
    v(p.fAverage);
    v(p.fVolume);
}

template <class V, wire::RecordOf<tagKTickRequest> R>
void Fields(V& v, R& q)
{
    v(q.nReqId);
    v(q.nKey);
    v(q.nCodeId);
    v(q.nPosition);
    v(q.nCount);
    v(q.nLastIndex);
    v(q.nFirstIndex);
}

template <class V, wire::RecordOf<tagKTickBatchTick> R>
void Fields(V& v, R& t)
{
    v(t.nTime);
    v(t.fPrice);
    v(t.fVolume);
    v(t.nField4);
    v(t.nIndex);
}

template <class V, wire::RecordOf<tagKClearData> R>
void Fields(V& v, R& c)
{
    v(c.nKind);
    v(c.nPeriod);
    v(c.nCodeId);
}

namespace kdata {

constexpr uint16_t kCmdLogin = 100; // c->s LoginRequest
constexpr uint16_t kCmdLoginState = 101; // s->c LoginState
constexpr uint16_t kCmdStateQuery = 102; // c->s (empty)
constexpr uint16_t kCmdServerState = 103; // s->c ServerState
constexpr uint16_t kCmdServerTime = 104; // s->c u32 time
constexpr uint16_t kCmdDict = 105; // s->c dictionary batch
constexpr uint16_t kCmdMarketReq = 106; // c->s MarketRequest
constexpr uint16_t kCmdMarketPage = 107; // s->c MarketPage
constexpr uint16_t kCmdZiXuanReq = 108; // c->s ZiXuanRequest
constexpr uint16_t kCmdCancel = 109; // c->s CancelRequest
constexpr uint16_t kCmdSubscribe = 110; // c->s Subscription
constexpr uint16_t kCmdQuotes = 111; // s->c quote batch
constexpr uint16_t kCmdKLineReq = 112; // c->s tagKKLineRequest
constexpr uint16_t kCmdKLine = 113; // s->c KLineBatch
constexpr uint16_t kCmdUptrendReq = 114; // c->s tagKUptrendRequest
constexpr uint16_t kCmdUptrend = 115; // s->c UptrendDay (one frame per day)
constexpr uint16_t kCmdTickReq = 116; // c->s tagKTickRequest
constexpr uint16_t kCmdTicks = 117; // s->c TickBatch
constexpr uint16_t kCmdClearData = 118; // c->s tagKClearData

constexpr size_t kMaxDictEntries = 4096;
constexpr size_t kMaxQuoteBatch = 1024;
constexpr size_t kMaxZiXuanEntries = 500;
constexpr size_t kMaxUserNameBytes = 240;
constexpr size_t kMaxLoginTokenBytes = 64;
constexpr size_t kQuoteRecordSize = sizeof(tagKQuoteRecord);
constexpr size_t kMaxKLineBars = 100000; // 2.8 MB of bars, within one frame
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
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else
            return false;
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

// An entry is read only when its texts are valid UTF-8 that fits the
// callback record.
template <class V, wire::RecordOf<DictEntry> R>
void Fields(V& v, R& e)
{
    v(e.codeId);
    v(e.cls);
    v(e.digits);
    v(e.pipRatio);
    v(e.attr1);
    v(e.attr2);
    v.Text(e.symbol, 96);
    v.Text(e.nameGB, 160);
    v.Text(e.nameBig5, 240);
    v.Text(e.nameEn, 252);
    v(e.permission);
    v.Check([&] {
        tagKDictRecord probe;
        return e.digits >= 0 && e.digits <= 9 && ToDictRecord(e, probe);
    });
}

struct DictBatch
{
    std::vector<DictEntry> entries;
};

template <class V, wire::RecordOf<DictBatch> R>
void Fields(V& v, R& d)
{
    wire::List<uint32_t>(v, d.entries, kMaxDictEntries);
}

inline std::vector<uint8_t> EncodeDict(const std::vector<DictEntry>& entries)
{
    return wire::Encode(DictBatch{entries});
}

inline bool DecodeDict(const std::vector<uint8_t>& payload, std::vector<DictEntry>& out)
{
    DictBatch d;
    const bool ok = wire::Decode(payload, d);
    out = std::move(d.entries);
    return ok;
}

// ---- quotes ----

struct QuoteBatch
{
    std::vector<tagKQuoteRecord> quotes;
};

template <class V, wire::RecordOf<QuoteBatch> R>
void Fields(V& v, R& b)
{
    wire::List<uint16_t>(v, b.quotes, kMaxQuoteBatch);
}

inline std::vector<uint8_t> EncodeQuotes(const std::vector<tagKQuoteRecord>& quotes)
{
    return wire::Encode(QuoteBatch{quotes});
}

inline bool DecodeQuotes(const std::vector<uint8_t>& payload, std::vector<tagKQuoteRecord>& out)
{
    QuoteBatch b;
    const bool ok = wire::Decode(payload, b);
    out = std::move(b.quotes);
    return ok;
}

// ---- market page ----

struct MarketPage
{
    tagKMarketPageHead head{};
    std::vector<tagKQuoteRecord> rows; // head.nCount rows
};

// The head's count travels as the number of rows.
template <class V, wire::RecordOf<MarketPage> R>
void Fields(V& v, R& p)
{
    v(p.head.nKey);
    v(p.head.nColumn);
    v(p.head.nOrder);
    v(p.head.nStart);
    v.Count(p.head.nCount, p.rows, size_t(kKDataMaxPageRows));
    v.Items(p.rows, p.head.nCount);
}

inline std::vector<uint8_t> EncodeMarketPage(const MarketPage& p) { return wire::Encode(p); }
inline bool DecodeMarketPage(const std::vector<uint8_t>& payload, MarketPage& p) { return wire::Decode(payload, p); }

// ---- small records ----

// A quote or history login: the name, and for an account the token of its
// live trade login, without which the dealer takes the name for a guest's.
struct LoginRequest
{
    int32_t kind = 0;
    std::string user; // UTF-8
    std::string token; // empty for a guest
};

template <class V, wire::RecordOf<LoginRequest> R>
void Fields(V& v, R& l)
{
    v(l.kind);
    v.Text(l.user, kMaxUserNameBytes);
    v.Text(l.token, kMaxLoginTokenBytes);
}

inline std::vector<uint8_t> EncodeLogin(int32_t kind, const std::string& userUtf8, const std::string& token = {})
{
    return wire::Encode(
        LoginRequest{kind, userUtf8.substr(0, kMaxUserNameBytes), token.substr(0, kMaxLoginTokenBytes)});
}

inline bool DecodeLogin(const std::vector<uint8_t>& payload, LoginRequest& l) { return wire::Decode(payload, l); }

// Three signed 32-bit values: server state, login state, cancel, clear data.
struct Triple
{
    int32_t a = 0, b = 0, c = 0;
};

template <class V, wire::RecordOf<Triple> R>
void Fields(V& v, R& t)
{
    v(t.a);
    v(t.b);
    v(t.c);
}

inline std::vector<uint8_t> EncodeTriple(int32_t a, int32_t b, int32_t c) { return wire::Encode(Triple{a, b, c}); }

inline bool DecodeTriple(const std::vector<uint8_t>& payload, int32_t& a, int32_t& b, int32_t& c)
{
    Triple t;
    const bool ok = wire::Decode(payload, t);
    a = t.a;
    b = t.b;
    c = t.c;
    return ok;
}

inline std::vector<uint8_t> EncodeServerTime(uint32_t t) { return wire::Encode(tagKServerTime{t}); }

inline bool DecodeServerTime(const std::vector<uint8_t>& payload, uint32_t& t)
{
    tagKServerTime st;
    const bool ok = wire::Decode(payload, st);
    t = st.nTime;
    return ok;
}

inline std::vector<uint8_t> EncodeMarketRequest(const tagKMarketRequest& q) { return wire::Encode(q); }
inline bool DecodeMarketRequest(const std::vector<uint8_t>& payload, tagKMarketRequest& q)
{
    return wire::Decode(payload, q);
}

struct ZiXuanRequest
{
    int32_t reqId = 0;
    std::vector<tagKCodeKey> entries;
};

template <class V, wire::RecordOf<ZiXuanRequest> R>
void Fields(V& v, R& z)
{
    v(z.reqId);
    wire::List<uint32_t>(v, z.entries, kMaxZiXuanEntries);
}

inline std::vector<uint8_t> EncodeZiXuan(const ZiXuanRequest& z) { return wire::Encode(z); }
inline bool DecodeZiXuan(const std::vector<uint8_t>& payload, ZiXuanRequest& z) { return wire::Decode(payload, z); }

inline std::vector<uint8_t> EncodeCancel(const tagKCancelRequest& c) { return wire::Encode(c); }
inline bool DecodeCancel(const std::vector<uint8_t>& payload, tagKCancelRequest& c) { return wire::Decode(payload, c); }

// The subscribed codes; more than kKDataMaxSubscription is refused by both
// sides (never cut).
struct Subscription
{
    std::vector<uint32_t> codes;
};

template <class V, wire::RecordOf<Subscription> R>
void Fields(V& v, R& s)
{
    wire::List<uint32_t>(v, s.codes, size_t(kKDataMaxSubscription));
}

inline bool EncodeSubscription(const std::vector<uint32_t>& codes, std::vector<uint8_t>& out)
{
    return wire::EncodeChecked(Subscription{codes}, out);
}

inline bool DecodeSubscription(const std::vector<uint8_t>& payload, std::vector<uint32_t>& codes)
{
    Subscription s;
    const bool ok = wire::Decode(payload, s);
    codes = std::move(s.codes);
    return ok;
}

// ---- history ----

inline std::vector<uint8_t> EncodeKLineRequest(const tagKKLineRequest& q) { return wire::Encode(q); }
inline bool DecodeKLineRequest(const std::vector<uint8_t>& payload, tagKKLineRequest& q)
{
    return wire::Decode(payload, q);
}

struct KLineBatch
{
    tagKKLineBatchHead head{};
    std::vector<tagKKLineBatchBar> bars;
};

template <class V, wire::RecordOf<KLineBatch> R>
void Fields(V& v, R& b)
{
    v(b.head.nCodeId);
    v(b.head.nPeriod);
    v(b.head.nOrder);
    v.Check([&] { return b.head.nOrder == 0 || b.head.nOrder == 1; });
    v.Count(b.head.nCount, b.bars, kMaxKLineBars);
    v.Items(b.bars, b.head.nCount);
}

inline bool EncodeKLineBatch(const KLineBatch& b, std::vector<uint8_t>& out) { return wire::EncodeChecked(b, out); }
inline bool DecodeKLineBatch(const std::vector<uint8_t>& payload, KLineBatch& b) { return wire::Decode(payload, b); }

inline std::vector<uint8_t> EncodeUptrendRequest(const tagKUptrendRequest& q) { return wire::Encode(q); }
inline bool DecodeUptrendRequest(const std::vector<uint8_t>& payload, tagKUptrendRequest& q)
{
    return wire::Decode(payload, q);
}

struct UptrendDay
{
    tagKUptrendDayHead head{};
    std::vector<tagKUptrendDayPoint> points;
};

// The head's count travels after its values, as the number of points.
template <class V, wire::RecordOf<UptrendDay> R>
void Fields(V& v, R& d)
{
    v(d.head.nCodeId);
    v(d.head.nDay);
    v(d.head.fClose);
    v(d.head.nValues);
    v.Count(d.head.nCount, d.points, kMaxUptrendPoints);
    v.Items(d.points, d.head.nCount);
}

inline bool EncodeUptrendDay(const UptrendDay& d, std::vector<uint8_t>& out) { return wire::EncodeChecked(d, out); }
inline bool DecodeUptrendDay(const std::vector<uint8_t>& payload, UptrendDay& d) { return wire::Decode(payload, d); }

inline std::vector<uint8_t> EncodeTickRequest(const tagKTickRequest& q) { return wire::Encode(q); }
inline bool DecodeTickRequest(const std::vector<uint8_t>& payload, tagKTickRequest& q)
{
    return wire::Decode(payload, q);
}

struct TickBatch
{
    tagKTickBatchHead head{};
    std::vector<tagKTickBatchTick> ticks;
};

// The count comes before the head's value, the ticks after it.
template <class V, wire::RecordOf<TickBatch> R>
void Fields(V& v, R& b)
{
    v(b.head.nCodeId);
    v.Count(b.head.nCount, b.ticks, kMaxTicks);
    v(b.head.nValue);
    v.Items(b.ticks, b.head.nCount);
}

inline bool EncodeTickBatch(const TickBatch& b, std::vector<uint8_t>& out) { return wire::EncodeChecked(b, out); }
inline bool DecodeTickBatch(const std::vector<uint8_t>& payload, TickBatch& b) { return wire::Decode(payload, b); }

inline std::vector<uint8_t> EncodeClearData(const tagKClearData& c) { return wire::Encode(c); }
inline bool DecodeClearData(const std::vector<uint8_t>& payload, tagKClearData& c) { return wire::Decode(payload, c); }

} // namespace kdata
