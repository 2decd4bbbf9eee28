// The demo dealer's products against the market-hours files the program
// ships: the client lays a product's time-sharing day with the file of its
// language, the dealer cuts the same day's minutes with its own hours, so for
// every product the two must name the same session, and a product of a
// market the files know must not fall to the whole-day default.
#include "support/DealerProducts.h"
#include "core/Config.h"
#include "dealer/TradingHours.h"
#include "platform/TextRes.h"
#include "support/TestSupport.h"

#include <json/json.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> DealerSymbols()
{
    std::vector<std::string> out;
    for (const Json::Value& p : testsupport::DealerConfigProducts()) out.push_back(p["symbol"].asString());
    return out;
}

// Mondays (00:00 UTC) well inside the US winter and summer time.
constexpr uint32_t kWinterMonday = 1768176000; // 2026-01-12
constexpr uint32_t kSummerMonday = 1783900800; // 2026-07-13

// The FTSE China A50 trades hours of its own, and the files match the China
// index market only by the symbol prefix "CHINA300": it keeps the whole day,
// on both sides alike.
const std::set<std::string> kNoMarket = {"CN50"};

} // namespace

TEST(DealerHours, EveryDealerProductHasTheDealersSessionInEachLanguagesFile)
{
    testsupport::TempAppFolder app;
    const std::vector<std::string> symbols = DealerSymbols();
    ASSERT_GE(symbols.size(), 20u);
    for (int lang : {0, 1, 2}) {
        CConfig::DestroyInstance();
        CTextRes::GetInstance()->SetLangType(lang);
        CConfig* cfg = CConfig::GetInstance();
        cfg->LoadMarketTimeZones();
        for (const std::string& symbol : symbols) {
            const CString text(symbol);
            for (bool summer : {false, true}) {
                SCOPED_TRACE("language " + std::to_string(lang) + " " + symbol + (summer ? " summer" : " winter"));
                SessionDayList list;
                cfg->GetSessionList(text, list, summer);
                EXPECT_EQ(list.empty(), kNoMarket.count(symbol) == 1) << "listed under no market";
                for (int weekday = 0; weekday < 5; ++weekday) {
                    const uint32_t day = (summer ? kSummerMonday : kWinterMonday) + uint32_t(weekday) * 86400u;
                    uint8_t bh = 0, bm = 0, eh = 0, em = 0;
                    if (summer)
                        cfg->GetSummerTradingHours(text, uint8_t(weekday), bh, bm, eh, em);
                    else
                        cfg->GetWinterTradingHours(text, uint8_t(weekday), bh, bm, eh, em);
                    const dealer::DaySession s = dealer::SessionOf(symbol, day);
                    EXPECT_EQ(bh * 60 + bm, s.openMinute) << "weekday " << weekday;
                    EXPECT_EQ(eh * 60 + em, s.closeMinute) << "weekday " << weekday;
                }
            }
        }
    }
    CConfig::DestroyInstance();
    CTextRes::GetInstance()->SetLangType(0);
}
