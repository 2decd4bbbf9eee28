// The tick chart's layout blob: the cross-hair and the tick step, the panes,
// the sub-pane indicator names and, for the page's saved layout, the drawn
// objects. A blob comes back from the user's files, so the reader trusts no
// length, index or number in it: a damaged blob is refused whole.
#include "intraday/TickWnd.h"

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

struct tagReadTickLayout
{
    int32_t nCrossHair = -1;
    double dTickStep = 1.0;
    bool bStep = false;
    bool bPanes = false;
    bool bNames = false;
    std::vector<IKLineDrawingManager::tagObject> objects;
};

// A general record too short to hold the tick step keeps the step 1.
void TickHeadDefaults(int32_t tag, uint8_t* head)
{
    if (tag != TICK_TAG_GENERAL) return;
    const double step = 1.0;
    std::memcpy(head + 8, &step, 8);
}

bool ParseTickLayout(const uint8_t* data, size_t size, tagReadTickLayout& out, CString& why)
{
    constexpr int kKinds[4] = {-1, LAYOUT_RECORD_PANE, LAYOUT_RECORD_SUB_INDICATOR, LAYOUT_RECORD_DRAWN_OBJECT};
    return ReadLayoutRecords(
        data, size, 3, kTickHeadLength, kKinds, &TickHeadDefaults,
        [&out](const tagLayoutRecordView& r, CString& reason) {
            switch (r.tag) {
            case TICK_TAG_GENERAL: {
                out.nCrossHair = ReadLayoutValue<int32_t>(r.head + 4) != 0;
                // The plot capacity and XToIndex divide by the step, and a tiny
                // one asks the store for a huge window: only a step the zoom can
                // reach is taken.
                const double step = ReadLayoutValue<double>(r.head + 8);
                out.dTickStep =
                    std::isfinite(step) && step >= CTickWnd::kMinTickStep && step <= CTickWnd::kMaxTickStep ? step : 1.0;
                out.bStep = true;
                break;
            }
            case TICK_TAG_PANE:
                if (!ReadLayoutPaneRecord(r.head, reason)) return false;
                out.bPanes = true;
                break;
            case TICK_TAG_SUB_INDICATOR:
                if (!ReadLayoutSubIndicatorRecord(r.head, r.text, r.room, reason)) return false;
                out.bNames = true;
                break;
            default: {
                IKLineDrawingManager::tagObject o;
                if (!ReadLayoutDrawnObjectRecord(r.head, r.text, r.room, o, reason)) return false;
                out.objects.push_back(std::move(o));
                break;
            }
            }
            return true;
        },
        why);
}

} // namespace

void CTickWnd::WriteBlob(uint8_t* p, bool withDrawings)
{
    CLayoutBlobWriter w(p);
    uint8_t general[16] = {};
    const int32_t cross = m_bCrossHair ? 1 : 0;
    std::memcpy(general + 4, &cross, 4);
    std::memcpy(general + 8, &m_dTickStep, 8);
    w.Record(TICK_TAG_GENERAL, kTickHeadLength[TICK_TAG_GENERAL], general, nullptr);
    WritePaneRecords(w, TICK_TAG_PANE, kTickHeadLength[TICK_TAG_PANE]);
    WriteSubIndicatorRecords(w, TICK_TAG_SUB_INDICATOR, kTickHeadLength[TICK_TAG_SUB_INDICATOR]);
    // Without text the length is 0, and the terminator still follows.
    if (withDrawings) WriteDrawnObjectRecords(w, TICK_TAG_DRAWN_OBJECT, kTickHeadLength[TICK_TAG_DRAWN_OBJECT], true);
}

int CTickWnd::CalcLayoutBlobSize(BOOL bWithDrawings)
{
    int size = 256;
    for (const auto& ind : m_subIndicators) size += 2 * ind->strName.GetLength();
    if (bWithDrawings) size += DrawnObjectsBlobSize();
    return size;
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

bool CTickWnd::TakeLayoutBlob(const uint8_t* pData, size_t nSize, CString& why)
{
    tagReadTickLayout r;
    if (!ParseTickLayout(pData, nSize, r, why)) return false;
    if (r.nCrossHair >= 0) m_bCrossHair = r.nCrossHair;
    if (r.bStep) m_dTickStep = r.dTickStep;
    // Pane and name records bring the defaults; the page's pane count and
    // the user's stored names then decide what shows.
    if (r.bPanes || r.bNames) SetDefaults();
    PlaceDrawnObjects(r.objects);
    return true;
}
