/*
 * Writes a short text journal, output.txt, about the latest trade result, and only if a file named
 * openoutput.txt exists in the same folder. The two Write methods empty the journal and then
 * append lines, so the file describes one result at a time. Most lines are put together from the
 * texts the trade grids hold at that moment; the close line comes from the deal record.
 * m_strPending holds a result text until a snapshot has written it, and m_state remembers whether
 * the journal is on.
 */
#include "tradesession/TradeJournal.h"

#include "platform/TextRes.h"
#include "platform/TradeRecords.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeWindows.h"
#include "win/AppFolder.h"

#include <cstdio>
#include <ctime>
#include <sys/stat.h>

namespace {

// Columns are passed on as bare numbers, so the line builders below depend on the numbering
// GetJournalGridText uses for each grid.
CString JournalCell(EJournalGrid grid, int column) { return TradePanes().GetJournalGridText(grid, column); }

} // namespace

CString CTradeJournal::AccountText()
{
    CString s;
    s.Format(u"%u", static_cast<unsigned>(CTradeData::GetInstance()->GetCurrentAccount().AccID));
    return s;
}

void CTradeJournal::SetFolder(const std::string& folder)
{
    m_strFolder = folder;
    // The remembered answer belonged to the old folder; the next query looks for the switch file
    // in the new one.
    m_state = JOURNAL_UNKNOWN;
}

std::string CTradeJournal::FilePath(const char* name) const
{
    // Folder and name are joined without a separator, so the folder must end with one: "/tmp/x"
    // would give "/tmp/xoutput.txt".
    return (m_strFolder.empty() ? GetAppFolderUtf8() : m_strFolder) + name;
}

bool CTradeJournal::IsJournalEnabled()
{
    // The disk is asked once and the answer kept. Creating or deleting the switch file later has
    // no effect until SetFolder forgets the answer. Only its existence counts, not its content.
    if (m_state == JOURNAL_UNKNOWN)
    {
        struct stat st{};
        m_state = stat(FilePath("openoutput.txt").c_str(), &st) == 0 ? JOURNAL_ON : JOURNAL_OFF;
    }
    return m_state == JOURNAL_ON;
}

void CTradeJournal::ResetJournal()
{
    if (!IsJournalEnabled()) return;
    // Opening with "wb" creates the file or cuts it to zero length. If it can't be opened, the old
    // lines stay and later appends go after them.
    if (FILE* f = std::fopen(FilePath("output.txt").c_str(), "wb")) std::fclose(f);
}

void CTradeJournal::AppendJournal(const CString& text, bool withTime)
{
    if (!IsJournalEnabled()) return;
    CString line;
    if (withTime)
    {
        // The stamp is this machine's local time, not the trade server's clock.
        const time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char stamp[32] = {};
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
        line.Format(u"[%s] 交易简述：", CString(stamp).GetString());
    }
    line += text;
    line += u"\r\n";
    // Written as UTF-8, the narrow text of every file this program shares on
    // this system, without a byte-order mark: a reader of the journal finds
    // the product names as the panels show them. A locale's code page would
    // give a program started without a locale (autostart, a service) only
    // replacement characters for every Chinese word of the line.
    const std::string bytes = line.ToUtf8();
    FILE* f = std::fopen(FilePath("output.txt").c_str(), "ab");
    if (!f) return; // the line is dropped
    // The test is on the caller's text, because the line itself has at least a line end by now. An
    // empty text writes nothing, though the open has already created a missing file.
    if (!text.IsEmpty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

CString CTradeJournal::HoldingsLine()
{
    CString s;
    // The arguments follow the order of the words in the format, not of the grid: take profit is
    // column 6 and comes before stop loss, column 5. The temporary strings behind GetString live
    // until the whole Format call has ended.
    s.Format(u"仓位动态-持仓,交易账号=\"%s\",单号=\"%s\",方向=\"%s\",手数=\"%s\",产品=\"%s\",价格=\"%s\",止盈=\"%s\",止损=\"%s\"",
             AccountText().GetString(), JournalCell(JG_HOLDINGS, 11).GetString(),
             JournalCell(JG_HOLDINGS, 1).GetString(), JournalCell(JG_HOLDINGS, 2).GetString(),
             JournalCell(JG_HOLDINGS, 0).GetString(), JournalCell(JG_HOLDINGS, 3).GetString(),
             JournalCell(JG_HOLDINGS, 6).GetString(), JournalCell(JG_HOLDINGS, 5).GetString());
    return s;
}

CString CTradeJournal::TodayDealsLine()
{
    CString s;
    s.Format(u"仓位动态-当日成交,交易账号=\"%s\",单号=\"%s\",方向=\"%s\",手数=\"%s\",产品=\"%s\",价格=\"%s\",类别=\"%s\"",
             AccountText().GetString(), JournalCell(JG_TODAY_DEALS, 0).GetString(),
             JournalCell(JG_TODAY_DEALS, 5).GetString(), JournalCell(JG_TODAY_DEALS, 6).GetString(),
             JournalCell(JG_TODAY_DEALS, 2).GetString(), JournalCell(JG_TODAY_DEALS, 8).GetString(),
             JournalCell(JG_TODAY_DEALS, 4).GetString());
    return s;
}

CString CTradeJournal::TodayProfitLine()
{
    CString s;
    s.Format(u"仓位动态-当日盈亏,交易账号=\"%s\",持仓单号=\"%s\",方向=\"%s\",手数=\"%s\",产品=\"%s\",开仓价=\"%s\",平仓价=\"%s\",盈亏=\"%s\"",
             AccountText().GetString(), JournalCell(JG_TODAY_PROFIT, 9).GetString(),
             JournalCell(JG_TODAY_PROFIT, 1).GetString(), JournalCell(JG_TODAY_PROFIT, 2).GetString(),
             JournalCell(JG_TODAY_PROFIT, 0).GetString(), JournalCell(JG_TODAY_PROFIT, 3).GetString(),
             JournalCell(JG_TODAY_PROFIT, 4).GetString(), JournalCell(JG_TODAY_PROFIT, 7).GetString());
    return s;
}

CString CTradeJournal::RealTimeLine()
{
    CString s;
    s.Format(u"仓位动态-实时动态,交易账号=\"%s\",时间=\"%s\",状态=\"%s\",信息=\"%s\"", AccountText().GetString(),
             JournalCell(JG_REAL_TIME, 0).GetString(), JournalCell(JG_REAL_TIME, 1).GetString(),
             JournalCell(JG_REAL_TIME, 2).GetString());
    return s;
}

CString CTradeJournal::PendingOrdersLine()
{
    CString s;
    // Here too the columns don't run in order: the price is column 4 and the type, written after
    // it, column 3.
    s.Format(u"仓位动态-挂单,交易账号=\"%s\",订单号=\"%s\",方向=\"%s\",手数=\"%s\",产品=\"%s\",价格=\"%s\",类型=\"%s\",有效期=\"%s\"",
             AccountText().GetString(), JournalCell(JG_PENDING_ORDERS, 9).GetString(),
             JournalCell(JG_PENDING_ORDERS, 1).GetString(), JournalCell(JG_PENDING_ORDERS, 2).GetString(),
             JournalCell(JG_PENDING_ORDERS, 0).GetString(), JournalCell(JG_PENDING_ORDERS, 4).GetString(),
             JournalCell(JG_PENDING_ORDERS, 3).GetString(), JournalCell(JG_PENDING_ORDERS, 7).GetString());
    return s;
}

CString CTradeJournal::CloseByDealLine(const RAVN5_DATA_DEAL& deal)
{
    // A closing deal names the side of the position it closes; the line
    // names the side of the close, as the close dialog's line does.
    const UINT side = deal.dr == 1 ? 23410 : 23413;
    CString s;
    // Taken from the deal and not from a grid, so numbers are formatted here: a volume of 0.1
    // becomes "0.10" and a price of 1.1 becomes "1.100000".
    s.Format(u"平仓成功,交易账号=\"%s\",订单号=\"%u\",方向=\"%s\",手数=\"%.2f\",产品=\"%s\"，价格=\"%f\"",
             AccountText().GetString(), static_cast<unsigned>(deal.posid),
             CTextRes::GetInstance()->LoadStringW(side).GetString(), deal.volume,
             CTradeData::GetInstance()->GetShowName(deal.Symbol.ToUtf8()).GetString(), deal.price);
    return s;
}

CString CTradeJournal::TodayProfitByDealLine()
{
    CString s;
    // Reads the same grid as TodayProfitLine but leaves out the position number from column 9.
    s.Format(u"仓位动态-当日盈亏,交易账号=\"%s\",产品=\"%s\",方向=\"%s\",手数=\"%s\",开仓价=\"%s\",平仓价=\"%s\",盈亏=\"%s\"",
             AccountText().GetString(), JournalCell(JG_TODAY_PROFIT, 0).GetString(),
             JournalCell(JG_TODAY_PROFIT, 1).GetString(), JournalCell(JG_TODAY_PROFIT, 2).GetString(),
             JournalCell(JG_TODAY_PROFIT, 3).GetString(), JournalCell(JG_TODAY_PROFIT, 4).GetString(),
             JournalCell(JG_TODAY_PROFIT, 7).GetString());
    return s;
}

void CTradeJournal::WriteCloseByDeal(const RAVN5_DATA_DEAL& deal)
{
    if (!IsJournalEnabled()) return;
    // Must come before the appends, which it would otherwise wipe out. The last three lines show
    // what the grids hold now, so the panels need to be up to date with the deal before this call.
    ResetJournal();
    AppendJournal(CloseByDealLine(deal));
    AppendJournal(TodayProfitByDealLine());
    AppendJournal(TodayDealsLine());
    AppendJournal(RealTimeLine());
}

void CTradeJournal::WriteJournalSnapshot()
{
    // Leaves m_strPending untouched while the journal is off.
    if (!IsJournalEnabled()) return;
    // Find returns a position, so 0 is a hit as well. The phrases are searched anywhere in the
    // text and the first match decides: "部分平仓成功" would also take the close branch below.
    if (m_strPending.Find(u"市价开仓成功") >= 0)
    {
        ResetJournal();
        AppendJournal(m_strPending);
        AppendJournal(HoldingsLine());
        AppendJournal(TodayDealsLine());
        AppendJournal(RealTimeLine());
    }
    else if (m_strPending.Find(u"平仓成功") >= 0)
    {
        ResetJournal();
        AppendJournal(m_strPending);
        AppendJournal(TodayProfitLine());
        AppendJournal(TodayDealsLine());
        AppendJournal(RealTimeLine());
    }
    else if (m_strPending.Find(u"撤单成功") >= 0)
    {
        // A cancelled order leaves only the real-time line in the journal; the waiting text itself
        // is not written.
        const CString line = RealTimeLine();
        ResetJournal();
        AppendJournal(line);
    }
    else
        return; // nothing to write: the text stays for a later result
    // Emptied after writing, so that the next snapshot doesn't write the same result again.
    m_strPending.Empty();
}
