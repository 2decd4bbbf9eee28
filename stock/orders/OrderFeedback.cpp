#include "orders/OrderFeedback.h"

#include "core/Log.h"
#include "tradesession/TradeStartParam.h"
#include "win/AppFolder.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <filesystem>

namespace {

int g_nJournalSwitch = 0; // 0 not asked yet, 1000 on, -1000 off

const char16_t* OrderFeedbackSoundFile(int number)
{
    switch (number) {
    case kSoundDealBuild: return u"deal_build.wav";
    case kSoundPendingOrder: return u"pending_order.wav";
    case kSoundDealClose: return u"deal_close.wav";
    case kSoundStopsSet: return u"pl_set.wav";
    default: return nullptr;
    }
}

} // namespace

void PlayTradeSound(int number) { PlayTradeSound(number, OrderFeedbackSoundFile(number)); }

bool IsTradeJournalOn()
{
    if (!g_nJournalSwitch) {
        std::error_code ec;
        g_nJournalSwitch =
            std::filesystem::exists(std::filesystem::path((GetAppFolder() + u"openoutput.txt").ToUtf8()), ec) ? 1000
                                                                                                              : -1000;
    }
    return g_nJournalSwitch == 1000;
}

void ResetTradeJournalSwitch() { g_nJournalSwitch = 0; }

void AppendTradeJournal(const CString& line)
{
    if (!IsTradeJournalOn()) return;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::ofstream out(std::filesystem::path((GetAppFolder() + u"output.txt").ToUtf8()), std::ios::app);
    if (!out) return;
    out << "[" << stamp << "] 交易简述：" << line.ToUtf8() << "\n";
}
