// The contract specification of one product as JSON text, and the weekly
// trading-time lines it shows.
#pragma once

#include "win/CString.h"
#include "win/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

struct RAVN5_TRADETIME_INFO;

// Builds the specification of the product with this quote code id as styled
// JSON text (UTF-8). False, and no output, when the quote dictionary has no
// entry for the code or no product with the code's text has a symbol record.
bool BuildContractSpecJson(DWORD quoteId, std::string& json);

// Fills the seven day texts (0 Sunday .. 6 Saturday) with the symbol's trading
// windows in the display time zone, each "hh:mm-hh:mm. ".
void FormatTradingTimeLines(const std::vector<std::shared_ptr<RAVN5_TRADETIME_INFO>>& list, CString lines[7],
                            DWORD symbolId);

// The specification's words in the language in use: the weekday name (0
// Sunday .. 6 Saturday; empty for any other day), the lot sign after a lot
// count, the per-lot sign after a money unit and the sign after a point count.
CString SpecWeekdayName(int day);
CString SpecLotSign();
CString SpecPerLotSign();
CString SpecPointSign();

// "%02u:%02u" of a minute count (1440 gives 24:00).
CString& FormatMinutes(CString& out, WORD minutes);
