// Slows down password guessing at the trading gateway, whatever the number
// of connections the guesses come on.
//
// A login is queued and its password is checked only when both its account
// and its source address have a free slot: after each check an account (and
// a source, across the accounts it names) waits a delay that doubles with
// each recent failure up to a cap, so one account is checked at most once per
// delay however many connections ask, and one address guesses at most once
// per delay over all the accounts it tries. When a slot opens, the waiting
// login whose source failed least, then asked least, then whose account,
// then whose connection failed least goes first, so the owner coming from an
// address that has not been guessing from is checked at the account's next
// slot, and a login to an account no one guesses at its address's next slot,
// both within the cap. Counting the logins an address asks for, not only
// its failures, tells guessers from the owner before their first check: an
// address that comes back again and again has asked more than the owner's
// (a success clears its count). Failures older
// than the forget time no longer count; a success clears the connection's
// count only (the account's and the source's go with time, so a guesser
// gains nothing from the owner's login).
//
// Guessers from fresh addresses on fresh connections look like the owner
// until the password is checked, and the owner may share the guessers'
// address. So each successful login hands the client a device token, and the
// client's next login to the account brings it: a login with a valid one is
// checked at once, before every other and outside the slots, since only a
// client that has logged in to the account before has one. A token is good
// for one login (the next gets a new one), is forgotten after a while, and is
// dropped when it comes with a wrong password, so a stolen one buys a single
// guess.
//
// Every password check of the dealer goes through it, whichever port asks:
// the web port's account services queue theirs like a login of the trade
// port, on no connection (connection 0), and ask only when nothing waits in
// line for the account or the address (AnyWaiting), so that a guesser there
// gets no more checks than on the trade port and holds no worker beyond one
// slot.
//
// Pure bookkeeping with the time passed in; the gateway waits on one timer.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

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

    // Device tokens kept per account (the clients it is used from) and how
    // long one lasts unused.
    static constexpr size_t kMaxDevicesPerAccount = 8;
    static constexpr std::chrono::hours kDeviceLifetime{24 * 30};

    struct Login
    {
        uint64_t ticket = 0;
        std::string account;
        std::string source;
        uint64_t conn = 0; // 0: a check asked on no connection (the web port)
        std::string device; // the device token it came with (empty: none)
        bool knownDevice = false; // set by TakeDue: checked on its device token
    };

    // The delay after `failures` failures in a row (zero for none).
    static Clock::duration Delay(unsigned failures);

    // Queues a login with the device token the client has for the account
    // (empty for none); its ticket comes back from TakeDue when it may be
    // checked.
    uint64_t Enqueue(const std::string& account, const std::string& source, uint64_t conn,
                     const std::string& device = {}, Clock::time_point now = Clock::now());
    // The next login whose password may be checked now, taken off the queue:
    // one with a valid device token at once, else one whose account and
    // source have their slot, which they then wait their delay from now for.
    // The caller checks it and reports Failed or Succeeded before taking the
    // next.
    std::optional<Login> TakeDue(Clock::time_point now);
    // When TakeDue will next have a login (time_point::max() for none waiting).
    Clock::time_point NextDue() const;

    // Whether a login waits in line for the account or from the source.
    bool AnyWaiting(const std::string& account, const std::string& source) const;

    // The failures that count against a connection when the port needs
    // room: its own logins', and apart from them its source's recent ones.
    // Never its account's: the owner's first login names the account the
    // guessers try and must not carry their failures.
    uint32_t ConnectionFailures(uint64_t conn) const;
    uint32_t SourceFailures(const std::string& source, Clock::time_point now) const;
    // The logins asked for recently from the source (since its last success).
    uint32_t SourceAsks(const std::string& source, Clock::time_point now) const;
    // The tickets of the waiting logins that are first in line both for
    // their account and for their source: each is checked at the next slot
    // of the two, within the cap.
    std::set<uint64_t> NextInLine(Clock::time_point now) const;

    void Failed(const Login& login, Clock::time_point now);
    // The password was right: `newDevice` replaces the device token the
    // login came with, for the client's next login to the account.
    void Succeeded(const Login& login, const std::string& newDevice, Clock::time_point now);
    // Forgets the connection and drops the logins it has waiting.
    void ConnectionClosed(uint64_t conn);
    size_t WaitingCount() const { return m_waiting.size(); }

private:
    struct Entry
    {
        unsigned failures = 0;
        Clock::time_point last{};
        Clock::time_point notBefore{};
        unsigned asks = 0; // sources only
        Clock::time_point lastAsk{};
    };
    static unsigned Failures(const Entry* e, Clock::time_point now);
    static unsigned Asks(const Entry* e, Clock::time_point now);
    // Where a login stands in the line of its account and of its source:
    // the lowest is checked first once both have their slot.
    using Rank = std::tuple<unsigned, unsigned, unsigned, unsigned, uint64_t>;
    Rank RankOf(const Login& login, Clock::time_point now) const;
    static Clock::time_point NotBefore(const Entry* e);
    static void Trim(std::map<std::string, Entry>& m, size_t cap, Clock::time_point now);
    static const Entry* Find(const std::map<std::string, Entry>& m, const std::string& key);
    struct Device
    {
        std::string token;
        Clock::time_point issued{};
    };
    // Whether the login's device token is one of its account's; tokens past
    // their lifetime are dropped on the way.
    bool KnownDevice(const Login& login, Clock::time_point now);
    bool HasDevice(const Login& login) const;
    void DropDevice(const Login& login);

    std::map<uint64_t, Login> m_waiting; // by ticket, so in order of arrival
    uint64_t m_nextTicket = 1;
    std::map<std::string, Entry> m_accounts;
    std::map<std::string, Entry> m_sources;
    std::map<uint64_t, unsigned> m_connections; // failures per connection
    std::map<std::string, std::vector<Device>> m_devices; // by account, oldest first
};

} // namespace dealer
