// The session library's received commands and the store interface through
// which the library hands them (and a few session values) to the program.
//
// The library calls the store on its own threads; the program takes the
// commands out on the GUI thread. A command in the queue belongs to the queue,
// a popped one to whoever popped it (and is freed through its virtual
// destructor when that owner lets it go).
#pragma once

#include "win/CString.h"
#include "win/WinTypes.h"
#include "platform/TradeProtocol.h"
#include "platform/TradeRecords.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ravn5 {

// Base of every command object the library queues. The concrete command
// classes (one per command id, with their payload getters) belong to the
// session library.
class CCmdBase
{
public:
    CCmdBase() = default;
    CCmdBase(WORD cmdId, DWORD seq) : m_wCmdId(cmdId), m_uSeq(seq) {}
    virtual ~CCmdBase() = default;
    CCmdBase(const CCmdBase&) = delete;
    CCmdBase& operator=(const CCmdBase&) = delete;

    // The 16-bit protocol command id.
    WORD GetCmdId() const { return m_wCmdId; }
    // The request number echoed from the request that caused this reply ("seq").
    DWORD GetSeq() const { return m_uSeq; }

protected:
    WORD m_wCmdId = 0;
    DWORD m_uSeq = 0;
};

// ---- the concrete commands of the session library --------------------------
// One class per kind of payload; the id tells which command of that kind it is.

// 0x1309: the login information.
class CUserLoginInfoAckCmd : public CCmdBase
{
public:
    CUserLoginInfoAckCmd(WORD id, DWORD seq, RAVN5_USERLOGININFO info) : CCmdBase(id, seq), m_info(std::move(info)) {}
    const RAVN5_USERLOGININFO& GetInfo() const { return m_info; }

private:
    RAVN5_USERLOGININFO m_info;
};

// A command carrying one record (symbol, group, account, order, deal,
// position, holiday, trade time, margin level, list versions).
template <class R>
class CRecordAckCmd : public CCmdBase
{
public:
    CRecordAckCmd(WORD id, DWORD seq, R rec) : CCmdBase(id, seq), m_rec(std::move(rec)) {}
    const R& GetInfo() const { return m_rec; }
    const R& GetSymbolInfo() const { return m_rec; }
    const R& GetGroupInfo() const { return m_rec; }
    const R& GetOrderInfo() const { return m_rec; }
    const R& GetDealInfo() const { return m_rec; }
    const R& GetPosInfo() const { return m_rec; }
    const R& GetSymbolMarginLevel() const { return m_rec; }
    const R& GetListVersionInfo() const { return m_rec; }

private:
    R m_rec;
};

using CSymbolAckCmd = CRecordAckCmd<RAVN5_DATA_SYMBOL>;
using CGroupAckCmd = CRecordAckCmd<RAVN5_GROUP_INFO>;
using CAccountAckCmd = CRecordAckCmd<RAVN5_ACCOUNT_INFO>;
using COrderAckCmd = CRecordAckCmd<RAVN5_DATA_ORDER>;
using CDealAckCmd = CRecordAckCmd<RAVN5_DATA_DEAL>;
using CPosAckCmd = CRecordAckCmd<_st_Data2_Pos>;
using CHolidayAckCmd = CRecordAckCmd<RAVN5_HOLIDAY_INFO>;
using CTradeTimeAckCmd = CRecordAckCmd<RAVN5_TRADETIME_INFO>;
using CMarginLevelAckCmd = CRecordAckCmd<RAVN5_SYMBOL_MARGIN_LEVEL>;
using CGroupListVersionAckCmd = CRecordAckCmd<RAVN5_GROUP_LIST_VERSION_ITEM>;

// A paged list reply (orders, positions, today's deals, margin levels,
// holidays, trade times, accounts). `extra` is the deal list's total or the
// echoed value of the batch margin update.
template <class R>
class CListAckCmd : public CCmdBase
{
public:
    CListAckCmd(WORD id, DWORD seq, DWORD finished, DWORD offset, DWORD extra, std::vector<R> list)
        : CCmdBase(id, seq), m_finished(finished), m_offset(offset), m_extra(extra), m_list(std::move(list))
    {}
    bool IsFinish() const { return m_finished != 0; }
    DWORD GetOffset() const { return m_offset; }
    DWORD GetExtra() const { return m_extra; }
    const std::vector<R>& GetList() const { return m_list; }
    const std::vector<R>& GetPosList() const { return m_list; }

private:
    DWORD m_finished, m_offset, m_extra;
    std::vector<R> m_list;
};

using COrderListAckCmd = CListAckCmd<RAVN5_DATA_ORDER>;
using CPosListAckCmd = CListAckCmd<_st_Data2_Pos>;
using CDealTodayListAckCmd = CListAckCmd<RAVN5_DATA_DEAL>;
using CSymbolListMarginLevelAckCmd = CListAckCmd<RAVN5_SYMBOL_MARGIN_LEVEL>;
using CHolidayListAckCmd = CListAckCmd<RAVN5_HOLIDAY_INFO>;
using CTradeTimeListAckCmd = CListAckCmd<RAVN5_TRADETIME_INFO>;
using CUserAccountListAckCmd = CListAckCmd<RAVN5_ACCOUNT_INFO>;

// Commands with a few plain values: delete ids, server time, logouts,
// forced logout, settlement, company.
class CValueAckCmd : public CCmdBase
{
public:
    CValueAckCmd(WORD id, DWORD seq, DWORD v1, DWORD v2, int64_t time, std::string comment)
        : CCmdBase(id, seq), m_v1(v1), m_v2(v2), m_time(time), m_comment(std::move(comment))
    {}
    DWORD GetDeleteID() const { return m_v1; }
    DWORD GetValue1() const { return m_v1; }
    DWORD GetValue2() const { return m_v2; }
    int64_t GetTime() const { return m_time; }
    const std::string& GetComment() const { return m_comment; }

private:
    DWORD m_v1, m_v2;
    int64_t m_time;
    std::string m_comment;
};

// 0x4001: the answer to a trade request.
class CSimpleResponseCmd : public CCmdBase
{
public:
    CSimpleResponseCmd(WORD id, DWORD seq, WORD cmd, DWORD rid, DWORD ret, std::string comment, DWORD msgId)
        : CCmdBase(id, seq), m_cmd(cmd), m_id(rid), m_ret(ret), m_comment(std::move(comment)), m_msgId(msgId)
    {}
    WORD GetCmd() const { return m_cmd; }
    DWORD GetId() const { return m_id; }
    DWORD GetRet() const { return m_ret; }
    const std::string& GetComment() const { return m_comment; }
    DWORD GetMsgId() const { return m_msgId; }

private:
    WORD m_cmd;
    DWORD m_id, m_ret;
    std::string m_comment;
    DWORD m_msgId;
};

// 0x1709: a cancelled order.
class COrderCancelAckCmd : public CCmdBase
{
public:
    COrderCancelAckCmd(WORD id, DWORD seq, DWORD account, DWORD orderId, BYTE ret, DWORD reqNo, RAVN5_DATA_ORDER order)
        : CCmdBase(id, seq), m_account(account), m_orderId(orderId), m_ret(ret), m_reqNo(reqNo),
          m_order(std::move(order))
    {}
    DWORD GetAccountId() const { return m_account; }
    DWORD GetOrderId() const { return m_orderId; }
    BYTE GetRet() const { return m_ret; }
    DWORD GetRequestNo() const { return m_reqNo; }
    const RAVN5_DATA_ORDER& GetOrderInfo() const { return m_order; }

private:
    DWORD m_account, m_orderId;
    BYTE m_ret;
    DWORD m_reqNo;
    RAVN5_DATA_ORDER m_order;
};

// The shared page buffer of one group list (symbols or trade times): the
// pages of the list are gathered here in order, on the GUI thread, by Depack.
struct tagSharedListBuffer
{
    std::vector<uint8_t> m_pList; // the whole list as received so far
    DWORD m_uOffset = 0; // where the next page starts
    DWORD m_uRevSize = 0; // bytes received
    DWORD m_uAllSize = 0; // items of the whole list (from the list head)
    void Free()
    {
        m_pList.clear();
        m_pList.shrink_to_fit();
        m_uOffset = m_uRevSize = m_uAllSize = 0;
    }
};

// A page of a group list (0x1208 symbols, 0x120C trade times); also the
// decoder of a cached list (built with 0, then DecodeEx).
template <class R, int Kind>
class CGroupListAckCmd : public CCmdBase
{
public:
    explicit CGroupListAckCmd(int) : CCmdBase(0, 0) {}
    CGroupListAckCmd(WORD id, DWORD seq, DWORD finished, DWORD offset, DWORD getAll, std::vector<uint8_t> bytes)
        : CCmdBase(id, seq), m_finished(finished), m_offset(offset), m_getAll(getAll), m_bytes(std::move(bytes))
    {}

    static tagSharedListBuffer& Shared()
    {
        static tagSharedListBuffer s;
        return s;
    }

    // Appends the page to the shared buffer. False, and nothing appended, when
    // the page does not continue the bytes received so far or overruns the
    // list's announced length.
    bool Depack();
    // Decodes a complete list buffer (a cached copy) into this command.
    bool DecodeEx(const uint8_t* data, size_t size);
    // The items received so far (the shared buffer; after DecodeEx, the
    // decoded buffer). False when the bytes are malformed.
    bool GetList(std::vector<R>& out) const;

    DWORD IsFinished() const { return m_finished; }
    DWORD GetOffset() const { return m_offset; }
    DWORD GetAll() const { return m_getAll; }

private:
    DWORD m_finished = 0, m_offset = 0, m_getAll = 0;
    std::vector<uint8_t> m_bytes;
    std::vector<R> m_decoded;
    bool m_bDecoded = false;
};

using CGroupSymbolListAckCmd = CGroupListAckCmd<RAVN5_DATA_SYMBOL, 0>;
using CGroupTradeTimeListAckCmd = CGroupListAckCmd<RAVN5_TRADETIME_INFO, 1>;

// Defined in the session library for the two record kinds.
bool DecodeSymbolListBlob(const uint8_t* data, size_t size, bool complete, std::vector<RAVN5_DATA_SYMBOL>& out);
bool DecodeTradeTimeListBlob(const uint8_t* data, size_t size, bool complete, std::vector<RAVN5_TRADETIME_INFO>& out);

template <class R, int Kind>
bool CGroupListAckCmd<R, Kind>::Depack()
{
    tagSharedListBuffer& s = Shared();
    if (m_getAll > tradeproto::kMaxListBlob || m_offset < m_bytes.size()) return false;
    const DWORD start = m_offset - static_cast<DWORD>(m_bytes.size());
    if (start != s.m_uRevSize || start + m_bytes.size() > m_getAll) return false;
    s.m_pList.insert(s.m_pList.end(), m_bytes.begin(), m_bytes.end());
    s.m_uRevSize = static_cast<DWORD>(s.m_pList.size());
    s.m_uOffset = m_offset;
    if (s.m_pList.size() >= tradeproto::kListTotalAt + 4)
        s.m_uAllSize = tradeproto::ListBlobField(s.m_pList.data(), s.m_pList.size(), tradeproto::kListTotalAt);
    return true;
}

template <class R, int Kind>
bool CGroupListAckCmd<R, Kind>::DecodeEx(const uint8_t* data, size_t size)
{
    bool ok;
    if constexpr (Kind == 0)
        ok = DecodeSymbolListBlob(data, size, true, m_decoded);
    else
        ok = DecodeTradeTimeListBlob(data, size, true, m_decoded);
    m_bDecoded = ok;
    return ok;
}

template <class R, int Kind>
bool CGroupListAckCmd<R, Kind>::GetList(std::vector<R>& out) const
{
    if (m_bDecoded) {
        out = m_decoded;
        return true;
    }
    const tagSharedListBuffer& s = Shared();
    if constexpr (Kind == 0)
        return DecodeSymbolListBlob(s.m_pList.data(), s.m_pList.size(), false, out);
    else
        return DecodeTradeTimeListBlob(s.m_pList.data(), s.m_pList.size(), false, out);
}

} // namespace ravn5

// What the session library calls on the trade data store. The operations keep
// the library's slot order; ownership of a command passes with the pointer.
class CTradeDataBase
{
public:
    CTradeDataBase() = default;
    CTradeDataBase(const CTradeDataBase&) = delete;
    CTradeDataBase& operator=(const CTradeDataBase&) = delete;

    virtual void PushCommand(std::unique_ptr<ravn5::CCmdBase> cmd) = 0; // slot 0
    virtual std::unique_ptr<ravn5::CCmdBase> PopCommand() = 0; // slot 1
    virtual void SetSessionString1(const CString& s) = 0; // slot 2
    virtual void SetSessionString3(const CString& s) = 0; // slot 3
    virtual void SetSessionString4(const CString& s) = 0; // slot 4
    virtual void SetSessionString5(const CString& s) = 0; // slot 5
    virtual void OnSessionValue(DWORD value) = 0; // slot 6
    virtual void SetSessionInt(LONG value) = 0; // slot 7
    virtual void SetSessionTime(int64_t value) = 0; // slot 8
    virtual ~CTradeDataBase() = default; // slot 9
    virtual bool ResetAccount() = 0; // slot 10
    virtual void ClearLists() = 0; // slot 11
    virtual void SetSessionString6(const CString& s) = 0; // slot 12
    virtual void SetSessionFlag1(BYTE flag) = 0; // slot 13
    virtual void SetSessionFlag2(BYTE flag) = 0; // slot 14
};
