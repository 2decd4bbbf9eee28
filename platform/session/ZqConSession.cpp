// The session library over POSIX sockets and TLS: a network thread per
// connected session, the TLS handshake with the dealer's certificate checked,
// HELLO, then the trade protocol's frames.
#include "platform/ZqConSession.h"

#include "win/Clock.h"
#include "win/PlatformLog.h"
#include "platform/Frame.h"
#include "platform/TradeProtocol.h"
#include "tls/TlsChannel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using namespace tradeproto;

void Log(const std::string& line) { PlatformLog(1, CString(std::string("[session] ") + line)); }

// ---- the wire records and the program's ----------------------------------
// Each wire record beside the program's record it becomes, one pair of fields
// a line. What arrives walks the pairs from the wire record to the program's,
// what the program sends walks them back, so both directions keep one list.

void Assign(CString& to, const std::string& from) { to = CString(from); }
// As plain functions, the two string conversions win over the template below when the types match
// exactly. Everything else, CString to CString included, is a direct assignment.
void Assign(std::string& to, const CString& from) { to = from.ToUtf8(); }
template <class To, class From>
void Assign(To& to, const From& from)
{
    to = from;
}

// Wire record -> the program's record. Extra() fills a second copy that the
// program keeps of a value.
struct Received
{
    template <class W, class P>
    void operator()(const W& w, P& p) const
    {
        Assign(p, w);
    }
    template <class W, class P>
    void Extra(const W& w, P& p) const
    {
        Assign(p, w);
    }
};

// The program's record -> wire record.
struct Sent
{
    template <class W, class P>
    void operator()(W& w, const P& p) const
    {
        Assign(w, p);
    }
    // Stays empty because the value already went out from its main field. Writing the second copy
    // as well would replace w.dipName with r.Text3, or w.time with r.Time.
    template <class W, class P>
    void Extra(W&, const P&) const
    {}
};

// W is deduced const when a record arrives and P const when one is sent, so one body serves both
// directions and the mapper decides which side is written. The constraint selects the overload by
// the wire record. A field without a line here travels in neither direction.
template <class M, wire::RecordOf<Account> W, class P>
void Map(M& m, W& w, P& r)
{
    m(w.accId, r.AccID);
    m(w.userId, r.UserID);
    m(w.groupId, r.GroupID);
    m(w.enable, r.Enable);
    m(w.status, r.Status);
    m(w.balance, r.Balance);
    m(w.credit, r.Credit);
    m(w.equity, r.Equity);
    m(w.margin, r.Margin);
    m(w.name, r.Name);
}

template <class M, wire::RecordOf<Group> W, class P>
void Map(M& m, W& w, P& r)
{
    m(w.id, r.id);
    m(w.name, r.Name);
    m(w.currency, r.Currency);
    m(w.levelMargin, r.LevelMargin);
    m(w.company, r.Company);
    m(w.createUserId, r.CreateUserID);
}

template <class M, wire::RecordOf<Symbol> W, class P>
void Map(M& m, W& w, P& r)
{
    m(w.id, r.id);
    m(w.groupId, r.Groupid);
    m(w.companyId, r.CompanyId);
    m(w.contract, r.Contract);
    m(w.quoteCode, r.QuoteCode);
    m(w.name, r.Name);
    m(w.source, r.Source);
    m(w.dipName, r.DipName);
    m.Extra(w.dipName, r.Text3);
    m(w.baseCurrency, r.strBaseCurrency_);
    m(w.profitCurrency, r.strProfitCurrency_);
    m(w.marginCurrency, r.MarginCurrency);
    m(w.enable, r.Enable);
    m(w.digits, r.Digits);
    m(w.pipsRatio, r.PipsRatio);
    m(w.tradeState, r.uTradeState);
    m(w.type, r.type);
    m(w.spread, r.Spread);
    m(w.spread2, r.Spread2);
    m(w.marginInitial, r.marginInitial);
    m(w.marginMaintenance, r.marginMaintenance);
    m(w.stopLevel, r.StopLevel);
    m(w.maxStopL, r.MaxStopL);
    m(w.largePipsRatio, r.LargePipsRatio);
    m(w.minVolume, r.MinVolume);
    m(w.volumeStep, r.VolumeStep);
    m(w.maxVolume, r.MaxVolume);
    m(w.mlVolume, r.MlVolume);
    m(w.buyRate, r.BuyRate);
    m(w.sellRate, r.SellRate);
    m(w.range, r.uRange_);
    m(w.startTime, r.starttime);
    m(w.endTime, r.endtime);
    m(w.presetVolumes, r.PresetVolumes);
    m(w.range2, r.uRange2);
    m(w.range3, r.uRange3);
    m(w.marginStopout, r.marginStopout);
    m(w.marginHedged, r.marginHedged);
    m(w.holidayMarginInitial, r.holidayMarginInitial);
    m(w.holidayMarginMaintenance, r.holidayMarginMaintenance);
    m(w.holidayMarginStopout, r.holidayMarginStopout);
    m(w.holidayMarginHedged, r.holidayMarginHedged);
    m(w.threeDaySwapDay, r.ThreeDaySwapDay);
}

template <class M, wire::RecordOf<TradeTime> W, class P>
void Map(M& m, W& w, P& r)
{
    m(w.id, r.ID);
    m(w.symbolId, r.SymbolID);
    m(w.dayOfWeek, r.DayOfWeek);
    m(w.startTime, r.StartTime);
    m(w.endTime, r.EndTime);
    m(w.holiday, r.Holiday);
    m(w.enable, r.Enable);
}

template <class M, wire::RecordOf<Holiday> W, class P>
void Map(M& m, W& w, P& r)
{
    m(w.id, r.ID);
    m(w.fromTime, r.FromTime);
    m(w.toTime, r.ToTime);
    m(w.enable, r.Enable);
    m(w.name, r.Name);
    m(w.symbols, r.Symbols);
}

template <class M, wire::RecordOf<MarginLevel> W, class P>
void Map(M& m, W& w, P& r)
{
    m(w.uID, r.uID);
    m(w.symbolId, r.symbolid);
    m(w.rangeMin, r.RangeMin);
    m(w.rangeMax, r.rangeMax);
    m(w.marginInit, r.MarginInit);
    m(w.marginMaint, r.MarginMaint);
    m(w.hedged, r.Hedged);
}

template <class M, wire::RecordOf<Order> W, class P>
void Map(M& m, W& w, P& r)
{
    m(w.id, r.id);
    m(w.userId, r.UserID);
    m(w.accountId, r.AccountID);
    m(w.seq, r.seq);
    m(w.pos, r.pos);
    m(w.dr, r.dr);
    m(w.type, r.Type);
    m(w.status, r.Status);
    m(w.symbol, r.Symbol);
    m(w.comment, r.Comment);
    m(w.price, r.price);
    m(w.volume, r.volume);
    m(w.sl, r.sl);
    m(w.tp, r.tp);
    m(w.time, r.time);
    m(w.range, r.range);
    m(w.validity, r.validity);
    m(w.usedip, r.usedip);
    m(w.losspoint, r.losspoint);
    m(w.winpoint, r.winpoint);
    m(w.groupId, r.GroupID);
    m(w.orderRef, r.OrderRef);
}

template <class M, wire::RecordOf<Position> W, class P>
void Map(M& m, W& w, P& r)
{
    m(w.posid, r.posid);
    m(w.userId, r.UserID);
    m(w.orderId, r.OrderID);
    m(w.dr, r.dr);
    m(w.status, r.Status);
    m(w.symbol, r.Symbol);
    m(w.comment, r.Comment);
    m(w.volume, r.volume);
    m(w.price, r.price);
    m(w.curPrice, r.CurPrice);
    m(w.sl, r.sl);
    m(w.tp, r.tp);
    m(w.swap, r.swap);
    m(w.time, r.time);
    m.Extra(w.time, r.Time);
    m(w.closeTime, r.close_time);
}

template <class M, wire::RecordOf<Deal> W, class P>
void Map(M& m, W& w, P& r)
{
    m(w.id, r.id);
    m(w.posid, r.posid);
    m(w.dr, r.dr);
    m(w.status, r.Status);
    m(w.reason, r.Reason);
    m(w.symbol, r.Symbol);
    m(w.comment, r.Comment);
    m(w.volume, r.volume);
    m(w.price, r.price);
    m(w.openPrice, r.openprice);
    m(w.profit, r.Profit);
    m(w.swap, r.Swap);
    m(w.commission, r.Commission);
    m(w.aSrc, r.ASrc);
    m(w.aDst, r.ADst);
    m(w.time, r.time);
    m(w.openTime, r.opentime);
}

template <class M, wire::RecordOf<ListVersion> W, class P>
void Map(M& m, W& w, P& r)
{
    m(w.symbolListId, r.SymbolListId);
    m(w.symbolListVersion, r.SymbolListVersion);
    m(w.tradeTimeListId, r.TradeTimeListId);
    m(w.tradeTimeListVersion, r.TradeTimeListVersion);
}

template <class M, wire::RecordOf<LoginReq> W, class P>
void Map(M& m, W& w, P& r)
{
    m(w.loginType, r.LoginType);
    m(w.account, r.Account);
    m(w.phone, r.Phone);
    m(w.password, r.Password);
    m(w.mac, r.Mac);
    m(w.companyId, r.CompanyId);
    m(w.time, r.Time);
    m(w.device, r.Device);
}

template <class R, class W>
R ToRecord(const W& w)
{
    R r;
    Received m;
    Map(m, w, r);
    return r;
}

template <class W, class R>
W ToWire(const R& r)
{
    W w;
    Sent m;
    Map(m, w, r);
    return w;
}

// The login answer spreads over the user, the account and their texts.
RAVN5_USERLOGININFO ToLoginRecord(const LoginInfo& li)
{
    RAVN5_USERLOGININFO r;
    r.id = li.id;
    r.ret = li.ret;
    // A longer comment is cut to its first 63 bytes, and the device text below is cut the same way
    // to its own limit; a shorter text passes whole, as substr takes what there is.
    r.comment = li.comment.substr(0, 63);
    r.SetToken(li.token);
    r.device = li.device.substr(0, RAVN5_USERLOGININFO::kTokenMax);
    r.User.uID = li.userId;
    r.User.strTexts[0] = CString(li.userName);
    r.User.strTexts[1] = CString(li.phone);
    r.Account = ToRecord<RAVN5_ACCOUNT_INFO>(li.account);
    // Reads the name just converted, so it has to follow the conversion of li.account.
    r.AccountText = r.Account.Name;
    return r;
}

template <class W, class R>
std::vector<R> ToRecords(const std::vector<W>& items)
{
    std::vector<R> out;
    out.reserve(items.size());
    for (const W& w : items) out.push_back(ToRecord<R>(w));
    return out;
}

// The path for commands that carry a single record: decode the payload as W, convert it to R, and
// wrap it with the frame's command and request number. A payload that does not decode gives null
// with the error set, which ends the session's read loop.
template <class W, class R>
std::unique_ptr<ravn5::CCmdBase> RecordCmd(const wire::Frame& f, std::string& error)
{
    W w;
    if (!Decode(f.payload, w)) {
        error = "malformed record";
        return nullptr;
    }
    return std::make_unique<ravn5::CRecordAckCmd<R>>(f.command, f.requestNo, ToRecord<R>(w));
}

// Handles one page of a list. The finished flag, the offset and the extra value are passed on
// unchanged beside the converted items; pages are not joined here.
template <class W, class R>
std::unique_ptr<ravn5::CCmdBase> ListCmd(const wire::Frame& f, std::string& error)
{
    Page<W> p;
    if (!Decode(f.payload, p)) {
        error = "malformed list page";
        return nullptr;
    }
    return std::make_unique<ravn5::CListAckCmd<R>>(f.command, f.requestNo, p.finished, p.offset, p.extra,
                                                   ToRecords<W, R>(p.items));
}

// Moves the bytes of the chunk into the command without decoding the records in them, unlike
// ListCmd, which converts each item at once.
template <class C>
std::unique_ptr<ravn5::CCmdBase> BlobCmd(const wire::Frame& f, std::string& error)
{
    BlobPage p;
    if (!Decode(f.payload, p)) {
        error = "malformed list chunk";
        return nullptr;
    }
    return std::make_unique<C>(f.command, f.requestNo, p.finished, p.offset, p.getAll, std::move(p.bytes));
}

} // namespace

namespace ravn5 {

// The output is emptied before the parse and filled only after it succeeded, so on false the
// caller holds an empty list, neither its former content nor half of the new one.
bool DecodeSymbolListBlob(const uint8_t* data, size_t size, bool complete, std::vector<RAVN5_DATA_SYMBOL>& out)
{
    std::vector<Symbol> items;
    out.clear();
    if (!ParseListBlob(data, size, complete, items)) return false;
    out = ToRecords<Symbol, RAVN5_DATA_SYMBOL>(items);
    return true;
}

bool DecodeTradeTimeListBlob(const uint8_t* data, size_t size, bool complete, std::vector<RAVN5_TRADETIME_INFO>& out)
{
    std::vector<TradeTime> items;
    out.clear();
    if (!ParseListBlob(data, size, complete, items)) return false;
    out = ToRecords<TradeTime, RAVN5_TRADETIME_INFO>(items);
    return true;
}

// Turns a trade frame into a command object, or returns null with the reason in error. A case
// whose Decode fails breaks to the common message at the end, while the helper templates and the
// default case set their own text and return at once. HandleFrame fails on null, so an unknown
// command number ends the connection and is not skipped.
std::unique_ptr<CCmdBase> DecodeTradeCommand(const wire::Frame& f, std::string& error)
{
    error.clear();
    switch (f.command) {
    // CValueAckCmd takes two numbers, a time and a text after the command and request number. Each
    // case fills the places its payload has a value for and passes 0 or an empty text for the
    // others. The payload of a keepalive is not looked at.
    case kCmdKeepalive: return std::make_unique<CValueAckCmd>(f.command, f.requestNo, 0, 0, 0, std::string());
    case kCmdServerTime: {
        ServerTime t;
        if (!Decode(f.payload, t)) break;
        return std::make_unique<CValueAckCmd>(f.command, f.requestNo, 0, 0, t.time, std::string());
    }
    case kCmdSettlement: {
        Settlement t;
        if (!Decode(f.payload, t)) break;
        return std::make_unique<CValueAckCmd>(f.command, f.requestNo, t.value, 0, t.time, std::string());
    }
    case kCmdSymbolDelete:
    case kCmdTradeTimeDelete:
    case kCmdMarginLevelDelete: {
        DeleteId d;
        if (!Decode(f.payload, d)) break;
        return std::make_unique<CValueAckCmd>(f.command, f.requestNo, d.id, 0, 0, std::string());
    }
    case kCmdOrderDelete: {
        // The order id is the one to delete, so it comes first.
        OrderDelete d;
        if (!Decode(f.payload, d)) break;
        return std::make_unique<CValueAckCmd>(f.command, f.requestNo, d.orderId, d.accountId, 0, std::string());
    }
    case kCmdForceLogout: {
        ForceLogout d;
        if (!Decode(f.payload, d)) break;
        return std::make_unique<CValueAckCmd>(f.command, f.requestNo, d.userId, d.reason, 0, std::string());
    }
    case kCmdUserLogout:
    case kCmdUserLogout2: {
        LogoutAnswer a;
        if (!Decode(f.payload, a)) break;
        return std::make_unique<CValueAckCmd>(f.command, f.requestNo, a.ret, 0, 0, a.comment);
    }
    case kCmdCompanyGet: {
        CompanyGet c;
        if (!Decode(f.payload, c)) break;
        return std::make_unique<CValueAckCmd>(f.command, f.requestNo, c.kind, c.id, 0, std::string());
    }
    case kCmdUserLoginInfo: {
        LoginInfo li;
        if (!Decode(f.payload, li)) break;
        return std::make_unique<CUserLoginInfoAckCmd>(f.command, f.requestNo, ToLoginRecord(li));
    }
    case kCmdSymbolAdd:
    case kCmdSymbolUpdate: return RecordCmd<Symbol, RAVN5_DATA_SYMBOL>(f, error);
    case kCmdGroupAdd:
    case kCmdGroupUpdate:
    case kCmdGroupGet: return RecordCmd<Group, RAVN5_GROUP_INFO>(f, error);
    case kCmdAccountUpdate:
    case kCmdAccountGet: return RecordCmd<Account, RAVN5_ACCOUNT_INFO>(f, error);
    case kCmdOrderAdd:
    case kCmdOrderUpdate: return RecordCmd<Order, RAVN5_DATA_ORDER>(f, error);
    case kCmdDealAdd:
    case kCmdDealUpdate: return RecordCmd<Deal, RAVN5_DATA_DEAL>(f, error);
    case kCmdPositionAdd:
    case kCmdPositionUpdate: return RecordCmd<Position, _st_Data2_Pos>(f, error);
    case kCmdHolidayAdd:
    case kCmdHolidayUpdate:
    case kCmdHolidayGet: return RecordCmd<Holiday, RAVN5_HOLIDAY_INFO>(f, error);
    case kCmdTradeTimeAdd:
    case kCmdTradeTimeUpdate:
    case kCmdTradeTimeGet: return RecordCmd<TradeTime, RAVN5_TRADETIME_INFO>(f, error);
    case kCmdMarginLevelAdd:
    case kCmdMarginLevelUpdate: return RecordCmd<MarginLevel, RAVN5_SYMBOL_MARGIN_LEVEL>(f, error);
    case kCmdGroupListVersion: return RecordCmd<ListVersion, RAVN5_GROUP_LIST_VERSION_ITEM>(f, error);
    case kCmdUserAccountList: return ListCmd<Account, RAVN5_ACCOUNT_INFO>(f, error);
    case kCmdOrderList: return ListCmd<Order, RAVN5_DATA_ORDER>(f, error);
    case kCmdPositionList:
    case kCmdPositionHistoryList: return ListCmd<Position, _st_Data2_Pos>(f, error);
    case kCmdDealTodayList: return ListCmd<Deal, RAVN5_DATA_DEAL>(f, error);
    case kCmdMarginLevelList:
    case kCmdMarginBatchUpdate: return ListCmd<MarginLevel, RAVN5_SYMBOL_MARGIN_LEVEL>(f, error);
    case kCmdHolidayList: return ListCmd<Holiday, RAVN5_HOLIDAY_INFO>(f, error);
    case kCmdTradeTimeList: return ListCmd<TradeTime, RAVN5_TRADETIME_INFO>(f, error);
    case kCmdGroupSymbolList: return BlobCmd<CGroupSymbolListAckCmd>(f, error);
    case kCmdGroupTradeTimeList: return BlobCmd<CGroupTradeTimeListAckCmd>(f, error);
    case kCmdSimpleResponse: {
        SimpleResponse s;
        if (!Decode(f.payload, s)) break;
        return std::make_unique<CSimpleResponseCmd>(f.command, f.requestNo, s.cmd, s.id, s.ret, s.comment, s.msgId);
    }
    case kCmdOrderCancel: {
        OrderCancel c;
        if (!Decode(f.payload, c)) break;
        return std::make_unique<COrderCancelAckCmd>(f.command, f.requestNo, c.accountId, c.orderId, c.ret, c.seq,
                                                    ToRecord<RAVN5_DATA_ORDER>(c.order));
    }
    default: error = "unknown command " + std::to_string(f.command); return nullptr;
    }
    if (error.empty()) error = "malformed payload of command " + std::to_string(f.command);
    return nullptr;
}

} // namespace ravn5

// ---------------------------------------------------------------------------

namespace {

struct ProxySettings
{
    int type = PROXY_NONE;
    std::string host, user, password;
    uint16_t port = 0;
};

// Packs three bytes into 24 bits and writes them as four characters of 6 bits each. For "a:b" the
// value is 0x613A62, which splits into 24, 19, 41 and 34 and gives "YTpi". An empty input gives an
// empty text.
std::string Base64(const std::string& in)
{
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const uint32_t v = uint32_t(uint8_t(in[i])) << 16 | uint32_t(uint8_t(in[i + 1])) << 8 | uint8_t(in[i + 2]);
        out += t[v >> 18];
        out += t[(v >> 12) & 63];
        out += t[(v >> 6) & 63];
        out += t[v & 63];
    }
    // One byte left over gives two characters and two padding signs: "a" is 0x61, split into 24
    // and 16, so "YQ==". Two bytes left over give three characters and one sign.
    if (i + 1 == in.size()) {
        const uint32_t v = uint32_t(uint8_t(in[i])) << 16;
        out += t[v >> 18];
        out += t[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        const uint32_t v = uint32_t(uint8_t(in[i])) << 16 | uint32_t(uint8_t(in[i + 1])) << 8;
        out += t[v >> 18];
        out += t[(v >> 12) & 63];
        out += t[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// A due time on the installed clock's tick count: a test passes a connect
// or handshake deadline by advancing its clock.
using Deadline = uint64_t;

int MsLeft(Deadline d) { return ClockMsLeft(d); }

// Reads n bytes, or fails when the deadline passes, the peer closes or an error occurs. It takes
// no byte beyond n from the socket, which the proxy handshake relies on, as the bytes that follow
// belong to TLS.
bool ReadExact(int fd, uint8_t* p, size_t n, Deadline d)
{
    while (n) {
        pollfd pfd{fd, POLLIN, 0};
        const int left = MsLeft(d);
        if (!left || ::poll(&pfd, 1, left) <= 0) return false;
        const ssize_t k = ::recv(fd, p, n, 0);
        if (k <= 0) {
            // The socket is non-blocking, so a read can find nothing even after poll; that and an
            // interrupted call lead to another round under the same deadline. A result of 0 means
            // the peer has closed.
            if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            return false;
        }
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// Sends first and waits with poll only when the socket buffer is full, resuming at the first
// unsent byte. MSG_NOSIGNAL turns a connection closed by the peer into an error result here;
// without it SIGPIPE could end the process.
bool WriteExact(int fd, const std::string& bytes, Deadline d)
{
    size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t k = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (k > 0) {
            at += static_cast<size_t>(k);
            continue;
        }
        if (k < 0 && (errno == EINTR)) continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{fd, POLLOUT, 0};
            const int left = MsLeft(d);
            if (!left || ::poll(&pfd, 1, left) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

// Opens the tunnel to host:port through a connected proxy socket.
bool ProxyHandshake(int fd, const ProxySettings& px, const std::string& host, uint16_t port, Deadline d,
                    std::string& why)
{
    if (px.type == PROXY_SOCKS5) {
        const bool auth = !px.user.empty();
        // The explicit lengths are needed because the greeting contains a zero byte, at which a
        // plain C string would end. With a user name two methods are offered, 0 (no
        // authentication) and 2 (user name and password); without one, 0 alone.
        std::string hello = auth ? std::string("\x05\x02\x00\x02", 4) : std::string("\x05\x01\x00", 3);
        uint8_t r[2];
        if (!WriteExact(fd, hello, d) || !ReadExact(fd, r, 2, d) || r[0] != 5)
            return (why = "SOCKS5 greeting failed"), false;
        if (r[1] == 2 && auth) {
            // Each of the two texts is preceded by its length in a single byte, so 255 is the most
            // that can be expressed.
            if (px.user.size() > 255 || px.password.size() > 255) return (why = "SOCKS5 credentials too long"), false;
            std::string a = "\x01";
            a += static_cast<char>(px.user.size());
            a += px.user;
            a += static_cast<char>(px.password.size());
            a += px.password;
            if (!WriteExact(fd, a, d) || !ReadExact(fd, r, 2, d) || r[1] != 0)
                return (why = "SOCKS5 authentication refused"), false;
        } else if (r[1] != 0) {
            // Also reached when the proxy picks method 2 although no user name is set and the
            // method was not offered.
            return (why = "SOCKS5 proxy accepts none of our methods"), false;
        }
        if (host.size() > 255) return (why = "host name too long for SOCKS5"), false;
        // Address type 3 sends the host name itself, so the proxy resolves the server's name and
        // not this machine.
        std::string req("\x05\x01\x00\x03", 4);
        req += static_cast<char>(host.size());
        req += host;
        // The port goes high byte first: 443 is 0x01BB and is sent as 01 BB.
        req += static_cast<char>(port >> 8);
        req += static_cast<char>(port & 0xFF);
        uint8_t head[4];
        if (!WriteExact(fd, req, d) || !ReadExact(fd, head, 4, d) || head[0] != 5)
            return (why = "SOCKS5 connect failed"), false;
        if (head[1] != 0) return (why = "SOCKS5 connect refused, code " + std::to_string(head[1])), false;
        // The reply ends with an address and a two-byte port, 6 bytes for IPv4, 18 for IPv6, and
        // the name length plus 2 for a name. Their values are not used, but they must be taken off
        // the socket exactly, or the TLS handshake would start in the middle of them.
        size_t rest = 0;
        if (head[3] == 1)
            rest = 4 + 2;
        else if (head[3] == 4)
            rest = 16 + 2;
        else if (head[3] == 3) {
            uint8_t len = 0;
            if (!ReadExact(fd, &len, 1, d)) return (why = "SOCKS5 reply cut short"), false;
            rest = size_t(len) + 2;
        } else {
            return (why = "SOCKS5 reply with an unknown address type"), false;
        }
        // The longest rest is a name of 255 bytes plus the port, 257 bytes, so it fits.
        uint8_t skip[260];
        if (!ReadExact(fd, skip, rest, d)) return (why = "SOCKS5 reply cut short"), false;
        return true;
    }
    if (px.type == PROXY_HTTP) {
        const std::string target = host + ":" + std::to_string(port);
        std::string req = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
        if (!px.user.empty()) req += "Proxy-Authorization: Basic " + Base64(px.user + ":" + px.password) + "\r\n";
        req += "\r\n";
        if (!WriteExact(fd, req, d)) return (why = "HTTP proxy request not sent"), false;
        std::string answer;
        uint8_t c = 0;
        // Reads byte by byte to stop right behind the blank line; a larger read could swallow the
        // first bytes of the tunnel. The size limit ends the loop for a proxy that keeps sending
        // without finishing its header.
        while (answer.size() < 8192 && answer.find("\r\n\r\n") == std::string::npos) {
            if (!ReadExact(fd, &c, 1, d)) return (why = "HTTP proxy did not answer"), false;
            answer += static_cast<char>(c);
        }
        if (answer.compare(0, 9, "HTTP/1.1 ") != 0 && answer.compare(0, 9, "HTTP/1.0 ") != 0)
            return (why = "HTTP proxy answer malformed"), false;
        // The version prefix checked above is 9 characters long, so the status code stands at
        // positions 9 to 11: "HTTP/1.1 200 OK" yields "200".
        if (answer.compare(9, 3, "200") != 0) return (why = "HTTP proxy refused the tunnel"), false;
        // Tells apart the two ways the loop can end. With no blank line found, the comma
        // expression sets the reason and yields false.
        return answer.find("\r\n\r\n") != std::string::npos || ((why = "HTTP proxy answer too long"), false);
    }
    why = "proxy type " + std::to_string(px.type) + " is not supported";
    return false;
}

} // namespace

// Holds the sessions and what their threads share with the callers. A session's own thread
// connects, reads and calls the handler, while requests are written from the caller's thread
// through Send. handlerLock covers the handler pointer and the callbacks, a session's sendLock its
// descriptor and the writing of requests, and trustLock the trust settings.
struct CZqConSession::Impl
{
    struct Session
    {
        int index = 0;
        std::thread thread;
        // Set by Stop and watched by the session's thread while it connects and between reads;
        // TlsChannel::Open is given its address as well.
        std::atomic<bool> stop{false};
        // True from the accepted HELLO until the connection is closed; Send refuses requests
        // outside that span.
        std::atomic<bool> connected{false};
        std::mutex sendLock; // guards fd for writes and its closing
        int fd = -1;
        ravn5tls::TlsChannel tls;
        // Starts at 1 because Send takes 0 to mean that the caller gave no number. Advanced under
        // sendLock.
        uint32_t nextRequest = 1;
    };

    std::mutex handlerLock;
    IZqConSessionHandler* handler = nullptr;
    std::atomic<CTradeDataBase*> data{nullptr};
    std::atomic<int> connectTimeoutMs{10000};
    std::mutex trustLock;
    ravn5tls::TlsTrust trust;
    Session sessions[kSessionCount];

    // Calls the handler unless Close has detached it.
    template <class F>
    void Notify(F&& f)
    {
        // Held during the callback, so the destructor, which takes the same lock to detach the
        // handler, waits for a running callback to return. The lock is not recursive and is shared
        // by all sessions, so a handler must not call Close, Connect or Disconnect from inside a
        // callback: they wait for a thread that may itself be waiting here.
        std::lock_guard<std::mutex> lock(handlerLock);
        if (handler) f(*handler);
    }

    // Ends a session and leaves it ready for another Connect; on a session that was never started
    // it merely clears the state. It blocks until the thread has finished, so it must be called
    // from a different thread than the session's own.
    void Stop(Session& s)
    {
        s.stop = true;
        if (s.thread.joinable()) s.thread.join();
        std::lock_guard<std::mutex> lock(s.sendLock);
        s.tls.Reset();
        if (s.fd >= 0) ::close(s.fd);
        s.fd = -1;
        s.connected = false;
        // Cleared only after the join, since the old thread still has to see it; left set, it
        // would end the next Run at once.
        s.stop = false;
    }

    // Frames a payload and writes it on one session. Returns 1 when the bytes were written, which
    // says nothing about the server's answer, and 0 for an index out of range, a session that is
    // not connected, a frame that cannot be encoded or a failed write.
    int Send(int index, uint16_t cmd, const std::vector<uint8_t>& payload, uint32_t requestNo = 0)
    {
        if (index < 0 || index >= kSessionCount) return 0;
        Session& s = sessions[index];
        // Kept until the write is done, so frames sent from several threads do not mix in the
        // stream and the descriptor cannot be closed meanwhile. A slow write can hold other
        // senders up for the 5000 ms given below.
        std::lock_guard<std::mutex> lock(s.sendLock);
        if (s.fd < 0 || !s.connected) return 0;
        std::vector<uint8_t> bytes;
        if (!requestNo) requestNo = s.nextRequest++;
        if (!wire::EncodeFrame(bytes, cmd, requestNo, payload.data(), payload.size())) return 0;
        return s.tls.Write(bytes.data(), bytes.size(), 5000) ? 1 : 0;
    }

    // Non-blocking connect with a time-out; -1 on failure (reason in `why`).
    int ConnectSocket(Session& s, const std::string& host, uint16_t port, std::string& why)
    {
        addrinfo hints{};
        // Limits the lookup to IPv4, matching the socket made below; of several addresses the
        // first one is tried.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0 || !res) {
            why = "cannot resolve host";
            return -1;
        }
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            ::freeaddrinfo(res);
            why = "no socket";
            return -1;
        }
        int rc = ::connect(fd, res->ai_addr, res->ai_addrlen);
        ::freeaddrinfo(res);
        // On a non-blocking socket EINPROGRESS is the normal answer and means that the result
        // comes later. When connect succeeds at once, rc is 0 and the waiting loop is skipped.
        if (rc != 0 && errno != EINPROGRESS) {
            why = std::string("connect: ") + std::strerror(errno);
            ::close(fd);
            return -1;
        }
        // The time-out counts from here, after the host name has been resolved.
        const Deadline deadline = ClockDueIn(connectTimeoutMs.load());
        while (rc != 0) {
            if (s.stop) {
                ::close(fd);
                why = "stopped";
                return -1;
            }
            pollfd pfd{fd, POLLOUT, 0};
            // Waits in slices of 100 ms so that stop and the deadline are looked at several times
            // a second and not just once at the end.
            const int pr = ::poll(&pfd, 1, 100);
            if (pr > 0) {
                // Writable only means that the attempt is over; SO_ERROR tells whether it
                // succeeded.
                int err = 0;
                socklen_t len = sizeof err;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                if (err) {
                    why = std::string("connect: ") + std::strerror(err);
                    ::close(fd);
                    return -1;
                }
                break;
            }
            if (MsLeft(deadline) == 0) {
                why = "connect timed out";
                ::close(fd);
                return -1;
            }
        }
        // Turns off the collecting of small writes, so a short request frame leaves at once.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return fd;
    }

    // Reads frames until `wantHello` is answered (handshake) or the session
    // ends. Returns false when the connection is over.
    void Run(Session& s, std::string host, uint16_t port, ProxySettings proxy)
    {
        // The thread of a session passes through fixed stages: TCP connect, the proxy tunnel if
        // one is set, TLS, HELLO, then the frame loop. An end before the HELLO is accepted is
        // reported with NotifyConnectFailed, a later one with NotifyDisconnected. When stop is
        // found set after the connecting stages or after the loop, the thread ends without either
        // call.
        std::string why;
        const bool viaProxy = proxy.type != PROXY_NONE;
        // One time budget for the TCP connect, the proxy and TLS together: with 10000 ms set and
        // 7000 spent on connecting, 3000 are left for the other two. ConnectSocket keeps a
        // deadline of its own besides.
        const Deadline handshakeDeadline = ClockDueIn(connectTimeoutMs.load());
        int fd = viaProxy ? ConnectSocket(s, proxy.host, proxy.port, why) : ConnectSocket(s, host, port, why);
        if (fd >= 0 && viaProxy && !ProxyHandshake(fd, proxy, host, port, handshakeDeadline, why)) {
            ::close(fd);
            fd = -1;
            why = "proxy: " + why;
        }
        ravn5tls::TlsTrust tlsTrust;
        {
            // Works on a copy so that the lock is not held during the handshake. A later
            // SetServerTrust takes effect with the next connection.
            std::lock_guard<std::mutex> lock(trustLock);
            tlsTrust = trust;
        }
        // The password goes over this session: a server whose certificate
        // fails the trust is refused.
        if (fd >= 0 && !s.tls.Open(fd, host, tlsTrust, MsLeft(handshakeDeadline), &s.stop, why)) {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0) {
            if (s.stop) return;
            Log("session " + std::to_string(s.index) + " connect failed: " + why);
            Notify([&](IZqConSessionHandler& h) { h.NotifyConnectFailed(s.index); });
            return;
        }
        {
            // Until here this function owns the descriptor and closes it on each failure. Once
            // stored in the session it is closed by CloseFd or Stop, under the same lock.
            std::lock_guard<std::mutex> lock(s.sendLock);
            s.fd = fd;
        }
        std::vector<uint8_t> hello;
        const auto hp = wire::HelloPayload();
        wire::EncodeFrame(hello, wire::kCmdHello, 0, hp.data(), hp.size());
        wire::FrameDecoder decoder;
        bool helloDone = false;
        // The answer to HELLO gets a full time-out of its own, independent of what the connecting
        // stages used up.
        const Deadline deadline = ClockDueIn(connectTimeoutMs.load());
        // Written straight to the channel because Send refuses everything until connected is set.
        // For the same reason no request can get in ahead of the HELLO.
        if (!s.tls.Write(hello.data(), hello.size(), connectTimeoutMs.load())) {
            Log("session " + std::to_string(s.index) + " connect failed: HELLO not sent");
            CloseFd(s);
            Notify([&](IZqConSessionHandler& h) { h.NotifyConnectFailed(s.index); });
            return;
        }
        uint8_t buf[65536];
        std::string reason;
        while (!s.stop) {
            if (!helloDone && MsLeft(deadline) == 0) {
                reason = "HELLO not answered in time";
                break;
            }
            // Returns after about 100 ms without data, which gives the loop its regular look at
            // stop and at the HELLO deadline. A result of 0 means nothing has arrived yet, a
            // negative one that the connection is over.
            const long n = s.tls.Read(buf, sizeof buf, 100, reason);
            if (n < 0) break;
            if (n == 0) continue;
            decoder.Feed(buf, static_cast<size_t>(n));
            wire::Frame f;
            wire::FrameDecoder::Result res;
            // One read may bring several frames or only part of one, so frames are taken until the
            // decoder has no whole one left; the remainder waits in it for the next Feed.
            while ((res = decoder.Next(f)) == wire::FrameDecoder::kFrame) {
                if (!helloDone) {
                    // The first frame has to be the server's HELLO; anything else ends the
                    // connection before a trade frame is handled.
                    if (!wire::CheckHello(f, reason)) break;
                    helloDone = true;
                    // Set before the callback, so a handler can send its login from inside
                    // NotifyConnected; Send would still refuse it otherwise.
                    s.connected = true;
                    Notify([&](IZqConSessionHandler& h) { h.NotifyConnected(s.index); });
                    continue;
                }
                if (!HandleFrame(s, f, reason)) break;
            }
            if (res == wire::FrameDecoder::kError) reason = decoder.Error();
            // The break statements above leave only the inner loop; a non-empty reason is what
            // ends the outer one. A failing path in HandleFrame therefore has to set a reason, or
            // reading would go on.
            if (!reason.empty()) break;
        }
        if (s.stop) {
            CloseFd(s);
            return;
        }
        Log("session " + std::to_string(s.index) + " closed: " + reason);
        // Closed before the callback, so IsConnected already answers false when the handler hears
        // of the loss.
        CloseFd(s);
        if (helloDone)
            Notify([&](IZqConSessionHandler& h) { h.NotifyDisconnected(s.index); });
        else
            Notify([&](IZqConSessionHandler& h) { h.NotifyConnectFailed(s.index); });
    }

    // The cleanup a session's own thread uses. It neither joins the thread nor touches stop, as
    // Stop does from outside, and running Stop afterwards is harmless because the descriptor is -1
    // by then.
    void CloseFd(Session& s)
    {
        std::lock_guard<std::mutex> lock(s.sendLock);
        s.tls.Reset();
        if (s.fd >= 0) ::close(s.fd);
        s.fd = -1;
        s.connected = false;
    }

    // Acts on one frame after the HELLO; false with a reason set ends the connection. Ping and
    // pong are handled alike on every session, session 1 then has its own small set of commands,
    // and everything else goes through DecodeTradeCommand to the data store.
    bool HandleFrame(Session& s, const wire::Frame& f, std::string& reason)
    {
        if (f.command == wire::kCmdPing) {
            // Answers with the number of the ping, so the other side can match the two. A write
            // that fails here is not reported; a broken connection shows at the next read.
            Send(s.index, wire::kCmdPong, {}, f.requestNo);
            return true;
        }
        if (f.command == wire::kCmdPong) return true;
        if (s.index == 1) {
            if (f.command == kAckMsgLogin) {
                MsgLoginAck a;
                if (!Decode(f.payload, a)) return (reason = "malformed message-server login answer"), false;
                Notify([&](IZqConSessionHandler& h) { h.NotifyLoginResult(1, a.ret); });
                return true;
            }
            if (f.command == kAckMsgKeepalive) {
                Notify([&](IZqConSessionHandler& h) { h.NotifyKeepalive(1); });
                return true;
            }
            if (f.command == kPushNotice) {
                PushNotice n;
                if (!Decode(f.payload, n)) return (reason = "malformed push notice"), false;
                std::lock_guard<std::mutex> lock(handlerLock);
                if (handler) {
                    // The copy, its closing zero included, passes to the handler, which has to
                    // release it with delete[]; nothing here frees it. It is made under the lock
                    // and only with a handler attached, so there is no copy left without an owner.
                    char* heap = new char[n.text.size() + 1];
                    std::memcpy(heap, n.text.c_str(), n.text.size() + 1);
                    handler->NotifyPush(static_cast<int>(n.type), heap);
                }
                return true;
            }
            reason = "unknown command " + std::to_string(f.command) + " on the message session";
            return false;
        }
        std::unique_ptr<ravn5::CCmdBase> cmd = ravn5::DecodeTradeCommand(f, reason);
        if (!cmd) return false;
        if (f.command == kCmdUserLoginInfo) {
            // The cast holds because DecodeTradeCommand builds exactly this class for
            // kCmdUserLoginInfo. The reference points into the command, so the callback has to
            // come before the command is moved into the store.
            const auto& info = static_cast<const ravn5::CUserLoginInfoAckCmd&>(*cmd).GetInfo();
            Notify([&](IZqConSessionHandler& h) { h.NotifyLoginInfo(0, info); });
        }
        CTradeDataBase* store = data.load();
        // Without a store the decoded command is dropped and the connection stays up; the login
        // callback above has been made all the same.
        if (!store) return true;
        // Queued before the handler is told, so the command is already in the store when
        // NotifyDataQueued arrives.
        store->PushCommand(std::move(cmd));
        Notify([&](IZqConSessionHandler& h) { h.NotifyDataQueued(0); });
        return true;
    }
};

// The object is created with new and belongs to the caller until Close deletes it.
CZqConSession* CZqConSession::Open(IZqConSessionHandler* handler) { return new CZqConSession(handler); }

CZqConSession::CZqConSession(IZqConSessionHandler* handler) : m(std::make_unique<Impl>())
{
    m->handler = handler;
    for (int i = 0; i < kSessionCount; ++i) m->sessions[i].index = i;
}

CZqConSession::~CZqConSession()
{
    {
        // Detaching comes first: it waits for a callback in progress and turns later ones into
        // nothing, so the handler may go away once Close returns. The threads are joined
        // afterwards, before the members they use are destroyed.
        std::lock_guard<std::mutex> lock(m->handlerLock);
        m->handler = nullptr;
    }
    for (auto& s : m->sessions) m->Stop(s);
}

// Destroys the object, so the pointer must not be used afterwards. It returns only when the
// threads of all sessions have ended.
void CZqConSession::Close() { delete this; }

// The session does not own the store. Replacing the pointer does not wait for a push in progress,
// so the former store has to stay alive until the trade session has been stopped.
void CZqConSession::SetTradeData(CTradeDataBase* data) { m->data = data; }

void CZqConSession::SetServerTrust(const char* caFile, const char* pinSha256)
{
    std::lock_guard<std::mutex> lock(m->trustLock);
    m->trust.caFile = caFile ? caFile : "";
    m->trust.pinSha256 = pinSha256 ? pinSha256 : "";
}

void CZqConSession::SetConnectTimeout(int milliseconds)
{
    // Zero or a negative value restores the default of 10000 ms. A stage that has already computed
    // its deadline keeps it.
    m->connectTimeoutMs = milliseconds > 0 ? milliseconds : 10000;
}

int CZqConSession::Connect(int session, const char* host, uint16_t port, int proxyType, const char* proxyHost,
                           uint16_t proxyPort, const char* proxyUser, const char* proxyPassword)
{
    // Returns 0 only for a session number out of range. In all other cases the answer is 1, which
    // means that a thread was started; success or failure arrives later through the handler.
    if (session < 0 || session >= kSessionCount) return 0;
    Impl::Session& s = m->sessions[session];
    // Ends an earlier connection of this session first. It also joins the old thread, without
    // which assigning a new one to s.thread below would terminate the program.
    m->Stop(s);
    // The texts are copied before the thread starts, so the caller's pointers need to be valid
    // only during this call.
    const std::string h = host ? host : "";
    ProxySettings proxy;
    proxy.type = proxyType;
    proxy.host = proxyHost ? proxyHost : "";
    proxy.port = proxyPort;
    proxy.user = proxyUser ? proxyUser : "";
    proxy.password = proxyPassword ? proxyPassword : "";
    if (proxyType != PROXY_NONE && (proxyType != PROXY_SOCKS5 && proxyType != PROXY_HTTP)) {
        // Connecting around a configured proxy would bypass the user's
        // setting; refuse instead.
        Log("session " + std::to_string(session) + " connect failed: proxy type " + std::to_string(proxyType) +
            " is not supported");
        // Even a refusal known at once is reported from the session's thread. The handler thus
        // gets failures in one way and is not called from inside Connect, where the caller may
        // hold locks of its own.
        s.thread = std::thread(
            [this, session] { m->Notify([&](IZqConSessionHandler& hd) { hd.NotifyConnectFailed(session); }); });
        return 1;
    }
    if (h.empty() || h == "0.0.0.0" || port == 0 || h.size() >= 260) {
        Log("session " + std::to_string(session) + " connect failed: empty or invalid host entry");
        s.thread = std::thread(
            [this, session] { m->Notify([&](IZqConSessionHandler& hd) { hd.NotifyConnectFailed(session); }); });
        return 1;
    }
    if (proxyType != PROXY_NONE && (proxy.host.empty() || proxy.port == 0)) {
        Log("session " + std::to_string(session) + " connect failed: the proxy has no address");
        s.thread = std::thread(
            [this, session] { m->Notify([&](IZqConSessionHandler& hd) { hd.NotifyConnectFailed(session); }); });
        return 1;
    }
    // The thread keeps a reference to the session, which lives inside Impl; that holds because the
    // destructor joins each thread before Impl goes.
    s.thread = std::thread([this, &s, h, port, proxy] { m->Run(s, h, port, proxy); });
    return 1;
}

void CZqConSession::Disconnect(int session)
{
    if (session < 0 || session >= kSessionCount) return;
    // Blocks until the session's thread has ended, so no callback of this session comes afterwards
    // until it is connected again.
    m->Stop(m->sessions[session]);
}

bool CZqConSession::IsConnected(int session) const
{
    return session >= 0 && session < kSessionCount && m->sessions[session].connected;
}

int CZqConSession::Login2(const RAVN5_USERLOGIN& login)
{
    // The return value only says whether the request was written; the server's answer reaches the
    // handler as NotifyLoginInfo.
    return m->Send(0, kReqLogin, Encode(ToWire<LoginReq>(login)));
}

int CZqConSession::LoginMsgSvr(int session, uint64_t customerId, const char* token, const char* account,
                               const char* companyId, const char* env)
{
    MsgLoginReq r;
    r.customerId = customerId;
    r.token = token ? token : "";
    r.account = account ? account : "";
    r.companyId = companyId ? companyId : "";
    r.env = env ? env : "";
    // Any session number other than 0 is sent on session 1. The answer to the message-server login
    // is recognised on session 1 alone.
    return m->Send(session == 0 ? 0 : 1, kReqLoginMsg, Encode(r));
}

int CZqConSession::InitLoginInfo() { return m->Send(0, kReqInitLoginInfo, {}); }

int CZqConSession::KeepLive(DWORD userId) { return m->Send(0, kReqKeepLive, EncodeU32(userId)); }

int CZqConSession::Keepalive(int session)
{
    // The session number travels as the payload, while the frame itself goes out on session 1
    // whatever number is given.
    return m->Send(1, kReqKeepaliveMsg, EncodeU32(static_cast<uint32_t>(session)));
}

int CZqConSession::GetServerTime(int session) { return m->Send(session, kReqServerTime, {}); }

int CZqConSession::GetGroupSymbolList(int session, DWORD groupId, DWORD offset)
{
    // This and the list requests below share one record, the id whose list is wanted and the
    // offset to read from. They ask for a single page, so the caller has to send the next request
    // with a new offset.
    return m->Send(session, kReqGroupSymbols, Encode(PageReq{groupId, offset}));
}

int CZqConSession::GetGroupTradeTimeList(int session, DWORD groupId, DWORD offset)
{
    return m->Send(session, kReqGroupTradeTimes, Encode(PageReq{groupId, offset}));
}

int CZqConSession::GetMarginLevelList(int session, DWORD groupId, DWORD offset)
{
    return m->Send(session, kReqMarginLevels, Encode(PageReq{groupId, offset}));
}

int CZqConSession::GetMarginLevelBatchUpdateList(int session, DWORD echo, DWORD offset)
{
    // The first field carries the caller's echo value here and not an id.
    return m->Send(session, kReqMarginBatch, Encode(PageReq{echo, offset}));
}

int CZqConSession::GetOrderList(int session, DWORD accountId, DWORD offset)
{
    return m->Send(session, kReqOrderList, Encode(PageReq{accountId, offset}));
}

int CZqConSession::GetPositionList(int session, DWORD accountId, DWORD offset)
{
    return m->Send(session, kReqPositionList, Encode(PageReq{accountId, offset}));
}

int CZqConSession::GetDealTodayList(DWORD accountId, DWORD offset)
{
    return m->Send(0, kReqDealTodayList, Encode(PageReq{accountId, offset}));
}

int CZqConSession::LogOut2(DWORD accountId, DWORD companyId)
{
    return m->Send(0, kReqLogout, Encode(LogoutReq{accountId, companyId}));
}

int CZqConSession::PendOrder(const RAVN5_DATA_ORDER& order)
{
    // The order's own seq becomes the frame's request number, here and in the two calls below.
    // With a seq of 0, Send takes the session's next number.
    return m->Send(0, kReqPendOrder, Encode(ToWire<Order>(order)), order.seq);
}

int CZqConSession::UpdateOrder(const RAVN5_DATA_ORDER& order)
{
    return m->Send(0, kReqUpdateOrder, Encode(ToWire<Order>(order)), order.seq);
}

int CZqConSession::CancelOrder(const RAVN5_DATA_ORDER& order)
{
    return m->Send(0, kReqCancelOrder, Encode(ToWire<Order>(order)), order.seq);
}

int CZqConSession::UpdatePosition(const _st_Data2_Pos& pos, DWORD seq)
{
    // Filled by hand and not through Map: just the position and user ids, symbol, stop loss, take
    // profit, volume and direction are copied. A change to any other field of pos does not reach
    // the server through this call.
    Position p;
    p.posid = pos.posid;
    p.userId = pos.UserID;
    p.symbol = pos.Symbol.ToUtf8();
    p.sl = pos.sl;
    p.tp = pos.tp;
    p.volume = pos.volume;
    p.dr = pos.dr;
    // The position has no seq of its own, so the caller passes the request number; 0 again means
    // the session's next one.
    return m->Send(0, kReqUpdatePosition, Encode(p), seq);
}
