// The session library: one object carrying two sessions to the dealer, index
// 0 the trading gateway and 1 the message server, over TLS with the framed
// protocol of TradeProtocol.h.
//
// Threads: each connected session has a network thread of the library. It
// calls the handler's operations (which only post) and queues every received
// trade command through CTradeDataBase::PushCommand, followed by
// NotifyDataQueued. Disconnect and Close join the threads before they return,
// so no library thread calls the handler or the store after them.
#pragma once

#include "platform/SessionCommands.h"
#include "platform/TradeRecords.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wire {
struct Frame;
}

enum PROXY_TYPE : int
{
    PROXY_NONE = 0,
    PROXY_SOCKS5 = 1,
    PROXY_HTTP = 2
};

// Events of the library, called on its own threads. Every operation must only
// queue or post.
class IZqConSessionHandler
{
public:
    virtual ~IZqConSessionHandler() = default;
    virtual void NotifyConnected(int session) = 0;
    virtual void NotifyConnectFailed(int session) = 0;
    virtual void NotifyDisconnected(int session) = 0;
    virtual void NotifyError(int code) = 0;
    virtual void NotifyLoginResult(int session, BYTE result) = 0;
    virtual void NotifyKeepalive(int session) = 0;
    virtual void NotifyDataQueued(int session) = 0;
    virtual void NotifyLoginInfo(int session, const RAVN5_USERLOGININFO& info) = 0;
    // `text` is a heap narrow text (new[]) that the receiver frees (delete[]).
    virtual void NotifyPush(int type, char* text) = 0;
};

class CZqConSession
{
public:
    static constexpr int kSessionCount = 2;

    // A new session object for the handler; kept until Close().
    static CZqConSession* Open(IZqConSessionHandler* handler);
    // Disconnects both sessions (joining their threads) and deletes the object.
    void Close();

    void SetTradeData(CTradeDataBase* data);
    // What the dealer's certificate is checked against for the next
    // connects: a pinned SHA-256 fingerprint (hex) when given, else a CA file
    // (PEM, relative to the program folder), else the system's CAs. A server
    // that fails is refused (logged; NotifyConnectFailed).
    void SetServerTrust(const char* caFile, const char* pinSha256);
    // Time allowed for the TCP connect, TLS and the HELLO exchange (default 10 s).
    void SetConnectTimeout(int milliseconds);

    // Starts connecting the session in the background; the result comes as
    // NotifyConnected or NotifyConnectFailed. An empty host, a port of 0 or a
    // proxy type this library does not speak fail at once (still reported
    // through NotifyConnectFailed, on the library's thread).
    int Connect(int session, const char* host, uint16_t port, int proxyType, const char* proxyHost, uint16_t proxyPort,
                const char* proxyUser, const char* proxyPassword);
    // Closes the session; no event is reported for it afterwards.
    void Disconnect(int session);
    bool IsConnected(int session) const;

    int Login2(const RAVN5_USERLOGIN& login);
    int LoginMsgSvr(int session, uint64_t customerId, const char* token, const char* account, const char* companyId,
                    const char* env);
    int InitLoginInfo();
    int KeepLive(DWORD userId);
    int Keepalive(int session);
    int GetServerTime(int session);
    int GetGroupSymbolList(int session, DWORD groupId, DWORD offset);
    int GetGroupTradeTimeList(int session, DWORD groupId, DWORD offset);
    int GetMarginLevelList(int session, DWORD groupId, DWORD offset);
    int GetMarginLevelBatchUpdateList(int session, DWORD echo, DWORD offset);
    int GetOrderList(int session, DWORD accountId, DWORD offset);
    int GetPositionList(int session, DWORD accountId, DWORD offset);
    int GetDealTodayList(DWORD accountId, DWORD offset);
    int LogOut2(DWORD accountId, DWORD companyId);

    // Order entry; the order's seq is the program's request number.
    int PendOrder(const RAVN5_DATA_ORDER& order);
    int UpdateOrder(const RAVN5_DATA_ORDER& order);
    int CancelOrder(const RAVN5_DATA_ORDER& order);
    int UpdatePosition(const _st_Data2_Pos& pos, DWORD seq);

    CZqConSession(const CZqConSession&) = delete;
    CZqConSession& operator=(const CZqConSession&) = delete;

    struct Impl;

private:
    explicit CZqConSession(IZqConSessionHandler* handler);
    ~CZqConSession();
    std::unique_ptr<Impl> m;
};

namespace ravn5 {

// Turns a received frame of session 0 into a command object. Null, with the
// reason, for an unknown command id or a malformed payload.
std::unique_ptr<CCmdBase> DecodeTradeCommand(const wire::Frame& frame, std::string& error);

} // namespace ravn5
