// The services a client calls while its login window opens:
//
//   GET  /queryVersion           ?plat_type_key=&company_id= the newest client version of the company:
//                                {"code":"success","data":{"version","isForce","comment","url"}}
//   POST /public/app/startLog    records one start report (a JSON object)
//   GET  /public/app/startLog/last  the last start report ({"count":0} before any)
//   POST /public/app/updateImei  records one device report (a JSON object),
//                                sent by the trade side after each trade login
//   GET  /public/app/updateImei/last  the last device report, as above
//
// The demo companies: "9001" has a newer optional version, "9002" a newer
// forced one, "9003" answers a refusal; every other company (the client's
// default among them) has the version the client ships with, 5.0.0. The
// download address is https on the host the client asked.
#pragma once

namespace httplib {
class Server;
}

namespace dealer {

struct DealerConfig;

void AddClientStartServices(httplib::Server& http, const DealerConfig& cfg);

} // namespace dealer
