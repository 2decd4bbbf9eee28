// The trading controller's feed of the positions pane, as the program's trade
// windows forward it to the panel (each does nothing while no panel exists).
#pragma once

#include "win/CString.h"

#include <string>

#include <cstdint>

struct RAVN5_CHICANG_INDENT;
struct RAVN5_DATA_DEAL;
struct RAVN5_DATA_ORDER;
struct tagQuoteSnapshot;

void IndentPaneInsertRow(const RAVN5_CHICANG_INDENT& row);
void IndentPaneUpdateRow(const RAVN5_CHICANG_INDENT& row);
void IndentPaneRemoveRow(const CString& idText);
void IndentRefreshAccountLine();
void IndentClearPanes();
void IndentShowPositionsPane(int show);
bool IsIndentPaneVisible();
void IndentOnQuoteUpdate(const tagQuoteSnapshot& quote);
void IndentReloadTexts();
void IndentTimeZoneChanged();

// Pending orders, today's deals and profit, the per-product summary.
void IndentPaneInsertOrder(const RAVN5_DATA_ORDER& order);
void IndentPaneUpdateOrder(const RAVN5_DATA_ORDER& order);
void IndentPaneRemoveOrder(DWORD id);
void IndentPaneAddDeal(const RAVN5_DATA_DEAL& deal);
void IndentPaneAddProfit(const RAVN5_DATA_DEAL& deal);
void IndentUpdatePositionSummary(const std::string& symbol);
// The settlement notice: a new trading day empties the day lists.
void IndentClearTodayLists();
// Trade events: stored in the session's event list, shown by the panel.
struct tagIndentEventLine;
// The line added to the real-time list (the newest one); time: when it
// happened (UTC seconds), 0 for now.
const tagIndentEventLine& IndentAddTradeEvent(int event, DWORD id, const CString& symbol, int code, int64_t time = 0);
