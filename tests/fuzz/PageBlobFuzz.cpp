// Fuzz target of the page blobs (the main view's pane tree as the client store
// keeps it): the input is a blob. A blob is read as a page is opened; an
// accepted page accounts for every byte of the blob, is no deeper than the
// reader allows, numbers its nodes in pre-order, and each view record has the
// size its kind requires. A refused blob says why and gives no tree.
#include "shell/PageLayout.h"
#include "shell/SeparateBar.h"

#include <cmath>
#include <cstdlib>

namespace {

struct tagWalk
{
    size_t bytes = 0;
    int32_t nextId = 0;
};

void Check(const tagPageNode& node, int depth, tagWalk& w)
{
    if (depth > kMaxPageDepth) std::abort();
    const int32_t id = w.nextId++;
    if (node.bLeaf) {
        const tagBusinessWndLayout* r = node.record.get();
        if (!r || r->nId != id || r->nTotalSize < kLayoutBaseSize || node.pFirst || node.pSecond) std::abort();
        if (r->nKind == VIEW_KIND_CHART && !ChartRecordIsWellFormed(r)) std::abort();
        w.bytes += 1 + size_t(r->nTotalSize);
        return;
    }
    if (node.record || (!node.pFirst && !node.pSecond)) std::abort();
    if (node.nOrientation < 0 || node.nOrientation > 3 || !std::isfinite(node.dRatio) || node.dRatio < 0) std::abort();
    w.bytes += size_t(kSeparateBarNodeSize);
    if (node.pFirst) Check(*node.pFirst, depth + 1, w);
    if (node.pSecond) Check(*node.pSecond, depth + 1, w);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<tagPageNode> page;
    CString error;
    const bool ok = ParsePageBlob(data, size, page, error);
    if (!ok) {
        if (page || error.IsEmpty()) std::abort();
        return 0;
    }
    if (!page || !error.IsEmpty()) std::abort();
    tagWalk w;
    Check(*page, 0, w);
    if (w.bytes != size) std::abort();
    return 0;
}
