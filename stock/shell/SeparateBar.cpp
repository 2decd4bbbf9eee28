/*
 * Implements the inner node of the pane tree: a splitter that divides its rectangle between two
 * child nodes and a bar strip. A bar owns its children, and Arrange passes rectangles down the
 * tree. Showing, activating, hit testing, searching and serialising recurse the same way, first
 * child before second. Either child may be absent.
 */
#include "shell/SeparateBar.h"

#include "win/Window.h"

#include <cstring>

namespace {
// Leaves are windows; the bar destroys their windows before deleting them.
void DestroyNode(CTreeNode* p)
{
    if (!p) return;
    if (p->IsLeaf()) {
        if (auto* w = dynamic_cast<CWnd*>(p)) w->DestroyWindow();
    }
    // For a nested bar the delete runs its destructor, which takes down its own subtree in turn.
    delete p;
}

// The cast cuts toward zero, so callers add or subtract 0.5 themselves.
int Trunc(double v) { return static_cast<int>(v); }
} // namespace

CSeparateBar::CSeparateBar(double dRatio, const RECT& rc, int nOrientation, CTreeNode* pFirst, CTreeNode* pSecond,
                           CSeparateBar* pOwner, int nThickness)
    : CTreeNode(pOwner), m_nOrientation(nOrientation), m_dRatio(dRatio), m_nThickness(nThickness), m_pFirst(pFirst),
      m_pSecond(pSecond)
{
    // The bar takes over both children and becomes their parent. The rectangle must be set before
    // Arrange, which lays out the whole subtree at once.
    rect = rc;
    if (m_pFirst) m_pFirst->parent = this;
    if (m_pSecond) m_pSecond->parent = this;
    Arrange();
}

CSeparateBar::~CSeparateBar()
{
    DestroyNode(m_pFirst);
    m_pFirst = nullptr;
    DestroyNode(m_pSecond);
    m_pSecond = nullptr;
}

// Fixed sizes are measured from the node's own edge, so that a nested bar
// away from the view's origin places its children inside itself.
void CSeparateBar::Arrange()
{
    CTreeNode* f = m_pFirst;
    CTreeNode* s = m_pSecond;
    const int W = rect.Width();
    const int H = rect.Height();
    const bool horizontal = m_nOrientation == SPLIT_FIRST_RIGHT || m_nOrientation == SPLIT_FIRST_LEFT;
    // The first child's share in pixels, of the width for side by side children and of the height
    // for stacked ones.
    const double c = (horizontal ? W : H) * m_dRatio;
    CRect first = rect;
    CRect second = rect;
    const int fFixW = f ? f->m_nFixedWidth : 0;
    const int sFixW = s ? s->m_nFixedWidth : 0;
    const int fFixH = f ? f->m_nFixedHeight : 0;
    const int sFixH = s ? s->m_nFixedHeight : 0;
    const bool keep = f && f->m_bCollapsed;
    switch (m_nOrientation) {
    case SPLIT_FIRST_RIGHT:
        // For a rectangle from 0 to 1000, a ratio of 0.25 and a thickness of 4, left is
        // Trunc(749.5) = 749. The bar then covers 745 to 749 and the second child 0 to 745.
        first.left = Trunc(first.right - c - 0.5);
        // A fixed size overrides the ratio only when exactly one child has one; with both or
        // neither the ratio decides.
        if (fFixW && !sFixW)
            first.left = first.right - fFixW;
        else if (!fFixW && sFixW)
            first.left = rect.left + m_nThickness + sFixW;
        if (f && f->m_nMinWidth && first.Width() < f->m_nMinWidth && !keep) first.right = first.left + f->m_nMinWidth;
        if (f && f->m_nMaxWidth && first.Width() > f->m_nMaxWidth && keep) first.right = first.left + f->m_nMaxWidth;
        m_rcBar = CRect(first.left - m_nThickness, rect.top, first.left, rect.bottom);
        second.right = m_rcBar.left;
        break;
    case SPLIT_FIRST_LEFT:
        // With the same numbers, right is Trunc(250.5) = 250, the bar covers 250 to 254 and the
        // second child starts at 254.
        first.right = first.left + Trunc(c + 0.5);
        if (fFixW && !sFixW)
            first.right = first.left + fFixW;
        else if (!fFixW && sFixW)
            first.right = rect.right - m_nThickness - sFixW;
        if (f && f->m_nMinWidth && first.Width() < f->m_nMinWidth && !keep) first.right = first.left + f->m_nMinWidth;
        if (f && f->m_nMaxWidth && first.Width() > f->m_nMaxWidth && !keep) first.right = first.left + f->m_nMaxWidth;
        // The bar is placed after the width limits were applied, so it and the second child follow
        // the corrected edge.
        m_rcBar = CRect(first.right, rect.top, first.right + m_nThickness, rect.bottom);
        second.left = m_rcBar.right;
        break;
    case SPLIT_FIRST_BOTTOM:
        first.top = first.bottom - Trunc(c - 0.5);
        if (fFixH && !sFixH)
            first.top = first.bottom - fFixH;
        else if (!fFixH && sFixH)
            first.top = rect.top + m_nThickness + sFixH;
        m_rcBar = CRect(rect.left, first.top - m_nThickness, rect.right, first.top);
        second.bottom = m_rcBar.top;
        break;
    case SPLIT_FIRST_TOP:
    // An unknown orientation is laid out like this one, with the first child on top.
    default:
        first.bottom = first.top + Trunc(c + 0.5);
        if (fFixH && !sFixH)
            first.bottom = first.top + fFixH;
        else if (!fFixH && sFixH)
            first.bottom = rect.bottom - m_nThickness - sFixH;
        m_rcBar = CRect(rect.left, first.bottom, rect.right, first.bottom + m_nThickness);
        second.top = m_rcBar.bottom;
        break;
    }
    if (f) {
        // A child's rectangle is set before its Arrange, because a nested bar divides exactly that
        // rectangle.
        f->rect = first;
        f->Arrange();
    }
    if (s) {
        s->rect = second;
        s->Arrange();
    }
}

int CSeparateBar::Show(int nCmdShow)
{
    if (m_pFirst) m_pFirst->Show(nCmdShow);
    if (m_pSecond) m_pSecond->Show(nCmdShow);
    return 1;
}

int CSeparateBar::GetSerializedSize()
{
    // Must add up to what Serialize writes, since Serialize is given no buffer size and relies on
    // the caller having reserved this many bytes.
    int n = kSeparateBarNodeSize;
    if (m_pFirst) n += m_pFirst->GetSerializedSize();
    if (m_pSecond) n += m_pSecond->GetSerializedSize();
    return n;
}

int CSeparateBar::Serialize(uint8_t* pOut, int* pId)
{
    if (!pOut || !pId) return 0;
    std::unique_ptr<tagSeparateBarRecord> rec = MakeRecord();
    // Ids follow the pre-order: a bar with id 5 gives its first child 6, and if that is a single
    // view taking one id, the second child gets 7. An absent child leaves its index at 0.
    rec->nIndex = (*pId)++;
    int n = kSeparateBarNodeSize;
    if (m_pFirst) {
        rec->nFirstIndex = *pId;
        n += m_pFirst->Serialize(pOut + n, pId);
    }
    if (m_pSecond) {
        rec->nSecondIndex = *pId;
        n += m_pSecond->Serialize(pOut + n, pId);
    }
    pOut[0] = 0;
    // The record is copied last, because the second child's id is known only after the first
    // subtree was written.
    std::memcpy(pOut + 1, rec.get(), sizeof(tagSeparateBarRecord));
    return n;
}

int CSeparateBar::Activate()
{
    // The second child is tried only when the first reports 0.
    int r = m_pFirst ? m_pFirst->Activate() : 0;
    if (!r && m_pSecond) r = m_pSecond->Activate();
    return r;
}

CTreeNode* CSeparateBar::HitTest(int x, int y)
{
    // A hit on the strip returns the bar itself; otherwise the children are asked.
    if (m_rcBar.PtInRect(CPoint(x, y))) return this;
    CTreeNode* r = m_pFirst ? m_pFirst->HitTest(x, y) : nullptr;
    if (!r && m_pSecond) r = m_pSecond->HitTest(x, y);
    return r;
}

CTreeNode* CSeparateBar::Find(CTreeNode* pNode)
{
    if (!pNode) return nullptr;
    // The answer is the bar holding the node, not the node, so the caller can use it for
    // DetachChild or ReplaceChild. Asked for itself, a bar returns itself.
    if (pNode == this || pNode == m_pFirst || pNode == m_pSecond) return this;
    CTreeNode* r = m_pFirst ? m_pFirst->Find(pNode) : nullptr;
    if (!r && m_pSecond) r = m_pSecond->Find(pNode);
    return r;
}

std::unique_ptr<tagSeparateBarRecord> CSeparateBar::MakeRecord() const
{
    auto r = std::make_unique<tagSeparateBarRecord>();
    // Zeroing the whole record gives the child indexes a defined value and keeps stray memory out
    // of the serialised bytes.
    std::memset(r.get(), 0, sizeof(tagSeparateBarRecord));
    r->left = rect.left;
    r->top = rect.top;
    r->right = rect.right;
    r->bottom = rect.bottom;
    r->nOrientation = m_nOrientation;
    r->dRatio = m_dRatio;
    return r;
}

void CSeparateBar::SetRatio(double dRatio, bool bApply)
{
    // The lower limit keeps the first child from being given no share at all.
    m_dRatio = dRatio < 0.01 ? 0.01 : dRatio;
    // Without bApply only the ratio is stored, and the next Arrange uses it.
    if (!bApply || !m_pFirst) return;
    const int W = rect.Width();
    const int share = Trunc(W * m_dRatio - 0.5);
    CTreeNode* f = m_pFirst;
    CTreeNode* s = m_pSecond;
    f->rect.left = f->rect.right - share;
    if (f->m_nFixedWidth && s && !s->m_nFixedWidth && !f->m_bCollapsed)
        f->m_nFixedWidth = share;
    else if (!f->m_nFixedWidth && s && s->m_nFixedWidth && !s->m_bCollapsed)
        s->m_nFixedWidth = f->rect.right - Trunc(W * m_dRatio - 0.5 - m_nThickness - s->rect.left);
}

CTreeNode* CSeparateBar::DetachChild(CTreeNode* pChild)
{
    if (!pChild) return nullptr;
    if (pChild == m_pFirst)
        m_pFirst = nullptr;
    else if (pChild == m_pSecond)
        m_pSecond = nullptr;
    else
        return nullptr;
    // The child leaves the tree alive and now belongs to the caller; this bar's destructor no
    // longer reaches it. Nothing is laid out again here.
    pChild->parent = nullptr;
    return pChild;
}

bool CSeparateBar::ReplaceChild(CTreeNode* pOld, CTreeNode* pNew)
{
    // A null pOld matches an empty slot, so this can also fill the place of an absent child. The
    // old node is neither deleted nor given a new parent, and the caller has to call Arrange.
    CTreeNode** slot = pOld == m_pFirst ? &m_pFirst : pOld == m_pSecond ? &m_pSecond : nullptr;
    if (!slot) return false;
    *slot = pNew;
    if (pNew) pNew->parent = this;
    return true;
}
