// Token ids of the formula engine and the table of its functions.
//
// A statement is lexed into ids; the id says what a token is (operator,
// function, data word, variable, constant ...). The numbers are part of the
// compiled library's behaviour (operator precedence is id / 1000), so they
// never change; these names only say what each number means.
#pragma once

#include <span>

class CFormularComputeParent;
struct FormulaOps;

namespace FormulaId {

// Assignments: "name: value" (an output line) and "name := value" (a variable).
constexpr int kAssignLine = 1001;
constexpr int kAssignVar = 1002;

// Operators; the thousands give the precedence.
constexpr int kOr = 2001;
constexpr int kAnd = 3001;
constexpr int kGreater = 4001;
constexpr int kLess = 4002;
constexpr int kGreaterEqual = 4005;
constexpr int kLessEqual = 4006;
constexpr int kEqual = 4008;
constexpr int kNotEqual = 4009;
constexpr int kPlus = 5001;
constexpr int kMinus = 5002;
constexpr int kTimes = 6001;
constexpr int kDivide = 6002;
constexpr int kTimesNegative = 6003; // "*-"
constexpr int kDivideNegative = 6004; // "/-"

// Functions: the basic ones from 8001, the extended ones from 8400.
constexpr int kFunctionFirst = 8001;
constexpr int kExtendedFirst = 8400;
constexpr int kExtendedLast = 8600; // the range dispatched to the extended functions
constexpr int kDeployRef = 8450; // deployref, deploysum, deploywin: 8450 to 8452
constexpr int kDeployWin = 8452;
constexpr int kWinnerType = 8414; // the second name of "troughbars2"
constexpr int kSin2 = 8466;
constexpr int kPartline = 8464; // takes pairs of arguments after the first
constexpr int kFunctionLast = 8799;
// Ids from kKeywordFirst to kKeywordLast are words of the language.
constexpr int kKeywordFirst = 8000;
constexpr int kKeywordLast = 9900;

// A double-quoted text, 8800 + its index.
constexpr int kQuotedFirst = 8800;
constexpr int kQuotedLast = 8899;

// Punctuation.
constexpr int kOpenParen = 9001;
constexpr int kCloseParen = 9002;
constexpr int kComma = 9005;
// The zero put before a leading sign ("-x" is "0 - x"); ids from here on are operands.
constexpr int kSignZero = 9009;

// Draw attributes of a line, 9010 to 9498.
constexpr int kDrawFirst = 9010;
constexpr int kStyleLast = 9099;
constexpr int kColorFirst = 9100;
constexpr int kColorLast = 9109;
constexpr int kColorTextFirst = 9200; // "colorRRGGBB", 9200 + its index
constexpr int kThickFirst = 9300;
constexpr int kThickLast = 9306;
constexpr int kLineDot = 9350;
constexpr int kDrawLast = 9498;

// Bar data words.
constexpr int kDataWordFirst = 9521;
constexpr int kOpen = 9521;
constexpr int kClose = 9522;
constexpr int kHigh = 9523;
constexpr int kLow = 9524;
constexpr int kAdvance = 9525;
constexpr int kWeekday = 9526;
constexpr int kDay = 9527;
constexpr int kMonth = 9528;
constexpr int kYear = 9529;
constexpr int kHour = 9530;
constexpr int kMinute = 9531;
constexpr int kAmount = 9532;
constexpr int kVolume = 9533;
constexpr int kIsUp = 9534;
constexpr int kIsDown = 9535;
constexpr int kIsEqual = 9536;
constexpr int kDecline = 9537;
constexpr int kCapital = 9538;
constexpr int kIndexOpen = 9541;
constexpr int kIndexClose = 9542;
constexpr int kIndexHigh = 9543;
constexpr int kIndexLow = 9544;
constexpr int kIndexVolume = 9545;
constexpr int kIndexAmount = 9546;
constexpr int kIndexDecline = 9547;
constexpr int kIndexAdvance = 9548;
constexpr int kBuyVol = 9550;
constexpr int kSellVol = 9551;
constexpr int kIsBuyOrder = 9552;
constexpr int kActiveBuyVol = 9553;
constexpr int kActiveSellVol = 9554;
constexpr int kTime = 9560;
constexpr int kDate = 9561;
constexpr int kDataWordLast = 9579;
constexpr int kVolUnit = 9580;

// Operands numbered by their index in the compute object.
constexpr int kVarFirst = 10000;
constexpr int kLineFirst = 11000;
constexpr int kFloatFirst = 12000;
constexpr int kIntFirst = 13000;
constexpr int kTextFirst = 13500; // a single-quoted text
constexpr int kSlotFirst = 14000; // an intermediate result
constexpr int kKeptFirst = 15000; // a repeated sub-expression's result, computed once

} // namespace FormulaId

// One function of the language: the lexer takes its name and arity from
// here, the evaluator its handler.
using FormulaHandler = int (*)(FormulaOps& op, int id);

struct FormulaFunction
{
    const char16_t* name;
    int id;
    int arity;
    FormulaHandler handler;
};

// Every function, each once.
std::span<const FormulaFunction> FormulaFunctions();
// The function of an id; null for any other id.
const FormulaFunction* FindFormulaFunction(int id);
