// The dealer's market and quote server, over the wire as a client sees them.
#include "support/DealerProducts.h"
#include "support/DealerProcess.h"
#include "dealer/Market.h"
#include "support/TestSupport.h"
#include "platform/KDataProtocol.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace {

Json::Value DealerProducts() { return testsupport::DealerConfigProducts(); }

// Loads a fresh market from the seed and moves it one step for each second, so the result has one
// row for each step, holding the bids in catalogue order. Two walks can then be compared as whole
// vectors.
std::vector<std::vector<double>> Walk(uint32_t seed, int steps)
{
    dealer::Market m;
    std::string error;
    EXPECT_TRUE(m.Load(DealerProducts(), seed, error)) << error;
    std::vector<std::vector<double>> out;
    for (int i = 0; i < steps; ++i) {
        // The time must go up at each step: a second plain Step within the same second moves
        // nothing, and the rows would repeat.
        m.Step(1700000000u + uint32_t(i));
        std::vector<double> prices;
        for (const auto& p : m.Products()) {
            double bid, ask;
            uint32_t t;
            m.CurrentQuote(p.codeId, bid, ask, t);
            // The 1e-9 lets a spread of zero pass; what fails is an ask that lies below the bid by
            // that much or more.
            EXPECT_GT(ask, bid - 1e-9) << p.symbol;
            prices.push_back(bid);
        }
        out.push_back(prices);
    }
    return out;
}

// Reads frames until one of the command arrives (others are skipped).
bool ReceiveCommand(testsupport::LoopbackClient& c, uint16_t command, wire::Frame& f,
                    int timeoutMs = testsupport::kEventWaitMs)
{
    // The timeout holds for each frame, not for the whole wait, so a server that keeps sending
    // other frames is bounded by the count: after 50 of them the wait is given up.
    for (int i = 0; i < 50; ++i) {
        if (!c.ReceiveFrame(f, timeoutMs)) return false;
        if (f.command == command) return true;
    }
    return false;
}

// A failed ASSERT here returns from this helper only, and the calling test goes on with its next
// line.
void LogIn(testsupport::LoopbackClient& c)
{
    ASSERT_TRUE(c.Handshake());
    ASSERT_TRUE(c.SendFrame(kdata::kCmdLogin, 1, kdata::EncodeLogin(0, "tester")));
    wire::Frame f;
    ASSERT_TRUE(ReceiveCommand(c, kdata::kCmdLoginState, f));
    int32_t kind, state, type;
    // The 1 that means success is the second number of this triple; in the server state reply it
    // is the first.
    ASSERT_TRUE(kdata::DecodeTriple(f.payload, kind, state, type));
    EXPECT_EQ(state, 1);
}

} // namespace

TEST(QuoteMarket, SameSeedGivesSameStreamAndOtherSeedAnother)
{
    const auto a = Walk(7, 20), b = Walk(7, 20), c = Walk(8, 20);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

// Within a second the walk stands still, unless each step is numbered in
// it (a fast market): then every product moves at every step, at most two
// points from the second's price, the same for the same seed and step.
TEST(QuoteMarket, StepsWithinASecondMoveEveryProductAFewPoints)
{
    const uint32_t t = 1700000000u;
    // All three start from the same seed. "once" stays at the second's price as the reference,
    // "fast" takes the numbered steps, and "again" takes the same steps to show that they repeat.
    dealer::Market once, fast, again;
    std::string error;
    ASSERT_TRUE(once.Load(DealerProducts(), 3, error)) << error;
    ASSERT_TRUE(fast.Load(DealerProducts(), 3, error)) << error;
    ASSERT_TRUE(again.Load(DealerProducts(), 3, error)) << error;
    const size_t products = once.Products().size();
    // Step returns the products that moved, so a full count here and an empty result on the next
    // call show that the second is used up.
    ASSERT_EQ(once.Step(t).size(), products);
    EXPECT_TRUE(once.Step(t).empty()) << "a second step in the same second moved the walk";

    std::set<double> seen; // of the first product, across the steps
    // The numbers start at 1 and go up by one, as a number that was already used moves nothing.
    for (uint32_t within = 1; within <= 20; ++within) {
        ASSERT_EQ(fast.Step(t, within).size(), products) << "step " << within;
        ASSERT_EQ(again.Step(t, within).size(), products);
        for (const auto& p : once.Products()) {
            double bid0, ask0, bid, ask, bidAgain, askAgain;
            uint32_t time;
            ASSERT_TRUE(once.CurrentQuote(p.codeId, bid0, ask0, time));
            ASSERT_TRUE(fast.CurrentQuote(p.codeId, bid, ask, time));
            ASSERT_TRUE(again.CurrentQuote(p.codeId, bidAgain, askAgain, time));
            // The bid is measured against the second's price, not against the step before, so
            // twenty steps cannot drift away. With 2 digits a point is 0.01 and the limit 0.02;
            // the 1e-9 only absorbs floating-point rounding.
            EXPECT_LE(std::fabs(bid - bid0), 2.0 * std::pow(10.0, -p.digits) + 1e-9) << p.symbol;
            EXPECT_GT(ask, bid) << p.symbol;
            EXPECT_EQ(bid, bidAgain) << p.symbol << " at step " << within;
            // p refers to an element of the list itself, so comparing addresses picks out the
            // first product.
            if (&p == &once.Products().front()) seen.insert(bid);
        }
    }
    // Three different bids are asked for because a price that merely flips between two values
    // would also change at every step.
    EXPECT_GE(seen.size(), 3u) << "the steps within the second hardly moved the price";
    // 20 is the number the loop ended with, so this asks for a step already taken.
    EXPECT_TRUE(fast.Step(t, 20).empty()) << "the same step again moved it";
}

TEST(QuoteMarket, CatalogueMatchesClientConfiguration)
{
    dealer::Market m;
    std::string error;
    ASSERT_TRUE(m.Load(DealerProducts(), 1, error)) << error;
    // "firstqueryid" 3223601 is "101": gold.
    const dealer::Product* gold = m.FindByCode(3223601);
    // A code id holds the characters of the code in ASCII, the first in the lowest byte: "101" is
    // 0x31, 0x30, 0x31, which makes 0x313031, or 3223601.
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->symbol, "XAUUSD");
    // This compares pointers: both look-ups must lead to the same product object, not to two equal
    // ones.
    EXPECT_EQ(m.FindBySymbol("XAUUSD"), gold);
    // Every symbol the market-hours files name has a product, and every
    // quote-board block of the client ini has products.
    for (const char* s : {"EURUSD", "GBPUSD", "USDJPY", "AUDUSD", "USDCHF", "USDCAD", "NZDUSD", "EURJPY", "GBPJPY",
                          "EURGBP", "XAUUSD", "XAGUSD", "USDCNH", "USDX", "XAUCNH", "XAGCNH"})
        EXPECT_NE(m.FindBySymbol(s), nullptr) << s;
    std::set<uint32_t> keys;
    for (const auto& p : m.Products()) {
        // Products of one class share a key, so the set holds each class once.
        keys.insert(p.ClassKey());
        EXPECT_FALSE(p.nameGB.empty() || p.nameBig5.empty() || p.nameEn.empty()) << p.symbol;
    }
    // The board's tabs are the shipped client ini's [BLOCK] ids: each has
    // products, and each product is on one of them.
    std::set<uint32_t> tabs;
    {
        // With the variable unset the path becomes /config/zqclt.ini, and the test stops at the
        // next check unless such a file exists.
        std::ifstream ini(std::string(std::getenv("RAVN5_RUNTIME") ? std::getenv("RAVN5_RUNTIME") : "") +
                          "/config/zqclt.ini");
        ASSERT_TRUE(ini.good());
        std::string line;
        bool inBlock = false;
        while (std::getline(ini, line)) {
            // getline leaves the carriage return of a Windows line end in place, and "[BLOCK]\r"
            // would not compare equal to the section name below.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty() && line[0] == '[')
                inBlock = line == "[BLOCK]";
            else if (inBlock && line.rfind("blockid", 0) == 0)
                tabs.insert(uint32_t(std::stoul(line.substr(line.find('=') + 1))));
        }
    }
    // Both ids go before the two checks, so neither tab needs products, and a product with one of
    // these keys would count as being on no tab.
    tabs.erase(0);
    tabs.erase(255); // favourites
    ASSERT_FALSE(tabs.empty());
    for (uint32_t k : tabs) EXPECT_TRUE(keys.count(k)) << k;
    for (const auto& p : m.Products()) EXPECT_TRUE(tabs.count(p.ClassKey())) << p.symbol << " is on no board tab";
}

TEST(QuoteMarket, MalformedCatalogueIsRefused)
{
    struct Case
    {
        // Each catalogue breaks one rule, so the error can be tied to it: a code of four
        // characters, 12 digits, a classification of two numbers, and the code "1" used twice.
        const char* json;
        // A piece of the expected error text, searched for anywhere in the message.
        const char* reason;
    } cases[] = {
        {R"([{"code":"ABCD","symbol":"X","nameGB":"a","nameBig5":"a","nameEn":"a","digits":2,"contractSize":1,"classification":[1,3,8],"basePrice":1,"volatility":0}])",
         "at most 3"},
        {R"([{"code":"1","symbol":"X","nameGB":"a","nameBig5":"a","nameEn":"a","digits":12,"contractSize":1,"classification":[1,3,8],"basePrice":1,"volatility":0}])",
         "digits"},
        {R"([{"code":"1","symbol":"X","nameGB":"a","nameBig5":"a","nameEn":"a","digits":2,"contractSize":1,"classification":[1,3],"basePrice":1,"volatility":0}])",
         "classification"},
        {R"([{"code":"1","symbol":"X","nameGB":"a","nameBig5":"a","nameEn":"a","digits":2,"contractSize":1,"classification":[1,3,8],"basePrice":1,"volatility":0},
             {"code":"1","symbol":"Y","nameGB":"a","nameBig5":"a","nameEn":"a","digits":2,"contractSize":1,"classification":[1,3,8],"basePrice":1,"volatility":0}])",
         "duplicate"},
    };
    for (const Case& c : cases) {
        Json::Value v;
        std::istringstream in(c.json);
        Json::CharReaderBuilder b;
        std::string err;
        // The text must parse as JSON first, so that the refusal below comes from Load and not
        // from the reader.
        ASSERT_TRUE(Json::parseFromStream(b, in, &v, &err));
        dealer::Market m;
        std::string error;
        EXPECT_FALSE(m.Load(v, 1, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(QuoteServerWire, LoginDictionaryPageAndSubscribedStream)
{
    testsupport::DealerProcess dealer(5);
    ASSERT_TRUE(dealer.Ready());
    testsupport::LoopbackClient c;
    ASSERT_TRUE(c.Connect(dealer.QuotePort()));
    ASSERT_TRUE(c.Handshake());
    // The state query is sent before the login and must be answered all the same.
    ASSERT_TRUE(c.SendFrame(kdata::kCmdStateQuery, 0));
    wire::Frame f;
    ASSERT_TRUE(ReceiveCommand(c, kdata::kCmdServerState, f));
    int32_t state, type, kind;
    ASSERT_TRUE(kdata::DecodeTriple(f.payload, state, type, kind));
    EXPECT_EQ(state, 1);

    ASSERT_TRUE(c.SendFrame(kdata::kCmdLogin, 1, kdata::EncodeLogin(0, "tester")));
    // The client sends no request for the dictionary: it follows the login, and ReceiveCommand
    // skips other frames that arrive ahead of it.
    ASSERT_TRUE(ReceiveCommand(c, kdata::kCmdDict, f));
    std::vector<kdata::DictEntry> dict;
    ASSERT_TRUE(kdata::DecodeDict(f.payload, dict));
    ASSERT_GE(dict.size(), 20u);
    EXPECT_EQ(dict[0].codeId, 3223601u);
    EXPECT_EQ(dict[0].nameGB, "伦敦金");

    // The forex page, descending by symbol, two rows.
    tagKMarketRequest req{9, 0x080302, 0, 2, 0, 2, 0};
    ASSERT_TRUE(c.SendFrame(kdata::kCmdMarketReq, 9, kdata::EncodeMarketRequest(req)));
    ASSERT_TRUE(ReceiveCommand(c, kdata::kCmdMarketPage, f));
    // The reply carries the number of the request it answers.
    EXPECT_EQ(f.requestNo, 9u);
    kdata::MarketPage page;
    ASSERT_TRUE(kdata::DecodeMarketPage(f.payload, page));
    ASSERT_EQ(page.rows.size(), 2u);
    EXPECT_EQ(page.head.nKey, 0x080302u);
    // USDJPY (113) sorts last among the forex symbols, USDCNH (121) before it.
    EXPECT_EQ(page.rows[0].nCodeId, 0x00333131u);
    EXPECT_EQ(page.rows[1].nCodeId, 0x00313231u);
    EXPECT_GT(page.rows[0].fBuy, page.rows[0].fSell); // the customer buys at the ask

    // The same class by the last price (column 1), rising then falling: the
    // dealer orders a page by the column and direction the board sorts by.
    for (int16_t order : {int16_t(1), int16_t(2)}) {
        // Both requests use number 10. They cannot be mixed up, as the loop takes in the first
        // page before it asks for the second.
        tagKMarketRequest byPrice{10, 0x080302, 1, order, 0, 50, 0};
        ASSERT_TRUE(c.SendFrame(kdata::kCmdMarketReq, 10, kdata::EncodeMarketRequest(byPrice)));
        ASSERT_TRUE(ReceiveCommand(c, kdata::kCmdMarketPage, f));
        kdata::MarketPage sorted;
        ASSERT_TRUE(kdata::DecodeMarketPage(f.payload, sorted));
        // With fewer rows the comparisons below would prove little, and with one or none they
        // would not run at all.
        ASSERT_GE(sorted.rows.size(), 5u);
        for (size_t i = 1; i < sorted.rows.size(); ++i) {
            if (order == 1) {
                // Equal prices may stand next to each other, so neither direction asks for a
                // strict order.
                EXPECT_LE(sorted.rows[i - 1].fPrice, sorted.rows[i].fPrice) << i;
            } else {
                EXPECT_GE(sorted.rows[i - 1].fPrice, sorted.rows[i].fPrice) << i;
            }
        }
    }

    std::vector<uint8_t> sub;
    ASSERT_TRUE(kdata::EncodeSubscription({3223601u, 0x00313131u}, sub));
    ASSERT_TRUE(c.SendFrame(kdata::kCmdSubscribe, 0, sub));
    std::set<uint32_t> seen;
    // A quotes frame need not hold both products, so frames are collected until both were seen,
    // ten at most. A product that was not subscribed fails the test in whichever frame it comes.
    for (int i = 0; i < 10 && seen.size() < 2; ++i) {
        ASSERT_TRUE(ReceiveCommand(c, kdata::kCmdQuotes, f));
        std::vector<tagKQuoteRecord> quotes;
        ASSERT_TRUE(kdata::DecodeQuotes(f.payload, quotes));
        for (const auto& q : quotes) {
            EXPECT_TRUE(q.nCodeId == 3223601u || q.nCodeId == 0x00313131u) << q.nCodeId;
            seen.insert(q.nCodeId);
        }
    }
    EXPECT_EQ(seen.size(), 2u);
}

// Each block opens its own connection to the same dealer process, so that one refusal cannot hide
// another.
TEST(QuoteServerWire, BadFramesCloseTheConnection)
{
    testsupport::DealerProcess dealer(5);
    ASSERT_TRUE(dealer.Ready());
    {
        // A page request before the login.
        testsupport::LoopbackClient c;
        ASSERT_TRUE(c.Connect(dealer.QuotePort()));
        ASSERT_TRUE(c.Handshake());
        // The request itself has the usual form; what it lacks is the login, as only the handshake
        // was done.
        tagKMarketRequest req{1, 0x080301, 0, 0, 0, 10, 0};
        ASSERT_TRUE(c.SendFrame(kdata::kCmdMarketReq, 1, kdata::EncodeMarketRequest(req)));
        EXPECT_TRUE(c.WaitClosed());
    }
    {
        // 129 products: refused, never cut.
        testsupport::LoopbackClient c;
        ASSERT_TRUE(c.Connect(dealer.QuotePort()));
        LogIn(c);
        // Written field by field because EncodeSubscription refuses 129 products. The count
        // matches the ids that follow, so the size of the list is the only thing wrong.
        wire::FieldWriter w;
        w.PutU32(129);
        for (int i = 0; i < 129; ++i) w.PutU32(3223601u);
        ASSERT_TRUE(c.SendFrame(kdata::kCmdSubscribe, 0, w.Take()));
        EXPECT_TRUE(c.WaitClosed());
        // A closed connection alone could have another cause; the dealer's message ties it to the
        // subscription.
        EXPECT_TRUE(dealer.WaitStderr("malformed subscription"));
    }
    {
        // A dictionary count beyond its bytes, sent the wrong way, and an unknown command.
        testsupport::LoopbackClient c;
        ASSERT_TRUE(c.Connect(dealer.QuotePort()));
        LogIn(c);
        ASSERT_TRUE(c.SendFrame(199, 0, {1, 2, 3}));
        EXPECT_TRUE(c.WaitClosed());
    }
    // A bad frame may cost the client its connection, but never the dealer its process.
    EXPECT_TRUE(dealer.Running());
}

TEST(QuoteProtocolRecords, DecodersRejectTruncatedAndOverlongRecords)
{
    kdata::DictEntry e;
    e.codeId = 3223601;
    e.digits = 2;
    e.symbol = "XAUUSD";
    e.nameGB = "伦敦金";
    auto bytes = kdata::EncodeDict({e});
    std::vector<kdata::DictEntry> out;
    // The whole record has to decode first; only then does the failure after pop_back show that
    // the one missing byte is the cause.
    ASSERT_TRUE(kdata::DecodeDict(bytes, out));
    tagKDictRecord rec;
    ASSERT_TRUE(kdata::ToDictRecord(out[0], rec));
    // The name travels as UTF-8 and must arrive in the record as UTF-16 units.
    EXPECT_EQ(rec.szNameGB[0], u'伦');
    bytes.pop_back();
    EXPECT_FALSE(kdata::DecodeDict(bytes, out));
    // A symbol longer than the record's 24 characters is refused, not cut.
    e.symbol = std::string(30, 'A');
    EXPECT_FALSE(kdata::DecodeDict(kdata::EncodeDict({e}), out));
    // Malformed UTF-8 is refused.
    e.symbol = "\xC3";
    // 0xC3 opens a two-byte character and the string ends right after it. One byte is well within
    // the length limit, so length cannot be the reason.
    EXPECT_FALSE(kdata::DecodeDict(kdata::EncodeDict({e}), out));
    // A page that claims more rows than it carries.
    kdata::MarketPage p;
    p.rows.resize(2);
    auto pb = kdata::EncodeMarketPage(p);
    // The bytes come off the end, so the page still claims the two rows it was encoded with.
    pb.resize(pb.size() - 104);
    EXPECT_FALSE(kdata::DecodeMarketPage(pb, p));
    std::vector<uint8_t> sub;
    EXPECT_FALSE(kdata::EncodeSubscription(std::vector<uint32_t>(129, 1), sub));
}
