/*
 * Builds two ready-made pages as temporary trees of view records, from the leaves up, and returns
 * only their serialised bytes. The helpers make one leaf each, PageBarNode joins two subtrees with
 * a share for the first, and WritePageBlob turns the root into the blob. Fixed sizes are converted
 * into shares of the given work area, so the result depends on the rectangle passed in.
 */
#include "shell/BuiltInPages.h"

#include "shell/LayoutRecord.h"
#include "shell/PageLayout.h"
#include "shell/SeparateBar.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kBoardWidth = 300;
constexpr int kBoardHeight = 310;
constexpr int kToolsHeight = 3;
constexpr double kChartShareBesideDetail = 0.8;

std::unique_ptr<tagPageNode> Board(int32_t nListMode)
{
    LayoutRecord r = NewLayoutRecord(VIEW_KIND_BOARD, kBoardRecordSize);
    // The mode is copied to its byte offset within the record, which is then moved into the node.
    std::memcpy(RecordBytes(r.get()) + kBoardRecordModeOffset, &nListMode, 4);
    return PageViewNode(std::move(r));
}

// A chart without a product: the page gives it the first product to query.
std::unique_ptr<tagPageNode> Chart()
{
    LayoutRecord r = NewChartRequestRecord(0);
    r->bLinkage = 1;
    return PageViewNode(std::move(r));
}
} // namespace

std::vector<uint8_t> DefaultPageBlob(const CRect& rcWork, int32_t nBoardListMode)
{
    // At least 1, because both sizes are divisors below and an empty work area would divide by
    // zero.
    const int w = std::max(rcWork.Width(), 1);
    const int h = std::max(rcWork.Height(), 1);
    // The chart is the first part and lies at the bottom, so its share is what the strip leaves:
    // at a height of 800, 797 / 800 = 0.99625.
    auto chartAndTools = PageBarNode(SPLIT_FIRST_BOTTOM, double(h - kToolsHeight) / h, rcWork, Chart(),
                                     PageViewNode(NewLayoutRecord(VIEW_KIND_TOOLS, kLayoutBaseSize)));
    auto middle = PageBarNode(SPLIT_FIRST_LEFT, kChartShareBesideDetail, rcWork, std::move(chartAndTools),
                              PageViewNode(NewLayoutRecord(VIEW_KIND_TRADE_DETAIL, kTradeDetailRecordSize)));
    // With a work area 1500 wide the board gets 300 / 1500 = 0.2, and the chart and the detail
    // divide the rest 0.8 to 0.2.
    auto root =
        PageBarNode(SPLIT_FIRST_LEFT, double(kBoardWidth) / w, rcWork, Board(nBoardListMode), std::move(middle));
    return WritePageBlob(*root);
}

std::vector<uint8_t> BoardOverChartPageBlob(const CRect& rcWork)
{
    const int h = std::max(rcWork.Height(), 1);
    // At a height of 775 the board gets 310 / 775 = 0.4 of the page.
    auto root = PageBarNode(SPLIT_FIRST_TOP, double(kBoardHeight) / h, rcWork, Board(1), Chart());
    return WritePageBlob(*root);
}
