/*
 * Turns the JSON configuration and the command line into checked settings for the dealer.
 * LoadDealerConfig reads the file and passes its text to ParseDealerConfig, which works on a copy
 * and replaces the caller's settings once the whole text has passed. ParseDealerArgs gathers the
 * options given, and ApplyDealerOptions lays them over the configuration, so it has to run after
 * loading for the command line to win. PrepareStateDir then needs the final state folder. Checks
 * that can fail return false and put the reason in the caller's error string.
 */
#include "dealer/DealerConfig.h"

#include "platform/Frame.h"

#include <json/reader.h>
#include <json/writer.h>

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace dealer {

namespace {

// The type test comes first because asUInt64 throws on a string or a negative number. On a refusal
// out keeps its old value.
bool ReadUInt(const Json::Value& v, const char* name, uint64_t max, uint64_t& out, std::string& error)
{
    if (!v.isUInt64() || v.asUInt64() > max) {
        error = std::string("\"") + name + "\" must be an integer from 0 to " + std::to_string(max);
        return false;
    }
    out = v.asUInt64();
    return true;
}

// An absent port is no error and keeps the value it had. 0 is within range and lets the system
// pick a free port. The name in the reason carries its section, as in "ports.web".
bool ReadPort(const Json::Value& ports, const char* key, uint16_t& port, std::string& error)
{
    if (!ports.isMember(key)) return true;
    uint64_t v = 0;
    if (!ReadUInt(ports[key], (std::string("ports.") + key).c_str(), 65535, v, error)) return false;
    port = static_cast<uint16_t>(v);
    return true;
}

// Checks the limits against one table, then derives the bounds left out. Values are stored as the
// table is walked, so a refusal can leave l half changed; the caller passes the limits of a copy
// that it drops on failure.
bool ReadLimits(const Json::Value& v, DealerConfig::Limits& l, std::string& error)
{
    if (!v.isObject()) {
        error = "\"limits\" must be an object";
        return false;
    }
    // One row per limit. Exactly one of wide and narrow is set, matching the width of the target;
    // a narrow row needs a max that fits in 32 bits, because the value is cast down when stored.
    struct Field
    {
        const char* key;
        uint64_t min, max;
        uint64_t* wide;
        uint32_t* narrow;
    };
    const Field fields[] = {
        {"maxConnections", 1, 100000, nullptr, &l.maxConnections},
        {"handshakeTimeoutMs", 100, 600000, nullptr, &l.handshakeTimeoutMs},
        {"maxUnauthenticated", 1, 100000, nullptr, &l.maxUnauthenticated},
        {"loginTimeoutMs", 100, 600000, nullptr, &l.loginTimeoutMs},
        {"frameTimeoutMs", 100, 600000, nullptr, &l.frameTimeoutMs},
        // Room for at least one frame of the largest size.
        {"maxBufferedBytes", wire::kMaxFrameSize, uint64_t(1) << 40, &l.maxBufferedBytes, nullptr},
        {"idleTimeoutMs", 200, 86400000, nullptr, &l.idleTimeoutMs},
        // A frame of the largest size must fit in the queue.
        {"maxQueuedBytes", wire::kMaxFrameSize, uint64_t(1) << 32, &l.maxQueuedBytes, nullptr},
        {"webMaxBodyBytes", 1024, uint64_t(1) << 30, &l.webMaxBodyBytes, nullptr},
        {"webRequestTimeoutMs", 100, 600000, nullptr, &l.webRequestTimeoutMs},
        {"webWorkers", 1, 1024, nullptr, &l.webWorkers},
        {"webHeaderTimeoutMs", 100, 600000, nullptr, &l.webHeaderTimeoutMs},
        {"webKeepAliveTimeoutMs", 100, 600000, nullptr, &l.webKeepAliveTimeoutMs},
        {"webKeepAliveMaxRequests", 1, 1000000, nullptr, &l.webKeepAliveMaxRequests},
        {"webMaxConnections", 1, 1000000, nullptr, &l.webMaxConnections},
        {"maxPortBufferedBytes", wire::kMaxFrameSize, uint64_t(1) << 40, &l.maxPortBufferedBytes, nullptr},
        {"maxConnectionBytes", wire::kMaxFrameSize, uint64_t(1) << 40, &l.maxConnectionBytes, nullptr},
        {"maxGuestSessions", 1, 100000, nullptr, &l.maxGuestSessions},
    };
    for (const Field& f : fields) {
        // An absent key keeps the value already in l, which is the built-in default unless the
        // caller set another.
        if (!v.isMember(f.key)) continue;
        const Json::Value& x = v[f.key];
        if (!x.isUInt64() || x.asUInt64() < f.min || x.asUInt64() > f.max) {
            error = std::string("\"limits.") + f.key + "\" must be an integer from " + std::to_string(f.min) + " to " +
                std::to_string(f.max);
            return false;
        }
        if (f.wide)
            *f.wide = x.asUInt64();
        else
            *f.narrow = static_cast<uint32_t>(x.asUInt64());
    }
    // Bounds not given follow those they depend on.
    if (!v.isMember("maxPortBufferedBytes"))
        l.maxPortBufferedBytes = std::max<uint64_t>(wire::kMaxFrameSize, l.maxBufferedBytes / 2);
    // Computed from the maxQueuedBytes just read, so this has to stay after the table loop.
    // Raising the queue alone raises the budget of a connection with it, and a full queue still
    // leaves room for one frame.
    if (!v.isMember("maxConnectionBytes")) l.maxConnectionBytes = wire::kMaxFrameSize + l.maxQueuedBytes;
    // With maxConnections 100 this gives 50 guests. With 1 the half is 0, and the lower bound
    // lifts it to 1.
    if (!v.isMember("maxGuestSessions")) l.maxGuestSessions = std::max<uint32_t>(1, l.maxConnections / 2);
    // A limit of 50 guests with 50 connections is refused and 49 passes. A single connection is
    // exempt: the guest limit is at least 1, so it could not be below it.
    if (l.maxGuestSessions >= l.maxConnections && l.maxConnections > 1) {
        error = "\"limits.maxGuestSessions\" must be below \"limits.maxConnections\", so that accounts get in";
        return false;
    }
    return true;
}

// Strict decimal: digits only, within max.
template <class T>
bool ParseNumber(const char* text, uint64_t max, std::optional<T>& out)
{
    // Option values arrive as C strings; an empty one is refused here, and out stays unset on each
    // refusal.
    if (!text || !*text) return false;
    const char* end = text + std::char_traits<char>::length(text);
    uint64_t v = 0;
    // For an unsigned type from_chars takes no sign, space or "0x" prefix. "80x" stops at the x,
    // so p differs from end; a number past 64 bits sets ec. The test against max comes before the
    // cast, which would otherwise turn 70000 into port 4464.
    auto [p, ec] = std::from_chars(text, end, v);
    if (ec != std::errc() || p != end || v > max) return false;
    out = static_cast<T>(v);
    return true;
}

} // namespace

// Takes numeric addresses alone, so the name "localhost" is refused without a lookup.
bool IsLoopbackHost(const std::string& host)
{
    in_addr a{};
    if (inet_pton(AF_INET, host.c_str(), &a) != 1) return false;
    return (ntohl(a.s_addr) >> 24) == 127;
}

// Keys that are absent keep the values cfg came with, and unknown keys are ignored. Each key is
// checked for its type before it is converted, since JsonCpp's conversions either throw or quietly
// coerce.
bool ParseDealerConfig(const std::string& text, DealerConfig& cfg, std::string& error)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // Without this a repeated key would silently replace the earlier one.
    builder["rejectDupKeys"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string jsonError;
    // Stays false when parse throws, so both kinds of failure meet in the one refusal below.
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &jsonError);
    } catch (const std::exception& e) {
        // The reader throws past its nesting limit: a refusal like any other.
        jsonError = e.what();
    }
    if (!parsed) {
        // JsonCpp's messages span lines; the log keeps one line per problem.
        for (char& c : jsonError)
            if (c == '\n') c = ' ';
        error = "invalid JSON: " + jsonError;
        return false;
    }
    if (!root.isObject()) {
        error = "the configuration must be a JSON object";
        return false;
    }

    // The work is done on a copy: a refusal halfway down returns with cfg exactly as the caller
    // passed it.
    DealerConfig c = cfg;
    if (root.isMember("seed")) {
        uint64_t v = 0;
        if (!ReadUInt(root["seed"], "seed", UINT32_MAX, v, error)) return false;
        c.seed = static_cast<uint32_t>(v);
    }
    if (root.isMember("quoteIntervalMs")) {
        uint64_t v = 0;
        if (!ReadUInt(root["quoteIntervalMs"], "quoteIntervalMs", 60000, v, error)) return false;
        // Small intervals are raised instead of refused: 0 and 3 both become 10, while 250 stays.
        // Above 60000 the value has already been rejected.
        c.quoteIntervalMs = static_cast<uint32_t>(v < 10 ? 10 : v);
    }
    if (root.isMember("quoteEveryStep")) {
        // asBool would also accept numbers, so 1 in place of true has to be caught here.
        if (!root["quoteEveryStep"].isBool()) {
            error = "\"quoteEveryStep\" must be true or false";
            return false;
        }
        c.quoteEveryStep = root["quoteEveryStep"].asBool();
    }
    if (root.isMember("host")) {
        if (!root["host"].isString()) {
            error = "\"host\" must be a string";
            return false;
        }
        c.host = root["host"].asString();
    }
    // Tested even when the text names no host, because the host may have come in with cfg.
    if (!IsLoopbackHost(c.host)) {
        // Quoted as JSON: a line break in it would break the reason's one line.
        error = "host " + Json::valueToQuotedString(c.host.c_str()) +
            " is not a loopback address; the demo dealer binds to 127.0.0.1 only";
        return false;
    }
    if (root.isMember("ports")) {
        const Json::Value& ports = root["ports"];
        if (!ports.isObject()) {
            error = "\"ports\" must be an object";
            return false;
        }
        // Evaluation stops at the first bad port, so error keeps the reason for that one.
        if (!ReadPort(ports, "trade", c.portTrade, error) || !ReadPort(ports, "msg", c.portMsg, error) ||
            !ReadPort(ports, "quote", c.portQuote, error) || !ReadPort(ports, "web", c.portWeb, error))
            return false;
    }
    if (root.isMember("stateDir")) {
        if (!root["stateDir"].isString() || root["stateDir"].asString().empty()) {
            error = "\"stateDir\" must be a non-empty string";
            return false;
        }
        c.stateDir = root["stateDir"].asString();
    }
    if (root.isMember("limits") && !ReadLimits(root["limits"], c.limits, error)) return false;
    // Only the outer type is checked here; the entries are left to the code that reads them.
    for (const char* key : {"accounts", "products"}) {
        if (!root.isMember(key)) continue;
        if (!root[key].isArray()) {
            error = std::string("\"") + key + "\" must be an array";
            return false;
        }
    }
    if (root.isMember("stateDir")) {
        if (!root["stateDir"].isString() || root["stateDir"].asString().empty()) {
            error = "\"stateDir\" must be a non-empty string";
            return false;
        }
        c.stateDir = root["stateDir"].asString();
    }
    // A list given replaces the previous one as a whole; entries are not merged.
    if (root.isMember("accounts")) c.accounts = root["accounts"];
    if (root.isMember("products")) c.products = root["products"];
    if (root.isMember("accountCentre")) {
        if (!root["accountCentre"].isObject()) {
            error = "\"accountCentre\" must be an object";
            return false;
        }
        c.accountCentre = root["accountCentre"];
    }
    cfg = std::move(c);
    return true;
}

// When the file cannot be opened or its text is refused, cfg is left as it was. The path is put
// before the parser's reason so the log shows which file is meant.
bool LoadDealerConfig(const std::string& path, DealerConfig& cfg, std::string& error)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot open configuration file \"" + path + "\"";
        return false;
    }
    std::ostringstream ss;
    // An empty file yields an empty string, which the JSON parser then refuses.
    ss << f.rdbuf();
    if (!ParseDealerConfig(ss.str(), cfg, error)) {
        error = path + ": " + error;
        return false;
    }
    cfg.configDir = std::filesystem::path(path).parent_path().string();
    const std::filesystem::path dir(cfg.stateDir);
    // For /opt/d/config/dealer.json, "../state" becomes /opt/d/state; the normalising is done on
    // the text without touching the disk. An absolute folder is kept. A --state-dir is applied
    // after loading, so it misses this step and stays relative to the working directory.
    if (dir.is_relative()) cfg.stateDir = (std::filesystem::path(path).parent_path() / dir).lexically_normal().string();
    return true;
}

// Each option but help takes the next argument as its value. A repeated option overwrites the
// earlier one, and opts may be partly filled when this returns false.
bool ParseDealerArgs(int argc, const char* const* argv, DealerOptions& opts, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Parsing goes on after the help flag, so a bad argument behind it still fails.
        if (arg == "--help" || arg == "-h") {
            opts.help = true;
            continue;
        }
        // Must match the chain of branches below: a name listed here without a branch would have
        // its value accepted and dropped.
        static const char* const kValueOptions[] = {"--config",     "--seed",     "--port-trade", "--port-msg",
                                                    "--port-quote", "--port-web", "--state-dir"};
        bool known = false;
        for (const char* o : kValueOptions) known = known || arg == o;
        if (!known) {
            error = "unknown argument \"" + arg + "\"";
            return false;
        }
        if (i + 1 >= argc) {
            error = "missing value for " + arg;
            return false;
        }
        // Taken whatever it looks like: "--config --seed" makes "--seed" the path.
        const char* value = argv[i + 1];
        bool ok = true;
        if (arg == "--config") {
            if (!*value) ok = false;
            opts.configPath = value;
        } else if (arg == "--seed") {
            ok = ParseNumber(value, UINT32_MAX, opts.seed);
        } else if (arg == "--port-trade") {
            ok = ParseNumber(value, 65535, opts.portTrade);
        } else if (arg == "--port-msg") {
            ok = ParseNumber(value, 65535, opts.portMsg);
        } else if (arg == "--port-quote") {
            ok = ParseNumber(value, 65535, opts.portQuote);
        } else if (arg == "--port-web") {
            ok = ParseNumber(value, 65535, opts.portWeb);
        } else if (arg == "--state-dir") {
            ok = *value != 0;
            opts.stateDir = value;
        }
        if (!ok) {
            error = "invalid value \"" + std::string(value) + "\" for " + arg;
            return false;
        }
        // Steps over the value, so the next round starts at an option.
        ++i;
    }
    return true;
}

// The test is whether an option was given, not whether it is non-zero, so --port-web 0 does
// override the configured port. The ranges were checked when the arguments were parsed.
void ApplyDealerOptions(const DealerOptions& opts, DealerConfig& cfg)
{
    if (opts.seed) cfg.seed = *opts.seed;
    if (opts.portTrade) cfg.portTrade = *opts.portTrade;
    if (opts.portMsg) cfg.portMsg = *opts.portMsg;
    if (opts.portQuote) cfg.portQuote = *opts.portQuote;
    if (opts.portWeb) cfg.portWeb = *opts.portWeb;
    if (opts.stateDir) cfg.stateDir = *opts.stateDir;
}

bool PrepareStateDir(const std::string& dir, std::string& error)
{
    std::error_code ec;
    // A folder that already exists is no error here. The stat below then proves that the path is a
    // directory and fetches its mode.
    std::filesystem::create_directories(dir, ec);
    struct stat st
    {};
    if (ec || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "cannot create the state folder \"" + dir + "\"" + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    // Set explicitly: the umask may have left it open to others.
    if ((st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) {
        error = "cannot make the state folder \"" + dir + "\" private: " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string DealerUsage()
{
    // Keep in step with kValueOptions and with the defaults the code applies.
    return "Usage: ravn5-dealer [options]\n"
           "The RAVN5 demo dealer: trading gateway, message server, quote server and web\n"
           "services on 127.0.0.1.\n"
           "\n"
           "  --config FILE     configuration file (default: config/dealer.json beside the program)\n"
           "  --seed N          seed of the simulated market (0 to 4294967295)\n"
           "  --port-trade N    trading gateway port (0 picks a free port)\n"
           "  --port-msg N      message server port (0 picks a free port)\n"
           "  --port-quote N    quote and K-line server port (0 picks a free port)\n"
           "  --port-web N      web services port (0 picks a free port)\n"
           "  --state-dir DIR   folder of the dealer's state: trading state, TLS certificate and key\n"
           "                    (default: \"stateDir\" of the configuration, \"state\" beside it)\n"
           "  --help            show this text\n"
           "\n"
           "Once every server listens it prints one line:\n"
           "  RAVN5-DEALER READY trade=<port> msg=<port> quote=<port> web=<port>\n";
}

// Builds the path without checking that the file exists; a missing one shows up when it is opened.
std::string DefaultDealerConfigPath()
{
    std::error_code ec;
    // The link gives the program's full path, independent of the working directory and of how it
    // was started: /opt/d/dealer leads to /opt/d/config/dealer.json. If it cannot be read, the
    // working directory stands in.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path dir = ec ? std::filesystem::current_path(ec) : exe.parent_path();
    return (dir / "config" / "dealer.json").string();
}

} // namespace dealer
