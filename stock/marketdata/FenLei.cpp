/*
 * Files product codes under classification keys, in symbol order within each key, and answers
 * counts, positions and neighbour look-ups from these groups. SaveOneStock creates a group on
 * first use; the look-ups never create one, so an unknown key gives zero, false or the code passed
 * in. Each public method takes m_lock for its own call only, so a count and a later position may
 * see different contents, while GetCodes copies a whole group at once.
 */
#include "marketdata/FenLei.h"

#include "core/Log.h"
#include "marketdata/TradeInfoCache.h"

namespace {
// Drops the top byte, so 0x05030201 and 0x00030201 name the same group.
DWORD Low3(DWORD key) { return key & 0xFFFFFF; }
} // namespace

CFenLei::~CFenLei() = default;

void CFenLei::SaveOneStock(DWORD key, const CString& symbol, DWORD codeId)
{
    CMyAutoLock lock(&m_lock);
    key = Low3(key);
    WriteLog(1, u"SaveOneStock %d %s %d", key, symbol, codeId);
    auto& g = m_groups[key];
    if (!g) g = std::make_unique<Group>();
    // One symbol may carry several codes; only the same symbol and code pair is refused. A code
    // saved again under another symbol gets a second entry.
    auto range = g->equal_range(symbol.str());
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == codeId) return;
    g->emplace_hint(range.second, symbol.str(), codeId);
}

void CFenLei::Clear()
{
    CMyAutoLock lock(&m_lock);
    m_groups.clear();
}

int CFenLei::GetCodeCount(DWORD key)
{
    CMyAutoLock lock(&m_lock);
    auto it = m_groups.find(Low3(key));
    return it == m_groups.end() ? 0 : static_cast<int>(it->second->size());
}

DWORD CFenLei::GetCodeAt(DWORD key, int position)
{
    CMyAutoLock lock(&m_lock);
    auto it = m_groups.find(Low3(key));
    // The negative test must precede the cast to size_t, which would turn -1 into a huge number.
    if (it == m_groups.end() || position < 0 || size_t(position) >= it->second->size()) return 0;
    auto e = it->second->begin();
    std::advance(e, position);
    return e->second;
}

bool CFenLei::GetCodes(DWORD key, std::vector<DWORD>& out)
{
    CMyAutoLock lock(&m_lock);
    auto it = m_groups.find(Low3(key));
    // On an unknown key the caller's vector keeps its old contents.
    if (it == m_groups.end()) return false;
    out.clear();
    for (const auto& e : *it->second) out.push_back(e.second);
    return true;
}

bool CFenLei::ContainsCode(DWORD key, DWORD codeId)
{
    CMyAutoLock lock(&m_lock);
    auto it = m_groups.find(Low3(key));
    if (it == m_groups.end()) return false;
    for (const auto& e : *it->second)
        if (e.second == codeId) return true;
    return false;
}

int CFenLei::CountTradableCodes(DWORD key)
{
    CMyAutoLock lock(&m_lock);
    auto it = m_groups.find(Low3(key));
    if (it == m_groups.end()) return 0;
    int n = 0;
    for (const auto& e : *it->second)
        if (IsQuoteTradable(e.second)) ++n;
    return n;
}

DWORD CFenLei::Step(DWORD codeId, DWORD key, bool forward)
{
    CMyAutoLock lock(&m_lock);
    auto it = m_groups.find(Low3(key));
    if (it == m_groups.end() || it->second->empty()) return codeId;
    std::vector<DWORD> codes;
    for (const auto& e : *it->second) codes.push_back(e.second);
    const size_t n = codes.size();
    // Walk from the first entry; once the given code is met, step on (with
    // wrap-around) until a tradable code, at most 2 x size steps in all.
    size_t pos = 0;
    bool met = codes[0] == codeId;
    // Finding the code takes at most n - 1 steps, so at least n + 1 remain for a full circle.
    for (size_t steps = 0; steps < 2 * n; ++steps) {
        if (!met) {
            if (pos + 1 >= n) return codeId; // passed the end: not in the group
            ++pos;
            met = codes[pos] == codeId;
            continue;
        }
        // Adding n - 1 steps back without going below zero in unsigned arithmetic: with n = 3,
        // position 0 goes to 2.
        pos = forward ? (pos + 1) % n : (pos + n - 1) % n;
        if (IsQuoteTradable(codes[pos])) return codes[pos];
    }
    return codeId;
}

DWORD CFenLei::GetNextTradableCode(DWORD codeId, DWORD key) { return Step(codeId, key, true); }

DWORD CFenLei::GetPrevTradableCode(DWORD codeId, DWORD key) { return Step(codeId, key, false); }

std::vector<DWORD> CFenLei::GetKeys()
{
    CMyAutoLock lock(&m_lock);
    std::vector<DWORD> keys;
    for (const auto& g : m_groups) keys.push_back(g.first);
    return keys;
}
