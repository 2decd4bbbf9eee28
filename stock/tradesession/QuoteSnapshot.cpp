/*
 * Resets a quote snapshot to an empty symbol with zero values, and picks the pip ratio of a symbol
 * record.
 */
#include "tradesession/QuoteSnapshot.h"

#include "platform/TradeRecords.h"

void InitQuoteSnapshot(tagQuoteSnapshot& snapshot)
{
    snapshot.strSymbol.clear();
    for (double& v : snapshot.dValues) v = 0;
    for (int32_t& v : snapshot.nValues) v = 0;
}

DWORD GetSymbolPipsRatio(const RAVN5_DATA_SYMBOL& symbol)
{
    return symbol.LargePipsRatio != 0 ? symbol.LargePipsRatio : symbol.PipsRatio;
}
