// Floating profit of a position in the account currency, conversion between
// a product's profit currency, US dollars and the account currency, the quote
// that drives a product's profit, and the trading-time and holiday checks
// against the trade-server clock.
#pragma once

#include "win/CString.h"
#include "win/WinTypes.h"

#include <string>

struct RAVN5_DATA_SYMBOL;
struct tagTradeProduct;

// 0 no symbol; 1 profit in USD; 2 base currency USD; 3 a cross.
int GetProfitCurrencyKind(const RAVN5_DATA_SYMBOL* symbol);
// Direction 2 is a sell position; any other a buy position.
double CalcPositionProfit(int direction, const tagTradeProduct* product, double openPrice, double lots);
double ConvertToAccountCurrency(int direction, const tagTradeProduct* product, double amount);
// Side 2 the buy price, else the sell price; digits raised to the product's and to at least 2.
double GetSymbolPrice(const CString& name, int side, int& digits);
double ConvertFromUsd(double amount);
DWORD GetProfitQuoteCode(const tagTradeProduct* product);
bool IsInTradingTime(DWORD productId);
// The holiday's product list is a list of names: a name matches only a
// whole entry of it.
bool IsProductOnHoliday(const CString& name);
// The product's price digits as the trade store knows them, 3 when unknown.
int GetSymbolTradeState(DWORD codeId);
CString GetTextAfterLastSlash(const CString& text);
std::string GetTextAfterLastSlashA(const std::string& text);
