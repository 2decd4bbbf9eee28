// Page blobs: every view kind comes back byte for byte, and damaged blobs are
// refused before anything is built from them.
#include "ShellTestSupport.h"

#include "shell/PageLayout.h"

#include <gtest/gtest.h>

#include <functional>

using namespace shelltest;

namespace {

// board | ((trade detail over (pane | chart)) | chart over tools), with the
// rectangles that laying it out in a 1006 x 706 main view gives.
Bytes EveryKindPage()
{
    // Each Bar takes the writers of its first and second child, and "first" follows the split
    // side, not left to right. The rectangles leave 2 pixels between children: the root's first
    // child gets 0.4 * 1000 = 400 from x = 3, ending at 403, and the second starts at 405.
    PageWriter w;
    w.Bar(
        {3, 3, 1003, 703}, SPLIT_FIRST_LEFT, 0.4, [&] { w.Leaf(VIEW_KIND_BOARD, Pattern(80, 11), 0, 1); },
        [&] {
            // First is right here, so the chart and tools column (x from 733) is written before
            // the left part (x up to 731).
            w.Bar(
                {405, 3, 1003, 703}, SPLIT_FIRST_RIGHT, 0.45,
                [&] {
                    w.Bar(
                        {733, 3, 1003, 703}, SPLIT_FIRST_BOTTOM, 0.99,
                        [&] { w.Leaf(VIEW_KIND_CHART, ChartTail(3223601, 0, "kline-state", "", "tick!"), 0, 1); },
                        [&] { w.Leaf(VIEW_KIND_TOOLS, {}); });
                },
                [&] {
                    w.Bar(
                        {405, 3, 731, 703}, SPLIT_FIRST_TOP, 0.5,
                        [&] { w.Leaf(VIEW_KIND_TRADE_DETAIL, Bytes(112, 0)); },
                        [&] {
                            w.Bar(
                                {405, 355, 731, 703}, SPLIT_FIRST_LEFT, 0.5, [&] { w.Leaf(VIEW_KIND_PANE, {}); },
                                [&] { w.Leaf(VIEW_KIND_CHART, ChartTail(42, 2, "", "fenshi", ""), 0, 0); });
                        });
                });
        });
    return w.m_bytes;
}

TEST(PageBlob, EveryViewKindRoundTripsByteForByte)
{
    MainViewFixture f;
    const Bytes page = EveryKindPage();
    // A result of 1 is not proof enough, since a damaged blob that falls back to the default page
    // returns 1 too. The kinds and bytes below show that this page was built.
    EXPECT_EQ(f.view.RestorePage(page.data(), int(page.size())), 1);
    // Trade detail and tools come back as themselves, not as plain panes.
    EXPECT_EQ(KindsInOrder(f.view),
              (std::vector<int>{VIEW_KIND_PANE, VIEW_KIND_BOARD, VIEW_KIND_CHART, VIEW_KIND_CHART,
                                VIEW_KIND_TRADE_DETAIL, VIEW_KIND_TOOLS}));
    // Compares the whole blob, so a rectangle, ratio or chart text changed by the restore or the
    // layout would show here.
    EXPECT_EQ(SerializePage(f.view.GetRoot()), page);

    // Through the store and back.
    int size = 0;
    ASSERT_NE(f.view.SavePage(u"mine", 1, 1, size), 0);
    EXPECT_EQ(size, int(page.size()));
    // Sized from what SavePage reported, so the load has room for exactly that many bytes.
    Bytes stored(size_t(size), 0);
    ASSERT_NE(CClientStore::GetInstance()->LoadUserLayoutBlobInfo(DB_CONFIG_PAGE_LAYOUT, u"mine", stored.data(), size),
              0);
    EXPECT_EQ(stored, page);
}

TEST(PageBlob, OneBoardIsTagAndRecord)
{
    PageWriter w;
    w.Leaf(VIEW_KIND_BOARD, Bytes(80, 0));
    // One tag byte, then a record of 24 header bytes and the 80 of the board: 1 + 24 + 80 = 105.
    // The record's own total, 104, leaves the tag out.
    ASSERT_EQ(w.m_bytes.size(), 105u);
    std::unique_ptr<tagPageNode> page;
    CString error;
    ASSERT_TRUE(ParsePageBlob(w.m_bytes.data(), w.m_bytes.size(), page, error)) << error.ToUtf8();
    EXPECT_TRUE(page->bLeaf);
    EXPECT_EQ(page->record->nTotalSize, 104);
}

TEST(PageBlob, EveryTruncationIsRefused)
{
    const Bytes page = EveryKindPage();
    // Starts at 0, so an empty blob is refused as well, and stops one short of the full size,
    // which is valid. Cuts that fall exactly between two records are among them: there the bytes
    // are whole but a child is absent.
    for (size_t n = 0; n < page.size(); ++n) {
        std::unique_ptr<tagPageNode> out;
        CString error;
        EXPECT_FALSE(ParsePageBlob(page.data(), n, out, error)) << "accepted a page cut to " << n;
        EXPECT_FALSE(error.IsEmpty());
    }
}

// One four-byte overwrite of SmallPage; `what` is printed when the damaged page is accepted.
struct DamageCase
{
    const char* what;
    size_t offset; // where the damage is written
    int32_t value;
};

// A root bar (41 bytes) over a board (1 + 104) and a chart (1 + 136 + 5).
Bytes SmallPage()
{
    PageWriter w;
    w.Bar(
        {0, 0, 800, 600}, SPLIT_FIRST_LEFT, 0.5, [&] { w.Leaf(VIEW_KIND_BOARD, Bytes(80, 0)); },
        [&] { w.Leaf(VIEW_KIND_CHART, ChartTail(7, 0, "abcde", "", "")); });
    return w.m_bytes;
}

class DamagedPage : public ::testing::TestWithParam<DamageCase>
{};

TEST_P(DamagedPage, IsRefused)
{
    Bytes page = SmallPage();
    {
        std::unique_ptr<tagPageNode> out;
        CString error;
        // The untouched page has to parse, or the refusal below would prove nothing about the
        // damage.
        ASSERT_TRUE(ParsePageBlob(page.data(), page.size(), out, error)) << error.ToUtf8();
    }
    const DamageCase& c = GetParam();
    // Copied bytewise because offsets such as 1 and 21 are not aligned for an int32_t. At offset 0
    // the write covers the tag and the first three bytes of the bar's id.
    std::memcpy(&page[c.offset], &c.value, 4);
    std::unique_ptr<tagPageNode> out;
    CString error;
    EXPECT_FALSE(ParsePageBlob(page.data(), page.size(), out, error)) << c.what;
    // A refusal hands out no half-built tree.
    EXPECT_TRUE(out == nullptr);
}

// 42: the root bar's 41 bytes and the board's tag are skipped.
constexpr size_t kBoard = 41 + 1; // the board record
// 147: past the bar, the whole board leaf (105) and the chart's tag.
constexpr size_t kChart = 41 + 105 + 1; // the chart record

// The offsets follow SmallPage's layout and must move with it. The bar ends with its child ids at
// 33 and 37. A record has its base size at 8 and its total size at 12: the board's total is 104,
// so 60 is too short and 100000 runs past the 288 bytes of the page. At kChart + 124 stands the
// length of "abcde", 5, and 6 reaches one byte beyond the record.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedPage,
    ::testing::Values(DamageCase{"first child pointing back at the root", 33, 0},
                      DamageCase{"second child pointing at the first", 37, 1},
                      DamageCase{"bar id out of sequence", 1, 5}, DamageCase{"orientation 7", 21, 7},
                      DamageCase{"board size past the end", kBoard + 12, 100000},
                      DamageCase{"board size short of its kind", kBoard + 12, 60},
                      DamageCase{"negative record size", kBoard + 12, -24},
                      DamageCase{"base size above the base", kBoard + 8, 28},
                      DamageCase{"unknown view kind", kBoard, 77}, DamageCase{"leaf id out of sequence", kChart + 4, 1},
                      DamageCase{"widget block longer than the record", kChart + 124, 6},
                      DamageCase{"negative widget block", kChart + 124, -1}, DamageCase{"unknown tag", 0, 5}));

TEST(PageBlob, LeftoverBytesAndEndlessNestingAreRefused)
{
    Bytes page = SmallPage();
    // The page itself is complete; the single byte after it is enough for a refusal.
    page.push_back(0);
    std::unique_ptr<tagPageNode> out;
    CString error;
    EXPECT_FALSE(ParsePageBlob(page.data(), page.size(), out, error));

    // A chain of bars far deeper than any page.
    PageWriter w;
    // Writes 200 bars, each the first child of the one above and each with a pane as second child.
    // Every child is present, so the depth is what is being tried. It is a std::function so that
    // the lambda can call itself by name.
    std::function<void(int)> nest = [&](int depth) {
        if (depth == 200) return w.Leaf(VIEW_KIND_PANE, {});
        w.Bar(
            {0, 0, 10, 10}, SPLIT_FIRST_LEFT, 0.5, [&] { nest(depth + 1); }, [&] { w.Leaf(VIEW_KIND_PANE, {}); });
    };
    nest(0);
    EXPECT_FALSE(ParsePageBlob(w.m_bytes.data(), w.m_bytes.size(), out, error));
    EXPECT_FALSE(error.IsEmpty());
}

TEST(PageBlob, DamagedBlobShowsTheDefaultPage)
{
    MainViewFixture f;
    Bytes page = SmallPage();
    // Takes 3 of the 5 bytes of "abcde" at the very end, so the board and nearly all of the chart
    // are still intact when the damage is met.
    page.resize(page.size() - 3);
    EXPECT_EQ(f.view.RestorePage(page.data(), int(page.size())), 1);
    // No installation default page in the test folder: the built-in one.
    ASSERT_NE(f.view.GetRoot(), nullptr);
    // SmallPage has just a board and a chart, so the trade detail and tools views show that the
    // default page was built, not a part of the damaged one.
    EXPECT_EQ(KindsInOrder(f.view),
              (std::vector<int>{VIEW_KIND_BOARD, VIEW_KIND_CHART, VIEW_KIND_TRADE_DETAIL, VIEW_KIND_TOOLS}));
}

} // namespace
