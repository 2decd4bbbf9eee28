/*
 * Relays loopback connections to a target port and lets a journey break them on command. The
 * listener's thread runs Take for each client, which holds it, drops it, or pairs it with a server
 * connection pumped on a worker. Cut, Silence and Freeze set their flags and then raise
 * m_generation, which a running pump compares with the number it started under.
 */
#include "driver/LinkRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace outside {

namespace {

int ConnectLoopback(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

LinkRelay::~LinkRelay()
{
    // Joins the threads that add to m_held, so the loop below needs no lock.
    m_listener.Stop();
    for (int fd : m_held) ::close(fd);
}

bool LinkRelay::Start(uint16_t targetPort)
{
    m_target = targetPort;
    return m_listener.Start([this](int client) { Take(client); });
}

void LinkRelay::Cut()
{
    m_cut = true;
    ++m_generation;
}

void LinkRelay::Silence()
{
    m_silent = true;
    ++m_generation;
}

void LinkRelay::Freeze()
{
    // Set before the generation moves: a pump that ends on the new number then finds m_frozen true
    // and parks both sockets instead of closing them.
    m_frozen = true;
    m_silent = true;
    ++m_generation;
}

void LinkRelay::Restore()
{
    m_cut = false;
    m_silent = false;
    m_frozen = false;
    std::lock_guard<std::mutex> lock(m_lock);
    for (int fd : m_held) ::close(fd);
    m_held.clear();
}

void LinkRelay::Take(int client)
{
    if (m_silent) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_held.push_back(client);
        return;
    }
    // A cut link: the connection is taken and dropped, as a network that
    // lets nothing through.
    const int server = m_cut ? -1 : ConnectLoopback(m_target);
    if (server < 0) {
        ::close(client);
        return;
    }
    ++m_passed;
    // With 2 here, the next Cut makes m_generation 3 and this pump's condition fails.
    const unsigned generation = m_generation;
    m_listener.Spawn([this, client, server, generation] {
        PassBytes(client, server, [&] { return !m_listener.Stopping() && m_generation == generation; });
        if (m_frozen && !m_listener.Stopping()) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_held.push_back(client);
            m_held.push_back(server);
            return;
        }
        ::close(server);
        ::close(client);
    });
}

} // namespace outside
