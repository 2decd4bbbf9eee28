/*
 * Keeps one buy/sell record per code id under a lock, merging the halves as they arrive and
 * announcing each stored push to the observers.
 */
#include "core/BuySellData.h"

#include <cstring>
#include <new>

bool CBuySellData::SaveBuySell(DWORD codeId, const tagBuySellPush& in)
{
    CMyAutoLock guard(&m_lock);
    auto& slot = m_records[codeId];
    if (!slot) {
        slot.reset(new (std::nothrow) tagBuySellRecord{});
        if (!slot) {
            // The empty slot must go, because GetBuySell dereferences whatever pointer it finds.
            m_records.erase(codeId);
            return false;
        }
    }
    if (in.flags & BUYSELL_FIRST) {
        slot->first = in.first;
        // Flags accumulate, so a record keeps its first half when a later push brings the second
        // alone.
        slot->flags |= BUYSELL_FIRST;
    }
    if (in.flags & BUYSELL_SECOND) {
        slot->second = in.second;
        slot->flags |= BUYSELL_SECOND;
    }
    NotifyObservers(DC_BUYSELL, static_cast<LPARAM>(codeId));
    return true;
}

bool CBuySellData::GetBuySell(DWORD codeId, tagBuySellRecord& out)
{
    CMyAutoLock guard(&m_lock);
    auto it = m_records.find(codeId);
    if (it == m_records.end()) return false;
    out = *it->second;
    return true;
}

void CBuySellData::Clear()
{
    CMyAutoLock guard(&m_lock);
    m_records.clear();
}
