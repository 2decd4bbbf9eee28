// Products, symbol names and the symbol trade checks of the trade data store.
#include "tradesession/TradeData.h"
#include "tradesession/TradeSettings.h"

#include "core/Log.h"
#include "tradesession/ProductGroup.h"
#include "core/StringConv.h"
#include "marketdata/MarketFormat.h"
#include "tradesession/SymbolText.h"
#include "tradesession/TradeEnvironment.h"
#include "tradesession/TradeSettingFiles.h"
#include "platform/TextRes.h"

#include <cmath>

namespace {

// Keeps the traded products in two maps, by source name and by display name, that share the same
// product objects, and answers symbol questions from them. A name is normally translated by the
// symbol name mapping before the display-name search, while a quote id is turned into its code
// text and searched by source. The live figures come from the product's pSymbol, which may be
// null, so callers fall back to the dictionary entry, the ini values or fixed defaults. The trade
// checks build on the same lookups and add trading hours and state. For the pips ratio of a live
// symbol, LargePipsRatio wins unless it is zero.
DWORD PipsRatioOf(const RAVN5_DATA_SYMBOL& s) { return s.LargePipsRatio != 0 ? s.LargePipsRatio : s.PipsRatio; }

} // namespace

// ---------------------------------------------------------------- products

int CTradeData::AddProductFromSymbol(const RAVN5_DATA_SYMBOL& sym)
{
    // A source that is already listed only gets its trade name refreshed; its display name, symbol
    // pointer and default lots stay as first stored. Both paths return 1.
    const std::string source = CStringToAnsi(sym.Source);
    auto it = m_mapProductsBySource.find(source);
    if (it != m_mapProductsBySource.end()) {
        it->second->strTradeName = CStringToAnsi(sym.Name);
        return 1;
    }
    auto product = std::make_shared<tagTradeProduct>();
    product->strTradeName = CStringToAnsi(sym.Name);
    product->strSourceName = source;
    product->strDisplayName = sym.DipName;
    product->pSymbol = GetTradeEnvironment()->FindRegistrySymbol(sym.id);
    // Kept beside pSymbol so that DeleteProductBySymbolId can still match a product whose registry
    // symbol is null.
    product->nSymbolId = sym.id;
    product->dDefaultLots = InitialLotsOf(sym);
    MapProduct(std::move(product));
    return 1;
}

void CTradeData::MapProduct(std::shared_ptr<tagTradeProduct> product)
{
    if (!product) return;
    WriteLog(1, u"AddProduct source=%S", product->strSourceName);
    // emplace does not replace an existing entry: when two sources share a display name, the name
    // search keeps finding the first product, and the second is reached through its source.
    m_mapProductsBySource.emplace(product->strSourceName, product);
    m_mapProductsByName.emplace(product->strDisplayName, product);
}

// Neither map is keyed by symbol id, so both are scanned and at most one entry leaves each. The
// result reports the display-name map: 1 when an entry was erased there, otherwise 0.
int CTradeData::DeleteProductBySymbolId(DWORD symbolId)
{
    auto matches = [symbolId](const std::shared_ptr<tagTradeProduct>& p) {
        return (p->pSymbol ? p->pSymbol->id : p->nSymbolId) == symbolId;
    };
    for (auto it = m_mapProductsBySource.begin(); it != m_mapProductsBySource.end(); ++it) {
        if (matches(it->second)) {
            // Erasing invalidates the iterator, so the loop must end here before it is advanced.
            m_mapProductsBySource.erase(it);
            break;
        }
    }
    for (auto it = m_mapProductsByName.begin(); it != m_mapProductsByName.end(); ++it) {
        if (matches(it->second)) {
            m_mapProductsByName.erase(it);
            return 1;
        }
    }
    WriteLog(1, u"MapProduct delete");
    return 0;
}

// Drops the maps' shared ownership only; a product that a caller still holds lives on until that
// pointer is released.
void CTradeData::ClearProducts()
{
    m_mapProductsBySource.clear();
    m_mapProductsByName.clear();
    WriteLog(1, u"MapProduct clear.");
}

// Tries the display name as given, then once more with its dots removed, so "AB.C" also finds
// "ABC". Remove returns the number of dots taken out; at zero the second search would only repeat
// the first.
std::shared_ptr<tagTradeProduct> CTradeData::FindProduct(const CString& name) const
{
    auto it = m_mapProductsByName.find(name);
    if (it != m_mapProductsByName.end()) return it->second;
    CString plain(name);
    if (plain.Remove(u'.') == 0) return nullptr;
    it = m_mapProductsByName.find(plain);
    return it == m_mapProductsByName.end() ? nullptr : it->second;
}

std::shared_ptr<tagTradeProduct> CTradeData::GetProduct(const std::string& name) const
{
    return FindProduct(AnsiToCString(name));
}

// The key is the source name, matched exactly: neither the name mapping nor the dot removal of
// FindProduct applies here.
std::shared_ptr<tagTradeProduct> CTradeData::FindProductByName(const std::string& name) const
{
    auto it = m_mapProductsBySource.find(name);
    return it == m_mapProductsBySource.end() ? nullptr : it->second;
}

std::shared_ptr<tagTradeProduct> CTradeData::FindProductByCString(const CString& name) const
{
    return FindProductByName(CStringToAnsi(name));
}

// First means first in the iteration order of the source map. Entries are used without a null
// check because MapProduct refuses null products.
std::shared_ptr<tagTradeProduct> CTradeData::GetFirstEnabledProduct() const
{
    for (const auto& [name, p] : m_mapProductsBySource)
        if (p->pSymbol && p->pSymbol->Enable == 1) return p;
    return nullptr;
}

std::shared_ptr<tagTradeProduct> CTradeData::ProductOfMappedName(const std::string& name) const
{
    return GetProduct(MapSymbolName(name));
}

std::shared_ptr<tagTradeProduct> CTradeData::ProductOfTradeName(const std::string& name) const
{
    if (auto product = ProductOfMappedName(name)) return product;
    // The trade name is no map key, and AddProductFromSymbol may change it later, so it takes a
    // scan of the products when the mapped display name finds nothing.
    for (const auto& [source, product] : m_mapProductsBySource)
        if (product && product->strTradeName == name) return product;
    return nullptr;
}

// ---------------------------------------------------------------- symbol names

void CTradeData::AddNameMapping(const std::string& a, const std::string& b)
{
    // Both directions are filled together. A later pair with the same left or right name does not
    // overwrite the earlier entry in that direction.
    m_mapSymbolName.emplace(a, b);
    m_mapSymbolNameReverse.emplace(b, a);
}

// An unmapped name comes back unchanged, so callers can search with the result without asking
// whether a mapping exists.
std::string CTradeData::MapSymbolName(const std::string& name) const
{
    if (name.empty()) return name;
    auto it = m_mapSymbolName.find(name);
    return it == m_mapSymbolName.end() ? name : it->second;
}

std::string CTradeData::MapSymbolNameReverse(const std::string& name) const
{
    if (name.empty()) return name;
    auto it = m_mapSymbolNameReverse.find(name);
    return it == m_mapSymbolNameReverse.end() ? name : it->second;
}

// ---------------------------------------------------------------- trade info

bool CTradeData::GetSymbolTradeInfoByName(tagSymbolTradeInfo& info, const tagTradeDictInfo* dict,
                                          const std::string& fullName) const
{
    // Only the part after the first slash counts: "A/EURUSD" becomes "EURUSD", and "A/B/C" becomes
    // "B/C".
    std::string name = fullName;
    const size_t slash = name.find('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const CString wname = AnsiToCString(name);

    info.nTradable = 1;
    info.strDisplayName = info.strTradeName = info.strCode = wname;
    info.nDigits = 2;
    // 404 stands until a live symbol supplies its own trade state, so it is also the code returned
    // for a symbol known only from the dictionary or the ini values.
    info.nCode = 404;
    info.nDictFlag = 1;

    ITradeEnvironment* env = GetTradeEnvironment();
    // Must live as long as entry, which points to it when the caller passed no dictionary item.
    tagTradeDictInfo found;
    const tagTradeDictInfo* entry = dict;
    if (!entry && env->FindDictItemByName(wname, found)) entry = &found;
    std::shared_ptr<tagTradeProduct> product;
    if (!entry) {
        info.nDictFlag = 0;
    } else {
        if (!HasCompanyPermission(entry->nPermission)) info.nTradable = 0;
        // The product is found through the dictionary's code id, not through the name, so without
        // a dictionary entry the live figures below are never reached.
        product = FindProductByName(TradeCodeIntToString(entry->nCodeId));
    }

    if (product) {
        if (!product->pSymbol) return false;
        const RAVN5_DATA_SYMBOL& s = *product->pSymbol;
        info.strTradeName = s.Name;
        info.strDisplayName = s.DipName;
        info.strCode = wname;
        info.nDigits = s.Digits;
        info.nPipsRatio = static_cast<int>(PipsRatioOf(s));
        // The symbol's state goes out in nCode alone; nTradable stays 1 here unless the company
        // permission was refused above.
        info.nCode = s.uTradeState;
        return true;
    }

    // Without a product the symbol can be described but not traded. The ini pips ratio overrides
    // the dictionary's, while the dictionary's digits stand.
    info.nTradable = 0;
    int iniDigits = 0, iniPips = -1;
    const bool inIni = LoadSymbolDigits(wname, iniDigits, iniPips);
    if (entry) {
        info.nDigits = entry->nDigits;
        info.nPipsRatio = entry->nPipsRatio;
        if (inIni) info.nPipsRatio = iniPips;
        return true;
    }
    const CString gold = env->GetXauUsdCode();
    const CString silver = env->GetXagUsdCode();
    // The order matters: a name containing JPY, such as "USDJPY", takes 3 digits before the gold
    // and silver codes of the environment are compared. Those codes may be empty and are then
    // skipped.
    if (name == "XAGUSD" || name.find("JPY") != std::string::npos)
        info.nDigits = 3;
    else if (name == "XAUUSD" || name == "CLWTI" || name == "USDX")
        info.nDigits = 2;
    else if (name == "LLG" || (!gold.IsEmpty() && wname == gold))
        info.nDigits = 2;
    else if (name == "LLS" || (!silver.IsEmpty() && wname == silver))
        info.nDigits = 3;
    else
        info.nDigits = env->GetDefaultSymbolDigits();
    // An ini record beats the digits chosen by name. Without one, nPipsRatio keeps the value the
    // caller passed in.
    if (inIni) {
        info.nDigits = iniDigits;
        info.nPipsRatio = iniPips;
    }
    return true;
}

bool CTradeData::GetSymbolTradeInfo(DWORD quoteId, tagSymbolTradeInfo& info) const
{
    info.nDigits = 3;
    info.nTradable = 1;
    info.nCode = 404;
    info.nDictFlag = 1;
    ITradeEnvironment* env = GetTradeEnvironment();
    std::string tradeName;
    GetTradeSymbolByQuoteId(quoteId, tradeName);
    tagTradeDictInfo entry;
    const bool hasEntry = env->GetDictItem(quoteId, entry);
    bool byName = false;
    if (!tradeName.empty()) byName = GetSymbolTradeInfoByName(info, hasEntry ? &entry : nullptr, tradeName);
    // Must follow the search by name, which sets nTradable and nDictFlag afresh. A refused
    // permission also clears nDictFlag here, which that search leaves at 1.
    if (hasEntry && !HasCompanyPermission(entry.nPermission)) {
        info.nTradable = 0;
        info.nDictFlag = 0;
    }
    if (quoteId == TradeCodeStringToInt("121") && env->IsDemo()) info.nTradable = 0;
    if (byName) return true;
    // Reached when the search by name gave nothing. The caller still gets usable numbers, 2 digits
    // and a ratio of 10, together with false.
    if (!hasEntry) {
        info.nDigits = 2;
        info.nPipsRatio = 10;
        return false;
    }
    info.nDigits = entry.nDigits;
    info.nPipsRatio = static_cast<int16_t>(entry.nPipsRatio);
    return true;
}

int CTradeData::GetDigits(const std::string& name) const
{
    auto product = ProductOfMappedName(name);
    if (product && product->pSymbol) return product->pSymbol->Digits;
    tagSymbolTradeInfo info;
    if (GetSymbolTradeInfoByName(info, nullptr, name)) return info.nDigits;
    // Reached only when the dictionary leads to a product that has no live symbol, the one case in
    // which the search by name fails.
    return 5;
}

int CTradeData::GetQuoteDigits(DWORD quoteId) const
{
    auto product = FindProductByName(TradeCodeIntToString(quoteId));
    if (product && product->pSymbol) return product->pSymbol->Digits;
    tagTradeDictInfo entry;
    if (GetTradeEnvironment()->GetDictItem(quoteId, entry)) return entry.nDigits;
    return 2;
}

// Four symbols have a fixed 2. For the rest a pip is one place coarser than the quote: 5 digits
// give 4, 3 give 2. Zero digits give 1, so the result cannot turn negative.
int CTradeData::GetPipDigits(DWORD quoteId) const
{
    tagTradeDictInfo entry;
    if (GetTradeEnvironment()->GetDictItem(quoteId, entry)) {
        const CString& n = entry.strSymbolName;
        if (n == u"XAUUSD" || n == u"CLWTI" || n == u"USDX" || n == u"LLG") return 2;
    }
    const int digits = GetQuoteDigits(quoteId);
    return digits == 0 ? 1 : digits - 1;
}

DWORD CTradeData::GetContractSize(const std::string& name) const
{
    auto product = ProductOfMappedName(name);
    return (product && product->pSymbol) ? product->pSymbol->Contract : 1;
}

// The price step of the last digit: 5 digits give 0.00001. An unknown product gives 1.0, which
// leaves a product or quotient unchanged.
double CTradeData::GetPointSize(const std::string& name) const
{
    auto product = ProductOfMappedName(name);
    if (!product || !product->pSymbol) return 1.0;
    return std::pow(10.0, -static_cast<int>(product->pSymbol->Digits));
}

// Pips ratio times the point size: 5 digits with a ratio of 10 give 0.0001.
double CTradeData::GetPipSize(const std::string& name) const
{
    auto product = ProductOfMappedName(name);
    if (!product || !product->pSymbol) return 1.0;
    const int digits = product->pSymbol->Digits;
    const DWORD ratio = PipsRatioOf(*product->pSymbol);
    const double value = ratio * std::pow(10.0, -digits);
    WriteLog(1, u"nScale=%d, GetPipsRatio=%d, fValue=%f", digits, static_cast<int>(ratio), value);
    return value;
}

double CTradeData::GetPipsPerUnit(const std::string& name) const
{
    tagSymbolTradeInfo info;
    // The ratio is a divisor below, so zero must be caught here. With 5 digits and a ratio of 10
    // the result is 100000 / 10 = 10000 pips per unit of price.
    if (!GetSymbolTradeInfoByName(info, nullptr, name) || info.nPipsRatio == 0) return 1.0;
    return std::pow(10.0, info.nDigits) / info.nPipsRatio;
}

std::shared_ptr<RAVN5_DATA_SYMBOL> CTradeData::GetSymbolVolumeLimits(DWORD quoteId, double& minLots, double& maxLots,
                                                                     std::vector<double>& presets) const
{
    // Without a live symbol the limits stay 0 and 1.0, presets is left untouched and the null
    // result tells the caller so.
    minLots = 0;
    maxLots = 1.0;
    auto product = FindProductByName(TradeCodeIntToString(quoteId));
    if (!product || !product->pSymbol) return nullptr;
    minLots = product->pSymbol->MinVolume;
    maxLots = product->pSymbol->MaxVolume;
    presets = product->pSymbol->PresetVolumes;
    return product->pSymbol;
}

void CTradeData::CalcProfitAtPrice(double& amount, int sideFlag, double price, const std::string& name,
                                   double price2) const
{
    // The name is searched without the symbol name mapping. amount is both input and output: it
    // goes into the conversion and comes back as the result rounded to 2 decimals, or as 0 for an
    // unknown product. A sideFlag of 0 is passed on as side 2, other values as side 1.
    auto product = GetProduct(name);
    double result = 0;
    if (product)
        result =
            GetTradeEnvironment()->ConvertToAccountCurrency(sideFlag == 0 ? 2 : 1, *product, price, price2, amount);
    amount = RoundToDecimals(result, 2);
}

// ---------------------------------------------------------------- checks

bool CTradeData::IsQuoteOnlySymbol(DWORD quoteId) const
{
    tagTradeDictInfo entry;
    return GetTradeEnvironment()->GetDictItem(quoteId, entry) && entry.nKind == 3;
}

// Only type 2 can yield 1, with Enable at 1 and at least one of Name and Text3 filled. Types 0 and
// 1 yield 2 for Enable 0 or 2, and -1 for Enable 1. What fits no case is -1.
int CTradeData::ClassifySymbolRecord(const RAVN5_DATA_SYMBOL& sym)
{
    if (sym.type == 2) {
        if (sym.Name.IsEmpty() && sym.Text3.IsEmpty()) return -1;
        return sym.Enable == 1 ? 1 : (sym.Enable == 0 || sym.Enable == 2) ? 2 : -1;
    }
    if (sym.type == 0 || sym.type == 1) return (sym.Enable == 0 || sym.Enable == 2) ? 2 : -1;
    return -1;
}

// The first failed step sets the code: 404 no live symbol, 406 outside trading time, 405 outside
// the start and end times of a type 2 symbol. After these the code is uTradeState, so a disabled
// symbol in state 1 returns false with code 1. code may be null.
bool CTradeData::TradableSteps(const std::shared_ptr<tagTradeProduct>& product, int* code) const
{
    if (code) *code = 404;
    if (!product || !product->pSymbol) return false;
    const RAVN5_DATA_SYMBOL& s = *product->pSymbol;
    if (!IsInTradingTime(s.id)) {
        if (code) *code = 406;
        return false;
    }
    if (s.type == 2) {
        const int64_t now = GetTradeEnvironment()->GetServerTime();
        if (now < s.starttime || now > s.endtime) {
            if (code) *code = 405;
            return false;
        }
        if (code) *code = s.uTradeState;
        // Type 2 needs Enable to be exactly 1, while the other types below accept any value but 0,
        // so Enable 2 passes there.
        return s.Enable == 1 && s.uTradeState == 1;
    }
    if (code) *code = s.uTradeState;
    return s.Enable != 0 && s.uTradeState == 1;
}

bool CTradeData::IsSymbolTradable(int* code, const std::string& name) const
{
    return TradableSteps(ProductOfMappedName(name), code);
}

bool CTradeData::IsProductTradable(const std::string& sourceName, int* code) const
{
    return TradableSteps(FindProductByName(sourceName), code);
}

bool CTradeData::IsSymbolClosable(const std::string& name) const
{
    auto product = ProductOfMappedName(name);
    if (!product || !product->pSymbol) return false;
    const RAVN5_DATA_SYMBOL& s = *product->pSymbol;
    if (!IsInTradingTime(s.id)) return false;
    if (s.type == 2) {
        const int64_t now = GetTradeEnvironment()->GetServerTime();
        if (now < s.starttime || now > s.endtime || s.Enable != 1) return false;
    } else if (s.Enable == 0) {
        return false;
    }
    // State 3 permits closing although TradableSteps refuses it, so a position can still be closed
    // while new orders are turned down.
    return s.uTradeState == 1 || s.uTradeState == 3;
}

int CTradeData::CountTradableProducts() const
{
    // Counts by permission, trade state and trading time; Enable and the start and end times of
    // type 2 play no part, so the number can differ from what IsProductTradable would give.
    const auto products = GetProductsCopy();
    ITradeEnvironment* env = GetTradeEnvironment();
    int count = 0;
    for (const auto& [name, p] : products) {
        if (!p->pSymbol) continue;
        tagTradeDictInfo entry;
        if (!env->GetDictItem(p->nQuoteCodeId, entry) || !HasCompanyPermission(entry.nPermission)) continue;
        if (p->pSymbol->uTradeState != 1 || !IsInTradingTime(p->pSymbol->id)) continue;
        ++count;
    }
    return count;
}

void CTradeData::GetSymbolTradeFlags(const std::string& name, int& enable, int& tradeState) const
{
    // -1 in both marks a symbol without live data.
    enable = tradeState = -1;
    auto product = ProductOfMappedName(name);
    if (!product || !product->pSymbol) return;
    enable = product->pSymbol->Enable;
    tradeState = product->pSymbol->uTradeState;
}

// Returns 1 for enabled and 2 otherwise; an unknown symbol reads the same as a disabled one.
int CTradeData::GetSymbolEnableState(const std::string& name) const
{
    auto product = ProductOfMappedName(name);
    return (product && product->pSymbol && product->pSymbol->Enable != 0) ? 1 : 2;
}

bool IsProductTradable(const std::string& sourceName, int* code)
{
    return CTradeData::GetInstance()->IsProductTradable(sourceName, code);
}

// ---------------------------------------------------------------- names

CString CTradeData::GetShowNameByLang(const std::string& name, int langType) const
{
    // The product search takes the unmapped name, since it applies the mapping itself. The text
    // comes from the dictionary, then from the symbol's own name after its last slash, and at last
    // from the name passed in.
    const std::string mapped = MapSymbolName(name);
    auto product = ProductOfTradeName(name);
    if (product && product->pSymbol) {
        tagTradeDictInfo entry;
        if (GetTradeEnvironment()->GetDictItem(TradeCodeStringToInt(product->strSourceName), entry)) {
            // A language outside 0 to 2 falls back to 0, which keeps the index inside strNames.
            const int lang = (langType >= 0 && langType <= 2) ? langType : 0;
            CString text = entry.strNames[lang];
            // In language 2 a type 2 symbol is named from its trade name instead of the
            // dictionary; if that cannot be formatted as a contract, the part after the last slash
            // serves.
            if (lang == 2 && product->pSymbol->type == 2) {
                const CString trade = AnsiToCString(product->strTradeName);
                if (!FormatFuturesContractName(trade, text)) text = GetTextAfterLastSlashW(trade);
            }
            return text.IsEmpty() ? AnsiToCString(name) : text;
        }
        if (!mapped.empty()) return GetTextAfterLastSlashW(product->pSymbol->Name);
    }
    return AnsiToCString(name);
}

CString CTradeData::GetShowName(const std::string& name) const
{
    return GetShowNameByLang(name, CTextRes::GetInstance()->GetLangType());
}

CString CTradeData::GetShowNameW(const CString& name) const { return GetShowName(CStringToAnsi(name)); }

void CTradeData::GetSymbolNames(const std::string& name, CString& n1, CString& n2, CString& n3) const
{
    // Cleared before the lookups, so an unknown symbol leaves all three empty rather than with the
    // caller's old texts.
    n1.Empty();
    n2.Empty();
    n3.Empty();
    auto product = ProductOfTradeName(name);
    if (!product || !product->pSymbol) return;
    tagTradeDictInfo entry;
    if (!GetTradeEnvironment()->GetDictItem(TradeCodeStringToInt(product->strSourceName), entry)) return;
    n1 = entry.strNames[0];
    n2 = entry.strNames[1];
    n3 = entry.strNames[2];
    const CString self = AnsiToCString(name);
    // Once the dictionary entry is found, a language without a text shows the requested name
    // instead of a blank.
    if (n1.IsEmpty()) n1 = self;
    if (n2.IsEmpty()) n2 = self;
    if (n3.IsEmpty()) n3 = self;
}
