// A listener on a free loopback port for the journeys' stand-ins of outside
// services (a proxy, a network link): each connection is handed over on the
// listener's own thread, and a service may give it a worker of its own. It
// stops and waits for its workers with the object. Beside it, the byte
// pump both ways that a relay or a proxy runs once connected.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace outside {

class LoopbackListener
{
public:
    LoopbackListener() = default;
    ~LoopbackListener() { Stop(); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // Listens on a free loopback port; `take` gets each accepted connection
    // (its descriptor is the taker's). False when no port could be had.
    bool Start(std::function<void(int client)> take);
    uint16_t Port() const { return m_port; }
    // Runs the work on a worker of its own, joined when the listener stops.
    void Spawn(std::function<void()> work);
    // Stops listening and waits for every worker; once stopping, Stopping().
    void Stop();
    bool Stopping() const { return m_stop; }
    const std::atomic<bool>& StopFlag() const { return m_stop; }

    // How long a wait on a socket lasts before the stop is looked at again.
    static constexpr int kPollMs = 50;

private:
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::function<void(int)> m_take;
    std::thread m_acceptor;
    std::mutex m_lock;
    std::vector<std::thread> m_workers;
};

// Sends all n bytes; false once the peer has gone.
bool SendAll(int fd, const uint8_t* data, size_t n);
// Passes the bytes both ways between two connections until either side
// closes or `go` turns false; closes neither.
void PassBytes(int a, int b, const std::function<bool()>& go);

} // namespace outside
