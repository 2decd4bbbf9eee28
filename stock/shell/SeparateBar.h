// An inner node of the pane tree: a split with a bar between two subtrees.
// It knows on which side its first child lies, the first child's share of
// the space and the bar's thickness, and places both children and the bar
// whenever its rectangle changes. It owns its children.
#pragma once

#include "shell/TreeNode.h"

#include <memory>

// Orientation of a split: where the first child lies.
enum ESplitOrientation : int32_t
{
    SPLIT_FIRST_RIGHT = 0,
    SPLIT_FIRST_TOP = 1,
    SPLIT_FIRST_LEFT = 2,
    SPLIT_FIRST_BOTTOM = 3,
};

#pragma pack(push, 1)
// The bar's record in a page, written after a type byte 0.
struct tagSeparateBarRecord
{
    int32_t nIndex;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t nOrientation;
    double dRatio;
    int32_t nFirstIndex;
    int32_t nSecondIndex;
};
static_assert(sizeof(tagSeparateBarRecord) == 40);
#pragma pack(pop)

constexpr int kSeparateBarNodeSize = 1 + static_cast<int>(sizeof(tagSeparateBarRecord));

// The width of a bar that the user splits, restores or adds along an edge.
// The bar is the only place where the main view itself lies under the mouse
// between two panes; a bar of no width could never be grabbed and dragged.
constexpr int kDragBarThickness = 2;

class CSeparateBar : public CTreeNode
{
public:
    // Takes both children (either may be null), becomes their parent and
    // arranges itself at once.
    CSeparateBar(double dRatio, const RECT& rc, int nOrientation, CTreeNode* pFirst, CTreeNode* pSecond,
                 CSeparateBar* pOwner, int nThickness);
    // Destroys the windows of leaf children, then deletes both children.
    ~CSeparateBar() override;

    int IsLeaf() override { return 0; }
    void Arrange() override;
    int Show(int nCmdShow) override;
    int GetSerializedSize() override;
    int Serialize(uint8_t* pOut, int* pId) override;
    int Activate() override;
    CTreeNode* HitTest(int x, int y) override;
    CTreeNode* Find(CTreeNode* pNode) override;

    // The record of this bar without the index fields.
    std::unique_ptr<tagSeparateBarRecord> MakeRecord() const;
    // Stores the ratio (at least 0.01); with bApply the children's positions
    // and fixed widths follow it.
    void SetRatio(double dRatio, bool bApply);

    // Hands a child over (this bar no longer owns it); its parent becomes null.
    CTreeNode* DetachChild(CTreeNode* pChild);
    // Puts pNew in pOld's slot (a null pOld: the first empty slot); pOld is
    // neither deleted nor re-parented.
    bool ReplaceChild(CTreeNode* pOld, CTreeNode* pNew);

    CRect m_rcBar;
    int32_t m_nOrientation = SPLIT_FIRST_LEFT;
    double m_dRatio = 0.5;
    int32_t m_nThickness = 0;
    CTreeNode* m_pFirst = nullptr;
    CTreeNode* m_pSecond = nullptr;
};
