// The demo dealer as a process of its own for one journey: free loopback
// ports below those the system hands out, a private state folder (its
// database is the dealer's books, read as an auditor would), its demo
// controls on the web port.
#pragma once

#include "dealerlaunch/DealerLauncher.h"
#include "driver/Process.h"

#include <cstdint>
#include <string>
#include <vector>

namespace outside {

class DemoDealer
{
public:
    // stateDir: the folder of its database and certificate (made when missing).
    explicit DemoDealer(std::string stateDir);
    ~DemoDealer();
    DemoDealer(const DemoDealer&) = delete;
    DemoDealer& operator=(const DemoDealer&) = delete;

    // Starts it (new ports each time) and waits for its READY line.
    bool Start(const std::vector<std::string>& extraArgs = {});
    // Starts it again after a stop or a kill, on the ports it had, so that
    // its clients find it where they lost it.
    bool StartAgain();
    void Stop();
    // Ends it at once (a dropped connection for its clients).
    void Kill();
    bool Running() { return m_launcher.Running(); }

    uint16_t TradePort() const { return m_ports.trade; }
    uint16_t MsgPort() const { return m_ports.msg; }
    uint16_t QuotePort() const { return m_ports.quote; }
    uint16_t WebPort() const { return m_ports.web; }
    std::string CertFile() const { return m_state + "/dealer-cert.pem"; }
    std::string Stderr() const;

    // ---- the books ----
    // Rows of a read-only query of its database (each column as text).
    std::vector<std::vector<std::string>> Query(const std::string& sql) const;
    // The first column of the first row, or empty.
    std::string Value(const std::string& sql) const;

    // A request to its web port; the status code (0 when it did not answer)
    // and the body.
    int Http(const std::string& method, const std::string& target, std::string* body = nullptr) const;
    // One of its demo controls (POST), true when it answered with success.
    bool Desk(const std::string& target) const;
    // The product's bid moved at once (its /demo/movePrice control).
    bool MovePrice(const std::string& symbol, double bid) const;

    // ---- its market history ----
    // A bar as its quote port sends it (single-precision prices widened).
    struct Bar
    {
        uint32_t time = 0;
        double open = 0, high = 0, low = 0, close = 0, volume = 0;
    };
    // The product's newest bars of the period code (5 the day), oldest
    // first, the bar in progress last; empty when the dealer does not tell
    // them.
    std::vector<Bar> NewestBars(const std::string& symbol, int period, int count) const;

private:
    // Where its error output goes, kept across its starts.
    std::string ErrorFile() const { return m_state + "/../dealer-err.txt"; }

    std::string m_state;
    dealerlaunch::DealerLauncher m_launcher;
    dealerlaunch::DealerPorts m_ports;
};

} // namespace outside
