// A page (the whole pane tree of the main view) as one byte blob: the nodes
// in pre-order, a bar as tag 0 and its 40-byte record followed by its two
// subtrees, a view as tag 1 and its layout record. Reading checks every size
// and count against the blob before anything is built from it.
#pragma once

#include "shell/LayoutRecord.h"
#include "win/CString.h"
#include "win/Geometry.h"

#include <memory>
#include <vector>

class CTreeNode;

// One node of a checked page.
struct tagPageNode
{
    bool bLeaf = false;
    LayoutRecord record; // leaves
    CRect rc; // bars
    int32_t nOrientation = 0;
    double dRatio = 0.5;
    std::unique_ptr<tagPageNode> pFirst; // either may be absent
    std::unique_ptr<tagPageNode> pSecond;
};

// Blobs above this size are refused.
constexpr size_t kMaxPageBlobSize = 16u << 20;
// Deeper trees are refused (every level is a split of the view).
constexpr int kMaxPageDepth = 64;

// The serialised page of a tree (empty for no tree).
std::vector<uint8_t> SerializePage(CTreeNode* pRoot);

// The blob of a page given as nodes (the built-in pages): node ids follow
// the pre-order, as SerializePage writes them.
std::vector<uint8_t> WritePageBlob(const tagPageNode& root);
// Nodes for WritePageBlob: a view with its record, a bar with its children.
std::unique_ptr<tagPageNode> PageViewNode(LayoutRecord record);
std::unique_ptr<tagPageNode> PageBarNode(int nOrientation, double dRatio, const CRect& rc,
                                         std::unique_ptr<tagPageNode> first, std::unique_ptr<tagPageNode> second);

// The page of a blob as a person arranged it, for telling whether it was
// changed: the blob without what follows the window's size or the person's
// place in a list (the bars' rectangles; a board's selected row, tile and
// scroll position). Empty for a damaged blob.
std::vector<uint8_t> ArrangedPage(const std::vector<uint8_t>& blob);

// Checks and reads a blob. False with a reason when it is damaged: a record
// running past the end, a size or count that does not fit its kind, node ids
// out of their pre-order sequence (a child pointing back at an ancestor),
// bytes left over, a tree too deep.
bool ParsePageBlob(const uint8_t* pData, size_t nSize, std::unique_ptr<tagPageNode>& out, CString& strError);
