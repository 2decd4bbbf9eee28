// Slows down password guessing at the trading gateway. Every wrong password
// raises a delay, for the account named from the source address it came
// from, and for the connection: the refusal is answered only after the
// delay, and the next login of that account from that source, or on that
// connection, is checked no earlier. The delay doubles with each failure up
// to a cap; a login waits once, at most the cap, and is then checked however
// many guesses came meanwhile, so the right password always gets through
// within the cap. A success clears the account's entry of its source and the
// connection, and failures older than the forget time no longer count.
//
// Pure bookkeeping with the time passed in; the gateway waits on timers.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

namespace dealer {

class LoginThrottle
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kFirstDelay{100};
    static constexpr std::chrono::milliseconds kMaxDelay{5000};
    static constexpr std::chrono::minutes kForget{15};
    // Accounts (with their sources) remembered at most (names that do not exist count too, so that
    // the answer tells nothing about which do).
    static constexpr size_t kMaxAccounts = 4096;

    // The delay after `failures` failures in a row (zero for none).
    static Clock::duration Delay(unsigned failures);

    // How long a login of `account` on connection `conn` must still wait
    // before its password is checked; zero when it may be checked now.
    Clock::duration Wait(const std::string& account, const std::string& source, uint64_t conn,
                         Clock::time_point now) const;
    // Counts a wrong password; returns the delay before its refusal is sent.
    Clock::duration Failed(const std::string& account, const std::string& source, uint64_t conn,
                           Clock::time_point now);
    void Succeeded(const std::string& account, const std::string& source, uint64_t conn);
    void ConnectionClosed(uint64_t conn);

private:
    struct Entry
    {
        unsigned failures = 0;
        Clock::time_point last{};
        Clock::time_point notBefore{};
    };
    static Clock::duration Left(const Entry* e, Clock::time_point now);
    static Clock::duration Count(Entry& e, Clock::time_point now);
    void Trim(Clock::time_point now);
    static std::string Key(const std::string& account, const std::string& source)
    {
        return account + '\0' + source;
    }

    std::map<std::string, Entry> m_accounts; // by account and source
    std::map<uint64_t, Entry> m_connections;
};

} // namespace dealer
