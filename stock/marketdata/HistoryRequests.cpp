#include "marketdata/HistoryRequests.h"

#include "marketdata/DataInterface.h"
#include "core/Log.h"

namespace {

// Requests go to the history library that the adapter connected. A cancel of
// a history request goes to that library too: the quote library never saw
// the request id.
class CAdapterHistorySink : public IHistoryRequestSink
{
public:
    bool IsAvailable() const override { return History() != nullptr; }
    int RequestKLine(const tagKKLineRequest& req) override { return CDataInterface::GetInstance()->RequestKLine(&req); }
    int RequestUptrend(const tagKUptrendRequest& req) override
    {
        return CDataInterface::GetInstance()->RequestUptrend(&req);
    }
    int RequestTick(const tagKTickRequest& req) override
    {
        IKDataInterface* h = History();
        return h ? h->RequestTick(&req) : 0;
    }
    int Cancel(const tagKCancelRequest& req) override
    {
        IKDataInterface* h = History();
        return h ? h->Cancel(&req) : 0;
    }
    int ClearData(const tagKClearData& req) override
    {
        IKDataInterface* h = History();
        return h ? h->ClearData(&req) : 0;
    }

private:
    static IKDataInterface* History() { return CDataInterface::GetInstance()->m_pHistory; }
};

// Stays: the history sink the program installs at start-up.
CAdapterHistorySink g_adapterSink;
IHistoryRequestSink* g_sink = nullptr;

} // namespace

IHistoryRequestSink* GetHistoryRequestSink() { return g_sink ? g_sink : &g_adapterSink; }
void SetHistoryRequestSink(IHistoryRequestSink* sink) { g_sink = sink; }
