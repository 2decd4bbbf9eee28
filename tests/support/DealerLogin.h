// Logging a LoopbackClient in on the dealer's framed ports, for tests whose
// peers must count as logged in (the dealer gives way to newcomers at the
// expense of connections that have not, and reads only login-sized frames
// from them).
#pragma once

#include "platform/KDataProtocol.h"
#include "platform/TradeProtocol.h"
#include "support/DealerProcess.h"

#include <string>

namespace testsupport {

// Sends a trade login on a handshaken connection and reads up to its answer;
// true when the dealer let the account in. `info` gets the answer (with the
// device token for the next login).
inline bool TradeLogIn(LoopbackClient& c, const tradeproto::LoginReq& req, tradeproto::LoginInfo& info,
                       int timeoutMs = 10000)
{
    if (!c.SendFrame(tradeproto::kReqLogin, 1, tradeproto::Encode(req))) return false;
    wire::Frame f;
    while (c.ReceiveFrame(f, timeoutMs))
        if (f.command == tradeproto::kCmdUserLoginInfo)
            return tradeproto::Decode(f.payload, info) && info.ret == tradeproto::kRetOk;
    return false;
}

inline bool TradeLogIn(LoopbackClient& c, const std::string& account, const std::string& password,
                       tradeproto::LoginInfo& info, int timeoutMs = 10000)
{
    tradeproto::LoginReq req;
    req.account = account;
    req.password = password;
    return TradeLogIn(c, req, info, timeoutMs);
}

inline bool TradeLogIn(LoopbackClient& c, const std::string& account = "demo01",
                       const std::string& password = "Demo#2024")
{
    tradeproto::LoginInfo info;
    return TradeLogIn(c, account, password, info);
}

// A quote login on a handshaken connection: `kind` 0 the quote session, 1
// the history session. A name that is not an account's, or an account's
// name without the token of its live trade login, logs in as a guest.
inline bool QuoteLogIn(LoopbackClient& c, const std::string& user = "viewer", const std::string& token = {},
                       int32_t kind = 0)
{
    if (!c.SendFrame(kdata::kCmdLogin, 1, kdata::EncodeLogin(kind, user, token))) return false;
    wire::Frame f;
    while (c.ReceiveFrame(f, 5000))
        if (f.command == kdata::kCmdLoginState) return true;
    return false;
}

} // namespace testsupport
