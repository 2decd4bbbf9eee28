// Slows down password guessing at the trading gateway, whatever the number
// of connections the guesses come on.
//
// A login is queued and its password is checked only when both its account
// and its source address have a free slot: after each check an account (and
// a source, across the accounts it names) waits a delay that doubles with
// each recent failure up to a cap, so one account is checked at most once per
// delay however many connections ask, and one address guesses at most once
// per delay over all the accounts it tries. When a slot opens, the waiting
// login whose source, then whose connection, failed least goes first, so the
// owner coming from an address that has not been guessing from is checked at
// the account's next slot, within the cap. Failures older than the forget
// time no longer count; a success clears the connection's count only (the
// account's and the source's go with time, so a guesser gains nothing from
// the owner's login).
//
// Pure bookkeeping with the time passed in; the gateway waits on one timer.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace dealer {

class LoginThrottle
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kFirstDelay{100};
    static constexpr std::chrono::milliseconds kMaxDelay{5000};
    static constexpr std::chrono::minutes kForget{15};
    // Accounts and sources remembered at most each (names that do not exist
    // count too, so that the answer tells nothing about which do).
    static constexpr size_t kMaxAccounts = 4096;
    static constexpr size_t kMaxSources = 4096;

    struct Login
    {
        uint64_t ticket = 0;
        std::string account;
        std::string source;
        uint64_t conn = 0;
    };

    // The delay after `failures` failures in a row (zero for none).
    static Clock::duration Delay(unsigned failures);

    // Queues a login; its ticket comes back from TakeDue when it may be checked.
    uint64_t Enqueue(const std::string& account, const std::string& source, uint64_t conn);
    // The next login whose password may be checked now, taken off the queue;
    // its account and source wait their delay from now. The caller checks it
    // and reports Failed or Succeeded before taking the next.
    std::optional<Login> TakeDue(Clock::time_point now);
    // When TakeDue will next have a login (time_point::max() for none waiting).
    Clock::time_point NextDue() const;

    // The recent failures that count against a connection: its own and its
    // source's.
    uint32_t FailuresOf(const std::string& source, uint64_t conn, Clock::time_point now) const;

    void Failed(const Login& login, Clock::time_point now);
    void Succeeded(const Login& login);
    // Forgets the connection and drops the logins it has waiting.
    void ConnectionClosed(uint64_t conn);
    size_t WaitingCount() const { return m_waiting.size(); }

private:
    struct Entry
    {
        unsigned failures = 0;
        Clock::time_point last{};
        Clock::time_point notBefore{};
    };
    static unsigned Failures(const Entry* e, Clock::time_point now);
    static Clock::time_point NotBefore(const Entry* e);
    static void Trim(std::map<std::string, Entry>& m, size_t cap, Clock::time_point now);
    static const Entry* Find(const std::map<std::string, Entry>& m, const std::string& key);

    std::map<uint64_t, Login> m_waiting; // by ticket, so in order of arrival
    uint64_t m_nextTicket = 1;
    std::map<std::string, Entry> m_accounts;
    std::map<std::string, Entry> m_sources;
    std::map<uint64_t, unsigned> m_connections; // failures per connection
};

} // namespace dealer
