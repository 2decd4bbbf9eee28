#include "tradesession/TradeEnvironment.h"

#include <atomic>

namespace {
ITradeEnvironment g_defaultEnv;
std::atomic<ITradeEnvironment*> g_env{nullptr};
} // namespace

ITradeEnvironment* GetTradeEnvironment()
{
    ITradeEnvironment* env = g_env.load();
    return env ? env : &g_defaultEnv;
}

void SetTradeEnvironment(ITradeEnvironment* env) { g_env = env; }
