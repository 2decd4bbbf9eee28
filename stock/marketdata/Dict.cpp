/*
 * Keeps the product dictionary: records arriving in batches become items that are looked up by
 * code, by symbol, by typed search text, or by option root, month and strike. SaveDict stores each
 * record through SaveDictItem, files the codes with the classification store, applies the display
 * language and counts the batch, then passes that count to AfterDictStored on the GUI thread,
 * which sends the opening requests when it is 1. Past products go through SavePastDict into a map
 * of their own. The maps are used under m_lock, and lookups hand out copies, so callers never hold
 * pointers into them.
 */
#include "marketdata/Dict.h"
#include "win/Clock.h"

#include "core/ClientConfig.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "core/LangPublic.h"
#include "core/MarketHours.h"
#include "core/Log.h"
#include "marketdata/MarketDataWnd.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/PinyinSearch.h"
#include "marketdata/State.h"

#include <algorithm>
#include "marketdata/TradeInfoCache.h"

#include <cstring>
#include <ctime>
#include <set>

int CDict::s_nReferenceYear = 0;

namespace {

// Reads up to the first zero or up to cap characters, whichever comes first, so a field filled to
// its last character needs no terminator.
CString FixedText(const char16_t* p, size_t cap)
{
    size_t n = 0;
    while (n < cap && p[n]) ++n;
    return CString(p, static_cast<int>(n));
}

// Futures of this class get the word for futures in front of the year and month in their Chinese
// names.
constexpr DWORD kFuturesNamedKey = 0x020301;

} // namespace

// Skips leading blanks, takes one optional sign and stops at the first character that is not a
// digit: "12A" gives 12, empty or lettered text gives 0.
int WToI(const CString& text)
{
    const std::u16string& s = text.str();
    size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) neg = s[i++] == u'-';
    // The sum is 64 bits wide and the loop stops taking digits once it reaches 100000000000, so a
    // long digit string cannot overflow it. The result is then cut to 2147483647, or to
    // -2147483647 with a minus sign.
    int64_t v = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9' && v < 100000000000LL) v = v * 10 + (s[i++] - u'0');
    if (v > 2147483647LL) v = 2147483647LL;
    return static_cast<int>(neg ? -v : v);
}

// Turns the single year digit of a contract into a full year. The ten years from three before the
// reference to six after it hold each last digit once, so the match is unique: with reference 2024
// the window is 2021 to 2030, digit 1 gives 2021 and digit 0 gives 2030.
int ResolveContractYear(int digit, int referenceYear)
{
    // Brings any number into 0 to 9, negative ones included: -3 becomes 7.
    digit = ((digit % 10) + 10) % 10;
    for (int y = referenceYear - 3; y <= referenceYear + 6; ++y)
        if (y % 10 == digit) return y;
    return 2010 + digit;
}

// The letter carries both month and side: A to L are calls and M to X are puts, January to
// December each. C is a March call and O a March put. Anything else, lower case included, returns
// 0 with isCall false.
int GetOptionMonth(char16_t letter, bool& isCall)
{
    static const char16_t calls[] = u"ABCDEFGHIJKL";
    static const char16_t puts[] = u"MNOPQRSTUVWX";
    for (int i = 0; i < 12; ++i) {
        if (calls[i] == letter) {
            isCall = true;
            return i + 1;
        }
        if (puts[i] == letter) {
            isCall = false;
            return i + 1;
        }
    }
    isCall = false;
    return 0;
}

CDict::CDict() = default;
CDict::~CDict() = default;

// A nonzero s_nReferenceYear overrides the clock. Otherwise the year comes from the quote server's
// time, and a value below 86400, less than one day after the epoch, counts as not yet known and is
// replaced by ClockNow.
int CDict::ReferenceYear() const
{
    if (s_nReferenceYear) return s_nReferenceYear;
    int64_t now = GetQuoteServerTime();
    if (now < 86400) now = ClockNow();
    tagDateTimeParts p{};
    SplitTimeGmt(now, p);
    return p.nYear;
}

namespace {
// Digits and symbols feed the trading sessions that are kept between quotes:
// a change is announced once it is made (on leaving the changing function).
struct SessionSourceChange
{
    SessionSourceChange() = default;
    SessionSourceChange(const SessionSourceChange&) = delete;
    SessionSourceChange& operator=(const SessionSourceChange&) = delete;
    ~SessionSourceChange() { NoteSessionSourcesChanged(); }
};
} // namespace

void CDict::Clear()
{
    // Declared before the lock and therefore destroyed after it, so the announcement goes out once
    // this function's lock is released. Keep this order in the other functions that use both.
    const SessionSourceChange changed;
    CMyAutoLock lock(&m_lock);
    // With the count back at 0, the next batch becomes generation 1 and sends the opening requests
    // again.
    m_nGeneration = 0;
    m_dict.clear();
    m_pastDict.clear();
    m_options.clear();
    for (auto& l : m_spread) l.clear();
}

// Creates or overwrites the item of one product. The names are taken afresh from the record each
// time, so the year and month appended below do not pile up when the same product arrives again.
void CDict::SaveDictItem(DWORD codeId, const tagDictRecord& rec)
{
    const SessionSourceChange changed;
    CMyAutoLock lock(&m_lock);
    auto& slot = m_dict[codeId];
    if (!slot) slot = std::make_unique<tagDictItem>();
    tagDictItem& e = *slot;
    for (int i = 0; i < 3; ++i) e.cls[i] = rec.cls[i];
    e.zero = 0;
    e.strSymbol = FixedText(rec.szSymbol, 25);
    e.strNameGB = FixedText(rec.szNameGB, 41);
    e.strNameBig5 = FixedText(rec.szNameBig5, 61);
    e.strNameEn = FixedText(rec.szNameEn, 64);
    e.strNameGB.Trim();
    e.strNameBig5.Trim();
    e.strNameEn.Trim();
    e.nDigits = rec.nDigits;
    e.nPipRatio = rec.nPipRatio;
    e.attr[0] = rec.attr1;
    e.attr[1] = rec.attr2;
    e.nPermission = rec.nPermission;
    e.nCodeId = codeId;

    const CString& sym = e.strSymbol;
    const int len = sym.GetLength();
    switch (e.cls[2]) {
    case 2: { // futures: month letter fourth, year digit last
        // With reference year 2024, a symbol HSIZ4 gives digit 4 and so 2024; its fourth letter Z
        // is at index 11 of the month letters, which makes month 12 and the text 2024/12. A letter
        // that is not in the list gives month 0.
        const int year = len ? ResolveContractYear(WToI(sym.Right(1)), ReferenceYear()) : 0;
        static const CString months(u"FGHJKMNQUVXZ");
        const int month = len >= 4 ? months.Find(sym[3]) + 1 : 0;
        CString gb, big5;
        if (e.ClassKey() == kFuturesNamedKey) {
            gb.Format(u"%s%d/%02d", u"期货", year, month);
            big5.Format(u"%s%d/%02d", u"期貨", year, month);
        } else {
            gb.Format(u"%d/%02d", year, month);
            big5 = gb;
        }
        // An empty name takes the symbol first, so the year and month never stand alone.
        if (e.strNameGB.IsEmpty()) e.strNameGB = sym;
        if (e.strNameBig5.IsEmpty()) e.strNameBig5 = sym;
        e.strNameGB += gb;
        e.strNameBig5 += big5;
        break;
    }
    case 3: { // options: root, five strike digits, month letter, year digit
        const CString root = sym.Left(3);
        const int year = len ? ResolveContractYear(WToI(sym.Right(1)), ReferenceYear()) : 0;
        bool isCall = false;
        const int month = len >= 2 ? GetOptionMonth(sym[len - 2], isCall) : GetOptionMonth(0, isCall);
        const int strike = WToI(sym.Mid(3, 5));
        // Year and month are packed into one key, the same one GetOption expects. With reference
        // year 2024, HSI20000C4 is filed under root HSI, key (2024 << 16) | 3 = 132644867 and
        // strike 20000, on the call side. The put of the same strike shares the pair and is left
        // as it was.
        auto& pair = m_options[root.str()][(year << 16) | month][strike];
        (isCall ? pair.first : pair.second) = codeId;
        CString gb, big5;
        gb.Format(u"%d%s%d/%02d", strike, isCall ? u"认购期权" : u"认沽期权", year, month);
        big5.Format(u"%d%s%d/%02d", strike, isCall ? u"認購期權" : u"認沽期權", year, month);
        e.strNameGB += gb;
        e.strNameBig5 += big5;
        break;
    }
    default:
        if (e.strNameGB.IsEmpty()) e.strNameGB = e.strNameEn;
        if (e.strNameBig5.IsEmpty()) e.strNameBig5 = e.strNameEn;
        break;
    }
    // The trade side's spelling of the product (copied on the GUI thread);
    // the language pass after the batch replaces it with the language's name.
    tagQuoteTradeInfo ti;
    if (CTradeInfoCache::GetInstance()->Get(codeId, ti) && !ti.strMappedName.IsEmpty()) e.strName = ti.strMappedName;
}

// Stores into m_pastDict, which GetPastItem reads, so IsCodeKnown, GetItem and the searches do not
// see these products. Names get no contract suffix and options are not filed for GetOption.
void CDict::SavePastItem(DWORD codeId, const tagDictRecord& rec)
{
    const SessionSourceChange changed;
    CMyAutoLock lock(&m_lock);
    auto& slot = m_pastDict[codeId];
    if (!slot) slot = std::make_unique<tagDictItem>();
    tagDictItem& e = *slot;
    e.nCodeId = codeId;
    for (int i = 0; i < 3; ++i) e.cls[i] = rec.cls[i];
    e.zero = 0;
    e.strSymbol = FixedText(rec.szSymbol, 25);
    e.strNameGB = FixedText(rec.szNameGB, 41).Trim();
    e.strNameBig5 = FixedText(rec.szNameBig5, 61).Trim();
    e.strNameEn = FixedText(rec.szNameEn, 64).Trim();
    e.nDigits = rec.nDigits;
    e.attr[0] = rec.attr1;
    e.attr[1] = rec.attr2;
    if (e.strNameGB.IsEmpty()) e.strNameGB = e.strNameEn;
    if (e.strNameBig5.IsEmpty()) e.strNameBig5 = e.strNameEn;
}

void CDict::SaveDict(const tagKDictBatch* batch)
{
    const SessionSourceChange changed;
    // A batch that claims records without a pointer to them is dropped whole. An empty batch goes
    // on and still counts as a generation.
    if (!batch || (batch->nCount && !batch->pRecords)) return;
    struct Filing
    {
        DWORD key;
        CString symbol;
        DWORD code;
    };
    std::vector<Filing> filings;
    for (uint32_t i = 0; i < batch->nCount; ++i) {
        const tagDictRecord& r = batch->pRecords[i];
        SaveDictItem(r.nCodeId, r);
        // The class bytes are packed lowest first: 1, 3, 2 become 0x020301.
        const DWORD key = DWORD(r.cls[0]) | DWORD(r.cls[1]) << 8 | DWORD(r.cls[2]) << 16;
        filings.push_back({key, FixedText(r.szSymbol, 25), r.nCodeId});
    }
    // Filed outside this store's lock: the classification store asks the
    // trade side (which reads this store) while it holds its own lock.
    CFenLei& fenlei = CData::GetInstance()->m_fenLei;
    for (const Filing& f : filings) {
        fenlei.SaveOneStock(f.key, f.symbol, f.code);
        // Filed a second time under the kind alone, so 0x020301 is also found under 0x020000.
        fenlei.SaveOneStock(f.key & 0xFF0000, f.symbol, f.code);
    }
    // Has to follow the storing loop, because SaveDictItem fills the three language names but does
    // not choose the displayed one among them.
    ApplyLanguage(g_nLanguage);
    int generation;
    {
        CMyAutoLock lock(&m_lock);
        ++m_nGeneration;
        // In this server state the batch counts as the first again, so AfterDictStored repeats the
        // opening requests.
        if (CState::GetInstance()->m_nQuoteServerState == 3) m_nGeneration = 1;
        // Copied under the lock, so the value passed on is the one this batch produced even if
        // another batch is counted meanwhile.
        generation = m_nGeneration;
    }
    NotifyObservers(DC_DICT_2, 0);
    // The initial requests and the trade facts belong to the GUI thread.
    if (IsGuiThread())
        AfterDictStored(generation);
    else
        PostToMarketDataWnd(WM_MD_DICT_STORED, static_cast<WPARAM>(generation), 0);
}

// Runs on the GUI thread, called directly by SaveDict or through the message it posts. The trade
// facts are refreshed before observers are told, so they find them up to date.
void CDict::AfterDictStored(int generation)
{
    CTradeInfoCache::GetInstance()->Refresh(GetCodes());
    CData* data = CData::GetInstance();
    if (generation == 1) {
        tagRequester r1{0, 0, NextRequestId()};
        // The calls below are made for the requests they send; what they put into row and page is
        // not read here. Each request gets an id of its own.
        tagQuote row;
        data->m_marketData.GetOneMarket(GetFirstQueryCode(), row, &r1, true);
        tagRequester r2{0, 0, NextRequestId()};
        data->m_marketData.GetOneMarket(GetSecondQueryCode(), row, &r2, true);
        auto page = std::make_unique<tagMarketPage>();
        for (DWORD key : {0x080301u, 0x080302u, 0x080304u, 0x080306u, 0x080303u}) {
            tagRequester r{0, 0, NextRequestId()};
            data->m_marketData.GetMarketPage(key, 0, 0, 0, data->m_fenLei.GetCodeCount(key), *page, &r, true);
        }
        tagRequester r{0, 0, NextRequestId()};
        data->m_marketData.GetMarketPage(0x080307, 8, 2, 0, data->m_fenLei.GetCodeCount(0x080307), *page, &r, true);
    }
    NotifyObservers(DC_DICT, 0);
    NotifyObservers(DC_DICT_3, 0);
    if (CTradeInfoCache::GetInstance()->GetAccountCurrency() == u"CNY") {
        // Used when no item has the symbol USDCNY; otherwise the loop replaces it with that item's
        // code. The subscription is made after the lock is released.
        DWORD code = CodeStringToInt("121");
        {
            CMyAutoLock lock(&m_lock);
            for (const auto& [id, e] : m_dict)
                if (e->strSymbol == u"USDCNY") {
                    code = id;
                    break;
                }
        }
        CDataInterface::GetInstance()->m_subscription.AddCodes(false, 0, {code});
    }
}

void CDict::SavePastDict(const tagKDictBatch* batch)
{
    const SessionSourceChange changed;
    if (!batch || (batch->nCount && !batch->pRecords)) return;
    for (uint32_t i = 0; i < batch->nCount; ++i) SavePastItem(batch->pRecords[i].nCodeId, batch->pRecords[i]);
    ApplyLanguage(g_nLanguage);
}

// The record holds three group ids, three counts and then three blocks of 51 entries of 12 bytes,
// 612 bytes a block. Entry 2 of block 1 starts at 12 + 612 + 24 = 648. The caller must supply all
// 1848 bytes if the counts are full, as no length is passed.
void CDict::SaveSpreadInfo(const void* record)
{
    if (!record) return;
    const auto* p = static_cast<const BYTE*>(record);
    WORD ids[3], counts[3];
    std::memcpy(ids, p, 6);
    std::memcpy(counts, p + 6, 6);
    CMyAutoLock lock(&m_lock);
    for (int g = 0; g < 3; ++g) {
        size_t pos = 0;
        while (pos < m_spreadGroups.size() && m_spreadGroups[pos] != ids[g]) ++pos;
        // A group keeps the list position at which its id was first seen, whatever its place in
        // later records. Ids past the third position are remembered, but their entries are not
        // stored.
        if (pos == m_spreadGroups.size()) m_spreadGroups.push_back(ids[g]);
        if (pos >= 3 || counts[g] == 0) continue;
        // A group holds at most 51 entries; a larger count is cut to what the
        // record can hold rather than read past it.
        const int n = counts[g] > 51 ? 51 : counts[g];
        for (int i = 0; i < n; ++i) {
            auto e = std::make_unique<std::array<BYTE, 12>>();
            std::memcpy(e->data(), p + 12 + g * 612 + i * 12, 12);
            m_spread[pos].push_back(std::move(e));
        }
    }
}

size_t CDict::GetSpreadCount(int list)
{
    CMyAutoLock lock(&m_lock);
    return (list >= 0 && list < 4) ? m_spread[list].size() : 0;
}

bool CDict::IsCodeKnown(DWORD codeId)
{
    CMyAutoLock lock(&m_lock);
    return m_dict.count(codeId) != 0;
}

bool CDict::GetKind(DWORD codeId, BYTE& kind)
{
    CMyAutoLock lock(&m_lock);
    auto it = m_dict.find(codeId);
    if (it == m_dict.end()) return false;
    kind = it->second->cls[2];
    return true;
}

bool CDict::GetItem(DWORD codeId, tagDictItem& out)
{
    CMyAutoLock lock(&m_lock);
    auto it = m_dict.find(codeId);
    if (it == m_dict.end()) return false;
    out = *it->second;
    out.zero = 0;
    return true;
}

// Like GetItem but without copying the strings, for callers that need the numbers alone. The
// strings already in out stay as they were, so they may belong to another product.
bool CDict::GetItemNumbers(DWORD codeId, tagDictItem& out)
{
    CMyAutoLock lock(&m_lock);
    auto it = m_dict.find(codeId);
    if (it == m_dict.end()) return false;
    const tagDictItem& in = *it->second;
    out.nCodeId = in.nCodeId;
    std::copy(std::begin(in.cls), std::end(in.cls), out.cls);
    out.zero = 0;
    out.nDigits = in.nDigits;
    out.nPipRatio = in.nPipRatio;
    out.reserved = in.reserved;
    std::copy(std::begin(in.attr), std::end(in.attr), out.attr);
    out.nPermission = in.nPermission;
    return true;
}

bool CDict::GetPastItem(DWORD codeId, tagDictItem& out)
{
    CMyAutoLock lock(&m_lock);
    auto it = m_pastDict.find(codeId);
    if (it == m_pastDict.end()) return false;
    out = *it->second;
    return true;
}

// Matches the symbol as stored or with slashes and dots removed, so EURUSD finds EUR/USD. The
// typed text is not stripped: EUR/USD does not find a symbol stored as EURUSD. Items sharing no
// permission bit with the configured mode are passed over.
bool CDict::FindItemByName(const CString& text, tagDictItem& out)
{
    const uint64_t mode = static_cast<uint64_t>(static_cast<int64_t>(CClientConfig::GetInstance()->GetConfigInt(1)));
    CMyAutoLock lock(&m_lock);
    for (const auto& [id, e] : m_dict) {
        CString bare = e->strSymbol;
        bare.Remove(u'/');
        bare.Remove(u'.');
        if ((e->strSymbol == text || bare == text) && (e->nPermission & mode) != 0) {
            out = *e;
            out.zero = 0;
            return true;
        }
    }
    return false;
}

// The lock is held throughout because the search works on pointers into m_dict. Entries already in
// out are kept and win over new ones with the same key.
bool CDict::SearchByPinyin(const CString& typed, std::map<int, std::unique_ptr<tagDictItem>>& out)
{
    CMyAutoLock lock(&m_lock);
    std::vector<const tagDictItem*> entries;
    for (const auto& [id, e] : m_dict) entries.push_back(e.get());
    std::set<DWORD> found;
    SearchProducts(entries, typed, found);
    // Numeric symbols are ordered by their number (one entry per number);
    // lettered ones, which all read as 0, follow them each under a key of
    // its own, so none hides another.
    int lettered = 1 << 30;
    for (DWORD code : found) {
        auto it = m_dict.find(code);
        if (it == m_dict.end()) continue;
        const CString& symbol = it->second->strSymbol;
        bool numeric = !symbol.IsEmpty();
        for (int i = 0; i < symbol.GetLength() && numeric; ++i) numeric = symbol[i] >= u'0' && symbol[i] <= u'9';
        // Symbols 0012 and 12 both give key 12, and the one with the lower code is kept, since
        // found is walked in code order.
        const int key = numeric ? WToI(symbol) : lettered++;
        if (!out.count(key)) out[key] = std::make_unique<tagDictItem>(*it->second);
    }
    return !found.empty();
}

void AssignPinyinInitials(const CString& text, CString& out) { out = GetPinyinInitials(text); }

void CDict::ApplyLanguage(int language)
{
    const SessionSourceChange changed;
    CMyAutoLock lock(&m_lock);
    ApplyLanguageLocked(language);
}

// The caller must hold m_lock. Languages 0, 1 and 2 choose the GB, Big5 and English names for
// current and past products alike; any other value leaves the displayed names as they are.
void CDict::ApplyLanguageLocked(int language)
{
    if (language < 0 || language > 2) return;
    for (auto* map : {&m_dict, &m_pastDict})
        for (auto& [id, e] : *map)
            e->strName = language == 0 ? e->strNameGB : language == 1 ? e->strNameBig5 : e->strNameEn;
}

// Prefers the configured code when it is in the dictionary and tradable, then falls back to the
// first tradable product; 0 means there is none.
DWORD CDict::GetFirstQueryCode()
{
    const DWORD c = static_cast<DWORD>(GetClientIniInt(u"CONFIGVALUE", u"firstqueryid", 3223601));
    CMyAutoLock lock(&m_lock);
    if (m_dict.count(c) && IsQuoteTradable(c)) return c;
    for (const auto& [id, e] : m_dict)
        if (IsQuoteTradable(id)) return id;
    return 0;
}

DWORD CDict::GetSecondQueryCode()
{
    CMyAutoLock lock(&m_lock);
    // Takes m_lock a second time on the same thread, so the lock must stay re-entrant. Holding it
    // across both steps keeps the dictionary from changing between them.
    const DWORD first = GetFirstQueryCode();
    for (const auto& [id, e] : m_dict)
        if (id != first && IsQuoteTradable(id)) return id;
    return 0;
}

// Looks from the given position on for a tradable product other than code, and returns code itself
// when there is none. The position moves on by one per call, however many products were skipped.
DWORD CDict::GetTradableCodeAt(int& position, DWORD code)
{
    CMyAutoLock lock(&m_lock);
    DWORD result = code;
    int i = 0;
    for (const auto& [id, e] : m_dict) {
        if (i++ < position) continue;
        if (id != code && IsQuoteTradable(id)) {
            result = id;
            break;
        }
    }
    ++position;
    return result;
}

// The yearMonth key is the year shifted left by 16 bits with the month in the low bits, as
// SaveDictItem packs it. When false is returned, call and put are left untouched.
bool CDict::GetOption(const CString& root, int yearMonth, int strike, DWORD& call, DWORD& put)
{
    CMyAutoLock lock(&m_lock);
    auto r = m_options.find(root.str());
    if (r == m_options.end()) return false;
    auto m = r->second.find(yearMonth);
    if (m == r->second.end()) return false;
    auto s = m->second.find(strike);
    if (s == m->second.end()) return false;
    call = s->second.first;
    put = s->second.second;
    return true;
}

std::vector<tagDictItem> CDict::GetAllItems()
{
    CMyAutoLock lock(&m_lock);
    std::vector<tagDictItem> out;
    out.reserve(m_dict.size());
    for (const auto& [id, e] : m_dict) out.push_back(*e);
    return out;
}

// The list is a copy, so AfterDictStored can pass it to the trade side without holding m_lock.
std::vector<DWORD> CDict::GetCodes()
{
    CMyAutoLock lock(&m_lock);
    std::vector<DWORD> out;
    for (const auto& [id, e] : m_dict) out.push_back(id);
    return out;
}
