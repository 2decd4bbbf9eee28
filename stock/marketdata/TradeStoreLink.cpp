#include "marketdata/TradeStoreLink.h"

#include <atomic>

namespace {

// Answers every question as a trade store that knows nothing yet.
class CNoTradeStore : public ITradeStoreLink
{
public:
    std::shared_ptr<tagTradeProduct> FindProduct(const CString&) const override { return nullptr; }
    std::shared_ptr<tagTradeProduct> FindProductBySource(const std::string&) const override { return nullptr; }
    bool GetSymbolTradeInfo(DWORD, tagSymbolTradeInfo&) const override { return false; }
    std::string MapSymbolName(const std::string& tradeName) const override { return tradeName; }
    bool GetQuoteIdByTradeSymbol(const std::string&, DWORD&) const override { return false; }
    CString GetAccountCurrency() const override { return CString(); }
    std::vector<std::shared_ptr<RAVN5_TRADETIME_INFO>> GetTradeTimeList() const override { return {}; }
    std::vector<std::shared_ptr<RAVN5_HOLIDAY_INFO>> GetHolidayList() const override { return {}; }
    void SetSessionTime(int64_t) override {}
    void AddObserver(HWND) override {}
};

// Stays: a stand-in without state, and the provider slot the program fills at start-up.
CNoTradeStore g_noStore;
std::atomic<ITradeStoreLink*> g_link{nullptr};

} // namespace

ITradeStoreLink* GetTradeStoreLink()
{
    ITradeStoreLink* link = g_link.load();
    return link ? link : &g_noStore;
}

void SetTradeStoreLink(ITradeStoreLink* link) { g_link = link; }
