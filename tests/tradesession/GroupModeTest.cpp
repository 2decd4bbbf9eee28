#include "FakeTradeEnvironment.h"

TEST_F(TradeStoreTest, ProductGroupModeFromTheGroupName)
{
    struct Case
    {
        const char16_t* name;
        int mode;
    } cases[] = {
        {u"QVPM-01", 3}, {u"qvpm_fx", 3}, {u"pm_std", 1}, {u"PM-A", 1}, {u"FX-A", 2},
        {u"fx_b", 2},    {u"pmfx", 0},    {u"PMFX", 0},   {u"std", 0},  {u"", 0},
    };
    for (const Case& c : cases) {
        RAVN5_GROUP_INFO g;
        g.Name = c.name;
        store->SetGroup(g);
        EXPECT_EQ(ComputeProductGroupMode(), c.mode != 0) << CString(c.name).ToUtf8();
        EXPECT_EQ(GetProductGroupMode(), c.mode) << CString(c.name).ToUtf8();
    }
}

TEST_F(TradeStoreTest, SymbolMappingByGroupMode)
{
    env.AddDict("101", u"XAUUSD");
    env.AddDict("102", u"XAGUSD", 3, 0, 4); // no permission bit in common with the company mode
    const DWORD gold = TradeCodeStringToInt("101");
    const DWORD silver = TradeCodeStringToInt("102");
    EXPECT_EQ(gold, 3223601u);
    EXPECT_EQ(TradeCodeIntToString(gold), "101");

    struct Case
    {
        const char16_t* group; // null: before the group answer
        DWORD quoteId;
        const char* tradeName; // expected trade name ("" when none)
        bool permitted;
        const char* reverseName;
        bool reverseFound;
        DWORD reverseId;
    } cases[] = {
        // Before the group answer: quote id -> name from the dictionary, name -> id fails.
        {nullptr, gold, "XAUUSD", true, "XAUUSD", false, 0},
        // Metals group: the code's own characters both ways, no dictionary.
        {u"pm_std", gold, "101", true, "101", true, gold},
        {u"pm_std", TradeCodeStringToInt("777"), "777", true, "777", true, TradeCodeStringToInt("777")},
        // Dictionary modes.
        {u"FX-A", gold, "XAUUSD", true, "XAUUSD", true, gold},
        {u"QVPM-01", gold, "XAUUSD", true, "XAUUSD", true, gold},
        {u"pmfx", silver, "XAGUSD", false, "XAGUSD", true, silver},
        {u"pmfx", TradeCodeStringToInt("999"), "", false, "NOSUCH", false, 0},
    };
    for (const Case& c : cases) {
        SetGroupReceived(false);
        if (c.group) {
            RAVN5_GROUP_INFO g;
            g.Name = c.group;
            store->SetGroup(g);
            ComputeProductGroupMode();
            SetGroupReceived(true);
        }
        std::string name;
        EXPECT_EQ(GetTradeSymbolByQuoteId(c.quoteId, name), c.permitted) << c.tradeName;
        EXPECT_EQ(name, c.tradeName);
        DWORD id = 0;
        EXPECT_EQ(GetQuoteIdByTradeSymbol(c.reverseName, id), c.reverseFound) << c.reverseName;
        EXPECT_EQ(id, c.reverseId) << c.reverseName;
    }
    // A login clears the group-received flag: back to the dictionary.
    store->ClearAll();
    EXPECT_FALSE(IsGroupReceived());
    EXPECT_TRUE(IsQuoteDictionaryLoaded());
}
