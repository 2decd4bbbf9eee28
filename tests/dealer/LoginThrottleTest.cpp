// The slots that slow down password guessing: one check per account and per
// source a delay apart (doubling per failure up to a cap) whatever the number
// of connections, the least-failing (then least-asking) source, account and
// connection first, checks on no connection (the web port's), device tokens
// that let a client that logged in before past the guessers once each,
// failures forgotten with time, and memory bounded.
#include "dealer/LoginThrottle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

using dealer::LoginThrottle;
using namespace std::chrono_literals;

namespace {

const std::string kOwner = "127.0.0.1";
const std::string kGuesser = "127.0.0.2";

// Takes the due login and reports it wrong; returns its connection (0 for none due).
uint64_t FailDue(LoginThrottle& t, LoginThrottle::Clock::time_point now)
{
    auto l = t.TakeDue(now);
    if (!l) return 0;
    t.Failed(*l, now);
    return l->conn;
}

} // namespace

TEST(LoginThrottle, DelayDoublesUpToTheCap)
{
    const std::pair<unsigned, std::chrono::milliseconds> table[] = {
        {0, 0ms}, {1, 100ms}, {2, 200ms}, {3, 400ms}, {6, 3200ms}, {7, 5000ms}, {40, 5000ms}, {~0u, 5000ms}};
    for (auto [failures, delay] : table) EXPECT_EQ(LoginThrottle::Delay(failures), delay) << failures;
}

TEST(LoginThrottle, AnAccountIsCheckedOncePerSlotHoweverManyConnectionsAsk)
{
    LoginThrottle t;
    auto now = LoginThrottle::Clock::now();
    for (uint64_t conn = 1; conn <= 64; ++conn) t.Enqueue("demo01", kGuesser, conn);
    int checks = 0;
    // Twenty seconds of a clock that moves to each next slot.
    const auto end = now + 20s;
    while (now < end) {
        if (FailDue(t, now)) ++checks;
        EXPECT_FALSE(t.TakeDue(now)) << "a second check in the same slot";
        now = t.NextDue();
    }
    // At 0 and after 100, 200, ... 3200 ms (6.3 s), then one each 5 s.
    EXPECT_EQ(checks, 7 + 2);
    EXPECT_EQ(t.WaitingCount(), 64u - checks);
}

TEST(LoginThrottle, TheOwnerFromAnotherAddressGoesFirstAtTheNextSlot)
{
    LoginThrottle t;
    auto now = LoginThrottle::Clock::now();
    for (uint64_t conn = 1; conn <= 8; ++conn) t.Enqueue("demo01", kGuesser, conn);
    // Ten guesses, each connection asking again once answered: the delay is
    // at its cap, and the owner comes just after a check.
    for (int i = 0; i < 10; ++i) {
        if (i) now = t.NextDue();
        const uint64_t conn = FailDue(t, now);
        ASSERT_NE(conn, 0u);
        t.Enqueue("demo01", kGuesser, conn);
    }
    const uint64_t owner = t.Enqueue("demo01", kOwner, 100);
    EXPECT_FALSE(t.TakeDue(now)) << "the slot was just taken";
    // Only the owner is first in line of both its account and its source:
    // the port keeps its connection however many guessers come.
    EXPECT_EQ(t.NextInLine(now), std::set<uint64_t>{owner});
    const auto slot = t.NextDue();
    EXPECT_EQ(slot - now, LoginThrottle::kMaxDelay);
    auto l = t.TakeDue(slot);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->ticket, owner) << "guesses that came earlier go after the owner";
    EXPECT_EQ(l->source, kOwner);
    t.Succeeded(*l, {}, slot);
    // The owner's success does not clear what the guessers earned.
    EXPECT_FALSE(t.TakeDue(slot));
    EXPECT_GE(t.NextDue() - slot, LoginThrottle::kMaxDelay);
}

TEST(LoginThrottle, OnTheGuessersAddressAnAccountNoOneGuessesGoesFirstAtTheAddresssSlot)
{
    LoginThrottle t;
    auto now = LoginThrottle::Clock::now();
    // Guesses of demo01 from the owner's address, each on a fresh connection.
    uint64_t conn = 1;
    for (int i = 0; i < 10; ++i) {
        t.Enqueue("demo01", kOwner, conn++);
        if (i) now = t.NextDue();
        ASSERT_NE(FailDue(t, now), 0u);
    }
    for (int i = 0; i < 8; ++i) t.Enqueue("demo01", kOwner, conn++);
    const uint64_t other = t.Enqueue("demo02", kOwner, conn++);
    const auto slot = t.NextDue();
    EXPECT_EQ(slot - now, LoginThrottle::kMaxDelay);
    auto l = t.TakeDue(slot);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->ticket, other) << "older guesses of another account went first";
}

TEST(LoginThrottle, AnOwnersFirstLoginGoesBeforeAddressesThatKeepAskingAndCarriesNoneOfTheirFailures)
{
    LoginThrottle t;
    auto now = LoginThrottle::Clock::now();
    // One connection drives the account to its cap.
    for (int i = 0; i < 10; ++i) {
        t.Enqueue("demo01", kGuesser, 1, {}, now);
        now = std::max(now, t.NextDue());
        ASSERT_EQ(FailDue(t, now), 1u);
    }
    // Guessers from eight other addresses, none checked yet, each come back
    // on a new connection; then the owner's first login, no device token.
    for (uint64_t g = 0; g < 8; ++g) {
        const std::string address = "127.0.1." + std::to_string(g + 1);
        t.Enqueue("demo01", address, 10 + g, {}, now);
        t.ConnectionClosed(10 + g);
        t.Enqueue("demo01", address, 20 + g, {}, now);
    }
    const uint64_t owner = t.Enqueue("demo01", kOwner, 100, {}, now);
    EXPECT_EQ(t.SourceAsks("127.0.1.1", now), 2u);
    EXPECT_EQ(t.NextInLine(now), std::set<uint64_t>{owner});
    // Its connection carries its own failures, not its account's.
    EXPECT_EQ(t.ConnectionFailures(100), 0u);
    EXPECT_EQ(t.ConnectionFailures(1), 10u);
    auto l = t.TakeDue(t.NextDue());
    ASSERT_TRUE(l);
    EXPECT_EQ(l->ticket, owner);
    t.Succeeded(*l, {}, now);
    EXPECT_EQ(t.SourceAsks(kOwner, now), 0u) << "a success clears its address's asks";
}

TEST(LoginThrottle, ACheckOnNoConnectionCountsForItsAccountAndAddressOnly)
{
    LoginThrottle t;
    const auto t0 = LoginThrottle::Clock::now();
    EXPECT_FALSE(t.AnyWaiting("demo01", kGuesser));
    t.Enqueue("demo01", kOwner, 1, {}, t0);
    EXPECT_TRUE(t.AnyWaiting("demo01", kGuesser));
    EXPECT_TRUE(t.AnyWaiting("demo02", kOwner));
    EXPECT_FALSE(t.AnyWaiting("demo02", kGuesser));
    t.ConnectionClosed(1);
    // The web port's checks: connection 0.
    auto last = t0;
    for (int i = 0; i < 3; ++i) {
        t.Enqueue("demo01", kGuesser, 0, {}, last);
        last = std::max(last, t.NextDue());
        auto l = t.TakeDue(last);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->conn, 0u);
        t.Failed(*l, last);
    }
    EXPECT_EQ(t.ConnectionFailures(0), 0u);
    EXPECT_EQ(t.SourceFailures(kGuesser, last), 3u);
    // The trade port's next login to the account waits the delay they earned.
    t.Enqueue("demo01", kOwner, 2, {}, last);
    EXPECT_EQ(t.NextDue(), last + LoginThrottle::Delay(3));
}

TEST(LoginThrottle, OneLoginOfEachAddressAndOfEachAccountIsFirstInLine)
{
    LoginThrottle t;
    auto now = LoginThrottle::Clock::now();
    // One address guesses many names and has failed, so its logins wait.
    t.Enqueue("nobody0", kGuesser, 1);
    ASSERT_NE(FailDue(t, now), 0u);
    std::vector<uint64_t> names;
    for (uint64_t conn = 2; conn < 10; ++conn) names.push_back(t.Enqueue("nobody" + std::to_string(conn), kGuesser, conn));
    // Two other addresses ask for demo01.
    const uint64_t first = t.Enqueue("demo01", "127.0.0.3", 20);
    t.Enqueue("demo01", "127.0.0.4", 21);
    EXPECT_EQ(t.NextInLine(now), (std::set<uint64_t>{names.front(), first}));
}

TEST(LoginThrottle, ADeviceTokenLetsItsClientPastTheGuessersOnceAndOnlyForItsAccount)
{
    LoginThrottle t;
    auto now = LoginThrottle::Clock::now();
    // The owner's first login, before any guessing, hands out a token.
    t.Enqueue("demo01", kOwner, 1);
    auto first = t.TakeDue(now);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->knownDevice);
    t.Succeeded(*first, "dev-1", now);

    // Guessers from the owner's own address on fresh connections drive the
    // account to its cap and keep logins waiting.
    uint64_t conn = 10;
    for (int i = 0; i < 10; ++i) {
        t.Enqueue("demo01", kOwner, conn++);
        now = std::max(now, t.NextDue());
        ASSERT_NE(FailDue(t, now), 0u);
    }
    for (int i = 0; i < 8; ++i) t.Enqueue("demo01", kOwner, conn++);
    ASSERT_FALSE(t.TakeDue(now)) << "the slot was just taken";

    // With its token the owner is checked at once; the guessers' slot stays.
    const auto slot = t.NextDue();
    t.Enqueue("demo01", kOwner, 2, "dev-1");
    EXPECT_EQ(t.NextDue(), LoginThrottle::Clock::time_point::min());
    auto l = t.TakeDue(now);
    ASSERT_TRUE(l);
    EXPECT_TRUE(l->knownDevice);
    EXPECT_EQ(l->conn, 2u);
    t.Succeeded(*l, "dev-2", now);
    EXPECT_EQ(t.NextDue(), slot);

    // A token serves once; another account's token is no token; a token with
    // a wrong password is dropped.
    const std::pair<std::string, std::string> refused[] = {{"demo01", "dev-1"}, {"demo02", "dev-2"}};
    for (const auto& [account, token] : refused) {
        t.Enqueue(account, kOwner, 3, token);
        EXPECT_FALSE(t.TakeDue(now)) << account << " " << token;
        t.ConnectionClosed(3);
    }
    t.Enqueue("demo01", kGuesser, 4, "dev-2");
    l = t.TakeDue(now);
    ASSERT_TRUE(l && l->knownDevice);
    t.Failed(*l, now);
    t.Enqueue("demo01", kOwner, 5, "dev-2");
    EXPECT_FALSE(t.TakeDue(now)) << "a token that came with a wrong password let its client past again";
    t.ConnectionClosed(5);

    // Tokens last a while, and an account keeps a few of them.
    t.Succeeded(LoginThrottle::Login{0, "demo01", kOwner, 6}, "old", now);
    t.Enqueue("demo01", kOwner, 6, "old");
    l = t.TakeDue(now + LoginThrottle::kDeviceLifetime + 1s);
    ASSERT_TRUE(l) << "the slots are long free by then";
    EXPECT_FALSE(l->knownDevice) << "a token outlived its lifetime";
    for (size_t i = 0; i <= LoginThrottle::kMaxDevicesPerAccount; ++i)
        t.Succeeded(LoginThrottle::Login{0, "demo01", kOwner, 7}, "many-" + std::to_string(i), now);
    t.Enqueue("demo01", kOwner, 7, "many-0");
    EXPECT_FALSE(t.TakeDue(now)) << "the oldest of too many tokens stayed";
    t.ConnectionClosed(7);
    t.Enqueue("demo01", kOwner, 8, "many-1");
    EXPECT_TRUE(t.TakeDue(now));
}

TEST(LoginThrottle, ASourceWaitsAcrossAccountsAndAConnectionThatFailedWaitsItsTurn)
{
    LoginThrottle t;
    const auto t0 = LoginThrottle::Clock::now();
    t.Enqueue("a", kGuesser, 1);
    EXPECT_EQ(FailDue(t, t0), 1u);
    EXPECT_EQ(FailDue(t, t0 + 100ms), 0u) << "nothing waits";
    // Another account from the same address waits the address's delay (200 ms
    // after the second failure); from another address it does not.
    t.Enqueue("a", kGuesser, 1);
    EXPECT_EQ(FailDue(t, t0 + 100ms), 1u);
    t.Enqueue("b", kGuesser, 2);
    t.Enqueue("c", kOwner, 3);
    auto l = t.TakeDue(t0 + 150ms);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->account, "c");
    t.Succeeded(*l, {}, t0 + 150ms);
    EXPECT_FALSE(t.TakeDue(t0 + 299ms));
    EXPECT_EQ(t.NextDue(), t0 + 300ms);

    // On one address, a connection that has failed goes after a fresh one
    // that came later.
    t.Enqueue("b", kGuesser, 1);
    t.Enqueue("b", kGuesser, 5);
    EXPECT_EQ(FailDue(t, t0 + 300ms), 2u);
    EXPECT_EQ(FailDue(t, t.NextDue()), 5u) << "the fresh connection before the one that failed twice";
    EXPECT_EQ(FailDue(t, t.NextDue()), 1u);

    // A closed connection's logins are dropped.
    t.Enqueue("b", kGuesser, 7);
    t.ConnectionClosed(7);
    EXPECT_EQ(t.WaitingCount(), 0u);
    EXPECT_EQ(t.NextDue(), LoginThrottle::Clock::time_point::max());
}

TEST(LoginThrottle, OldFailuresAreForgottenAndMemoryIsBounded)
{
    LoginThrottle t;
    auto now = LoginThrottle::Clock::now();
    for (int i = 0; i < 10; ++i) {
        t.Enqueue("demo01", kGuesser, 1);
        now = std::max(now, t.NextDue());
        ASSERT_EQ(FailDue(t, now), 1u);
    }
    now += LoginThrottle::kForget + 1s;
    t.Enqueue("demo01", kGuesser, 2);
    EXPECT_EQ(FailDue(t, now), 2u);
    EXPECT_EQ(t.NextDue(), LoginThrottle::Clock::time_point::max());
    t.Enqueue("demo01", kGuesser, 2);
    EXPECT_EQ(t.NextDue(), now + 100ms) << "the count started again";
    EXPECT_EQ(FailDue(t, now + 100ms), 2u);

    // Guesses over many names from many addresses keep at most the cap of
    // entries each; the account that failed last still waits.
    now += 1s;
    for (size_t i = 0; i < LoginThrottle::kMaxAccounts + 10; ++i) {
        const auto at = now + std::chrono::milliseconds(i);
        t.Enqueue("name" + std::to_string(i), "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256),
                  1000 + i);
        ASSERT_NE(FailDue(t, at), 0u) << i;
    }
    const std::string last = "name" + std::to_string(LoginThrottle::kMaxAccounts + 9);
    t.Enqueue(last, kOwner, 1);
    const auto later = now + std::chrono::milliseconds(LoginThrottle::kMaxAccounts + 10);
    EXPECT_FALSE(t.TakeDue(later));
}
