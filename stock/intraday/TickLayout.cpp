// The tick chart's layout blob: the cross-hair and the tick step, the panes,
// the sub-pane indicator names and, for the page's saved layout, the drawn
// objects. A blob comes back from the user's files, so the reader trusts no
// length, index or number in it: a damaged blob is refused whole.
#include "intraday/TickWnd.h"

#include "core/Log.h"
#include "widgets/VirtualScreen.h"

#include <cmath>
#include <cstring>

namespace {

enum : int32_t
{
    TICK_TAG_GENERAL = 0,
    TICK_TAG_PANE = 1,
    TICK_TAG_SUB_INDICATOR = 2,
    TICK_TAG_DRAWN_OBJECT = 3,
};
constexpr int32_t kTickHeadLength[4] = {16, 16, 8, 144};

// The last layout written by any tick chart of the process, without drawn
// objects: a chart created later starts from it (empty at start).
std::vector<uint8_t>& LastTickLayout()
{
    static std::vector<uint8_t> s_last;
    return s_last;
}

template <class T> T ReadTickBlob(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

struct tagReadTickLayout
{
    int32_t nCrossHair = -1;
    double dTickStep = 1.0;
    bool bStep = false;
    bool bPanes = false;
    bool bNames = false;
    std::vector<IKLineDrawingManager::tagObject> objects;
};

bool ParseTickLayout(const uint8_t* data, size_t size, tagReadTickLayout& out, CString& why)
{
    size_t at = 0;
    while (at < size) {
        tagLayoutRecordFrame frame;
        if (!ReadLayoutRecordFrame(data, size, at, 3, frame, why)) return false;
        const uint8_t* r = data + at;
        const int32_t total = frame.total, headLen = frame.headLen, tag = frame.tag;
        // The head as the table has it: defaults where the stored one is shorter.
        uint8_t head[144] = {};
        if (tag == TICK_TAG_GENERAL) {
            const double step = 1.0;
            std::memcpy(head + 8, &step, 8);
        } else if (tag == TICK_TAG_PANE) {
            const int32_t def[2] = {0, 1};
            const double w = 3.0;
            std::memcpy(head, def, 8);
            std::memcpy(head + 8, &w, 8);
        } else if (tag == TICK_TAG_SUB_INDICATOR) {
            head[0] = 1;
        } else {
            const COLORREF none = RGB(255, 0, 255);
            std::memcpy(head + 136, &none, 4);
        }
        std::memcpy(head, r + kLayoutRecordHead, size_t(std::min(headLen, kTickHeadLength[tag])));
        const uint8_t* text = r + kLayoutRecordHead + headLen;
        const size_t room = size_t(total) - kLayoutRecordHead - size_t(headLen);
        switch (tag) {
        case TICK_TAG_GENERAL: {
            out.nCrossHair = ReadTickBlob<int32_t>(head + 4) != 0;
            // The plot capacity and XToIndex divide by the step, and a tiny
            // one asks the store for a huge window: only a step the zoom can
            // reach is taken.
            const double step = ReadTickBlob<double>(head + 8);
            out.dTickStep = std::isfinite(step) && step >= CTickWnd::kMinTickStep && step <= CTickWnd::kMaxTickStep
                                ? step
                                : 1.0;
            out.bStep = true;
            break;
        }
        case TICK_TAG_PANE: {
            const int32_t pane = ReadTickBlob<int32_t>(head);
            if (pane < 0 || pane > 4) return why = u"a pane index outside 0-4", false;
            if (!std::isfinite(ReadTickBlob<double>(head + 8))) return why = u"a pane weight that is not a number", false;
            out.bPanes = true;
            break;
        }
        case TICK_TAG_SUB_INDICATOR: {
            const int32_t slot = ReadTickBlob<int32_t>(head), len = ReadTickBlob<int32_t>(head + 4);
            CString name;
            if (slot < 0 || slot > 3) return why = u"a sub-pane slot outside 0-3", false;
            if (len != 0 && !ReadLayoutBlobText(text, room, len, name)) return why = u"a damaged indicator name", false;
            out.bNames = true;
            break;
        }
        default: {
            IKLineDrawingManager::tagObject o;
            std::memcpy(&o.head, head, sizeof o.head);
            if (o.head.nPane < 0 || o.head.nPane > 4) return why = u"a drawn object's pane outside 0-4", false;
            if (!std::isfinite(o.head.dBeginOffset) || !std::isfinite(o.head.dEndOffset) ||
                !std::isfinite(o.head.fBeginPrice) || !std::isfinite(o.head.fEndPrice))
                return why = u"a drawn object's point that is not a number", false;
            if (o.head.nTextBytes != 0 && !ReadLayoutBlobText(text, room, o.head.nTextBytes, o.strText))
                return why = u"a damaged drawn-object text", false;
            out.objects.push_back(std::move(o));
            break;
        }
        }
        at += size_t(total);
    }
    return true;
}

} // namespace

void CTickWnd::ResetLastLayoutForTest() { LastTickLayout().clear(); }

void CTickWnd::WriteBlob(uint8_t* p, bool withDrawings)
{
    CLayoutBlobWriter w(p);
    uint8_t general[16] = {};
    const int32_t cross = m_bCrossHair ? 1 : 0;
    std::memcpy(general + 4, &cross, 4);
    std::memcpy(general + 8, &m_dTickStep, 8);
    w.Record(TICK_TAG_GENERAL, kTickHeadLength[TICK_TAG_GENERAL], general, nullptr);
    for (int i = 0; i < kChartPaneCount; ++i) {
        uint8_t head[16];
        const int32_t v[2] = {i, m_panes[i].nVisible};
        std::memcpy(head, v, 8);
        std::memcpy(head + 8, &m_panes[i].dWeight, 8);
        w.Record(TICK_TAG_PANE, kTickHeadLength[TICK_TAG_PANE], head, nullptr);
    }
    for (int k = 0; k < kChartPaneCount - 1; ++k) {
        const CString& name = m_subIndicators[k]->strName;
        const int32_t head[2] = {k, int32_t(name.GetLength() + 1) * 2};
        w.Record(TICK_TAG_SUB_INDICATOR, kTickHeadLength[TICK_TAG_SUB_INDICATOR], head, &name);
    }
    if (!withDrawings) return;
    for (int k = 0; k < kChartPaneCount; ++k) {
        const auto objects = m_pDrawMgr[k] ? m_pDrawMgr[k]->GetObjects() : m_keptDrawings[k];
        for (auto o : objects) {
            o.head.nPane = k;
            // Without text the length is 0, and the terminator still follows.
            o.head.nTextBytes = o.strText.IsEmpty() ? 0 : int32_t(o.strText.GetLength() + 1) * 2;
            w.Record(TICK_TAG_DRAWN_OBJECT, kTickHeadLength[TICK_TAG_DRAWN_OBJECT], &o.head, &o.strText);
        }
    }
}

int CTickWnd::CalcLayoutBlobSize(BOOL bWithDrawings)
{
    int size = 256;
    for (const auto& ind : m_subIndicators) size += 2 * ind->strName.GetLength();
    if (bWithDrawings)
        for (int k = 0; k < kChartPaneCount; ++k) {
            const auto objects = m_pDrawMgr[k] ? m_pDrawMgr[k]->GetObjects() : m_keptDrawings[k];
            for (const auto& o : objects) size += 158 + 2 * o.strText.GetLength();
        }
    return size;
}

void CTickWnd::WriteLayoutBlob(uint8_t* pBuffer)
{
    if (pBuffer) {
        WriteBlob(pBuffer, true);
        return;
    }
    std::vector<uint8_t>& last = LastTickLayout();
    last.assign(size_t(CalcLayoutBlobSize(FALSE)), 0);
    WriteBlob(last.data(), false);
}

void CTickWnd::SetDefaults()
{
    for (int i = 0; i < kChartPaneCount; ++i) {
        m_panes[i].nVisible = i <= 1 ? 1 : 0;
        m_panes[i].dWeight = i == 0 ? 3.0 : 0.8;
    }
    m_subIndicators[0]->strName = u"MACD";
    m_subIndicators[0]->ClearLines();
}

bool CTickWnd::ReadLayoutBlob(const uint8_t* pData, size_t nSize)
{
    tagReadTickLayout r;
    CString why;
    if (!pData || !ParseTickLayout(pData, nSize, r, why)) {
        WriteLog(3, u"CTickWnd: layout blob refused (%s), defaults used", why.GetString());
        return false;
    }
    if (r.nCrossHair >= 0) m_bCrossHair = r.nCrossHair;
    if (r.bStep) m_dTickStep = r.dTickStep;
    // Pane and name records bring the defaults; the page's pane count and
    // the user's stored names then decide what shows.
    if (r.bPanes || r.bNames) SetDefaults();
    for (auto& o : r.objects) {
        const int pane = o.head.nPane;
        if (m_pDrawMgr[pane])
            m_pDrawMgr[pane]->AddObject(o);
        else
            m_keptDrawings[pane].push_back(std::move(o));
    }
    return true;
}

bool CTickWnd::ApplyLayoutBlob(const uint8_t* pData, size_t nSize)
{
    bool ok = true;
    const std::vector<uint8_t>& last = LastTickLayout();
    if (pData) {
        for (auto& kept : m_keptDrawings) kept.clear();
        ok = ReadLayoutBlob(pData, nSize);
    } else if (!last.empty()) {
        const std::vector<uint8_t> copy = last;
        ok = ReadLayoutBlob(copy.data(), copy.size());
    } else {
        ok = false;
    }
    if (!ok) {
        m_dTickStep = 1.0;
        m_bCrossHair = 0;
        m_pSelectedIndicator = nullptr;
        m_nSelectedPane = -1;
        for (auto& kept : m_keptDrawings) kept.clear();
        SetDefaults();
        if (!pData) StoreLastLayout();
    }
    if (m_pScreen)
        for (int i = 1; i < kChartPaneCount; ++i) m_pScreen->ShowWnd(&m_panes[i].splitter, m_panes[i].nVisible);
    SelectFirstVisibleSubPane();
    RecalcLayout();
    if (pData) StoreLastLayout();
    return ok || !pData;
}
