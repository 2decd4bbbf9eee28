// The indicator result of one chart pane, as the bar store's indicator
// computation fills it: up to 64 output lines with their values, ranges and
// drawing attributes.
#pragma once

#include "win/CString.h"
#include "core/KLineBar.h"
#include "formula/FormulaSeries.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CFormularCompute;

// The formula run behind an indicator's lines, kept so that the next
// computation need not compile the formula again (see
// CKLineData::ComputeFormula), and so that a change of the newest bars
// computes only what follows them (see CKLineData::ComputeFormulaKept, whose
// caller fills the bars).
struct tagFormulaRun
{
    std::vector<tagKLineBar> bars; // the bars of the kept run (ComputeFormulaKept)
    std::shared_ptr<CFormularCompute> engine; // the compiled formula; null: none kept
    CString name;
    CString source; // the formula and its parameters when it was compiled
    std::vector<CString> paramNames;
    std::vector<float> params;
    int period = 0;
    int count = 0; // bars run over
    int reruns = 0; // computations the kept run answered (tests)
    int compiles = 0; // times the formula was compiled for this result (tests)
    std::vector<std::pair<double, double>> prefix; // per line: lowest, highest before its last value
};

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
    // The kept run of ComputeFormulaKept (null for the other computations).
    std::shared_ptr<tagFormulaRun> run;
};
