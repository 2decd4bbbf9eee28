// What the trade-detail lists, the quote and price panels and the quick-trade
// panel share: a product's price digits and market kind as the dictionary
// gives them, the tolerance below which two prices count as equal, the
// rise/fall colours of a price against a reference, the configuration's fonts
// kept per widget, and the list header's time title.
#pragma once

#include "win/CString.h"
#include "win/Gdi.h"

#include <cstdint>

// Decimals of a product's prices: the dictionary's, 3 when it does not know
// the product.
int DetailProductDigits(DWORD nCodeId);
// The product's market kind (third classification byte), -1 when unknown.
int DetailMarketKind(DWORD nCodeId);
// Kinds 4 and 8 trade without a volume column and with one price level.
inline bool IsSpotKind(int nKind) { return nKind == 4 || nKind == 8; }
// 10^-(p + 1) with p the digits the product's trading session reports.
double DetailPriceTolerance(DWORD nCodeId);
// 1 when value - reference exceeds the tolerance, 2 when it lies below
// -tolerance, else 0.
int DetailMoveOf(DWORD nCodeId, double value, double reference);
// The same with the tolerance already known (the lists keep it per product).
int DetailMoveWith(double tolerance, double value, double reference);
// The colour of a move: the scheme's rise or fall colour of the user's
// up/down colour mode, else its colour of an unchanged value.
COLORREF DetailMoveColour(int nMove);
// A value that counts as zero (rounded to 4 decimals, within 1e-5 of 0).
bool IsZeroQuoteValue(float v);
// The list header's time title: the client configuration's text with every
// "(GMT+d)" replaced by the display time zone.
CString DetailTimeTitle();
// "hh:mm:ss" of a trade time in the display time zone.
CString DetailTimeText(uint32_t nTime);

// One font of the configuration's font table, re-created when the table
// changes.
class CDetailFont
{
public:
    explicit CDetailFont(int nIndex) : m_nIndex(nIndex) {}
    CFont* Get();
    // Another entry of the table from now on (made again only when it differs).
    void SetIndex(int nIndex) { m_nIndex = nIndex; }

private:
    int m_nIndex;
    CFont m_font;
    LOGFONTW m_record{};
};
