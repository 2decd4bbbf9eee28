#include "FakeTradeEnvironment.h"
#include "support/TestSupport.h"
#include "tradesession/TradeSettingFiles.h"

#include <filesystem>

namespace fs = std::filesystem;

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
    store->m_nTradeMode = 5;
    store->m_dFurtherVol = 3;
    EXPECT_FALSE(store->LoadTradeSetting());
    EXPECT_EQ(store->m_nTradeMode, 0);
    EXPECT_EQ(store->m_dFurtherVol, 0);

    store->m_nTradeMode = 1;
    store->m_nCloseMode = 2;
    store->m_bIsConstVol = 1;
    store->m_dConstVol = 0.126;
    store->m_dLastVol = 3;
    store->SaveTradeSetting();
    const std::string text = testsupport::ReadFile(file);
    EXPECT_NE(text.find("ConstVol=0.13"), std::string::npos) << text;
    EXPECT_NE(text.find("LastVol=3.00"), std::string::npos) << text;

    store->m_nTradeMode = 0;
    store->m_dConstVol = 0;
    EXPECT_TRUE(store->LoadTradeSetting());
    EXPECT_EQ(store->m_nTradeMode, 1);
    EXPECT_EQ(store->m_nCloseMode, 2);
    EXPECT_EQ(store->m_bIsConstVol, 1);
    EXPECT_DOUBLE_EQ(store->m_dConstVol, 0.13);
    EXPECT_DOUBLE_EQ(store->m_dLastVol, 3.0);

    testsupport::WriteFile(file, "[TradeSet]\nTradeMode=x\n[VOLSet]\nIsConstVol=5\nConstVol=abc\nLastVol= 1.5kg\n");
    EXPECT_TRUE(store->LoadTradeSetting());
    EXPECT_EQ(store->m_nTradeMode, 0);
    EXPECT_EQ(store->m_bIsConstVol, 1);
    EXPECT_EQ(store->m_dConstVol, 0);
    EXPECT_DOUBLE_EQ(store->m_dLastVol, 1.5);
}

TEST_F(TradeStoreTest, OrderInfoDigitsAndLots)
{
    testsupport::TempAppFolder folder;
    const std::string file = folder.file("UserData/trader01/OrderInfo.ini");
    int digits = -9, pips = -9;
    EXPECT_FALSE(LoadSymbolDigits(u"XAUUSD", digits, pips));

    SaveSymbolLots(u"", 1.0);
    EXPECT_FALSE(fs::exists(file));
    SaveSymbolLots(u"XAUUSD", 1.234);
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
        store->m_nTradeMode = 1;
        store->SaveTradeSetting();
        SaveSymbolLots(u"XAUUSD", 1.0);
        EXPECT_FALSE(store->LoadTradeSetting());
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
