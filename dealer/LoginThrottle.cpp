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

LoginThrottle::Clock::time_point LoginThrottle::NotBefore(const Entry* e)
{
    return e ? e->notBefore : Clock::time_point::min();
}

const LoginThrottle::Entry* LoginThrottle::Find(const std::map<std::string, Entry>& m, const std::string& key)
{
    auto it = m.find(key);
    return it == m.end() ? nullptr : &it->second;
}

uint64_t LoginThrottle::Enqueue(const std::string& account, const std::string& source, uint64_t conn)
{
    const uint64_t ticket = m_nextTicket++;
    m_waiting[ticket] = Login{ticket, account, source, conn};
    return ticket;
}

std::optional<LoginThrottle::Login> LoginThrottle::TakeDue(Clock::time_point now)
{
    using Rank = std::tuple<unsigned, unsigned, uint64_t>;
    std::optional<Rank> best;
    auto chosen = m_waiting.end();
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
        const Login& l = it->second;
        const Entry* a = Find(m_accounts, l.account);
        const Entry* s = Find(m_sources, l.source);
        if (NotBefore(a) > now || NotBefore(s) > now) continue;
        auto c = m_connections.find(l.conn);
        const Rank rank{Failures(s, now), c == m_connections.end() ? 0u : c->second, l.ticket};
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

LoginThrottle::Clock::time_point LoginThrottle::NextDue() const
{
    Clock::time_point next = Clock::time_point::max();
    for (const auto& [ticket, l] : m_waiting)
        next = std::min(next, std::max(NotBefore(Find(m_accounts, l.account)), NotBefore(Find(m_sources, l.source))));
    return next;
}

uint32_t LoginThrottle::FailuresOf(const std::string& source, uint64_t conn, Clock::time_point now) const
{
    auto c = m_connections.find(conn);
    return Failures(Find(m_sources, source), now) + (c == m_connections.end() ? 0u : c->second);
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
    ++m_connections[login.conn];
}

void LoginThrottle::Succeeded(const Login& login) { m_connections.erase(login.conn); }

void LoginThrottle::ConnectionClosed(uint64_t conn)
{
    m_connections.erase(conn);
    std::erase_if(m_waiting, [conn](const auto& kv) { return kv.second.conn == conn; });
}

// Makes room for one more entry: first those whose failures are forgotten and
// whose slot is past, then the one that failed longest ago.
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
