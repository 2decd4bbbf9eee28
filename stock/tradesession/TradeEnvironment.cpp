/*
 * Keeps one atomic pointer to the program's implementation of the interface and hands it to
 * callers. While the pointer is null, the getter returns a static object whose answers mean "not
 * known", so callers need no null check. The setter swaps only the pointer: the installed object
 * must outlive every caller that may still hold it.
 */
#include "tradesession/TradeEnvironment.h"

#include <atomic>

namespace {

// Answers every question as a program that knows nothing yet.
class CNoTradeEnvironment : public ITradeEnvironment
{
public:
    bool GetDictItem(DWORD, tagTradeDictInfo&) const override { return false; }
    bool FindDictItemByName(const CString&, tagTradeDictInfo&) const override { return false; }
    bool IsDictLoaded() const override { return false; }
    std::shared_ptr<RAVN5_DATA_SYMBOL> FindRegistrySymbol(DWORD) const override { return nullptr; }
    int64_t GetServerTime() const override { return 0; }
    int GetDisplayTimeZone() const override { return 0; }
    CString FormatTimeInZone(int64_t) const override { return CString(); }
    CString GetUserName() const override { return CString(); }
    bool IsDemo() const override { return false; }
    // All bits set, so ANDing this with a permission mask leaves the mask as it is; 0 would take
    // every permission away.
    int GetCompanyMode() const override { return -1; }
    int GetDefaultSymbolDigits() const override { return 2; }
    int GetEndTimeShow() const override { return 1; }
    int IsSpreadFloat() const override { return 0; }
    CString GetXauUsdCode() const override { return CString(); }
    CString GetXagUsdCode() const override { return CString(); }
    bool GetQuoteLastPrice(DWORD, double&) const override { return false; }
    double ConvertToAccountCurrency(int, const tagTradeProduct&, double, double, double amount) const override
    {
        return amount;
    }
    void NotifyDeepReport(WPARAM, LPARAM) const override {}
};

// Stays: a stand-in without state, and the provider slot the program fills at start-up.
CNoTradeEnvironment g_defaultEnv;
std::atomic<ITradeEnvironment*> g_env{nullptr};

} // namespace

ITradeEnvironment* GetTradeEnvironment()
{
    // Loaded once, so the test and the return see the same pointer even if another thread installs
    // an environment in between.
    ITradeEnvironment* env = g_env.load();
    return env ? env : &g_defaultEnv;
}

void SetTradeEnvironment(ITradeEnvironment* env) { g_env = env; }
