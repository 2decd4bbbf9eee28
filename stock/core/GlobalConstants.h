// Fixed tables and identifiers shared by several subsystems, defined once and
// read in place, and the few global objects that exist before start-up.
#pragma once

#include "core/CoreState.h"
#include "win/CString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// ---- Usage-event vocabulary: category, action and value texts of the usage
// statistics, in this order.
extern const char* const g_szBehaviorEventTexts[20];
extern const char g_szEventMain[];
extern const char g_szEventTrade[];
extern const char g_szEventAdvisory[];
extern const char g_szEventStart[];
extern const char g_szEventClickPush[];
extern const char g_szEventQuit[];
extern const char g_szEventLogin[];
extern const char g_szEventLogout[];
extern const char g_szEventBuy[];
extern const char g_szEventSell[];
extern const char g_szEventBegin[];
extern const char g_szEventRiskControl[];
extern const char g_szEventClickTradeReport[];
extern const char g_szEventClickTradeReport1[];
extern const char g_szEventClickTradeReport2[];
extern const char g_szEventClickTradeReport3[];
extern const char g_szEventClickTradeReport4[];
extern const char g_szEventClickIncomeMoney[];
extern const char g_szEventQQ[];
extern const char g_szEventLive800[];

// ---- Texts of the formula manager's context menu, fixed in simplified
// Chinese: the command id is FORMULA_MENU_COMMAND_BASE plus the position
// (1-based) in this list.
constexpr int FORMULA_MENU_COMMAND_BASE = 200;
extern const char16_t* const g_szFormulaMenuTexts[17];
// The text of a command 201 to 217, or null.
const char16_t* GetFormulaMenuText(int commandId);

// ---- Display table of the built-in indicators. A format is a number-format
// code of the charts: -1 like a price of the product, 0 to 4 that many
// decimals.
struct tagIndicatorScaleInfo
{
    const char16_t* indicatorName;
    int32_t axisFormat;
    int32_t valueFormat;
    int32_t levelCount; // 0 or 5
    const float* levels; // levelCount floats, null when there are none
};
constexpr int INDICATOR_SCALE_COUNT = 51;
extern const tagIndicatorScaleInfo g_IndicatorScaleInfo[INDICATOR_SCALE_COUNT];
// The entry whose name equals the given one exactly (case-sensitive), or null.
const tagIndicatorScaleInfo* FindIndicatorScaleInfo(const char16_t* name);

// ---- Head lengths of the chart layout blobs' records, by tag from 0.
extern const int g_nKLineLayoutHeadLengths[6];
extern const int g_nFenShiLayoutHeadLengths[5];
extern const int g_nTickLayoutHeadLengths[4];
// Fills a record's head for reading: `head` (headLength bytes) already holds
// the widget's current settings; as many bytes of the stored head as both
// have are laid over it, so a shorter stored head keeps the current values in
// the missing bytes and a longer one is cut.
void OverlayLayoutHead(void* head, size_t headLength, const void* stored, size_t storedLength);

// ---- Tool buttons of the chart title bar: one button per entry.
struct tagTitleToolDef
{
    int32_t nToolCode;
    int32_t nBitmapId; // fallback bitmap resource
    int32_t nTextId; // tooltip and menu text
    int32_t nCaptionX; // used only with a caption (-1 in every entry)
    int32_t nCaptionY;
    const char16_t* szCaption; // empty in every entry
};
extern const tagTitleToolDef g_TitleToolsKLine[7];
extern const tagTitleToolDef g_TitleToolsFenShi[2];
extern const tagTitleToolDef g_TitleToolsTick[7];

// ---- Identifiers.
// The main frame's window class when the client ini names none.
extern const char16_t g_szDefaultWndClassName[];
// Products whose name begins with it are treated apart by the order ticket.
extern const char16_t g_szCurrencyPrefixUSD[];
// "appName" of the trading session's device report.
extern const char g_szApplicationId[];

// The names the two default indicator lists hold, in their order; the
// intraday charts offer the same names.
inline constexpr const char16_t* kDefaultIndicatorNames[] = {u"VOL", u"MACD", u"KD",  u"KDJ",   u"OBV",
                                                            u"RSI", u"W&R",  u"LW&R", u"PSY", u"ASI",
                                                            u"ROC", u"B3612", u"BIAS"};

// ---- The program's lists in the application context, empty until their
// owners fill them.
// Column titles of the hot-key grid (filled by the hot-key dialog).
#define g_strHotKeyGridTitles (CoreState().strHotKeyGridTitles)
// The two default indicator lists (filled at start-up).
#define g_lstIndicatorMenu1 (CoreState().lstIndicatorMenu1)
#define g_lstIndicatorMenu2 (CoreState().lstIndicatorMenu2)
// The formula-group name that the formula manager compares with; language
// text 4927, empty until a language is loaded and the owner sets it.
#define g_strFormulaGroupText (CoreState().strFormulaGroupText)
