/*
 * Keeps the latest quote of each product as a block of 32-bit words and turns these blocks into
 * rows, class pages and sorted lists. Records enter through SaveOneMarket, which stores them and,
 * in notify mode, passes them on to the tick, time-sharing and bar hooks; finance, nominal, fair
 * and settlement records overwrite a few words of a block. Reads copy a block into a row, and
 * Derive then computes change, ratio and amplitude in that copy. m_quoteLock guards the quotes,
 * page cache, marks and work rows; methods that hold it call others that take it again, so it must
 * be re-entrant. Quote changes are only marked when stored, and FlushChanged announces them later.
 */
#include "marketdata/MarketData.h"
#include "marketdata/TradingSessions.h"

#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "core/Log.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/TradeInfoCache.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// Stays: request numbers need only be unique within the process.
std::atomic<int32_t> g_nRequestCounter{0};

// Words of a block hold floats, times, flags and halves of a double side by side, so values are
// reinterpreted by copying their bits; a plain cast would convert the number instead.
float AsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

uint32_t AsBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Both comparisons fail for NaN, so an unset value is not tiny. Callers that must also catch unset
// values test IsEmptyValue or isnan besides.
bool Tiny(double x) { return x > -1e-8 && x < 1e-8; }

// Counts an unset value as zero, so that SaveOneMarket lets the first price fill an empty open or
// low, and recognises the first price of a product that had none.
bool NearZero4(float x)
{
    if (IsEmptyValue(x) || std::isnan(x)) return true;
    // A price a thousandth or more from zero never rounds to zero at four
    // decimals: every quote's prices answer here, without the rounding.
    if (std::fabs(x) >= 1e-3f) return false;
    return IsNearZeroAt(4, x) || std::fabs(double(x)) <= 1e-5; // unset high, low or open
}

// Read as a float, all one bits are a NaN, so an unset word can be told from a real zero.
constexpr uint32_t kEmptyBits = 0xFFFFFFFFu;
// Class keys pack the three class bytes with the lowest first: cls {4, 3, 8} gives 0x080304. The
// kind tested throughout is the third byte, here 8.
constexpr DWORD kKeyFutures = 0x080304;
constexpr DWORD kKeyIndices = 0x080305;

// The trading day of a time, as the time-sharing store counts it, so that
// both stores roll their day together.
int64_t TradingDayOf(uint32_t t) { return int64_t(GetTradingDay(t)); }

} // namespace

// The counter is raised before it is returned, so the first number is 1 and 0 stays free to mean
// that no request is outstanding.
int32_t NextRequestId() { return ++g_nRequestCounter; }

// Slot numbers start at 1 while the array starts at 0: F(5), the price, reads slots[4], which is
// word 4 of the block.
float tagQuote::F(int slot) const { return AsFloat(slots[slot - 1]); }

void tagQuote::SetF(int slot, float v) { slots[slot - 1] = AsBits(v); }

void InitMarketRecord(tagQuote& row)
{
    std::fill(std::begin(row.slots), std::end(row.slots), kEmptyBits);
    row.nCodeId = 0;
    row.strName.Empty();
    row.strSymbol.Empty();
    row.nValue = row.nFilled = 0;
    row.nValue2[0] = row.nValue2[1] = 0;
    std::fill(std::begin(row.cls), std::end(row.cls), BYTE(0));
    std::fill(std::begin(row.nValue3), std::end(row.nValue3), 0);
}

// Scratch rows for SortedMarketsOf, which enlarges them for longer lists and never shrinks them.
CMarketData::CMarketData() { m_work.resize(50); }

CMarketData::~CMarketData() = default;

// Creates the block only if the product has none; an existing one stays untouched and the result
// is false. The record's first 84 bytes fill words 0 to 20, and the others stay empty until
// finance data arrives.
bool CMarketData::AddOneMarket(DWORD codeId, const tagKQuoteRecord& rec)
{
    CMyAutoLock lock(&m_quoteLock);
    if (m_quotes.count(codeId)) return false;
    auto b = std::make_unique<Block>();
    b->fill(kEmptyBits);
    std::memcpy(b->data(), &rec, 84);
    (*b)[32] = rec.nValue100;
    m_quotes.emplace(codeId, std::move(b));
    WriteLog(4, u"AddOneMarket: nid=%d", codeId);
    return true;
}

// Stores one record according to the mode. A page replaces words 0 to 20, while the other modes
// merge the record into the stored day values. Only notify mode marks the change and feeds the
// hooks, and it refuses a product without a block; the other modes create one. A code unknown to
// the dictionary is refused in every mode.
bool CMarketData::SaveOneMarket(DWORD codeId, const tagKQuoteRecord& in, int mode)
{
    tagKQuoteRecord r = in;
    // A missing time is stored as the empty pattern, which the trading day comparison below skips
    // when it is the old time.
    if (r.nTime == 0) {
        r.nTime = 0xFFFFFFFFu;
        WriteLog(2, u"CMarketData::SaveOneMarket(), Market time is illegal!");
    }
    CData* data = CData::GetInstance();
    BYTE dictKind = 0;
    if (!data->m_dict.GetKind(codeId, dictKind)) return false;

    const int kind = r.cls[2];
    char status = 0;
    if (kind == 1)
        status = char(r.status76[0]);
    else if (kind == 2)
        status = char(r.status88[0]);
    else if (kind == 3)
        status = char(r.status80[0]);
    // The test for a nonzero status is needed because strchr also finds the terminating zero of
    // its string, so status 0 would otherwise count as not trading.
    const bool notTrading = kind == 1 && status && std::strchr("CDMPX", status) != nullptr;

    // Spread adjustment by the trade product of the code's text.
    bool adjusted = false;
    tagQuoteTradeInfo ti;
    if (CTradeInfoCache::GetInstance()->Get(codeId, ti) && ti.bHasProduct) {
        // Spreads are in units of the last decimal. With 2 digits, nSpread1 30 and nSpread2 10,
        // the sell price falls by 0.10 and the buy price rises by 0.20.
        const double p = std::pow(10.0, ti.nDigits);
        r.fSell = float(r.fSell - ti.nSpread2 / p);
        r.fBuy = float(r.fBuy + (ti.nSpread1 - ti.nSpread2) / p);
        adjusted = true;
    }

    float oldPrice = 0;
    bool resetDay = false;
    uint32_t oldTime = 0;
    {
        CMyAutoLock lock(&m_quoteLock);
        auto it = m_quotes.find(codeId);
        if (it == m_quotes.end()) {
            if (mode == MODE_NOTIFY) return false;
            AddOneMarket(codeId, r);
        } else if (mode == MODE_PAGE) {
            Block& b = *it->second;
            // Without a spread adjustment the stored buy and sell prices survive the page, since
            // they are put into the record before it overwrites the block.
            if (!adjusted) {
                r.fBuy = AsFloat(b[9]);
                r.fSell = AsFloat(b[10]);
            }
            // Copies 21 words only, so the finance words from 22 on keep their values.
            std::memcpy(b.data(), &r, 84);
        } else {
            Block& b = *it->second;
            // Both are read before the merge overwrites them: the old price decides below whether
            // this is the first one and stands in for the bars, the old time shows a change of
            // trading day.
            oldPrice = AsFloat(b[4]);
            oldTime = b[13];
            // Outside trading the day's volume, open, high and low stay as they are, though the
            // change is still marked and the tick still forwarded.
            if (!notTrading) {
                b[5] = AsBits(r.fCurVolume);
                b[7] = AsBits(r.fAmount);
                b[13] = r.nTime;
                b[6] = AsBits(r.fVolume);
                if (NearZero4(AsFloat(b[1]))) b[1] = AsBits(r.fPrice);
                const float high = AsFloat(b[2]);
                if (IsEmptyValue(high) || std::isnan(high) || r.fPrice > high) b[2] = AsBits(r.fPrice);
                const float low = AsFloat(b[3]);
                if (NearZero4(low) || low > r.fPrice) b[3] = AsBits(r.fPrice);
                if (kind == 4 || kind == 8) {
                    b[4] = AsBits(r.fPrice);
                    if (adjusted) {
                        b[9] = AsBits(r.fBuy);
                        b[10] = AsBits(r.fSell);
                    }
                    const float pre = AsFloat(b[0]);
                    // The change is measured from the previous close, or from the open when that
                    // close is zero. Derive chooses its base the same way.
                    const float base = Tiny(pre) ? AsFloat(b[1]) : pre;
                    b[8] = AsBits(r.fPrice - base);
                }
                // Highest and lowest buy and sell follow the record.
                auto follow = [&](int hi, int lo, float v) {
                    const float h = AsFloat(b[hi]);
                    if (std::isnan(h) || v > h) b[hi] = AsBits(v);
                    const float l = AsFloat(b[lo]);
                    // Zero counts as unset for the lowest value only; otherwise no positive price
                    // could ever fall below it. The highest needs no such test, as any positive
                    // price exceeds zero.
                    if (std::isnan(l) || Tiny(l) || v < l) b[lo] = AsBits(v);
                };
                follow(16, 17, r.fBuy);
                follow(18, 19, r.fSell);
                std::memcpy(reinterpret_cast<BYTE*>(b.data()) + 76, r.status76, 3);
                if ((kind == 4 || kind == 8) && oldTime != 0xFFFFFFFFu &&
                    TradingDayOf(oldTime) != TradingDayOf(r.nTime)) {
                    WriteLog(1, u"Clear forex local data. oldtime=%lld,newtime=%lld,oldday=%lld,newday=%lld",
                             int64_t(oldTime), int64_t(r.nTime), TradingDayOf(oldTime), TradingDayOf(r.nTime));
                    // Only noted here, so that ResetMarket runs after the quote lock is released.
                    resetDay = true;
                }
            }
            // Marked in the same hold that stored it: the flush announces a
            // quote the store already holds. The tick, bar and time-sharing
            // stores below announce their own changes.
            if (mode == MODE_NOTIFY) MarkChangedLocked(codeId);
        }
    }
    if (resetDay) data->ResetMarket(8);
    if (mode != MODE_NOTIFY) return true;

    if (m_forward.addTick) m_forward.addTick(codeId, r);
    tagKQuoteRecord bars = r;
    bool skipUptrend = false;
    // The bars get the price from before this record, so a record received outside trading cannot
    // move them. The tick hook above has already received the record's own price.
    if (notTrading) bars.fPrice = oldPrice;
    // For these kinds a status other than 0 or 1 also leaves out the time-sharing update; the bar
    // hook still runs, with the old price.
    if ((kind == 2 || kind == 3) && status != 0 && status != 1) {
        bars.fPrice = oldPrice;
        skipUptrend = true;
    }
    if (!skipUptrend && m_forward.updateUptrend) m_forward.updateUptrend(codeId, bars, dictKind);
    if (m_forward.updateKLine) m_forward.updateKLine(codeId, bars);

    uint32_t v76 = 0;
    std::memcpy(&v76, r.status76, 4);
    // An old price that was unset or zero followed by a real one means that the store had no
    // usable quote so far, as when finance data created the block first.
    if ((NearZero4(oldPrice) && !NearZero4(r.fPrice)) || (kind == 1 && v76 == 85)) {
        // Ask once for the full quote of the product.
        const int32_t id = NextRequestId();
        const int32_t key = int32_t(DWORD(r.cls[0]) | DWORD(r.cls[1]) << 8 | DWORD(r.cls[2]) << 16);
        std::vector<BYTE> buf(sizeof(tagKZiXuanRequest));
        auto* req = reinterpret_cast<tagKZiXuanRequest*>(buf.data());
        req->nReqId = id;
        req->nCount = 1;
        req->entries[0] = {int32_t(codeId), key};
        CDataInterface* di = CDataInterface::GetInstance();
        di->RequestZiXuan(req);
        di->SendCancelRequest(id, key, int32_t(codeId));
    }
    return true;
}

void CMarketData::FillRowFromBlock(tagQuote& row, const Block& b) const
{
    // Words 0 to 20 become slots 1 to 21, and the finance words 22 to 31 become slots 25 to 34.
    // Slots 22 to 24 have no stored source and stay empty unless Derive fills them.
    for (int s = 0; s < 21; ++s) row.slots[s] = b[size_t(s)];
    for (int s = 0; s < 10; ++s) row.slots[24 + s] = b[size_t(22 + s)];
}

// Works on the row alone and leaves the block unchanged. With base 100, price 110, high 112 and
// low 98 the change is 10, the ratio 0.1 and the amplitude 0.14. Each kind has its own slots for
// the results, and SortSlotValue must use the same ones. Without a usable base, kinds 1 to 3 get
// -1 and kinds 4 and 8 get 0.
void CMarketData::Derive(tagQuote& row) const
{
    const float pre = row.F(1), open = row.F(2), high = row.F(3), low = row.F(4), price = row.F(5);
    const float base = Tiny(pre) ? open : pre;
    const bool baseOk = !Tiny(base) && !IsEmptyValue(base);
    row.SetF(9, baseOk ? price - base : 0.0f);
    const int kind = row.cls[2];
    auto ratio = [&](float deflt) { return baseOk ? (price - base) / base : deflt; };
    auto amplitude = [&](float deflt) { return (baseOk && !Tiny(high)) ? (high - low) / base : deflt; };
    const float volume = row.F(7), amount = row.F(8);
    const bool hasVolume = !Tiny(volume) && !IsEmptyValue(volume);
    switch (kind) {
    case 1: {
        row.SetF(20, ratio(-1));
        row.SetF(21, amplitude(-1));
        double shares = 0;
        // A double that spans slots 31 and 32, copied from bytes 24 to 31 of the finance entry.
        // The result is a percentage, unlike the ratio and amplitude, which are fractions.
        std::memcpy(&shares, &row.slots[30], sizeof shares);
        row.SetF(19, (!Tiny(shares) && !std::isnan(shares)) ? float(volume / shares * 100) : 0.0f);
        if (hasVolume) row.SetF(22, amount / volume);
        const float eps = row.F(33);
        row.SetF(30, (!Tiny(eps) && !std::isnan(eps)) ? price / eps : 0.0f);
        break;
    }
    case 2:
        row.SetF(22, ratio(-1));
        row.SetF(23, amplitude(-1));
        if (hasVolume) row.SetF(24, amount / volume);
        break;
    case 3:
        row.SetF(20, ratio(-1));
        row.SetF(21, amplitude(-1));
        if (hasVolume) row.SetF(22, amount / volume);
        break;
    case 4:
    case 8:
        row.SetF(17, ratio(0));
        row.SetF(18, amplitude(0));
        break;
    default: break;
    }
}

// Fills the row with the product's names and class even when no quote is stored, and then returns
// false; callers must go by the result, as nFilled is already 1. The request goes out before the
// lookup, so a product without a quote is asked for as well.
bool CMarketData::GetOneMarket(DWORD codeId, tagQuote& row, tagRequester* requester, bool request)
{
    std::fill(std::begin(row.slots), std::end(row.slots), kEmptyBits);
    tagDictItem item;
    if (!CData::GetInstance()->m_dict.GetItem(codeId, item)) return false;
    if (request && requester) {
        CDataInterface* di = CDataInterface::GetInstance();
        // A requester has one outstanding request: the earlier one is cancelled, nNextId becomes
        // the current id and a fresh number is drawn for the next call.
        if (requester->nReqId) di->SendCancelRequest(requester->nReqId, int32_t(item.ClassKey()), int32_t(codeId));
        std::vector<BYTE> buf(sizeof(tagKZiXuanRequest));
        auto* req = reinterpret_cast<tagKZiXuanRequest*>(buf.data());
        req->nReqId = requester->nNextId;
        req->nCount = 1;
        req->entries[0] = {int32_t(codeId), int32_t(item.ClassKey())};
        di->RequestZiXuan(req);
        requester->nReqId = requester->nNextId;
        requester->nKey = int32_t(item.ClassKey());
        requester->nNextId = NextRequestId();
    }
    row.strName = item.strName;
    row.strSymbol = item.strSymbol;
    for (int i = 0; i < 3; ++i) row.cls[i] = item.cls[i];
    row.cls[3] = 0;
    row.nFilled = 1;
    row.nCodeId = codeId;
    row.nValue = 0;
    {
        CMyAutoLock lock(&m_quoteLock);
        auto it = m_quotes.find(codeId);
        if (it == m_quotes.end()) {
            WriteLog(5, u"GetOneMarket: id=%d, marketmap not FOUND. size=%d", codeId, int(m_quotes.size()));
            return false;
        }
        FillRowFromBlock(row, *it->second);
    }
    tagQuoteTradeInfo ti;
    if (CTradeInfoCache::GetInstance()->Get(codeId, ti) && ti.bHasProduct) {
        // Prices are rounded before Derive runs, so the change and ratios agree with the rounded
        // prices in the row. Unset slots are skipped and stay empty.
        for (int s : {1, 2, 3, 4, 5, 10, 11})
            if (!IsEmptyValue(row.F(s))) row.SetF(s, float(RoundPrice(ti.nDigits, row.F(s))));
    }
    Derive(row);
    return true;
}

// Records which product stands at which place of the class for this column, then stores the
// quotes. The cache is filled under one hold of the lock, while each SaveOneMarket takes the lock
// itself.
void CMarketData::OnMarketPage(const tagKMarketPageHead& head, const tagKQuoteRecord* rows, bool announce)
{
    const DWORD key = head.nKey & 0xFFFFFF;
    CData* data = CData::GetInstance();
    const int total = data->m_fenLei.GetCodeCount(key);
    const int count = head.nCount > kKDataMaxPageRows ? kKDataMaxPageRows : head.nCount;
    {
        CMyAutoLock lock(&m_quoteLock);
        auto& column = m_pageCache[key][head.nColumn];
        for (int i = 0; i < count; ++i) {
            // Places are kept in ascending order whatever the page's order. In a class of 500, the
            // first row of a descending page (order 2) is stored at 499, and GetMarketPage reads
            // it back by the same formula.
            const int32_t pos = head.nOrder == 2 ? total - (head.nStart + i) - 1 : head.nStart + i;
            column[pos] = rows[i].nCodeId;
        }
        auto& index = data->ClassIndexLocked(key);
        if (index.empty())
            for (const auto& [pos, code] : column) index[code] = pos;
    }
    for (int i = 0; i < count; ++i) SaveOneMarket(rows[i].nCodeId, rows[i], MODE_PAGE);
    // Page mode marks nothing itself, so the last row alone is marked for the next flush; the page
    // notification below speaks for the whole page.
    if (count > 0) MarkChanged(rows[count - 1].nCodeId);
    if (announce) {
        // The parameter is a product code for a page of one row and a class key otherwise.
        NotifyObservers(DC_MARKET_PAGE, count == 1 ? LPARAM(rows[0].nCodeId) : LPARAM(key));
        NotifyObservers(DC_REFRESH_ALL, -1);
    }
}

namespace {

// Maps a column number to its row slot. Ratio and amplitude depend on the kind because Derive puts
// them in different slots. An unknown column gives 0 for every row, so the stable sort leaves
// their order alone.
float SortSlotValue(const tagQuote& q, int column)
{
    const int kind = q.cls[2];
    switch (column) {
    case 1: return q.F(5);
    case 2: return q.F(10);
    case 3: return q.F(11);
    case 4: return q.F(9);
    case 6: return q.F(6);
    case 7: return q.F(7);
    case 9: return q.F(2);
    case 10: return q.F(3);
    case 11: return q.F(4);
    case 12: return q.F(1);
    case 13: return q.F(8);
    case 14: return kind == 2 ? q.F(22) : (kind == 4 || kind == 8) ? q.F(17) : q.F(20);
    case 15: return q.F(26);
    case 16: return q.F(25);
    case 17: return kind == 2 ? q.F(23) : (kind == 4 || kind == 8) ? q.F(18) : q.F(21);
    case 18: return q.F(13);
    case 19: return q.F(12);
    case 276: return q.F(19);
    case 277: return q.F(29);
    case 278: return q.F(30);
    case 279: return q.F(18);
    case 280:
    case 281: return q.F(27);
    case 532: return q.F(17);
    case 533: return q.F(19);
    default: return 0;
    }
}

// Ranks an index by the start of its name, 10 for a name that matches none, and adds 100 if it
// contains a pair of brackets. "HK50(A)" gives 106.
int IndexKind(CString text)
{
    text.MakeUpper();
    int kind = 10;
    if (text.Find(u"HK") == 0)
        kind = 6;
    else if (text.Find(u"CHINA") == 0)
        kind = 5;
    else if (text.Find(u"JPN") == 0)
        kind = 4;
    else if (text.Find(u"DJ") == 0)
        kind = 3;
    else if (text.Find(u"SP") == 0)
        kind = 2;
    else if (text.Find(u"TECH") == 0)
        kind = 1;
    const int open = text.Find(u'(');
    if (open >= 0 && text.Find(u')', open) > open) kind += 100;
    return kind;
}

} // namespace

// The special order serves futures and indices and ignores column and order. Otherwise rows are
// compared by the column, ascending for order 1 and descending for anything else.
void CMarketData::SortRows(tagQuote* rows, size_t n, DWORD key, int column, int order, bool special) const
{
    if (special) {
        CDict& dict = CData::GetInstance()->m_dict;
        struct Keyed
        {
            tagQuote* row;
            CString text;
            int kind;
        };
        // The texts are looked up and formatted once per row, so the comparisons need no
        // dictionary access.
        std::vector<Keyed> keyed;
        for (size_t i = 0; i < n; ++i) {
            tagDictItem item;
            CString text = dict.GetItem(rows[i].nCodeId, item) ? item.strNameEn : rows[i].strSymbol;
            int kind = 0;
            if (key == kKeyIndices)
                kind = IndexKind(text);
            else {
                CString contract;
                if (FormatFuturesContractName(text, contract)) text = contract;
            }
            keyed.push_back({&rows[i], text, kind});
        }
        std::stable_sort(keyed.begin(), keyed.end(), [key](const Keyed& a, const Keyed& b) {
            // Names without brackets come first, and within each group the higher rank leads: 10,
            // 6, 5 down to 1, then 110, 106 and so on.
            if (key == kKeyIndices) {
                const bool ab = a.kind >= 100, bb = b.kind >= 100;
                if (ab != bb) return !ab;
                return a.kind % 100 > b.kind % 100;
            }
            // Texts of exactly five characters come first, and each group is in text order.
            const bool a5 = a.text.GetLength() == 5, b5 = b.text.GetLength() == 5;
            if (a5 != b5) return a5;
            return a.text.str() < b.text.str();
        });
        // The keys point into rows, so the sorted rows are gathered in a second array first;
        // writing them straight back would overwrite rows still to be read.
        std::vector<tagQuote> sorted;
        sorted.reserve(n);
        for (auto& k : keyed) sorted.push_back(*k.row);
        for (size_t i = 0; i < n; ++i) rows[i] = sorted[i];
        return;
    }
    CDict& dict = CData::GetInstance()->m_dict;
    auto spreadPoints = [&dict](const tagQuote& q) {
        tagDictItem item;
        const int digits = dict.GetItem(q.nCodeId, item) ? item.nDigits : 2;
        return PriceDiffInPoints(digits, q.F(11), q.F(10));
    };
    const bool ascending = order == 1;
    std::stable_sort(rows, rows + n, [&](const tagQuote& a, const tagQuote& b) {
        // Rows with a nonzero slot 15 lead in both directions, because this test comes before the
        // order is applied.
        const bool af = a.U(15) != 0, bf = b.U(15) != 0;
        if (af != bf) return af;
        int c = 0;
        switch (column) {
        case 0:
            // A shorter symbol sorts first and text decides between equal lengths, so "9" comes
            // before "10".
            c = a.strSymbol.GetLength() != b.strSymbol.GetLength()
                ? (a.strSymbol.GetLength() < b.strSymbol.GetLength() ? -1 : 1)
                : a.strSymbol.str().compare(b.strSymbol.str());
            break;
        case 5: c = a.U(14) < b.U(14) ? -1 : a.U(14) > b.U(14) ? 1 : 0; break;
        case 8: c = a.strName.str().compare(b.strName.str()); break;
        case 21: {
            const int sa = spreadPoints(a), sb = spreadPoints(b);
            c = sa < sb ? -1 : sa > sb ? 1 : 0;
            break;
        }
        case 26: c = a.nPosition < b.nPosition ? -1 : a.nPosition > b.nPosition ? 1 : 0; break;
        default: {
            const float va = SortSlotValue(a, column), vb = SortSlotValue(b, column);
            c = va < vb ? -1 : va > vb ? 1 : 0;
            break;
        }
        }
        return ascending ? c < 0 : c > 0;
    });
}

// Answers from the page cache if it holds this class and column, and sends the request in either
// case. Without a cached column nCount stays 0 and the rows are blank.
void CMarketData::GetMarketPage(DWORD key, int column, int order, int start, int count, tagMarketPage& page,
                                tagRequester* requester, bool request)
{
    key &= 0xFFFFFF;
    if (count > kKDataMaxPageRows) count = kKDataMaxPageRows;
    if (count < 0) count = 0;
    // Column 21, the spread, is computed here from buy and sell, so its rows are cached and
    // requested under column 0 and sorted locally.
    const int cacheColumn = column == 21 ? 0 : column;
    for (auto& row : page.rows) row = tagQuote();
    page.nCount = 0;
    CData* data = CData::GetInstance();
    const int total = data->m_fenLei.GetCodeCount(key);
    auto sendRequest = [&] {
        if (request && requester)
            CDataInterface::GetInstance()->RequestMarket(int32_t(key), int16_t(cacheColumn), int16_t(order),
                                                         int16_t(start), int16_t(count), requester);
    };
    {
        CMyAutoLock lock(&m_quoteLock);
        auto k = m_pageCache.find(key);
        if (k != m_pageCache.end() && k->second.count(uint16_t(cacheColumn))) {
            const auto& cache = k->second.at(uint16_t(cacheColumn));
            auto& index = data->ClassIndexLocked(key);
            index.clear();
            for (const auto& [pos, code] : cache) index[code] = pos;
            for (int i = 0; i < count; ++i) {
                tagQuote& row = page.rows[i];
                const int32_t cpos = order == 2 ? total - i - 1 : i;
                auto c = cache.find(cpos);
                if (c != cache.end() && GetOneMarket(c->second, row, nullptr, false)) index[c->second] = i + 1;
                row.nPosition = i + 1;
            }
            // Sorting is limited to the class's own rows; when fewer products exist than were
            // asked for, the blank rows after them stay at the end.
            const size_t n = std::min(size_t(std::min(total, int(kKDataMaxPageRows))), size_t(count));
            if (column == 21)
                SortRows(page.rows, n, key, column, order, false);
            else if (key == kKeyFutures || key == kKeyIndices)
                SortRows(page.rows, n, key, column, order, true);
            page.nCount = count;
        }
    }
    // Sent after the lock is released, so a reader holds up no one while the request goes out.
    sendRequest();
}

void CMarketData::GetSortedMarkets(DWORD block, DWORD key, int column, int order, int first, tagMarketPage& page,
                                   tagRequester* requester, bool request)
{
    // Goes on only if the first or third class byte is 0xFF: 0xFF passes, while a full key such as
    // 0x080304 returns at once and leaves the page as it was.
    if ((key & 0xFF) != 0xFF && ((key >> 16) & 0xFF) != 0xFF) return;
    const std::vector<DWORD> codes = m_favourites ? m_favourites->GetBlockCodes(block) : std::vector<DWORD>();
    SortedMarketsOf(codes, key, column, order, first, page, requester, request);
}

void CMarketData::GetSortedMarkets(const CString& blockName, DWORD key, int column, int order, int first,
                                   tagMarketPage& page, tagRequester* requester, bool request)
{
    if ((key & 0xFF) != 0xFF && ((key >> 16) & 0xFF) != 0xFF) return;
    std::vector<int32_t> ids;
    CData::GetInstance()->m_ziXuan.GetBlockCodes(blockName, ids);
    std::vector<DWORD> codes;
    for (int32_t c : ids)
        if (c != 0) codes.push_back(DWORD(c));
    SortedMarketsOf(codes, key, column, order, first, page, requester, request);
}

void CMarketData::SortedMarketsOf(const std::vector<DWORD>& codes, DWORD key, int column, int order, int first,
                                  tagMarketPage& page, tagRequester* requester, bool request)
{
    CData* data = CData::GetInstance();
    std::vector<DWORD> found;
    {
        CMyAutoLock lock(&m_quoteLock);
        // The work rows are shared by all callers, so they are filled, sorted and copied out under
        // a single hold of the lock.
        if (m_work.size() < codes.size()) m_work.resize(codes.size());
        for (size_t j = 0; j < codes.size(); ++j) {
            tagQuote& row = m_work[j];
            row.nCodeId = codes[j];
            // The product's place in the block, by which column 26 sorts; the copy in the page
            // gets its display number instead.
            row.nPosition = int32_t(j);
            row.nFilled = GetOneMarket(codes[j], row, nullptr, false) ? 1 : 0;
            if (row.nFilled) {
                data->ClassIndexLocked(0xFF)[codes[j]] = int32_t(j);
                found.push_back(codes[j]);
            }
        }
        SortRows(m_work.data(), codes.size(), key, column, order, false);
        page.nCount = 0;
        int position = first + 1;
        for (size_t j = size_t(std::max(first, 0)); j < codes.size() && page.nCount < 100; ++j) {
            // Products without a stored quote are sorted along with the others but take up neither
            // a page row nor a number.
            if (!m_work[j].nFilled) continue;
            page.rows[page.nCount] = m_work[j];
            page.rows[page.nCount].nPosition = position++;
            ++page.nCount;
        }
    }
    if (request && requester) {
        CDataInterface* di = CDataInterface::GetInstance();
        di->SendCancelRequest(requester->nReqId, 0, 0);
        std::vector<BYTE> buf(sizeof(tagKZiXuanRequest) + found.size() * sizeof(tagKCodeKey));
        auto* req = reinterpret_cast<tagKZiXuanRequest*>(buf.data());
        req->nReqId = requester->nNextId;
        req->nCount = int32_t(found.size());
        // Requests every product with a stored quote in the list, not just the rows that fit the
        // page.
        for (size_t i = 0; i < found.size(); ++i) {
            tagDictItem item;
            data->m_dict.GetItem(found[i], item);
            req->entries[i] = {int32_t(found[i]), int32_t(item.ClassKey())};
        }
        di->RequestZiXuan(req);
        requester->nReqId = requester->nNextId;
        requester->nNextId = NextRequestId();
    }
}

void CMarketData::SaveSnapshot(DWORD codeId, const void* record84)
{
    if (!record84) return;
    CMyAutoLock lock(&m_quoteLock);
    // The record covers 84 of the 136 bytes; clearing first keeps the rest zero.
    m_snapshot.fill(0);
    std::memcpy(m_snapshot.data(), record84, 84);
    m_nSnapshotCode = codeId;
    NotifyObservers(DC_SNAPSHOT, LPARAM(codeId));
}

// The buffer is copied out in any case; the result is false as long as no snapshot with a nonzero
// code has been saved.
bool CMarketData::GetSnapshot(DWORD& codeId, std::array<BYTE, 136>& out)
{
    CMyAutoLock lock(&m_quoteLock);
    codeId = m_nSnapshotCode;
    out = m_snapshot;
    return codeId != 0;
}

// The record starts with a count, and entries of 48 bytes follow from byte 8, each with its
// product code at byte 44. Entry 1 thus starts at byte 56 and has its code at byte 100. The caller
// must supply 8 + 48 * count bytes.
void CMarketData::SaveFinance(const void* record)
{
    if (!record) return;
    const auto* p = static_cast<const BYTE*>(record);
    uint32_t count = 0;
    std::memcpy(&count, p, 4);
    for (uint32_t i = 0; i < count; ++i) {
        const BYTE* e = p + 8 + size_t(i) * 48;
        DWORD code = 0;
        std::memcpy(&code, e + 44, 4);
        CMyAutoLock lock(&m_quoteLock);
        // Finance data may come before any quote. The new block then has empty prices, and the
        // next notify record finds a block to merge into instead of being refused.
        auto& b = m_quotes[code];
        if (!b) {
            b = std::make_unique<Block>();
            b->fill(kEmptyBits);
        }
        std::memcpy(b->data() + 22, e, 40);
    }
}

// Replaces the price and its change from the previous close if a quote is stored; no block is
// created for an unknown product.
void CMarketData::SaveNominalPrice(DWORD codeId, const void* record)
{
    if (!record) return;
    float v;
    std::memcpy(&v, static_cast<const BYTE*>(record) + 4, 4);
    CMyAutoLock lock(&m_quoteLock);
    auto it = m_quotes.find(codeId);
    if (it != m_quotes.end()) {
        (*it->second)[4] = AsBits(v);
        (*it->second)[8] = AsBits(v - AsFloat((*it->second)[0]));
    }
    MarkChangedLocked(codeId);
}

// Copies the two values as raw bits into words 17 and 20, which rows show as slots 18 and 21.
void CMarketData::SaveFairPrice(DWORD codeId, const void* record)
{
    if (!record) return;
    uint32_t a, b;
    std::memcpy(&a, static_cast<const BYTE*>(record) + 4, 4);
    std::memcpy(&b, static_cast<const BYTE*>(record) + 8, 4);
    CMyAutoLock lock(&m_quoteLock);
    auto it = m_quotes.find(codeId);
    if (it != m_quotes.end()) {
        (*it->second)[17] = a;
        (*it->second)[20] = b;
    }
    MarkChangedLocked(codeId);
}

void CMarketData::SaveSettlementPrice(DWORD codeId, const void* record)
{
    if (!record) return;
    uint32_t a;
    std::memcpy(&a, static_cast<const BYTE*>(record) + 4, 4);
    CMyAutoLock lock(&m_quoteLock);
    auto it = m_quotes.find(codeId);
    if (it != m_quotes.end()) (*it->second)[16] = a;
    MarkChangedLocked(codeId);
}

void CMarketData::MarkChanged(DWORD codeId)
{
    CMyAutoLock lock(&m_quoteLock);
    MarkChangedLocked(codeId);
}

// Several changes to a product between two flushes lead to a single announcement, since they set
// the same mark. The mark is cleared in the hold that collects it, so a later change is announced
// by the next flush.
void CMarketData::FlushChanged()
{
    // Taken out under the lock, announced without it, in the order of the
    // products' codes.
    std::vector<DWORD> changed;
    {
        CMyAutoLock lock(&m_quoteLock);
        for (auto& [code, flag] : m_marks) {
            if (!flag) continue;
            changed.push_back(code);
            flag = 0;
        }
    }
    std::sort(changed.begin(), changed.end());
    for (DWORD code : changed) {
        NotifyObservers(DC_QUOTE, LPARAM(code));
        NotifyObservers(DC_DETAIL_LIST, LPARAM(code));
    }
}

void CMarketData::NotifyReset() { NotifyObservers(DC_MARKET_RESET, 0); }

// Uses the product code itself as the request number, so it ends a request that was sent under
// that number.
void CMarketData::CancelProductRequest(DWORD codeId)
{
    tagDictItem item;
    CData::GetInstance()->m_dict.GetItem(codeId, item);
    CDataInterface::GetInstance()->SendCancelRequest(int32_t(codeId), int32_t(item.ClassKey()), int32_t(codeId));
}

void CMarketData::Clear()
{
    {
        CMyAutoLock lock(&m_quoteLock);
        m_quotes.clear();
        m_pageCache.clear();
        // Marks of quotes that are gone would be announced by the next flush.
        m_marks.clear();
    }
}

// Leaves price untouched when it returns false, that is, when no quote is stored or its price is
// still unset.
bool CMarketData::GetLastPrice(DWORD codeId, double& price)
{
    CMyAutoLock lock(&m_quoteLock);
    auto it = m_quotes.find(codeId);
    if (it == m_quotes.end()) return false;
    const float f = AsFloat((*it->second)[4]);
    if (IsEmptyValue(f) || std::isnan(f)) return false;
    price = f;
    return true;
}
