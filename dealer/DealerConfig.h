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
    // The folder of the dealer's own files: its trading state ("stateDir";
    // relative to the configuration file's folder, created 0700 at start).
    std::string stateDir = "state";
    // Filled and read by the gateway and the quote server; passwords in
    // `accounts` are salted hashes.
    Json::Value accounts{Json::arrayValue};
    Json::Value products{Json::arrayValue};
};

// Reads and checks the configuration. False with a one-line reason on a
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
