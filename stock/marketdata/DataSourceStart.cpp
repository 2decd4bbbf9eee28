#include "marketdata/DataSourceStart.h"
#include "win/AppContext.h"

#include "core/Log.h"
#include "marketdata/DataInterface.h"
#include "platform/KDataInterface.h"

#include <cstring>

namespace {

void DssPutInt32(uint8_t* at, int32_t v) { std::memcpy(at, &v, 4); }

// Stays: the data libraries' factories, set once at start-up (a test sets its fake).
KDataFactory g_dssHistoryFactory = &GetKDataInterface;
KDataFactory g_dssQuoteFactory = &GetKDataInterface_Market;

// Both interfaces, history first; the quote library is not asked when the
// history library gives none. True when both exist (then the adapter holds them).
bool DssObtainInterfaces(CDataInterface* di)
{
    IKDataInterface* history = g_dssHistoryFactory ? g_dssHistoryFactory() : nullptr;
    IKDataInterface* quote = history && g_dssQuoteFactory ? g_dssQuoteFactory() : nullptr;
    if (!history || !quote) return false;
    di->m_pHistory = history;
    di->m_pQuote = quote;
    return true;
}

void DssInitialise(CDataInterface* di, const std::vector<uint8_t>& record)
{
    const auto* list = reinterpret_cast<const tagKServerList*>(record.data());
    di->m_pQuote->Initialize(di, list);
    di->m_pHistory->Initialize(di, list);
}

} // namespace

void SetKDataFactories(KDataFactory history, KDataFactory quote)
{
    g_dssHistoryFactory = history;
    g_dssQuoteFactory = quote;
}

void ResetKDataFactories() { SetKDataFactories(&GetKDataInterface, &GetKDataInterface_Market); }

std::vector<uint8_t> BuildServerRecord(const std::vector<tagDataSourceServer>& servers, int demo)
{
    std::vector<uint8_t> rec(kServerRecordHead + kServerRecordEntry * servers.size(), 0);
    DssPutInt32(rec.data(), 2);
    DssPutInt32(rec.data() + 4, demo ? 1 : 0);
    DssPutInt32(rec.data() + 8, static_cast<int32_t>(servers.size()));
    for (size_t i = 0; i < servers.size(); ++i) {
        uint8_t* e = rec.data() + kServerRecordHead + kServerRecordEntry * i;
        const tagDataSourceServer& s = servers[i];
        DssPutInt32(e, s.nKind);
        DssPutInt32(e + 2052, s.nPort);
        WriteLog(4, u"ip(%s) Length(%d).", s.strHost, s.strHost.GetLength());
        if (s.strHost.GetLength() < kServerRecordMaxHost) {
            std::memcpy(e + 4, s.strHost.GetString(), sizeof(char16_t) * static_cast<size_t>(s.strHost.GetLength()));
            WriteLog(4, u"OK ip(%s) port(%d).", s.strHost, s.nPort);
        }
    }
    return rec;
}

std::vector<tagDataSourceServer> PutServerFirst(const std::vector<tagDataSourceServer>& servers,
                                                const CString& host, int port)
{
    std::vector<tagDataSourceServer> out;
    out.push_back({1, host, port});
    for (const tagDataSourceServer& s : servers)
        if (s.strHost != host || s.nPort != port) out.push_back(s);
    return out;
}

namespace {
// The context owns the object; the slot only numbers its place there.
constinit CContextSlot<CDataSourceStarter> kDataSourceStarterSlot;
} // namespace

CDataSourceStarter* CDataSourceStarter::GetInstance()
{
    return kDataSourceStarterSlot.Get([] { return new CDataSourceStarter(); },
                                      [](void* p) { delete static_cast<CDataSourceStarter*>(p); });
}

CDataSourceStarter::~CDataSourceStarter() { Wait(); }

std::mutex& CDataSourceStarter::LibraryLock()
{
    static std::mutex lock;
    return lock;
}

void CDataSourceStarter::Wait()
{
    if (m_worker.joinable()) m_worker.join();
}

void CDataSourceStarter::ResetForTest()
{
    Wait();
    m_bFirstStart = true;
    m_nStarts = 0;
}

bool CDataSourceStarter::Start(std::vector<uint8_t> record)
{
    if (record.size() < kServerRecordHead) return false;
    WriteLog(1, u"CDataInterface::Initialize start.");
    // The previous worker finishes before the next start: the libraries are
    // never stopped and started by two threads at once.
    Wait();
    CDataInterface* di = CDataInterface::GetInstance();
    // The interfaces are obtained on the GUI thread and given to the adapter
    // before any worker runs; a worker only stops and starts them.
    const bool ok = DssObtainInterfaces(di);
    if (ok) {
        ++m_nStarts;
        if (m_bFirstStart) {
            m_bFirstStart = false;
            Run(std::move(record), false);
        } else {
            di->m_bQuoteLogin = di->m_bHistoryLogin = false;
            m_worker = std::thread(&CDataSourceStarter::Run, std::move(record), true);
        }
    }
    WriteLog(1, u"CDataInterface::Initialize end.");
    return ok;
}

void CDataSourceStarter::Run(std::vector<uint8_t> record, bool stopFirst)
{
    std::lock_guard<std::mutex> guard(LibraryLock());
    CDataInterface* di = CDataInterface::GetInstance();
    if (stopFirst) {
        // Exit returns once the library's own thread has ended: no pause is
        // needed before the new start.
        if (di->m_pHistory) {
            WriteLog(3, u"Inform Exit!");
            di->m_pHistory->Exit();
        }
        if (di->m_pQuote) di->m_pQuote->Exit();
    }
    DssInitialise(di, record);
}
