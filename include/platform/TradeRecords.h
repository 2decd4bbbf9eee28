// The trade protocol records of the session library as the program holds them
// in memory. Field names and meanings are the protocol's; texts are CString
// ("text") or std::string ("narrow", UTF-8 standing for the ANSI code page).
// The bytes on the wire are the session protocol's business (its encoder and
// decoder fill these records field by field); nothing here is copied as raw
// memory, so the records are ordinary values and copy with their texts.
#pragma once

#include "win/CString.h"
#include "win/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct tagTradeProduct;

// Logged-in trading account (account list, account get and update answers).
struct RAVN5_ACCOUNT_INFO
{
    DWORD AccID = 0;
    DWORD UserID = 0;
    DWORD GroupID = 0;
    BYTE Enable = 0; // 0 = disabled
    double Balance = 0;
    double Credit = 0;
    double Equity = 0;
    double Margin = 0;
    double MarginCall = 0; // margin-call threshold
    double MarginStopout = 0; // stop-out margin
    BYTE Status = 0; // range kind: 0 uRange_, 2 the range at 290, 4 the range at 288
    CString Name; // account text
    CString Text2;
    CString Text3;
};

// Account group.
struct RAVN5_GROUP_INFO
{
    DWORD id = 0;
    CString Name;
    CString Currency; // the account currency
    BYTE LevelMargin = 0; // 1 = margins by lot tiers
    CString Company;
    DWORD CreateUserID = 0;
};

// One tradable symbol of the group.
struct RAVN5_DATA_SYMBOL
{
    DWORD id = 0;
    DWORD Groupid = 0;
    CString Name; // trade name
    CString Source; // quote-side source code text
    CString Text3; // set to the display name by the symbol-list handler
    BYTE Enable = 0; // 0, 1 or 2
    BYTE Digits = 0;
    DWORD Contract = 0; // contract size
    int16_t Spread = 0;
    int16_t Spread2 = 0;
    BYTE InterestFlag = 0;
    DWORD CompanyId = 0;
    DWORD marginInitial = 0; // fixed margin per lot in USD
    DWORD marginMaintenance = 0;
    DWORD marginStopout = 0;
    WORD marginHedged = 0;
    DWORD specialMarginInitial = 0;
    DWORD specialMarginMaintenance = 0;
    DWORD specialMarginStopout = 0;
    WORD specialMarginHedged = 0;
    DWORD holidayMarginInitial = 0;
    DWORD holidayMarginMaintenance = 0;
    DWORD holidayMarginStopout = 0;
    WORD holidayMarginHedged = 0;
    DWORD QuoteCode = 0; // quote code id
    double MinVolume = 0;
    double VolumeStep = 0;
    double MaxVolume = 0;
    std::vector<double> PresetVolumes;
    double MlVolume = 0;
    DWORD StopLevel = 0;
    DWORD MaxStopL = 0;
    BYTE PipsRatio = 0;
    double BuyRate = 0; // swap rates, percent
    double SellRate = 0;
    DWORD LargePipsRatio = 0; // 0 = use PipsRatio
    BYTE ThreeDaySwapDay = 0; // 0 Sunday .. 6 Saturday
    CString strBaseCurrency_;
    CString strProfitCurrency_;
    CString MarginCurrency;
    BYTE uTradeState = 0; // 1 open; 1 and 3 allow closing
    int64_t starttime = 0; // validity window of a dated contract
    int64_t endtime = 0;
    WORD uRange_ = 0;
    WORD uRange2 = 0; // the range field at 288
    WORD uRange3 = 0; // the range field at 290
    BYTE type = 0; // 2 = dated contract
    CString DipName; // display name
};

// Versions of the group's cached lists.
struct RAVN5_GROUP_LIST_VERSION_ITEM
{
    WORD SymbolListId = 0;
    uint64_t SymbolListVersion = 0;
    WORD TradeTimeListId = 0;
    uint64_t TradeTimeListVersion = 0;
};

// One weekly trading window of a symbol (minutes of the day, UTC).
struct RAVN5_TRADETIME_INFO
{
    DWORD ID = 0;
    DWORD SymbolID = 0;
    BYTE DayOfWeek = 0; // 0 Sunday .. 6 Saturday; 7 also Sunday
    WORD StartTime = 0;
    WORD EndTime = 0;
    BYTE Holiday = 0;
    BYTE Enable = 0;
    BYTE Deleted = 0; // the flag byte before the first text
    BYTE Flag2 = 0; // the flag byte before the second text
    CString Text1;
    CString Text2;
};

// A market holiday.
struct RAVN5_HOLIDAY_INFO
{
    DWORD ID = 0;
    BYTE Deleted = 0;
    int64_t FromTime = 0;
    int64_t ToTime = 0;
    CString Symbols; // the products it applies to
    BYTE Enable = 0;
    CString Name;
    CString Text3;
};

// A pending order (also the request record of the order dialogs).
struct RAVN5_DATA_ORDER
{
    DWORD id = 0;
    DWORD UserID = 0;
    DWORD AccountID = 0;
    DWORD seq = 0; // request number of the client that sent it
    CString Comment;
    DWORD pos = 0; // position id
    BYTE dr = 0; // direction: 1 buy, 2 sell
    BYTE Type = 0;
    BYTE Status = 0;
    CString Symbol;
    double price = 0;
    double volume = 0;
    double sl = 0; // 0 = not set
    double tp = 0;
    int64_t time = 0;
    // Request fields written by the order dialogs.
    WORD range = 0; // accepted price deviation of a market order, points
    BYTE validity = 0; // 1 for market orders; pending: 1 today, 2 until cancelled
    BYTE usedip = 0; // stops given in points; the client always writes 0
    WORD losspoint = 0; // stop-loss distance in points (10^-digits), 0 none
    WORD winpoint = 0; // take-profit distance in points
    DWORD GroupID = 0; // the account's group
    DWORD OrderRef = 0; // modify: the order's id; close: the position id
};

// An open (or, in history lists, closed) position.
struct _st_Data2_Pos
{
    DWORD posid = 0;
    DWORD UserID = 0;
    int64_t Time = 0;
    BYTE dr = 0; // 2 sell
    BYTE Status = 0; // 2 closed; in lists the type
    double volume = 0;
    CString Symbol;
    double price = 0; // open price
    int64_t time = 0; // open time
    double CurPrice = 0;
    int64_t close_time = 0;
    double sl = 0;
    double tp = 0;
    double swap = 0;
    CString Comment;
    DWORD OrderID = 0;
};

// A deal of today.
struct RAVN5_DATA_DEAL
{
    DWORD id = 0;
    DWORD posid = 0;
    BYTE dr = 0;
    BYTE Status = 0;
    BYTE Reason = 0; // 1 market open, 2/4 pending open, 8 market close, 16 SL, 32 TP, 64/160 system, 128 partial
    CString Symbol;
    double volume = 0;
    double price = 0;
    int64_t time = 0;
    double openprice = 0;
    int64_t opentime = 0;
    double Profit = 0;
    double Swap = 0;
    double Commission = 0;
    double ASrc = 0;
    double ADst = 0; // account balance after the deal
    CString Comment;
};

// One volume tier of a symbol's margin.
struct RAVN5_SYMBOL_MARGIN_LEVEL
{
    DWORD uID = 0;
    DWORD symbolid = 0;
    double RangeMin = 0; // lots
    double rangeMax = 0;
    double MarginInit = 0; // per lot
    double MarginMaint = 0;
    WORD Hedged = 0; // hedged margin percentage
    int64_t ModiTime = 0;
    BYTE status = 0;
    CString Text;
};

// A row of the positions panel, filled from a position.
struct RAVN5_CHICANG_INDENT
{
    CString strID; // position id as decimal text
    std::string strSymbol;
    // The numeric block that an update copies (lots through take-profit).
    double lots = 0;
    double margin = 0;
    double commission = 0; // first charge
    int64_t opentime = 0;
    double openprice = 0;
    double swap = 0; // second charge
    BYTE dr = 0; // 1 buy, any other value sell
    double profit = 0; // floating profit
    double netResult = 0; // profit + the two charges
    double sl = 0;
    double tp = 0;
    // Fields an update keeps.
    DWORD profitQuoteCode = 0;
    double usdRate = 1.0; // USD to account currency when the position was recorded
    // The row's product; empty when the symbol has no product or the product
    // has left the store since.
    std::weak_ptr<tagTradeProduct> pProduct;

    void CopyNumericBlock(const RAVN5_CHICANG_INDENT& o)
    {
        lots = o.lots;
        margin = o.margin;
        commission = o.commission;
        opentime = o.opentime;
        openprice = o.openprice;
        swap = o.swap;
        dr = o.dr;
        profit = o.profit;
        netResult = o.netResult;
        sl = o.sl;
        tp = o.tp;
    }
};

// The logged-in user.
struct tagTradeUserInfo
{
    DWORD uID = 0; // argument of the keepalive request
    DWORD uUUID = 0;
    int64_t uUTime = 0;
    CString strTexts[16]; // five, eight and three texts; the first is the name
    DWORD nFlags = 0;
    BYTE bFlag = 0;
    const CString& Name() const { return strTexts[0]; }
};

// Login request.
struct RAVN5_USERLOGIN
{
    BYTE LoginType = 0; // 3 phone login, 0 account login
    CString Account; // phone login: "86" + number
    CString Phone; // phone login: the account text; else empty
    CString Password;
    CString Mac; // "%02X-..." of the first adapter, empty when unknown
    DWORD CompanyId = 0;
    int64_t Time = 0;
    // The device token the last login to the account brought (empty: none):
    // the dealer checks the password of a client that has one at once, ahead
    // of anyone guessing the account's password.
    std::string Device;
};

// Login reply.
struct RAVN5_USERLOGININFO
{
    static constexpr int kTokenMax = 32;
    DWORD id = 0;
    BYTE ret = 0; // 0 success, else the result code
    std::string comment;
    std::string token; // at most kTokenMax characters
    tagTradeUserInfo User;
    RAVN5_ACCOUNT_INFO Account;
    CString AccountText;
    std::string device; // for the next login to the account, at most kTokenMax characters

    void SetToken(const std::string& t) { token = t.substr(0, kTokenMax); }
};
