// The dealer's report of swap rates: GET /rpt_swap.ucs with Login, page_no,
// page_count, BeginTime and EndTime ("YYYY-MM-DD", inclusive) and by
// ("desc": the newest day first). The answer is XML:
//   <Result Code="GT_RET_OK" TotalCount="N"><Swap time=".." code=".."
//    swap_long=".." swap_short=".." interest_mode=".."/>...</Result>
// One row per product and trading day (Monday to Friday) of the range, the rates derived from the
// product and the day, so an answer is the same on every run.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace dealer {

struct SwapReportProduct
{
    std::string symbol;
    unsigned codeId = 0;
};

// products: the market's products at the time of a request.
void AddSwapReport(httplib::Server& http, std::function<std::vector<SwapReportProduct>()> products);

} // namespace dealer
