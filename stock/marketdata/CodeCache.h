// The per-product cache of the K-line, time-sharing and tick stores: one
// entry per quote code id, each stamped with its last use (the entry's
// nAccess, set by the store from the quote server's clock). Before a store
// takes in a product it does not hold, the least recently used product gives
// way once more than the limit are held (equal stamps: the lowest code id).
//
// No lock of its own: the owning store's lock guards every call.
#pragma once

#include "win/WinTypes.h"

#include <cstddef>
#include <memory>
#include <unordered_map>

template <class Entry>
class CCodeCache
{
public:
    explicit CCodeCache(size_t maxCodes) : m_nMaxCodes(maxCodes) {}

    Entry* Find(DWORD codeId) const
    {
        auto it = m_entries.find(codeId);
        return it == m_entries.end() ? nullptr : it->second.get();
    }

    // The product's entry; a new one, after the eviction, when it has none.
    Entry& Obtain(DWORD codeId)
    {
        if (Entry* e = Find(codeId)) return *e;
        EvictOldest();
        return *(m_entries[codeId] = std::make_unique<Entry>());
    }

    // The product's entry, made without an eviction when it has none (added
    // tells which); for the quote merges, whose products a page brought.
    Entry& FindOrAdd(DWORD codeId, bool& added)
    {
        auto& slot = m_entries[codeId];
        added = !slot;
        if (added) slot = std::make_unique<Entry>();
        return *slot;
    }

    // Drops the least recently used entry when more than the limit are held.
    void EvictOldest()
    {
        if (m_entries.size() <= m_nMaxCodes) return;
        auto victim = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            const auto a = it->second->nAccess, v = victim->second->nAccess;
            if (a < v || (a == v && it->first < victim->first)) victim = it;
        }
        m_entries.erase(victim);
    }

    void Erase(DWORD codeId) { m_entries.erase(codeId); }

    // Drops every entry for which drop(code id, entry) is true.
    template <class Pred>
    void EraseIf(Pred drop)
    {
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (drop(it->first, *it->second))
                it = m_entries.erase(it);
            else
                ++it;
        }
    }

    void Clear() { m_entries.clear(); }
    size_t Size() const { return m_entries.size(); }

private:
    size_t m_nMaxCodes;
    // Hashed: every quote finds its product in three of these.
    std::unordered_map<DWORD, std::unique_ptr<Entry>> m_entries;
};
