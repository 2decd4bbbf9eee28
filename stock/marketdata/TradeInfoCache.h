// What the market stores need to know of the trade data store (digits and
// spreads of a quote's trade product, whether it is tradable, its mapped
// trade name, the account currency). The trade store belongs to the GUI
// thread, while quotes and dictionaries are stored on the K-data libraries'
// threads, so the GUI thread copies these facts here (at every dictionary and
// every trade-store change) and the library threads read the copy.
#pragma once

#include "win/CString.h"
#include "win/WinTypes.h"

#include <map>
#include <mutex>
#include <vector>

struct tagQuoteTradeInfo
{
    bool bHasProduct = false; // a trade product whose source is the code's text
    int nDigits = 0; // 0..9
    int16_t nSpread1 = 0; // points
    int16_t nSpread2 = 0;
    bool bTradable = false;
    CString strMappedName; // the trade name as the dictionary shows it
};

class CTradeInfoCache
{
public:
    static CTradeInfoCache* GetInstance();

    bool Get(DWORD codeId, tagQuoteTradeInfo& out) const;
    void Set(DWORD codeId, const tagQuoteTradeInfo& info);
    CString GetAccountCurrency() const;
    void SetAccountCurrency(const CString& currency);
    void Clear();

    // GUI thread: reads the trade data store for these quote codes.
    void Refresh(const std::vector<DWORD>& codes);

private:
    mutable std::mutex m_lock;
    std::map<DWORD, tagQuoteTradeInfo> m_info;
    CString m_strAccountCurrency;
};

// Whether the trade side reports the quote code as tradable: asked directly on
// the GUI thread, read from the copy on other threads.
bool IsQuoteTradable(DWORD codeId);
