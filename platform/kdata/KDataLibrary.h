// One K-data library: a connection to the first reachable server of its
// list on a thread of its own, which also calls the callbacks. Requests are
// sent from the caller's thread.
#pragma once

#include "platform/Frame.h"
#include "platform/KDataInterface.h"
#include "tls/TlsChannel.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CKDataLibrary : public IKDataInterface
{
public:
    // kind 0: the quote library; 1: the history library.
    explicit CKDataLibrary(int kind);
    ~CKDataLibrary() override;

    int Initialize(IKDataCallBack* sink, const tagKServerList* servers) override;
    int RequestMarket(const tagKMarketRequest* req) override;
    int RequestZiXuan(const tagKZiXuanRequest* req) override;
    int RequestUptrend(const tagKUptrendRequest* req) override;
    int RequestKLine(const tagKKLineRequest* req) override;
    int RequestTick(const void* req) override;
    int Cancel(const tagKCancelRequest* req) override;
    int Login(const char16_t* userName) override;
    int Exit() override;
    int ClearData(const tagKClearData* req) override;
    int Subscribe(const tagKSubscription* req) override;
    // The slots the program never calls answer nothing.
    int Reserved7(const void*) override { return 0; }
    int Reserved8(const void*) override { return 0; }
    int Reserved9(const void*) override { return 0; }

    bool IsConnected() const { return m_connected.load(); }
    // See SetKDataServerTrust.
    void SetServerTrust(const ravn5tls::TlsTrust& trust);

    // Results of the requests.
    static constexpr int kOk = 0;
    static constexpr int kNotConnected = -1;
    static constexpr int kRefused = -2; // a record out of range (never cut)
    static constexpr int kNotServed = -3; // the server offers no such request

private:
    struct Server
    {
        std::string host;
        uint16_t port;
    };

    void Run();
    int Connect(const Server& s);
    bool Handshake(wire::FrameDecoder& dec);
    // Reads until the connection ends or Exit; false on a protocol error.
    void ReadLoop(wire::FrameDecoder& dec);
    bool Dispatch(const wire::Frame& f);
    int Send(uint16_t command, uint32_t requestNo, const std::vector<uint8_t>& payload);
    void CloseSocket();
    bool SleepUnlessStopped(int ms);

    const int m_kind;
    IKDataCallBack* m_sink = nullptr;
    std::vector<Server> m_servers;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_connected{false};
    std::mutex m_sendLock; // guards m_fd for writers
    int m_fd = -1;
    ravn5tls::TlsChannel m_tls;
    std::mutex m_trustLock;
    ravn5tls::TlsTrust m_trust;
};

// The state a library reports of a link lost after it was up, while it
// connects again (1 is connected, 3 connected again with what came before
// stale, 4 unreachable from the start).
constexpr int32_t kKDataStateReconnecting = 5;

// The pause before a library connects again after a failed or lost
// connection, for both libraries; a value of 0 or less restores the default.
constexpr int kDefaultKDataReconnectMs = 1000;
void SetKDataReconnectDelay(int ms);
int GetKDataReconnectDelay();
