// A trade environment for the tests: dictionary, registry, clock and
// configuration are plain members the test sets.
#pragma once

#include "tradesession/ProductGroup.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeEnvironment.h"
#include "platform/TradeRecords.h"

#include <gtest/gtest.h>

#include <map>

// Lookups copy an entry or hand out a shared pointer. A missing key gives false or null and leaves
// the out parameter as the caller had it, so a test can tell "not found" from an entry full of
// defaults.
class FakeTradeEnvironment : public ITradeEnvironment
{
public:
    // Keyed by the code text turned into a number, while `registry` below is keyed by the symbol's
    // own id. The two differ for one instrument: gold in the margin tests is code "101", which is
    // 3223601, but registry id 7.
    std::map<DWORD, tagTradeDictInfo> dict;
    std::map<DWORD, std::shared_ptr<RAVN5_DATA_SYMBOL>> registry;
    int64_t serverTime = 0;
    int timeZone = 0;
    CString userName = u"trader01";
    bool demo = false;
    int companyMode = 1;
    int spreadMode = 0;
    int defaultDigits = 2;
    int endTimeShow = 1;
    CString goldCode, silverCode;
    // Mutable because the notification that counts it is a const member of the interface.
    mutable int deepReportPosts = 0;
    std::map<DWORD, double> lastPrices;

    bool GetDictItem(DWORD codeId, tagTradeDictInfo& out) const override
    {
        auto it = dict.find(codeId);
        if (it == dict.end()) return false;
        out = it->second;
        return true;
    }
    bool FindDictItemByName(const CString& name, tagTradeDictInfo& out) const override
    {
        // Walks the entries in ascending code order, so if two share a symbol name the one with
        // the lower code is returned.
        for (const auto& [id, e] : dict) {
            if (e.strSymbolName == name) {
                out = e;
                return true;
            }
        }
        return false;
    }
    // Follows from the entries alone: a test that adds none sees a dictionary that is not loaded,
    // and clearing the store does not change the answer.
    bool IsDictLoaded() const override { return !dict.empty(); }
    std::shared_ptr<RAVN5_DATA_SYMBOL> FindRegistrySymbol(DWORD id) const override
    {
        auto it = registry.find(id);
        return it == registry.end() ? nullptr : it->second;
    }
    int64_t GetServerTime() const override { return serverTime; }
    int GetDisplayTimeZone() const override { return timeZone; }
    CString FormatTimeInZone(int64_t utc) const override
    {
        CString s;
        // The zone is left out on purpose of the text: a time of 5 gives "T5" whatever `timeZone`
        // holds, so expected strings do not depend on the machine or the zone.
        s.Format(u"T%I64d", utc);
        return s;
    }
    CString GetUserName() const override { return userName; }
    bool IsDemo() const override { return demo; }
    int GetCompanyMode() const override { return companyMode; }
    int GetDefaultSymbolDigits() const override { return defaultDigits; }
    int GetEndTimeShow() const override { return endTimeShow; }
    int IsSpreadFloat() const override { return spreadMode; }
    CString GetXauUsdCode() const override { return goldCode; }
    CString GetXagUsdCode() const override { return silverCode; }
    bool GetQuoteLastPrice(DWORD code, double& price) const override
    {
        auto it = lastPrices.find(code);
        if (it == lastPrices.end()) return false;
        price = it->second;
        return true;
    }
    // Without the profit rules the amount stays as it is.
    double ConvertToAccountCurrency(int, const tagTradeProduct&, double, double, double amount) const override
    {
        return amount;
    }
    void NotifyDeepReport(WPARAM, LPARAM) const override { ++deepReportPosts; }

    // A dictionary entry for a code text.
    tagTradeDictInfo& AddDict(const std::string& code, const CString& symbolName, int digits = 2, int kind = 0,
                              uint64_t permission = 1)
    {
        // Creates the entry or reuses the one under that code, in which case the fields set below
        // are overwritten. The returned reference stays good while more entries are added, since a
        // map does not move its elements.
        tagTradeDictInfo& e = dict[TradeCodeStringToInt(code)];
        e.nCodeId = TradeCodeStringToInt(code);
        e.strSymbolName = symbolName;
        e.nDigits = digits;
        e.nKind = kind;
        // The default of 1 shares a bit with the default company mode of 1, so an entry is
        // permitted unless a test passes something else, such as 4.
        e.nPermission = permission;
        // Each name slot gets its own ending, so a test can tell which one was picked.
        e.strNames[0] = symbolName + u"-GB";
        e.strNames[1] = symbolName + u"-Big5";
        e.strNames[2] = symbolName + u"-En";
        return e;
    }
    // A registry symbol, tradable around the clock unless told otherwise.
    std::shared_ptr<RAVN5_DATA_SYMBOL> AddSymbol(DWORD id, const char16_t* name, const char16_t* source,
                                                 const char16_t* display, BYTE digits = 2)
    {
        auto s = std::make_shared<RAVN5_DATA_SYMBOL>();
        s->id = id;
        s->Name = name;
        s->Source = source;
        s->DipName = display;
        s->Digits = digits;
        s->Enable = 1;
        s->uTradeState = 1;
        s->Contract = 100;
        s->PipsRatio = 10;
        // The registry and the caller share one object: a field changed after this call, such as
        // the initial margin, is seen by later lookups. Using an id again replaces the pointer,
        // and earlier holders keep the old symbol.
        registry[id] = s;
        return s;
    }
};

// Installs a fresh environment and a fresh store for every test.
class TradeStoreTest : public ::testing::Test
{
protected:
    FakeTradeEnvironment env;
    CTradeData* store = nullptr;

    void SetUp() override
    {
        // The environment goes in before the store is created and comes out after it is destroyed,
        // so it is in place for the store's whole life.
        SetTradeEnvironment(&env);
        // The store is a single shared instance; dropping it first keeps records of an earlier
        // test out of this one.
        CTradeData::DestroyInstance();
        SetGroupReceived(false);
        store = CTradeData::GetInstance();
    }
    void TearDown() override
    {
        CTradeData::DestroyInstance();
        SetGroupReceived(false);
        // `env` dies with the fixture, so the global pointer to it must be cleared before then.
        SetTradeEnvironment(nullptr);
    }

    // A trade time open the whole day, every day, for a symbol.
    void OpenAllWeek(DWORD symbolId, DWORD firstId)
    {
        // Uses seven consecutive ids, `firstId` to `firstId` + 6, one per weekday. The end of 1440
        // is 24 * 60 minutes.
        for (int d = 0; d < 7; ++d) {
            RAVN5_TRADETIME_INFO t;
            t.ID = firstId + static_cast<DWORD>(d);
            t.SymbolID = symbolId;
            t.DayOfWeek = static_cast<BYTE>(d);
            t.StartTime = 0;
            t.EndTime = 1440;
            t.Enable = 1;
            store->AddOrUpdateTradeTime(&t);
        }
    }
    std::shared_ptr<tagTradeProduct> AddProduct(const std::shared_ptr<RAVN5_DATA_SYMBOL>& s)
    {
        store->AddProductFromSymbol(*s);
        // The lookup goes by the source text, not the name. What comes back is the store's own
        // product, so a test that sets a price or quote code on it changes later calculations.
        return store->FindProductByCString(s->Source);
    }
};

// 2026-12-14 (a Monday) 10:00 UTC.
constexpr int64_t kMonday10h = 1797242400;
