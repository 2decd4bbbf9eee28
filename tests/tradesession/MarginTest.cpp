/*
 * Checks margin from the bottom up: the plain sum over volume tiers, then the store's upkeep of
 * tier records per symbol, then the margin of an order. The last one brings the tiers together
 * with held lots and the account's currency. The two store tests build up state step by step, so
 * each expectation depends on the calls before it and their order matters.
 */
#include "FakeTradeEnvironment.h"

namespace {
// `init` is the margin per lot for the part of the volume that falls between `from` and `to`. The
// maintenance margin is filled in as half of it, but no expectation here reads it.
RAVN5_SYMBOL_MARGIN_LEVEL Tier(DWORD uid, DWORD symbol, double from, double to, double init)
{
    RAVN5_SYMBOL_MARGIN_LEVEL l;
    l.uID = uid;
    l.symbolid = symbol;
    l.RangeMin = from;
    l.rangeMax = to;
    l.MarginInit = init;
    l.MarginMaint = init / 2;
    return l;
}
} // namespace

TEST(TieredMargin, VolumesAcrossTiers)
{
    // The higher tier is listed first, so the result must not depend on the order of the input.
    // Each tier charges only its own part: 10.5 lots cost 10 * 100 + 0.5 * 50 = 1025. Volume past
    // the last tier keeps that tier's rate: 80 lots cost 1000 + 70 * 50 = 4500.
    const std::vector<RAVN5_SYMBOL_MARGIN_LEVEL> tiers = {Tier(2, 1, 10, 50, 50), Tier(1, 1, 0, 10, 100)};
    struct Case
    {
        double volume;
        double margin;
    } cases[] = {
        {5, 500}, {10, 1000}, {10.5, 1025}, {30, 2000}, {50, 3000}, {80, 4500}, {0, 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(TieredMargin(tiers, c.volume), c.margin) << c.volume;
    EXPECT_EQ(TieredMargin({}, 5), 0);
}

TEST_F(TradeStoreTest, MarginLevelMapOperations)
{
    store->AddMarginLevels(
        TRUE, {Tier(1, 7, 0, 10, 100), Tier(1, 7, 0, 10, 999), Tier(2, 7, 10, 50, 50), Tier(3, 8, 0, 100, 20)});
    std::vector<RAVN5_SYMBOL_MARGIN_LEVEL> got;
    store->GetMarginLevels(7, got);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].MarginInit, 100); // a repeated uID keeps the first record
    EXPECT_TRUE(store->UpdateMarginLevel(1, Tier(1, 7, 0, 10, 80)));
    // An update of an unknown uID is refused and adds nothing; the count of three further down
    // would be off otherwise.
    EXPECT_FALSE(store->UpdateMarginLevel(9, Tier(9, 7, 0, 10, 80)));
    // Emptied before each read, so the counts hold whether the call appends or replaces.
    got.clear();
    store->GetMarginLevels(7, got);
    EXPECT_EQ(got[0].MarginInit, 80);

    // With 1 the new level joins the two already there, making three. The later call with 0 and an
    // empty list leaves symbol 7 with none, while symbol 8 keeps its own.
    store->BatchUpdateMarginLevels(7, 1, {Tier(4, 7, 50, 100, 10)});
    got.clear();
    store->GetMarginLevels(7, got);
    EXPECT_EQ(got.size(), 3u);
    store->BatchUpdateMarginLevels(7, 0, {});
    got.clear();
    store->GetMarginLevels(7, got);
    EXPECT_TRUE(got.empty());
    got.clear();
    store->GetMarginLevels(8, got);
    EXPECT_EQ(got.size(), 1u);

    store->AddMarginLevel(Tier(5, 8, 100, 200, 10));
    // Deletes by uID, not by symbol: level 3 goes and level 5 of the same symbol stays.
    store->DeleteMarginLevel(3);
    got.clear();
    store->GetMarginLevels(8, got);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].uID, 5u);
    store->DeleteSymbolMarginLevels(8);
    got.clear();
    store->GetMarginLevels(8, got);
    EXPECT_TRUE(got.empty());
    store->AddMarginLevel(Tier(6, 9, 0, 1, 1));
    store->ClearAll();
    got.clear();
    store->GetMarginLevels(9, got);
    EXPECT_TRUE(got.empty());
}

TEST_F(TradeStoreTest, OrderMarginFixedAndTiered)
{
    auto gold = env.AddSymbol(7, u"XAUUSD", u"101", u"XAUUSD");
    gold->marginInitial = 1000;
    auto product = AddProduct(gold);
    // Orders are asked for by quote code, while the tiers below are filed under symbol id 7; the
    // product carries both.
    product->nQuoteCodeId = TradeCodeStringToInt("101");
    const DWORD code = TradeCodeStringToInt("101");

    RAVN5_GROUP_INFO group;
    group.id = 1;
    group.Currency = u"USD";
    store->SetGroup(group);
    // 0.0005 lots at 1000 each would be 0.5, but so small a volume counts as nothing.
    EXPECT_EQ(store->CalcOrderMargin(code, 1, 0.0005), 0);
    EXPECT_DOUBLE_EQ(store->CalcOrderMargin(code, 1, 2), 2000);
    EXPECT_EQ(store->CalcOrderMargin(TradeCodeStringToInt("999"), 1, 2), 0);

    // Switches the group from the fixed margin per lot to the tiers.
    group.LevelMargin = 1;
    store->SetGroup(group);
    store->AddMarginLevels(TRUE, {Tier(1, 7, 0, 10, 100), Tier(2, 7, 10, 50, 50)});
    // Nothing held: the order pays its own tiers.
    EXPECT_DOUBLE_EQ(store->CalcOrderMargin(code, 1, 5), 500);
    // Two lots held on the buy side: one more lot adds 300 - 200.
    auto row = std::make_shared<RAVN5_CHICANG_INDENT>();
    row->strID = u"1";
    row->dr = 1;
    row->lots = 2;
    row->usdRate = 1.0;
    row->pProduct = product;
    store->AddHoldingRow(row);
    EXPECT_DOUBLE_EQ(store->CalcOrderMargin(code, 1, 1), 100);
    // The sell side holds nothing.
    EXPECT_DOUBLE_EQ(store->CalcOrderMargin(code, 0, 1), 100);
    // With nothing held on this side the order starts at the first tier: 10 * 100 + 2 * 50 = 1100.
    EXPECT_DOUBLE_EQ(store->CalcOrderMargin(code, 0, 12), 1100);

    // A non-USD account: the held lots keep their recorded rate, the new lot
    // takes today's rate (USDHKD at 8).
    group.Currency = u"HKD";
    store->SetGroup(group);
    // The row is already in the store, and the change reaches it through the shared pointer. The
    // last expectation then comes to 2200 - 1400 = 800.
    row->usdRate = 7.0;
    auto rate = AddProduct(env.AddSymbol(8, u"USDHKD", u"USDHKD", u"USDHKD"));
    rate->dUsdPrice = 8.0;
    EXPECT_DOUBLE_EQ(store->ConvertFromUsd(1.0), 8.0);
    // after = 300 at (8*1 + 7*2)/3, before = 200 at 7.
    EXPECT_NEAR(store->CalcOrderMargin(code, 1, 1), (22.0 / 3.0) * 300 - 7.0 * 200, 1e-9);
}
