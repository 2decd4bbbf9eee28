// The dealer's live-room schedule: GET /live/list answers the day's
// programmes as the client's "livelist" file expects them:
//   {"result":0,"exception":"","msg":"ok","data":[{"startTime":"hh:mm",
//    "endTime":"hh:mm","title":..,"lecturer":..}, ...]}
// The programmes (UTC+8 wall clock) include one that runs over midnight.
//
// Demo control for tests on this machine:
//   POST /demo/liveSchedule?start=hh:mm&end=hh:mm&title=..&lecturer=..
//   puts that one programme in place of the day's; without a start, none.
//     {"code":"success","programmes":N}
#pragma once

namespace httplib {
class Server;
}

namespace dealer {

void AddLiveSchedule(httplib::Server& http);

} // namespace dealer
