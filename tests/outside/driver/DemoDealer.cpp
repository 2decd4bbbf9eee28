#include "driver/DemoDealer.h"

#include <sqlite3.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <regex>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

#ifndef RAVN5_DEALER_BIN
#error "RAVN5_DEALER_BIN names the demo dealer's executable"
#endif

namespace outside {

DemoDealer::DemoDealer(std::string stateDir) : m_state(std::move(stateDir))
{
    std::error_code ec;
    std::filesystem::create_directories(m_state, ec);
}

DemoDealer::~DemoDealer() { Stop(); }

namespace {

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

bool PortFree(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const sockaddr_in addr = Loopback(port);
    const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return free;
}

// Free loopback ports, each its own, below the lowest one the system hands
// out for a connection of its own choosing.
std::vector<uint16_t> PickPorts(std::mt19937& pick, size_t count)
{
    int low = 32768;
    std::istringstream(ReadText("/proc/sys/net/ipv4/ip_local_port_range")) >> low;
    std::uniform_int_distribution<int> in(10000, std::clamp(low, 12000, 65536) - 1);
    std::vector<uint16_t> ports;
    while (ports.size() < count) {
        const auto port = static_cast<uint16_t>(in(pick));
        if (std::find(ports.begin(), ports.end(), port) == ports.end() && PortFree(port)) ports.push_back(port);
    }
    return ports;
}

} // namespace

bool DemoDealer::Start(const std::vector<std::string>& extraArgs)
{
    Stop();
    // Its ports stay its own across a kill and a start again: a port the
    // system chose (from the range it hands out to outgoing connections) can
    // be taken by another connection while the dealer is down. A port found
    // free can still be taken before the dealer listens on it: then others.
    std::mt19937 pick{std::random_device{}()};
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::vector<uint16_t> ports = PickPorts(pick, 4);
        m_trade = ports[0];
        m_msg = ports[1];
        m_quote = ports[2];
        m_web = ports[3];
        const size_t said = Stderr().size(); // its error output is kept across starts
        if (Launch(extraArgs)) return true;
        if (Stderr().find("Address already in use", said) == std::string::npos) return false;
    }
    return false;
}

bool DemoDealer::StartAgain()
{
    Stop();
    return Launch(m_args);
}

bool DemoDealer::Launch(const std::vector<std::string>& extraArgs)
{
    ++m_starts;
    const std::string out = m_state + "/../dealer-out-" + std::to_string(m_starts) + ".txt";
    m_args = extraArgs;
    std::vector<std::string> args{"--state-dir",  m_state,
                                  "--port-trade", std::to_string(m_trade),
                                  "--port-msg",   std::to_string(m_msg),
                                  "--port-quote", std::to_string(m_quote),
                                  "--port-web",   std::to_string(m_web)};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    if (!m_process.Start(RAVN5_DEALER_BIN, args, {}, out, m_state + "/../dealer-err.txt")) return false;
    std::smatch m;
    const std::regex ready(R"(RAVN5-DEALER READY trade=(\d+) msg=(\d+) quote=(\d+) web=(\d+))");
    std::string text;
    const bool up = WaitFor(
        [&] {
            text = ReadText(out);
            return std::regex_search(text, m, ready) || !m_process.Running();
        },
        kWaitMs, "the dealer's line RAVN5-DEALER READY");
    if (!up || !std::regex_search(text, m, ready)) return false;
    m_trade = static_cast<uint16_t>(std::stoi(m[1]));
    m_msg = static_cast<uint16_t>(std::stoi(m[2]));
    m_quote = static_cast<uint16_t>(std::stoi(m[3]));
    m_web = static_cast<uint16_t>(std::stoi(m[4]));
    return true;
}

void DemoDealer::Stop() { m_process.Stop(30000); }

void DemoDealer::Kill()
{
    m_process.Signal(SIGKILL);
    m_process.WaitEnd(10000);
}

std::string DemoDealer::Stderr() const { return ReadText(m_state + "/../dealer-err.txt"); }

std::vector<std::vector<std::string>> DemoDealer::Query(const std::string& sql) const
{
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    const std::string path = m_state + "/dealer.db";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const unsigned char* v = sqlite3_column_text(st, c);
                row.emplace_back(v ? reinterpret_cast<const char*>(v) : "");
            }
            rows.push_back(std::move(row));
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

std::string DemoDealer::Value(const std::string& sql) const
{
    const auto rows = Query(sql);
    return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
}

int DemoDealer::Http(const std::string& method, const std::string& target, std::string* body) const
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    const sockaddr_in addr = Loopback(m_web);
    std::string answer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0) {
        const std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n" +
            "Connection: close\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
            pollfd p{fd, POLLIN, 0};
            char buf[4096];
            while (::poll(&p, 1, 30000) > 0) {
                const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
                if (n <= 0) break;
                answer.append(buf, size_t(n));
            }
        }
    }
    ::close(fd);
    std::smatch m;
    if (!std::regex_search(answer, m, std::regex(R"(^HTTP/1\.[01] (\d{3}))"))) return 0;
    if (body) {
        const size_t at = answer.find("\r\n\r\n");
        *body = at == std::string::npos ? std::string() : answer.substr(at + 4);
    }
    return std::stoi(m[1]);
}

} // namespace outside
