/*
 * Tests the keyboard wizard against a fixed search, a fixed trade table and a host window that
 * records what was chosen. Text set or typed into the wizard goes to FakeSearch, products are
 * screened by TradeQuery, and the rows left are read back from the list. A choice reaches Host as
 * WM_KBWIZARD_CHOSEN, and Host asks the wizard for the details inside that message. The search and
 * the trade query are installed globally, so the fixture sets them for each test and takes them
 * out again.
 */
#include "widgets/KBWizard.h"
#include "widgets/KBWizardSearch.h"
#include "core/Config.h"
#include "support/TestSupport.h"
#include "WidgetTestUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace widgettest;

namespace {

// A search with fixed answers: products by code and a few formulas.
class FakeSearch : public IKBWizardSearch
{
public:
    std::vector<std::pair<CString, CString>> formulas;
    std::vector<tagKBWizardProduct> products;
    void SearchFormulas(const CString& text, std::vector<std::pair<CString, CString>>& out) override
    {
        out.clear();
        for (const auto& f : formulas)
            if (f.first.Find(text.GetString()) >= 0) out.push_back(f);
    }
    void SearchProducts(const CString& text, std::vector<tagKBWizardProduct>& out) override
    {
        out.clear();
        for (const auto& p : products)
            if (p.strSymbol.Find(text.GetString()) >= 0) out.push_back(p);
    }
};

// Global because TradeQuery is handed over as a plain function pointer and can't carry a table of
// its own; SetUp empties it between tests.
std::map<std::string, std::pair<bool, bool>> g_trade; // symbol -> (answers, tradable)
// A symbol without an entry returns false and leaves tradable untouched, which stands for a trade
// side that doesn't know it.
bool TradeQuery(const std::string& symbol, bool& tradable)
{
    const auto it = g_trade.find(symbol);
    if (it == g_trade.end()) return false;
    tradable = it->second.second;
    return it->second.first;
}

class Host : public CWnd
{
public:
    int chosen = 0;
    // Starts at -2, as data does: a wizard without rows reports -1 and 0, so a test can tell that
    // from no message at all.
    int kind = -2;
    intptr_t data = -2;
    CString text;
    class CKBWizard* wizard = nullptr;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_KBWIZARD_CHOSEN && wizard) {
            ++chosen;
            kind = wizard->GetSelectedItemKind();
            data = wizard->GetSelectedItemData();
            text = wizard->GetSelectedItemText();
        }
        return CWnd::WindowProc(m, w, l);
    }
};

class WizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The configuration is a singleton, so hot keys left by an earlier test would otherwise
        // add rows here.
        CConfig::GetInstance()->m_hotKeys.clear();
        CConfig::GetInstance()->AddHotKeyIfMissing(9001, u"61+ENTER");
        search.formulas = {{u"MA", u"moving average"}, {u"MACD", u"convergence"}, {u"VOL", u"volume"}};
        search.products = {{u"600", u"Gold 600", 0x1001}, {u"601", u"Silver", 0x1002}, {u"60", u"Oil", 0x1003}};
        SetKBWizardSearch(&search);
        SetKBWizardTradeQuery(&TradeQuery);
        g_trade.clear();
        ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, 200, 300), u"", true));
        ASSERT_TRUE(wizard.Create(CRect(0, 0, 200, 300), &host));
        host.wizard = &wizard;
    }
    void TearDown() override
    {
        // search is a member of the fixture and dies with it, so the pointer must be gone first.
        SetKBWizardSearch(nullptr);
        SetKBWizardTradeQuery(nullptr);
    }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int i = 0; i < wizard.m_list.GetItemCount(); ++i) rows.push_back(wizard.m_list.GetRow(i).text[0].ToUtf8());
        return rows;
    }
    void Key(UINT vk) { wizard.m_edit.SendMessage(WM_KEYDOWN, vk, 1); }
    testsupport::TempAppFolder folder;
    FakeSearch search;
    // Declared before wizard, so that the child window is destroyed before its parent.
    Host host;
    CKBWizard wizard;
};

TEST_F(WizardTest, ListsHotKeysFormulasAndTradableProductsAndSelectsAnExactSymbol)
{
    g_trade["601"] = {true, false}; // known and not tradable: left out
    g_trade["600"] = {true, true}; // tradable
    // "60": unknown to the trade side (the query answers false): listed
    wizard.SetInputText(u"6");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"61+ENTER", "600", "60"}));
    EXPECT_EQ(wizard.m_list.GetSelected(), 0);
    // Makes the text "60": the hot key "61+ENTER" no longer matches, and 601 is still left out as
    // not tradable.
    wizard.m_edit.SendMessage(WM_CHAR, '0', 1);
    // "60" exactly is a product's symbol: its row is selected although others come first.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"600", "60"}));
    EXPECT_EQ(wizard.m_list.GetSelected(), 1);
    Key(VK_RETURN);
    EXPECT_EQ(host.chosen, 1);
    EXPECT_EQ(host.kind, 1);
    EXPECT_EQ(host.data, 0x1003);
    // A product is reported by its data; the text is filled for formulas, as the next test shows.
    EXPECT_TRUE(host.text.IsEmpty());
}

TEST_F(WizardTest, ArrowKeysWrapAndFormulasReportTheirName)
{
    wizard.SetInputText(u"MA");
    ASSERT_EQ(Rows(), (std::vector<std::string>{"MA", "MACD"}));
    EXPECT_EQ(wizard.m_list.GetSelected(), 0);
    Key(VK_UP);
    EXPECT_EQ(wizard.m_list.GetSelected(), 1);
    Key(VK_DOWN);
    EXPECT_EQ(wizard.m_list.GetSelected(), 0);
    EXPECT_EQ(wizard.GetSelectedItemKind(), 0);
    EXPECT_EQ(wizard.GetSelectedItemText(), CString(u"MA"));
    // A double click hides the host and notifies it.
    const LPARAM at = MAKELPARAM(5, wizard.m_list.RowHeight() + 4); // row 1
    wizard.m_list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    wizard.m_list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    EXPECT_EQ(host.chosen, 1);
    EXPECT_EQ(host.text, CString(u"MACD"));
    EXPECT_FALSE(host.IsWindowVisible());
}

TEST_F(WizardTest, ColumnWidthLeavesRoomForTheScrollBarFromFourteenResults)
{
    search.products.clear();
    // Symbols "710" to "722", which all contain "7"; the hot key doesn't.
    for (int i = 0; i < 13; ++i)
        search.products.push_back(
            {CString(("7" + std::to_string(10 + i)).c_str()), u"p", static_cast<DWORD>(0x2000 + i)});
    wizard.SetInputText(u"7");
    EXPECT_EQ(wizard.m_list.GetItemCount(), 13);
    EXPECT_EQ(wizard.m_list.GetColumnWidth(1), 102);
    search.products.push_back({u"799", u"p", 0x3000});
    // No symbol contains "7 ", and going through it gives the second call a changed text, now with
    // 14 matches. The column shrinks from 102 to 86, leaving 16 for the scroll bar.
    wizard.SetInputText(u"7 ");
    wizard.SetInputText(u"7");
    EXPECT_EQ(wizard.m_list.GetColumnWidth(1), 86);
}

TEST_F(WizardTest, EmptyTextHidesTheHostAndEnterWithoutRowsStillNotifies)
{
    wizard.SetInputText(u"ZZZ");
    EXPECT_EQ(wizard.m_list.GetItemCount(), 0);
    Key(VK_RETURN);
    EXPECT_EQ(host.chosen, 1);
    EXPECT_EQ(host.kind, -1);
    EXPECT_EQ(host.data, 0);
    EXPECT_TRUE(host.text.IsEmpty());
    EXPECT_TRUE(host.IsWindowVisible());
    for (int i = 0; i < 3; ++i) wizard.m_edit.SendMessage(WM_CHAR, VK_BACK, 1);
    EXPECT_FALSE(host.IsWindowVisible());
}

TEST_F(WizardTest, PaintsRowsInAlternatingColoursAndTheSelectionHighlighted)
{
    // g_trade is empty here, so no product is left out and "6" gives four rows, enough to look at
    // rows 0 to 2.
    wizard.SetInputText(u"6");
    PumpMessages(5);
    const QImage img = Grab(wizard.m_list.GetWidget());
    const int h = wizard.m_list.RowHeight();
    EXPECT_EQ(Pixel(img, 190, h / 2), RGB(51, 153, 255)); // row 0 selected
    EXPECT_EQ(Pixel(img, 190, h + h / 2), COLORREF(0xE3E3E3)); // row 1 odd
    // COLORREF keeps red in the low byte: 0xEEF1E3 is red 0xE3, green 0xF1, blue 0xEE.
    EXPECT_EQ(Pixel(img, 190, 2 * h + h / 2), COLORREF(0xEEF1E3)); // row 2 even
    const QImage frame = Grab(wizard.GetWidget());
    EXPECT_EQ(Pixel(frame, 0, 0), COLORREF(0xB99D7F));
}

} // namespace
