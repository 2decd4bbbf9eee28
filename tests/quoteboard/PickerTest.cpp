// The product picker (pages, filters on every page, tabs, search, confirm)
// and the keyboard wizard's host (keys, place, hiding, hot-key choice).
#include "BoardTestUtil.h"

#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/HotKeys.h"
#include "quoteboard/DlgKeyAngel.h"
#include "quoteboard/DlgProduct.h"
#include "shell/MessageBoxes.h"
#include "tradesession/FakeTradeEnvironment.h"
#include "tradesession/TradeData.h"
#include "widgets/KBWizardSearch.h"
#include "win/ControlMessages.h"
#include "win/Profile.h"

#include <QImage>
#include <QWidget>

#include <cstdio>

using namespace boardtest;

namespace {

constexpr DWORD kPickFx = 0x080302;
constexpr DWORD kPickMetal = 0x080301;

// Four-character code texts of the big block: "P000" ... "P249".
std::string PickCode(int i)
{
    // Values up to 249 need four characters and the closing zero; snprintf cuts anything longer at
    // the buffer's end.
    char buf[8];
    std::snprintf(buf, sizeof buf, "P%03d", i);
    return buf;
}

// A product of the dictionary and the classification with its company byte;
// offered by the trade data only when traded.
void AddPickProduct(const std::string& code, const CString& symbol, DWORD key, uint8_t company, bool traded)
{
    // The spec below only points into code, symbol and this local name, so all three must live
    // until the last call that uses it.
    const CString name = u"品种" + symbol;
    const tagProductSpec spec{code.c_str(), symbol.GetString(), name.GetString(), key, 2};
    if (traded) {
        AddProduct(spec);
    } else {
        // An untraded product gets its place in the classification but is not handed to the trade
        // data. It still takes up a position on its page, which is what makes the filtering
        // visible.
        CData::GetInstance()->m_fenLei.SaveOneStock(key, symbol, Code(code.c_str()));
    }
    tagDictRecord r = DictRecord(spec);
    // The company byte is set on a record that is saved last, so it is the one in force for traded
    // and untraded products alike.
    r.attr1 = company;
    CData::GetInstance()->m_dict.SaveDictItem(Code(code.c_str()), r);
}

void WriteSelectBlocks(const std::vector<std::pair<int, int>>& blocks)
{
    const CString ini = GetClientIniPath();
    // A null key removes the whole section, so no entry of a longer list survives behind a shorter
    // one.
    WritePrivateProfileStringW(u"SELECTBLOCK", nullptr, nullptr, ini.GetString());
    // The entries count from 1: each block writes blockid, blockshow and blockname with the same
    // number.
    int i = 1;
    for (const auto& [id, show] : blocks) {
        CString k, v;
        k.Format(u"blockid%d", i);
        v.Format(u"%d", id);
        WritePrivateProfileStringW(u"SELECTBLOCK", k.GetString(), v.GetString(), ini.GetString());
        k.Format(u"blockshow%d", i);
        v.Format(u"%d", show);
        WritePrivateProfileStringW(u"SELECTBLOCK", k.GetString(), v.GetString(), ini.GetString());
        k.Format(u"blockname%d", i);
        v.Format(u"B%d", i);
        WritePrivateProfileStringW(u"SELECTBLOCK", k.GetString(), v.GetString(), ini.GetString());
        ++i;
    }
}

// SetUp fills one block with 250 products, enough for three pages of 100 positions, and another
// with two. Open builds the dialog in a given mode; Symbols and Lists then read the rows of the
// page on show. The dialog is the last member and so is destroyed first, before the language and
// the stores.
class PickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RecordBoxes();
        // 250 products; 5 is of another company and 150 is not traded.
        for (int i = 0; i < 250; ++i) {
            CString symbol;
            // Digit symbols: the dictionary's search orders by their value.
            symbol.Format(u"%03d", i);
            // Company 2 gets one product on the first page (5) and one on the last (245), and the
            // untraded 150 lies on the middle one, so each page has exactly one row to filter out.
            AddPickProduct(PickCode(i), symbol, kPickFx, i == 5 || i == 245 ? 2 : 1, i != 150);
        }
        AddPickProduct("GOLD", u"XAUUSD", kPickMetal, 1, true);
        AddPickProduct("SILV", u"XAGUSD", kPickMetal, 1, true);
        WriteSelectBlocks({{int(kPickFx), 1}, {int(kPickMetal), 1}});
    }
    void TearDown() override { SetMessageBoxAnswerHook(nullptr); }

    CDlgProduct& Open(int mode)
    {
        // Replaces and destroys the dialog of an earlier call, so a reference returned before must
        // not be used afterwards.
        m_dlg = std::make_unique<CDlgProduct>();
        // The mode is set before Create, so the dialog already knows it while it builds its tabs
        // and list.
        m_dlg->m_nMode = mode;
        EXPECT_TRUE(m_dlg->Create(IDD_PRODUCT_PICKER));
        return *m_dlg;
    }
    std::vector<CString> Symbols()
    {
        std::vector<CString> out;
        CPickerList& g = m_dlg->GetGrid();
        for (int i = 0; i < g.GetItemCount(); ++i) out.push_back(g.GetItemText(i, 0));
        return out;
    }
    // Numbers are written with three digits as in SetUp, so 5 is looked up as "005" and cannot
    // match "050" or "150".
    static bool Lists(const std::vector<CString>& rows, int i)
    {
        CString name;
        name.Format(u"%03d", i);
        return std::find(rows.begin(), rows.end(), name) != rows.end();
    }

    BoardEnv m_env;
    tagBoardLang m_lang;
    std::unique_ptr<CDlgProduct> m_dlg;
};

TEST_F(PickerTest, EveryPageFiltersAndATabStartsAtItsFirstPage)
{
    CDlgProduct& dlg = Open(2);
    ASSERT_EQ(dlg.GetTabKeys().size(), 2u);
    EXPECT_EQ(dlg.GetCaption(), CString(u"切换品种"));

    std::vector<CString> rows = Symbols();
    EXPECT_EQ(rows.size(), 99u); // 0..99 without the other company's product
    EXPECT_FALSE(Lists(rows, 5));
    EXPECT_TRUE(Lists(rows, 0));
    EXPECT_TRUE(dlg.GetNextButton().IsWindowEnabled());
    EXPECT_FALSE(dlg.GetPrevButton().IsWindowEnabled());

    // The next page keeps the trade check: 150 is not offered.
    dlg.SendMessage(WM_PRODUCT_NEXT, 0, 0);
    rows = Symbols();
    // The offset counts positions before filtering. The first page showed 99 rows, yet the second
    // starts at 100; stepping by rows shown would repeat one product.
    EXPECT_EQ(dlg.GetPageOffset(), 100);
    // Positions 100 to 199 without 150. A filter applied to the first page alone would leave 100
    // rows here.
    EXPECT_EQ(rows.size(), 99u);
    EXPECT_TRUE(Lists(rows, 100));
    EXPECT_FALSE(Lists(rows, 150));

    dlg.SendMessage(WM_PRODUCT_NEXT, 0, 0);
    rows = Symbols();
    EXPECT_EQ(rows.size(), 49u); // 200..249 without 245
    EXPECT_FALSE(Lists(rows, 245));
    EXPECT_FALSE(dlg.GetNextButton().IsWindowEnabled());
    EXPECT_TRUE(dlg.GetPrevButton().IsWindowEnabled());
    dlg.SendMessage(WM_PRODUCT_NEXT, 0, 0); // past the end: nothing
    EXPECT_EQ(dlg.GetPageOffset(), 200);

    dlg.SendMessage(WM_PRODUCT_PREV, 0, 0);
    EXPECT_EQ(dlg.GetPageOffset(), 100);
    EXPECT_TRUE(Lists(Symbols(), 199));

    // The other tab starts at its first row, and so does this one again.
    dlg.SendMessage(WM_PRODUCT_TAB, 1, 0);
    // The first tab was left at offset 100. Carried over, it would lie far behind this block's two
    // products and the list would come up empty.
    EXPECT_EQ(dlg.GetPageOffset(), 0);
    EXPECT_EQ(dlg.GetGrid().GetItemCount(), 2);
    EXPECT_FALSE(dlg.GetNextButton().IsWindowEnabled());
    dlg.SendMessage(WM_PRODUCT_TAB, 0, 0);
    EXPECT_EQ(dlg.GetPageOffset(), 0);
    EXPECT_TRUE(Lists(Symbols(), 0));
}

TEST_F(PickerTest, BlockListEndsAtZeroHidesAndHoldsElevenTabs)
{
    // The second entry is hidden by its show value of 0. The id 0 in the third ends the list, so
    // the fourth is not reached although it asks to be shown. Only the metal block remains.
    WriteSelectBlocks({{int(kPickMetal), 1}, {int(kPickFx), 0}, {0, 1}, {int(kPickFx), 1}});
    EXPECT_EQ(Open(-1).GetTabKeys(), std::vector<DWORD>{kPickMetal});

    std::vector<std::pair<int, int>> many;
    // Fourteen shown entries of two alternating blocks: more than the bar can hold, and repeated
    // keys do not merge into one tab.
    for (int i = 0; i < 14; ++i) many.push_back({int(i % 2 ? kPickFx : kPickMetal), 1});
    WriteSelectBlocks(many);
    CDlgProduct& dlg = Open(-1);
    EXPECT_EQ(dlg.GetTabKeys().size(), size_t(kProductMaxTabs));
    EXPECT_EQ(dlg.GetTabBar().GetTabCount(), kProductMaxTabs);
    // Index 13 exists in the settings but was cut from the bar. The message must be ignored, since
    // using it would read past the tab keys.
    dlg.SendMessage(WM_PRODUCT_TAB, 13, 0); // a tab the bar does not have
    EXPECT_EQ(dlg.GetCurrentTab(), 0);
}

TEST_F(PickerTest, SearchListsTradedProductsOfTheCompanyAndRefusesChinese)
{
    CDlgProduct& dlg = Open(2);
    CWnd* edit = dlg.GetDlgItem(IDC_PRODUCT_SEARCH);
    ASSERT_NE(edit, nullptr);

    edit->SetWindowText(u"外汇");
    dlg.SendMessage(WM_PRODUCT_QUERY, 0, 0);
    ASSERT_EQ(g_boardBoxes.size(), 1u);
    EXPECT_FALSE(g_boardBoxes[0].IsEmpty());
    EXPECT_EQ(g_boardBoxes[0], LoadLangText(4936));
    // A refused search leaves the rows of the page on show in place.
    EXPECT_EQ(dlg.GetGrid().GetItemCount(), 99); // unchanged

    edit->SetWindowText(u"24");
    dlg.SendMessage(WM_PRODUCT_QUERY, 0, 0);
    const std::vector<CString> rows = Symbols();
    // The text may stand anywhere in the symbol. 024, 124 and 224 end in it and 240 to 249 begin
    // with it, 13 in all; 245 falls out for its company, leaving 12.
    EXPECT_EQ(rows.size(), 12u); // 024, 124, 224, 240..249 without 245
    EXPECT_TRUE(Lists(rows, 124));
    EXPECT_TRUE(Lists(rows, 240));
    EXPECT_FALSE(Lists(rows, 245)); // another company
    for (const CString& r : rows) EXPECT_GE(r.Find(u"24"), 0) << r.ToUtf8();
    // All matches are on show, so there is nothing to page to in either direction.
    EXPECT_FALSE(dlg.GetNextButton().IsWindowEnabled());
    EXPECT_FALSE(dlg.GetPrevButton().IsWindowEnabled());

    // An empty text ends the search and brings back the tab's first page with its 99 rows.
    edit->SetWindowText(u"");
    dlg.SendMessage(WM_PRODUCT_QUERY, 0, 0);
    EXPECT_EQ(dlg.GetGrid().GetItemCount(), 99);
}

TEST_F(PickerTest, ConfirmNeedsARowExceptAsCodeTable)
{
    CDlgProduct& dlg = Open(3);
    // No row is selected yet, so OK shows its message and the dialog stays open without a result.
    dlg.SendMessage(WM_PRODUCT_OK, 0, 0);
    ASSERT_EQ(g_boardBoxes.size(), 1u);
    EXPECT_EQ(g_boardBoxes[0], LoadLangText(4937));
    EXPECT_EQ(dlg.GetResult(), nullptr);
    EXPECT_TRUE(dlg.IsWindowVisible());

    // The first rows are 000, 001 and 002, so index 2 is P002; the filtered 005 comes later and
    // does not shift it.
    dlg.GetGrid().SelectItem(2);
    dlg.SendMessage(WM_PRODUCT_OK, 0, 0);
    ASSERT_NE(dlg.GetResult(), nullptr);
    EXPECT_EQ(dlg.GetResult()->nCodeId, Code("P002"));
    EXPECT_EQ(dlg.GetResult()->ClassKey(), kPickFx);
    EXPECT_EQ(dlg.GetModalResult(), IDOK);

    // As a code table a double click chooses nothing and OK just closes.
    CDlgProduct& table = Open(-1);
    // Open has destroyed the first dialog, so dlg must not be used from here on. A row is selected
    // to show that the missing result comes from the mode and not from an empty selection.
    table.GetGrid().SelectItem(1);
    // Builds by hand the notification a double click on the list sends to its parent.
    NMHDR hdr{table.GetGrid().GetSafeHwnd(), IDC_PRODUCT_GRID, NM_DBLCLK};
    table.SendMessage(WM_NOTIFY, IDC_PRODUCT_GRID, LPARAM(&hdr));
    EXPECT_TRUE(table.IsWindowVisible());
    table.SendMessage(WM_PRODUCT_OK, 0, 0);
    EXPECT_EQ(table.GetModalResult(), IDOK);
    // The return value is IDOK as in the other modes, so callers have to look at the result to
    // know whether a product was chosen.
    EXPECT_EQ(table.GetResult(), nullptr);
}

TEST_F(PickerTest, PaintsTheSkinBackgroundAndFramesTheList)
{
    CDlgProduct& dlg = Open(-1);
    dlg.Invalidate();
    // The condition is never true, so this waits out its 50 ms before the picture is taken.
    testsupport::WaitUntil([] { return false; }, 50);
    const QImage img = dlg.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A COLORREF keeps red in its lowest byte while qRgb takes red first: 0x0000FF becomes
    // qRgb(255, 0, 0). The grab is converted to RGB32 so that its alpha is full, as in qRgb.
    auto rgb = [](COLORREF c) { return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); };
    CColorManager* colours = CColorManager::GetInstance();
    EXPECT_EQ(img.pixel(3, 3), rgb(colours->GetColor(42)));
    EXPECT_EQ(img.pixel(10, 60), rgb(colours->GetColor(160))); // left edge of the frame
}

TEST(KeyAngelKeys, LettersAndDigitsWithoutModifiers)
{
    struct tagCase
    {
        UINT vk;
        bool ctrl, alt, shift, numLock;
        char16_t expected;
    };
    // Letters come out as capitals with or without Shift, but Ctrl or Alt leaves the key to other
    // commands. Shift with 7 types a sign, not a digit, so it gives 0. 0x63 is the 3 of the number
    // pad and counts only while Num Lock is on.
    const tagCase cases[] = {
        {'X', false, false, false, false, u'X'}, {'X', false, false, true, false, u'X'},
        {'X', true, false, false, false, 0},     {'X', false, true, false, false, 0},
        {'7', false, false, false, false, u'7'}, {'7', false, false, true, false, 0},
        {0x63, false, false, false, true, u'3'}, {0x63, false, false, false, false, 0},
        {0x70, false, false, false, false, 0}, // F1
    };
    for (const tagCase& c : cases)
        EXPECT_EQ(KeyWizardCharFor(c.vk, c.ctrl, c.alt, c.shift, c.numLock), c.expected) << c.vk;
}

TEST(KeyAngelHost, ShowsAtTheLowerRightHidesAndRunsHotKeys)
{
    testsupport::TempAppFolder app;
    GridHost main(800, 600);
    CDLGKeyAngel* host = CDLGKeyAngel::CreateInstance(&main);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(CDLGKeyAngel::CreateInstance(&main), host); // one per process
    EXPECT_FALSE(host->IsWindowVisible());

    host->ShowKeyWizard(u'X');
    EXPECT_TRUE(host->IsWindowVisible());
    CRect rc;
    host->GetWindowRect(&rc);
    CRect client;
    main.GetClientRect(&client);
    // Left plus width equals the client's width, and the same holds for top and height, so the
    // host sits flush in the lower right corner.
    EXPECT_EQ(rc.left, client.Width() - kKeyAngelWidth);
    EXPECT_EQ(rc.top, client.Height() - kKeyAngelHeight);
    EXPECT_EQ(rc.Width(), kKeyAngelWidth);
    EXPECT_EQ(rc.Height(), kKeyAngelHeight);
    // The key that opened the wizard must not be lost: it becomes the first character of the
    // search text.
    EXPECT_EQ(host->GetWizard().m_edit.GetText(), CString(u"X"));

    host->SendMessage(WM_KEY_ANGEL_ACTIVATE, 0, 0);
    EXPECT_FALSE(host->IsWindowVisible());
    // The key pre-translation: F1 shows nothing, a letter shows the host.
    EXPECT_FALSE(OfferKeyToWizard(0x70, true));
    EXPECT_FALSE(host->IsWindowVisible());
    // True tells the caller that the key has been used up; for F1 the answer was false and the key
    // goes on its usual way.
    EXPECT_TRUE(OfferKeyToWizard('B', true));
    EXPECT_TRUE(host->IsWindowVisible());
    EXPECT_EQ(host->GetWizard().m_edit.GetText(), CString(u"B"));
    host->SendMessage(WM_KEY_ANGEL_ACTIVATE, 0, 0);

    // A hot-key row runs its command through the dispatcher, and the host
    // that carried it out is gone; a product choice without an active view
    // builds nothing.
    auto key = std::make_unique<tagHotKeyItem>();
    key->nId = 61;
    SetHotKeyText(key->szKey, 40, u"61+Enter");
    // The configuration takes over the item and key is empty afterwards, so its fields are filled
    // in before.
    CConfig::GetInstance()->m_hotKeys.push_back(std::move(key));
    int ran = 0;
    CDLGKeyAngel::SetHotKeyDispatcher([&](int command) { ran = command; });
    host->ShowKeyWizard(u'6');
    // The text 61 finds the row through the hot key's "61+Enter". The checks that follow make sure
    // that there is a row and that it is of the hot-key kind, -1, before the choice is sent.
    host->GetWizard().SetInputText(u"61");
    ASSERT_TRUE(host->IsWindowVisible());
    ASSERT_GT(host->GetWizard().m_list.GetItemCount(), 0);
    host->GetWizard().m_list.SelectRow(0);
    ASSERT_EQ(host->GetWizard().GetSelectedItemKind(), -1);
    host->SendMessage(WM_KEY_WIZARD_CHOICE, 0, 0);
    EXPECT_EQ(ran, 61);
    EXPECT_FALSE(host->IsWindowVisible()) << "the host stayed open after its choice";
    // The dispatcher writes to the local ran by reference, so it is taken out before the test
    // returns. The host is then destroyed while its parent window still exists.
    CDLGKeyAngel::SetHotKeyDispatcher(nullptr);
    CDLGKeyAngel::DestroyInstance();
}

} // namespace

// The key wizard asks the trade store whether a product may be traded: a
// product without a trade product of its own is left out of the list.
TEST(KeyWizardTrade, TheTradeStoreAnswersTheWizardsQuestion)
{
    FakeTradeEnvironment env;
    SetTradeEnvironment(&env);
    // Drops a store left by an earlier test, so the one created next starts empty and works with
    // the environment just set.
    CTradeData::DestroyInstance();
    // Both products are in the dictionary, but only GOLD gets a symbol and a trade product, so any
    // difference in the answers comes from the trade store.
    env.AddDict("9A1", u"GOLD");
    env.AddDict("9A2", u"SILVER");
    auto gold = env.AddSymbol(7, u"GOLD", u"9A1", u"Gold");
    CTradeData::GetInstance()->AddProductFromSymbol(*gold);
    // Installing the wizard also registers the query that is fetched on the next line.
    InstallKeyWizard();
    const KBWizardTradeQuery query = GetKBWizardTradeQuery();
    ASSERT_NE(query, nullptr);
    bool tradable = false;
    EXPECT_TRUE(query("GOLD", tradable));
    EXPECT_TRUE(tradable);
    // The return value says that the question could be answered, and tradable holds the answer. It
    // is still true from GOLD here, so the false below shows that the query writes it in both
    // cases.
    EXPECT_TRUE(query("SILVER", tradable));
    EXPECT_FALSE(tradable);
    // Taken down in the order of dependence: the query that asks the store, then the store, then
    // the environment, which is a local and ends with this function.
    SetKBWizardTradeQuery(nullptr);
    CTradeData::DestroyInstance();
    SetTradeEnvironment(nullptr);
}
