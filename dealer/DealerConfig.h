// The demo dealer's configuration (config/dealer.json) and command line.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>

namespace dealer {

struct DealerConfig
{
    uint32_t seed = 1;
    std::string host = "127.0.0.1";
    uint16_t portTrade = 18001;
    uint16_t portMsg = 18002;
    uint16_t portQuote = 18003;
    uint16_t portWeb = 18080;
    // Step of the quote stream's random walk ("quoteIntervalMs").
    uint32_t quoteIntervalMs = 250;
    // Every step of the quote stream moves every product ("quoteEveryStep"):
    // within a second a few points about the walk's price, a fast market for
    // the benchmarks. Off, the walk moves once a second however often the
    // stream steps.
    bool quoteEveryStep = false;
    // Folder of the dealer's own state (trading state, TLS certificate and key):
    // "stateDir", relative to the folder of the configuration file, or
    // --state-dir. Created (0700) when missing.
    std::string stateDir = "state";
    // Bounds on what one peer can take ("limits"); the defaults suit the
    // demo dealer's loopback clients.
    struct Limits
    {
        // Connections per framed port ("maxConnections").
        uint32_t maxConnections = 256;
        // A framed connection that has not finished TLS and HELLO by then
        // is closed ("handshakeTimeoutMs").
        uint32_t handshakeTimeoutMs = 10000;
        // Connections per framed port that have not logged in (handshake
        // included); a newcomer past the cap takes the place of the oldest
        // of them ("maxUnauthenticated").
        uint32_t maxUnauthenticated = 64;
        // A framed connection that has not logged in this long after its
        // HELLO is closed ("loginTimeoutMs").
        uint32_t loginTimeoutMs = 15000;
        // A frame whose first byte has arrived must be complete within this
        // time ("frameTimeoutMs").
        uint32_t frameTimeoutMs = 10000;
        // Bytes held for all framed connections together, received frames
        // not yet complete and answers not yet sent ("maxBufferedBytes"),
        // for the connections of one port ("maxPortBufferedBytes", by
        // default half of the first) and for one connection
        // ("maxConnectionBytes", by default a frame of the largest size and
        // a full queue). When a port or the dealer runs short, the
        // connection holding the most is closed, unless the one asking for
        // room would hold more; a connection past its own budget is closed.
        uint64_t maxBufferedBytes = 256u * 1024u * 1024u;
        uint64_t maxPortBufferedBytes = 128u * 1024u * 1024u;
        uint64_t maxConnectionBytes = 12u * 1024u * 1024u;
        // Quote sessions of guests (a login that names no account of the
        // dealer) at once, below maxConnections so that accounts always get
        // in; by default half of maxConnections ("maxGuestSessions").
        uint32_t maxGuestSessions = 128;
        // A framed peer silent this long is closed; at half of it the dealer
        // sends PING, which a live client answers ("idleTimeoutMs").
        uint32_t idleTimeoutMs = 120000;
        // Bytes queued for a peer that does not read ("maxQueuedBytes"); at
        // least one frame of the largest size.
        uint64_t maxQueuedBytes = 8u * 1024u * 1024u;
        // Web port: request body ("webMaxBodyBytes"), the whole request from
        // its first byte ("webRequestTimeoutMs") and the workers serving
        // connections at once ("webWorkers").
        uint64_t webMaxBodyBytes = 1024u * 1024u;
        uint32_t webRequestTimeoutMs = 10000;
        uint32_t webWorkers = 32;
        // Web port: the request line and headers must arrive within this
        // time of their first byte ("webHeaderTimeoutMs"), a connection may
        // wait this long for its first or next request ("webKeepAliveTimeoutMs")
        // and carry this many requests ("webKeepAliveMaxRequests"); at most
        // this many connections are open, a newcomer past it taking the place
        // of the oldest one waiting for a request ("webMaxConnections").
        uint32_t webHeaderTimeoutMs = 5000;
        uint32_t webKeepAliveTimeoutMs = 5000;
        uint32_t webKeepAliveMaxRequests = 100;
        uint32_t webMaxConnections = 8192;
    } limits;
    // Filled and read by the gateway and the quote server; passwords in
    // `accounts` are salted hashes.
    Json::Value accounts{Json::arrayValue};
    Json::Value products{Json::arrayValue};
    // The account services ("accountCentre", see AccountCentre.h); checked
    // when they start.
    Json::Value accountCentre{Json::objectValue};
    // The folder of the configuration file (empty when parsed from text).
    std::string configDir;
};

// Reads and checks the configuration (a relative "stateDir" is taken from the
// folder of the file). False with a one-line reason on a
// missing file, bad JSON, a value of the wrong type or range, or a host that
// is not a loopback address. LoadDealerConfig makes a relative stateDir
// relative to the file's folder.
bool LoadDealerConfig(const std::string& path, DealerConfig& cfg, std::string& error);
bool ParseDealerConfig(const std::string& text, DealerConfig& cfg, std::string& error);

// True for IPv4 loopback addresses (127.0.0.0/8) in dotted form.
bool IsLoopbackHost(const std::string& host);

// Command-line settings; those given override the configuration file.
struct DealerOptions
{
    std::string configPath; // empty: DefaultDealerConfigPath()
    std::optional<uint32_t> seed;
    std::optional<uint16_t> portTrade;
    std::optional<uint16_t> portMsg;
    std::optional<uint16_t> portQuote;
    std::optional<uint16_t> portWeb;
    std::optional<std::string> stateDir;
    bool help = false;
};

bool ParseDealerArgs(int argc, const char* const* argv, DealerOptions& opts, std::string& error);
void ApplyDealerOptions(const DealerOptions& opts, DealerConfig& cfg);
std::string DealerUsage();

// Creates the state folder when missing (0700, parents as needed) and makes
// it the owner's alone. False with the reason.
bool PrepareStateDir(const std::string& dir, std::string& error);

// config/dealer.json in the executable's folder, where the build puts it.
std::string DefaultDealerConfigPath();

} // namespace dealer
