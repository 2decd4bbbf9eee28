/*
 * Words trade records as display lines and passes them to the registered windows. The event
 * methods read price digits, show names and, for deals, the holding row from CTradeData, fill a
 * tagRealInfoItem and hand it to Append. Append adds the traditional Chinese texts, stores the
 * line and then sends it out, so a window gets a line that is already complete and in the list.
 * Records that don't qualify, such as null pointers or a result code of 0, leave before Append and
 * change nothing.
 */
#include "tradesession/TradeEventStore.h"
#include "win/Clock.h"
#include "win/AppContext.h"

#include "tradesession/ControllerTypes.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeTexts.h"
#include "win/Window.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

// The band is fixed and doesn't follow the symbol's digits: 0.0009 counts as no level, 0.001 as a
// level.
bool EventZero(double v) { return v > -0.001 && v < 0.001; }

CString EventPrice(double price, int digits)
{
    CString s;
    s.Format(u"%.*f", digits, price);
    return s;
}

// The stop levels of an opening line, "not set" for a level there is none of.
CString EventStops(double sl, double tp, int digits)
{
    auto level = [digits](double price) { return EventZero(price) ? CString(u"没有设置") : EventPrice(price, digits); };
    return CString(u"  止损：") + level(sl) + u"  止盈：" + level(tp);
}

CString EventLots(double lots)
{
    CString s;
    s.Format(u"%.2f手", lots);
    return s;
}

CString EventNo(const char16_t* format, long long n)
{
    CString s;
    s.Format(format, n);
    return s;
}

const char16_t* EventBuySell(bool buy) { return buy ? u"买入" : u"卖出"; }

// The stop value of a pending order as the modification line shows it.
CString OrderStopText(const RAVN5_DATA_ORDER& o, double price, WORD points, int digits)
{
    // usedip decides which field counts. Without it the price is shown; with it the points are, so
    // an order with usedip set and 0 points reads as "not set" even if its price field holds a
    // value.
    if (!EventZero(price) && !o.usedip) return EventPrice(price, digits);
    if (points != 0 && o.usedip)
    {
        CString s;
        s.Format(u"%d点", static_cast<int>(points));
        return s;
    }
    return u"没有设置";
}

bool StopsDiffer(double a, double b, WORD pa, WORD pb, int digits)
{
    // Prices differ from one unit of the last shown digit upwards: with 2 digits a move of 0.02
    // counts and one of 0.004 doesn't. The points are compared as well, because a stop given in
    // points can change while the price field stays the same.
    return std::fabs(a - b) >= std::pow(10.0, -digits) || pa != pb;
}

} // namespace

namespace {
// The context owns the object; the slot only numbers its place there.
constinit CContextSlot<CTradeEventStore> kTradeEventStoreSlot;
} // namespace

CTradeEventStore* CTradeEventStore::GetInstance()
{
    // The slot hands the object back as void*, so the deleter casts it to its real type first;
    // deleting through void* would not run the destructor and free the lists.
    return kTradeEventStoreSlot.Get([] { return new CTradeEventStore(); },
                                    [](void* p) { delete static_cast<CTradeEventStore*>(p); });
}

void CTradeEventStore::AddObserver(HWND wnd)
{
    // A window entered twice would receive each line twice, hence the search before the insertion.
    // Null handles are dropped here.
    if (wnd && std::find(m_observers.begin(), m_observers.end(), wnd) == m_observers.end()) m_observers.push_back(wnd);
}

void CTradeEventStore::RemoveObserver(HWND wnd)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), wnd), m_observers.end());
}

void CTradeEventStore::NotifyNewestLine()
{
    if (m_lines.empty()) return;
    // SendMessage runs the window's handler before it returns, and that handler may add or remove
    // observers. Looping over a copy keeps the iterators valid when m_observers changes.
    const std::vector<HWND> observers = m_observers;
    for (HWND wnd : observers)
    {
        // A window in the copied list may have been destroyed by an earlier handler in this loop,
        // or without being removed as an observer.
        if (!::IsWindow(wnd)) continue;
        // The message carries the address of this local copy, not of the list element: a handler
        // that appends another line can make m_lines reallocate. The copy lives until SendMessage
        // returns, so a receiver that wants to keep the line must copy it.
        tagRealInfoItem copy = m_lines.back();
        ::SendMessage(wnd, WM_TRADE_EVENT_LINE, reinterpret_cast<WPARAM>(&copy), 0);
    }
}

void CTradeEventStore::Append(tagRealInfoItem line)
{
    // Has to run before the move, since the stored and the sent line both need the traditional
    // texts. Passing a member of the same line as the symbol works because the call changes only
    // the text fields and leaves strSymbol alone.
    MakeTraditionalTexts(line.strSymbol, line);
    m_lines.push_back(std::move(line));
    NotifyNewestLine();
}

int CTradeEventStore::CompareStopPrice(double oldPrice, double newPrice, int digits)
{
    // With 2 digits the tolerance is 0.001. Then 1.10 to 0 gives 2, 0 to 0 gives 0, 0 to 1.20 and
    // 1.10 to 1.20 give 1, and 1.1000 to 1.1004 gives 0. The new price is tested for zero first,
    // so that a removal isn't reported as a change.
    const double t = std::pow(10.0, -(digits + 1));
    if (std::fabs(newPrice) < t) return std::fabs(oldPrice) < t ? 0 : 2;
    return std::fabs(newPrice - oldPrice) < t ? 0 : 1;
}

bool CTradeEventStore::AddDealEvent(const RAVN5_DATA_DEAL* deal)
{
    if (!deal) return false;
    CTradeData* data = CTradeData::GetInstance();
    // A deal stamped with exactly the first server time is left out too; only later ones make a
    // line.
    if (deal->time <= data->m_nFirstServerTime) return false;
    const RAVN5_DATA_DEAL& d = *deal;
    const std::string sym = d.Symbol.ToUtf8();
    const int digits = data->GetDigits(sym);
    tagRealInfoItem line;
    line.time = d.time;
    line.strSymbol = sym;
    CString& c = line.strContent;
    c = data->GetShowName(sym);
    c += u" ";
    c += EventNo(u"#%lld", d.posid);
    c += u" ";
    // Rows are looked up by the position id as plain decimal text, without the "#" used in the
    // line. The result may be empty; the opening lines then simply carry no stop levels.
    const auto holding = data->FindHoldingRow(EventNo(u"%lld", d.posid));
    switch (d.Reason)
    {
    case 1:
        line.type = 1;
        line.strKind = u"市价开仓";
        // For the opening reasons dr is the side of the deal itself: 1 is a buy, anything else
        // reads as a sell.
        c += line.strKind + u" " + EventBuySell(d.dr == 1) + u" " + EventLots(d.volume) + u" @" +
             EventPrice(d.price, digits);
        if (holding) c += EventStops(holding->sl, holding->tp, digits);
        break;
    case 2:
    case 4:
        line.type = 17;
        line.strKind = u"挂单开仓";
        // The record carries no order number of its own: the deal's id stands in.
        c += CString(u"挂单开仓(") + EventNo(u"#%lld", d.id) + u" " + EventBuySell(d.dr == 1) + u" " +
             EventLots(d.volume) + u" @ " + EventPrice(d.price, digits);
        // Unlike the market opening above, which writes "not set" for a missing level, this line
        // names only the levels that exist.
        if (holding)
        {
            if (!EventZero(holding->sl)) c += CString(u"  止损：") + EventPrice(holding->sl, digits);
            if (!EventZero(holding->tp)) c += CString(u"  止盈：") + EventPrice(holding->tp, digits);
        }
        c += u")";
        break;
    case 8:
    case 128:
    case 64:
    case 160:
        // Reasons 64 and 160 both fall through to the last choice and become system closes of type
        // 15. A new reason added to these case labels would be worded that way too unless both
        // selections are extended.
        line.type = d.Reason == 8 ? 2 : d.Reason == 128 ? 3 : 15;
        line.strKind = d.Reason == 8 ? u"市价平仓" : d.Reason == 128 ? u"部分平仓" : u"系统平仓";
        // A closing deal carries the side of the position, so the words are turned round: closing
        // a sell (dr 2) is shown as a buy, and closing a buy (dr 1) as a sell.
        c += line.strKind + EventNo(u"(#%lld", d.id) + u" " + EventBuySell(d.dr == 2) + u" " + EventLots(d.volume) +
             u" @" + EventPrice(d.price, digits) + u")";
        break;
    case 16:
    case 32:
        line.type = d.Reason == 16 ? 9 : 10;
        line.strKind = d.Reason == 16 ? u"止损平仓" : u"止盈平仓";
        // Turned round like the closes above, but here any dr other than 1 reads as a buy, where
        // those require exactly 2.
        c += line.strKind + EventNo(u" (#%lld", d.id) + u" " + EventBuySell(d.dr != 1) + u" " + EventLots(d.volume) +
             u" @" + EventPrice(d.price, digits) + u")";
        break;
    // The text built so far is dropped with the local line; nothing is stored or sent, and the
    // caller learns it from the false.
    default: return false;
    }
    Append(std::move(line));
    return true;
}

void CTradeEventStore::AddNewPendingOrderEvent(const RAVN5_DATA_ORDER* order)
{
    if (!order) return;
    CTradeData* data = CTradeData::GetInstance();
    // Same limit as for deals: an order no later than the session's first server time makes no
    // line.
    if (order->time <= data->m_nFirstServerTime) return;
    const RAVN5_DATA_ORDER& o = *order;
    const std::string sym = o.Symbol.ToUtf8();
    const int digits = data->GetDigits(sym);
    tagRealInfoItem line;
    line.time = o.time;
    line.type = 16;
    line.strKind = u"挂单";
    line.strSymbol = sym;
    // Stops come from the price fields alone here; an order with stops in points shows them as
    // points only in its modification line.
    line.strContent = data->GetShowName(sym) + u" " + EventNo(u"#%lld", o.id) + u" 新增挂单 " +
                      EventBuySell(o.dr == 1) + u" " + EventLots(o.volume) + u" @" + EventPrice(o.price, digits) +
                      EventStops(o.sl, o.tp, digits);
    Append(std::move(line));
}

// Compares the two records field by field and adds an "old -> new" part for each one that differs.
// Both sides use the digits of the new order's symbol. There is no test against the first server
// time, and a call in which nothing differs still appends a line holding just the name and the
// number.
void CTradeEventStore::AddModifyPendingOrderEvent(const RAVN5_DATA_ORDER* newOrder, const RAVN5_DATA_ORDER* oldOrder)
{
    if (!newOrder || !oldOrder) return;
    CTradeData* data = CTradeData::GetInstance();
    const RAVN5_DATA_ORDER& n = *newOrder;
    const RAVN5_DATA_ORDER& o = *oldOrder;
    const std::string sym = n.Symbol.ToUtf8();
    const int digits = data->GetDigits(sym);
    tagRealInfoItem line;
    line.time = n.time;
    line.type = 18;
    line.strKind = u"修改挂单";
    line.strSymbol = sym;
    CString& c = line.strContent;
    c = data->GetShowName(sym) + u" " + EventNo(u"#%lld", n.id) + u" ";
    if (!IsPriceEqual(digits, o.price, n.price))
        c += CString(u"  挂单价格：") + EventPrice(o.price, digits) + u" -> " + EventPrice(n.price, digits);
    // Volumes are shown with two decimals, so 0.10 to 0.11 is reported while floating-point noise
    // below 0.001 is not.
    if (std::fabs(o.volume - n.volume) >= 0.001)
    {
        CString v;
        v.Format(u"  手数：%.2f -> %.2f", o.volume, n.volume);
        c += v;
    }
    // Each side is worded by its own record's usedip, so a stop that went from a price to points
    // reads like "1.10 -> 30点".
    if (StopsDiffer(o.sl, n.sl, o.losspoint, n.losspoint, digits))
        c += CString(u"  止损：") + OrderStopText(o, o.sl, o.losspoint, digits) + u" -> " +
             OrderStopText(n, n.sl, n.losspoint, digits);
    if (StopsDiffer(o.tp, n.tp, o.winpoint, n.winpoint, digits))
        c += CString(u"  止盈：") + OrderStopText(o, o.tp, o.winpoint, digits) + u" -> " +
             OrderStopText(n, n.tp, n.winpoint, digits);
    Append(std::move(line));
}

void CTradeEventStore::AddCancelOrderEvent(const RAVN5_DATA_ORDER* order, int status, bool bySystem)
{
    if (!order) return;
    CTradeData* data = CTradeData::GetInstance();
    const RAVN5_DATA_ORDER& o = *order;
    tagRealInfoItem line;
    // The record keeps one time stamp: the cancellation's when it carries one.
    line.time = o.time;
    // The same type as a new pending order; the kind text is what tells the two apart.
    line.type = 16;
    line.strKind = u"撤单";
    line.strSymbol = o.Symbol.ToUtf8();
    line.strContent = data->GetShowNameW(o.Symbol) + u" " + EventNo(u"#%lld", o.id);
    // The status matters only for a cancellation by the system: 6 is worded as refused, any other
    // value as cancelled, and the order's comment follows as the detail.
    if (!bySystem)
        line.strContent += u" 手动取消";
    else
        line.strContent += CString(status == 6 ? u" 系统拒绝 " : u" 系统取消 ") + o.Comment;
    Append(std::move(line));
}

namespace {

// A position update for new stops is an open position: its record may carry
// no time of the change (0 would read as 1970). Then the change happened now,
// by the trade server's clock when it is known.
int64_t StopsEventTime(int64_t recordTime)
{
    if (recordTime > 0) return recordTime;
    // The clock counts milliseconds while line times are in seconds, hence the division.
    return g_tradeClockMs > 0 ? g_tradeClockMs / 1000 : ClockNow();
}

} // namespace

// Takes the old levels from the holding and the new ones from the position, so it must be called
// before the holding row receives the new stops; afterwards both sides would compare as equal. The
// manual flag only affects the wording of a pure removal.
void CTradeEventStore::AddStopsChangedEvent(const RAVN5_CHICANG_INDENT* holding, const _st_Data2_Pos* position,
                                            bool manual)
{
    if (!holding || !position) return;
    CTradeData* data = CTradeData::GetInstance();
    const int digits = data->GetDigits(holding->strSymbol);
    const int slResult = CompareStopPrice(holding->sl, position->sl, digits);
    const int tpResult = CompareStopPrice(holding->tp, position->tp, digits);
    const double zero = std::pow(10.0, -digits);
    auto stopText = [&](double v) { return std::fabs(v) < zero ? CString(u"没有设置") : EventPrice(v, digits); };
    tagRealInfoItem line;
    line.time = StopsEventTime(position->close_time);
    line.type = 8;
    line.strSymbol = holding->strSymbol;
    CString& c = line.strContent;
    c = data->GetShowName(holding->strSymbol) + u" #" + holding->strID;
    // One level set or moved is enough for the "old --> new" form. If the stop loss is removed
    // while the take profit moves, both appear in this one line, the removed one ending in "not
    // set".
    if (slResult == 1 || tpResult == 1)
    {
        line.strKind = u"设置止损止盈";
        if (slResult != 0) c += CString(u" 止损： ") + stopText(holding->sl) + u" --> " + stopText(position->sl);
        if (tpResult != 0) c += CString(u" 止盈： ") + stopText(holding->tp) + u" --> " + stopText(position->tp);
    }
    else
    {
        // Neither result is 1 here, so only removals are left to name; the two words follow each
        // other when both levels went.
        c += u" 取消";
        if (slResult == 2) c += u"止损";
        if (tpResult == 2) c += u"止盈";
        line.strKind = manual ? u"手动取消" : u"系统取消";
    }
    Append(std::move(line));
}

// The position supplies only the time; what was cancelled is read from the levels the holding
// still has. With 2 digits, sl 1.05 and tp 0 the text ends in "取消止损".
void CTradeEventStore::AddStopsCancelledEvent(const RAVN5_CHICANG_INDENT* holding, const _st_Data2_Pos* position)
{
    if (!holding || !position) return;
    CTradeData* data = CTradeData::GetInstance();
    const int digits = data->GetDigits(holding->strSymbol);
    const double zero = std::pow(10.0, -digits);
    tagRealInfoItem line;
    line.time = StopsEventTime(position->Time);
    line.type = 8;
    line.strKind = u"系统取消";
    line.strSymbol = holding->strSymbol;
    line.strContent = data->GetShowName(holding->strSymbol) + u" #" + holding->strID + u" 取消";
    if (std::fabs(holding->sl) >= zero) line.strContent += u"止损";
    if (std::fabs(holding->tp) >= zero) line.strContent += u"止盈";
    Append(std::move(line));
}

void CTradeEventStore::AddFailureEvent(int resultCode, int requestKind)
{
    if (resultCode == 0) return;
    // The rows are indexed by requestKind - 1, so their order is the meaning of the request kinds:
    // kind 3 is a refused pending order, kind 9 a refused partial close. A new row must go at the
    // end, and the range check below has to grow with it.
    static const struct
    {
        BYTE type;
        const char16_t* kind;
        const char16_t* format;
    } kFailures[] = {
        {1, u"市价开仓", u"开仓失败！%s"},      {1, u"市价开仓", u"闪电下单失败！%s"},
        {16, u"挂单", u"挂单失败！%s"},         {18, u"修改挂单", u"修改挂单失败！%s"},
        {2, u"市价平仓", u"平仓失败！%s"},      {2, u"市价平仓", u"闪电平仓失败！%s"},
        {8, u"设置止损止盈", u"设置止损止盈失败！%s"}, {19, u"撤单", u"撤单失败！%s"},
        {3, u"部分平仓", u"部分平仓失败！%s"},
    };
    if (requestKind < 1 || requestKind > 9) return;
    const auto& f = kFailures[requestKind - 1];
    CString simplified;
    // One call yields both languages: the traditional text is returned, the simplified one is
    // written into the argument.
    const CString traditional = LoadTradeErrorTextEx(resultCode, simplified);
    tagRealInfoItem line;
    line.time = g_tradeClockMs / 1000;
    line.type = f.type;
    line.strKind = f.kind;
    line.strKindTraditional = f.kind;
    line.strContent.Format(f.format, simplified.GetString());
    line.strContentTraditional.Format(f.format, traditional.GetString());
    Append(std::move(line));
}

void CTradeEventStore::MakeTraditionalTexts(const std::string& symbol, tagRealInfoItem& line) const
{
    // Failure lines arrive with their own traditional content, which is kept as the starting
    // point; other lines start from a copy of the simplified content.
    CString work = line.strContentTraditional.IsEmpty() ? line.strContent : line.strContentTraditional;
    if (!symbol.empty())
    {
        CString simplifiedName, traditionalName, englishName;
        CTradeData::GetInstance()->GetSymbolNames(symbol, simplifiedName, traditionalName, englishName);
        // With an empty or identical name there is nothing to exchange.
        if (!simplifiedName.IsEmpty() && !traditionalName.IsEmpty() && simplifiedName != traditionalName)
        {
            // The show name may have gone into the text in either script. Replacing in both
            // directions leaves the simplified name in strContent and the traditional one in work.
            line.strContent.Replace(traditionalName, simplifiedName);
            work.Replace(simplifiedName, traditionalName);
        }
    }
    static const char16_t* const kContent[][2] = {
        {u"买入", u"買入"}, {u"卖出", u"賣出"}, {u"止损", u"止損"},   {u"开仓", u"開倉"},
        {u"平仓", u"平倉"}, {u"挂单", u"掛單"}, {u"没有设置", u"沒有設置"}, {u"系统", u"系統"},
        {u"拒绝", u"拒絕"}, {u"手动", u"手動"}, {u"取消", u"取消"},   {u"挂单", u"掛單"},
        {u"价格", u"價格"}, {u"数", u"數"},     {u"点", u"點"},       {u"失败", u"失敗"},
        {u"闪电", u"閃電"},
    };
    // Runs after the names were exchanged: a row such as 数 could otherwise alter a simplified name
    // so that it is no longer found. The table also converts the fixed part of failure lines, so
    // "开仓失败！" becomes "開倉失敗！".
    for (const auto& r : kContent) work.Replace(r[0], r[1]);
    line.strContentTraditional = work;
    static const char16_t* const kKind[][2] = {
        {u"系统", u"系統"}, {u"市价", u"市價"}, {u"开仓", u"開倉"}, {u"平仓", u"平倉"},
        {u"挂单", u"掛單"}, {u"止损", u"止損"}, {u"止盈", u"止盈"}, {u"设置", u"設置"},
        {u"手动", u"手動"}, {u"闪电", u"閃電"}, {u"撤单", u"撤單"}, {u"失败", u"失敗"},
    };
    // The kind is rebuilt from strKind on each call, replacing a traditional kind already in the
    // line: "市价开仓" gives "市價開倉".
    CString kind = line.strKind;
    for (const auto& r : kKind) kind.Replace(r[0], r[1]);
    line.strKindTraditional = kind;
}
