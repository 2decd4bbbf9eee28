// The trading gateway and message server protocol, shared by the session
// library and the demo dealer: command ids and the wire form of every record.
// Header-only, plain C++ (texts are UTF-8 std::string), built on Frame.h.
//
// Requests from the client use the ids from 200 up (kReq*). Answers and pushes
// from the server use the command ids the program dispatches on (0x1009 ...),
// so a received frame becomes a command object of the same id. Every record is
// a sequence of little-endian fields; texts are u16-counted UTF-8 with a limit
// per field, and a record read that fails or leaves bytes over is malformed.
#pragma once

#include "platform/Frame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tradeproto {

// ---- client requests -------------------------------------------------------
constexpr uint16_t kReqLogin = 200;             // LoginReq            -> 0x1309
constexpr uint16_t kReqLoginMsg = 201;          // MsgLoginReq         -> kAckMsgLogin
constexpr uint16_t kReqKeepLive = 202;          // u32 user id         -> 0x1009
constexpr uint16_t kReqKeepaliveMsg = 203;      // u32 1               -> kAckMsgKeepalive
constexpr uint16_t kReqServerTime = 204;        // -                   -> 0x100D
constexpr uint16_t kReqGroupSymbols = 205;      // PageReq             -> 0x1208
constexpr uint16_t kReqGroupTradeTimes = 206;   // PageReq             -> 0x120C
constexpr uint16_t kReqMarginLevels = 207;      // PageReq             -> 0x1224
constexpr uint16_t kReqOrderList = 208;         // PageReq (account)   -> 0x1705
constexpr uint16_t kReqPositionList = 209;      // PageReq (account)   -> 0x1905
constexpr uint16_t kReqDealTodayList = 210;     // PageReq (account)   -> 0x1807
constexpr uint16_t kReqLogout = 211;            // u32 account, u32 company -> 0x1315
constexpr uint16_t kReqInitLoginInfo = 212;     // -                   -> account, group, versions, holidays, margin levels
constexpr uint16_t kReqPendOrder = 213;         // Order               -> 0x4001, then order/position/deal pushes
constexpr uint16_t kReqUpdateOrder = 214;       // Order               -> 0x4001, 0x1702
constexpr uint16_t kReqCancelOrder = 215;       // Order               -> 0x1709
constexpr uint16_t kReqUpdatePosition = 216;    // Position (sl, tp)   -> 0x4001, 0x1902
constexpr uint16_t kReqMarginBatch = 217;       // PageReq (echo)      -> 0x3207

// Answers of the message server that are not trade commands.
constexpr uint16_t kAckMsgLogin = 240;          // u8 result
constexpr uint16_t kAckMsgKeepalive = 241;      // -
constexpr uint16_t kPushNotice = 242;           // u32 type, text

// ---- server commands (the dispatcher's ids) --------------------------------
constexpr uint16_t kCmdKeepalive = 0x1009;
constexpr uint16_t kCmdSettlement = 0x100C;
constexpr uint16_t kCmdServerTime = 0x100D;
constexpr uint16_t kCmdSymbolAdd = 0x1101;
constexpr uint16_t kCmdSymbolUpdate = 0x1102;
constexpr uint16_t kCmdSymbolDelete = 0x1103;
constexpr uint16_t kCmdGroupAdd = 0x1201;
constexpr uint16_t kCmdGroupUpdate = 0x1202;
constexpr uint16_t kCmdGroupGet = 0x1204;
constexpr uint16_t kCmdGroupSymbolList = 0x1208;
constexpr uint16_t kCmdGroupTradeTimeList = 0x120C;
constexpr uint16_t kCmdGroupListVersion = 0x1218;
constexpr uint16_t kCmdMarginLevelAdd = 0x1220;
constexpr uint16_t kCmdMarginLevelUpdate = 0x1221;
constexpr uint16_t kCmdMarginLevelDelete = 0x1222;
constexpr uint16_t kCmdMarginLevelList = 0x1224;
constexpr uint16_t kCmdUserLogout = 0x1308;
constexpr uint16_t kCmdUserLoginInfo = 0x1309;
constexpr uint16_t kCmdUserAccountList = 0x130A;
constexpr uint16_t kCmdUserLogout2 = 0x1315;
constexpr uint16_t kCmdForceLogout = 0x1316;
constexpr uint16_t kCmdAccountUpdate = 0x1402;
constexpr uint16_t kCmdAccountGet = 0x1404;
constexpr uint16_t kCmdOrderAdd = 0x1701;
constexpr uint16_t kCmdOrderUpdate = 0x1702;
constexpr uint16_t kCmdOrderDelete = 0x1703;
constexpr uint16_t kCmdOrderList = 0x1705;
constexpr uint16_t kCmdOrderCancel = 0x1709;
constexpr uint16_t kCmdDealAdd = 0x1801;
constexpr uint16_t kCmdDealUpdate = 0x1802;
constexpr uint16_t kCmdDealTodayList = 0x1807;
constexpr uint16_t kCmdPositionAdd = 0x1901;
constexpr uint16_t kCmdPositionUpdate = 0x1902;
constexpr uint16_t kCmdPositionList = 0x1905;
constexpr uint16_t kCmdPositionHistoryList = 0x1906;
constexpr uint16_t kCmdHolidayAdd = 0x1C01;
constexpr uint16_t kCmdHolidayUpdate = 0x1C02;
constexpr uint16_t kCmdHolidayGet = 0x1C04;
constexpr uint16_t kCmdHolidayList = 0x1C05;
constexpr uint16_t kCmdTradeTimeAdd = 0x1E01;
constexpr uint16_t kCmdTradeTimeUpdate = 0x1E02;
constexpr uint16_t kCmdTradeTimeDelete = 0x1E03;
constexpr uint16_t kCmdTradeTimeGet = 0x1E04;
constexpr uint16_t kCmdTradeTimeList = 0x1E05;
constexpr uint16_t kCmdCompanyGet = 0x2304;
constexpr uint16_t kCmdMarginBatchUpdate = 0x3207;
constexpr uint16_t kCmdSimpleResponse = 0x4001;

// ---- result codes (texts 26000 + 3 x code in the language tables) ----------
constexpr uint8_t kRetOk = 0;
constexpr uint8_t kRetCommonError = 2;      // trade request failed
constexpr uint8_t kRetInvalidParam = 3;
constexpr uint8_t kRetInvalidPrice = 11;
constexpr uint8_t kRetInvalidStops = 12;
constexpr uint8_t kRetInvalidVolume = 13;
constexpr uint8_t kRetMarketClosed = 14;
constexpr uint8_t kRetTradeDisabled = 15;
constexpr uint8_t kRetNoMoney = 16;
constexpr uint8_t kRetOrderNotFound = 30;
constexpr uint8_t kRetPositionNotFound = 31;
constexpr uint8_t kRetVolumeBelowMin = 38;
constexpr uint8_t kRetVolumeAboveMax = 39;
constexpr uint8_t kRetVolumeStep = 40;
constexpr uint8_t kRetAccountDisabled = 41;
constexpr uint8_t kRetInvalidAccount = 42;
constexpr uint8_t kRetWrongPassword = 49;
constexpr uint8_t kRetUserNotFound = 50;
constexpr uint8_t kRetLoggedInElsewhere = 52;
constexpr uint8_t kRetUnknownSymbol = 59;    // product not found

// Limits of the text fields.
constexpr size_t kMaxName = 256;
constexpr size_t kMaxComment = 1024;
constexpr size_t kMaxToken = 32;
// Largest page of list items one answer carries.
constexpr size_t kMaxPageItems = 4096;
// The group lists travel as one byte blob in chunks; this bounds the blob.
constexpr uint32_t kMaxListBlob = 1024000;

// ---- helpers ---------------------------------------------------------------
inline bool GetText(wire::FieldReader& r, std::string& s, size_t maxLen) { return r.GetStr16(s, maxLen); }
inline void PutText(wire::FieldWriter& w, const std::string& s)
{
    w.PutStr16(s.size() > 0xFFFF ? std::string_view(s).substr(0, 0xFFFF) : std::string_view(s));
}

// ---- records ---------------------------------------------------------------
struct LoginReq
{
    uint8_t loginType = 0;      // 3 phone login, 0 account login
    std::string account, phone, password, mac;
    uint32_t companyId = 0;
    int64_t time = 0;
    void Write(wire::FieldWriter& w) const
    {
        w.PutU8(loginType); PutText(w, account); PutText(w, phone); PutText(w, password); PutText(w, mac);
        w.PutU32(companyId); w.PutI64(time);
    }
    bool Read(wire::FieldReader& r)
    {
        r.GetU8(loginType); GetText(r, account, kMaxName); GetText(r, phone, kMaxName);
        GetText(r, password, kMaxName); GetText(r, mac, kMaxName); r.GetU32(companyId); r.GetI64(time);
        return r.Ok();
    }
};

struct MsgLoginReq
{
    uint64_t customerId = 0;
    std::string token, account, companyId, env;
    void Write(wire::FieldWriter& w) const
    {
        w.PutU64(customerId); PutText(w, token); PutText(w, account); PutText(w, companyId); PutText(w, env);
    }
    bool Read(wire::FieldReader& r)
    {
        r.GetU64(customerId); GetText(r, token, kMaxName); GetText(r, account, kMaxName);
        GetText(r, companyId, kMaxName); GetText(r, env, kMaxName);
        return r.Ok();
    }
};

struct Account
{
    uint32_t accId = 0, userId = 0, groupId = 0;
    uint8_t enable = 0, status = 0;
    double balance = 0, credit = 0, equity = 0, margin = 0;
    std::string name;
    void Write(wire::FieldWriter& w) const
    {
        w.PutU32(accId); w.PutU32(userId); w.PutU32(groupId); w.PutU8(enable); w.PutU8(status);
        w.PutF64(balance); w.PutF64(credit); w.PutF64(equity); w.PutF64(margin); PutText(w, name);
    }
    bool Read(wire::FieldReader& r)
    {
        r.GetU32(accId); r.GetU32(userId); r.GetU32(groupId); r.GetU8(enable); r.GetU8(status);
        r.GetF64(balance); r.GetF64(credit); r.GetF64(equity); r.GetF64(margin); GetText(r, name, kMaxName);
        return r.Ok();
    }
};

struct LoginInfo
{
    uint32_t id = 0;
    uint8_t ret = 0;
    std::string comment, token;
    uint32_t userId = 0;
    std::string userName, phone;
    Account account;
    void Write(wire::FieldWriter& w) const
    {
        w.PutU32(id); w.PutU8(ret); PutText(w, comment); PutText(w, token); w.PutU32(userId);
        PutText(w, userName); PutText(w, phone); account.Write(w);
    }
    bool Read(wire::FieldReader& r)
    {
        r.GetU32(id); r.GetU8(ret); GetText(r, comment, kMaxComment); GetText(r, token, kMaxName);
        r.GetU32(userId); GetText(r, userName, kMaxName); GetText(r, phone, kMaxName);
        return account.Read(r);
    }
};

struct Group
{
    uint32_t id = 0;
    std::string name, currency, company;
    uint8_t levelMargin = 0;
    uint32_t createUserId = 0;
    void Write(wire::FieldWriter& w) const
    {
        w.PutU32(id); PutText(w, name); PutText(w, currency); PutText(w, company); w.PutU8(levelMargin);
        w.PutU32(createUserId);
    }
    bool Read(wire::FieldReader& r)
    {
        r.GetU32(id); GetText(r, name, kMaxName); GetText(r, currency, kMaxName); GetText(r, company, kMaxName);
        r.GetU8(levelMargin); r.GetU32(createUserId);
        return r.Ok();
    }
};

struct Symbol
{
    uint32_t id = 0, groupId = 0, companyId = 0, contract = 0, quoteCode = 0;
    std::string name, source, dipName, baseCurrency, profitCurrency, marginCurrency;
    uint8_t enable = 0, digits = 0, pipsRatio = 0, tradeState = 0, type = 0;
    int16_t spread = 0, spread2 = 0;
    uint32_t marginInitial = 0, marginMaintenance = 0, stopLevel = 0, maxStopL = 0, largePipsRatio = 0;
    double minVolume = 0, volumeStep = 0, maxVolume = 0, mlVolume = 0, buyRate = 0, sellRate = 0;
    uint16_t range = 0;
    int64_t startTime = 0, endTime = 0;
    void Write(wire::FieldWriter& w) const
    {
        w.PutU32(id); w.PutU32(groupId); w.PutU32(companyId); w.PutU32(contract); w.PutU32(quoteCode);
        PutText(w, name); PutText(w, source); PutText(w, dipName); PutText(w, baseCurrency);
        PutText(w, profitCurrency); PutText(w, marginCurrency);
        w.PutU8(enable); w.PutU8(digits); w.PutU8(pipsRatio); w.PutU8(tradeState); w.PutU8(type);
        w.PutI16(spread); w.PutI16(spread2);
        w.PutU32(marginInitial); w.PutU32(marginMaintenance); w.PutU32(stopLevel); w.PutU32(maxStopL);
        w.PutU32(largePipsRatio);
        w.PutF64(minVolume); w.PutF64(volumeStep); w.PutF64(maxVolume); w.PutF64(mlVolume); w.PutF64(buyRate);
        w.PutF64(sellRate); w.PutU16(range); w.PutI64(startTime); w.PutI64(endTime);
    }
    bool Read(wire::FieldReader& r)
    {
        r.GetU32(id); r.GetU32(groupId); r.GetU32(companyId); r.GetU32(contract); r.GetU32(quoteCode);
        GetText(r, name, kMaxName); GetText(r, source, kMaxName); GetText(r, dipName, kMaxName);
        GetText(r, baseCurrency, kMaxName); GetText(r, profitCurrency, kMaxName); GetText(r, marginCurrency, kMaxName);
        r.GetU8(enable); r.GetU8(digits); r.GetU8(pipsRatio); r.GetU8(tradeState); r.GetU8(type);
        r.GetI16(spread); r.GetI16(spread2);
        r.GetU32(marginInitial); r.GetU32(marginMaintenance); r.GetU32(stopLevel); r.GetU32(maxStopL);
        r.GetU32(largePipsRatio);
        r.GetF64(minVolume); r.GetF64(volumeStep); r.GetF64(maxVolume); r.GetF64(mlVolume); r.GetF64(buyRate);
        r.GetF64(sellRate); r.GetU16(range); r.GetI64(startTime); r.GetI64(endTime);
        return r.Ok();
    }
};

struct TradeTime
{
    uint32_t id = 0, symbolId = 0;
    uint8_t dayOfWeek = 0, holiday = 0, enable = 0;
    uint16_t startTime = 0, endTime = 0;   // minutes of the day, UTC
    void Write(wire::FieldWriter& w) const
    {
        w.PutU32(id); w.PutU32(symbolId); w.PutU8(dayOfWeek); w.PutU16(startTime); w.PutU16(endTime);
        w.PutU8(holiday); w.PutU8(enable);
    }
    bool Read(wire::FieldReader& r)
    {
        r.GetU32(id); r.GetU32(symbolId); r.GetU8(dayOfWeek); r.GetU16(startTime); r.GetU16(endTime);
        r.GetU8(holiday); r.GetU8(enable);
        return r.Ok();
    }
};

struct Holiday
{
    uint32_t id = 0;
    int64_t fromTime = 0, toTime = 0;
    uint8_t enable = 0;
    std::string name, symbols;
    void Write(wire::FieldWriter& w) const
    {
        w.PutU32(id); w.PutI64(fromTime); w.PutI64(toTime); w.PutU8(enable); PutText(w, name); PutText(w, symbols);
    }
    bool Read(wire::FieldReader& r)
    {
        r.GetU32(id); r.GetI64(fromTime); r.GetI64(toTime); r.GetU8(enable); GetText(r, name, kMaxName);
        GetText(r, symbols, kMaxComment);
        return r.Ok();
    }
};

struct MarginLevel
{
    uint32_t uID = 0, symbolId = 0;
    double rangeMin = 0, rangeMax = 0, marginInit = 0, marginMaint = 0;
    uint16_t hedged = 0;
    void Write(wire::FieldWriter& w) const
    {
        w.PutU32(uID); w.PutU32(symbolId); w.PutF64(rangeMin); w.PutF64(rangeMax); w.PutF64(marginInit);
        w.PutF64(marginMaint); w.PutU16(hedged);
    }
    bool Read(wire::FieldReader& r)
    {
        r.GetU32(uID); r.GetU32(symbolId); r.GetF64(rangeMin); r.GetF64(rangeMax); r.GetF64(marginInit);
        r.GetF64(marginMaint); r.GetU16(hedged);
        return r.Ok();
    }
};

// Order kinds (Type): 0 market, 2 buy limit / sell limit, 4 buy stop / sell stop.
constexpr uint8_t kOrderMarket = 0;
constexpr uint8_t kOrderLimit = 2;
constexpr uint8_t kOrderStop = 4;
// Order states (Status): 1 placed, 3 modified, 2 filled, 5 cancelled.
constexpr uint8_t kOrderPlaced = 1;
constexpr uint8_t kOrderFilled = 2;
constexpr uint8_t kOrderModified = 3;
constexpr uint8_t kOrderCancelled = 5;

struct Order
{
    uint32_t id = 0, userId = 0, accountId = 0, seq = 0, pos = 0;
    uint8_t dr = 0, type = 0, status = 0;   // dr: 1 buy, 2 sell
    std::string symbol, comment;
    double price = 0, volume = 0, sl = 0, tp = 0;
    int64_t time = 0;
    void Write(wire::FieldWriter& w) const
    {
        w.PutU32(id); w.PutU32(userId); w.PutU32(accountId); w.PutU32(seq); w.PutU32(pos); w.PutU8(dr);
        w.PutU8(type); w.PutU8(status); PutText(w, symbol); PutText(w, comment); w.PutF64(price);
        w.PutF64(volume); w.PutF64(sl); w.PutF64(tp); w.PutI64(time);
    }
    bool Read(wire::FieldReader& r)
    {
        r.GetU32(id); r.GetU32(userId); r.GetU32(accountId); r.GetU32(seq); r.GetU32(pos); r.GetU8(dr);
        r.GetU8(type); r.GetU8(status); GetText(r, symbol, kMaxName); GetText(r, comment, kMaxComment);
        r.GetF64(price); r.GetF64(volume); r.GetF64(sl); r.GetF64(tp); r.GetI64(time);
        return r.Ok();
    }
};

struct Position
{
    uint32_t posid = 0, userId = 0, orderId = 0;
    uint8_t dr = 0, status = 0;             // status 2 closed
    std::string symbol, comment;
    double volume = 0, price = 0, curPrice = 0, sl = 0, tp = 0, swap = 0;
    int64_t time = 0, closeTime = 0;
    void Write(wire::FieldWriter& w) const
    {
        w.PutU32(posid); w.PutU32(userId); w.PutU32(orderId); w.PutU8(dr); w.PutU8(status); PutText(w, symbol);
        PutText(w, comment); w.PutF64(volume); w.PutF64(price); w.PutF64(curPrice); w.PutF64(sl); w.PutF64(tp);
        w.PutF64(swap); w.PutI64(time); w.PutI64(closeTime);
    }
    bool Read(wire::FieldReader& r)
    {
        r.GetU32(posid); r.GetU32(userId); r.GetU32(orderId); r.GetU8(dr); r.GetU8(status);
        GetText(r, symbol, kMaxName); GetText(r, comment, kMaxComment); r.GetF64(volume); r.GetF64(price);
        r.GetF64(curPrice); r.GetF64(sl); r.GetF64(tp); r.GetF64(swap); r.GetI64(time); r.GetI64(closeTime);
        return r.Ok();
    }
};

// Deal reasons.
constexpr uint8_t kDealMarketOpen = 1;
constexpr uint8_t kDealPendingOpen = 2;       // a limit order filled
constexpr uint8_t kDealPendingStopOpen = 4;   // a stop order filled
constexpr uint8_t kDealMarketClose = 8;
constexpr uint8_t kDealStopLoss = 16;
constexpr uint8_t kDealTakeProfit = 32;

struct Deal
{
    uint32_t id = 0, posid = 0;
    uint8_t dr = 0, status = 0, reason = 0;
    std::string symbol, comment;
    double volume = 0, price = 0, openPrice = 0, profit = 0, swap = 0, commission = 0, aSrc = 0, aDst = 0;
    int64_t time = 0, openTime = 0;
    void Write(wire::FieldWriter& w) const
    {
        w.PutU32(id); w.PutU32(posid); w.PutU8(dr); w.PutU8(status); w.PutU8(reason); PutText(w, symbol);
        PutText(w, comment); w.PutF64(volume); w.PutF64(price); w.PutF64(openPrice); w.PutF64(profit);
        w.PutF64(swap); w.PutF64(commission); w.PutF64(aSrc); w.PutF64(aDst); w.PutI64(time); w.PutI64(openTime);
    }
    bool Read(wire::FieldReader& r)
    {
        r.GetU32(id); r.GetU32(posid); r.GetU8(dr); r.GetU8(status); r.GetU8(reason);
        GetText(r, symbol, kMaxName); GetText(r, comment, kMaxComment); r.GetF64(volume); r.GetF64(price);
        r.GetF64(openPrice); r.GetF64(profit); r.GetF64(swap); r.GetF64(commission); r.GetF64(aSrc);
        r.GetF64(aDst); r.GetI64(time); r.GetI64(openTime);
        return r.Ok();
    }
};

struct ListVersion
{
    uint16_t symbolListId = 0, tradeTimeListId = 0;
    uint64_t symbolListVersion = 0, tradeTimeListVersion = 0;
    void Write(wire::FieldWriter& w) const
    {
        w.PutU16(symbolListId); w.PutU64(symbolListVersion); w.PutU16(tradeTimeListId); w.PutU64(tradeTimeListVersion);
    }
    bool Read(wire::FieldReader& r)
    {
        r.GetU16(symbolListId); r.GetU64(symbolListVersion); r.GetU16(tradeTimeListId); r.GetU64(tradeTimeListVersion);
        return r.Ok();
    }
};

// A page request: key (group or account id, or the echoed batch value) and
// the offset at which the page starts.
struct PageReq
{
    uint32_t key = 0, offset = 0;
    void Write(wire::FieldWriter& w) const { w.PutU32(key); w.PutU32(offset); }
    bool Read(wire::FieldReader& r) { r.GetU32(key); r.GetU32(offset); return r.Ok(); }
};

// A page of items: finished flag, next offset, a third value (GetAll of the
// group lists, total of the deal list, the echoed batch value), a u16 count
// and the items.
template <class T>
struct Page
{
    uint32_t finished = 0, offset = 0, extra = 0;
    std::vector<T> items;
    void Write(wire::FieldWriter& w) const
    {
        w.PutU32(finished); w.PutU32(offset); w.PutU32(extra);
        w.PutU16(static_cast<uint16_t>(items.size()));
        for (const T& t : items) t.Write(w);
    }
    bool Read(wire::FieldReader& r)
    {
        uint16_t n = 0;
        r.GetU32(finished); r.GetU32(offset); r.GetU32(extra); r.GetU16(n);
        if (!r.Ok() || n > kMaxPageItems) return false;
        items.resize(n);
        for (T& t : items)
            if (!t.Read(r)) return false;
        return r.Ok();
    }
};

// A chunk of a group list blob: finished, next offset, GetAll (the blob's
// whole length) and the bytes.
struct BlobPage
{
    uint32_t finished = 0, offset = 0, getAll = 0;
    std::vector<uint8_t> bytes;
    void Write(wire::FieldWriter& w) const
    {
        w.PutU32(finished); w.PutU32(offset); w.PutU32(getAll); w.PutU32(static_cast<uint32_t>(bytes.size()));
        w.PutBytes(bytes.data(), bytes.size());
    }
    bool Read(wire::FieldReader& r)
    {
        uint32_t n = 0;
        r.GetU32(finished); r.GetU32(offset); r.GetU32(getAll); r.GetU32(n);
        if (!r.Ok() || n > kMaxListBlob || getAll > kMaxListBlob) return false;
        return r.GetBytes(bytes, n);
    }
};

// The group list blob (what the client caches): a 66-byte head with the blob's
// whole length at byte 50, the item count at 58 and the list's total at 62,
// then the items one after another, each a u16 byte count and the record.
constexpr size_t kListHeadSize = 66;

template <class T>
std::vector<uint8_t> BuildListBlob(const std::vector<T>& items)
{
    wire::FieldWriter body;
    for (const T& t : items) {
        wire::FieldWriter one;
        t.Write(one);
        body.PutU16(static_cast<uint16_t>(one.Size()));
        body.PutBytes(one.Data().data(), one.Size());
    }
    const uint32_t total = static_cast<uint32_t>(kListHeadSize + body.Size());
    const uint32_t count = static_cast<uint32_t>(items.size());
    std::vector<uint8_t> blob = body.Take();
    wire::FieldWriter head;
    head.PutZeros(50);
    head.PutU32(total);     // 50: the blob's whole length
    head.PutZeros(4);
    head.PutU32(count);     // 58: item count
    head.PutU32(count);     // 62: the list's total
    const std::vector<uint8_t>& h = head.Data();
    blob.insert(blob.begin(), h.begin(), h.end());
    return blob;
}

inline uint32_t ListBlobField(const uint8_t* blob, size_t size, size_t at)
{
    if (!blob || size < at + 4) return 0;
    return uint32_t(blob[at]) | uint32_t(blob[at + 1]) << 8 | uint32_t(blob[at + 2]) << 16 | uint32_t(blob[at + 3]) << 24;
}

// Decodes the whole items of a (possibly partial) blob. `complete` asks for
// the whole blob: its length field must equal `size`, every item must decode
// and the count must match. False on any malformed item.
template <class T>
bool ParseListBlob(const uint8_t* blob, size_t size, bool complete, std::vector<T>& out)
{
    out.clear();
    if (size < kListHeadSize) return !complete;
    const uint32_t total = ListBlobField(blob, size, 50);
    const uint32_t count = ListBlobField(blob, size, 58);
    if (total < kListHeadSize || total > kMaxListBlob || size > total) return false;
    if (complete && total != size) return false;
    wire::FieldReader r(blob + kListHeadSize, size - kListHeadSize);
    while (r.Remaining() >= 2) {
        uint16_t n = 0;
        r.GetU16(n);
        if (r.Remaining() < n) {
            if (complete) return false;
            break;
        }
        wire::FieldReader item(blob + kListHeadSize + r.Offset(), n);
        T t;
        if (!t.Read(item) || !item.AtEnd()) return false;
        out.push_back(std::move(t));
        r.Skip(n);
        if (out.size() > count) return false;
    }
    if (complete && (out.size() != count || !r.AtEnd())) return false;
    return true;
}

struct SimpleResponse
{
    uint16_t cmd = 0;
    uint32_t id = 0, ret = 0, msgId = 0;
    std::string comment;
    void Write(wire::FieldWriter& w) const { w.PutU16(cmd); w.PutU32(id); w.PutU32(ret); PutText(w, comment); w.PutU32(msgId); }
    bool Read(wire::FieldReader& r)
    {
        r.GetU16(cmd); r.GetU32(id); r.GetU32(ret); GetText(r, comment, kMaxComment); r.GetU32(msgId);
        return r.Ok();
    }
};

struct OrderCancel
{
    uint32_t accountId = 0, orderId = 0, seq = 0;
    uint8_t ret = 0;
    Order order;
    void Write(wire::FieldWriter& w) const { w.PutU32(accountId); w.PutU32(orderId); w.PutU8(ret); w.PutU32(seq); order.Write(w); }
    bool Read(wire::FieldReader& r)
    {
        r.GetU32(accountId); r.GetU32(orderId); r.GetU8(ret); r.GetU32(seq);
        return order.Read(r);
    }
};

struct ForceLogout
{
    uint32_t userId = 0, reason = 0;
    void Write(wire::FieldWriter& w) const { w.PutU32(userId); w.PutU32(reason); }
    bool Read(wire::FieldReader& r) { r.GetU32(userId); r.GetU32(reason); return r.Ok(); }
};

// Encodes a record into a payload.
template <class T>
std::vector<uint8_t> Encode(const T& t)
{
    wire::FieldWriter w;
    t.Write(w);
    return w.Take();
}

// Decodes a whole payload into a record; false when malformed or when bytes
// are left over.
template <class T>
bool Decode(const std::vector<uint8_t>& payload, T& t)
{
    wire::FieldReader r(payload);
    return t.Read(r) && r.Finish();
}

inline std::vector<uint8_t> EncodeU32(uint32_t v)
{
    wire::FieldWriter w;
    w.PutU32(v);
    return w.Take();
}

} // namespace tradeproto
