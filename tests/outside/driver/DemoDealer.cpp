/*
 * Runs the demo dealer as a child process through m_launcher and looks into it from outside: by
 * read-only SQL on its database file and by plain HTTP to its web port. Start chooses the ports
 * and keeps them in m_ports, which Http needs, so it has to come before Desk, MovePrice and
 * NewestBars, which go through Http. Query and Value need only the database in the state folder.
 * Failed requests and queries come back as 0, false or empty results, not as exceptions.
 */
#include "driver/DemoDealer.h"

#include <cstdio>
#include <json/json.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

#ifndef RAVN5_DEALER_BIN
#error "RAVN5_DEALER_BIN names the demo dealer's executable"
#endif

namespace outside {

// With an error code passed in, a folder that cannot be made does not throw here; one that already
// exists is no error.
DemoDealer::DemoDealer(std::string stateDir) : m_state(std::move(stateDir))
{
    std::error_code ec;
    std::filesystem::create_directories(m_state, ec);
}

DemoDealer::~DemoDealer() { Stop(); }

// Stops a running dealer first, so a second Start replaces it. The caller's extra arguments come
// after the state folder and the ports.
bool DemoDealer::Start(const std::vector<std::string>& extraArgs)
{
    Stop();
    Waiting wait(kWaitMs, "the dealer's line RAVN5-DEALER READY", std::source_location::current());
    // Its ports stay its own across a kill and a start again: a port the
    // system chose (from the range it hands out to outgoing connections) can
    // be taken by another connection while the dealer is down. A port found
    // free can still be taken before the dealer listens on it: then others.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::vector<uint16_t> ports = dealerlaunch::PickFreePorts(4);
        m_ports = {ports[0], ports[1], ports[2], ports[3]};
        std::vector<std::string> args{"--state-dir", m_state};
        const std::vector<std::string> portArgs = dealerlaunch::PortArgs(m_ports);
        args.insert(args.end(), portArgs.begin(), portArgs.end());
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        if (m_launcher.Start(RAVN5_DEALER_BIN, args, kWaitMs, ErrorFile())) {
            Trail("the dealer is ready on trade port " + std::to_string(m_ports.trade));
            return true;
        }
        // Only a port lost to another process is worth a new round with other ports; any other
        // failure ends the loop at once.
        if (m_launcher.Stderr().find("Address already in use") == std::string::npos) break;
    }
    wait.Found(m_launcher.Why());
    return wait.Unmet();
}

// Picks no ports and passes no arguments: the launcher reuses those of the earlier Start, so that
// must have come first. m_ports stays as it was, and there is a single attempt.
bool DemoDealer::StartAgain()
{
    Stop();
    Waiting wait(kWaitMs, "the dealer's line RAVN5-DEALER READY", std::source_location::current());
    if (m_launcher.StartAgain(kWaitMs)) {
        Trail("the dealer is ready again on trade port " + std::to_string(m_ports.trade));
        return true;
    }
    wait.Found(m_launcher.Why());
    return wait.Unmet();
}

void DemoDealer::Stop() { m_launcher.Stop(); }

void DemoDealer::Kill()
{
    Trail("the dealer is killed");
    m_launcher.Kill();
}

std::string DemoDealer::Stderr() const { return ReadText(ErrorFile()); }

namespace {

// Port and address go into the structure in network byte order, hence htons and htonl.
sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

} // namespace

// Opened read-only, so a query cannot change the books. A missing database or a faulty statement
// gives no rows, which looks the same as a query that found nothing.
std::vector<std::vector<std::string>> DemoDealer::Query(const std::string& sql) const
{
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    const std::string path = m_state + "/dealer.db";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite may hand out a handle even when opening fails, and it has to be closed; closing
        // null does nothing.
        sqlite3_close(db);
        return rows;
    }
    // The dealer may be writing at this moment: wait up to 10 seconds for its lock instead of
    // failing at once.
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // The pointer is valid only until the next step, so the text is copied into the
                // row. An SQL NULL becomes an empty string.
                const unsigned char* v = sqlite3_column_text(st, c);
                row.emplace_back(v ? reinterpret_cast<const char*>(v) : "");
            }
            rows.push_back(std::move(row));
        }
    }
    // Must come before the close, which refuses while a statement is open. After a failed prepare
    // st is null and this does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// No row, a NULL and an empty text all give the empty string.
std::string DemoDealer::Value(const std::string& sql) const
{
    const auto rows = Query(sql);
    return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
}

// Uses a new connection for each request and sends no body, so parameters travel in the target,
// which goes out as given and must already be encoded. When 0 is returned, body is left untouched.
int DemoDealer::Http(const std::string& method, const std::string& target, std::string* body) const
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    const sockaddr_in addr = Loopback(m_ports.web);
    std::string answer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0) {
        const std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n" +
            "Connection: close\r\n\r\n";
        // MSG_NOSIGNAL makes a connection closed by the dealer a failed send instead of a SIGPIPE
        // that would end the test.
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
            pollfd p{fd, POLLIN, 0};
            char buf[4096];
            // "Connection: close" asks the dealer to hang up after its answer, so reading goes on
            // until recv gives 0. The 30 seconds apply to each wait for more bytes, not to the
            // whole answer.
            while (::poll(&p, 1, 30000) > 0) {
                const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
                if (n <= 0) break;
                answer.append(buf, size_t(n));
            }
        }
    }
    ::close(fd);
    std::smatch m;
    // "HTTP/1.1 404 Not Found" gives 404; an answer without a status line counts as none.
    if (!std::regex_search(answer, m, std::regex(R"(^HTTP/1\.[01] (\d{3}))"))) return 0;
    if (body) {
        const size_t at = answer.find("\r\n\r\n");
        *body = at == std::string::npos ? std::string() : answer.substr(at + 4);
    }
    return std::stoi(m[1]);
}

// Status 200 alone is not enough: the quoted word must also appear somewhere in the body, which is
// searched as text and not parsed.
bool DemoDealer::Desk(const std::string& target) const
{
    std::string body;
    return Http("POST", target, &body) == 200 && body.find("\"success\"") != std::string::npos;
}

// The bid is sent with five decimals, so 1.1 goes out as 1.10000 and 1.234567 as 1.23457.
bool DemoDealer::MovePrice(const std::string& symbol, double bid) const
{
    char target[128];
    std::snprintf(target, sizeof target, "/demo/movePrice?symbol=%s&bid=%.5f", symbol.c_str(), bid);
    return Desk(target);
}

// The bars keep the order of the dealer's answer; nothing is sorted or cut to count here. A status
// other than 200, unreadable JSON or a code other than "success" gives an empty list.
std::vector<DemoDealer::Bar> DemoDealer::NewestBars(const std::string& symbol, int period, int count) const
{
    std::vector<Bar> bars;
    std::string body;
    const std::string target =
        "/demo/bars?symbol=" + symbol + "&period=" + std::to_string(period) + "&count=" + std::to_string(count);
    if (Http("GET", target, &body) != 200) return bars;
    Json::Value root;
    Json::CharReaderBuilder reader;
    std::string errors;
    std::istringstream in(body);
    if (!Json::parseFromStream(reader, in, &root, &errors) || root["code"].asString() != "success") return bars;
    for (const Json::Value& b : root["bars"])
        bars.push_back(Bar{b["time"].asUInt(), b["open"].asDouble(), b["high"].asDouble(), b["low"].asDouble(),
                           b["close"].asDouble(), b["volume"].asDouble()});
    return bars;
}

} // namespace outside
