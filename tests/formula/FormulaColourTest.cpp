// The compiler's colouring mode: one record per token with its class and the
// position of its first character in the whole text.
#include "core/KLineBar.h"
#include "formula/FormulaCompute.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rec = CFormularComputeParent::ColourRecord;
constexpr int N = CFormularComputeParent::kColourNumber;
constexpr int O = CFormularComputeParent::kColourOperator;
constexpr int D = CFormularComputeParent::kColourDefinition;
constexpr int W = CFormularComputeParent::kColourWord;
constexpr int T = CFormularComputeParent::kColourText;

std::vector<Rec> Colour(const char16_t* source, bool colourMode = true)
{
    tagKLineBar bar{};
    CFormularCompute engine(CString(source), &bar);
    engine.RegisterSin2();
    engine.m_colorMode = colourMode ? 1 : 0;
    EXPECT_EQ(engine.AddParameter(u"n", 5.0f), CFormularComputeParent::kParamAdded);
    engine.Compile();
    EXPECT_EQ(engine.m_errorPos, -1) << engine.m_errorText.ToUtf8();
    return engine.m_colorRecords;
}

std::string Show(const std::vector<Rec>& r)
{
    std::string s;
    for (const Rec& x : r) s += "(" + std::to_string(x.cls) + "," + std::to_string(x.pos) + ")";
    return s;
}

TEST(FormulaColourTest, RecordsClassAndWholeTextPositionOfEveryToken)
{
    struct Case
    {
        const char16_t* source;
        std::vector<Rec> want;
    };
    const Case cases[] = {
        // Definitions, uses of defined names and parameters, functions, numbers.
        {u"a:=close+1;b:ma(a,n)",
         {{D, 0},
          {O, 1},
          {W, 3},
          {O, 8},
          {N, 9},
          {D, 11},
          {O, 12},
          {W, 13},
          {O, 15},
          {W, 16},
          {O, 17},
          {W, 18},
          {O, 19}}},
        // A float, "and" as an operator, positions carried over statements.
        {u"x:=1.5;y:x and x", {{D, 0}, {O, 1}, {N, 3}, {D, 7}, {O, 8}, {W, 9}, {O, 11}, {W, 15}}},
        // A leading sign is one operator record (the engine's inserted zero has none).
        {u"a:-close", {{D, 0}, {O, 1}, {O, 2}, {W, 3}}},
        // Draw attributes and a custom colour word.
        {u"close,color0000ff,linethick2", {{W, 0}, {O, 5}, {D, 6}, {O, 17}, {W, 18}}},
        // Quoted texts.
        {u"drawtext(c>o,l,'buy')",
         {{W, 0}, {O, 8}, {W, 9}, {O, 10}, {W, 11}, {O, 12}, {W, 13}, {O, 14}, {T, 15}, {O, 20}}},
        // Blanks and line breaks take no record; positions count them.
        {u"a : c ;\r\nb:o", {{D, 0}, {O, 2}, {W, 4}, {D, 9}, {O, 10}, {W, 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.source).ToUtf8());
        EXPECT_EQ(Show(Colour(c.source)), Show(c.want));
    }
}

TEST(FormulaColourTest, NoRecordsOutsideColouringMode) { EXPECT_TRUE(Colour(u"a:close+1", false).empty()); }

} // namespace
