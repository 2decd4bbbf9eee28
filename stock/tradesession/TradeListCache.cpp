/*
 * Saves the symbol and trade-time lists as checksummed blobs, marked with list id, version and
 * group, and reads them back at a later login. OnListVersion drives the work: it notes the
 * announced versions, tries the cache, and for a list not taken from there either saves the pages
 * already complete or requests the rest. Trade times are read from the cache only if the symbols
 * came from it in the same call. Both save methods take their bytes from the shared page commands
 * and their id and version from m_listVersion, so OnListVersion has to run before them.
 */
#include "tradesession/TradeListCache.h"

#include "core/Crc32.h"
#include "core/Log.h"
#include "tradesession/TradeData.h"
#include "platform/ClientStore.h"
#include "platform/SessionCommands.h"
#include "platform/TradeProtocol.h"
#include "platform/ZqConSession.h"

#include <zlib.h>

using tradeproto::ListBlobField;

namespace {

// Upper limit in bytes for an unpacked list. If the data needs more room, uncompress fails and
// LoadList reports a miss.
constexpr uLong kCacheUncompressMax = 1024000;

void SaveList(int kind, const std::vector<uint8_t>& buf, WORD listId, uint64_t version, int groupId,
              const char16_t* what)
{
    // The field at offset 50 is used as the list's length in bytes. Zero means there is nothing to
    // save, and a length beyond the buffer would make the checksum and compression read past its
    // end: 5000 in a buffer of 4096 bytes saves nothing.
    const uint32_t total = ListBlobField(buf.data(), buf.size(), 50);
    if (total == 0 || total > buf.size()) return;
    tagTradeInfoDB rec;
    rec.nKind = kind;
    // The checksum covers the unpacked bytes, so LoadList can compare it only after uncompressing.
    rec.uCrc = Crc32(buf.data(), static_cast<int>(total));
    std::vector<uint8_t> packed(total);
    // Goes in as the capacity of packed and comes back as the packed size. The capacity equals the
    // input length, so compress fails if the result would be larger than the input.
    uLongf packedLen = total;
    if (compress(packed.data(), &packedLen, buf.data(), total) == Z_OK) {
        rec.wCompressed = 1;
        // The record only borrows this memory; packed and buf both outlive the save call below.
        rec.pData = packed.data();
        rec.uDataLen = static_cast<uint32_t>(packedLen);
    } else {
        rec.wCompressed = 0;
        rec.pData = const_cast<uint8_t*>(buf.data());
        rec.uDataLen = total;
    }
    rec.wListId = listId;
    rec.uVersion = version;
    rec.uGroupId = static_cast<uint32_t>(groupId);
    CClientStore::GetInstance()->SaveTradeInfoBlobInfo1(&rec);
    WriteLog(3, what, ListBlobField(buf.data(), buf.size(), 62),
             static_cast<int>(ListBlobField(buf.data(), buf.size(), 58)));
}

// Loads, uncompresses and checks a cached list; empty on any failure.
std::vector<uint8_t> LoadList(int kind, WORD listId, uint64_t version, int groupId)
{
    tagTradeInfoDB rec;
    rec.nKind = kind;
    rec.uGroupId = static_cast<uint32_t>(groupId);
    CClientStore* cs = CClientStore::GetInstance();
    // The first load has no buffer set and serves to learn the id, version and size. The lookup
    // goes by kind and group, so a record of another list id or version can turn up here and
    // counts as a miss.
    if (!cs->LoadTradeInfoBlobInfo1(&rec) || rec.wListId != listId || rec.uVersion != version || rec.uDataLen == 0)
        return {};
    std::vector<uint8_t> packed(rec.uDataLen);
    rec.pData = packed.data();
    // The second load has a buffer of exactly the size that the first one reported.
    if (!cs->LoadTradeInfoBlobInfo1(&rec)) return {};
    std::vector<uint8_t> out(kCacheUncompressMax);
    // In and out value: the capacity before the call, the real size after it. The resize below
    // cuts the buffer to that size, so the checksum does not run over the unused rest.
    uLongf outLen = kCacheUncompressMax;
    if (uncompress(out.data(), &outLen, packed.data(), rec.uDataLen) != Z_OK) return {};
    out.resize(outLen);
    if (Crc32(out.data(), static_cast<int>(out.size())) != rec.uCrc) return {};
    return out;
}

} // namespace

void LogSymbol(int level, const char16_t* head, const RAVN5_DATA_SYMBOL& s)
{
    // LargePipsRatio takes precedence; PipsRatio is logged when it is 0.
    const DWORD pips = s.LargePipsRatio ? s.LargePipsRatio : s.PipsRatio;
    WriteLog(
        level,
        u"%s , CompanyId=%d, id = %u ,ContractSize =%d, Groupid = %u, Name = %s,Source = %s, Enable = %d ,Digits = %d ,"
        u"PipsRatio = %d, Tradable = %d, Contract = %u, MlVolume = %.2f, uRange_ = %u, DipName = %s, StopLevel = %u, "
        u"MaxStopL = %u, type = %d, uTradeState = %d,starttime=%lld, endtime=%lld , strBaseCurrency_=%s, "
        u"strProfitCurrency_=%s.",
        CString(head), s.CompanyId, s.id, s.Contract, s.Groupid, s.Name, s.Source, s.Enable, s.Digits, pips,
        s.uTradeState, s.Contract, s.MlVolume, s.uRange_, s.DipName, s.StopLevel, s.MaxStopL, s.type, s.uTradeState,
        s.starttime, s.endtime, s.strBaseCurrency_, s.strProfitCurrency_);
}

void LogTradeTime(int level, const char16_t* head, const RAVN5_TRADETIME_INFO& t)
{
    WriteLog(level, u"%s SymbolID = %u, Enable = %d, DayOfWeek = %u, StartTime = %u, EndTime = %u, Holiday = %d",
             CString(head), t.SymbolID, t.Enable, t.DayOfWeek, t.StartTime, t.EndTime, t.Holiday);
}

void CTradeListCache::SaveSymbolList(int groupId)
{
    // Kind 0 marks symbol lists and kind 1 trade times; OnListVersion loads with the same numbers,
    // so they must change together.
    SaveList(0, ravn5::CGroupSymbolListAckCmd::Shared().m_pList, m_listVersion.SymbolListId,
             m_listVersion.SymbolListVersion, groupId, u"SaveSymbolList , total = %u, count = %d.");
}

void CTradeListCache::SaveTradeTimeList(int groupId)
{
    SaveList(1, ravn5::CGroupTradeTimeListAckCmd::Shared().m_pList, m_listVersion.TradeTimeListId,
             m_listVersion.TradeTimeListVersion, groupId, u"SaveTradeTimeList , total = %u, count = %d.");
}

void CTradeListCache::OnListVersion(const RAVN5_GROUP_LIST_VERSION_ITEM& version, CZqConSession* session, int groupId)
{
    CTradeData* store = CTradeData::GetInstance();
    // Stored before anything else because the save methods called further down stamp their records
    // with it.
    m_listVersion = version;
    WriteLog(1, u"CMD_GROUP_LIST_VERSION , symbol id = %u, ver=%I64u, time id = %u, ver=%I64u.", version.SymbolListId,
             version.SymbolListVersion, version.TradeTimeListId, version.TradeTimeListVersion);
    m_bListVersionKnown = 1;
    int needSymbols = 1;
    auto& symShared = ravn5::CGroupSymbolListAckCmd::Shared();
    // If the pages were complete before the version arrived, the cache is skipped and needSymbols
    // stays 1, which leads to the save below.
    if (!m_bSymbolListComplete) {
        std::vector<uint8_t> buf = LoadList(0, version.SymbolListId, version.SymbolListVersion, groupId);
        ravn5::CGroupSymbolListAckCmd decoder(0);
        std::vector<RAVN5_DATA_SYMBOL> list;
        // A cached list that decodes to nothing is not used: the pages are
        // requested instead, so the login never waits for a list that will
        // not come.
        if (!buf.empty() && decoder.DecodeEx(buf.data(), buf.size()) && decoder.GetList(list) && !list.empty()) {
            needSymbols = 0;
            WriteLog(5, u"read SYMBOL_LIST list size = %d", static_cast<int>(list.size()));
            for (const auto& s : list) LogSymbol(1, u"read SYMBOL_LIST", s);
            m_loadAllSymbol(list, true);
        }
    }
    WriteLog(1, u"GroupListVer: Symbol Need request Finish = %d, offset = %d, bNeedReq = %d, uID(%d),goupid(%d)",
             m_bSymbolListComplete, symShared.m_uOffset, needSymbols, store->GetGroupID(), groupId);
    // Three outcomes: a cache hit does nothing more, a complete list is saved, and an incomplete
    // one is requested from the offset already reached, so pages received earlier are not asked
    // for again. The session must not be null when a request is due.
    if (needSymbols) {
        if (m_bSymbolListComplete)
            SaveSymbolList(groupId);
        else
            session->GetGroupSymbolList(0, static_cast<DWORD>(groupId), symShared.m_uOffset);
    }
    int needTimes = 1;
    auto& ttShared = ravn5::CGroupTradeTimeListAckCmd::Shared();
    // After a symbol miss the trade times are not looked up in the cache, even if a matching
    // record exists; needTimes stays 1 and they are requested or, if complete, saved.
    if (!needSymbols && !m_bTradeTimeListComplete) {
        std::vector<uint8_t> buf = LoadList(1, version.TradeTimeListId, version.TradeTimeListVersion, groupId);
        ravn5::CGroupTradeTimeListAckCmd decoder(0);
        std::vector<RAVN5_TRADETIME_INFO> list;
        if (!buf.empty() && decoder.DecodeEx(buf.data(), buf.size()) && decoder.GetList(list) && !list.empty()) {
            needTimes = 0;
            WriteLog(3, u"read TRADETIME list size = %d", static_cast<int>(list.size()));
            for (const auto& t : list) {
                // Entries are merged one by one; nothing here removes trade times that the store
                // already holds but the list lacks.
                store->AddOrUpdateTradeTime(&t);
                LogTradeTime(1, u"read TRADETIME", t);
            }
        }
    }
    // A groupId of 0 or less falls back to the store's group for the log line and the page
    // request. With groupId 0 and store group 7, the pages of group 7 are requested, while the
    // cache record keeps groupId as passed, the key that LoadList used.
    const int group = groupId > 0 ? groupId : static_cast<int>(store->GetGroupID());
    WriteLog(1, u"GroupListVer: tradetime Need request Finish = %d, offset = %d, bNeedReq = %d, uID(%d),goupid(%d)",
             m_bTradeTimeListComplete, ttShared.m_uOffset, needTimes, store->GetGroupID(), group);
    if (needTimes) {
        if (m_bTradeTimeListComplete)
            SaveTradeTimeList(groupId);
        else
            session->GetGroupTradeTimeList(0, static_cast<DWORD>(group), ttShared.m_uOffset);
    }
}
