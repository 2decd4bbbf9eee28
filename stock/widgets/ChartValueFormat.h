// Numbers of the chart panes as text: axis labels, title values and the
// cross-hair boxes. The decimals code comes from the indicator scale table
// (core/GlobalConstants.h) or from the caller.
#pragma once

#include "win/CString.h"

// Volume texts belong to the market-data layer, which sits above the widgets;
// it hands its two formatters over at start-up. Until then a volume is
// printed as a whole number.
using ChartVolumeFormatter = void (*)(CString& out, float x);
void SetChartVolumeFormatters(ChartVolumeFormatter signedVolume, ChartVolumeFormatter volume);

// code -1: a price with the product's decimals ("---" for the empty marker);
// -2: a signed volume; -3: a volume; 0 and up: that many decimals, with
// values of a thousand and more shortened to K and M.
CString FormatChartValue(int nCode, float fValue, int nPriceDigits);
// A percentage with two decimals and the sign ("1.25%"); one that rounds to
// zero shows as "0.00%".
CString FormatChartPercent(double fPercent);
