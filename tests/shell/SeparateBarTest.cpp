// The splitter node: placement of its children and bar, its record and the
// walks of the tree.
#include "shell/BusinessWnd.h"
#include "shell/PageLayout.h"
#include "shell/SeparateBar.h"
#include "win/Sync.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct ArrangeCase
{
    int orientation;
    CRect first, bar, second;
};

// A 1000 x 600 node, ratio 0.3, bar 4 pixels thick.
class SeparateBarArrange : public ::testing::TestWithParam<ArrangeCase>
{};

TEST_P(SeparateBarArrange, PlacesChildrenAndBar)
{
    const ArrangeCase& c = GetParam();
    auto* a = new CBusinessWnd;
    auto* b = new CBusinessWnd;
    CSeparateBar bar(0.3, CRect(0, 0, 1000, 600), c.orientation, a, b, nullptr, 4);
    EXPECT_EQ(a->rect, c.first);
    EXPECT_EQ(bar.m_rcBar, c.bar);
    EXPECT_EQ(b->rect, c.second);
    EXPECT_EQ(a->parent, &bar);
    EXPECT_EQ(b->parent, &bar);
}

INSTANTIATE_TEST_SUITE_P(
    Orientations, SeparateBarArrange,
    ::testing::Values(ArrangeCase{SPLIT_FIRST_LEFT, {0, 0, 300, 600}, {300, 0, 304, 600}, {304, 0, 1000, 600}},
                      // Integer part of 1000 - 300 - 0.5.
                      ArrangeCase{SPLIT_FIRST_RIGHT, {699, 0, 1000, 600}, {695, 0, 699, 600}, {0, 0, 695, 600}},
                      ArrangeCase{SPLIT_FIRST_TOP, {0, 0, 1000, 180}, {0, 180, 1000, 184}, {0, 184, 1000, 600}},
                      // Integer part of 180 - 0.5 is 179.
                      ArrangeCase{SPLIT_FIRST_BOTTOM, {0, 421, 1000, 600}, {0, 417, 1000, 421}, {0, 0, 1000, 417}}));

TEST(SeparateBar, FixedAndMinimumSizesTakePrecedenceOverTheRatio)
{
    // First child fixed, second not: a nested bar away from the origin keeps
    // the fixed child inside itself.
    auto* fixedFirst = new CBusinessWnd;
    fixedFirst->m_nFixedWidth = 200;
    auto* rest = new CBusinessWnd;
    CSeparateBar nested(0.5, CRect(500, 10, 1000, 310), SPLIT_FIRST_LEFT, fixedFirst, rest, nullptr, 0);
    EXPECT_EQ(fixedFirst->rect, CRect(500, 10, 700, 310));
    EXPECT_EQ(rest->rect, CRect(700, 10, 1000, 310));

    // Second child fixed: the first takes the rest less the bar.
    auto* a = new CBusinessWnd;
    auto* fixedSecond = new CBusinessWnd;
    fixedSecond->m_nFixedWidth = 300;
    CSeparateBar right(0.5, CRect(100, 0, 1100, 50), SPLIT_FIRST_LEFT, a, fixedSecond, nullptr, 2);
    EXPECT_EQ(a->rect, CRect(100, 0, 798, 50));
    EXPECT_EQ(fixedSecond->rect, CRect(800, 0, 1100, 50));

    // A minimum width wins over a small share.
    auto* narrow = new CBusinessWnd;
    narrow->m_nMinWidth = 300;
    auto* wide = new CBusinessWnd;
    CSeparateBar minBar(0.1, CRect(0, 0, 1000, 50), SPLIT_FIRST_LEFT, narrow, wide, nullptr, 0);
    EXPECT_EQ(narrow->rect.Width(), 300);
    EXPECT_EQ(wide->rect.left, 300);
}

TEST(SeparateBar, SetRatioKeepsAFloor)
{
    CSeparateBar bar(0.5, CRect(0, 0, 100, 100), SPLIT_FIRST_LEFT, new CBusinessWnd, new CBusinessWnd, nullptr, 0);
    bar.SetRatio(0, false);
    EXPECT_DOUBLE_EQ(bar.m_dRatio, 0.01);
    bar.SetRatio(0.25, false);
    EXPECT_DOUBLE_EQ(bar.m_dRatio, 0.25);
}

TEST(SeparateBar, RecordNumbersNodesInWritingOrder)
{
    auto* a = new CBusinessWnd;
    auto* b = new CBusinessWnd;
    CSeparateBar bar(0.25, CRect(1, 2, 801, 602), SPLIT_FIRST_TOP, a, b, nullptr, 0);
    ASSERT_EQ(bar.GetSerializedSize(), 41 + 25 + 25);
    std::vector<uint8_t> out(size_t(bar.GetSerializedSize()));
    int id = 7;
    ASSERT_EQ(bar.Serialize(out.data(), &id), 91);
    EXPECT_EQ(id, 10);
    tagSeparateBarRecord rec;
    EXPECT_EQ(out[0], 0);
    std::memcpy(&rec, &out[1], sizeof(rec));
    EXPECT_EQ(rec.nIndex, 7);
    EXPECT_EQ(rec.nFirstIndex, 8);
    EXPECT_EQ(rec.nSecondIndex, 9);
    EXPECT_EQ(CRect(rec.left, rec.top, rec.right, rec.bottom), CRect(1, 2, 801, 602));
    EXPECT_EQ(rec.nOrientation, SPLIT_FIRST_TOP);
    EXPECT_DOUBLE_EQ(rec.dRatio, 0.25);
    // The leaves follow in order, each with its own id stamped in.
    EXPECT_EQ(out[41], 1);
    int32_t leafId = 0;
    std::memcpy(&leafId, &out[41 + 1 + 4], 4);
    EXPECT_EQ(leafId, 8);
    std::memcpy(&leafId, &out[66 + 1 + 4], 4);
    EXPECT_EQ(leafId, 9);
}

TEST(SeparateBar, TreeWalks)
{
    auto* a = new CBusinessWnd;
    auto* b = new CBusinessWnd;
    auto* c = new CBusinessWnd;
    auto* inner = new CSeparateBar(0.5, CRect(), SPLIT_FIRST_LEFT, b, c, nullptr, 0);
    CSeparateBar root(0.5, CRect(0, 0, 400, 100), SPLIT_FIRST_LEFT, a, inner, nullptr, 4);
    CBusinessWnd stranger;
    // A bar answers itself for itself and its direct children.
    EXPECT_EQ(root.Find(a), &root);
    EXPECT_EQ(root.Find(inner), &root);
    EXPECT_EQ(root.Find(c), inner);
    EXPECT_EQ(root.Find(&stranger), nullptr);
    EXPECT_EQ(root.HitTest(201, 50), &root); // on the bar
    EXPECT_EQ(root.HitTest(10, 10), a);
    EXPECT_EQ(root.HitTest(390, 10), c);
    // No windows: nothing to activate.
    EXPECT_EQ(root.Activate(), 0);
}

TEST(BusinessWnd, RestoreLayoutReadsOnlyTheBasePart)
{
    CBusinessWnd view;
    // A short base part restores as if its missing bytes were 0.
    LayoutRecord shortBase = NewLayoutRecord(VIEW_KIND_PANE, 24);
    shortBase->nBaseSize = 20;
    shortBase->bMaximised = 1;
    shortBase->bLinkage = 1;
    view.RestoreLayout(shortBase.get());
    EXPECT_EQ(view.m_bMaximised, 1);
    EXPECT_EQ(view.m_bLinkage, 0);
    // A longer record gives maximised and linkage only.
    LayoutRecord longer = NewLayoutRecord(VIEW_KIND_CHART, 124);
    longer->bMaximised = 0;
    longer->bLinkage = 1;
    view.RestoreLayout(longer.get());
    EXPECT_EQ(view.m_bMaximised, 0);
    EXPECT_EQ(view.m_bLinkage, 1);
    view.RestoreLayout(nullptr);
    EXPECT_EQ(view.m_bLinkage, 1);
    LayoutRecord saved = view.SaveLayout();
    EXPECT_EQ(saved->nKind, 0);
    EXPECT_EQ(saved->nTotalSize, 24);
    EXPECT_EQ(saved->bLinkage, 1);
}

TEST(BusinessWnd, CanRefreshAtMostOncePerFiveSeconds)
{
    CBusinessWnd view;
    EXPECT_EQ(view.CanRefresh(), 0); // just constructed
    view.m_dwLastRefresh = GetTickCount() - 6000;
    EXPECT_EQ(view.CanRefresh(), 1);
    EXPECT_EQ(view.CanRefresh(), 0);
}

} // namespace
