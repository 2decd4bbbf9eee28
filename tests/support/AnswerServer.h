// A web service of the test's own on 127.0.0.1 that answers as a broken or
// hostile one does, for the client's bounds on what it takes and on how long
// its windows wait. Each path is served one way, for GET and POST alike:
//   Big    `size` bytes announced by their Content-Length
//   Flood  `size` bytes in chunks, their length never announced (the client
//          learns it only as they come); it stops when the client hangs up
//   Stall  the request is held, unanswered, until Release() (or the end)
// A test folder that includes it links cpp-httplib.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class AnswerServer
{
public:
    enum class EAnswer
    {
        Big,
        Flood,
        Stall
    };

    ~AnswerServer()
    {
        Release();
        m_svr.stop();
        if (m_thread.joinable()) m_thread.join();
    }

    // Before Start.
    void Serve(const std::string& path, EAnswer kind, size_t size = 0)
    {
        auto handler = [this, kind, size](const httplib::Request&, httplib::Response& res) {
            switch (kind) {
            case EAnswer::Big:
                res.set_content_provider(size, "application/json",
                                         [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                             return Send(sink, std::min(length, kPiece));
                                         });
                break;
            case EAnswer::Flood:
                res.set_chunked_content_provider("application/json",
                                                 [this, size](size_t offset, httplib::DataSink& sink) {
                                                     if (offset >= size) {
                                                         sink.done();
                                                         return true;
                                                     }
                                                     return Send(sink, std::min(size - offset, kPiece));
                                                 });
                break;
            case EAnswer::Stall: {
                std::unique_lock<std::mutex> lock(m_lock);
                ++m_nHeld;
                m_wake.wait(lock, [this] { return m_bReleased; });
                --m_nHeld;
                res.set_content("{\"code\":\"0\"}", "application/json");
                break;
            }
            }
        };
        m_svr.Get(path, handler);
        m_svr.Post(path, handler);
    }

    bool Start()
    {
        m_port = m_svr.bind_to_any_port("127.0.0.1");
        if (m_port <= 0) return false;
        m_thread = std::thread([this] { m_svr.listen_after_bind(); });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_svr.is_running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_svr.is_running();
    }

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    // Lets every held request answer, now and from now on.
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bReleased = true;
        }
        m_wake.notify_all();
    }
    // Requests held now.
    int Held() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_nHeld;
    }
    // Body bytes handed to the clients so far.
    uint64_t Sent() const { return m_nSent.load(); }

private:
    static constexpr size_t kPiece = 64 * 1024;

    bool Send(httplib::DataSink& sink, size_t n)
    {
        static const std::string piece(kPiece, ' ');
        if (!sink.write(piece.data(), n)) return false;
        m_nSent += n;
        return true;
    }

    httplib::Server m_svr;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_bReleased = false;
    int m_nHeld = 0;
    std::atomic<uint64_t> m_nSent{0};
};

} // namespace testsupport
