// A node of the main view's pane tree. Every inner node is a splitter bar
// with exactly two children; every leaf is a business view.
// A base class, not an interface: every node keeps its rectangle, parent,
// fixed, limit and collapse sizes here, and the size limits are set here for
// bars and views alike.
#pragma once

#include "win/Geometry.h"

#include <cstdint>

class CSeparateBar;

class CTreeNode
{
public:
    explicit CTreeNode(CSeparateBar* pParent = nullptr) : parent(pParent) {}
    virtual ~CTreeNode() = default;
    CTreeNode(const CTreeNode&) = delete;
    CTreeNode& operator=(const CTreeNode&) = delete;

    // 1 for a business view, 0 for a bar.
    virtual int IsLeaf() = 0;
    // A view moves its window to rect (or over its parent when maximised); a
    // bar lays out its children.
    virtual void Arrange() = 0;
    virtual int Show(int nCmdShow) = 0;
    // Bytes Serialize writes for this subtree.
    virtual int GetSerializedSize() = 0;
    // Writes this subtree in pre-order; pId is the running node id.
    virtual int Serialize(uint8_t* pOut, int* pId) = 0;
    // Makes the first view of the subtree that has a window the active view.
    virtual int Activate() = 0;
    virtual CTreeNode* HitTest(int x, int y) = 0;
    // Non-null when pNode lies in this subtree (a bar answers itself for
    // itself and its direct children).
    virtual CTreeNode* Find(CTreeNode* pNode) = 0;
    virtual void SetSizeLimits(int nMinWidth, int nMinHeight, int nMaxWidth, int nMaxHeight)
    {
        m_nMinWidth = nMinWidth;
        m_nMinHeight = nMinHeight;
        m_nMaxWidth = nMaxWidth;
        m_nMaxHeight = nMaxHeight;
    }

    CRect rect;
    CSeparateBar* parent = nullptr;
    int32_t m_nFixedWidth = 0; // 0 none
    int32_t m_nFixedHeight = 0;
    int32_t m_nMinWidth = 0; // 0 no limit
    int32_t m_nMinHeight = 0;
    int32_t m_nMaxWidth = 0;
    int32_t m_nMaxHeight = 0;
    uint8_t m_bCollapsed = 0; // a collapsed view keeps a fixed width of 1
    int32_t m_nSavedSize = 0; // the fixed width before collapsing
    int32_t m_nReserved = 0;
};
