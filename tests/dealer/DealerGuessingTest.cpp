// Password guessers on the trade port from many source addresses (loopback
// has 127.x.y.z): a fresh address for each connection, a fixed address for
// each guesser, or the owner's own address. Each guesser asks once on a
// connection and comes back on a new one once answered or dropped, which is
// what a guesser does that knows the dealer counts failures per connection
// and per address. Meanwhile the owner logs in with the right password, and
// a client of an account no one is guessing logs in too: each must get in
// within the throttle's cap, and the guessing rate must stay at one check
// per slot of the account. The owner has logged in from its machine before
// and brings the device token of that login, or logs in for the first time
// from its machine (no device token: only its address, which has not been
// guessing, tells it from the guessers); the other account's clients log in
// for the first time. The figures are printed ("figure: ...").
#include "DealerAttack.h"
#include "support/DealerLogin.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace dealerattack;
using namespace testsupport;
using namespace tradeproto;

namespace {

using Clock = std::chrono::steady_clock;

enum class Sources
{
    FreshForEachConnection,
    FixedForEachGuesser,
    TheOwnersOwn,
};

const char* Name(Sources s)
{
    switch (s) {
    case Sources::FreshForEachConnection: return "a fresh address for each connection";
    case Sources::FixedForEachGuesser: return "a fixed address for each guesser";
    case Sources::TheOwnersOwn: return "the owner's own address";
    }
    return "";
}

constexpr int kGuessers = 64;
constexpr const char* kOwnerAddress = "127.0.0.1";

// The address of a guesser's n-th connection.
std::string GuesserAddress(Sources s, int guesser, unsigned n)
{
    switch (s) {
    case Sources::FreshForEachConnection: {
        // 127.<guesser + 10>.<n / 250>.<n % 250 + 1>
        return "127." + std::to_string(guesser + 10) + "." + std::to_string((n / 250) % 250) + "." +
            std::to_string(n % 250 + 1);
    }
    case Sources::FixedForEachGuesser: return "127.0.1." + std::to_string(guesser + 1);
    case Sources::TheOwnersOwn: return kOwnerAddress;
    }
    return kOwnerAddress;
}

struct Trial
{
    bool in = false;
    long ms = 0;
    std::string out; // where a client that did not get in stopped
};

// One client that connects from `source` and logs in with the device token
// of its last login (kept for the next); how long it took from its connect
// to the answer.
Trial LogInOnce(const DealerProcess& dealer, const std::string& source, const std::string& account,
                const std::string& password, std::string& device)
{
    Trial t;
    const auto start = Clock::now();
    LoopbackClient c;
    c.SetSourceAddress(source);
    c.SetMayBeDropped(true);
    LoginReq req;
    req.account = account;
    req.password = password;
    req.device = device;
    LoginInfo info;
    if (!c.Connect(dealer.TradePort(), 20000))
        t.out = "dropped in TLS";
    else if (!c.Handshake(20000))
        t.out = "dropped at HELLO";
    else if (!(t.in = TradeLogIn(c, req, info, 30000)))
        t.out = c.PeerClosed() ? "dropped waiting for its login" : "no answer";
    if (t.in) device = info.device;
    t.ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    return t;
}

std::string Summary(const std::vector<Trial>& trials)
{
    int in = 0;
    long worst = 0;
    std::vector<long> times;
    for (const Trial& t : trials) {
        in += t.in;
        if (t.in) times.push_back(t.ms);
        if (t.in) worst = std::max(worst, t.ms);
    }
    std::sort(times.begin(), times.end());
    std::string s = std::to_string(in) + " of " + std::to_string(trials.size()) + " in";
    if (!times.empty())
        s += " (" + std::to_string(times.front()) + "-" + std::to_string(worst) + " ms, median " +
            std::to_string(times[times.size() / 2]) + " ms)";
    for (const Trial& t : trials)
        if (!t.in) s += ", " + t.out + " after " + std::to_string(t.ms) + " ms";
    return s;
}

enum class Owner
{
    WithItsDeviceToken,
    FirstLogin,
};

// 64 guessers from the given addresses against demo01; the owner of demo01
// and clients of demo02 log in meanwhile.
void OwnerAndOtherAccountGetInWithinTheCapWhileGuessingStaysSlow(Sources sources,
                                                                 Owner ownerKind = Owner::WithItsDeviceToken)
{
    DealerProcess dealer(1);
    ASSERT_TRUE(dealer.Ready());
    // The owner has used the account from this machine before, or comes for
    // the first time; the other account's client logs in for the first time
    // during the guessing.
    std::string ownerDevice;
    if (ownerKind == Owner::WithItsDeviceToken) {
        ASSERT_TRUE(LogInOnce(dealer, kOwnerAddress, "demo01", "Demo#2024", ownerDevice).in) << dealer.Stderr();
        ASSERT_FALSE(ownerDevice.empty());
    }

    std::atomic<int> refused{0};
    GuesserThreads guessers;
    const auto start = Clock::now();
    for (int i = 0; i < kGuessers; ++i)
        guessers.threads.emplace_back([&, i] {
            unsigned n = 0;
            while (!guessers.stop) {
                LoopbackClient c;
                c.SetSourceAddress(GuesserAddress(sources, i, n++));
                c.SetMayBeDropped(true);
                if (!c.Connect(dealer.TradePort(), 5000) || !c.Handshake(5000)) continue;
                LoginInfo info;
                // A guesser gives up on an answer after 5 s and comes again
                // on a new connection, as guessing scripts do.
                if (TradeLogIn(c, "demo01", "guess" + std::to_string(i) + "-" + std::to_string(n), info, 5000))
                    break; // cannot happen: no guess is the password
                if (info.ret == kRetWrongPassword) ++refused;
            }
        });
    // The owner comes once the guessing has driven the account's delay to
    // its cap (seven failures).
    ASSERT_TRUE(WaitUntil([&] { return refused >= 8 || !dealer.Running(); }, testsupport::kEventWaitMs) && dealer.Running())
        << refused << " guesses answered\n"
        << dealer.Stderr().substr(0, 4000);

    std::vector<Trial> owner, other;
    for (int i = 0; i < 4; ++i) {
        if (ownerKind == Owner::FirstLogin) ownerDevice.clear(); // another of the owner's machines each time
        owner.push_back(LogInOnce(dealer, kOwnerAddress, "demo01", "Demo#2024", ownerDevice));
        std::string none; // another client of the account each time
        other.push_back(LogInOnce(dealer, kOwnerAddress, "demo02", "Demo#2025", none));
    }
    guessers.StopAndJoin();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const int guesses = refused;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.2f", guesses / seconds);
    Figure(std::to_string(kGuessers) + " guessers from " + Name(sources) + ": the owner" +
           (ownerKind == Owner::FirstLogin ? "'s first logins " : " ") + Summary(owner) +
           "; another account " + Summary(other) + "; " + std::to_string(guesses) + " guesses answered in " +
           std::to_string(int(seconds)) + " s (" + rate + " a second)");

    // The cap is 5 s; the bound covers a TLS handshake and an answer on a
    // loaded machine (the figures above are the precise ones).
    for (const auto* trials : {&owner, &other})
        for (const Trial& t : *trials) {
            EXPECT_TRUE(t.in) << dealer.Stderr().substr(0, 4000);
            EXPECT_LT(t.ms, 12000);
        }
    // One check per slot of the account: the seven quick ones of the first
    // delays (100 ms to 3.2 s), then at most one each 5 s.
    EXPECT_LE(guesses, 8 + int(seconds / 5.0) + 1);
}

} // namespace

TEST(DealerGuessing, FromAFreshAddressForEachConnection)
{
    OwnerAndOtherAccountGetInWithinTheCapWhileGuessingStaysSlow(Sources::FreshForEachConnection);
}

TEST(DealerGuessing, FromAFixedAddressForEachGuesser)
{
    OwnerAndOtherAccountGetInWithinTheCapWhileGuessingStaysSlow(Sources::FixedForEachGuesser);
}

TEST(DealerGuessing, FromTheOwnersOwnAddress)
{
    OwnerAndOtherAccountGetInWithinTheCapWhileGuessingStaysSlow(Sources::TheOwnersOwn);
}

// The owner's first login from its machine: no device token, from an
// address that has not been guessing. (Guessers that take a fresh address
// for each connection, or share the owner's, cannot be told from it before
// its password is checked: there only the device token of an earlier login
// gets the owner in within the cap.)
TEST(DealerGuessing, FirstLoginFromAFixedAddressForEachGuesser)
{
    OwnerAndOtherAccountGetInWithinTheCapWhileGuessingStaysSlow(Sources::FixedForEachGuesser, Owner::FirstLogin);
}
