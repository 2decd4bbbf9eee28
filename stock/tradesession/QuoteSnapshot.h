// The per-symbol quote snapshot that trade windows keep for painting, and the
// pip ratio of a symbol record.
#pragma once

#include "win/WinTypes.h"

#include <string>

struct RAVN5_DATA_SYMBOL;

struct tagQuoteSnapshot
{
    std::string strSymbol;
    double dValues[8] = {};
    int32_t nValues[4] = {};
};

void InitQuoteSnapshot(tagQuoteSnapshot& snapshot);
// LargePipsRatio when not 0, else PipsRatio.
DWORD GetSymbolPipsRatio(const RAVN5_DATA_SYMBOL& symbol);
