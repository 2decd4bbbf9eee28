#include "dealer/LoginThrottle.h"

#include <algorithm>
#include <tuple>

namespace dealer {

LoginThrottle::Clock::duration LoginThrottle::Delay(unsigned failures)
{
    if (failures == 0) return Clock::duration::zero();
    Clock::duration d = kFirstDelay;
    for (unsigned i = 1; i < failures && d < kMaxDelay; ++i) d *= 2;
    return std::min<Clock::duration>(d, kMaxDelay);
}

unsigned LoginThrottle::Failures(const Entry* e, Clock::time_point now)
{
    return e && now - e->last <= kForget ? e->failures : 0;
}

unsigned LoginThrottle::Asks(const Entry* e, Clock::time_point now)
{
    return e && now - e->lastAsk <= kForget ? e->asks : 0;
}

LoginThrottle::Clock::time_point LoginThrottle::NotBefore(const Entry* e)
{
    return e ? e->notBefore : Clock::time_point::min();
}

const LoginThrottle::Entry* LoginThrottle::Find(const std::map<std::string, Entry>& m, const std::string& key)
{
    auto it = m.find(key);
    return it == m.end() ? nullptr : &it->second;
}

namespace {

// Compares two tokens in a time that does not tell how much of them matched.
bool SameToken(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

uint64_t LoginThrottle::Enqueue(const std::string& account, const std::string& source, uint64_t conn,
                                const std::string& device, Clock::time_point now)
{
    if (!m_sources.count(source)) Trim(m_sources, kMaxSources, now);
    Entry& e = m_sources[source];
    e.asks = Asks(&e, now) + 1;
    e.lastAsk = now;
    const uint64_t ticket = m_nextTicket++;
    m_waiting[ticket] = Login{ticket, account, source, conn, device, false};
    return ticket;
}

bool LoginThrottle::HasDevice(const Login& login) const
{
    if (login.device.empty()) return false;
    auto it = m_devices.find(login.account);
    if (it == m_devices.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const Device& d) { return SameToken(d.token, login.device); });
}

bool LoginThrottle::KnownDevice(const Login& login, Clock::time_point now)
{
    if (login.device.empty()) return false;
    auto it = m_devices.find(login.account);
    if (it == m_devices.end()) return false;
    std::erase_if(it->second, [now](const Device& d) { return now - d.issued > kDeviceLifetime; });
    if (it->second.empty()) {
        m_devices.erase(it);
        return false;
    }
    return HasDevice(login);
}

void LoginThrottle::DropDevice(const Login& login)
{
    auto it = m_devices.find(login.account);
    if (it == m_devices.end()) return;
    std::erase_if(it->second, [&](const Device& d) { return SameToken(d.token, login.device); });
    if (it->second.empty()) m_devices.erase(it);
}

std::optional<LoginThrottle::Login> LoginThrottle::TakeDue(Clock::time_point now)
{
    // A client that has logged in to the account before is checked at once,
    // outside the slots: the guessers cannot hold it up.
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it)
        if (KnownDevice(it->second, now)) {
            Login login = std::move(it->second);
            m_waiting.erase(it);
            login.knownDevice = true;
            return login;
        }
    std::optional<Rank> best;
    auto chosen = m_waiting.end();
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
        const Login& l = it->second;
        if (NotBefore(Find(m_accounts, l.account)) > now || NotBefore(Find(m_sources, l.source)) > now) continue;
        const Rank rank = RankOf(l, now);
        if (!best || rank < *best) {
            best = rank;
            chosen = it;
        }
    }
    if (chosen == m_waiting.end()) return std::nullopt;
    Login login = std::move(chosen->second);
    m_waiting.erase(chosen);
    // This check takes the slot: the next of the account, or of the source,
    // waits the delay its failures so far ask for.
    for (auto [m, key] : {std::pair{&m_accounts, &login.account}, std::pair{&m_sources, &login.source}}) {
        auto it = m->find(*key);
        if (it == m->end()) continue;
        it->second.notBefore = std::max(it->second.notBefore, now + Delay(Failures(&it->second, now)));
    }
    return login;
}

LoginThrottle::Rank LoginThrottle::RankOf(const Login& l, Clock::time_point now) const
{
    auto c = m_connections.find(l.conn);
    const Entry* source = Find(m_sources, l.source);
    return Rank{Failures(source, now), Asks(source, now), Failures(Find(m_accounts, l.account), now),
                c == m_connections.end() ? 0u : c->second, l.ticket};
}

std::set<uint64_t> LoginThrottle::NextInLine(Clock::time_point now) const
{
    // The first in line of each account and of each source, as TakeDue
    // takes them when both have their slot.
    std::map<std::string, std::pair<Rank, uint64_t>> byAccount, bySource;
    for (const auto& [ticket, l] : m_waiting) {
        const Rank rank = RankOf(l, now);
        for (auto [m, key] : {std::pair{&byAccount, &l.account}, std::pair{&bySource, &l.source}}) {
            auto [it, inserted] = m->try_emplace(*key, rank, ticket);
            if (!inserted && rank < it->second.first) it->second = {rank, ticket};
        }
    }
    std::set<uint64_t> next;
    for (const auto& [account, first] : byAccount)
        if (bySource.at(m_waiting.at(first.second).source).second == first.second) next.insert(first.second);
    return next;
}

LoginThrottle::Clock::time_point LoginThrottle::NextDue() const
{
    Clock::time_point next = Clock::time_point::max();
    for (const auto& [ticket, l] : m_waiting) {
        // TakeDue has dropped the tokens past their lifetime.
        if (HasDevice(l)) return Clock::time_point::min();
        next = std::min(next, std::max(NotBefore(Find(m_accounts, l.account)), NotBefore(Find(m_sources, l.source))));
    }
    return next;
}

bool LoginThrottle::AnyWaiting(const std::string& account, const std::string& source) const
{
    return std::any_of(m_waiting.begin(), m_waiting.end(),
                       [&](const auto& kv) { return kv.second.account == account || kv.second.source == source; });
}

uint32_t LoginThrottle::ConnectionFailures(uint64_t conn) const
{
    auto c = m_connections.find(conn);
    return c == m_connections.end() ? 0u : c->second;
}

uint32_t LoginThrottle::SourceFailures(const std::string& source, Clock::time_point now) const
{
    return Failures(Find(m_sources, source), now);
}

uint32_t LoginThrottle::SourceAsks(const std::string& source, Clock::time_point now) const
{
    return Asks(Find(m_sources, source), now);
}

void LoginThrottle::Failed(const Login& login, Clock::time_point now)
{
    for (auto [m, key, cap] : {std::tuple{&m_accounts, &login.account, kMaxAccounts},
                               std::tuple{&m_sources, &login.source, kMaxSources}}) {
        if (!m->count(*key)) Trim(*m, cap, now);
        Entry& e = (*m)[*key];
        e.failures = Failures(&e, now) + 1;
        e.last = now;
        e.notBefore = std::max(e.notBefore, now + Delay(e.failures));
    }
    if (login.conn) ++m_connections[login.conn];
    // A device token that came with a wrong password is not the owner's
    // client any more, or a stolen one: it gets no second guess.
    if (login.knownDevice) DropDevice(login);
}

void LoginThrottle::Succeeded(const Login& login, const std::string& newDevice, Clock::time_point now)
{
    m_connections.erase(login.conn);
    // The address has shown it holds a password: its asks no longer put it
    // behind others (its failures stay until they are forgotten).
    if (auto it = m_sources.find(login.source); it != m_sources.end()) it->second.asks = 0;
    if (!login.device.empty()) DropDevice(login);
    if (newDevice.empty()) return;
    std::vector<Device>& devices = m_devices[login.account];
    std::erase_if(devices, [now](const Device& d) { return now - d.issued > kDeviceLifetime; });
    devices.push_back(Device{newDevice, now});
    if (devices.size() > kMaxDevicesPerAccount) devices.erase(devices.begin());
}

void LoginThrottle::ConnectionClosed(uint64_t conn)
{
    m_connections.erase(conn);
    std::erase_if(m_waiting, [conn](const auto& kv) { return kv.second.conn == conn; });
}

// Makes room for one more entry: first those whose failures are forgotten and
// whose slot is past (an address that has only asked), then the one that
// failed longest ago.
void LoginThrottle::Trim(std::map<std::string, Entry>& m, size_t cap, Clock::time_point now)
{
    if (m.size() < cap) return;
    std::erase_if(m, [&](const auto& kv) { return now - kv.second.last > kForget && kv.second.notBefore <= now; });
    while (m.size() >= cap) {
        auto oldest = std::min_element(m.begin(), m.end(),
                                       [](const auto& x, const auto& y) { return x.second.last < y.second.last; });
        m.erase(oldest);
    }
}

} // namespace dealer
