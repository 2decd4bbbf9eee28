// The market-data side of the widgets' services: the keyboard wizard's search
// over the real dictionary and formula list, and the chart's volume texts.
#include "marketdata/WidgetServices.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "formula/FormulaRecord.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "widgets/ChartValueFormat.h"
#include "widgets/KBWizard.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The copies leave out the terminator; the zeroed record supplies it, so each text must be shorter
// than its field. The symbol also serves as the English name.
tagDictRecord Record(const char16_t* symbol, const char16_t* nameGB)
{
    tagDictRecord r{};
    std::memcpy(r.szSymbol, symbol, std::char_traits<char16_t>::length(symbol) * 2);
    std::memcpy(r.szNameGB, nameGB, std::char_traits<char16_t>::length(nameGB) * 2);
    std::memcpy(r.szNameEn, symbol, std::char_traits<char16_t>::length(symbol) * 2);
    r.nDigits = 2;
    return r;
}

// Stands in for the wizard's parent window and notes the item data of each choice. The wizard
// pointer must be set before a choice can arrive, as the handler reads the selection through it.
class Host : public CWnd
{
public:
    CKBWizard* wizard = nullptr;
    std::vector<intptr_t> chosen;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_KBWIZARD_CHOSEN) chosen.push_back(wizard->GetSelectedItemData());
        return CWnd::WindowProc(m, w, l);
    }
};

class WidgetServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = g_nLanguage;
        g_nLanguage = LANG_GB;
        data = CData::GetInstance();
        // Only the products and the formula below: another test's leave none.
        data->Clear();
        // The ids rise in the order of saving, and the wizard test gets them back as item data.
        data->m_dict.SaveDictItem(0x101, Record(u"XAUUSD", u"伦敦金"));
        data->m_dict.SaveDictItem(0x102, Record(u"XAGUSD", u"伦敦银"));
        data->m_dict.SaveDictItem(0x103, Record(u"EURUSD", u"欧元美元"));
        data->m_dict.SaveDictItem(0x104, Record(u"600", u"黄金600"));
        // Runs after the four products are saved, so that they are there for the language to be
        // applied to.
        data->m_dict.ApplyLanguage(LANG_GB);
        auto f = std::make_unique<CFormularContent>();
        f->m_name = u"LDX";
        f->m_description = u"LDX text";
        data->m_kline.ReplaceFormula(std::move(f));
        CConfig::GetInstance()->m_hotKeys.clear();
        // From here on the wizard's search and the chart's volume texts reach the market data;
        // TearDown unhooks both before it clears the data.
        RegisterMarketDataWidgetServices();
    }
    void TearDown() override
    {
        SetKBWizardSearch(nullptr);
        SetChartVolumeFormatters(nullptr, nullptr);
        data->Clear();
        g_nLanguage = saved;
    }
    // Asks the registered search, as a widget would, and keeps its order, so the comparisons in
    // the tests check the order of the results too.
    std::vector<std::string> Symbols(const CString& text)
    {
        std::vector<tagKBWizardProduct> out;
        GetKBWizardSearch()->SearchProducts(text, out);
        std::vector<std::string> s;
        for (const auto& p : out) s.push_back(p.strSymbol.ToUtf8());
        return s;
    }
    testsupport::TempAppFolder folder;
    CData* data = nullptr;
    int saved = 0;
};

TEST_F(WidgetServices, ProductSearchByCodeNameAndPinyinKeepsEveryProduct)
{
    EXPECT_EQ(Symbols(u"LD"), (std::vector<std::string>{"XAUUSD", "XAGUSD"})); // 伦敦 by pinyin initials
    // The text may stand anywhere in the symbol: all three have it at the end.
    EXPECT_EQ(Symbols(u"USD"), (std::vector<std::string>{"XAUUSD", "XAGUSD", "EURUSD"}));
    EXPECT_EQ(Symbols(u"美元"), (std::vector<std::string>{"EURUSD"}));
    // Ordered by the symbols' numeric values: 600 after the zeros.
    EXPECT_EQ(Symbols(u"HJ"), (std::vector<std::string>{"600"}));
    std::vector<std::pair<CString, CString>> formulas;
    GetKBWizardSearch()->SearchFormulas(u"LD", formulas);
    ASSERT_EQ(formulas.size(), 1u);
    EXPECT_EQ(formulas[0].second, CString(u"LDX text"));
}

TEST_F(WidgetServices, WizardFindsByPinyinAndPostsTheChosenProduct)
{
    Host host;
    ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, 200, 300), u"", true));
    CKBWizard wizard;
    ASSERT_TRUE(wizard.Create(CRect(0, 0, 200, 300), &host));
    host.wizard = &wizard;
    // The first letter is set as text and the second typed into the edit, so the search for "ld"
    // has to come from the typed character.
    wizard.SetInputText(u"l");
    wizard.m_edit.SendMessage(WM_CHAR, 'd', 1);
    ASSERT_EQ(wizard.m_list.GetItemCount(), 3); // the formula, then two products
    EXPECT_EQ(wizard.GetSelectedItemKind(), 0);
    // The selection starts on the formula, so two steps down pass XAUUSD and end on XAGUSD, whose
    // id is 0x102.
    wizard.m_edit.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    wizard.m_edit.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    wizard.m_edit.SendMessage(WM_KEYDOWN, VK_RETURN, 1);
    // Comparing the whole list also demands that Enter reports the choice exactly once.
    EXPECT_EQ(host.chosen, std::vector<intptr_t>{0x102});
}

TEST_F(WidgetServices, ChartVolumeTextsComeFromTheMarketFormatters)
{
    CString want;
    FormatVolume(want, 2500000.0f);
    // The expected text comes from the formatter itself, so this checks which formatter is chosen,
    // not its wording: -3 leads to the plain volume, -2 to the signed one.
    EXPECT_EQ(FormatChartValue(-3, 2500000.0f, 2), want);
    FormatSignedVolume(want, -2500000.0f);
    EXPECT_EQ(FormatChartValue(-2, -2500000.0f, 2), want);
}

} // namespace
