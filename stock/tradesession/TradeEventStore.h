// The running list of real-time trade events of the session: one line per
// deal that opens or closes a position, per new, modified or cancelled
// pending order, per change or removal of a position's stops and per refused
// request. Each line is worded once in simplified Chinese and converted to
// traditional Chinese at the same moment. Observer windows get every new line
// with a synchronous 0x1081 (wParam: a copy of the line valid during the
// call). GUI thread only.
#pragma once

#include "platform/TradeRecords.h"
#include "win/CString.h"
#include "win/WinTypes.h"

struct HWND__;
using HWND = HWND__*;

#include <cstdint>
#include <string>
#include <vector>

constexpr UINT WM_TRADE_EVENT_LINE = 0x1081;

struct tagRealInfoItem
{
    int64_t time = 0; // server seconds
    BYTE type = 0;
    CString strKind;
    CString strContent;
    CString strKindTraditional;
    CString strContentTraditional;
    std::string strSymbol; // empty for failure lines
};

class CTradeEventStore
{
public:
    static CTradeEventStore* GetInstance();

    // True when the deal made a line: one of the listed reasons, later than
    // the session's first server time (an earlier deal is today's business
    // the login brought, not news).
    bool AddDealEvent(const RAVN5_DATA_DEAL* deal);
    void AddNewPendingOrderEvent(const RAVN5_DATA_ORDER* order);
    void AddModifyPendingOrderEvent(const RAVN5_DATA_ORDER* newOrder, const RAVN5_DATA_ORDER* oldOrder);
    void AddCancelOrderEvent(const RAVN5_DATA_ORDER* order, int status, bool bySystem);
    void AddStopsChangedEvent(const RAVN5_CHICANG_INDENT* holding, const _st_Data2_Pos* position, bool manual);
    void AddStopsCancelledEvent(const RAVN5_CHICANG_INDENT* holding, const _st_Data2_Pos* position);
    void AddFailureEvent(int resultCode, int requestKind);

    void AddLine(const tagRealInfoItem& line) { m_lines.push_back(line); }
    void NotifyNewestLine();
    void MakeTraditionalTexts(const std::string& symbol, tagRealInfoItem& line) const;
    std::vector<tagRealInfoItem> CopyEventList() const { return m_lines; }
    void Clear() { m_lines.clear(); }

    // Registered once per window.
    void AddObserver(HWND wnd);
    void RemoveObserver(HWND wnd);

    // 0 unchanged, 1 set or changed, 2 removed; tolerance 10^-(digits+1).
    static int CompareStopPrice(double oldPrice, double newPrice, int digits);

private:
    void Append(tagRealInfoItem line);
    std::vector<tagRealInfoItem> m_lines;
    std::vector<HWND> m_observers;
};
