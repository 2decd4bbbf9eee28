// The field lists of the wire records: records encode to the bytes the client
// and the dealer have always exchanged and decode back to the same record;
// the checked reader refuses every malformed form of a small fixture record.
#include "platform/KDataProtocol.h"
#include "platform/TradeProtocol.h"
#include "platform/WireFields.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Two lower-case digits per byte, high half first, so 0xAB gives "ab" and a failed comparison
// shows the bytes in wire order.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Reverses Hex for whole pairs. Testing i + 1 < size stops before an odd last digit and also ends
// at once on an empty string, where size() - 1 would wrap round.
std::vector<uint8_t> Bytes(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Fields not set here keep their defaults. They still take up bytes, which is why the expected
// order ends in a run of zeros.
tradeproto::Order SampleOrder()
{
    tradeproto::Order o;
    // Four different bytes make the byte order visible: the expected text starts the order with
    // 04030201, low byte first.
    o.id = 0x01020304;
    o.userId = 5;
    o.accountId = 6;
    o.seq = 7;
    o.pos = 8;
    o.dr = 1;
    o.type = 2;
    o.status = 3;
    o.symbol = "XAUUSD";
    // One character of two UTF-8 bytes. The expected text is 0200c3a9, so the length in front of a
    // text counts bytes, not characters.
    o.comment = "\xc3\xa9";
    o.price = 1.5;
    o.volume = 0.25;
    o.sl = -2;
    o.tp = 3.75;
    o.time = 0x1122334455667788;
    return o;
}

// Encodes a record, and decodes the expected bytes back into a record that
// must encode the same (so reading walks the very fields writing does).
template <class T>
std::pair<std::string, bool> EncodeAndRoundTrip(const T& t)
{
    // The record's type must be default constructible, because decoding fills a fresh one.
    const std::vector<uint8_t> bytes = wire::Encode(t);
    T back;
    // Comparing the second encoding with the first needs no equality operator on the record. The
    // && keeps a record that failed to decode from being encoded. A field missing from the field
    // list would pass here, so the caller also compares the hex text.
    return {Hex(bytes), wire::Decode(bytes, back) && wire::Encode(back) == bytes};
}

} // namespace

// The table pins each record's exact bytes as well as its round trip, since a wrong field order
// used for both writing and reading would still come back equal. The list blob and one direct
// decode follow separately.
TEST(WireRecords, EncodeToTheProtocolsBytesAndDecodeBack)
{
    using namespace tradeproto;
    struct Case
    {
        const char* what;
        // Hides the record's type, so records of unrelated types fit in one table. The lambdas
        // capture by reference and encode only when the loop calls them.
        std::function<std::pair<std::string, bool>()> encode;
        std::string hex;
    };

    OrderCancel oc;
    oc.accountId = 9;
    oc.orderId = 10;
    oc.seq = 11;
    oc.ret = 12;
    oc.order = SampleOrder();

    Symbol s;
    s.id = 1;
    s.groupId = 2;
    s.companyId = 3;
    s.contract = 4;
    s.quoteCode = 5;
    s.name = "N";
    s.source = "So";
    s.dipName = "D";
    s.baseCurrency = "B";
    s.profitCurrency = "P";
    s.marginCurrency = "M";
    s.enable = 6;
    s.digits = 7;
    s.pipsRatio = 8;
    s.tradeState = 9;
    s.type = 10;
    // A negative value shows the signed two-byte form: -11 is expected as f5ff.
    s.spread = -11;
    s.spread2 = 12;
    s.marginInitial = 13;
    s.marginMaintenance = 14;
    s.stopLevel = 15;
    s.maxStopL = 16;
    s.largePipsRatio = 17;
    s.minVolume = 0.5;
    s.volumeStep = 1;
    s.maxVolume = 2;
    s.mlVolume = 4;
    s.buyRate = 8;
    s.sellRate = -1;
    s.range = 18;
    s.startTime = 19;
    // Here the sign fills eight bytes: -20 is expected as ec followed by seven ff.
    s.endTime = -20;
    s.presetVolumes = {0.5, 2};
    s.range2 = 21;
    s.range3 = 22;
    s.marginStopout = 23;
    s.marginHedged = 24;
    s.holidayMarginInitial = 25;
    s.holidayMarginMaintenance = 26;
    s.holidayMarginStopout = 27;
    s.holidayMarginHedged = 28;
    s.threeDaySwapDay = 3;

    Page<Deal> deals;
    deals.finished = 1;
    deals.offset = 2;
    deals.extra = 3;
    Deal d;
    d.id = 4;
    d.posid = 5;
    d.dr = 6;
    d.status = 7;
    d.reason = 8;
    d.symbol = "S";
    d.volume = 1;
    d.price = 2;
    d.openPrice = 3;
    d.profit = 4;
    d.swap = 5;
    d.commission = 6;
    d.aSrc = 7;
    d.aDst = 8;
    d.time = 9;
    d.openTime = 10;
    deals.items = {d, d};
    // Only the id tells the two deals apart, so the second one's cdab0000 marks where the first
    // ends in the expected bytes.
    deals.items[1].id = 0xABCD;

    LoginInfo li;
    li.id = 1;
    li.ret = 2;
    li.comment = "c";
    li.token = "t";
    li.userId = 3;
    li.userName = "u";
    li.phone = "p";
    // The account has no length of its own on the wire. Its fields stand between the phone and the
    // device, so a change to its field list moves the device as well.
    li.account.accId = 4;
    li.account.userId = 5;
    li.account.groupId = 6;
    li.account.enable = 7;
    li.account.status = 8;
    li.account.balance = 9;
    li.account.credit = 10;
    li.account.equity = 11;
    li.account.margin = 12;
    li.account.name = "n";
    li.device = "d";

    kdata::DictEntry e;
    e.codeId = 0x00313131;
    e.cls[0] = 1;
    e.cls[1] = 2;
    e.cls[2] = 3;
    e.digits = 2;
    e.pipRatio = 10;
    e.attr1 = 4;
    e.attr2 = 5;
    e.symbol = "XAU";
    // Two characters of three UTF-8 bytes each, hence the length 0600 in the expected text.
    e.nameGB = "\xe9\xbb\x84\xe9\x87\x91";
    e.nameEn = "Gold";
    e.permission = 0x0102030405060708ull;

    tagKQuoteRecord q{};
    auto* qp = reinterpret_cast<uint8_t*>(&q);
    // Each byte holds its own offset, so the expected text reads as a ruler: a moved or dropped
    // field breaks the counting at its place.
    for (size_t i = 0; i < sizeof q; ++i) qp[i] = uint8_t(i);
    // Must follow the fill, which would overwrite it. 1.25 appears as 0000a03f in place of bytes
    // 10 to 13 (hex), and the time as 00f15365 in place of 34 to 37.
    q.fPrice = 1.25f;
    q.nTime = 1700000000;

    // The head's count is not set here, yet the expected bytes carry 01000000 after the code id:
    // encoding takes it from the list of ticks.
    kdata::TickBatch tb;
    tb.head.nCodeId = 7;
    tb.head.nValue = -1;
    tb.ticks = {tagKTickBatchTick{1, 2.5f, 3, -4, 5}};

    kdata::UptrendDay ud;
    ud.head.nCodeId = 7;
    ud.head.nDay = 20261214;
    ud.head.fClose = 0.5f;
    ud.head.nValues[0] = 1;
    ud.head.nValues[1] = -2;
    ud.head.nValues[2] = 3;
    ud.points = {tagKUptrendDayPoint{9, 1, 2, 4}};

    // The 77 cannot come back from decoding. The round trip still holds because it compares
    // encoded bytes, not the records themselves.
    tagKMarketRequest mr{1, 0x030201, -1, 1, 2, 30, 77}; // the reserved value stays off the wire

    const Case cases[] = {
        {"order cancel with its order", [&] { return EncodeAndRoundTrip(oc); },
         "090000000a0000000c0b000000040302010500000006000000070000000800000001020306005841555553440200c3a9"
         "000000000000f83f000000000000d03f00000000000000c00000000000000e408877665544332211"
         // range, validity, usedip, losspoint, winpoint, group id, order reference
         "0000" "00" "00" "0000" "0000" "00000000" "00000000"},
        {"symbol", [&] { return EncodeAndRoundTrip(s); },
         "010000000200000003000000040000000500000001004e0200536f01004401004201005001004d060708090af5ff0c00"
         "0d0000000e0000000f0000001000000011000000000000000000e03f000000000000f03f000000000000004000000000"
         "000010400000000000002040000000000000f0bf12001300000000000000ecffffffffffffff"
         // the lot choices: a one-byte count, then each
         "02" "000000000000e03f" "0000000000000040"
         // the ranges of the accounts' other range types
         "1500" "1600"
         // stop-out, hedged, holiday initial, maintenance, stop-out and
         // hedged margins, the three-day swap day
         "17000000" "1800" "19000000" "1a000000" "1b000000" "1c00" "03"},
        {"page of deals", [&] { return EncodeAndRoundTrip(deals); },
         "010000000200000003000000020004000000050000000607080100530000000000000000f03f00000000000000400000"
         "0000000008400000000000001040000000000000144000000000000018400000000000001c4000000000000020400900"
         "0000000000000a00000000000000cdab0000050000000607080100530000000000000000f03f00000000000000400000"
         "0000000008400000000000001040000000000000144000000000000018400000000000001c4000000000000020400900"
         "0000000000000a00000000000000"},
        {"login information with its account", [&] { return EncodeAndRoundTrip(li); },
         "010000000201006301007403000000010075010070040000000500000006000000070800000000000022400000000000"
         "0024400000000000002640000000000000284001006e010064"},
        {"push notice",
         [&] {
             return EncodeAndRoundTrip(PushNotice{1, "hi"});
         },
         "0100000002006869"},
        {"logout answer",
         [&] {
             return EncodeAndRoundTrip(LogoutAnswer{0, "bye"});
         },
         "000000000300627965"},
        {"dictionary", [&] { return EncodeAndRoundTrip(kdata::DictBatch{{e}}); },
         "0100000031313100010203020000000a00040503005841550600e9bb84e9879100000400476f6c640807060504030201"},
        {"quote batch", [&] { return EncodeAndRoundTrip(kdata::QuoteBatch{{q}}); },
         "0100000102030405060708090a0b0c0d0e0f0000a03f1415161718191a1b1c1d1e1f202122232425262728292a2b2c2d"
         "2e2f3031323300f1536538393a3b3c3d3e3f404142434445464748494a4b4c4d4e4f505152535455565758595a5b5c5d"
         "5e5f6061626364656667"},
        {"tick batch", [&] { return EncodeAndRoundTrip(tb); },
         "0700000001000000ffffffff010000000000204000004040fcffffff05000000"},
        {"time-sharing day", [&] { return EncodeAndRoundTrip(ud); },
         "070000005e2935010000003f01000000feffffff0300000001000000090000000000803f0000004000008040"},
        {"market request", [&] { return EncodeAndRoundTrip(mr); }, "0100000001020300ffff010002001e00"},
    };
    // EXPECT instead of ASSERT lets the remaining records run after a mismatch, and the case's
    // name tells which one failed.
    for (const Case& c : cases) {
        const auto [hex, roundTrip] = c.encode();
        EXPECT_EQ(hex, c.hex) << c.what;
        EXPECT_TRUE(roundTrip) << c.what;
    }

    // The group list blob: 66-byte head, then each item with its byte count.
    TradeTime t;
    t.id = 1;
    t.symbolId = 2;
    t.dayOfWeek = 3;
    t.holiday = 4;
    t.enable = 5;
    t.startTime = 0x0102;
    t.endTime = 0x0304;
    const std::vector<uint8_t> blob = BuildListBlob(std::vector<TradeTime>{t});
    // The 100 digits are 50 zero bytes. 0x53 is the whole blob: 66 for the head, 2 for the item's
    // byte count and 15 (0f00) for the item. On the wire the two times come before holiday and
    // enable, so 0201 and 0403 precede 04 and 05.
    EXPECT_EQ(Hex(blob), std::string(100, '0') + "530000000000000001000000010000000f00010000000200000003020104030405");
    std::vector<TradeTime> back;
    ASSERT_TRUE(ParseListBlob(blob.data(), blob.size(), true, back));
    // Stops the test before back[0] is read from an empty list.
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].endTime, 0x0304);

    // Decoded fields land where they belong.
    kdata::TickBatch ticks;
    ASSERT_TRUE(
        kdata::DecodeTickBatch(Bytes("0700000001000000ffffffff010000000000204000004040fcffffff05000000"), ticks));
    EXPECT_EQ(ticks.head.nCount, 1u);
    EXPECT_EQ(ticks.head.nValue, -1);
    EXPECT_EQ(ticks.ticks[0].fPrice, 2.5f);
}

TEST(WireRecords, FixedRecordsKeepTheirWireSizes)
{
    // Agrees with the quote batch above, whose bytes after the two-byte count are one record of
    // 104.
    EXPECT_EQ(wire::MinWireSize<tagKQuoteRecord>(), 104u);
    EXPECT_EQ(wire::MinWireSize<tagKKLineBatchBar>(), 28u);
    EXPECT_EQ(wire::MinWireSize<tagKTickBatchTick>(), 20u);
    EXPECT_EQ(wire::MinWireSize<tagKUptrendDayPoint>(), 16u);
    EXPECT_EQ(wire::MinWireSize<tagKCodeKey>(), 8u);
}

// ---- the checked reader, on a fixture record -------------------------------

namespace fixture {

// Takes at least four bytes on the wire: two for the number and two for the length of an empty
// text.
struct Item
{
    uint16_t a = 0;
    std::string s;
};

// The order of the calls is the wire order, for reading and writing alike.
template <class V, wire::RecordOf<Item> R>
void Fields(V& v, R& x)
{
    v(x.a);
    v.Text(x.s, 4);
}

// With no items it takes seven bytes: four for n, two for the count and one for the tail.
struct Rec
{
    int32_t n = 0;
    std::vector<Item> items;
    uint8_t tail = 0;
};

template <class V, wire::RecordOf<Rec> R>
void Fields(V& v, R& x)
{
    v(x.n);
    // Has to stand after the line that reads n, because the condition looks at the value just
    // decoded.
    v.Check([&] { return x.n >= 0; });
    // The count is two bytes wide and may be at most 3; each item then goes through its own field
    // list.
    wire::List<uint16_t>(v, x.items, 3);
    v(x.tail);
}

} // namespace fixture

// Apart from the first row, each row spoils the input in some way and expects a refusal. Rows that
// test a limit carry all the bytes they announce, so the limit and not a shortage must refuse
// them: the text of length 5 has its five bytes, and the count of 4 has four complete items.
TEST(WireFields, ReaderRefusesEveryMalformedForm)
{
    // n = 1, two items {1, "ab"} and {2, ""}, tail 9.
    const std::string good = "01000000"
                             "0200"
                             "0100"
                             "02006162"
                             "0200"
                             "0000"
                             "09";
    struct Case
    {
        const char* what;
        std::string hex;
        bool ok;
    };
    // A byte is two digits, so cutting two characters drops exactly the tail. The count of 3 is
    // followed by five bytes, where three smallest items and the tail need 13.
    const Case cases[] = {
        {"well formed", good, true},
        {"one byte short", good.substr(0, good.size() - 2), false},
        {"a byte left over", good + "00", false},
        {"a text over its limit",
         "01000000"
         "0100"
         "0100"
         "050061626364"
         "65"
         "09",
         false},
        {"a text past the end",
         "01000000"
         "0100"
         "0100"
         "0900616263",
         false},
        {"a count over its limit",
         "01000000"
         "0400"
         "0100"
         "0000"
         "0100"
         "0000"
         "0100"
         "0000"
         "0100"
         "0000"
         "09",
         false},
        {"a count the bytes cannot hold",
         "01000000"
         "0300"
         "0100"
         "0000"
         "09",
         false},
        {"a failed condition",
         "ffffffff"
         "0000"
         "09",
         false},
        {"nothing at all", "", false},
    };
    for (const Case& c : cases) {
        // A fresh record per case, so nothing left by an earlier refusal can affect the next.
        fixture::Rec r;
        EXPECT_EQ(wire::Decode(Bytes(c.hex), r), c.ok) << c.what;
    }
    fixture::Rec r;
    ASSERT_TRUE(wire::Decode(Bytes(good), r));
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.items[0].s, "ab");
    EXPECT_EQ(r.items[1].a, 2);
    EXPECT_EQ(r.tail, 9);
    // Closes the circle: the decoded record gives back the very text it was read from.
    EXPECT_EQ(Hex(wire::Encode(r)), good);
}

// Covers the writing side of the limit of 3 that the reader test checks from the bytes.
TEST(WireFields, CheckedEncodeRefusesAListOverItsLimit)
{
    fixture::Rec r;
    r.items.resize(3);
    std::vector<uint8_t> out{42};
    EXPECT_TRUE(wire::EncodeChecked(r, out));
    // Three empty items take 4 + 2 + 12 + 1 = 19 bytes. The 42 put in beforehand is not counted,
    // so a successful call replaces the buffer and does not append.
    EXPECT_EQ(out.size(), 4u + 2u + 3u * 4u + 1u);
    r.items.resize(4);
    std::vector<uint8_t> kept{42};
    EXPECT_FALSE(wire::EncodeChecked(r, kept));
    // A refused record leaves the caller's buffer as it was. The braces make a vector of one
    // element with the value 42, not of 42 elements.
    EXPECT_EQ(kept, std::vector<uint8_t>{42});
}
