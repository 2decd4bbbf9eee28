// The indicator result of one chart pane, as the bar store's indicator
// computation fills it: up to 64 output lines with their values, ranges and
// drawing attributes.
#pragma once

#include "win/CString.h"
#include "formula/FormulaSeries.h"

#include <cstdint>
#include <vector>

struct tagIndicatorLine
{
    ARRAY_BE series; // values (the buffer below), begin, end
    CString name;
    int32_t capacity = 0; // doubles in values
    double minValue = 0;
    double maxValue = 0;
    int32_t style = 0; // the three drawing attributes
    int32_t color = 0;
    int32_t thick = 0;
    std::vector<double> values;
};

struct tagPaneIndicator
{
    static constexpr int kMaxLines = 64;
    int32_t lineCount = 0;
    int32_t rangeFlag = 0;
    double rangeMin = 0;
    double rangeMax = 0;
    tagIndicatorLine lines[kMaxLines];
};
