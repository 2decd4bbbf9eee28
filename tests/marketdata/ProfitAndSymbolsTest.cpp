// Floating profit and currency conversion, the trading-time and holiday
// checks on the trade-server clock, and the trading symbol registry.
#include "HistoryTestSupport.h"

#include "marketdata/InterfaceSymbol.h"
#include "marketdata/ProfitCalc.h"
#include "support/TestSupport.h"
#include "tradesession/TradeData.h"
#include "platform/TradeRecords.h"
#include "tradesession/TradeLinks.h"

#include <gtest/gtest.h>

using namespace historytest;

namespace {

// Puts the shared trade data into a known state for one test: the account currency is USD, which
// the expected amounts below rely on. The store is a singleton, so the destructor removes the
// holidays and trading times and sets the server clock back to 0; otherwise they would carry over
// into later tests.
struct TradeScope
{
    TradeScope()
    {
        InstallTradeSessionLinks();
        RAVN5_GROUP_INFO g;
        g.Currency = u"USD";
        CTradeData::GetInstance()->SetGroup(g);
    }
    ~TradeScope()
    {
        CTradeData::GetInstance()->ClearHolidays();
        CTradeData::GetInstance()->ClearTradeTimes();
        SetServerTime(0);
    }
};

// Builds a product that shares ownership of its symbol, so it can be returned by value. The buy
// price comes before the sell price, and the quote code is fixed at 77.
tagTradeProduct Product(const char16_t* profit, const char16_t* base, double buy, double sell, int digits = 2,
                        DWORD contract = 100)
{
    auto sym = std::make_shared<RAVN5_DATA_SYMBOL>();
    sym->Digits = BYTE(digits);
    sym->Contract = contract;
    sym->strProfitCurrency_ = profit;
    sym->strBaseCurrency_ = base;
    tagTradeProduct p;
    p.pSymbol = sym;
    p.dBuyPrice = buy;
    p.dSellPrice = sell;
    p.nQuoteCodeId = 77;
    return p;
}

} // namespace

TEST(Profit, PositionProfitInTheAccountCurrency)
{
    TradeScope scope;
    const tagTradeProduct gold = Product(u"USD", u"XAU", 1801.70, 1801.50);
    // A buy position closes at the sell price: (1801.50 - 1800.00) * 100 * 1 = 150.
    EXPECT_NEAR(CalcPositionProfit(1, &gold, 1800.00, 1), 150.0, 1e-9);
    // A sell position closes at the buy price.
    EXPECT_NEAR(CalcPositionProfit(2, &gold, 1800.00, 1), -170.0, 1e-9);
    // The plain formula would give 1.50 * 100 * 0.0005 = 0.075, but a volume this small must yield
    // exactly 0.
    EXPECT_EQ(CalcPositionProfit(1, &gold, 1800.00, 0.0005), 0.0);
    // With both prices at 0 there is nothing to close at; the result is 0, not a loss of (0 - 1.0)
    // * 100.
    const tagTradeProduct dead = Product(u"USD", u"XAU", 0, 0);
    EXPECT_EQ(CalcPositionProfit(1, &dead, 1.0, 1), 0.0);
    EXPECT_EQ(CalcPositionProfit(1, nullptr, 1.0, 1), 0.0);

    // A cross whose currency has no dollar pair keeps the amount.
    const tagTradeProduct cross = Product(u"QQQ", u"EUR", 1.2, 1.2);
    EXPECT_EQ(GetProfitCurrencyKind(cross.pSymbol.get()), 3);
    EXPECT_DOUBLE_EQ(ConvertToAccountCurrency(1, &cross, 250.0), 250.0);
    // No quote can convert QQQ, hence code 0, while gold, already in the account currency, gives
    // its own code.
    EXPECT_EQ(GetProfitQuoteCode(&cross), 0u);
    EXPECT_EQ(GetProfitQuoteCode(&gold), 77u);
    // Base currency USD: the amount is divided by the close price.
    const tagTradeProduct jpy = Product(u"JPY", u"USD", 150.00, 150.00);
    EXPECT_NEAR(ConvertToAccountCurrency(1, &jpy, 1500.0), 10.0, 1e-9);
    // The trade store reaches the same rules through the program's environment.
    const CTradeEnvironment env;
    EXPECT_NEAR(env.ConvertToAccountCurrency(1, jpy, 0.0, 0.0, 1500.0), 10.0, 1e-9);
}

TEST(Profit, TradingTimeAndHolidaysOnTheTradeServerClock)
{
    TradeScope scope;
    CTradeData* td = CTradeData::GetInstance();
    RAVN5_TRADETIME_INFO tt;
    tt.ID = 1;
    tt.SymbolID = 9;
    tt.DayOfWeek = 2; // Tuesday
    // Start and end are minutes of the day, here 540 and 900.
    tt.StartTime = 9 * 60;
    tt.EndTime = 15 * 60;
    tt.Enable = 1;
    td->AddOrUpdateTradeTime(&tt);
    // The end minute still counts as trading time: 15:00:30 falls in minute 900, 15:01:00 in
    // minute 901.
    SetServerTime(Utc(2024, 3, 12, 15, 0, 30));
    EXPECT_TRUE(IsInTradingTime(9));
    SetServerTime(Utc(2024, 3, 12, 15, 1, 0));
    EXPECT_FALSE(IsInTradingTime(9));
    EXPECT_FALSE(IsInTradingTime(10));

    RAVN5_HOLIDAY_INFO h;
    h.ID = 1;
    h.Enable = 1;
    h.FromTime = Utc(2024, 3, 12);
    h.ToTime = Utc(2024, 3, 13);
    h.Symbols = u"XAUUSD,XAGUSD";
    td->AddOrUpdateHoliday(&h);
    // The clock still stands at 15:01 on 12 March, inside the holiday.
    EXPECT_TRUE(IsProductOnHoliday(u"XAUUSD"));
    EXPECT_TRUE(IsProductOnHoliday(u"XAGUSD"));
    EXPECT_FALSE(IsProductOnHoliday(u"XAU")) << "a part of a name is not the product";
    // One second past the end of the holiday.
    SetServerTime(Utc(2024, 3, 13, 0, 0, 1));
    EXPECT_FALSE(IsProductOnHoliday(u"XAUUSD"));
    // While the server clock is 0, no holiday applies.
    SetServerTime(0);
    EXPECT_FALSE(IsProductOnHoliday(u"XAUUSD"));

    EXPECT_EQ(GetTextAfterLastSlash(u"a/b/c"), CString(u"c"));
    EXPECT_EQ(GetTextAfterLastSlash(u"abc"), CString(u"abc"));
    EXPECT_EQ(GetTextAfterLastSlash(u"abc/"), CString(u""));
    EXPECT_EQ(GetTextAfterLastSlashA("x/y"), "y");
}

TEST(SymbolRegistry, FindAddUpdateDisable)
{
    CInterfaceSymbol* reg = CInterfaceSymbol::GetInstance();
    // The registry is a singleton, and the count checked at the end needs an empty start.
    reg->Clear();
    RAVN5_DATA_SYMBOL hk;
    hk.id = 5;
    hk.Groupid = 1;
    hk.Name = u"HK388";
    hk.Text3 = u"00388.HK";
    hk.DipName = u"HKEX";
    reg->Add(hk);
    RAVN5_DATA_SYMBOL eur;
    eur.id = 6;
    eur.Groupid = 1;
    eur.Name = u"EURUSD";
    eur.Text3 = u"EURUSD";
    eur.DipName = u"EUR/USD";
    reg->Add(eur);

    // Only DipName holds this text, so the lookup must cover that field as well.
    ASSERT_NE(reg->FindByName(u"HKEX"), nullptr);
    EXPECT_EQ(reg->FindByName(u"HKEX")->id, 5u);
    ASSERT_NE(reg->FindByName(u"EUR/USD"), nullptr);
    EXPECT_EQ(reg->FindByName(u"EUR/USD")->id, 6u);
    EXPECT_EQ(reg->FindByName(u"GBPUSD"), nullptr);

    // Adding an id that is already present leaves the stored record as it was.
    RAVN5_DATA_SYMBOL again = eur;
    again.Name = u"OTHER";
    reg->Add(again);
    EXPECT_EQ(reg->Find(6)->Name, CString(u"EURUSD"));

    // The id differs but Name, Groupid and Text3 match, so the update still reaches record 6,
    // which keeps its id. The new DipName lands in Text3, and the stored DipName stays.
    RAVN5_DATA_SYMBOL upd = eur;
    upd.id = 99;
    upd.Digits = 5;
    upd.DipName = u"Euro";
    reg->Update(upd);
    EXPECT_EQ(reg->Find(6)->id, 6u);
    EXPECT_EQ(reg->Find(6)->Digits, 5);
    EXPECT_EQ(reg->Find(6)->DipName, CString(u"EUR/USD"));
    EXPECT_EQ(reg->Find(6)->Text3, CString(u"Euro"));

    // Disabling sets Enable to 2 and keeps the record; an unknown id adds nothing, so the count
    // stays 2.
    reg->Disable(6);
    EXPECT_EQ(reg->Find(6)->Enable, 2);
    reg->Disable(1234);
    EXPECT_EQ(reg->GetCount(), 2u);
    reg->Clear();
    EXPECT_EQ(reg->GetCount(), 0u);
}
