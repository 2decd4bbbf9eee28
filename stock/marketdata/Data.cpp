#include "marketdata/Data.h"
#include "win/Clock.h"
#include "win/AppContext.h"

#include "core/Log.h"
#include "core/MarketHours.h"
#include "marketdata/MarketDataWnd.h"
#include "marketdata/MarketFormat.h"
#include "win/Sync.h"

#include <cstring>
#include <ctime>

namespace {
// The context owns the object; the slot only numbers its place there.
constinit CContextSlot<CData> kDataSlot;

// The servers' clocks as last told, with the tick count then: the program's
// state, so a new program (or test case) starts without a server time.
struct tagServerClocks
{
    std::atomic<uint32_t> nQuoteServerTime{0};
    std::atomic<DWORD> nQuoteServerTick{0};
    std::atomic<int64_t> nTradeServerTime{0};
    std::atomic<DWORD> nTradeServerTick{0};
};
constinit CContextSlot<tagServerClocks> kServerClocksSlot;

tagServerClocks& ServerClocks()
{
    return *kServerClocksSlot.Get([] { return new tagServerClocks(); },
                                  [](void* p) { delete static_cast<tagServerClocks*>(p); });
}
} // namespace

uint32_t GetQuoteServerTime()
{
    const tagServerClocks& c = ServerClocks();
    return c.nQuoteServerTime.load() + (GetTickCount() - c.nQuoteServerTick.load()) / 1000u;
}

void SetQuoteServerTime(uint32_t time)
{
    tagServerClocks& c = ServerClocks();
    c.nQuoteServerTick = GetTickCount();
    c.nQuoteServerTime = time;
}

bool IsQuoteServerTimeKnown() { return ServerClocks().nQuoteServerTime.load() != 0; }

int64_t GetServerTime()
{
    const tagServerClocks& c = ServerClocks();
    return c.nTradeServerTime.load() + int64_t((GetTickCount() - c.nTradeServerTick.load()) / 1000u);
}

void SetServerTime(int64_t time)
{
    tagServerClocks& c = ServerClocks();
    c.nTradeServerTick = GetTickCount();
    c.nTradeServerTime = time;
}

CData* CData::GetInstance()
{
    // The data's message window goes with it.
    return kDataSlot.Get([] { return new CData(); },
                         [](void* p) {
                             DestroyMarketDataWnd();
                             delete static_cast<CData*>(p);
                         });
}

void CData::DestroyInstance() { kDataSlot.Free(); }

CData::CData()
{
    // Each notified quote goes on to the trade-detail, time-sharing and
    // K-line stores, in this order and after the quote store released its
    // locks. The time-sharing store may move the quote of a session's last
    // minute back by a minute; the K-line store sees that earlier time.
    tagQuoteForwarding f;
    f.addTick = [this](DWORD code, const tagKQuoteRecord& rec) { m_detail.AddQuoteTick(code, &rec); };
    f.updateUptrend = [this](DWORD code, tagKQuoteRecord& rec, int dictKind) {
        m_uptrend.MergeQuote(code, rec, dictKind);
    };
    f.updateKLine = [this](DWORD code, const tagKQuoteRecord& rec) { m_kline.MergeQuote(code, &rec); };
    f.dropTicksOfGroup = [this](int group) { m_detail.DropMarketKind(group); };
    m_marketData.SetForwarding(std::move(f));
}
CData::~CData() = default;

bool CData::Init()
{
    g_dwEmptyMarker = 0xFFFFFFFFu;
    m_kline.Init();
    m_ziXuan.Init();
    m_marketData.WithQuoteLock([this] {
        m_classIndex[0xFF];
        for (DWORD k = 0x080301; k <= 0x080307; ++k) m_classIndex[k];
    });
    EnsureMarketDataWnd();
    return true;
}

void CData::Clear()
{
    m_ziXuan.Clear();
    m_fenLei.Clear();
    m_detail.Clear();
    m_kline.Clear();
    m_uptrend.Clear();
    m_marketData.Clear();
    m_buySell.Clear();
    m_dict.Clear();
    {
        std::lock_guard<std::mutex> g(m_tableLock);
        m_bourse.clear();
    }
    m_nDstStart = m_nDstEnd = 0;
}

std::map<DWORD, int32_t> CData::GetClassIndex(DWORD key)
{
    std::map<DWORD, int32_t> copy;
    m_marketData.WithQuoteLock([&] {
        auto it = m_classIndex.find(key & 0xFFFFFF);
        if (it != m_classIndex.end()) copy = it->second;
    });
    return copy;
}

std::map<DWORD, int32_t>& CData::ClassIndexLocked(DWORD key) { return m_classIndex[key & 0xFFFFFF]; }

void CData::SaveBourseInfo(const void* record)
{
    if (!record) return;
    const auto* p = static_cast<const BYTE*>(record);
    uint16_t count = 0;
    std::memcpy(&count, p, 2);
    std::lock_guard<std::mutex> g(m_tableLock);
    for (uint16_t i = 0; i < count; ++i) {
        const BYTE* e = p + 4 + size_t(i) * 24;
        DWORD key = 0;
        std::memcpy(&key, e + 20, 4);
        std::array<BYTE, 20> rec;
        std::memcpy(rec.data(), e, 20);
        m_bourse[key] = rec;
    }
}

void CData::ResetMarket(int group)
{
    m_marketData.NotifyObservers(DC_MARKET_RESET, 0);
    if (m_marketData.Forwarding().dropTicksOfGroup) m_marketData.Forwarding().dropTicksOfGroup(group);
}

void CData::RefreshAll() { m_marketData.NotifyObservers(DC_REFRESH_ALL, -1); }

void CData::SaveNetFlow(int32_t total, int32_t current)
{
    m_nNetFlowTotal = total;
    m_nNetFlowCurrent = current;
    NotifyObservers(DC_NET_FLOW, 0);
}

void CData::SaveDayStart(const void* record40)
{
    if (!record40) return;
    std::array<BYTE, 40> rec;
    std::memcpy(rec.data(), record40, 40);
    DWORD code = 0;
    std::memcpy(&code, rec.data(), 4);
    {
        std::lock_guard<std::mutex> g(m_tableLock);
        m_dayStart[code] = rec;
    }
    NoteSessionSourcesChanged();
}

bool CData::GetDayStart(DWORD code, int& hour, int& minute)
{
    std::lock_guard<std::mutex> g(m_tableLock);
    auto it = m_dayStart.find(code);
    if (it == m_dayStart.end()) return false;
    // The day start in minutes after midnight UTC follows the code id.
    uint16_t v = 0;
    std::memcpy(&v, it->second.data() + 4, 2);
    hour = v / 60;
    minute = v % 60;
    return true;
}

void CData::UpdateDstWindow()
{
    const time_t t = static_cast<time_t>(int64_t(GetQuoteServerTime()) - 18000);
    tm b{};
    gmtime_r(&t, &b);
    GetUsDstWindowOfYear(b.tm_year + 1900, m_nDstStart, m_nDstEnd);
    WriteLog(1, u"***** s_nTimeDiff :%d ,  s_nDataSeason: %d****;", 0, -1);
}

void CData::OnQuoteServerTime(uint32_t time)
{
    const time_t t = static_cast<time_t>(time);
    tm b{};
    localtime_r(&t, &b);
    WriteLog(3, u"Recv Sever Time: %d-%d-%d %d:%d:%d.", b.tm_year + 1900, b.tm_mon + 1, b.tm_mday, b.tm_hour, b.tm_min,
             b.tm_sec);
    if (time != 0) {
        SetQuoteServerTime(time);
        SetServerTimeOffset(int32_t(int64_t(time) - ClockNow()));
    }
    UpdateDstWindow();
    // The trade store belongs to the GUI thread: its session time is set there.
    PostToMarketDataWnd(WM_MD_SESSION_TIME, 0, LPARAM(GetQuoteServerTime()));
}
