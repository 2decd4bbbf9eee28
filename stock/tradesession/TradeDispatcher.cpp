// The protocol command dispatcher (message 0x5C7), the minimal login hand-
// over it drives, and the symbol and trade-time list cache.
#include "tradesession/GoldTraderDlg.h"

#include "core/Crc32.h"
#include "core/Log.h"
#include "tradesession/ProductGroup.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeEnvironment.h"
#include "tradesession/TradeStartParam.h"
#include "platform/ClientStore.h"
#include "platform/TradeProtocol.h"

#include <zlib.h>

#include <memory>
#include <vector>

using namespace tradeproto;

namespace {

constexpr uLong kCacheUncompressMax = 1024000;

void LogSymbol(int level, const char16_t* head, const RAVN5_DATA_SYMBOL& s)
{
    const DWORD pips = s.LargePipsRatio ? s.LargePipsRatio : s.PipsRatio;
    WriteLog(level,
             u"%s , CompanyId=%d, id = %u ,ContractSize =%d, Groupid = %u, Name = %s,Source = %s, Enable = %d ,Digits = %d ,"
             u"PipsRatio = %d, Tradable = %d, Contract = %u, MlVolume = %.2f, uRange_ = %u, DipName = %s, StopLevel = %u, "
             u"MaxStopL = %u, type = %d, uTradeState = %d,starttime=%lld, endtime=%lld , strBaseCurrency_=%s, "
             u"strProfitCurrency_=%s.",
             CString(head), s.CompanyId, s.id, s.Contract, s.Groupid, s.Name, s.Source, s.Enable, s.Digits, pips,
             s.uTradeState, s.Contract, s.MlVolume, s.uRange_, s.DipName, s.StopLevel, s.MaxStopL, s.type,
             s.uTradeState, s.starttime, s.endtime, s.strBaseCurrency_, s.strProfitCurrency_);
}

void LogTradeTime(int level, const char16_t* head, const RAVN5_TRADETIME_INFO& t)
{
    WriteLog(level, u"%s SymbolID = %u, Enable = %d, DayOfWeek = %u, StartTime = %u, EndTime = %u, Holiday = %d",
             CString(head), t.SymbolID, t.Enable, t.DayOfWeek, t.StartTime, t.EndTime, t.Holiday);
}

} // namespace

// ---------------------------------------------------------------------------
// login information and the lists it leads to

void CGoldTraderDlg::OnLoginInfo(const RAVN5_USERLOGININFO& info, BYTE ret)
{
    if (ret != 0) return;
    CTradeData* store = CTradeData::GetInstance();
    m_nAccountId = info.Account.AccID;
    m_nGroupId = static_cast<int>(info.Account.GroupID);
    m_strToken = CString(info.token);
    m_loginUser = info.User;
    store->SetUser(info.User);
    store->SetCurrentAccount(info.Account);
    m_bAutoReconnect = 1;
    StartTimer(TIMER_AFTER_LOGIN, 3000);
}

// Takes the symbol list into the store; once the list is complete the
// account's orders, positions and today's deals are requested, once per login.
void CGoldTraderDlg::LoadAllSymbol(const std::vector<RAVN5_DATA_SYMBOL>& list, bool finished)
{
    CTradeData* store = CTradeData::GetInstance();
    for (const RAVN5_DATA_SYMBOL& s : list)
        if (s.Groupid == static_cast<DWORD>(m_nGroupId) || m_nGroupId < 0) store->AddProductFromSymbol(s);
    if (!finished || m_bAllListsRequested || !m_pSession) return;
    // Also for an empty list: the login must go on to the account's lists.
    m_bAllListsRequested = true;
    m_pSession->GetOrderList(0, m_nAccountId, 0);
    m_pSession->GetPositionList(0, m_nAccountId, 0);
    m_pSession->GetDealTodayList(m_nAccountId, 0);
}

// The orders and positions are in: the hand-over to the main window, and the
// server clocks start (server time every 30 s, trade clock every 500 ms).
void CGoldTraderDlg::OnAccountListsLoaded()
{
    StartTimer(TIMER_SERVER_TIME, 30000);
    StartTimer(TIMER_TRADE_CLOCK, 500);
    m_pHooks->ShowMainWindow();
    // The hand-over connects the message session the first time.
    ConnectMsgSession();
}

// ---------------------------------------------------------------------------
// the dispatcher

LRESULT CGoldTraderDlg::OnTradeCommand(WPARAM, LPARAM)
{
    using namespace ravn5;
    for (;;) {
        CTradeData* store = CTradeData::GetInstance();
        std::unique_ptr<CCmdBase> cmd = store->PopCommand();
        if (!cmd) break;
        ++m_nCommandsHandled;
        const WORD id = cmd->GetCmdId();
        const DWORD seq = cmd->GetSeq();
        switch (id) {
        case kCmdKeepalive:
            OnKeepaliveAnswer(0, 0);
            break;
        case kCmdSettlement: {
            auto& c = static_cast<CValueAckCmd&>(*cmd);
            WriteLog(3, u"CMD_SERVER_NOTIFY_SETTLEMENT id(0x%x),weekend=%d,time=%lld.", id, c.GetValue1(), c.GetTime());
            m_pHooks->ClearTradePanes();
            break;
        }
        case kCmdServerTime: {
            auto& c = static_cast<CValueAckCmd&>(*cmd);
            WriteLog(3, u"CMD_SERVER_GET_TIME(0x%x) , time = %lld . ", id, c.GetTime());
            store->m_nLastServerTime = c.GetTime();
            if (!store->m_nFirstServerTime) store->m_nFirstServerTime = c.GetTime();
            store->SetSessionTime(c.GetTime());
            break;
        }
        case kCmdSymbolAdd:
        case kCmdSymbolUpdate: {
            const RAVN5_DATA_SYMBOL& s = static_cast<CSymbolAckCmd&>(*cmd).GetSymbolInfo();
            LogSymbol(1, id == kCmdSymbolAdd ? u"CMD_SYMBOL_ADD" : u"CMD_SYMBOL_UPDATE", s);
            if (s.Groupid == static_cast<DWORD>(m_nGroupId)) store->AddProductFromSymbol(s);
            store->NotifyObservers(0, id == kCmdSymbolAdd ? TC_SYMBOL_ADD : TC_SYMBOL_UPDATE, s.id);
            break;
        }
        case kCmdSymbolDelete: {
            const DWORD del = static_cast<CValueAckCmd&>(*cmd).GetDeleteID();
            WriteLog(1, u"CMD_SYMBOL_DELETE , id = %u.", del);
            store->DeleteProductBySymbolId(del);
            store->NotifyObservers(0, TC_SYMBOL_DELETE, 0);
            break;
        }
        case kCmdGroupAdd:
        case kCmdGroupUpdate:
        case kCmdGroupGet: {
            const RAVN5_GROUP_INFO& g = static_cast<CGroupAckCmd&>(*cmd).GetGroupInfo();
            WriteLog(id == kCmdGroupUpdate ? 1 : 3,
                     u"CMD_GROUP(0x%x) , id = %u , Name = %s, Currency = %s, Company = %s, CreateUserID = %d.", id, g.id,
                     g.Name, g.Currency, g.Company, g.CreateUserID);
            if (id == kCmdGroupGet || (id == kCmdGroupUpdate && g.id == store->GetGroupID())) {
                store->SetGroup(g);
                if (id == kCmdGroupGet) SetGroupReceived(true);
                else store->NotifyObservers(0, TC_ACCOUNT_GROUP, 0);
            }
            break;
        }
        case kCmdGroupSymbolList: {
            auto& c = static_cast<CGroupSymbolListAckCmd&>(*cmd);
            if (!c.Depack()) {
                WriteLog(1, u"CMD_GROUP_SYMBOL_LIST page dropped, offset=%u", c.GetOffset());
                break;
            }
            const auto& shared = CGroupSymbolListAckCmd::Shared();
            m_bSymbolListComplete = c.IsFinished() ? 1 : 0;
            if (c.IsFinished() && c.GetAll() != shared.m_uRevSize) {
                WriteLog(1, u"CMD_GROUP_SYMBOL_LIST error rev Offset=%d,GetAll=%d！.", c.GetOffset(), c.GetAll());
                m_bSymbolListComplete = 0;
            }
            if (m_bListVersionKnown) {
                if (m_bSymbolListComplete) SaveSymbolList();
                else if (!c.IsFinished()) m_pSession->GetGroupSymbolList(0, store->GetGroupID(), c.GetOffset());
            }
            std::vector<RAVN5_DATA_SYMBOL> list;
            if (!c.GetList(list)) break;
            for (const auto& s : list) LogSymbol(3, u"CMD_GROUP_SYMBOL_LIST", s);
            // A finished list with a wrong byte count is not complete.
            LoadAllSymbol(list, m_bSymbolListComplete != 0);
            break;
        }
        case kCmdGroupTradeTimeList: {
            auto& c = static_cast<CGroupTradeTimeListAckCmd&>(*cmd);
            WriteLog(1, u"CMD_GROUP_TRADETIME_LIST count(%d),offset=%d,finished=%d", 0, c.GetOffset(), c.IsFinished());
            if (!c.Depack()) break;
            const auto& shared = CGroupTradeTimeListAckCmd::Shared();
            m_bTradeTimeListComplete = c.IsFinished() ? 1 : 0;
            if (c.IsFinished() && c.GetAll() != shared.m_uRevSize) {
                WriteLog(1, u"CMD_GROUP_TRADETIME_LIST error rev Offset=%d,GetAll=%d！.", c.GetOffset(), c.GetAll());
                m_bTradeTimeListComplete = 0;
            }
            if (m_bListVersionKnown) {
                if (m_bTradeTimeListComplete) SaveTradeTimeList();
                else if (!c.IsFinished()) {
                    WriteLog(1, u"GetGroupTradeTimeList uID(%d),goupid(%d)", store->GetGroupID(), m_nGroupId);
                    m_pSession->GetGroupTradeTimeList(0, static_cast<DWORD>(m_nGroupId), c.GetOffset());
                }
            }
            if (m_bTradeTimeListComplete) {
                std::vector<RAVN5_TRADETIME_INFO> list;
                if (!c.GetList(list)) break;
                for (const auto& t : list) {
                    LogTradeTime(1, u"TRADETIME", t);
                    store->AddOrUpdateTradeTime(&t);
                }
            }
            break;
        }
        case kCmdGroupListVersion:
            OnListVersion(static_cast<CGroupListVersionAckCmd&>(*cmd).GetListVersionInfo());
            break;
        case kCmdMarginLevelAdd:
            store->AddMarginLevel(static_cast<CMarginLevelAckCmd&>(*cmd).GetSymbolMarginLevel());
            break;
        case kCmdMarginLevelUpdate: {
            const auto& l = static_cast<CMarginLevelAckCmd&>(*cmd).GetSymbolMarginLevel();
            store->UpdateMarginLevel(l.uID, l);
            break;
        }
        case kCmdMarginLevelDelete:
            store->DeleteMarginLevel(static_cast<CValueAckCmd&>(*cmd).GetDeleteID());
            break;
        case kCmdMarginLevelList: {
            auto& c = static_cast<CSymbolListMarginLevelAckCmd&>(*cmd);
            store->AddMarginLevels(c.IsFinish(), c.GetList());
            if (!c.IsFinish()) m_pSession->GetMarginLevelList(0, store->GetGroupID(), c.GetOffset());
            break;
        }
        case kCmdMarginBatchUpdate: {
            auto& c = static_cast<CSymbolListMarginLevelAckCmd&>(*cmd);
            store->BatchUpdateMarginLevels(c.GetExtra(), 0, c.GetList());
            if (!c.IsFinish()) m_pSession->GetMarginLevelBatchUpdateList(0, c.GetExtra(), c.GetOffset());
            break;
        }
        case kCmdUserLogout:
        case kCmdUserLogout2: {
            auto& c = static_cast<CValueAckCmd&>(*cmd);
            WriteLog(1, id == kCmdUserLogout ? u"CMD_USER_LOGOUT , ret = %u, comment = %S."
                                             : u"CMD_USER_LOGOUT2 , ret = %u, comment = %S.",
                     c.GetValue1(), c.GetComment());
            break;
        }
        case kCmdUserLoginInfo: {
            m_bListVersionKnown = m_bSymbolListComplete = m_bTradeTimeListComplete = 0;
            CGroupSymbolListAckCmd::Shared().Free();
            CGroupTradeTimeListAckCmd::Shared().Free();
            CClientStore::GetInstance()->InitTradeInfo(EnvServerIni());
            const RAVN5_USERLOGININFO& info = static_cast<CUserLoginInfoAckCmd&>(*cmd).GetInfo();
            OnLoginInfo(info, info.ret);
            // The token is never written to the log.
            WriteLog(1, u"CMD_USER_LOGIN_INFO , ret = %u,id=%d, AccID = %u, GroupID = %u,comment=%S.", info.ret,
                     info.id, info.Account.AccID, info.Account.GroupID, info.comment);
            if (info.ret == 0) StartTimer(TIMER_DEVICE_REPORT, 10);
            break;
        }
        case kCmdUserAccountList: {
            auto& c = static_cast<CUserAccountListAckCmd&>(*cmd);
            for (const auto& a : c.GetList())
                WriteLog(3, u"CMD_USER_ACCOUNT_LIST(0x%x) , AccID = %u, UserID = %u , GroupID = %d,Status = %d ,"
                            u"Balance = %.5f ,Credit = %.2f,Margin = %.2f,Equity = %.5f.",
                         id, a.AccID, a.UserID, a.GroupID, a.Status, a.Balance, a.Credit, a.Margin, a.Equity);
            store->SetAccountList(c.GetList());
            break;
        }
        case kCmdForceLogout: {
            auto& c = static_cast<CValueAckCmd&>(*cmd);
            WriteLog(1, u"CMD_USER_FORCE_LOGOUT, UserID = %u, Reason = %u ", c.GetValue1(), c.GetValue2());
            if (g_bLoginSwitchingAccount) break;
            OnKickOut(0, c.GetValue2());
            m_pHooks->CloseTradePane();
            break;
        }
        case kCmdAccountUpdate:
        case kCmdAccountGet: {
            const RAVN5_ACCOUNT_INFO& a = static_cast<CAccountAckCmd&>(*cmd).GetInfo();
            WriteLog(3, u"CMD_ACCOUNT(0x%x) , Enable = %u, AccID = %u, UserID = %u , GroupID = %d,Status = %d ,"
                        u"Balance = %.5f ,Credit = %.2f,Margin = %.2f,Equity = %.5f.",
                     id, a.Enable, a.AccID, a.UserID, a.GroupID, a.Status, a.Balance, a.Credit, a.Margin, a.Equity);
            store->UpdateAccountInList(a);
            if (store->UpdateCurrentAccount(a)) {
                store->NotifyObservers(0, TC_ACCOUNT_GROUP, 0);
                if (id == kCmdAccountGet && a.Enable == 0) {
                    OnKickOut(0, 2);
                    m_pHooks->CloseTradePane();
                }
            }
            break;
        }
        case kCmdOrderAdd:
        case kCmdOrderUpdate: {
            const RAVN5_DATA_ORDER& o = static_cast<COrderAckCmd&>(*cmd).GetOrderInfo();
            WriteLog(3, u"CMD_ORDER(0x%x) , id = %u , dr = %d,Status = %d ,Symbol = %s ,price = %.5f,Comment = %s, "
                        u"Type = %u, seq = %d, pos = %d.",
                     id, o.id, o.dr, o.Status, o.Symbol, o.price, o.Comment, o.Type, seq, o.pos);
            if ((o.Type == kOrderLimit || o.Type == kOrderStop) && (o.Status == 1 || o.Status == 3))
                store->AddOrUpdateOrder(&o);
            else
                store->DeleteOrder(o.id);
            m_pHooks->OnOrderReply(id, o, seq);
            break;
        }
        case kCmdOrderDelete: {
            auto& c = static_cast<CValueAckCmd&>(*cmd);
            WriteLog(3, u"CMD_ORDER_DELETE(0x%x) , id = %u , AccountID = %d.", id, c.GetValue1(), c.GetValue2());
            break;
        }
        case kCmdOrderList: {
            auto& c = static_cast<COrderListAckCmd&>(*cmd);
            for (const auto& o : c.GetList()) {
                WriteLog(3, u"CMD_ORDER_LIST(0x%x) , id = %u , dr = %d,Status = %d ,Symbol = %s ,price = %.5f,"
                            u"Comment = %s, Type = %u.",
                         id, o.id, o.dr, o.Status, o.Symbol, o.price, o.Comment, o.Type);
                if ((o.Type == 2 || o.Type == 4) && (o.Status == 1 || o.Status == 3)) store->AddOrUpdateOrder(&o);
            }
            if (c.IsFinish()) {
                m_bOrdersComplete = 1;
                if (m_bPositionsComplete) OnAccountListsLoaded();
            } else {
                m_pSession->GetOrderList(0, store->GetCurrentAccount().AccID, c.GetOffset());
            }
            break;
        }
        case kCmdOrderCancel: {
            auto& c = static_cast<COrderCancelAckCmd&>(*cmd);
            WriteLog(3, u"CMD_ORDER_CANCEL(0x%x) , id = %u , AccountID = %d, Ret = %d, seq = %d.", id, c.GetOrderId(),
                     c.GetAccountId(), c.GetRet(), c.GetRequestNo());
            if (c.GetRet() == 0) store->DeleteOrder(c.GetOrderId());
            m_pHooks->OnOrderReply(id, c.GetOrderInfo(), c.GetRequestNo());
            break;
        }
        case kCmdDealAdd:
        case kCmdDealUpdate: {
            const RAVN5_DATA_DEAL& d = static_cast<CDealAckCmd&>(*cmd).GetDealInfo();
            WriteLog(3, u"CMD_DEAL(0x%x) , id = %u , posid = %u dr = %d,Status = %d, Reason = %d ,Symbol = %s ,"
                        u"price = %.5f,Comment = %s, ASrc = %.5f, ADst = %.5f, Profit = %.2f, Swap = %.2f, Commission = %.2f.",
                     id, d.id, d.posid, d.dr, d.Status, d.Reason, d.Symbol, d.price, d.Comment, d.ASrc, d.ADst, d.Profit,
                     d.Swap, d.Commission);
            const bool added = store->AddOrUpdateDeal(&d);
            if (id == kCmdDealAdd && added) {
                store->CurrentAccount().Balance = d.ADst;
                store->NotifyObservers(0, TC_ACCOUNT_GROUP, 0);
            }
            break;
        }
        case kCmdDealTodayList: {
            auto& c = static_cast<CDealTodayListAckCmd&>(*cmd);
            for (const auto& d : c.GetList()) store->AddOrUpdateDeal(&d);
            store->m_nDealListTotal = c.GetExtra();
            WriteLog(3, u"CMD_DEAL_TODAY_LIST(0x%x) size(%d) uTotal(%d)", id, static_cast<int>(c.GetList().size()),
                     c.GetExtra());
            if (c.IsFinish()) m_bDealsComplete = 1;
            else m_pSession->GetDealTodayList(store->GetCurrentAccount().AccID, c.GetOffset());
            break;
        }
        case kCmdPositionAdd: {
            const _st_Data2_Pos& p = static_cast<CPosAckCmd&>(*cmd).GetPosInfo();
            WriteLog(3, u"CMD_POSITION_ADD(0x%x) ,posid = %u , dr = %d,Status = %d ,volume = %.2f ,price = %.5f,"
                        u"time = %I64d,swap = %.2f ,Comment = %s, seq = %d.",
                     id, p.posid, p.dr, p.Status, p.volume, p.price, p.time, p.swap, p.Comment, seq);
            m_pHooks->OnPositionReply(id, p, seq);
            store->AddPosition(p);
            break;
        }
        case kCmdPositionUpdate: {
            const _st_Data2_Pos& p = static_cast<CPosAckCmd&>(*cmd).GetPosInfo();
            WriteLog(3, u"CMD_POSITION_UPDATE(0x%x) ,posid = %u , dr = %d,Status = %d ,volume = %.2f ,price = %.5f,"
                        u"time = %I64d,close_time=%I64d, swap = %.2f ,Comment = %s, seq = %d.",
                     id, p.posid, p.dr, p.Status, p.volume, p.price, p.time, p.close_time, p.swap, p.Comment, seq);
            if (p.Status == 2) store->DeletePosition(p.posid);
            else store->UpdatePosition(p.posid, p);
            m_pHooks->OnPositionReply(id, p, seq);
            break;
        }
        case kCmdPositionList:
        case kCmdPositionHistoryList: {
            auto& c = static_cast<CPosListAckCmd&>(*cmd);
            for (const auto& p : c.GetPosList()) store->AddPosition(p);
            if (id == kCmdPositionHistoryList) break;
            if (c.IsFinish()) {
                m_bPositionsComplete = 1;
                if (m_bOrdersComplete) OnAccountListsLoaded();
            } else {
                m_pSession->GetPositionList(0, store->GetCurrentAccount().AccID, c.GetOffset());
            }
            break;
        }
        case kCmdHolidayAdd:
        case kCmdHolidayUpdate:
        case kCmdHolidayGet: {
            const RAVN5_HOLIDAY_INFO& h = static_cast<CHolidayAckCmd&>(*cmd).GetInfo();
            WriteLog(3, u"CMD_HOLIDAY(0x%x) FromTime(%lld) ToTime(%lld) Enable(%d) ID(%u) name(%s).", id, h.FromTime,
                     h.ToTime, h.Enable, h.ID, h.Name);
            store->AddOrUpdateHoliday(&h);
            store->NotifyObservers(0, id == kCmdHolidayUpdate ? TC_HOLIDAY_UPDATE : TC_HOLIDAY_ADD, h.ID);
            break;
        }
        case kCmdHolidayList: {
            auto& c = static_cast<CHolidayListAckCmd&>(*cmd);
            for (const auto& h : c.GetList()) store->AddOrUpdateHoliday(&h);
            break;
        }
        case kCmdTradeTimeAdd:
        case kCmdTradeTimeUpdate:
        case kCmdTradeTimeGet: {
            const RAVN5_TRADETIME_INFO& t = static_cast<CTradeTimeAckCmd&>(*cmd).GetInfo();
            WriteLog(3, u"CMD_TRADETIME(0x%x) Enable(%d) SymbolID(%d) ID(%u).", id, t.Enable, t.SymbolID, t.ID);
            store->AddOrUpdateTradeTime(&t);
            store->NotifyObservers(0, id == kCmdTradeTimeUpdate ? TC_TRADETIME_UPDATE : TC_TRADETIME_ADD, t.ID);
            GetTradeEnvironment()->NotifyDeepReport(36, 0);
            break;
        }
        case kCmdTradeTimeDelete: {
            const DWORD del = static_cast<CValueAckCmd&>(*cmd).GetDeleteID();
            WriteLog(3, u"CMD_TRADETIME_DELETE id(%d).", del);
            store->DeleteTradeTime(del);
            store->NotifyObservers(0, TC_TRADETIME_DELETE, del);
            GetTradeEnvironment()->NotifyDeepReport(36, 0);
            break;
        }
        case kCmdTradeTimeList: {
            auto& c = static_cast<CTradeTimeListAckCmd&>(*cmd);
            for (const auto& t : c.GetList()) store->AddOrUpdateTradeTime(&t);
            break;
        }
        case kCmdCompanyGet: {
            auto& c = static_cast<CValueAckCmd&>(*cmd);
            WriteLog(3, u"CMD_COMPANY_GET id(0x%x), ID=%d .", id, c.GetValue2());
            GetTradeStartParam()->bCompanyKind = static_cast<BYTE>(c.GetValue1());
            break;
        }
        case kCmdSimpleResponse: {
            auto& c = static_cast<CSimpleResponseCmd&>(*cmd);
            WriteLog(2, u"【SimpleResponse】cmd=0x%X,id=%u,ret=%d,Msgid=%u,comment=\"%S\"", c.GetCmd(), c.GetId(),
                     c.GetRet(), c.GetMsgId(), c.GetComment());
            m_pHooks->OnSimpleResponse(c.GetCmd(), c.GetId(), c.GetRet(), c.GetComment(), seq);
            store->RemoveRequest(seq);
            break;
        }
        default:
            break;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// list cache

namespace {

void SaveList(int kind, const std::vector<uint8_t>& buf, WORD listId, uint64_t version, int groupId, const char16_t* what)
{
    const uint32_t total = ListBlobField(buf.data(), buf.size(), 50);
    if (total == 0 || total > buf.size()) return;
    tagTradeInfoDB rec;
    rec.nKind = kind;
    rec.uCrc = Crc32(buf.data(), static_cast<int>(total));
    std::vector<uint8_t> packed(total);
    uLongf packedLen = total;
    if (compress(packed.data(), &packedLen, buf.data(), total) == Z_OK) {
        rec.wCompressed = 1;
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
    WriteLog(3, what, ListBlobField(buf.data(), buf.size(), 62), static_cast<int>(ListBlobField(buf.data(), buf.size(), 58)));
}

// Loads, uncompresses and checks a cached list; empty on any failure.
std::vector<uint8_t> LoadList(int kind, WORD listId, uint64_t version, int groupId)
{
    tagTradeInfoDB rec;
    rec.nKind = kind;
    rec.uGroupId = static_cast<uint32_t>(groupId);
    CClientStore* cs = CClientStore::GetInstance();
    if (!cs->LoadTradeInfoBlobInfo1(&rec) || rec.wListId != listId || rec.uVersion != version || rec.uDataLen == 0)
        return {};
    std::vector<uint8_t> packed(rec.uDataLen);
    rec.pData = packed.data();
    if (!cs->LoadTradeInfoBlobInfo1(&rec)) return {};
    std::vector<uint8_t> out(kCacheUncompressMax);
    uLongf outLen = kCacheUncompressMax;
    if (uncompress(out.data(), &outLen, packed.data(), rec.uDataLen) != Z_OK) return {};
    out.resize(outLen);
    if (Crc32(out.data(), static_cast<int>(out.size())) != rec.uCrc) return {};
    return out;
}

} // namespace

void CGoldTraderDlg::SaveSymbolList()
{
    SaveList(0, ravn5::CGroupSymbolListAckCmd::Shared().m_pList, m_listVersion.SymbolListId,
             m_listVersion.SymbolListVersion, m_nGroupId, u"SaveSymbolList , total = %u, count = %d.");
}

void CGoldTraderDlg::SaveTradeTimeList()
{
    SaveList(1, ravn5::CGroupTradeTimeListAckCmd::Shared().m_pList, m_listVersion.TradeTimeListId,
             m_listVersion.TradeTimeListVersion, m_nGroupId, u"SaveTradeTimeList , total = %u, count = %d.");
}

void CGoldTraderDlg::OnListVersion(const RAVN5_GROUP_LIST_VERSION_ITEM& version)
{
    CTradeData* store = CTradeData::GetInstance();
    m_listVersion = version;
    WriteLog(1, u"CMD_GROUP_LIST_VERSION , symbol id = %u, ver=%I64u, time id = %u, ver=%I64u.", version.SymbolListId,
             version.SymbolListVersion, version.TradeTimeListId, version.TradeTimeListVersion);
    m_bListVersionKnown = 1;
    int needSymbols = 1;
    auto& symShared = ravn5::CGroupSymbolListAckCmd::Shared();
    if (!m_bSymbolListComplete) {
        std::vector<uint8_t> buf = LoadList(0, version.SymbolListId, version.SymbolListVersion, m_nGroupId);
        ravn5::CGroupSymbolListAckCmd decoder(0);
        std::vector<RAVN5_DATA_SYMBOL> list;
        // A cached list that decodes to nothing is not used: the pages are
        // requested instead, so the login never waits for a list that will
        // not come.
        if (!buf.empty() && decoder.DecodeEx(buf.data(), buf.size()) && decoder.GetList(list) && !list.empty()) {
            needSymbols = 0;
            WriteLog(5, u"read SYMBOL_LIST list size = %d", static_cast<int>(list.size()));
            for (const auto& s : list) LogSymbol(1, u"read SYMBOL_LIST", s);
            LoadAllSymbol(list, true);
        }
    }
    WriteLog(1, u"GroupListVer: Symbol Need request Finish = %d, offset = %d, bNeedReq = %d, uID(%d),goupid(%d)",
             m_bSymbolListComplete, symShared.m_uOffset, needSymbols, store->GetGroupID(), m_nGroupId);
    if (needSymbols) {
        if (m_bSymbolListComplete) SaveSymbolList();
        else m_pSession->GetGroupSymbolList(0, static_cast<DWORD>(m_nGroupId), symShared.m_uOffset);
    }
    int needTimes = 1;
    auto& ttShared = ravn5::CGroupTradeTimeListAckCmd::Shared();
    if (!needSymbols && !m_bTradeTimeListComplete) {
        std::vector<uint8_t> buf = LoadList(1, version.TradeTimeListId, version.TradeTimeListVersion, m_nGroupId);
        ravn5::CGroupTradeTimeListAckCmd decoder(0);
        std::vector<RAVN5_TRADETIME_INFO> list;
        if (!buf.empty() && decoder.DecodeEx(buf.data(), buf.size()) && decoder.GetList(list) && !list.empty()) {
            needTimes = 0;
            WriteLog(3, u"read TRADETIME list size = %d", static_cast<int>(list.size()));
            for (const auto& t : list) {
                store->AddOrUpdateTradeTime(&t);
                LogTradeTime(1, u"read TRADETIME", t);
            }
        }
    }
    const int group = m_nGroupId > 0 ? m_nGroupId : static_cast<int>(store->GetGroupID());
    WriteLog(1, u"GroupListVer: tradetime Need request Finish = %d, offset = %d, bNeedReq = %d, uID(%d),goupid(%d)",
             m_bTradeTimeListComplete, ttShared.m_uOffset, needTimes, store->GetGroupID(), group);
    if (needTimes) {
        if (m_bTradeTimeListComplete) SaveTradeTimeList();
        else m_pSession->GetGroupTradeTimeList(0, static_cast<DWORD>(group), ttShared.m_uOffset);
    }
}
