/*
 * Checks how a symbol's trading windows become seven weekday lines, and how its contract data
 * becomes a JSON text. Both tests set the time zone, server time, symbols or dictionary through
 * the fixture's env and then call the formatter again. Windows are given in minutes of a weekday
 * and shifted by the zone, so one can split at midnight or land on a neighbouring day. The JSON
 * test keeps changing one symbol object between builds, so its later checks rest on the fields set
 * before them.
 */
#include "tradesession/ContractSpec.h"
#include "FakeTradeEnvironment.h"
#include "support/TestSupport.h"

#include "platform/TextRes.h"

#include <json/json.h>

namespace {
// Times are minutes from the start of the day, and the end may pass 1440: 1560 means 02:00 on the
// next day. Holiday and Deleted keep their defaults, so a caller can switch on one exclusion at a
// time.
std::shared_ptr<RAVN5_TRADETIME_INFO> Window(DWORD id, DWORD symbol, BYTE day, WORD from, WORD to)
{
    auto t = std::make_shared<RAVN5_TRADETIME_INFO>();
    t->ID = id;
    t->SymbolID = symbol;
    t->DayOfWeek = day;
    t->StartTime = from;
    t->EndTime = to;
    t->Enable = 1;
    return t;
}
} // namespace

TEST_F(TradeStoreTest, TradingTimeLinesInTheDisplayZone)
{
    struct Case
    {
        int zone;
        BYTE day;
        WORD from, to;
        const char16_t* lines[7];
    } cases[] = {
        {0, 1, 1320, 1560, {u"", u"22:00-24:00. ", u"00:00-02:00. ", u"", u"", u"", u""}},
        {-3, 0, 60, 300, {u"00:00-02:00. ", u"", u"", u"", u"", u"", u"22:00-24:00. "}},
        {0, 7, 60, 120, {u"01:00-02:00. ", u"", u"", u"", u"", u"", u""}},
        {8, 5, 1000, 1200, {u"", u"", u"", u"", u"", u"", u"00:40-04:00. "}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        env.timeZone = c.zone;
        CString lines[7];
        FormatTradingTimeLines({Window(1, 9, c.day, c.from, c.to)}, lines, 9);
        for (int d = 0; d < 7; ++d) EXPECT_EQ(lines[d], c.lines[d]) << "case " << i << " day " << d;
    }
    // Both ends before midnight: the whole window moves to the previous day.
    env.timeZone = -8;
    CString lines[7];
    // 100 - 480 + 1440 = 1060 is 17:40, and 300 - 480 + 1440 = 1260 is 21:00.
    FormatTradingTimeLines({Window(1, 9, 1, 100, 300)}, lines, 9);
    EXPECT_EQ(lines[0], u"17:40-21:00. ");

    // Only enabled, non-holiday windows of the symbol count; lines of a day
    // follow the list order.
    env.timeZone = 0;
    // Each of these four would add 00:00-01:00 to day 1 if its filter failed, which the exact
    // comparison below would show.
    auto other = Window(2, 8, 1, 0, 60);
    auto disabled = Window(3, 9, 1, 0, 60);
    disabled->Enable = 0;
    auto holiday = Window(4, 9, 1, 0, 60);
    holiday->Holiday = 1;
    auto deleted = Window(5, 9, 1, 0, 60);
    deleted->Deleted = 1;
    FormatTradingTimeLines({Window(6, 9, 1, 600, 700), other, disabled, holiday, deleted, Window(7, 9, 1, 60, 120)},
                           lines, 9);
    EXPECT_EQ(lines[1], u"10:00-11:40. 01:00-02:00. ");
    CString m;
    // The end of a day reads 24:00 and does not wrap to 00:00.
    EXPECT_EQ(FormatMinutes(m, 1440), u"24:00");
}

TEST_F(TradeStoreTest, ContractSpecificationJson)
{
    testsupport::TempAppFolder folder;
    // The text table is a process-wide object; dropping it keeps a language set earlier from
    // changing the Chinese texts expected below.
    CTextRes::DestroyInstance();
    auto s = env.AddSymbol(7, u"XAUUSD", u"101", u"XAUUSD", 2);
    s->PipsRatio = 10;
    s->StopLevel = 55;
    s->Contract = 100;
    s->MinVolume = 0.01;
    s->MaxVolume = 50;
    s->VolumeStep = 0.01;
    s->BuyRate = -1.5;
    s->SellRate = 0.25;
    s->ThreeDaySwapDay = 3;
    s->strBaseCurrency_ = u"XAU";
    s->strProfitCurrency_ = u"USD";
    s->MarginCurrency = u"USD";
    s->marginInitial = 1000;
    s->holidayMarginHedged = 50;
    s->endtime = 1800000000; // only an end: no "endTime"
    AddProduct(s);
    env.serverTime = kMonday10h;
    OpenAllWeek(7, 700);
    env.AddDict("101", u"XAUUSD");

    std::string json;
    // An unknown product code fails and leaves the output empty.
    EXPECT_FALSE(BuildContractSpecJson(TradeCodeStringToInt("999"), json));
    EXPECT_TRUE(json.empty());
    ASSERT_TRUE(BuildContractSpecJson(TradeCodeStringToInt("101"), json));
    Json::Value v;
    Json::Reader reader;
    ASSERT_TRUE(reader.parse(json, v)) << json;
    EXPECT_EQ(v["symbolID"].asUInt(), 7u);
    // Stop level 55 divided by the pip ratio 10.
    EXPECT_EQ(v["minSLRange"].asString(), "5.5点");
    EXPECT_EQ(v["contractSize"].asString(), "100.00");
    EXPECT_EQ(v["baseCurrency"].asString(), "XAU");
    EXPECT_EQ(v["buyRate"].asString(), "-1.50%");
    EXPECT_EQ(v["saleRate"].asString(), "0.25%");
    EXPECT_EQ(v["threeDayInterest"].asString(), "周三");
    EXPECT_EQ(v["tradeStatus"].asString(), "可交易");
    EXPECT_EQ(v["marginInitial"].asUInt(), 1000u);
    EXPECT_EQ(v["holidayMarginHedged"].asInt(), 50);
    EXPECT_TRUE(v["useLevelMargin"].asBool());
    EXPECT_EQ(v["showEndTime"].asInt(), 1);
    EXPECT_FALSE(v.isMember("endTime"));
    EXPECT_EQ(v["pointDiff"].asString(), CTextRes::GetInstance()->LoadStringW(63387, 1).ToUtf8());
    EXPECT_FALSE(v["tradeLicense"].asString().empty());
    ASSERT_EQ(v["tradeTime"].size(), 7u);
    EXPECT_EQ(v["tradeTime"][3].asString(), "00:00-24:00. ");
    // Styled form: one member per line, three-blank indent, keys sorted.
    EXPECT_EQ(json.rfind("{\n   \"baseCurrency\" : \"XAU\",\n", 0), 0u) << json.substr(0, 80);

    // Dictionary kinds 4 and 5 have no currencies; a dated contract with
    // both validity ends shows its end; an unknown swap day is empty; a
    // symbol without a pip ratio counts points.
    env.dict[TradeCodeStringToInt("101")].nKind = 4;
    // The builder sees these edits without another AddProduct, because the store holds the same
    // object.
    s->starttime = kMonday10h - 10;
    s->endtime = kMonday10h + 10;
    s->type = 2;
    s->ThreeDaySwapDay = 9;
    s->PipsRatio = 0;
    s->Spread = 3;
    ASSERT_TRUE(BuildContractSpecJson(TradeCodeStringToInt("101"), json));
    ASSERT_TRUE(reader.parse(json, v));
    EXPECT_EQ(v["baseCurrency"].asString(), "");
    EXPECT_EQ(v["endTime"].asString(), "T1797242410");
    EXPECT_EQ(v["threeDayInterest"].asString(), "");
    EXPECT_EQ(v["minSLRange"].asString(), "55点");
    EXPECT_EQ(v["interestType"].asString(), CTextRes::GetInstance()->LoadStringW(63375, 1).ToUtf8());
    EXPECT_EQ(v["pointDiff"].asString(), CTextRes::GetInstance()->LoadStringW(63500, 1).ToUtf8());
    // One second past the end time set above.
    env.serverTime = kMonday10h + 11;
    ASSERT_TRUE(BuildContractSpecJson(TradeCodeStringToInt("101"), json));
    ASSERT_TRUE(reader.parse(json, v));
    EXPECT_EQ(v["tradeStatus"].asString(), "产品逾期");

    // In English the point count and the swap day are English words.
    s->ThreeDaySwapDay = 3;
    CTextRes::GetInstance()->SetLangType(2);
    ASSERT_TRUE(BuildContractSpecJson(TradeCodeStringToInt("101"), json));
    ASSERT_TRUE(reader.parse(json, v));
    EXPECT_EQ(v["minSLRange"].asString(), "55 points");
    EXPECT_EQ(v["threeDayInterest"].asString(), "Wed");
    // Otherwise English would stay set for the tests that follow.
    CTextRes::DestroyInstance();
}
