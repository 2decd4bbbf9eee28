// The time-sharing chart's layout blob: tagged records of the panes, the
// cross-hair and overlay switches, the indicator names and, for the page's
// saved layout, the drawn objects. A blob comes back from the user's files,
// so the reader trusts no length, index or number in it.
#include "intraday/FenShiWnd.h"


#include <cmath>
#include <cstring>

namespace {

// These values are written into the blobs and also index kHeadLength and kKinds, so renumbering
// them would break stored layouts.
enum : int32_t
{
    TAG_PANE = 0,
    TAG_GENERAL = 1,
    TAG_MAIN_INDICATOR = 2,
    TAG_SUB_INDICATOR = 3,
    TAG_DRAWN_OBJECT = 4,
};
// Bytes of the fixed part of each record, by tag; the writer and the reader share them. The
// general record's 8 bytes are two 32-bit switches.
constexpr int32_t kHeadLength[5] = {16, 8, 4, 8, 144};

// Collects what was read, so that the window is changed only after the whole blob has been
// accepted.
struct tagReadLayout
{
    bool bPanes = false;
    // -1 means that the blob had no general record, and the window's switch is then left as it is.
    int32_t nCrossHair = -1;
    int32_t nOverlay = -1;
    std::vector<CString> mainNames;
    std::vector<IKLineDrawingManager::tagObject> objects;
};

bool ParseLayout(const uint8_t* data, size_t size, tagReadLayout& out, CString& why)
{
    constexpr int kKinds[5] = {LAYOUT_RECORD_PANE, -1, -1, LAYOUT_RECORD_SUB_INDICATOR, LAYOUT_RECORD_DRAWN_OBJECT};
    return ReadLayoutRecords(
        data, size, 4, kHeadLength, kKinds, nullptr,
        [&out](const tagLayoutRecordView& r, CString& reason) {
            switch (r.tag) {
            case TAG_PANE:
                if (!ReadLayoutPaneRecord(r.head, reason)) return false;
                out.bPanes = true;
                break;
            case TAG_GENERAL:
                // Reduced to 0 or 1, so a stored value can never look like the -1 for a missing
                // record.
                out.nCrossHair = ReadLayoutValue<int32_t>(r.head) != 0;
                out.nOverlay = ReadLayoutValue<int32_t>(r.head + 4) != 0;
                break;
            case TAG_MAIN_INDICATOR: {
                const int32_t len = ReadLayoutValue<int32_t>(r.head);
                CString name;
                // Length 0 stands for an empty name; any other length is checked against the room
                // left in the record.
                if (len != 0 && !ReadLayoutBlobText(r.text, r.room, len, name))
                    return reason = u"a damaged indicator name", false;
                out.mainNames.push_back(name);
                break;
            }
            case TAG_SUB_INDICATOR:
                // Checked only; nothing of the record is kept here.
                if (!ReadLayoutSubIndicatorRecord(r.head, r.text, r.room, reason)) return false;
                break;
            case TAG_DRAWN_OBJECT: {
                IKLineDrawingManager::tagObject o;
                if (!ReadLayoutDrawnObjectRecord(r.head, r.text, r.room, o, reason)) return false;
                out.objects.push_back(std::move(o));
                break;
            }
            default: break;
            }
            return true;
        },
        why);
}

} // namespace

// The writer gets no buffer size, so the caller must provide the room beforehand, calling
// CalcLayoutBlobSize with the same choice about drawings.
void CFenShiWnd::WriteBlob(uint8_t* p, bool withDrawings)
{
    CLayoutBlobWriter w(p);
    WritePaneRecords(w, TAG_PANE, kHeadLength[TAG_PANE]);
    const int32_t general[2] = {m_bCrossHair, m_bSeveralMain};
    w.Record(TAG_GENERAL, kHeadLength[TAG_GENERAL], general, nullptr);
    for (const auto& ind : m_mainIndicators) {
        // Length in bytes with the terminator: a name of 4 characters gives 10.
        const int32_t len = int32_t(ind->strName.GetLength() + 1) * 2;
        w.Record(TAG_MAIN_INDICATOR, kHeadLength[TAG_MAIN_INDICATOR], &len, &ind->strName);
    }
    WriteSubIndicatorRecords(w, TAG_SUB_INDICATOR, kHeadLength[TAG_SUB_INDICATOR]);
    if (withDrawings) WriteDrawnObjectRecords(w, TAG_DRAWN_OBJECT, kHeadLength[TAG_DRAWN_OBJECT], false);
}

int CFenShiWnd::CalcLayoutBlobSize(BOOL bWithDrawings)
{
    int size = 160 + 88;
    // Besides its characters, a name costs 18 bytes, among them the 4-byte head and the 2-byte
    // terminator; 5 characters add 28.
    for (const auto& ind : m_mainIndicators) size += 2 * ind->strName.GetLength() + 18;
    for (const auto& ind : m_subIndicators) size += 2 * ind->strName.GetLength();
    if (bWithDrawings) size += DrawnObjectsBlobSize();
    return size;
}

bool CFenShiWnd::TakeLayoutBlob(const uint8_t* pData, size_t nSize, CString& why)
{
    tagReadLayout r;
    // A refused blob leaves the window unchanged.
    if (!ParseLayout(pData, nSize, r, why)) return false;
    if (r.bPanes) SetDefaults();
    if (r.nCrossHair >= 0) m_bCrossHair = r.nCrossHair;
    if (r.nOverlay >= 0) m_bSeveralMain = r.nOverlay;
    // The names are added to the present list, so a caller who wants to replace it has to empty it
    // first.
    for (const CString& name : r.mainNames) {
        auto ind = std::make_unique<tagChartIndicator>();
        ind->strName = name;
        m_mainIndicators.push_back(std::move(ind));
    }
    PlaceDrawnObjects(r.objects);
    return true;
}

// Shows the main pane alone; the hidden sub panes still get a weight for when they are opened.
void CFenShiWnd::SetDefaults()
{
    for (int i = 0; i < kChartPaneCount; ++i) {
        m_panes[i].nVisible = i == 0 ? 1 : 0;
        m_panes[i].dWeight = i == 0 ? 3.0 : 0.8;
    }
}

void CFenShiWnd::ForgetStoredLayoutContent()
{
    // The selection is a plain pointer to an indicator this list owns, so it has to be dropped
    // before clear() destroys the indicator.
    for (const auto& ind : m_mainIndicators) ClearSelectionIf(ind.get());
    m_mainIndicators.clear();
}

void CFenShiWnd::ResetOwnLayoutSwitches()
{
    m_bSeveralMain = 0;
    m_mainIndicators.clear();
}
