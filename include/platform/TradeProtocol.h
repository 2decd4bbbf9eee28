// The trading gateway and message server protocol, shared by the session
// library and the demo dealer: command ids and the wire form of every record.
// Header-only, plain C++ (texts are UTF-8 std::string); each record's field
// list (WireFields.h) is both its encoder and its decoder.
//
// Requests from the client use the ids from 200 up (kReq*). Answers and pushes
// from the server use the command ids the program dispatches on (0x1009 ...),
// so a received frame becomes a command object of the same id. Every record is
// a sequence of little-endian fields; texts are u16-counted UTF-8 with a limit
// per field, and a record read that fails or leaves bytes over is malformed.
#pragma once

#include "platform/Frame.h"
#include "platform/WireFields.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace tradeproto {

// ---- client requests -------------------------------------------------------
constexpr uint16_t kReqLogin = 200; // LoginReq            -> 0x1309
constexpr uint16_t kReqLoginMsg = 201; // MsgLoginReq         -> kAckMsgLogin
constexpr uint16_t kReqKeepLive = 202; // u32 user id         -> 0x1009
constexpr uint16_t kReqKeepaliveMsg = 203; // u32 1               -> kAckMsgKeepalive
constexpr uint16_t kReqServerTime = 204; // -                   -> 0x100D
constexpr uint16_t kReqGroupSymbols = 205; // PageReq             -> 0x1208
constexpr uint16_t kReqGroupTradeTimes = 206; // PageReq             -> 0x120C
constexpr uint16_t kReqMarginLevels = 207; // PageReq             -> 0x1224
constexpr uint16_t kReqOrderList = 208; // PageReq (account)   -> 0x1705
constexpr uint16_t kReqPositionList = 209; // PageReq (account)   -> 0x1905
constexpr uint16_t kReqDealTodayList = 210; // PageReq (account)   -> 0x1807
constexpr uint16_t kReqLogout = 211; // LogoutReq           -> 0x1315
constexpr uint16_t kReqInitLoginInfo = 212; // -                   -> account, group, versions, holidays, margin levels
constexpr uint16_t kReqPendOrder = 213; // Order               -> 0x4001, then order/position/deal pushes
constexpr uint16_t kReqUpdateOrder = 214; // Order               -> 0x4001, 0x1702
constexpr uint16_t kReqCancelOrder = 215; // Order               -> 0x1709
constexpr uint16_t kReqUpdatePosition = 216; // Position (sl, tp)   -> 0x4001, 0x1902
constexpr uint16_t kReqMarginBatch = 217; // PageReq (echo)      -> 0x3207

// Answers of the message server that are not trade commands.
constexpr uint16_t kAckMsgLogin = 240; // MsgLoginAck
constexpr uint16_t kAckMsgKeepalive = 241; // -
constexpr uint16_t kPushNotice = 242; // PushNotice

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
constexpr uint8_t kRetCommonError = 2; // trade request failed
constexpr uint8_t kRetInvalidParam = 3;
constexpr uint8_t kRetNoRights = 7; // a read-only (guest) account
constexpr uint8_t kRetInvalidPrice = 11;
constexpr uint8_t kRetInvalidStops = 12;
constexpr uint8_t kRetInvalidVolume = 13;
constexpr uint8_t kRetMarketClosed = 14;
constexpr uint8_t kRetTradeDisabled = 15;
constexpr uint8_t kRetNoMoney = 16;
constexpr uint8_t kRetPriceChanged = 17; // the market moved beyond the accepted deviation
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
constexpr uint8_t kRetUnknownSymbol = 59; // product not found

// Limits of the text fields.
constexpr size_t kMaxName = 256;
constexpr size_t kMaxComment = 1024;
constexpr size_t kMaxToken = 32;
constexpr size_t kMaxLotChoices = 16; // lot presets of one symbol
// Largest page of list items one answer carries.
constexpr size_t kMaxPageItems = 4096;
// The group lists travel as one byte blob in chunks; this bounds the blob.
constexpr uint32_t kMaxListBlob = 1024000;

// Encode(record) and Decode(payload, record) of every record below.
using wire::Decode;
using wire::Encode;

// ---- records ---------------------------------------------------------------
// Each record's field list (Fields) is its wire form, for writing and reading
// alike (see WireFields.h).

struct LoginReq
{
    uint8_t loginType = 0; // 3 phone login, 0 account login
    std::string account, phone, password, mac;
    uint32_t companyId = 0;
    int64_t time = 0;
    // Added in protocol version 3: the device token the client's last login
    // to the account brought (empty: none); with it the password is checked
    // at once, ahead of guessers.
    std::string device;
};

template <class V, wire::RecordOf<LoginReq> R>
void Fields(V& v, R& x)
{
    v(x.loginType);
    v.Text(x.account, kMaxName);
    v.Text(x.phone, kMaxName);
    v.Text(x.password, kMaxName);
    v.Text(x.mac, kMaxName);
    v(x.companyId);
    v(x.time);
    v.Text(x.device, kMaxToken);
}

struct MsgLoginReq
{
    uint64_t customerId = 0;
    std::string token, account, companyId, env;
};

template <class V, wire::RecordOf<MsgLoginReq> R>
void Fields(V& v, R& x)
{
    v(x.customerId);
    v.Text(x.token, kMaxName);
    v.Text(x.account, kMaxName);
    v.Text(x.companyId, kMaxName);
    v.Text(x.env, kMaxName);
}

struct Account
{
    uint32_t accId = 0, userId = 0, groupId = 0;
    uint8_t enable = 0, status = 0;
    double balance = 0, credit = 0, equity = 0, margin = 0;
    std::string name;
};

template <class V, wire::RecordOf<Account> R>
void Fields(V& v, R& x)
{
    v(x.accId);
    v(x.userId);
    v(x.groupId);
    v(x.enable);
    v(x.status);
    v(x.balance);
    v(x.credit);
    v(x.equity);
    v(x.margin);
    v.Text(x.name, kMaxName);
}

struct LoginInfo
{
    uint32_t id = 0;
    uint8_t ret = 0;
    std::string comment, token;
    uint32_t userId = 0;
    std::string userName, phone;
    Account account;
    // Added in protocol version 3: the device token for the client's next
    // login to the account (empty when the login failed).
    std::string device;
};

template <class V, wire::RecordOf<LoginInfo> R>
void Fields(V& v, R& x)
{
    v(x.id);
    v(x.ret);
    v.Text(x.comment, kMaxComment);
    v.Text(x.token, kMaxName);
    v(x.userId);
    v.Text(x.userName, kMaxName);
    v.Text(x.phone, kMaxName);
    v(x.account);
    v.Text(x.device, kMaxToken);
}

struct Group
{
    uint32_t id = 0;
    std::string name, currency, company;
    uint8_t levelMargin = 0;
    uint32_t createUserId = 0;
};

template <class V, wire::RecordOf<Group> R>
void Fields(V& v, R& x)
{
    v(x.id);
    v.Text(x.name, kMaxName);
    v.Text(x.currency, kMaxName);
    v.Text(x.company, kMaxName);
    v(x.levelMargin);
    v(x.createUserId);
}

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
    std::vector<double> presetVolumes; // the lot choices offered, at most kMaxLotChoices
    uint16_t range2 = 0, range3 = 0; // the ranges of the accounts' other range types
    // Added in protocol version 2, after every field of version 1: the stop-out
    // margin, the hedged margin in percent, the margins charged on a market
    // holiday, and the weekday (0 Sunday .. 6 Saturday) that books three days
    // of swap.
    uint32_t marginStopout = 0;
    uint16_t marginHedged = 0;
    uint32_t holidayMarginInitial = 0, holidayMarginMaintenance = 0, holidayMarginStopout = 0;
    uint16_t holidayMarginHedged = 0;
    uint8_t threeDaySwapDay = 0;
};

template <class V, wire::RecordOf<Symbol> R>
void Fields(V& v, R& x)
{
    v(x.id);
    v(x.groupId);
    v(x.companyId);
    v(x.contract);
    v(x.quoteCode);
    v.Text(x.name, kMaxName);
    v.Text(x.source, kMaxName);
    v.Text(x.dipName, kMaxName);
    v.Text(x.baseCurrency, kMaxName);
    v.Text(x.profitCurrency, kMaxName);
    v.Text(x.marginCurrency, kMaxName);
    v(x.enable);
    v(x.digits);
    v(x.pipsRatio);
    v(x.tradeState);
    v(x.type);
    v(x.spread);
    v(x.spread2);
    v(x.marginInitial);
    v(x.marginMaintenance);
    v(x.stopLevel);
    v(x.maxStopL);
    v(x.largePipsRatio);
    v(x.minVolume);
    v(x.volumeStep);
    v(x.maxVolume);
    v(x.mlVolume);
    v(x.buyRate);
    v(x.sellRate);
    v(x.range);
    v(x.startTime);
    v(x.endTime);
    wire::List<uint8_t>(v, x.presetVolumes, kMaxLotChoices);
    v(x.range2);
    v(x.range3);
    v(x.marginStopout);
    v(x.marginHedged);
    v(x.holidayMarginInitial);
    v(x.holidayMarginMaintenance);
    v(x.holidayMarginStopout);
    v(x.holidayMarginHedged);
    v(x.threeDaySwapDay);
}

struct TradeTime
{
    uint32_t id = 0, symbolId = 0;
    uint8_t dayOfWeek = 0, holiday = 0, enable = 0;
    uint16_t startTime = 0, endTime = 0; // minutes of the day, UTC
};

template <class V, wire::RecordOf<TradeTime> R>
void Fields(V& v, R& x)
{
    v(x.id);
    v(x.symbolId);
    v(x.dayOfWeek);
    v(x.startTime);
    v(x.endTime);
    v(x.holiday);
    v(x.enable);
}

struct Holiday
{
    uint32_t id = 0;
    int64_t fromTime = 0, toTime = 0;
    uint8_t enable = 0;
    std::string name, symbols;
};

template <class V, wire::RecordOf<Holiday> R>
void Fields(V& v, R& x)
{
    v(x.id);
    v(x.fromTime);
    v(x.toTime);
    v(x.enable);
    v.Text(x.name, kMaxName);
    v.Text(x.symbols, kMaxComment);
}

struct MarginLevel
{
    uint32_t uID = 0, symbolId = 0;
    double rangeMin = 0, rangeMax = 0, marginInit = 0, marginMaint = 0;
    uint16_t hedged = 0;
};

template <class V, wire::RecordOf<MarginLevel> R>
void Fields(V& v, R& x)
{
    v(x.uID);
    v(x.symbolId);
    v(x.rangeMin);
    v(x.rangeMax);
    v(x.marginInit);
    v(x.marginMaint);
    v(x.hedged);
}

// Order kinds (Type): 0 market, 2 buy limit / sell limit, 4 buy stop / sell stop.
constexpr uint8_t kOrderMarket = 0;
constexpr uint8_t kOrderLimit = 2;
constexpr uint8_t kOrderStop = 4;
// The order record of a market close (pushed with the close's request number).
constexpr uint8_t kOrderMarketClose = 8;
// Order states (Status): 1 placed, 3 modified, 2 filled, 5 cancelled.
constexpr uint8_t kOrderPlaced = 1;
constexpr uint8_t kOrderFilled = 2;
constexpr uint8_t kOrderModified = 3;
constexpr uint8_t kOrderCancelled = 5;

struct Order
{
    uint32_t id = 0, userId = 0, accountId = 0, seq = 0, pos = 0;
    uint8_t dr = 0, type = 0, status = 0; // dr: 1 buy, 2 sell
    std::string symbol, comment;
    double price = 0, volume = 0, sl = 0, tp = 0;
    int64_t time = 0;
    // The request side of an order: accepted deviation of a market order in
    // points (0: fill at the market whatever it is), validity (1 today,
    // 2 until cancelled), stops given as distances in points, the group and
    // the order a modification refers to.
    uint16_t range = 0;
    uint8_t validity = 0, usedip = 0;
    uint16_t losspoint = 0, winpoint = 0;
    uint32_t groupId = 0, orderRef = 0;
};

template <class V, wire::RecordOf<Order> R>
void Fields(V& v, R& x)
{
    v(x.id);
    v(x.userId);
    v(x.accountId);
    v(x.seq);
    v(x.pos);
    v(x.dr);
    v(x.type);
    v(x.status);
    v.Text(x.symbol, kMaxName);
    v.Text(x.comment, kMaxComment);
    v(x.price);
    v(x.volume);
    v(x.sl);
    v(x.tp);
    v(x.time);
    v(x.range);
    v(x.validity);
    v(x.usedip);
    v(x.losspoint);
    v(x.winpoint);
    v(x.groupId);
    v(x.orderRef);
}

struct Position
{
    uint32_t posid = 0, userId = 0, orderId = 0;
    uint8_t dr = 0, status = 0; // status 2 closed
    std::string symbol, comment;
    double volume = 0, price = 0, curPrice = 0, sl = 0, tp = 0, swap = 0;
    int64_t time = 0, closeTime = 0;
};

template <class V, wire::RecordOf<Position> R>
void Fields(V& v, R& x)
{
    v(x.posid);
    v(x.userId);
    v(x.orderId);
    v(x.dr);
    v(x.status);
    v.Text(x.symbol, kMaxName);
    v.Text(x.comment, kMaxComment);
    v(x.volume);
    v(x.price);
    v(x.curPrice);
    v(x.sl);
    v(x.tp);
    v(x.swap);
    v(x.time);
    v(x.closeTime);
}

// Deal reasons.
constexpr uint8_t kDealMarketOpen = 1;
constexpr uint8_t kDealPendingOpen = 2; // a limit order filled
constexpr uint8_t kDealPendingStopOpen = 4; // a stop order filled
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
};

template <class V, wire::RecordOf<Deal> R>
void Fields(V& v, R& x)
{
    v(x.id);
    v(x.posid);
    v(x.dr);
    v(x.status);
    v(x.reason);
    v.Text(x.symbol, kMaxName);
    v.Text(x.comment, kMaxComment);
    v(x.volume);
    v(x.price);
    v(x.openPrice);
    v(x.profit);
    v(x.swap);
    v(x.commission);
    v(x.aSrc);
    v(x.aDst);
    v(x.time);
    v(x.openTime);
}

struct ListVersion
{
    uint16_t symbolListId = 0, tradeTimeListId = 0;
    uint64_t symbolListVersion = 0, tradeTimeListVersion = 0;
};

template <class V, wire::RecordOf<ListVersion> R>
void Fields(V& v, R& x)
{
    v(x.symbolListId);
    v(x.symbolListVersion);
    v(x.tradeTimeListId);
    v(x.tradeTimeListVersion);
}

// A page request: key (group or account id, or the echoed batch value) and
// the offset at which the page starts.
struct PageReq
{
    uint32_t key = 0, offset = 0;
};

template <class V, wire::RecordOf<PageReq> R>
void Fields(V& v, R& x)
{
    v(x.key);
    v(x.offset);
}

// A page of items: finished flag, next offset, a third value (GetAll of the
// group lists, total of the deal list, the echoed batch value), a u16 count
// and the items.
template <class T>
struct Page
{
    uint32_t finished = 0, offset = 0, extra = 0;
    std::vector<T> items;
};

template <class P>
constexpr bool kIsPage = false;
template <class T>
constexpr bool kIsPage<Page<T>> = true;

template <class V, class R>
requires kIsPage<std::remove_const_t<R>>
void Fields(V& v, R& x)
{
    v(x.finished);
    v(x.offset);
    v(x.extra);
    wire::List<uint16_t>(v, x.items, kMaxPageItems);
}

// A chunk of a group list blob: finished, next offset, GetAll (the blob's
// whole length) and the bytes.
struct BlobPage
{
    uint32_t finished = 0, offset = 0, getAll = 0;
    std::vector<uint8_t> bytes;
};

template <class V, wire::RecordOf<BlobPage> R>
void Fields(V& v, R& x)
{
    v(x.finished);
    v(x.offset);
    v(x.getAll);
    wire::List<uint32_t>(v, x.bytes, kMaxListBlob);
    v.Check([&] { return x.getAll <= kMaxListBlob; });
}

// The group list blob (what the client caches): a 66-byte head with the blob's
// whole length at byte 50, the item count at 58 and the list's total at 62,
// then the items one after another, each a u16 byte count and the record.
constexpr size_t kListHeadSize = 66;
constexpr size_t kListLengthAt = 50;
constexpr size_t kListCountAt = 58;
constexpr size_t kListTotalAt = 62;

template <class T>
std::vector<uint8_t> BuildListBlob(const std::vector<T>& items)
{
    wire::FieldWriter body;
    for (const T& t : items) {
        wire::FieldWriter one;
        wire::Write(one, t);
        body.PutU16(static_cast<uint16_t>(one.Size()));
        body.PutBytes(one.Data().data(), one.Size());
    }
    const uint32_t total = static_cast<uint32_t>(kListHeadSize + body.Size());
    const uint32_t count = static_cast<uint32_t>(items.size());
    std::vector<uint8_t> blob = body.Take();
    wire::FieldWriter head;
    head.PutZeros(kListLengthAt);
    head.PutU32(total);
    head.PutZeros(kListCountAt - kListLengthAt - 4);
    head.PutU32(count);
    head.PutU32(count); // the list's total
    const std::vector<uint8_t>& h = head.Data();
    blob.insert(blob.begin(), h.begin(), h.end());
    return blob;
}

inline uint32_t ListBlobField(const uint8_t* blob, size_t size, size_t at)
{
    if (!blob || size < at + 4) return 0;
    return uint32_t(blob[at]) | uint32_t(blob[at + 1]) << 8 | uint32_t(blob[at + 2]) << 16 |
        uint32_t(blob[at + 3]) << 24;
}

// Decodes the whole items of a (possibly partial) blob. `complete` asks for
// the whole blob: its length field must equal `size`, every item must decode
// and the count must match. False on any malformed item.
template <class T>
bool ParseListBlob(const uint8_t* blob, size_t size, bool complete, std::vector<T>& out)
{
    out.clear();
    if (size < kListHeadSize) return !complete;
    const uint32_t total = ListBlobField(blob, size, kListLengthAt);
    const uint32_t count = ListBlobField(blob, size, kListCountAt);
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
        T t;
        if (!wire::Decode(blob + kListHeadSize + r.Offset(), n, t)) return false;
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
};

template <class V, wire::RecordOf<SimpleResponse> R>
void Fields(V& v, R& x)
{
    v(x.cmd);
    v(x.id);
    v(x.ret);
    v.Text(x.comment, kMaxComment);
    v(x.msgId);
}

struct OrderCancel
{
    uint32_t accountId = 0, orderId = 0, seq = 0;
    uint8_t ret = 0;
    Order order;
};

template <class V, wire::RecordOf<OrderCancel> R>
void Fields(V& v, R& x)
{
    v(x.accountId);
    v(x.orderId);
    v(x.ret);
    v(x.seq);
    v(x.order);
}

struct ForceLogout
{
    uint32_t userId = 0, reason = 0;
};

template <class V, wire::RecordOf<ForceLogout> R>
void Fields(V& v, R& x)
{
    v(x.userId);
    v(x.reason);
}

// ---- records of a few values ------------------------------------------------

// kReqLogout: the account and its company.
struct LogoutReq
{
    uint32_t accountId = 0, companyId = 0;
};

template <class V, wire::RecordOf<LogoutReq> R>
void Fields(V& v, R& x)
{
    v(x.accountId);
    v(x.companyId);
}

// kCmdServerTime.
struct ServerTime
{
    int64_t time = 0;
};

template <class V, wire::RecordOf<ServerTime> R>
void Fields(V& v, R& x)
{
    v(x.time);
}

// kCmdSettlement.
struct Settlement
{
    uint32_t value = 0;
    int64_t time = 0;
};

template <class V, wire::RecordOf<Settlement> R>
void Fields(V& v, R& x)
{
    v(x.value);
    v(x.time);
}

// kCmdSymbolDelete, kCmdTradeTimeDelete, kCmdMarginLevelDelete.
struct DeleteId
{
    uint32_t id = 0;
};

template <class V, wire::RecordOf<DeleteId> R>
void Fields(V& v, R& x)
{
    v(x.id);
}

// kCmdOrderDelete.
struct OrderDelete
{
    uint32_t accountId = 0, orderId = 0;
};

template <class V, wire::RecordOf<OrderDelete> R>
void Fields(V& v, R& x)
{
    v(x.accountId);
    v(x.orderId);
}

// kCmdUserLogout, kCmdUserLogout2.
struct LogoutAnswer
{
    uint32_t ret = 0;
    std::string comment;
};

template <class V, wire::RecordOf<LogoutAnswer> R>
void Fields(V& v, R& x)
{
    v(x.ret);
    v.Text(x.comment, kMaxComment);
}

// kCmdCompanyGet.
struct CompanyGet
{
    uint8_t kind = 0;
    uint32_t id = 0;
};

template <class V, wire::RecordOf<CompanyGet> R>
void Fields(V& v, R& x)
{
    v(x.kind);
    v(x.id);
}

// kAckMsgLogin.
struct MsgLoginAck
{
    uint8_t ret = 0;
};

template <class V, wire::RecordOf<MsgLoginAck> R>
void Fields(V& v, R& x)
{
    v(x.ret);
}

// kPushNotice.
struct PushNotice
{
    uint32_t type = 0;
    std::string text;
};

template <class V, wire::RecordOf<PushNotice> R>
void Fields(V& v, R& x)
{
    v(x.type);
    v.Text(x.text, kMaxComment);
}

inline std::vector<uint8_t> EncodeU32(uint32_t v)
{
    wire::FieldWriter w;
    w.PutU32(v);
    return w.Take();
}

} // namespace tradeproto
