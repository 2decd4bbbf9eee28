/*
 * Pins down binary layouts and lookup tables that other code relies on by position. Records are
 * filled through their named fields and then read back as raw bytes at fixed offsets, so a moved,
 * resized or padded field shows up at once, and copies are compared byte for byte. The constant
 * tables are checked as data, both by index and through their lookup functions, including the keys
 * just outside the accepted range. The tests share no state and can run in any order.
 */
#include "core/GlobalConstants.h"
#include "core/TradeSessionRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Reads a value out of the record's raw bytes. The copy through memcpy matters because several
// offsets, such as 34 for a double, are not aligned for their type, and a direct pointer read
// would be undefined there. Nothing checks the range, so offset plus the size of T must stay
// within the record, and T must be trivially copyable.
template <class T, class R>
T At(const R& record, size_t offset)
{
    T v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(&record) + offset, sizeof v);
    return v;
}

} // namespace

TEST(TradeSessionRecordsTest, FieldsSitAtTheSharedOffsets)
{
    // The values differ from field to field, apart from the two flags that are both 1, so two
    // swapped fields of the same size cannot pass unnoticed.
    CItemAccout a;
    a.m_nUUTime = -1234567890123LL;
    a.m_nID = 11;
    a.m_nUUID = 22;
    a.m_nUserID = 1001;
    a.m_nGroupID = 7;
    a.m_nEnable = 1;
    a.m_bCloseOnly = true;
    a.m_dBalance = 10000.5;
    a.m_dCredit = 1.25;
    a.m_dBonus = 2.5;
    a.m_dEquity = 10004.25;
    a.m_dMargin = 300.75;
    a.m_dFreeMargin = 9703.5;
    a.m_dMarginLevel = 3326.4;
    a.m_nStatus = 3;
    a.m_nLastDealID = 987654;
    a.m_nReserved1 = 0xA1A2A3A4;
    a.m_nReserved2 = 0xB1B2B3B4;

    // The fields are packed without gaps. After the two single bytes at 32 and 33, seven doubles
    // run from 34 to 89, the status byte sits at 90, and three 32-bit values at 91, 95 and 99 end
    // the data at byte 103.
    EXPECT_EQ(At<int64_t>(a, 8), -1234567890123LL);
    EXPECT_EQ(At<uint32_t>(a, 16), 11u);
    EXPECT_EQ(At<uint32_t>(a, 20), 22u);
    EXPECT_EQ(At<uint32_t>(a, 24), 1001u);
    EXPECT_EQ(At<uint32_t>(a, 28), 7u);
    EXPECT_EQ(At<uint8_t>(a, 32), 1);
    EXPECT_EQ(At<uint8_t>(a, 33), 1);
    EXPECT_EQ(At<double>(a, 34), 10000.5);
    EXPECT_EQ(At<double>(a, 42), 1.25);
    EXPECT_EQ(At<double>(a, 50), 2.5);
    EXPECT_EQ(At<double>(a, 58), 10004.25);
    EXPECT_EQ(At<double>(a, 66), 300.75);
    EXPECT_EQ(At<double>(a, 74), 9703.5);
    EXPECT_EQ(At<double>(a, 82), 3326.4);
    EXPECT_EQ(At<uint8_t>(a, 90), 3);
    EXPECT_EQ(At<uint32_t>(a, 91), 987654u);
    EXPECT_EQ(At<uint32_t>(a, 95), 0xA1A2A3A4u);
    EXPECT_EQ(At<uint32_t>(a, 99), 0xB1B2B3B4u);

    // Copies keep every field, the ones without a getter included.
    const CItemAccout c(a);
    // The comparison starts at offset 8, where the first checked field begins, and covers 95
    // bytes, which is exactly up to byte 103. It therefore includes the two reserved values.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&c) + 8, reinterpret_cast<const char*>(&a) + 8, 95), 0);
    EXPECT_EQ(c.GetUUTime(), -1234567890123LL);
    EXPECT_EQ(c.GetID(), 11u);
    EXPECT_EQ(c.GetUUID(), 22u);
    EXPECT_EQ(c.GetUserID(), 1001u);
    EXPECT_EQ(c.GetGroupID(), 7u);
    EXPECT_EQ(c.GetEnable(), 1);
    EXPECT_TRUE(c.IsCloseOnly());
    EXPECT_EQ(c.GetBalance(), 10000.5);
    EXPECT_EQ(c.GetCredit(), 1.25);
    EXPECT_EQ(c.GetBonus(), 2.5);
    EXPECT_EQ(c.GetEquity(), 10004.25);
    EXPECT_EQ(c.GetMargin(), 300.75);
    EXPECT_EQ(c.GetFreeMargin(), 9703.5);
    EXPECT_EQ(c.GetMarginLevel(), 3326.4);
    EXPECT_EQ(c.GetStatus(), 3);
    EXPECT_EQ(c.GetLastDealID(), 987654u);

    // The base's assignment copies the identity only.
    CItemAccout d;
    // The cast selects the base class's assignment. The time and the UUID arrive, while the user
    // ID keeps the 0 it had from construction.
    static_cast<CItemBase&>(d) = a;
    EXPECT_EQ(d.GetUUTime(), a.GetUUTime());
    EXPECT_EQ(d.GetUUID(), 22u);
    EXPECT_EQ(d.GetUserID(), 0u);
}

TEST(TradeSessionRecordsTest, UserBodyIsCopiedUnchanged)
{
    CItemUser u;
    u.m_nID = 5;
    // The pattern wraps at 256, so byte 958 must hold 958 * 7 = 6706, reduced to 50. The body
    // starts at offset 24 of the record.
    for (size_t i = 0; i < CItemUser::kBodySize; ++i) u.GetBody()[i] = static_cast<uint8_t>(i * 7);
    EXPECT_EQ(At<uint8_t>(u, 24), 0);
    EXPECT_EQ(At<uint8_t>(u, 24 + 958), static_cast<uint8_t>(958 * 7));
    const CItemUser c(u);
    EXPECT_EQ(c.GetID(), 5u);
    EXPECT_EQ(std::memcmp(c.GetBody(), u.GetBody(), CItemUser::kBodySize), 0);
}

TEST(GlobalConstantsTest, IndicatorTableMatchesItsFormatGroups)
{
    // Each group gives the formats its names must have. A levels value of 0 also demands a null
    // level pointer in the table entry.
    struct Group
    {
        int axis, value, levels;
        std::set<std::u16string> names;
    } groups[] = {
        {-1, -1, 0, {u"DMA", u"MACD", u"MTM", u"B3612", u"ASI", u"ATR", u"MI", u"MICD"}},
        {0,
         2,
         0,
         {u"DMI", u"VMACD", u"CCI", u"SI", u"ROC", u"VROC", u"ARBR", u"CR", u"VR", u"OBV", u"PVT", u"SOBV", u"WVAD",
          u"AMOUNT", u"OI", u"VOL", u"AD", u"SHORT", u"LONG"}},
        {0, 2, 5, {u"KD", u"KDJ", u"LW&R", u"RSI", u"SLOWKD", u"VRSI", u"W&R", u"MFI"}},
        {1, 2, 0, {u"PRICEOSC", u"BIAS", u"RC", u"QHLSR"}},
        {2, 2, 0, {u"PSY"}},
        {2, 3, 0, {u"BDDTQ"}},
        {2, 4, 0, {u"DDI", u"STD", u"TRIX", u"DPO", u"SRDM", u"RCCD", u"SRMI", u"ZDZB"}},
        {3, 4, 0, {u"DBCD", u"QSS"}},
    };
    std::set<std::u16string> seen;
    for (const auto& e : g_IndicatorScaleInfo) {
        EXPECT_TRUE(seen.insert(e.indicatorName).second) << "duplicate";
        // Counts the groups that claim this name. Zero would mean a table entry that no group
        // expects, and two would mean a name listed in two groups.
        int matches = 0;
        for (const auto& g : groups)
            if (g.names.count(e.indicatorName)) {
                ++matches;
                EXPECT_EQ(e.axisFormat, g.axis);
                EXPECT_EQ(e.valueFormat, g.value);
                EXPECT_EQ(e.levelCount, g.levels);
                EXPECT_EQ(e.levels != nullptr, g.levels != 0);
            }
        EXPECT_EQ(matches, 1);
    }
    // The groups hold 8 + 19 + 8 + 4 + 1 + 1 + 8 + 2 = 51 names. As the entries are unique and
    // each matched one group, this total also proves that no expected name is missing from the
    // table.
    EXPECT_EQ(seen.size(), 51u);
    EXPECT_EQ(std::u16string(g_IndicatorScaleInfo[0].indicatorName), u"DDI");
    EXPECT_EQ(std::u16string(g_IndicatorScaleInfo[50].indicatorName), u"BDDTQ");
}

TEST(GlobalConstantsTest, IndicatorLookup)
{
    for (const char16_t* name : {u"KD", u"RSI", u"MFI"}) {
        const tagIndicatorScaleInfo* e = FindIndicatorScaleInfo(name);
        // Both assertions stop the test before the level array is read through a null pointer or
        // with a wrong count.
        ASSERT_TRUE(e);
        ASSERT_EQ(e->levelCount, 5);
        // The pane's range is widened to the first and last level: 0 to 100.
        EXPECT_EQ(e->levels[0], 0.0f);
        EXPECT_EQ(e->levels[2], 50.0f);
        EXPECT_EQ(e->levels[e->levelCount - 1], 100.0f);
    }
    EXPECT_EQ(FindIndicatorScaleInfo(u"MACD")->axisFormat, -1);
    // A lookup needs the whole name exactly: a shorter name, another case or a trailing space
    // finds nothing, and a null name gives null.
    EXPECT_EQ(FindIndicatorScaleInfo(u"MA"), nullptr);
    EXPECT_EQ(FindIndicatorScaleInfo(u"kd"), nullptr);
    EXPECT_EQ(FindIndicatorScaleInfo(u"KD "), nullptr);
    EXPECT_EQ(FindIndicatorScaleInfo(nullptr), nullptr);
}

TEST(GlobalConstantsTest, TextsAndCommands)
{
    const char* events[] = {"Main",
                            "Trade",
                            "Advisory",
                            "Start",
                            "ClickPush",
                            "Quit",
                            "Login",
                            "Logout",
                            "Buy",
                            "Sell",
                            "Begin",
                            "RiskControl",
                            "ClickTradeReport",
                            "ClickTradeReport1",
                            "ClickTradeReport2",
                            "ClickTradeReport3",
                            "ClickTradeReport4",
                            "ClickIncomeMoney",
                            "QQ",
                            "Live800"};
    for (int i = 0; i < 20; ++i) EXPECT_STREQ(g_szBehaviorEventTexts[i], events[i]);

    EXPECT_EQ(std::u16string(GetFormulaMenuText(201)), u"新建公式组");
    EXPECT_EQ(std::u16string(GetFormulaMenuText(204)), u"新建公式");
    EXPECT_EQ(std::u16string(GetFormulaMenuText(213)), u"条件选股");
    EXPECT_EQ(std::u16string(GetFormulaMenuText(217)), u"K线组合指示");
    // The menu texts cover the IDs 201 to 217, and the neighbours on both sides give null.
    EXPECT_EQ(GetFormulaMenuText(200), nullptr);
    EXPECT_EQ(GetFormulaMenuText(218), nullptr);
}

TEST(GlobalConstantsTest, LayoutHeadOverlayKeepsOrCutsBytes)
{
    unsigned char head[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const unsigned char shortStored[3] = {9, 9, 9};
    // A stored head shorter than the target replaces only its leading bytes, so bytes 4 to 8 keep
    // their earlier values.
    OverlayLayoutHead(head, sizeof head, shortStored, sizeof shortStored);
    EXPECT_EQ(std::memcmp(head, "\x09\x09\x09\x04\x05\x06\x07\x08", 8), 0);

    unsigned char longStored[12] = {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    // The last two bytes lie beyond the length of 8 that is passed on. They must stay 0xEE, which
    // shows that a longer stored head is cut at the target's length.
    unsigned char guarded[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0xEE, 0xEE};
    OverlayLayoutHead(guarded, 8, longStored, sizeof longStored);
    EXPECT_EQ(guarded[7], 28);
    EXPECT_EQ(guarded[8], 0xEE);
    EXPECT_EQ(g_nKLineLayoutHeadLengths[0], 52);
    EXPECT_EQ(g_nTickLayoutHeadLengths[3], 144);
}
