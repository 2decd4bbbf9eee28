// The delays that slow down password guessing: doubling per failure up to a
// cap, per account and source and per connection, cleared by a success,
// forgotten with time, and bounded in memory.
#include "dealer/LoginThrottle.h"

#include <gtest/gtest.h>

using dealer::LoginThrottle;
using namespace std::chrono_literals;

namespace {
const std::string kLo = "127.0.0.1";
}

TEST(LoginThrottle, DelayDoublesUpToTheCap)
{
    const std::pair<unsigned, std::chrono::milliseconds> table[] = {
        {0, 0ms}, {1, 100ms}, {2, 200ms}, {3, 400ms}, {6, 3200ms}, {7, 5000ms}, {40, 5000ms}, {~0u, 5000ms}};
    for (auto [failures, delay] : table) EXPECT_EQ(LoginThrottle::Delay(failures), delay) << failures;
}

TEST(LoginThrottle, AccountAndConnectionEachWait)
{
    LoginThrottle t;
    const auto t0 = LoginThrottle::Clock::now();
    EXPECT_EQ(t.Wait("demo01", kLo, 1, t0), 0ms);
    EXPECT_EQ(t.Failed("demo01", kLo, 1, t0), 100ms);
    EXPECT_EQ(t.Failed("demo01", kLo, 1, t0 + 100ms), 200ms);
    // The account waits on any connection, the connection for any account.
    EXPECT_EQ(t.Wait("demo01", kLo, 2, t0 + 150ms), 150ms);
    EXPECT_EQ(t.Wait("other", kLo, 1, t0 + 250ms), 50ms);
    EXPECT_EQ(t.Wait("other", kLo, 2, t0 + 150ms), 0ms);
    // A third failure from a fresh connection still counts for the account;
    // the same account from another source does not wait on these.
    EXPECT_EQ(t.Wait("demo01", "127.0.0.2", 4, t0 + 150ms), 0ms);
    EXPECT_EQ(t.Failed("demo01", kLo, 3, t0 + 300ms), 400ms);

    // The right password clears the account and the connection it came on.
    t.Succeeded("demo01", kLo, 3);
    EXPECT_EQ(t.Wait("demo01", kLo, 3, t0 + 301ms), 0ms);
    EXPECT_EQ(t.Failed("demo01", kLo, 3, t0 + 400ms), 100ms);
    // A closed connection is forgotten.
    EXPECT_EQ(t.Wait("x", kLo, 1, t0 + 200ms), 100ms);
    t.ConnectionClosed(1);
    EXPECT_EQ(t.Wait("x", kLo, 1, t0 + 200ms), 0ms);
}

TEST(LoginThrottle, OldFailuresAreForgottenAndMemoryIsBounded)
{
    LoginThrottle t;
    auto now = LoginThrottle::Clock::now();
    for (int i = 0; i < 10; ++i) t.Failed("demo01", kLo, 1, now);
    EXPECT_EQ(t.Wait("demo01", kLo, 2, now), 5000ms) << "capped, never a lock-out";
    now += LoginThrottle::kForget + 1s;
    EXPECT_EQ(t.Wait("demo01", kLo, 2, now), 0ms);
    EXPECT_EQ(t.Failed("demo01", kLo, 2, now), 100ms) << "the count started again";

    // Guesses over many names keep at most kMaxAccounts entries; the account
    // that failed last is still there.
    for (size_t i = 0; i < LoginThrottle::kMaxAccounts + 10; ++i)
        t.Failed("name" + std::to_string(i), kLo, 1000 + i, now + std::chrono::milliseconds(i));
    const auto later = now + std::chrono::milliseconds(LoginThrottle::kMaxAccounts + 10);
    const std::string last = "name" + std::to_string(LoginThrottle::kMaxAccounts + 9);
    EXPECT_GT(t.Wait(last, kLo, 1, later), 0ms);
}
