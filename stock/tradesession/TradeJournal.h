// The trade journal: when the switch file "openoutput.txt" lies in the program
// folder, "output.txt" beside it always describes the last trade action: it
// is emptied and rewritten after a successful market order, close, pending
// order or cancellation with the action's line and the first data rows of the
// positions panel's grids. Written as UTF-8, lines ended by "\r\n", every
// line prefixed with "[local time] 交易简述：". The program never reads it.
// Every line names the account the same way: the trade account's number.
#pragma once

#include "win/CString.h"

#include <string>

struct RAVN5_DATA_DEAL;

// The grids of the positions panel that the journal copies rows from.
enum EJournalGrid : int
{
    JG_HOLDINGS = 0,
    JG_TODAY_DEALS = 1,
    JG_TODAY_PROFIT = 2,
    JG_REAL_TIME = 3,
    JG_PENDING_ORDERS = 4,
};

class CTradeJournal
{
public:
    // Tests: the folder of both files (default the program folder).
    void SetFolder(const std::string& folder);

    // Decided at the first call from the switch file and kept.
    bool IsJournalEnabled();
    // Empties "output.txt" (journal on only).
    void ResetJournal();
    // Appends one line (journal on only); withTime puts the time part first.
    void AppendJournal(const CString& text, bool withTime = true);

    // The order dialogs leave the text of a succeeded request here.
    void SetPendingText(const CString& text) { m_strPending = text; }
    const CString& GetPendingText() const { return m_strPending; }
    // After a trade result was applied: writes the journal of the pending
    // text (market open, close or cancellation) and consumes it.
    void WriteJournalSnapshot();
    // A market close that the server reports as a deal (the close dialog's
    // own, a fast close, or one the person did not send): the journal holds
    // the close and the panel's first rows of today's profit, today's deals
    // and the event list, which the deal has just reached.
    void WriteCloseByDeal(const RAVN5_DATA_DEAL& deal);

    // The account as every line names it: the current trade account's
    // number, whichever name the person logged in with.
    static CString AccountText();
    // The snapshot lines, from row 1 of the panel's grids (through the trade
    // windows) and the current trade account.
    static CString HoldingsLine();
    static CString TodayDealsLine();
    static CString TodayProfitLine();
    static CString RealTimeLine();
    static CString PendingOrdersLine();
    static CString CloseByDealLine(const RAVN5_DATA_DEAL& deal);
    static CString TodayProfitByDealLine();

private:
    std::string FilePath(const char* name) const;

    enum : int { JOURNAL_UNKNOWN, JOURNAL_ON, JOURNAL_OFF } m_state = JOURNAL_UNKNOWN;
    std::string m_strFolder;
    CString m_strPending;
};
