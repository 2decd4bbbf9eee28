// The dealer's configuration, command line and loopback-only binding.
#include "dealer/AccountCentre.h"
#include "dealer/Accounts.h"
#include "dealer/DealerConfig.h"
#include "dealer/FrameServer.h"
#include "dealer/WebServer.h"

#include "support/TestSupport.h"

#include <asio/io_context.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

using namespace dealer;

TEST(DealerConfig, DefaultFileBesideTheBinaryLoads)
{
    // The build or the caller names the dealer binary through RAVN5_DEALER. The test stops here if
    // it is unset, because a null pointer cannot be turned into a path.
    const char* exe = std::getenv("RAVN5_DEALER");
    ASSERT_TRUE(exe);
    const std::string path = (std::filesystem::path(exe).parent_path() / "config" / "dealer.json").string();
    DealerConfig cfg;
    std::string error;
    ASSERT_TRUE(LoadDealerConfig(path, cfg, error)) << error;
    EXPECT_EQ(cfg.host, "127.0.0.1");
    // The shipped ports must lie from 18000 to 18999. The upper check is strict, so 19000 itself
    // fails.
    for (uint16_t p : {cfg.portTrade, cfg.portMsg, cfg.portQuote, cfg.portWeb}) {
        EXPECT_GE(p, 18000);
        EXPECT_LT(p, 19000);
    }
    EXPECT_TRUE(cfg.accounts.isArray());
    EXPECT_TRUE(cfg.products.isArray());
    // The state lives beside the configuration, wherever the dealer starts.
    EXPECT_EQ(cfg.stateDir, (std::filesystem::path(path).parent_path() / "state").string());

    // A path that does not exist must be reported through the return value and the error text. The
    // earlier successful load used the same cfg and error objects, so the text checked next has to
    // come from this call.
    EXPECT_FALSE(LoadDealerConfig(path + ".missing", cfg, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

TEST(DealerConfig, ReadsValuesAndRejectsBadOnes)
{
    DealerConfig cfg;
    std::string error;
    // The input sits on the edges of what is accepted: 4294967295 is the largest 32-bit seed, and
    // 0 and 65535 are the two ends of the port range. The msg port is left out on purpose, so that
    // its default can be checked below.
    ASSERT_TRUE(ParseDealerConfig(
        R"({"seed": 4294967295, "host": "127.0.0.1", "ports": {"trade": 0, "web": 65535}, "accounts": [{"id": "a"}],
            "quoteIntervalMs": 10, "quoteEveryStep": true})",
        cfg, error))
        << error;
    EXPECT_EQ(cfg.seed, 4294967295u);
    EXPECT_EQ(cfg.quoteIntervalMs, 10u);
    EXPECT_TRUE(cfg.quoteEveryStep);
    // A fresh configuration is used here because cfg has just had quoteEveryStep switched on by
    // the parsed text.
    EXPECT_FALSE(DealerConfig{}.quoteEveryStep) << "the walk moves once a second unless asked";
    EXPECT_EQ(cfg.portTrade, 0);
    EXPECT_EQ(cfg.portWeb, 65535);
    EXPECT_EQ(cfg.portMsg, 18002) << "a port not given keeps its default";
    EXPECT_EQ(cfg.accounts.size(), 1u);

    struct Case
    {
        const char* json;
        const char* reason;
    };
    // Each reason is a fragment the error must contain, so the message has to name the offending
    // key and not just refuse. Several rows sit one step past an edge: seed 4294967296 is one
    // above the 32-bit maximum, port 65536 one above the last port. A key given twice counts as
    // invalid JSON, and 100 guest sessions with 100 connections is refused because guests must
    // stay below the connections.
    const Case bad[] = {
        {"{", "invalid JSON"},
        {"[]", "JSON object"},
        {R"({"seed": -1})", "\"seed\""},
        {R"({"seed": 4294967296})", "\"seed\""},
        {R"({"seed": "7"})", "\"seed\""},
        {R"({"ports": {"quote": 65536}})", "ports.quote"},
        {R"({"ports": {"msg": 1.5}})", "ports.msg"},
        {R"({"ports": 18001})", "\"ports\""},
        {R"({"accounts": {}})", "\"accounts\""},
        {R"({"host": 127})", "\"host\""},
        {R"({"seed": 1, "seed": 2})", "invalid JSON"},
        {R"({"stateDir": ""})", "\"stateDir\""},
        {R"({"stateDir": 5})", "\"stateDir\""},
        {R"({"limits": 5})", "\"limits\""},
        {R"({"limits": {"maxConnections": 0}})", "limits.maxConnections"},
        {R"({"limits": {"handshakeTimeoutMs": 99}})", "limits.handshakeTimeoutMs"},
        {R"({"limits": {"maxQueuedBytes": 1024}})", "limits.maxQueuedBytes"},
        {R"({"limits": {"webWorkers": 1025}})", "limits.webWorkers"},
        {R"({"limits": {"webMaxBodyBytes": -1}})", "limits.webMaxBodyBytes"},
        {R"({"limits": {"maxConnections": 100, "maxGuestSessions": 100}})", "limits.maxGuestSessions"},
        {R"({"limits": {"maxConnectionBytes": 1024}})", "limits.maxConnectionBytes"},
        {R"({"quoteEveryStep": 1})", "\"quoteEveryStep\""},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.json);
        DealerConfig before;
        // No row of the table holds 99, so a parser that wrote fields before it had checked the
        // whole text would show up as a changed seed.
        before.seed = 99;
        std::string err;
        EXPECT_FALSE(ParseDealerConfig(c.json, before, err));
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_EQ(before.seed, 99u) << "a rejected file changes nothing";
    }

    // Past the reader's nesting limit: refused like any bad JSON, not thrown.
    const std::string deep = R"({"products": )" + std::string(1200, '[') + std::string(1200, ']') + "}";
    // The brackets are balanced, 1200 opened and 1200 closed, so the depth is the only thing wrong
    // with this text. An exception leaving the parser would fail the test before the error is
    // looked at.
    EXPECT_FALSE(ParseDealerConfig(deep, cfg, error));
    EXPECT_NE(error.find("invalid JSON"), std::string::npos) << error;
}

TEST(DealerConfig, AccountsOfTheFileEachHaveTheirOwnNameAndId)
{
    // Both accounts share the salt, the hash and the userId. The first case shows that sharing
    // them is allowed, which leaves the name and the accountId as the only causes of a refusal in
    // the other two.
    const std::string salt = R"("salt": "c613475cbb62ef27a61d1f331150fa9d", )";
    const std::string hash = R"("hash": "a4585db0b9155fecfc546012109c20790174724558fe0a3ef51cd7f601ff01fe", )";
    auto account = [&](const char* name, int id) {
        return std::string(R"({"name": ")") + name + R"(", )" + salt + hash + R"("userId": 1, "accountId": )" +
            std::to_string(id) + "}";
    };
    struct Case
    {
        std::string second;
        const char* reason; // null: both load
    } cases[] = {
        {account("demo02", 50002), nullptr},
        {account("demo01", 50002), "duplicate name"},
        {account("demo02", 50001), "duplicate accountId"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        DealerConfig cfg;
        std::string error;
        // Parsing succeeds even for the duplicates, since it only takes over the accounts array.
        // The clash between entries is found one step later by Accounts::Load, so a caller has to
        // check both results.
        ASSERT_TRUE(ParseDealerConfig(R"({"accounts": [)" + account("demo01", 50001) + ", " + c.second + "]}", cfg,
                                      error))
            << error;
        Accounts accounts;
        EXPECT_EQ(accounts.Load(cfg.accounts, error), c.reason == nullptr);
        if (c.reason) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

TEST(DealerConfig, StateFolderAndLimits)
{
    // The shipped file: state beside it, limits sound and explicit.
    const char* exe = std::getenv("RAVN5_DEALER");
    ASSERT_TRUE(exe);
    const std::filesystem::path dir = std::filesystem::path(exe).parent_path() / "config";
    DealerConfig cfg;
    std::string error;
    ASSERT_TRUE(LoadDealerConfig((dir / "dealer.json").string(), cfg, error)) << error;
    // lexically_normal tidies the expected path as text alone, without asking the file system, so
    // the state folder need not exist yet.
    EXPECT_EQ(cfg.stateDir, (dir / "state").lexically_normal().string());
    // A connection's queue has to hold at least one frame of the largest size, or such a frame
    // could never be queued. The upper bounds keep the shipped figures moderate: at most 64 MiB
    // queued for a connection and 16 MiB for a web request body.
    EXPECT_GE(cfg.limits.maxQueuedBytes, wire::kMaxFrameSize);
    EXPECT_LE(cfg.limits.maxQueuedBytes, 64u * 1024 * 1024);
    EXPECT_LE(cfg.limits.webMaxBodyBytes, 16u * 1024 * 1024);
    EXPECT_GE(cfg.limits.webWorkers, 8u);

    DealerConfig c;
    ASSERT_TRUE(
        ParseDealerConfig(R"({"stateDir": "/var/x", "limits": {"maxConnections": 3, "webWorkers": 2}})", c, error))
        << error;
    EXPECT_EQ(c.stateDir, "/var/x");
    EXPECT_EQ(c.limits.maxConnections, 3u);
    EXPECT_EQ(c.limits.webWorkers, 2u);
    EXPECT_EQ(c.limits.idleTimeoutMs, DealerConfig{}.limits.idleTimeoutMs) << "a limit not given keeps its default";
    // Bounds that follow others: guests below the connections, a port's
    // bytes half the dealer's, a connection's a frame and a full queue.
    EXPECT_EQ(c.limits.maxGuestSessions, 1u);
    // These two limits were not in the text, so they must be derived from other limits after those
    // are known. Changing maxBufferedBytes or maxQueuedBytes therefore moves them as well.
    EXPECT_EQ(c.limits.maxPortBufferedBytes, c.limits.maxBufferedBytes / 2);
    EXPECT_EQ(c.limits.maxConnectionBytes, wire::kMaxFrameSize + c.limits.maxQueuedBytes);
    // Guests and peers not yet logged in can fill their own caps at the same time. The comparison
    // is strict, so even then at least one connection is left over for an account.
    EXPECT_LT(cfg.limits.maxGuestSessions + cfg.limits.maxUnauthenticated, cfg.limits.maxConnections)
        << "the shipped file leaves room for accounts";

    // The count of 3 passed below includes the program name. The options go onto c after its text
    // was parsed, so "elsewhere" replaces the "/var/x" that came from there.
    const char* argv[] = {"ravn5-dealer", "--state-dir", "elsewhere"};
    DealerOptions opts;
    ASSERT_TRUE(ParseDealerArgs(3, argv, opts, error)) << error;
    ApplyDealerOptions(opts, c);
    EXPECT_EQ(c.stateDir, "elsewhere");
}

TEST(DealerConfig, RefusesNonLoopbackHosts)
{
    // "::1" and "localhost" mean this machine too, yet they are refused like the public addresses.
    // The last entry ends in a space: the host is taken as written and not trimmed first.
    for (const char* host : {"0.0.0.0", "192.168.1.20", "10.0.0.1", "::", "::1", "localhost", "", "127.0.0.1 "}) {
        SCOPED_TRACE(host);
        DealerConfig cfg;
        std::string error;
        EXPECT_FALSE(ParseDealerConfig(std::string(R"({"host": ")") + host + "\"}", cfg, error));
        EXPECT_NE(error.find("loopback"), std::string::npos) << error;
    }
    {
        // The reason stays one line whatever the host holds.
        DealerConfig cfg;
        std::string error;
        // In the raw string the backslash and the n reach the JSON reader as two characters, and
        // the reader turns them into a real line break inside the host. The error may quote the
        // host only in a form that keeps that break out of the log line.
        EXPECT_FALSE(ParseDealerConfig(R"({"host": "127.0.0.1\n127.0.0.2"})", cfg, error));
        EXPECT_NE(error.find("loopback"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    for (const char* host : {"127.0.0.1", "127.1.2.3"}) EXPECT_TRUE(IsLoopbackHost(host)) << host;

    // The servers refuse too, whatever the caller passes.
    asio::io_context io;
    FrameServer server(io, "trade");
    std::string error;
    // Port 0 lets the system pick a free port, so the refusal cannot come from a port that is
    // already taken.
    EXPECT_FALSE(server.Listen("0.0.0.0", 0, error));
    EXPECT_NE(error.find("loopback"), std::string::npos) << error;
    WebServer web{DealerConfig{}};
    EXPECT_FALSE(web.Listen("0.0.0.0", 0, error));
    EXPECT_NE(error.find("loopback"), std::string::npos) << error;
}

TEST(DealerConfig, CommandLineOverridesTheFile)
{
    const char* argv[] = {"ravn5-dealer", "--config",   "x.json",     "--seed", "12",
                          "--port-trade", "0",          "--port-msg", "1",      "--port-quote",
                          "65535",        "--port-web", "80"};
    DealerOptions opts;
    std::string error;
    // std::size counts all 13 entries, the program name among them. Port 0 is a value like any
    // other here and must come through as 0, not be mistaken for an option that was not given.
    ASSERT_TRUE(ParseDealerArgs(static_cast<int>(std::size(argv)), argv, opts, error)) << error;
    EXPECT_EQ(opts.configPath, "x.json");
    DealerConfig cfg;
    ApplyDealerOptions(opts, cfg);
    EXPECT_EQ(cfg.seed, 12u);
    EXPECT_EQ(cfg.portTrade, 0);
    EXPECT_EQ(cfg.portMsg, 1);
    EXPECT_EQ(cfg.portQuote, 65535);
    EXPECT_EQ(cfg.portWeb, 80);

    struct Case
    {
        std::vector<const char*> args;
        const char* reason;
    };
    // Numbers must be made of digits from end to end, so "12x" is refused and not read as 12. An
    // option that ends the command line lacks its value, while an empty string after it is a
    // value, but an invalid one.
    const Case bad[] = {
        {{"--seed", "abc"}, "invalid value"},        {{"--seed", "-1"}, "invalid value"},
        {{"--seed", "4294967296"}, "invalid value"}, {{"--port-web", "65536"}, "invalid value"},
        {{"--port-msg", "12x"}, "invalid value"},    {{"--port-quote"}, "missing value"},
        {{"--config", ""}, "invalid value"},         {{"--state-dir", ""}, "invalid value"},
        {{"--verbose"}, "unknown argument"},
    };
    for (const auto& c : bad) {
        // The parser expects the program name first, so it is put before the arguments of each
        // case. Without it the option under test would stand in that place.
        std::vector<const char*> args = {"ravn5-dealer"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args[0]);
        DealerOptions o;
        std::string err;
        EXPECT_FALSE(ParseDealerArgs(static_cast<int>(args.size()), args.data(), o, err));
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }

    const char* state[] = {"ravn5-dealer", "--state-dir", "some/where"};
    DealerOptions so;
    ASSERT_TRUE(ParseDealerArgs(3, state, so, error)) << error;
    DealerConfig sc;
    // The folder is set first, as if read from the file, so that the check proves a replacement
    // and not just the filling of an empty field.
    sc.stateDir = "/from/the/file";
    ApplyDealerOptions(so, sc);
    EXPECT_EQ(sc.stateDir, "some/where");
    const char* emptyState[] = {"ravn5-dealer", "--state-dir", ""};
    EXPECT_FALSE(ParseDealerArgs(3, emptyState, so, error));

    const char* help[] = {"ravn5-dealer", "--help"};
    DealerOptions h;
    // Asking for help counts as a successful parse. A caller has to look at opts.help as well as
    // the result before it goes on to start a dealer.
    EXPECT_TRUE(ParseDealerArgs(2, help, h, error));
    EXPECT_TRUE(h.help);
}

TEST(DealerConfig, ListenersRefuseAPortInUse)
{
    asio::io_context io;
    // The io_context is never run in this test: binding the port and refusing a taken one both
    // happen inside Listen.
    FrameServer first(io, "trade"), second(io, "msg");
    std::string error;
    ASSERT_TRUE(first.Listen("127.0.0.1", 0, error)) << error;
    // Listening on port 0 has the system choose the port, and Port() then tells the chosen one.
    // The next step needs that number to provoke the clash.
    ASSERT_NE(first.Port(), 0);
    EXPECT_FALSE(second.Listen("127.0.0.1", first.Port(), error));
    EXPECT_NE(error.find("msg: cannot listen on 127.0.0.1:" + std::to_string(first.Port())), std::string::npos)
        << error;

    WebServer web1{DealerConfig{}}, web2{DealerConfig{}};
    ASSERT_TRUE(web1.Listen("127.0.0.1", 0, error)) << error;
    EXPECT_FALSE(web2.Listen("127.0.0.1", web1.Port(), error)) << "two dealers must not share a web port";
    // The clash counts across the kinds of server too: a web server cannot take a port that a
    // frame server holds.
    EXPECT_FALSE(web2.Listen("127.0.0.1", first.Port(), error));
}

TEST(DealerConfig, StateFolderIsRelativeToTheFileAndMadePrivate)
{
    testsupport::TempDir dir;
    const std::string file = dir.file("dealer.json");
    testsupport::WriteFile(file, R"({"stateDir": "kept/here"})");
    DealerConfig cfg;
    std::string error;
    ASSERT_TRUE(LoadDealerConfig(file, cfg, error)) << error;
    // The relative folder is resolved against the folder of the configuration file, not the
    // working directory of the test. The absolute path in the next step is kept as it stands.
    EXPECT_EQ(cfg.stateDir, dir.path() + "/kept/here");
    testsupport::WriteFile(file, R"({"stateDir": "/abs/state"})");
    ASSERT_TRUE(LoadDealerConfig(file, cfg, error)) << error;
    EXPECT_EQ(cfg.stateDir, "/abs/state");

    // Created with its parents, owner-only whatever the umask; an open one is tightened.
    const mode_t old = ::umask(0);
    const std::string state = dir.file("a/b/state");
    EXPECT_TRUE(PrepareStateDir(state, error)) << error;
    ::umask(old);
    struct stat st
    {};
    ASSERT_EQ(::stat(state.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries and leaves the permissions to
    // compare with 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::chmod(state.c_str(), 0755);
    EXPECT_TRUE(PrepareStateDir(state, error)) << error;
    ASSERT_EQ(::stat(state.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A file where the folder should be is an error.
    testsupport::WriteFile(dir.file("plain"), "x");
    EXPECT_FALSE(PrepareStateDir(dir.file("plain"), error));
    EXPECT_NE(error.find("state folder"), std::string::npos) << error;
}

// The account centre's settings of another type are taken as absent (its
// services stay off without a user and a key) rather than thrown on while the
// dealer starts.
TEST(DealerConfig, AccountCentreSettingsOfAnotherTypeAreTakenAsAbsent)
{
    DealerConfig cfg;
    std::string error;
    // Parsing accepts all of these values, because it does not look into the types inside
    // accountCentre or an account's group. The code that uses them, called at the end of this
    // test, has to cope with the wrong types.
    ASSERT_TRUE(ParseDealerConfig(
        R"({"accountCentre": {"apiUser": 5, "appKey1": [], "appKey2": {}, "privateKeyFile": true,
             "phoneUsers": [{"mobilePhone": "13800000001", "uuid": 7, "companyId": "one", "real": false,
                             "demo": [1]}]},
            "accounts": [{"name": "a", "salt": "00112233445566778899", "userId": 1, "accountId": 2,
                          "hash": "e64d2f03d25254ad5b332be9ef4a182b07c6133defffc66722e67f527c70d21b",
                          "group": {"id": -4, "name": 3, "currency": [], "company": {}}}]})",
        cfg, error))
        << error;
    WebServer web(cfg);
    AccountCentreLinks links;
    // The links are stand-alone stubs: two fixed port numbers and an onIo that drops the work it
    // is given and returns false. No trade or quote server has to run for the services to be
    // added.
    links.tradePort = [] { return uint16_t(1); };
    links.quotePort = [] { return uint16_t(2); };
    links.onIo = [](std::function<void()>) { return false; };
    EXPECT_NO_THROW(AddAccountCentre(web.Http(), cfg, std::move(links)));
}
