// The dealer's web back office and news pages on its web port:
//
//   GET  /sso/register      ?_sid=&loginname=&weblinkId=&fromURL=&toURL=: a session of the web
//                           login (/loginApi) whose customer id is loginname gets a report token:
//                           {"code":"success","data":"<report token>"}; else {"code":"fail",..}
//   GET  /rgsLogin.rgs      ?token=&lang=&platform=&service=: with a valid report token, 302 to
//                           the service when it is this server's /tradeRecord.do (the ticket
//                           added); any other service is refused, so the login is no open
//                           redirect
//   GET  /tradeRecord.do    ?ticket=&timeZones=...: the account's deals of the day as a page;
//                           without a valid ticket a page that says the login is missing (403)
//   GET  /news/instant, /news/ssjp, /news/cjrl, /news/comment, /news/video, /live/room
//                           the news and live pages the client configuration names
//
// Sessions and report tokens live for an hour and are capped in number.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <map>
#include <string>

namespace httplib {
class Server;
}

namespace dealer {

class TradeGateway;

class WebBackOffice
{
public:
    // onIo runs a task on the io thread and waits for it.
    WebBackOffice(std::function<bool(std::function<void()>)> onIo, TradeGateway* gateway);

    struct Login
    {
        std::string sid;
        std::string token; // the message-server token of the account's trade login
        uint32_t customerId = 0;
        int64_t expire = 0; // seconds since 1970
    };
    // A web login of an account whose password the caller has checked.
    Login OpenSession(uint32_t accountId, const std::string& name);
    // The account of a live web session; false for an unknown or expired one.
    bool SessionAccount(const std::string& sid, uint32_t& accountId, std::string& name);

    void AddRoutes(httplib::Server& http, const std::shared_ptr<WebBackOffice>& self);

private:
    struct Entry
    {
        uint32_t accountId = 0;
        std::string name;
        int64_t expire = 0;
    };
    bool FindLive(std::map<std::string, Entry>& book, const std::string& key, Entry& out);
    void Store(std::map<std::string, Entry>& book, const std::string& key, const Entry& e);

    std::function<bool(std::function<void()>)> m_onIo;
    TradeGateway* m_gateway;
    std::mutex m_lock;
    std::map<std::string, Entry> m_sessions; // sid -> account
    std::map<std::string, Entry> m_reportTokens; // report token -> account
};

} // namespace dealer
