// A relay on loopback in front of one of the dealer's ports: the program
// connects to it as to the dealer, and a journey can cut the link (every
// connection through it ends and new ones are closed at once) and restore
// it, as a network that drops one link while the others stay up. A stand-in
// for the network between a person and the dealer, an outside service.
#pragma once

#include "driver/LoopbackListener.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace outside {

class LinkRelay
{
public:
    LinkRelay() = default;
    ~LinkRelay();
    LinkRelay(const LinkRelay&) = delete;
    LinkRelay& operator=(const LinkRelay&) = delete;

    // Listens on a free loopback port and passes each connection on to the
    // target port; false when no port could be had.
    bool Start(uint16_t targetPort);
    uint16_t Port() const { return m_listener.Port(); }
    // Ends every connection through it and closes new ones until Restore.
    void Cut();
    // Ends every connection through it; new ones are taken and held open
    // with nothing passing (a link that went silent) until Restore.
    void Silence();
    // Every connection through it stays open with nothing passing either
    // way (a link frozen under the program's feet) until Restore.
    void Freeze();
    void Restore();
    // Connections passed on since the start.
    int Passed() const { return m_passed; }

private:
    void Take(int client);

    uint16_t m_target = 0;
    std::atomic<bool> m_cut{false}, m_silent{false}, m_frozen{false};
    // Each cut starts a new generation: a connection of an older one ends.
    std::atomic<unsigned> m_generation{0};
    std::atomic<int> m_passed{0};
    std::mutex m_lock;
    std::vector<int> m_held; // connections taken while silent or frozen
    LoopbackListener m_listener;
};

} // namespace outside
