/*
 * Holds constant tables that callers read in place, plus three small helpers. Two of these are
 * lookups that return a pointer into static storage, or null when nothing matches, so the caller
 * must not free the result. The third is a bounded copy into the caller's own buffer. No state
 * changes here, so the helpers can be called in any order. Array sizes are repeated in the
 * header's declarations, and a table that grows or shrinks has to change in both places.
 */
#include "core/GlobalConstants.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

// A const object at namespace scope is private to its source file unless an earlier declaration
// says extern. The included header supplies that declaration for these arrays and the tables
// below, so a new constant needs an extern line there before other files can link to it.
const char g_szEventMain[] = "Main";
const char g_szEventTrade[] = "Trade";
const char g_szEventAdvisory[] = "Advisory";
const char g_szEventStart[] = "Start";
const char g_szEventClickPush[] = "ClickPush";
const char g_szEventQuit[] = "Quit";
const char g_szEventLogin[] = "Login";
const char g_szEventLogout[] = "Logout";
const char g_szEventBuy[] = "Buy";
const char g_szEventSell[] = "Sell";
const char g_szEventBegin[] = "Begin";
const char g_szEventRiskControl[] = "RiskControl";
const char g_szEventClickTradeReport[] = "ClickTradeReport";
const char g_szEventClickTradeReport1[] = "ClickTradeReport1";
const char g_szEventClickTradeReport2[] = "ClickTradeReport2";
const char g_szEventClickTradeReport3[] = "ClickTradeReport3";
const char g_szEventClickTradeReport4[] = "ClickTradeReport4";
const char g_szEventClickIncomeMoney[] = "ClickIncomeMoney";
const char g_szEventQQ[] = "QQ";
const char g_szEventLive800[] = "Live800";

// The entries are the addresses of the arrays above, so a text reached by index and by name is the
// same storage. Position identifies an entry: index 8 is "Buy", and a text inserted before it
// would shift it to 9.
const char* const g_szBehaviorEventTexts[20] = {
    g_szEventMain,
    g_szEventTrade,
    g_szEventAdvisory,
    g_szEventStart,
    g_szEventClickPush,
    g_szEventQuit,
    g_szEventLogin,
    g_szEventLogout,
    g_szEventBuy,
    g_szEventSell,
    g_szEventBegin,
    g_szEventRiskControl,
    g_szEventClickTradeReport,
    g_szEventClickTradeReport1,
    g_szEventClickTradeReport2,
    g_szEventClickTradeReport3,
    g_szEventClickTradeReport4,
    g_szEventClickIncomeMoney,
    g_szEventQQ,
    g_szEventLive800,
};

// Texts are not unique: positions 9 and 13 are the same, as are 8 and 16. A command therefore
// cannot be found back from its text, only the text from the command.
const char16_t* const g_szFormulaMenuTexts[17] = {
    u"新建公式组", u"删除公式组",   u"更改组名",     u"新建公式",     u"修改公式",     u"删除公式",
    u"指标用法",   u"显示指标",     u"条件选股",     u"显示常用指标", u"显示所有指标", u"显示分类指标",
    u"条件选股",   u"条件选股测试", u"条件选股指示", u"显示指标",     u"K线组合指示",
};

const char16_t* GetFormulaMenuText(int commandId)
{
    // Positions count from 1 while the array counts from 0. Command 201 gives position 1 and
    // element 0, and 217 gives 17 and element 16. Commands 200 and 218 give 0 and 18, which are
    // refused before the array is read.
    const int pos = commandId - FORMULA_MENU_COMMAND_BASE;
    if (pos < 1 || pos > static_cast<int>(std::size(g_szFormulaMenuTexts))) return nullptr;
    return g_szFormulaMenuTexts[pos - 1];
}

namespace {
// The one level list, shared by every bounded oscillator.
const float kLevels0To100[5] = {0.0f, 20.0f, 50.0f, 80.0f, 100.0f};
} // namespace

// Row order does not matter to the lookup, but the row count does: a row short of
// INDICATOR_SCALE_COUNT would be zero-filled, and its null name would then be read by the
// comparison in FindIndicatorScaleInfo. A row that points to kLevels0To100 must give 5 as its
// level count, the length of that list.
const tagIndicatorScaleInfo g_IndicatorScaleInfo[INDICATOR_SCALE_COUNT] = {
    {u"DDI", 2, 4, 0, nullptr},       {u"DMI", 0, 2, 0, nullptr},        {u"DMA", -1, -1, 0, nullptr},
    {u"MACD", -1, -1, 0, nullptr},    {u"MTM", -1, -1, 0, nullptr},      {u"PRICEOSC", 1, 2, 0, nullptr},
    {u"STD", 2, 4, 0, nullptr},       {u"TRIX", 2, 4, 0, nullptr},       {u"VMACD", 0, 2, 0, nullptr},
    {u"BIAS", 1, 2, 0, nullptr},      {u"B3612", -1, -1, 0, nullptr},    {u"CCI", 0, 2, 0, nullptr},
    {u"DBCD", 3, 4, 0, nullptr},      {u"DPO", 2, 4, 0, nullptr},        {u"KD", 0, 2, 5, kLevels0To100},
    {u"KDJ", 0, 2, 5, kLevels0To100}, {u"LW&R", 0, 2, 5, kLevels0To100}, {u"SI", 0, 2, 0, nullptr},
    {u"ROC", 0, 2, 0, nullptr},       {u"RSI", 0, 2, 5, kLevels0To100},  {u"SLOWKD", 0, 2, 5, kLevels0To100},
    {u"SRDM", 2, 4, 0, nullptr},      {u"VROC", 0, 2, 0, nullptr},       {u"VRSI", 0, 2, 5, kLevels0To100},
    {u"W&R", 0, 2, 5, kLevels0To100}, {u"ARBR", 0, 2, 0, nullptr},       {u"CR", 0, 2, 0, nullptr},
    {u"PSY", 2, 2, 0, nullptr},       {u"VR", 0, 2, 0, nullptr},         {u"ASI", -1, -1, 0, nullptr},
    {u"OBV", 0, 2, 0, nullptr},       {u"PVT", 0, 2, 0, nullptr},        {u"SOBV", 0, 2, 0, nullptr},
    {u"WVAD", 0, 2, 0, nullptr},      {u"AMOUNT", 0, 2, 0, nullptr},     {u"MFI", 0, 2, 5, kLevels0To100},
    {u"OI", 0, 2, 0, nullptr},        {u"VOL", 0, 2, 0, nullptr},        {u"ATR", -1, -1, 0, nullptr},
    {u"AD", 0, 2, 0, nullptr},        {u"MI", -1, -1, 0, nullptr},       {u"MICD", -1, -1, 0, nullptr},
    {u"RC", 1, 2, 0, nullptr},        {u"RCCD", 2, 4, 0, nullptr},       {u"SRMI", 2, 4, 0, nullptr},
    {u"ZDZB", 2, 4, 0, nullptr},      {u"QHLSR", 1, 2, 0, nullptr},      {u"QSS", 3, 4, 0, nullptr},
    {u"SHORT", 0, 2, 0, nullptr},     {u"LONG", 0, 2, 0, nullptr},       {u"BDDTQ", 2, 3, 0, nullptr},
};

const tagIndicatorScaleInfo* FindIndicatorScaleInfo(const char16_t* name)
{
    if (!name) return nullptr;
    const std::u16string_view n(name);
    // The scan compares whole names, so "KD" does not stop at "KDJ". The result points into the
    // table and stays valid for the whole run.
    for (const auto& e : g_IndicatorScaleInfo)
        if (n == e.indicatorName) return &e;
    return nullptr;
}

// One tag has different lengths in the three tables: tag 0 takes 52 bytes here but 16 in the other
// two. The table must therefore match the kind of chart whose record is read.
const int g_nKLineLayoutHeadLengths[6] = {52, 24, 4, 8, 4, 144};
const int g_nFenShiLayoutHeadLengths[5] = {16, 8, 4, 8, 144};
const int g_nTickLayoutHeadLengths[4] = {16, 16, 8, 144};

void OverlayLayoutHead(void* head, size_t headLength, const void* stored, size_t storedLength)
{
    // Without a stored head the current settings stay as they are.
    if (!head || !stored) return;
    // With a 52-byte head and 40 stored bytes, the first 40 are replaced and the last 12 keep
    // their values; with 60 stored bytes, only 52 are copied. The two areas must not overlap.
    std::memcpy(head, stored, std::min(headLength, storedLength));
}

// Tool codes differ between the charts even where bitmap and text agree: bitmap 302 with text 6140
// is code 21 here, 27 in the second table and 34 in the third. Code 26 is common to all three.
const tagTitleToolDef g_TitleToolsKLine[7] = {
    {21, 302, 6140, -1, -1, u""}, {16, 186, 6125, -1, -1, u""}, {15, 185, 6124, -1, -1, u""},
    {18, 303, 6126, -1, -1, u""}, {17, 304, 6127, -1, -1, u""}, {36, 605, 6128, -1, -1, u""},
    {26, 606, 4158, -1, -1, u""},
};
const tagTitleToolDef g_TitleToolsFenShi[2] = {
    {27, 302, 6140, -1, -1, u""},
    {26, 606, 4158, -1, -1, u""},
};
const tagTitleToolDef g_TitleToolsTick[7] = {
    {34, 302, 6140, -1, -1, u""}, {29, 186, 6125, -1, -1, u""}, {28, 185, 6124, -1, -1, u""},
    {31, 303, 6126, -1, -1, u""}, {30, 304, 6127, -1, -1, u""}, {26, 606, 4158, -1, -1, u""},
    {36, 606, 4158, -1, -1, u""},
};

const char16_t g_szDefaultWndClassName[] = u"B11A6AC2-8CCD-49ad-A021-CD18669B7685";
const char16_t g_szCurrencyPrefixUSD[] = u"USD";
const char g_szApplicationId[] = "org.ravn5.trader";
