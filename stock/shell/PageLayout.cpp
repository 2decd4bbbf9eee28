/*
 * Converts a page between the live window tree, a tree of plain nodes and the byte blob that is
 * saved. In the blob a node is a tag byte and a record, 1 for a view and 0 for a bar, with parents
 * before children and ids counted from 0 in that order. WriteNode produces this form and
 * PageReader accepts nothing that departs from it, so a change to one needs the same change in the
 * other. ArrangedPage runs both to get a form in which two pages can be compared by their bytes.
 */
#include "shell/PageLayout.h"

#include "shell/SeparateBar.h"
#include "shell/TreeNode.h"
#include "win/FormatArgs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

// Asks the tree for its size, lets it write into a zeroed buffer and cuts the buffer to what was
// written. A written count of zero or less, or above the announced size, gives an empty result.
std::vector<uint8_t> SerializePage(CTreeNode* pRoot)
{
    if (!pRoot) return {};
    const int n = pRoot->GetSerializedSize();
    if (n <= 0) return {};
    std::vector<uint8_t> out(static_cast<size_t>(n), 0);
    int id = 0;
    const int written = pRoot->Serialize(out.data(), &id);
    out.resize(static_cast<size_t>(written > 0 && written <= n ? written : 0));
    return out;
}

namespace {

// Takes its id before the children take theirs. For a bar whose first child is a bar with two
// views, the ids are 0 for the outer bar, 1 for the inner one, 2 and 3 for its views and 4 for the
// outer bar's second child.
void WriteNode(const tagPageNode& node, std::vector<uint8_t>& out, int32_t& nextId)
{
    const int32_t id = nextId++;
    if (node.bLeaf) {
        const tagBusinessWndLayout* rec = node.record.get();
        const int32_t n = rec ? std::max(rec->nTotalSize, kLayoutBaseSize) : 0;
        out.push_back(1);
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(n));
        if (rec) std::memcpy(out.data() + at, rec, static_cast<size_t>(n));
        // The id is written into the copy, so the node's own record stays unchanged.
        std::memcpy(out.data() + at + offsetof(tagBusinessWndLayout, nId), &id, 4);
        return;
    }
    tagSeparateBarRecord bar{};
    bar.nIndex = id;
    bar.left = node.rc.left;
    bar.top = node.rc.top;
    bar.right = node.rc.right;
    bar.bottom = node.rc.bottom;
    bar.nOrientation = node.nOrientation;
    bar.dRatio = node.dRatio;
    // Room is reserved now and filled last, as the second child's id is known only after the first
    // subtree is written. The place is kept as an offset because the vector may move when it
    // grows.
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(kSeparateBarNodeSize));
    if (node.pFirst) {
        bar.nFirstIndex = nextId;
        WriteNode(*node.pFirst, out, nextId);
    }
    if (node.pSecond) {
        bar.nSecondIndex = nextId;
        WriteNode(*node.pSecond, out, nextId);
    }
    // A child that is absent leaves its index at 0 from the initialisation above.
    out[at] = 0;
    std::memcpy(out.data() + at + 1, &bar, sizeof(bar));
}

// Reads the blob front to back in one pass. The offset and the next id advance together over the
// whole recursion, and the first failure ends the reading.
class PageReader
{
public:
    PageReader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}

    std::unique_ptr<tagPageNode> ReadNode(int depth)
    {
        // Bounds the recursion, so a deeply nested blob cannot exhaust the stack. The root is
        // depth 0.
        if (depth > kMaxPageDepth) return Fail(u"tree deeper than %d", kMaxPageDepth);
        if (m_off >= m_n) return Fail(u"truncated at %d", static_cast<int>(m_off));
        const uint8_t tag = m_p[m_off];
        const int32_t expectedId = m_nextId++;
        auto node = std::make_unique<tagPageNode>();
        if (tag == 1) {
            const size_t start = m_off + 1;
            // The offset was checked to lie below the size, so start is at most m_n and the
            // subtraction cannot wrap.
            if (m_n - start < sizeof(tagBusinessWndLayout)) return Fail(u"view record truncated at %d", int(start));
            tagBusinessWndLayout base;
            // Copied out because a record behind a one-byte tag need not be aligned for its type.
            std::memcpy(&base, m_p + start, sizeof(base));
            // The signed comparison comes first and rules out negative sizes before the cast makes
            // them huge.
            if (base.nTotalSize < kLayoutBaseSize || static_cast<size_t>(base.nTotalSize) > m_n - start)
                return Fail(u"view record size %d does not fit", base.nTotalSize);
            if (base.nBaseSize <= 0 || base.nBaseSize > kLayoutBaseSize)
                return Fail(u"view base size %d", base.nBaseSize);
            if (base.nId != expectedId) return Fail(u"view id %d where %d was due", base.nId, expectedId);
            node->bLeaf = true;
            node->record = LayoutRecordFromBytes(m_p + start, static_cast<size_t>(base.nTotalSize));
            if (!RecordFitsKind(node->record.get()))
                return Fail(u"record of kind %d has size %d", base.nKind, base.nTotalSize);
            m_off = start + static_cast<size_t>(base.nTotalSize);
            return node;
        }
        if (tag != 0) return Fail(u"unknown node tag %d", int(tag));
        if (m_n - m_off < static_cast<size_t>(kSeparateBarNodeSize)) return Fail(u"bar truncated at %d", int(m_off));
        tagSeparateBarRecord rec;
        std::memcpy(&rec, m_p + m_off + 1, sizeof(rec));
        // The node size includes the tag byte, so this moves to the first child's tag.
        m_off += kSeparateBarNodeSize;
        if (rec.nIndex != expectedId) return Fail(u"bar id %d where %d was due", rec.nIndex, expectedId);
        if (rec.nOrientation < 0 || rec.nOrientation > 3) return Fail(u"bar orientation %d", rec.nOrientation);
        // The finite test is needed for NaN, which would pass the comparison with zero. No upper
        // limit is set here.
        if (!std::isfinite(rec.dRatio) || rec.dRatio < 0) return Fail(u"bar ratio out of range");
        if (rec.nFirstIndex == 0 && rec.nSecondIndex == 0) return Fail(u"bar %d without children", rec.nIndex);
        node->rc = CRect(rec.left, rec.top, rec.right, rec.bottom);
        node->nOrientation = rec.nOrientation;
        node->dRatio = rec.dRatio;
        // An absent child has id 0 (the root's id, which no child can have).
        if (rec.nFirstIndex != 0) {
            if (rec.nFirstIndex != m_nextId)
                return Fail(u"first child id %d where %d was due", rec.nFirstIndex, m_nextId);
            node->pFirst = ReadNode(depth + 1);
            if (!node->pFirst) return nullptr;
        }
        if (rec.nSecondIndex != 0) {
            // By now the first subtree has used up its ids, so with a single view as first child
            // of the root the second must be 3 - 1 = 2.
            if (rec.nSecondIndex != m_nextId)
                return Fail(u"second child id %d where %d was due", rec.nSecondIndex, m_nextId);
            node->pSecond = ReadNode(depth + 1);
            if (!node->pSecond) return nullptr;
        }
        return node;
    }

    size_t Offset() const { return m_off; }
    CString m_strError;

private:
    // Keeps the first message and returns null, so a check can report and leave in one statement.
    template <class... A>
    std::unique_ptr<tagPageNode> Fail(const char16_t* fmt, const A&... a)
    {
        if (m_strError.IsEmpty()) m_strError = CString(FormatW(fmt, a...));
        return nullptr;
    }

    // Views of fixed layout must have their exact size; charts vary in length and have their own
    // check. An unknown kind is refused, so a new kind needs a case here before its pages can be
    // read.
    static bool RecordFitsKind(const tagBusinessWndLayout* r)
    {
        switch (r->nKind) {
        case VIEW_KIND_PANE:
        case VIEW_KIND_TOOLS: return r->nTotalSize == kLayoutBaseSize;
        case VIEW_KIND_BOARD: return r->nTotalSize == kBoardRecordSize;
        case VIEW_KIND_TRADE_DETAIL: return r->nTotalSize == kTradeDetailRecordSize;
        case VIEW_KIND_CHART: return ChartRecordIsWellFormed(r);
        default: return false;
        }
    }

    const uint8_t* m_p;
    size_t m_n;
    size_t m_off = 0;
    int32_t m_nextId = 0;
};

} // namespace

std::vector<uint8_t> WritePageBlob(const tagPageNode& root)
{
    std::vector<uint8_t> out;
    int32_t nextId = 0;
    WriteNode(root, out, nextId);
    return out;
}

std::unique_ptr<tagPageNode> PageViewNode(LayoutRecord record)
{
    auto node = std::make_unique<tagPageNode>();
    node->bLeaf = true;
    node->record = std::move(record);
    return node;
}

// Takes ownership of both children. Either may be null, but the reader refuses a bar that has
// neither.
std::unique_ptr<tagPageNode> PageBarNode(int nOrientation, double dRatio, const CRect& rc,
                                         std::unique_ptr<tagPageNode> first, std::unique_ptr<tagPageNode> second)
{
    auto node = std::make_unique<tagPageNode>();
    node->nOrientation = nOrientation;
    node->dRatio = dRatio;
    node->rc = rc;
    node->pFirst = std::move(first);
    node->pSecond = std::move(second);
    return node;
}

// The output is cleared first and set only on full success, so a caller never sees half a page. On
// failure strError holds the reason.
bool ParsePageBlob(const uint8_t* pData, size_t nSize, std::unique_ptr<tagPageNode>& out, CString& strError)
{
    out.reset();
    strError.Empty();
    if (!pData || nSize == 0) {
        strError = u"empty page";
        return false;
    }
    if (nSize > kMaxPageBlobSize) {
        strError = u"page too large";
        return false;
    }
    PageReader reader(pData, nSize);
    std::unique_ptr<tagPageNode> root = reader.ReadNode(0);
    if (!root) {
        strError = reader.m_strError;
        return false;
    }
    // The blob must be exactly one page; bytes left over mean it does not match its own structure.
    if (reader.Offset() != nSize) {
        strError = CString(FormatW(u"%d bytes after the page", static_cast<int>(nSize - reader.Offset())));
        return false;
    }
    out = std::move(root);
    return true;
}

namespace {
// Clears what changes without the page being rearranged: the bars' rectangles and six four-byte
// fields of a board record. Orientation, ratio and the other view records stay, so changes to
// those still show.
void ForgetPlaces(tagPageNode& node)
{
    if (!node.bLeaf) {
        node.rc = CRect();
        if (node.pFirst) ForgetPlaces(*node.pFirst);
        if (node.pSecond) ForgetPlaces(*node.pSecond);
        return;
    }
    tagBusinessWndLayout* rec = node.record.get();
    // The size test keeps the offsets below inside the record.
    if (!rec || rec->nKind != VIEW_KIND_BOARD || rec->nTotalSize < kBoardRecordSize) return;
    uint8_t* p = RecordBytes(rec);
    for (int32_t at : {kBoardRecordFocusCodeOffset, kBoardRecordWindowOffset, kBoardRecordWindowOffset + 4,
                       kBoardRecordFocusRowOffset, kBoardRecordTopRowOffset, kBoardRecordTileOffset})
        std::memset(p + at, 0, 4);
}
} // namespace

// Two blobs that differ only in the cleared fields give equal bytes, which IsPageModified relies
// on. A blob that cannot be parsed gives an empty result, not an error.
std::vector<uint8_t> ArrangedPage(const std::vector<uint8_t>& blob)
{
    std::unique_ptr<tagPageNode> root;
    CString error;
    if (!ParsePageBlob(blob.data(), blob.size(), root, error)) return {};
    ForgetPlaces(*root);
    return WritePageBlob(*root);
}
