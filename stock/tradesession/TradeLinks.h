// The program's answers to the interfaces that link the trade data store with
// the layers beside it: the trade store's environment (quote dictionary,
// symbol registry, clocks, configuration, profit rules, the cell-mode change
// channel), read from the market stores and the configuration; and the market
// stores' view of the trade store, answered from CTradeData.
#pragma once

#include "marketdata/TradeStoreLink.h"
#include "tradesession/TradeEnvironment.h"

class CTradeEnvironment : public ITradeEnvironment
{
public:
    bool GetDictItem(DWORD codeId, tagTradeDictInfo& out) const override;
    bool FindDictItemByName(const CString& name, tagTradeDictInfo& out) const override;
    bool IsDictLoaded() const override;
    std::shared_ptr<RAVN5_DATA_SYMBOL> FindRegistrySymbol(DWORD symbolId) const override;
    int64_t GetServerTime() const override;
    int GetDisplayTimeZone() const override;
    CString FormatTimeInZone(int64_t utc) const override;
    CString GetUserName() const override;
    bool IsDemo() const override;
    int GetCompanyMode() const override;
    int GetDefaultSymbolDigits() const override;
    int GetEndTimeShow() const override;
    int IsSpreadFloat() const override;
    CString GetXauUsdCode() const override;
    CString GetXagUsdCode() const override;
    bool GetQuoteLastPrice(DWORD codeId, double& price) const override;
    // The profit rules convert at the product's own close prices; the two
    // prices the trade store passes along are not needed for that.
    double ConvertToAccountCurrency(int side, const tagTradeProduct& product, double price, double price2,
                                    double amount) const override;
    void NotifyDeepReport(WPARAM code, LPARAM lParam) const override;
};

class CTradeStoreLink : public ITradeStoreLink
{
public:
    std::shared_ptr<tagTradeProduct> FindProduct(const CString& tradeName) const override;
    std::shared_ptr<tagTradeProduct> FindProductBySource(const std::string& sourceName) const override;
    bool GetSymbolTradeInfo(DWORD codeId, tagSymbolTradeInfo& info) const override;
    std::string MapSymbolName(const std::string& tradeName) const override;
    bool GetQuoteIdByTradeSymbol(const std::string& tradeName, DWORD& codeId) const override;
    CString GetAccountCurrency() const override;
    std::vector<std::shared_ptr<RAVN5_TRADETIME_INFO>> GetTradeTimeList() const override;
    std::vector<std::shared_ptr<RAVN5_HOLIDAY_INFO>> GetHolidayList() const override;
    void SetSessionTime(int64_t utc) override;
    void AddObserver(HWND hWnd) override;
};

// Installs both, and the market data layer's own links (the program's
// start-up; tests too). Idempotent.
void InstallTradeSessionLinks();
