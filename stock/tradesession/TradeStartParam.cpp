#include "tradesession/TradeStartParam.h"

#include <memory>

tagTradeStartParam* GetTradeStartParam()
{
    static std::unique_ptr<tagTradeStartParam> param;
    if (!param) param = std::make_unique<tagTradeStartParam>();
    return param.get();
}

bool IsOrderDelayElapsed(int64_t submitTime100ns, int64_t now100ns)
{
    const int64_t elapsedMs = (now100ns - submitTime100ns) / 10000;
    return elapsedMs >= static_cast<int64_t>(GetTradeStartParam()->nOrderDelay) * 1000;
}
