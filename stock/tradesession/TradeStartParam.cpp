/*
 * Holds the trade module's start parameters and passes report texts to the notify window as
 * tokens. A text is stored under a lock, its token is posted as the LPARAM, and the receiver
 * trades the token for the text once.
 */
#include "tradesession/TradeStartParam.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

// The texts on their way to the notify window. Process-wide like the
// parameter record itself: the one login window of the process reads them.
struct tagReportTexts
{
    std::mutex lock;
    std::map<LPARAM, CString> texts;
    LPARAM next = 1;
};

tagReportTexts& ReportTexts()
{
    static tagReportTexts texts;
    return texts;
}

} // namespace

LPARAM KeepTradeReportText(const CString& text)
{
    tagReportTexts& t = ReportTexts();
    std::lock_guard<std::mutex> g(t.lock);
    const LPARAM token = t.next++;
    t.texts[token] = text;
    return token;
}

bool TakeTradeReportText(LPARAM token, CString& text)
{
    tagReportTexts& t = ReportTexts();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.texts.find(token);
    if (it == t.texts.end()) return false;
    // Copied before the erase, which destroys the stored text.
    text = it->second;
    t.texts.erase(it);
    return true;
}

bool PostTradeReportText(WPARAM wParam, const CString& text)
{
    const tagTradeStartParam* param = GetTradeStartParam();
    if (!param->hNotifyWnd || !param->nNotifyMsg) return false;
    const LPARAM token = KeepTradeReportText(text);
    if (::PostMessage(param->hNotifyWnd, param->nNotifyMsg, wParam, token)) return true;
    // The post failed, so no receiver will ever claim the token; taking it back keeps the map from
    // growing.
    CString dropped;
    TakeTradeReportText(token, dropped);
    return false;
}

tagTradeStartParam* GetTradeStartParam()
{
    static std::unique_ptr<tagTradeStartParam> param;
    if (!param) param = std::make_unique<tagTradeStartParam>();
    return param.get();
}

bool IsOrderDelayElapsed(int64_t submitTime100ns, int64_t now100ns)
{
    // 10000 units of 100 ns make 1 ms. With a delay of 3 seconds, 29999999 units give 2999 ms and
    // false, 30000000 give 3000 ms and true.
    const int64_t elapsedMs = (now100ns - submitTime100ns) / 10000;
    return elapsedMs >= static_cast<int64_t>(GetTradeStartParam()->nOrderDelay) * 1000;
}
