// How quote code ids and trade symbol names correspond, by the kind of the
// account's group (derived from the group's name when the group arrives).
#pragma once

#include "win/WinTypes.h"

#include <string>

struct tagQuote;

// 0 dictionary (mixed or unknown group), 1 precious metals (the code id's own
// characters are the trade name), 2 forex, 3 "qvpm" groups; 2 and 3 map
// through the quote dictionary as 0 does.
int GetProductGroupMode();
bool IsGroupReceived();
void SetGroupReceived(bool received);

// Sets the mode from the current group's name; true when the mode is not 0.
bool ComputeProductGroupMode();
// The trade name of a quote id; the result is the trading permission.
bool GetTradeSymbolByQuoteId(DWORD quoteId, std::string& tradeName);
// The quote id of a trade name; false before the group arrived or when unknown.
bool GetQuoteIdByTradeSymbol(const std::string& tradeName, DWORD& quoteId);
bool IsQuoteDictionaryLoaded();
// The current quote of a trade name from the quote store (no request);
// false when the name has no quote id or the quote is not there.
bool GetQuoteOfTradeSymbol(const std::string& tradeName, tagQuote& quote);
// Permission test of the company mode against a dictionary permission mask.
bool HasCompanyPermission(uint64_t permissionMask);

// Product code ids: up to three ASCII characters packed little-endian.
std::string TradeCodeIntToString(DWORD code);
DWORD TradeCodeStringToInt(const std::string& text);
