// The message server's notices and private messages on the web port:
//
//   GET  /queryPrivateMsg/queryAll  ?_sid=&_limit=&_skip=...: the private messages of the web
//                                   session's account, newest first
//   GET  /queryPrivateMsg/queryById ?_sid=&dataid=: one private message of that account
//   GET  /queryMsg/query            ?_limit=&_skip=&_doc=&_sort=[&_sid=]: public notices whose
//                                   company, language and "type.column" match the JSON filter
//                                   _doc, newest first; a filter with "dataid" finds one notice
//                                   (or a private message of the session's account)
//   POST /demo/pushNotice           ?title=&content=&subcolumn=&url=[&lang=]: a new public notice,
//                                   pushed at once to every logged-in message client, in each of
//                                   the three languages (or the one named), so whatever language
//                                   a client shows it gets the notice
//
// Answers are {"code":"success","data":[items]}; an item carries "dataid", "title", "content",
// "updatetime", "updatetimestamp" (ms), "url", "isvalid", "deleted", "lang", "companyId" and
// "type" {"column","subcolumn"}. Every account gets its private messages on first asking.
#pragma once

#include <functional>
#include <memory>

namespace httplib {
class Server;
}

namespace dealer {

class TradeGateway;
class WebBackOffice;

// onIo runs a task on the io thread and waits for it (the pushes go out there).
void AddMessageBoard(httplib::Server& http, std::shared_ptr<WebBackOffice> office,
                     std::function<bool(std::function<void()>)> onIo, TradeGateway* gateway);

} // namespace dealer
