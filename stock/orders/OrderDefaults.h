// The order ticket's remembered inputs per product, in the user's
// "OrderInfo.ini" (one section per trade symbol): for market orders the
// accepted deviation ("Band"), the lots ("Hands") and whether stops were
// given in points ("nPips"); for pending orders the price ("ConPrice", always
// "0"), the lots ("ConHands") and "ConPips".
#pragma once

#include "orders/OrderRules.h"
#include "win/CString.h"

#include <string>

struct tagOddDefaults
{
    CString strPriceOrRange; // market: Band; pending: ConPrice
    CString strLots; // Hands / ConHands
    int nPips = 0; // nPips / ConPips
};

struct tagOddDefaultsPair
{
    tagOddDefaults market;
    tagOddDefaults pending;
};

// Reads both records of the symbol; the defaults ("0", "0", 0) when the file,
// the section or the user's folder is missing or the name is empty.
tagOddDefaultsPair ReadOrderDefaults(const std::string& symbol);
// Writes the keys of one mode: market Band and nPips (its "Hands" are the
// trade settings' to write, from the dealer's acceptance, so that the ticket
// and the tiles keep one size per product); pending ConPrice (always "0"),
// ConHands and ConPips.
void WriteOrderDefaults(const std::string& symbol, bool pending, const tagOddDefaults& values);

// What the form takes from a record: the deviation (market) or the price text
// (pending), and the lots.
struct tagOddAppliedDefaults
{
    CString strPriceOrRange;
    double dLots = 0;
    bool bPointsMode = false;
};
// Market: a stored range above the product's maximum (or negative) gives the
// maximum, "0" gives the maximum. Pending: the stored price unless "0", else
// the maximum range as text (the price is then preset from the quote). Lots:
// the stored value clamped to [minimum, maximum], or for "0" the smallest
// preset slot (an empty slot counts as 0) raised to the minimum.
tagOddAppliedDefaults ApplyOrderDefaults(const tagOddProductParams& p, bool pending, const tagOddDefaults& d);

// The close dialog's band of a symbol ("Band" of its section): the stored
// integer, -1 when missing or the symbol is empty.
int ReadCloseBand(const std::string& symbol);
// Stores the band text as it stands (nothing for an empty symbol).
void WriteCloseBand(const std::string& symbol, const CString& band);
