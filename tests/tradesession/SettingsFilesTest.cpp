#include "FakeTradeEnvironment.h"
#include "marketdata/TradeStoreLink.h"
#include "support/TestSupport.h"
#include "win/Profile.h"
#include "tradesession/TradeSettingFiles.h"
#include "tradesession/TradeSettings.h"

#include <functional>
#include <memory>
#include <vector>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A product as the trade store lists it: source and trade name alike, the
// volume limits of its symbol record.
tagTradeProduct LotsProduct(const std::string& name, double minimum = 0.01, double maximum = 100.0)
{
    tagTradeProduct p;
    p.strSourceName = p.strTradeName = name;
    p.pSymbol = std::make_shared<RAVN5_DATA_SYMBOL>();
    p.pSymbol->MinVolume = minimum;
    p.pSymbol->MaxVolume = maximum;
    p.dDefaultLots = minimum;
    return p;
}

} // namespace

TEST(TradeSettingFiles, AccountFolderNameCheck)
{
    struct Case
    {
        const char16_t* name;
        bool safe;
    } cases[] = {
        {u"trader01", true}, {u"86-13800000000", true},
        {u"张三", true},     {u"a.b", true},
        {u"", false},        {u".", false},
        {u"..", false},      {u"../x", false},
        {u"a..b", false},    {u"a/b", false},
        {u"a\\b", false},    {u"C:x", false},
        {u"a\tb", false},    {u"a\nb", false},
        {u"a\x7f", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSafeAccountFolderName(c.name), c.safe) << CString(c.name).ToUtf8();
    EXPECT_TRUE(IsSafeAccountFolderName(CString(u'x', 64)));
    EXPECT_FALSE(IsSafeAccountFolderName(CString(u'x', 65)));
}

TEST_F(TradeStoreTest, TradeSettingsRoundTrip)
{
    testsupport::TempAppFolder folder;
    const std::string file = folder.file("UserData/trader01/TradeSetting.ini");
    CTradeSettings* ts = CTradeSettings::GetInstance();
    // A missing file is written with the defaults.
    EXPECT_FALSE(ts->Load());
    EXPECT_EQ(ts->GetTradeMode(), 0);
    EXPECT_NE(testsupport::ReadFile(file).find("TradeMode=0"), std::string::npos);

    // Values out of range are refused and change nothing.
    EXPECT_FALSE(ts->SetTradeMode(3));
    EXPECT_FALSE(ts->SetCloseMode(-1));
    EXPECT_FALSE(ts->SetFixedLots(true, 0));
    const tagTradeProduct gold = LotsProduct("XAUUSD"), euro = LotsProduct("EURUSD");
    EXPECT_FALSE(ts->RememberLots(gold, -1));
    EXPECT_EQ(ts->GetTradeMode(), 0);
    EXPECT_FALSE(ts->IsFixedLots());

    ASSERT_TRUE(ts->SetTradeMode(1));
    ASSERT_TRUE(ts->SetCloseMode(2));
    ASSERT_TRUE(ts->SetFixedLots(true, 0.126));
    ASSERT_TRUE(ts->RememberLots(gold, 3));
    // Lots set for a product in the board hold for the login only: the file
    // keeps the accepted order's.
    ASSERT_TRUE(ts->SetProductLots("EURUSD", 0.7));
    EXPECT_DOUBLE_EQ(ts->GetLastLots("EURUSD"), 0.7);
    EXPECT_FALSE(ts->SetProductLots("EURUSD", 0));
    const std::string text = testsupport::ReadFile(file);
    EXPECT_NE(text.find("ConstVol=0.13"), std::string::npos) << text;
    EXPECT_NE(text.find("LastVol=3.00"), std::string::npos) << text;

    // A new process reads back what the last one wrote; the lots set in the
    // board were of the last login only, the accepted order's are the
    // product's own (and no other product's) after the restart.
    CTradeSettings::DestroyInstance();
    ts = CTradeSettings::GetInstance();
    EXPECT_TRUE(ts->Load());
    EXPECT_EQ(ts->GetTradeMode(), 1);
    EXPECT_EQ(ts->GetCloseMode(), 2);
    EXPECT_TRUE(ts->IsFixedLots());
    EXPECT_DOUBLE_EQ(ts->GetFixedLots(), 0.13);
    EXPECT_DOUBLE_EQ(ts->GetLastVol(), 3.0);
    EXPECT_DOUBLE_EQ(ts->GetLastLots("XAUUSD"), 0.0);
    ASSERT_TRUE(ts->SetFixedLots(false, 0));
    EXPECT_DOUBLE_EQ(ts->LotsToOffer(gold), 3.0);
    EXPECT_DOUBLE_EQ(ts->LotsToOffer(euro), 0.01);
    ts->SetFixedLots(true, 0.13);

    // Garbage in the file: safe defaults, the parsable part of a number.
    testsupport::WriteFile(file, "[TradeSet]\nTradeMode=7\nCloseMode=x\n[VOLSet]\nIsConstVol=5\nConstVol=abc\nLastVol= 1.5kg\n");
    EXPECT_TRUE(ts->Load());
    EXPECT_EQ(ts->GetTradeMode(), 0);
    EXPECT_EQ(ts->GetCloseMode(), 0);
    EXPECT_TRUE(ts->IsFixedLots());
    EXPECT_DOUBLE_EQ(ts->GetFixedLots(), 1.0);
    EXPECT_DOUBLE_EQ(ts->GetLastVol(), 1.5);
}

// Every setter announces its change once to every listener, and only a real
// change; a listener that has gone hears nothing.
TEST_F(TradeStoreTest, TradeSettingsAnnounceEachChangeOnce)
{
    testsupport::TempAppFolder folder;
    CTradeSettings* ts = CTradeSettings::GetInstance();
    ts->Load();
    std::vector<tagTradeSettingChange> heardA, heardB;
    auto a = ts->Listen([&](const tagTradeSettingChange& c) { heardA.push_back(c); });
    auto b = std::make_unique<CTradeSettings::CSubscription>(
        ts->Listen([&](const tagTradeSettingChange& c) { heardB.push_back(c); }));
    struct Case
    {
        std::function<bool()> write;
        ETradeSetting kind;
        int heard; // notices for this write
    } cases[] = {
        {[&] { return ts->SetTradeMode(2); }, TS_TRADE_MODE, 1},
        {[&] { return ts->SetTradeMode(2); }, TS_TRADE_MODE, 0},
        {[&] { return ts->SetCloseMode(1); }, TS_CLOSE_MODE, 1},
        {[&] { return ts->SetFixedLots(true, 0.5); }, TS_FIXED_LOTS, 1},
        {[&] { return ts->SetFixedLots(true, 0.5); }, TS_FIXED_LOTS, 0},
        {[&] { return ts->RememberLots(LotsProduct("XAUUSD"), 0.3); }, TS_LAST_LOTS, 1},
        {[&] { return ts->SetProductLots("XAUUSD", 0.4); }, TS_LAST_LOTS, 1},
        {[&] { return ts->SetProductLots("XAUUSD", 0.4); }, TS_LAST_LOTS, 0},
        {[&] { return ts->SetTradeMode(9); }, TS_TRADE_MODE, 0},
    };
    for (const Case& c : cases) {
        heardA.clear();
        heardB.clear();
        c.write();
        ASSERT_EQ(heardA.size(), size_t(c.heard));
        ASSERT_EQ(heardB.size(), size_t(c.heard));
        if (c.heard) {
            EXPECT_EQ(heardA[0].kind, c.kind);
            EXPECT_EQ(heardA[0].strProduct, c.kind == TS_LAST_LOTS ? std::string("XAUUSD") : std::string());
        }
    }
    b.reset();
    heardA.clear();
    heardB.clear();
    ts->SetTradeMode(0);
    EXPECT_EQ(heardA.size(), 1u);
    EXPECT_TRUE(heardB.empty());
}

TEST_F(TradeStoreTest, OrderInfoDigitsAndLots)
{
    testsupport::TempAppFolder folder;
    const std::string file = folder.file("UserData/trader01/OrderInfo.ini");
    int digits = -9, pips = -9;
    EXPECT_FALSE(LoadSymbolDigits(u"XAUUSD", digits, pips));

    // A product without a trade name has no section to keep its lots in.
    CTradeSettings::GetInstance()->RememberLots(LotsProduct(""), 1.0);
    tagTradeProduct unnamed = LotsProduct("XAUUSD");
    unnamed.strTradeName.clear();
    CTradeSettings::GetInstance()->RememberLots(unnamed, 1.0);
    EXPECT_FALSE(fs::exists(file));
    CTradeSettings::GetInstance()->RememberLots(LotsProduct("XAUUSD"), 1.234);
    EXPECT_NE(testsupport::ReadFile(file).find("Hands=1.23"), std::string::npos);

    RAVN5_DATA_SYMBOL sym;
    sym.Source = u"101";
    sym.Digits = 3;
    sym.PipsRatio = 10;
    sym.LargePipsRatio = 0;
    store->SaveSymbolDigits(sym);
    EXPECT_TRUE(LoadSymbolDigits(u"101", digits, pips));
    EXPECT_EQ(digits, 3);
    EXPECT_EQ(pips, 10);
    sym.LargePipsRatio = 100;
    store->SaveSymbolDigits(sym);
    EXPECT_TRUE(LoadSymbolDigits(u"101", digits, pips));
    EXPECT_EQ(pips, 100);

    testsupport::WriteFile(file, "[EURUSD]\nDigit=5\n");
    EXPECT_FALSE(LoadSymbolDigits(u"EURUSD", digits, pips)); // "Pips" absent
    EXPECT_EQ(digits, 5);

    // The ini digits and pips feed the trade info of a symbol the dictionary
    // does not know.
    testsupport::WriteFile(file, "[AUDCAD]\nDigit=4\nPips=7\n");
    tagSymbolTradeInfo info;
    EXPECT_TRUE(store->GetSymbolTradeInfoByName(info, nullptr, "AUDCAD"));
    EXPECT_EQ(info.nDigits, 4);
    EXPECT_EQ(info.nPipsRatio, 7);
}

TEST_F(TradeStoreTest, UnsafeUserNamesWriteNothing)
{
    testsupport::TempAppFolder folder;
    for (const char16_t* name : {u"../../evil", u"..", u"a/b", u""}) {
        env.userName = name;
        CTradeSettings::GetInstance()->SetTradeMode(1);
        CTradeSettings::GetInstance()->RememberLots(LotsProduct("XAUUSD"), 1.0);
        EXPECT_FALSE(CTradeSettings::GetInstance()->Load());
        int d = 0, p = 0;
        EXPECT_FALSE(LoadSymbolDigits(u"XAUUSD", d, p));
    }
    // Nothing appeared anywhere in or beside the program folder.
    const fs::path root(folder.path());
    EXPECT_FALSE(fs::exists(root / "UserData" / "a"));
    EXPECT_FALSE(fs::exists(root.parent_path() / "evil"));
    EXPECT_FALSE(fs::exists(root / "UserData" / "TradeSetting.ini"));
    EXPECT_FALSE(fs::exists(root / "TradeSetting.ini"));
    EXPECT_FALSE(fs::exists(root / "UserData" / "OrderInfo.ini"));
}

// The lots a product offers in a new process: its own from its last accepted
// order, within its limits; never the size another product last traded.
TEST_F(TradeStoreTest, AProductOffersItsOwnLotsAfterARestart)
{
    testsupport::TempAppFolder folder;
    const std::string file = folder.file("UserData/trader01/OrderInfo.ini");
    CTradeSettings* ts = CTradeSettings::GetInstance();
    ts->Load();
    ASSERT_TRUE(ts->RememberLots(LotsProduct("XAUUSD"), 0.15));
    ASSERT_TRUE(ts->RememberLots(LotsProduct("EURUSD"), 0.4));
    EXPECT_NE(testsupport::ReadFile(file).find("Hands=0.15"), std::string::npos);
    // The last order of all was EURUSD's: the file's other products keep theirs.
    CTradeSettings::DestroyInstance();
    ts = CTradeSettings::GetInstance();
    ts->Load();
    struct Case
    {
        tagTradeProduct product;
        double offered;
    } cases[] = {
        {LotsProduct("XAUUSD"), 0.15},           {LotsProduct("EURUSD"), 0.4},
        {LotsProduct("XAGUSD", 0.1), 0.1}, // never traded: its own default
        {LotsProduct("XAUUSD", 0.2), 0.2}, // its minimum rose since
        {LotsProduct("XAUUSD", 0.01, 0.1), 0.1}, // its maximum fell since
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ts->LotsToOffer(c.product), c.offered) << c.product.strTradeName;

    // Written by hand while the program runs: a size that is no number is
    // not offered.
    testsupport::WriteFile(file, "[XAUUSD]\nHands=abc\n[EURUSD]\nHands=0.30\n");
    InvalidateProfileCache();
    EXPECT_DOUBLE_EQ(ts->LotsToOffer(LotsProduct("XAUUSD")), 0.01);
    EXPECT_DOUBLE_EQ(ts->LotsToOffer(LotsProduct("EURUSD")), 0.3);
    // An order of this login outranks what the file keeps; the fixed lots
    // outrank both.
    ts->SetProductLots("EURUSD", 0.7);
    EXPECT_DOUBLE_EQ(ts->LotsToOffer(LotsProduct("EURUSD")), 0.7);
    ts->SetFixedLots(true, 0.5);
    EXPECT_DOUBLE_EQ(ts->LotsToOffer(LotsProduct("EURUSD")), 0.5);
}
