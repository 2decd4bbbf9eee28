/*
 * Builds symbols, dictionary entries and server times by hand and checks what the trade store
 * answers about tradability, product lookup, digits, pip ratios and display names; plain tests at
 * the end cover text helpers, record classification and the start parameters. In the store tests a
 * symbol is made in env and then handed over with AddProduct, and trading times are opened
 * separately where a check needs them. The records stay shared, so a field changed through the
 * returned pointer alters later answers and the order of statements matters. Most checks run from
 * tables whose loops print the failing case.
 */
#include "FakeTradeEnvironment.h"
#include "marketdata/MarketFormat.h"
#include "tradesession/QuoteSnapshot.h"
#include "tradesession/SymbolText.h"
#include "tradesession/TradeStartParam.h"
#include "support/TestSupport.h"

#include <cmath>

TEST_F(TradeStoreTest, TradeChecksGiveTheirCodes)
{
    // Fixes the clock before the symbols are made; the validity window and the case times below
    // are all offsets from this moment.
    env.serverTime = kMonday10h;
    auto gold = env.AddSymbol(1, u"XAUUSD", u"101", u"XAUUSD");
    auto dated = env.AddSymbol(2, u"CLF8", u"201", u"CLF8");
    // Type 2 marks a dated contract, for which starttime and endtime count. The window runs from
    // one hour before to one hour after the base time.
    dated->type = 2;
    dated->starttime = kMonday10h - 3600;
    dated->endtime = kMonday10h + 3600;
    auto closeOnly = env.AddSymbol(3, u"XAGUSD", u"102", u"XAGUSD");
    closeOnly->uTradeState = 3;
    auto enable2 = env.AddSymbol(4, u"EURUSD", u"103", u"EURUSD");
    enable2->Enable = 2;
    auto closed = env.AddSymbol(5, u"HK50", u"104", u"HK50");
    for (const auto& s : {gold, dated, closeOnly, enable2, closed}) AddProduct(s);
    // Symbol 5, HK50, is left out on purpose: having no trading window is what gives it code 406
    // below.
    for (DWORD id : {1u, 2u, 3u, 4u}) OpenAllWeek(id, id * 100);
    store->AddNameMapping("GOLD", "XAUUSD");

    struct Case
    {
        // The name goes through the store's lookup, so GOLD reaches the XAUUSD product by the
        // mapping added above.
        const char* name;
        int64_t time;
        bool tradable;
        // 1 goes with a tradable symbol, 404 with an unknown name, 405 with a time outside the
        // validity window and 406 with no trading time; the close-only symbol gives 3, the same
        // number as its uTradeState.
        int code;
    } cases[] = {
        {"XAUUSD", kMonday10h, true, 1},         {"GOLD", kMonday10h, true, 1}, // through the name map
        {"NOSUCH", kMonday10h, false, 404},      {"CLF8", kMonday10h + 3600, true, 1}, // validity end included
        {"CLF8", kMonday10h + 3601, false, 405}, {"CLF8", kMonday10h - 3601, false, 405},
        {"HK50", kMonday10h, false, 406}, // no trading window at all
        {"XAGUSD", kMonday10h, false, 3},        {"EURUSD", kMonday10h, true, 1}, // Enable 2 counts as enabled
    };
    for (const Case& c : cases) {
        env.serverTime = c.time;
        // Starts at a value no case expects, so a call that failed to write the code would be
        // noticed.
        int code = -1;
        EXPECT_EQ(store->IsSymbolTradable(&code, c.name), c.tradable) << c.name << " at " << c.time;
        EXPECT_EQ(code, c.code) << c.name << " at " << c.time;
    }
    env.serverTime = kMonday10h;

    // Outside the trading time wins over the validity window.
    store->ClearTradeTimes();
    int code = 0;
    EXPECT_FALSE(store->IsSymbolTradable(&code, "CLF8"));
    EXPECT_EQ(code, 406);
    // The windows must be back before the next check, or CLF8 would be refused with 406 for its
    // trading time and the effect of Enable would not be seen.
    for (DWORD id : {1u, 2u, 3u, 4u}) OpenAllWeek(id, id * 100);
    // A dated contract with Enable 2 is not tradable.
    dated->Enable = 2;
    EXPECT_FALSE(store->IsSymbolTradable(&code, "CLF8"));
    // The code is 1 here although the answer is false, so callers must go by the return value and
    // not by the code alone.
    EXPECT_EQ(code, 1);
    dated->Enable = 1;

    // Close-only: closable, not tradable.
    EXPECT_TRUE(store->IsSymbolClosable("XAGUSD"));
    EXPECT_TRUE(store->IsSymbolClosable("XAUUSD"));
    EXPECT_FALSE(store->IsSymbolClosable("HK50"));
    EXPECT_FALSE(store->IsSymbolClosable("NOSUCH"));
    // Two hours on is an hour past the end of CLF8's validity, and an expired contract cannot be
    // closed either.
    env.serverTime = kMonday10h + 7200;
    EXPECT_FALSE(store->IsSymbolClosable("CLF8"));

    // The exact source-name form.
    env.serverTime = kMonday10h;
    // This form matches the source name 101 only; the trade name XAUUSD, which the store's own
    // check accepts, is unknown to it.
    EXPECT_TRUE(IsProductTradable("101", &code));
    EXPECT_FALSE(IsProductTradable("XAUUSD", &code));
    EXPECT_EQ(code, 404);

    int enable = 0, state = 0;
    store->GetSymbolTradeFlags("XAGUSD", enable, state);
    EXPECT_EQ(enable, 1);
    EXPECT_EQ(state, 3);
    store->GetSymbolTradeFlags("NOSUCH", enable, state);
    EXPECT_EQ(enable, -1);
    EXPECT_EQ(state, -1);
    // The result is not the raw field: EURUSD has Enable 2 and yields 1, while 2 is the answer for
    // an unknown name.
    EXPECT_EQ(store->GetSymbolEnableState("EURUSD"), 1);
    EXPECT_EQ(store->GetSymbolEnableState("NOSUCH"), 2);
}

TEST_F(TradeStoreTest, ProductsByNameSourceAndSymbolId)
{
    auto gold = env.AddSymbol(1, u"XAUUSD", u"101", u"XAUUSD");
    // The first preset becomes the product's default lots, as checked below.
    gold->PresetVolumes = {0.1, 1.0};
    AddProduct(gold);
    // The dot is disregarded in the lookup, so XAU.USD finds XAUUSD.
    auto p = store->FindProduct(u"XAU.USD");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->strSourceName, "101");
    // The default passes through a float, and 0.1f widened to double is about 0.1000000015, too
    // far from 0.1 for EXPECT_DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(p->dDefaultLots, static_cast<double>(0.1f));
    EXPECT_EQ(store->FindProductByName("101"), p);
    EXPECT_EQ(store->GetProduct("XAUUSD"), p);
    EXPECT_EQ(store->GetFirstEnabledProduct(), p);

    // A repeated symbol only renames the product.
    RAVN5_DATA_SYMBOL again = *gold;
    // Works on a copy, so the new name can only reach the product through AddProductFromSymbol.
    // The same product object is updated, which is why p shows the new name and the count stays at
    // 1.
    again.Name = u"GOLD.m";
    store->AddProductFromSymbol(again);
    EXPECT_EQ(p->strTradeName, "GOLD.m");
    EXPECT_EQ(store->GetProductsCopy().size(), 1u);

    // An id without a product gives 0 and removes nothing; the next call removes the product from
    // both the name and the source lookups.
    EXPECT_EQ(store->DeleteProductBySymbolId(9), 0);
    EXPECT_EQ(store->DeleteProductBySymbolId(1), 1);
    EXPECT_EQ(store->FindProduct(u"XAUUSD"), nullptr);
    EXPECT_EQ(store->FindProductByName("101"), nullptr);
    EXPECT_EQ(p->strDisplayName, u"XAUUSD"); // still readable by its holder

    EXPECT_EQ(store->MapSymbolName(""), "");
    store->AddNameMapping("a", "b");
    // The first target of a name wins going forward, so a still maps to b, yet the reverse map
    // takes both entries and c leads back to a as well.
    store->AddNameMapping("a", "c");
    EXPECT_EQ(store->MapSymbolName("a"), "b");
    EXPECT_EQ(store->MapSymbolNameReverse("b"), "a");
    EXPECT_EQ(store->MapSymbolNameReverse("c"), "a");
    // A name without a mapping comes back unchanged.
    EXPECT_EQ(store->MapSymbolName("x"), "x");
}

TEST_F(TradeStoreTest, DigitsAndPipRatios)
{
    // With LargePipsRatio at 0 the plain PipsRatio applies, here 10; a non-zero one takes
    // precedence, as USDJPY's 100 does.
    env.AddSymbol(1, u"EURUSD", u"103", u"EURUSD", 5)->LargePipsRatio = 0;
    env.registry[1]->PipsRatio = 10;
    env.AddSymbol(2, u"HK50", u"104", u"HK50", 0)->PipsRatio = 1;
    env.AddSymbol(3, u"USDJPY", u"105", u"USDJPY", 3)->LargePipsRatio = 100;
    for (DWORD id : {1u, 2u, 3u}) AddProduct(env.registry[id]);
    env.AddDict("103", u"EURUSD", 5);
    env.AddDict("301", u"XAUUSD", 2);
    env.AddDict("302", u"GBPUSD", 4);

    struct PipCase
    {
        const char* name;
        // Pip size is the pip ratio times the point size, and the point size is ten to the minus
        // digits: EURUSD gives 10 x 0.00001 = 0.0001, USDJPY 100 x 0.001 = 0.1. An unknown name
        // gets 1.0 for both.
        double pipSize;
        double pointSize;
        DWORD contract;
        int digits;
    } pips[] = {
        {"EURUSD", 10 * 1e-5, 1e-5, 100, 5},
        {"HK50", 1.0, 1.0, 100, 0},
        {"USDJPY", 100 * 1e-3, 1e-3, 100, 3},
        {"NOSUCH", 1.0, 1.0, 1, 2}, // digits by name: the configured default
    };
    for (const PipCase& c : pips) {
        EXPECT_NEAR(store->GetPipSize(c.name), c.pipSize, 1e-12) << c.name;
        EXPECT_NEAR(store->GetPointSize(c.name), c.pointSize, 1e-12) << c.name;
        EXPECT_EQ(store->GetContractSize(c.name), c.contract) << c.name;
        EXPECT_EQ(store->GetDigits(c.name), c.digits) << c.name;
    }
    EXPECT_EQ(GetSymbolPipsRatio(*env.registry[1]), 10u);
    EXPECT_EQ(GetSymbolPipsRatio(*env.registry[3]), 100u);

    struct DigitCase
    {
        const char* code;
        int quoteDigits;
        // One less than the quote digits for 103, 302 and 999 (5 gives 4), but XAUUSD keeps its 2,
        // and a product with 0 digits gets 1 instead of a negative number.
        int pipDigits;
    } digits[] = {
        {"103", 5, 4}, // product
        {"104", 0, 1}, // a 0-digit product
        {"301", 2, 2}, // dictionary XAUUSD
        {"302", 4, 3}, // dictionary only
        {"999", 2, 1}, // unknown
    };
    for (const DigitCase& c : digits) {
        const DWORD id = TradeCodeStringToInt(c.code);
        EXPECT_EQ(store->GetQuoteDigits(id), c.quoteDigits) << c.code;
        EXPECT_EQ(store->GetPipDigits(id), c.pipDigits) << c.code;
    }

    double minLots = -1, maxLots = -1;
    std::vector<double> presets;
    env.registry[1]->MinVolume = 0.01;
    env.registry[1]->MaxVolume = 50;
    env.registry[1]->PresetVolumes = {0.1, 0.5};
    EXPECT_NE(store->GetSymbolVolumeLimits(TradeCodeStringToInt("103"), minLots, maxLots, presets), nullptr);
    EXPECT_EQ(minLots, 0.01);
    EXPECT_EQ(maxLots, 50);
    EXPECT_EQ(presets.size(), 2u);
    // An unknown code returns null but still writes the limits: the 0.01 and 50 left by the call
    // above are replaced with 0 and 1.0.
    EXPECT_EQ(store->GetSymbolVolumeLimits(TradeCodeStringToInt("999"), minLots, maxLots, presets), nullptr);
    EXPECT_EQ(minLots, 0);
    EXPECT_EQ(maxLots, 1.0);
}

TEST_F(TradeStoreTest, TradeInfoByNameAndByQuoteId)
{
    testsupport::TempAppFolder folder; // OrderInfo.ini lookups stay in a temporary folder
    // No product or dictionary entry exists yet, so the digits follow from the name alone. The
    // call returns true even so; nTradable at 0 is what shows that the symbol cannot be traded.
    struct Case
    {
        const char* name;
        int digits;
        int tradable;
    } cases[] = {
        {"FX/EURJPY", 3, 0}, {"XAGUSD", 3, 0}, {"XAUUSD", 2, 0}, {"LLS", 3, 0}, {"AUDCAD", 2, 0},
    };
    for (const Case& c : cases) {
        tagSymbolTradeInfo info;
        EXPECT_TRUE(store->GetSymbolTradeInfoByName(info, nullptr, c.name)) << c.name;
        EXPECT_EQ(info.nDigits, c.digits) << c.name;
        EXPECT_EQ(info.nTradable, c.tradable) << c.name;
        EXPECT_EQ(info.nDictFlag, 0) << c.name;
    }

    // A product known to the dictionary and the store.
    auto gold = env.AddSymbol(1, u"XAUUSD.m", u"101", u"XAUUSD", 2);
    gold->LargePipsRatio = 0;
    gold->PipsRatio = 10;
    AddProduct(gold);
    env.AddDict("101", u"XAUUSD", 2);
    tagSymbolTradeInfo info;
    EXPECT_TRUE(store->GetSymbolTradeInfoByName(info, nullptr, "XAUUSD"));
    EXPECT_EQ(info.nTradable, 1);
    EXPECT_EQ(info.nCode, 1);
    EXPECT_EQ(info.nPipsRatio, 10);
    EXPECT_EQ(info.strTradeName, u"XAUUSD.m");

    // Without permission it is not tradable.
    env.dict[TradeCodeStringToInt("101")].nPermission = 2;
    tagSymbolTradeInfo denied;
    store->GetSymbolTradeInfoByName(denied, nullptr, "XAUUSD");
    EXPECT_EQ(denied.nTradable, 0);
    env.dict[TradeCodeStringToInt("101")].nPermission = 1;

    // By quote id (dictionary mode before the group answer).
    tagSymbolTradeInfo byId;
    EXPECT_TRUE(store->GetSymbolTradeInfo(TradeCodeStringToInt("101"), byId));
    EXPECT_EQ(byId.nTradable, 1);
    EXPECT_EQ(byId.nDigits, 2);
    // Unlike the lookup by name, this one returns false for an unknown symbol, but it still fills
    // in 2 digits and a pip ratio of 10.
    tagSymbolTradeInfo unknown;
    EXPECT_FALSE(store->GetSymbolTradeInfo(TradeCodeStringToInt("999"), unknown));
    EXPECT_EQ(unknown.nDigits, 2);
    EXPECT_EQ(unknown.nPipsRatio, 10);
    // Product "121" is never tradable in the demo environment.
    env.AddDict("121", u"USOIL", 2);
    AddProduct(env.AddSymbol(6, u"USOIL", u"121", u"USOIL"));
    tagSymbolTradeInfo real;
    store->GetSymbolTradeInfo(TradeCodeStringToInt("121"), real);
    EXPECT_EQ(real.nTradable, 1);
    // The same product and dictionary entry are asked again with just this flag changed, into a
    // fresh struct so that no earlier value can carry over.
    env.demo = true;
    tagSymbolTradeInfo demo;
    store->GetSymbolTradeInfo(TradeCodeStringToInt("121"), demo);
    EXPECT_EQ(demo.nTradable, 0);
    EXPECT_TRUE(store->IsQuoteOnlySymbol(TradeCodeStringToInt("121")) == false);
    // Kind 3 makes the symbol quote-only; the check before it shows that the same entry was not so
    // until now.
    env.dict[TradeCodeStringToInt("121")].nKind = 3;
    EXPECT_TRUE(store->IsQuoteOnlySymbol(TradeCodeStringToInt("121")));
}

TEST_F(TradeStoreTest, ShowNames)
{
    auto gold = env.AddSymbol(1, u"FX/XAUUSD", u"101", u"XAUUSD");
    auto oil = env.AddSymbol(2, u"NYMEX/CLF8", u"201", u"CLF8");
    oil->type = 2;
    auto bare = env.AddSymbol(3, u"IDX/HK50", u"104", u"HK50");
    for (const auto& s : {gold, oil, bare}) AddProduct(s);
    env.AddDict("101", u"XAUUSD");
    env.AddDict("201", u"CLF8");
    // The suffix shows which dictionary name was picked: language 0 takes the GB one and 2 the
    // English one.
    EXPECT_EQ(store->GetShowNameByLang("XAUUSD", 0), u"XAUUSD-GB");
    EXPECT_EQ(store->GetShowNameByLang("XAUUSD", 2), u"XAUUSD-En");
    // English names of dated contracts come from the contract code.
    EXPECT_EQ(store->GetShowNameByLang("CLF8", 2), u"NYMEX/CLF8");
    EXPECT_EQ(store->GetShowNameByLang("HK50", 2), u"HK50"); // no dictionary entry: after the last "/"
    // With neither product nor dictionary entry, the name asked for is returned as it is.
    EXPECT_EQ(store->GetShowNameByLang("NOSUCH", 1), u"NOSUCH");
    CString a, b, c;
    store->GetSymbolNames("XAUUSD", a, b, c);
    EXPECT_EQ(b, u"XAUUSD-Big5");
    store->GetSymbolNames("NOSUCH", a, b, c);
    EXPECT_TRUE(a.IsEmpty());
}

TEST(SymbolText, PriceTextContractNamesAndCodes)
{
    struct PriceCase
    {
        int digits;
        bool roundUp;
        double price;
        // The price is rounded to one decimal fewer than digits and then printed with all of them:
        // 1.234 with 2 digits becomes 1.2, or 1.3 when rounding up, and prints as 1.20 or 1.30.
        // With 1 digit, 5.55 goes up to 6.0. A price already on a step, such as 1.20, is not
        // raised.
        const char16_t* text;
    } prices[] = {
        {2, false, 1.234, u"1.20"},      {2, true, 1.234, u"1.30"}, {2, true, 1.20, u"1.20"},
        {3, false, 1800.5, u"1800.500"}, {1, true, 5.55, u"6.0"},
    };
    for (const PriceCase& c : prices) {
        CString out;
        FormatPriceWithDigits(out, c.digits, c.roundUp, c.price);
        EXPECT_EQ(out, c.text) << c.price;
    }

    struct NameCase
    {
        const char16_t* code;
        // The letter before the year digit is the usual futures month code: Z is December and F
        // January, so BZ7 gives 1712 and CLF8 gives 1801. A is no month code, so BA7 keeps the
        // year only, and HK50 passes unchanged while still reporting success.
        const char16_t* name;
        bool ok;
    } names[] = {
        {u"BZ7", u"UKOil1712", true},
        {u"CLF8", u"USOil1801", true},
        {u"BA7", u"UKOil17", true},
        {u"HK50", u"HK50", true},
    };
    for (const NameCase& c : names) {
        CString out;
        EXPECT_EQ(FormatFuturesContractName(c.code, out), c.ok);
        EXPECT_EQ(out, c.name);
    }

    std::string letters, digits;
    // Only the first run of letters and the first run of digits after the slash are taken; the
    // trailing C3 is dropped.
    SplitSymbolCode("X/AB12C3", letters, digits);
    EXPECT_EQ(letters, "AB");
    EXPECT_EQ(digits, "12");
    EXPECT_EQ(GetTextAfterLastSlashW(u"a/b/c"), u"c");
    EXPECT_EQ(GetTextAfterLastSlashW(u"abc/"), u"");

    tagQuoteSnapshot snap;
    // Fields are dirtied first so that the checks show InitQuoteSnapshot clearing them, not merely
    // a fresh struct's defaults.
    snap.strSymbol = "x";
    snap.dValues[3] = 2;
    snap.nValues[1] = 4;
    InitQuoteSnapshot(snap);
    EXPECT_TRUE(snap.strSymbol.empty());
    EXPECT_EQ(snap.dValues[3], 0);
    EXPECT_EQ(snap.nValues[1], 0);
}

TEST(SymbolText, ClassifySymbolRecord)
{
    struct Case
    {
        BYTE type;
        BYTE enable;
        bool named;
        // An unnamed record gives -1. For named ones, type 2 yields 1 when Enable is 1 and 2 when
        // it is 0 or 2; types 0 and 1 yield 2 in the cases with Enable 0 and 2. The remaining
        // combinations here give -1.
        int result;
    } cases[] = {
        {2, 1, false, -1}, {2, 1, true, 1}, {2, 0, true, 2},  {2, 2, true, 2},  {2, 3, true, -1},
        {0, 0, true, 2},   {1, 2, true, 2}, {0, 1, true, -1}, {5, 0, true, -1},
    };
    for (const Case& c : cases) {
        RAVN5_DATA_SYMBOL s;
        s.type = c.type;
        s.Enable = c.enable;
        if (c.named) s.Name = u"X";
        // The casts make the message print numbers, since a BYTE would be streamed as a character.
        EXPECT_EQ(CTradeData::ClassifySymbolRecord(s), c.result) << int(c.type) << "/" << int(c.enable);
    }
}

TEST(TradeStart, ParameterDefaultsAndOrderDelay)
{
    // There is one parameter object for the whole process, so the defaults checked below hold only
    // if no earlier test has changed those fields.
    tagTradeStartParam* p = GetTradeStartParam();
    EXPECT_EQ(p, GetTradeStartParam());
    EXPECT_EQ(p->nSoundSwitch, 1);
    EXPECT_EQ(p->nCurrentSound, -1);
    EXPECT_EQ(p->nNotifyMsg, 0u);
    p->nOrderDelay = 0;
    EXPECT_TRUE(IsOrderDelayElapsed(1000, 1000)); // the first tick sends
    // One unit of delay is 10,000,000 ticks, so 2 needs 20,000,000: one tick less is still too
    // early, and the exact boundary counts as elapsed.
    p->nOrderDelay = 2;
    EXPECT_FALSE(IsOrderDelayElapsed(0, 19'999'999));
    EXPECT_TRUE(IsOrderDelayElapsed(0, 20'000'000));
    // Put back because the object outlives this test and a delay left at 2 would hold for later
    // ones.
    p->nOrderDelay = 0;

    RAVN5_USERLOGININFO info;
    // A token is cut to 32 characters, so 40 become 32; the shorter one set next replaces it
    // whole, with no tail of the old one left.
    info.SetToken(std::string(40, 'k'));
    EXPECT_EQ(info.token.size(), 32u);
    info.SetToken("short");
    EXPECT_EQ(info.token, "short");
}
