#include "dealer/LoginThrottle.h"

#include <algorithm>

namespace dealer {

LoginThrottle::Clock::duration LoginThrottle::Delay(unsigned failures)
{
    if (failures == 0) return Clock::duration::zero();
    Clock::duration d = kFirstDelay;
    for (unsigned i = 1; i < failures && d < kMaxDelay; ++i) d *= 2;
    return std::min<Clock::duration>(d, kMaxDelay);
}

LoginThrottle::Clock::duration LoginThrottle::Left(const Entry* e, Clock::time_point now)
{
    if (!e || e->notBefore <= now) return Clock::duration::zero();
    return e->notBefore - now;
}

LoginThrottle::Clock::duration LoginThrottle::Wait(const std::string& account, const std::string& source,
                                                   uint64_t conn, Clock::time_point now) const
{
    auto a = m_accounts.find(Key(account, source));
    auto c = m_connections.find(conn);
    return std::max(Left(a == m_accounts.end() ? nullptr : &a->second, now),
                    Left(c == m_connections.end() ? nullptr : &c->second, now));
}

LoginThrottle::Clock::duration LoginThrottle::Count(Entry& e, Clock::time_point now)
{
    if (e.failures && now - e.last > kForget) e.failures = 0;
    ++e.failures;
    e.last = now;
    const Clock::duration d = Delay(e.failures);
    e.notBefore = std::max(e.notBefore, now + d);
    return d;
}

LoginThrottle::Clock::duration LoginThrottle::Failed(const std::string& account, const std::string& source,
                                                     uint64_t conn, Clock::time_point now)
{
    const std::string key = Key(account, source);
    if (!m_accounts.count(key)) Trim(now);
    const Clock::duration a = Count(m_accounts[key], now);
    const Clock::duration c = Count(m_connections[conn], now);
    return std::max(a, c);
}

void LoginThrottle::Succeeded(const std::string& account, const std::string& source, uint64_t conn)
{
    m_accounts.erase(Key(account, source));
    m_connections.erase(conn);
}

void LoginThrottle::ConnectionClosed(uint64_t conn) { m_connections.erase(conn); }

// Makes room for one more account: first those whose failures are forgotten,
// then the one that failed longest ago.
void LoginThrottle::Trim(Clock::time_point now)
{
    if (m_accounts.size() < kMaxAccounts) return;
    std::erase_if(m_accounts, [&](const auto& kv) { return now - kv.second.last > kForget; });
    while (m_accounts.size() >= kMaxAccounts) {
        auto oldest = std::min_element(m_accounts.begin(), m_accounts.end(),
                                       [](const auto& x, const auto& y) { return x.second.last < y.second.last; });
        m_accounts.erase(oldest);
    }
}

} // namespace dealer
