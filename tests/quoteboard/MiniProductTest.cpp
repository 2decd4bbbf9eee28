// The mini product picker: its tabs by account type (and never more than its
// table holds), the chosen list in the block's order, confirming only what
// the user changed, the candidates, and the favourites limit.
#include "BoardTestUtil.h"

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "marketdata/InterfaceSymbol.h"
#include "platform/KDataInterface.h"
#include "platform/TextRes.h"
#include "platform/TradeRecords.h"
#include "quoteboard/MiniProductDlg.h"
#include "shell/MessageBoxes.h"
#include "win/Profile.h"

#include <string>

using namespace boardtest;

namespace {

// The fields are code, symbol, name, block key and decimals. The first three products share one
// block, the next two another, and the last two have a block each, so a tab's content and its
// presence can be checked separately.
const tagProductSpec kPickA = {"XAGU", u"XAGUSD", u"伦敦银", 0x080301, 3};
const tagProductSpec kPickB = {"AUTD", u"AU", u"黄金", 0x080301, 2};
const tagProductSpec kPickC = {"HK50", u"HK50", u"恒指", 0x080301, 1};
const tagProductSpec kPickD = {"EURU", u"EURUSD", u"欧元美元", 0x080302, 5}; // never quoted
const tagProductSpec kPickE = {"GBPU", u"GBPUSD", u"英镑美元", 0x080302, 5};
const tagProductSpec kPickCrypto = {"BTCU", u"BTCUSD", u"比特币", 0x080306, 2};
const tagProductSpec kPickIndex = {"US30", u"US30", u"道指", 0x080305, 1};

// SetUp gives every product a dictionary entry and an open trading symbol, but quotes only four of
// them. Tests set the favourites first and then call Open, which creates the dialog from that
// state. The dialog is declared after env and so is destroyed before it.
class MiniProductTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTextRes::DestroyInstance();
        RecordBoxes();
        for (const tagProductSpec* p : {&kPickA, &kPickB, &kPickC, &kPickD, &kPickE, &kPickCrypto, &kPickIndex})
            Product(*p);
        for (const tagProductSpec* p : {&kPickA, &kPickB, &kPickC, &kPickE}) QuoteOf(*p);
        // Type 1 lets both blocks written on the next line have a tab.
        CConfig::GetInstance()->m_nPrdType = 1;
        Blocks({0x080301, 0x080302});
    }
    void TearDown() override
    {
        // Tests that make their own pickers leave this dialog without a window.
        if (dlg.GetSafeHwnd()) dlg.DestroyWindow();
        SetMessageBoxAnswerHook(nullptr);
        CInterfaceSymbol::GetInstance()->Clear();
        CTextRes::DestroyInstance();
    }
    // Registers the product twice: in the product data and in the trading registry. A candidate
    // must also be open in the registry, so a product added to the first alone would not be
    // offered.
    void Product(const tagProductSpec& p)
    {
        AddProduct(p);
        RAVN5_DATA_SYMBOL sym;
        sym.id = ++m_nextSymbolId;
        sym.Name = p.symbol;
        // The session shows currency pairs with a slash ("EUR/USD"), the
        // dictionary spells the symbol without one.
        const CString symbol(p.symbol);
        // Six characters are split in the middle, so XAGUSD becomes XAG/USD, while HK50 stays as
        // it is. The dialog therefore has to find products although the two spellings differ.
        sym.Text3 = symbol.GetLength() == 6 ? symbol.Left(3) + u"/" + symbol.Mid(3) : symbol;
        sym.Enable = 1;
        sym.uTradeState = 1;
        CInterfaceSymbol::GetInstance()->Add(sym);
    }
    static void QuoteOf(const tagProductSpec& p)
    {
        ASSERT_TRUE(CData::GetInstance()->m_marketData.SaveOneMarket(
            Code(p.code), KRecord(p, 10.0f, 10.0f, 10.1f, 10.0f, true), CMarketData::MODE_PAGE));
    }
    static void Blocks(const std::vector<DWORD>& keys)
    {
        const CString ini = GetClientIniPath();
        // Runs one past the last key and writes 0 there, which ends the list. Without it, a short
        // list would be followed by entries of a longer one written earlier: one key after SetUp's
        // two must turn blockid2 into 0.
        for (size_t k = 1; k <= keys.size() + 1; ++k) {
            const std::u16string n = std::u16string(u"blockid") + CString(std::to_string(k)).GetString();
            const std::u16string v = k <= keys.size() ? CString(std::to_string(keys[k - 1])).GetString() : u"0";
            WritePrivateProfileStringW(u"SELECTBLOCK", n.c_str(), v.c_str(), ini.GetString());
        }
    }
    // Reads the stored favourites, not the dialog's list, so it shows what a confirm has really
    // written.
    static std::vector<int32_t> Block()
    {
        std::vector<int32_t> codes;
        CData::GetInstance()->m_ziXuan.GetBlockCodes(FavouritesBlock(), codes);
        return codes;
    }
    void Open() { ASSERT_TRUE(dlg.Create(IDD_MINI_PRODUCT, nullptr)); }

    BoardEnv env;
    CDlgMiniProduct dlg;
    DWORD m_nextSymbolId = 0;
};

TEST_F(MiniProductTest, TabsFollowTheAccountType)
{
    const std::vector<DWORD> listed = {0x080301, 0x080302, 0x080306, 0x080305};
    // Type 1 keeps all four blocks, type 2 drops 0x080302 and 0x080306, type 4 drops only
    // 0x080306, and type 7 has none. The tabs that remain keep the order of the settings.
    struct Case
    {
        int type;
        std::vector<DWORD> tabs;
    } cases[] = {{1, {0x080301, 0x080302, 0x080306, 0x080305}},
                 {2, {0x080301, 0x080305}},
                 {4, {0x080301, 0x080302, 0x080305}},
                 {7, {}}};
    Blocks(listed);
    for (const Case& c : cases) {
        CConfig::GetInstance()->m_nPrdType = c.type;
        // A new picker for each case, created after the type is set, so no tabs of the previous
        // case remain.
        CDlgMiniProduct picker;
        ASSERT_TRUE(picker.Create(IDD_MINI_PRODUCT, nullptr));
        EXPECT_EQ(std::vector<DWORD>(picker.m_blockKeys, picker.m_blockKeys + picker.m_nBlockCount), c.tabs)
            << "type " << c.type;
        EXPECT_EQ(picker.m_tabs.GetTabCount(), int(c.tabs.size()));
        if (c.tabs.empty()) {
            EXPECT_EQ(picker.m_candidates.GetRowCount(), 1) << "no tab, no candidates";
        }
    }
}

TEST_F(MiniProductTest, MoreBlocksThanTheTableHoldsGetNoTab)
{
    // Three entries more than the table has places. The same key repeats, since only the number of
    // entries matters here.
    Blocks(std::vector<DWORD>(kMiniProductMaxBlocks + 3, 0x080301));
    Open();
    EXPECT_EQ(dlg.m_nBlockCount, kMiniProductMaxBlocks);
    EXPECT_EQ(dlg.m_tabs.GetTabCount(), kMiniProductMaxBlocks);
}

TEST_F(MiniProductTest, ChosenListKeepsTheBlockOrderAndConfirmKeepsWhatItCannotShow)
{
    Favour({&kPickA, &kPickD, &kPickB, &kPickC});
    Open();
    // EURU is second in the block but has no quote, so the list closes the gap and the code is set
    // aside in m_kept.
    EXPECT_EQ(RowCodes(dlg.m_chosenGrid), (std::vector<DWORD>{Code("XAGU"), Code("AUTD"), Code("HK50")}));
    EXPECT_EQ(dlg.m_kept, (std::vector<DWORD>{Code("EURU")})) << "no quote: not shown";
    // Confirming has to weave the code set aside back in between XAGU and AUTD. Writing only the
    // visible rows would delete it from the favourites.
    dlg.SendMessage(WM_MINI_PRODUCT_CONFIRM, 0, 0);
    EXPECT_EQ(Block(),
              (std::vector<int32_t>{int32_t(Code("XAGU")), int32_t(Code("EURU")), int32_t(Code("AUTD")),
                                    int32_t(Code("HK50"))}))
        << "confirming without changes keeps every favourite in its place";
}

TEST_F(MiniProductTest, RemovingAndAddingKeepTheOthersInOrderAndAppend)
{
    Favour({&kPickA, &kPickD, &kPickB, &kPickC});
    Open();
    dlg.RemoveCode(Code("AUTD"));
    // GBPU belongs to the second tab while the first is selected; adding works by code and does
    // not depend on the tab on show.
    dlg.AddCode(Code("GBPU"));
    dlg.AddCode(Code("GBPU")); // twice: once
    EXPECT_EQ(RowCodes(dlg.m_chosenGrid), (std::vector<DWORD>{Code("XAGU"), Code("HK50"), Code("GBPU")}));
    EXPECT_EQ(Block().size(), 4u) << "nothing written before the confirm";
    dlg.OnConfirm();
    // AUTD is gone, EURU keeps its place behind XAGU although it was not on show, and the new GBPU
    // goes to the end.
    EXPECT_EQ(Block(),
              (std::vector<int32_t>{int32_t(Code("XAGU")), int32_t(Code("EURU")), int32_t(Code("HK50")),
                                    int32_t(Code("GBPU"))}));
}

TEST_F(MiniProductTest, CandidatesLeaveOutChosenProductsAcrossTabs)
{
    Favour({&kPickA});
    Open();
    ASSERT_EQ(dlg.m_nBlockCount, 2);
    EXPECT_EQ(RowCodes(dlg.m_candidates), (std::vector<DWORD>{Code("AUTD"), Code("HK50")}));
    dlg.SelectTab(1);
    // EURU has no quote and is offered all the same: the quote decides about the chosen list, not
    // about the candidates.
    EXPECT_EQ(RowCodes(dlg.m_candidates), (std::vector<DWORD>{Code("EURU"), Code("GBPU")}));
    dlg.AddCode(Code("GBPU"));
    EXPECT_EQ(RowCodes(dlg.m_candidates), (std::vector<DWORD>{Code("EURU")}));
    dlg.SelectTab(0);
    EXPECT_EQ(RowCodes(dlg.m_chosenGrid), (std::vector<DWORD>{Code("XAGU"), Code("GBPU")})) << "tabs keep the list";

    // A symbol the trading registry does not open is not offered.
    CInterfaceSymbol::GetInstance()->FindBySymbolName(u"HK50")->uTradeState = 2;
    // The registry was changed without telling the dialog. Going to the other tab and back
    // rebuilds the candidates, which then lack HK50.
    dlg.SelectTab(1);
    dlg.SelectTab(0);
    EXPECT_EQ(RowCodes(dlg.m_candidates), (std::vector<DWORD>{Code("AUTD")}));
}

TEST_F(MiniProductTest, OnlyTheFirstHundredPositionsAreOffered)
{
    std::vector<tagProductSpec> many;
    std::vector<std::string> codes, symbols;
    for (int i = 0; i < 105; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "P%03d", i);
        codes.emplace_back(code);
        symbols.emplace_back(std::string("SYM") + code);
    }
    // The specs hold bare pointers, so both string vectors are filled completely before any c_str
    // is taken. Growing a vector moves its strings and could leave such pointers dangling.
    std::vector<std::u16string> wide;
    for (const std::string& s : symbols) wide.push_back(CString(s).GetString());
    for (int i = 0; i < 105; ++i) Product({codes[size_t(i)].c_str(), wide[size_t(i)].c_str(), u"x", 0x080304, 2});
    Blocks({0x080304});
    Open();
    ASSERT_EQ(dlg.m_nBlockCount, 1);
    // One row is the header. The block holds 105 products, so the limit, not the supply, decides
    // the count.
    EXPECT_EQ(dlg.m_candidates.GetRowCount() - 1, kMiniProductMaxOffered);
}

TEST_F(MiniProductTest, TheTwentyFirstProductIsRefusedWithItsMessage)
{
    Favour({&kPickA});
    Open();
    // Products the list cannot show count as well: they stay in the block.
    dlg.m_kept.assign(19, Code("EURU"));
    dlg.AddCode(Code("AUTD"));
    ASSERT_EQ(g_boardBoxes.size(), 1u);
    EXPECT_EQ(g_boardBoxes[0], CString(u"自选股最多只能添加20个，数量超出")) << g_boardBoxes[0].ToUtf8();
    EXPECT_EQ(RowCodes(dlg.m_chosenGrid), (std::vector<DWORD>{Code("XAGU")}));
    // One fewer kept leaves room for the 20th.
    g_boardBoxes.clear();
    // Now 1 + 18 = 19 are taken, and AUTD becomes the 20th, which is still allowed.
    dlg.m_kept.pop_back();
    dlg.AddCode(Code("AUTD"));
    EXPECT_TRUE(g_boardBoxes.empty());
    EXPECT_EQ(RowCodes(dlg.m_chosenGrid), (std::vector<DWORD>{Code("XAGU"), Code("AUTD")}));
}

} // namespace
