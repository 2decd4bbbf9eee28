/*
 * Answers by type number which menu command and name text an object has, whether one click places
 * it and whether it is painted, and compares shapes by type and coordinates. Command and text come
 * from one table, where a row's position is its type number; the one-click, arrow and painted sets
 * are separate lists, so a new type must be entered in each that applies.
 */
#include "drawtools/DrawTypes.h"

#include <iterator>

namespace {

struct tagToolRow
{
    // The lookup goes by position and does not read this, so it must equal the row's index.
    int nType;
    UINT nCommand;
    UINT nText;
};

// The tool table: type, command of the drawing-tool menu, name text.
constexpr tagToolRow kTools[] = {
    {0, 700, 4944},  {1, 702, 4946},  {2, 703, 4947},  {3, 705, 5127},  {4, 701, 4945},  {5, 709, 4950},
    {6, 733, 0},     {7, 710, 4949},  {8, 711, 4952},  {9, 0, 0},       {10, 712, 4951}, {11, 716, 4953},
    {12, 717, 4954}, {13, 731, 0},    {14, 714, 4956}, {15, 715, 4955}, {16, 0, 0},      {17, 0, 0},
    {18, 732, 0},    {19, 720, 4958}, {20, 723, 4957}, {21, 704, 4960}, {22, 718, 4959}, {23, 719, 5132},
    {24, 699, 4943}, {25, 706, 5128}, {26, 707, 5129}, {27, 708, 5130}, {28, 713, 5131}, {29, 721, 5133},
    {30, 722, 5134}, {31, 724, 5135}, {32, 725, 5136}, {33, 726, 0},
};
// Covers types 0 to 33, but checks the count only: two swapped rows would still compile.
static_assert(std::size(kTools) == 34);

const tagToolRow* Row(int nType)
{
    // A type read from a file may be any number: every lookup is bounded.
    if (nType < 0 || nType >= int(std::size(kTools))) return nullptr;
    return &kTools[nType];
}

} // namespace

bool SameShape(const tagDrawShape& a, const tagDrawShape& b)
{
    // Exact and ordered: the same line with its ends exchanged does not match.
    return a.nType == b.nType && a.begin.x == b.begin.x && a.begin.y == b.begin.y && a.end.x == b.end.x &&
           a.end.y == b.end.y;
}

bool SameShape(const tagDrawShape& a, const tagDrawLine& b)
{
    return a.nType == b.nType && a.begin.x == b.x1 && a.begin.y == b.y1 && a.end.x == b.x2 && a.end.y == b.y2;
}

bool IsOneClickTool(int nType)
{
    switch (nType) {
    case 1: case 2: case 3: case 15: case 19: case 20: case 22: case 25: case 29: case 30: case 31: case 32:
        return true;
    default: return false;
    }
}

bool IsArrowType(int nType) { return nType == 19 || nType == 20 || (nType >= 29 && nType <= 32); }

UINT GetToolCommand(int nType)
{
    const tagToolRow* r = Row(nType);
    return r ? r->nCommand : 0;
}

UINT GetToolNameText(int nType)
{
    const tagToolRow* r = Row(nType);
    return r ? r->nText : 0;
}

bool IsPaintedType(int nType)
{
    // Within the table this refuses 6, 9, 13, 16, 17, 18, 23 and 33, even where a row has a
    // command.
    switch (nType) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 7: case 8: case 10: case 11: case 12: case 14: case 15:
    case 28: case 19: case 20: case 21: case 22: case 24: case 25: case 26:
    case 27: case 29: case 30: case 31: case 32:
        return true;
    default: return false;
    }
}

// Applying the same b twice restores a's low 24 bits: 0xFF00FF with 0xFFFFFF gives 0x00FF00, and
// again gives 0xFF00FF.
COLORREF ColourXor(COLORREF a, COLORREF b) { return (a ^ b) & 0x00FFFFFFu; }
