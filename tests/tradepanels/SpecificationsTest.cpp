// The contract specification dialog: the rows it shows for a fixed product
// document, the margin tiers folded and unfolded, and the rows that depend
// on the product kind and the group's margin mode.
#include "core/LangPublic.h"
#include "grid/GridCell.h"
#include "platform/TextRes.h"
#include "support/TestSupport.h"
#include "tradepanels/DlgSpecifications.h"
#include "tradesession/TradeData.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using testsupport::TempAppFolder;

namespace {

// Checks the specification dialog by feeding it a JSON product document and reading back the
// texts, row heights and images of its grid. Each test first sets the group's margin mode, adds
// margin levels where it needs them, and only then opens the dialog, because the rows are read
// straight after creation. Rows are found by their label in the current language, so label lookups
// and the dialog must use the same language. The language and the trade data are process-wide and
// are set afresh before each test.
CString T(UINT id) { return LoadLangText(id); }

// TheProductKindDecidesTheCurrencyAndExpiryRows searches this text for the exact spelling of its
// symbolType and showEndTime entries, so a change of spacing or value there must be made in both
// places.
const char* const kGoldSpecification = R"({
  "symbolID": 7, "showName": "伦敦金", "pointDiff": "浮动", "digits": 2, "minSLRange": "0.5点",
  "contractSize": "100.00", "baseCurrency": "XAU", "profitCurrency": "USD", "marginCurrency": "USD",
  "marginInitial": 1000, "holidayMarginInitial": 1500, "marginHedged": 50,
  "minVolume": "0.01", "maxVolume": "50.00", "volumeStep": "0.01",
  "buyRate": "-2.50%", "saleRate": "0.80%", "threeDayInterest": "周三",
  "showEndTime": true, "endTime": "2027-03-31 00:00:00", "symbolType": 0,
  "tradeTime": ["a", "b", "c", "d", "e"]
})";

class Specifications : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The language outlives a test: the wording test ends in LANG_BIG5, and without this reset
        // the simplified Chinese texts expected elsewhere would not match.
        CTextRes::DestroyInstance();
        CLangPublic::GetInstance()->Release();
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
        CTradeData::DestroyInstance();
        store = CTradeData::GetInstance();
    }
    void TearDown() override
    {
        // The dialog goes first, while the trade data it was opened on still exists.
        dlg.reset();
        CTradeData::DestroyInstance();
    }
    // Level 0 gives the fixed margin rows, level 1 the tier rows. Call it before Open, since an
    // open dialog is not refreshed here.
    void SetGroup(BYTE levelMargin)
    {
        RAVN5_GROUP_INFO g;
        g.Currency = u"USD";
        g.LevelMargin = levelMargin;
        store->SetGroup(g);
    }
    // The document must be set before Create, which builds the rows. A second call replaces the
    // earlier dialog. A failed assertion here leaves only this helper, not the calling test.
    void Open(const std::string& json)
    {
        dlg = std::make_unique<CDlgSpecifications>();
        dlg->SetSpecText(json);
        ASSERT_TRUE(dlg->Create(IDD_SPECIFICATIONS, nullptr));
    }
    // (label, value) of every data row.
    std::vector<std::pair<CString, CString>> Rows() const
    {
        std::vector<std::pair<CString, CString>> out;
        // Row 0 is the grid's header, so data starts at row 1.
        for (int r = 1; r < dlg->m_grid.GetRowCount(); ++r)
            out.emplace_back(dlg->m_grid.GetItemText(r, 0), dlg->m_grid.GetItemText(r, 1));
        return out;
    }
    // Returns the first matching row, or -1 when the label is missing. Row 0 is never returned, so
    // a result above 0 means the row is shown.
    int RowOf(UINT label) const
    {
        for (int r = 1; r < dlg->m_grid.GetRowCount(); ++r)
            if (dlg->m_grid.GetItemText(r, 0) == T(label)) return r;
        return -1;
    }

    // Declared first, so it exists before SetUp runs and is destroyed after the dialog member.
    TempAppFolder folder;
    CTradeData* store = nullptr;
    std::unique_ptr<CDlgSpecifications> dlg;
};

} // namespace

TEST_F(Specifications, AFixedMarginProductShowsEveryRowInOrder)
{
    SetGroup(0);
    Open(kGoldSpecification);
    const CString usdPerLot = T(64463) + u"/手";
    // The trading times always take seven rows here: the five entries a to e fall on Sunday to
    // Thursday, and the last two rows stay blank. Only the first of the seven carries the label.
    const std::vector<std::pair<CString, CString>> expected = {
        {T(64409), u"100.00"},
        {T(64412), u"XAU"},
        {T(64415), u"USD"},
        {T(64524), u"2"},
        {T(64400), u"浮动"},
        {T(64521), u"0.01手 ~ 50.00手"},
        {T(64406), u"0.5点"},
        {T(64518), u"0.01手"},
        {T(64457), CString(u"1000.00") + usdPerLot},
        {T(64460), CString(u"1500.00") + usdPerLot},
        {T(64512), T(64515) + u"50%"},
        {T(64509), u"-2.50% / 0.80%"},
        {T(64451), u"周三"},
        {T(64506), u"周日:a"},
        {CString(), u"周一:b"},
        {CString(), u"周二:c"},
        {CString(), u"周三:d"},
        {CString(), u"周四:e"},
        {CString(), CString()},
        {CString(), CString()},
        {T(64503), CString()},
    };
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(dlg->m_strShowName, CString(u"伦敦金"));
    EXPECT_EQ(dlg->GetWindowTextString(), T(7510));
    for (int r = 1; r < dlg->m_grid.GetRowCount(); ++r) EXPECT_EQ(dlg->m_grid.GetRowHeight(r), kSpecRowHeight);
}

// In English and in traditional Chinese the lot, per-lot and weekday words
// are the language's own, not the simplified Chinese ones.
TEST_F(Specifications, UnitsAndWeekdaysAreWordedInTheLanguageInUse)
{
    SetGroup(0);
    struct
    {
        int language;
        const char16_t *lots, *perLot, *sunday;
    } cases[] = {
        {LANG_EN, u"0.01 lots ~ 50.00 lots", u"/lot", u"Sun:a"},
        {LANG_BIG5, u"0.01手 ~ 50.00手", u"/手", u"週日:a"},
    };
    for (const auto& c : cases) {
        // The language has to change before Open, as the new dialog takes its words from it and
        // RowOf compares labels in it.
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(c.language));
        Open(kGoldSpecification);
        EXPECT_EQ(dlg->m_grid.GetItemText(RowOf(64521), 1), CString(c.lots)) << c.language;
        EXPECT_EQ(dlg->m_grid.GetItemText(RowOf(64457), 1), CString(u"1000.00") + T(64463) + c.perLot) << c.language;
        EXPECT_EQ(dlg->m_grid.GetItemText(RowOf(64506), 1), CString(c.sunday)) << c.language;
    }
}

TEST_F(Specifications, TheProductKindDecidesTheCurrencyAndExpiryRows)
{
    SetGroup(0);
    struct
    {
        int type;
        // Raw JSON put in without added quotes, so the case with escaped quotes becomes a string
        // while 0 stays a number.
        const char* showEnd;
        bool baseAndProfit, expiry;
    } cases[] = {
        {0, "true", true, false},
        {1, "true", false, false},
        {2, "true", false, true},
        {2, "false", false, false},
        {2, "0", false, false},
        {2, "\"1\"", false, false}, // a text is not a flag
        // Numbers past the signed 64-bit range are flags that are set; read
        // signed they ended the program.
        {2, "18446744073709551615", false, true},
        {2, "1e19", false, true},
    };
    for (const auto& k : cases) {
        std::string json = kGoldSpecification;
        // 15 and 19 are the lengths of the searched entries. For type 2 and "0" the document then
        // reads "symbolType": 2 and "showEndTime": 0. If an entry is not found, replace throws.
        json.replace(json.find("\"symbolType\": 0"), 15, "\"symbolType\": " + std::to_string(k.type));
        json.replace(json.find("\"showEndTime\": true"), 19, std::string("\"showEndTime\": ") + k.showEnd);
        SCOPED_TRACE(k.showEnd);
        Open(json);
        EXPECT_EQ(RowOf(64412) > 0, k.baseAndProfit) << k.type;
        // This row stands in for the base currency row: exactly one of the two is shown for each
        // kind.
        EXPECT_EQ(RowOf(64527) > 0, !k.baseAndProfit) << k.type;
        const int expiry = RowOf(60748);
        EXPECT_EQ(expiry > 0, k.expiry) << k.type;
        if (expiry > 0) {
            EXPECT_EQ(dlg->m_grid.GetItemText(expiry, 1), CString(u"2027-03-31 00:00:00"));
        }
    }
}

TEST_F(Specifications, MarginTiersFoldOpenAndShut)
{
    SetGroup(1);
    RAVN5_SYMBOL_MARGIN_LEVEL upper, lower;
    upper.uID = 2;
    // The same number as the document's symbolID; the copy below keeps it for the lower tier.
    upper.symbolid = 7;
    upper.RangeMin = 10;
    upper.rangeMax = 50;
    upper.MarginInit = 2000;
    upper.Hedged = 30;
    lower = upper;
    lower.uID = 1;
    lower.RangeMin = 0;
    lower.rangeMax = 10;
    lower.MarginInit = 1000;
    lower.Hedged = 25;
    // Out of order on purpose: the dialog sorts by the lower bound.
    store->AddMarginLevels(TRUE, {upper, lower});
    Open(kGoldSpecification);
    const CString lot = T(40621), unit = T(64463);
    const int base = RowOf(64457);
    ASSERT_GT(base, 0);
    EXPECT_EQ(dlg->m_grid.GetItemText(base, 1), T(64469) + u"1000.00" + unit + u"/手");
    EXPECT_EQ(RowOf(64460), -1); // no holiday row in tier mode
    EXPECT_EQ(dlg->m_grid.GetItemText(base + 1, 1), lot + T(64472) + u"|" + T(64475));
    // The bar separates the range from its margin within one cell, which is why the cell reports
    // split text below.
    EXPECT_EQ(dlg->m_grid.GetItemText(base + 2, 1), u"0.00<" + lot + u"≤10.00|1000.00" + unit + u"/手");
    // The last tier is shown open-ended: its upper bound of 50 does not appear.
    EXPECT_EQ(dlg->m_grid.GetItemText(base + 3, 1), lot + u">10.00|2000.00" + unit + u"/手");
    // The hedged margin is the first level's.
    EXPECT_EQ(dlg->m_grid.GetItemText(RowOf(64512), 1), T(64515) + u"25%");
    ASSERT_NE(dlg->m_grid.GetCell(base, 1), nullptr);
    // Tag 2 marks the row that can fold; without levels the tag is 0.
    EXPECT_EQ(dlg->m_grid.GetCell(base, 1)->GetRightImageTag(), 2);
    EXPECT_TRUE(dlg->m_grid.GetCell(base + 2, 1)->IsSplitText());

    // The fold button's click (from the grid) hides the heading and both
    // tiers; a second click shows them; the row after them never changes.
    auto heights = [&] {
        std::vector<int> h;
        // Covers the heading, the two tiers and the row after them, read anew on each call.
        for (int r = base + 1; r <= base + 4; ++r) h.push_back(dlg->m_grid.GetRowHeight(r));
        return h;
    };
    NM_GRIDVIEW nm{};
    nm.hdr.idFrom = IDC_SPEC_GRID;
    nm.hdr.code = GVN_RIGHTIMAGECLICK;
    nm.iRow = base;
    nm.iColumn = 1;
    // SendMessage returns after the dialog has handled the click, so the heights can be read at
    // once.
    dlg->SendMessage(WM_NOTIFY, IDC_SPEC_GRID, reinterpret_cast<LPARAM>(&nm));
    EXPECT_EQ(heights(), (std::vector<int>{0, 0, 0, kSpecRowHeight}));
    dlg->SendMessage(WM_NOTIFY, IDC_SPEC_GRID, reinterpret_cast<LPARAM>(&nm));
    EXPECT_EQ(heights(), (std::vector<int>{kSpecRowHeight, kSpecRowHeight, kSpecRowHeight, kSpecRowHeight}));
}

TEST_F(Specifications, TierModeWithoutLevelsShowsADashNotAZeroMargin)
{
    SetGroup(1);
    Open(kGoldSpecification);
    const int base = RowOf(64457);
    ASSERT_GT(base, 0);
    // The document does carry a marginInitial of 1000, but in tier mode it is not used as a
    // fallback.
    EXPECT_EQ(dlg->m_grid.GetItemText(base, 1), CString(u"---"));
    EXPECT_EQ(dlg->m_grid.GetCell(base, 1)->GetRightImageTag(), 0);
    // The hedged row keeps the document's percentage.
    EXPECT_EQ(dlg->m_grid.GetItemText(RowOf(64512), 1), T(64515) + u"50%");
}

TEST_F(Specifications, ADamagedDocumentLeavesTheHeaderOnly)
{
    SetGroup(0);
    // The text breaks off after contractSize. Although symbolID is already complete, no partial
    // rows appear and the title is not the usual one.
    Open("{\"symbolID\": 7, \"contractSize\": ");
    EXPECT_EQ(dlg->m_grid.GetRowCount(), 1);
    EXPECT_NE(dlg->GetWindowTextString(), T(7510));
}
