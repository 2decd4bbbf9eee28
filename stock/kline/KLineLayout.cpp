// The chart's layout blob: tagged records of its settings, the program-wide
// copy of the blob written last (a new chart starts from it), and the
// default layout. A blob comes from storage: every length in it is checked
// against its record before anything is read, and a damaged blob is refused
// as a whole so the chart falls back to the defaults.
#include "kline/KLineWnd.h"
#include "win/AppContext.h"

#include "kline/KLineLayoutBlob.h"

#include "core/Config.h"
#include "core/GlobalConstants.h"
#include "core/UserUsageHabit.h"
#include "formula/FormulaRecord.h"

#include <algorithm>
#include <cstring>

namespace {

// Kept in the application context: one program's charts share it, the next
// program (or test case) starts without it.
constinit CContextSlot<std::vector<uint8_t>> kLastBlobSlot;

// The vector is made on first use and stays in the slot, which later deletes it through the second
// lambda. That lambda receives a void*, so its cast must name the same type the first lambda
// creates.
std::vector<uint8_t>& LastBlob()
{
    return *kLastBlobSlot.Get([] { return new std::vector<uint8_t>(); },
                              [](void* p) { delete static_cast<std::vector<uint8_t>*>(p); });
}

constexpr int kTagGeneral = kKLineLayoutTagGeneral;
constexpr int kTagPane = kKLineLayoutTagPane;
constexpr int kTagMainIndicator = kKLineLayoutTagMainIndicator;
constexpr int kTagSubIndicator = kKLineLayoutTagSubIndicator;
constexpr int kTagOverlay = kKLineLayoutTagOverlay;
constexpr int kTagDrawing = kKLineLayoutTagDrawing;
constexpr int kRecordHead = kKLineLayoutRecordHead;
// The parser admits a drawing's pane by its own constant, and ReadLayoutBlob then indexes
// m_pDrawMgr with that number. The two counts have to stay equal for that check to be enough.
static_assert(kKLineLayoutPaneCount == CKLineWnd::kPaneCount);
using tagGeneralHead = tagKLineLayoutGeneral;
using tagPaneHead = tagKLineLayoutPane;
using tagSubHead = tagKLineLayoutSub;

// The tag indexes the table directly, so it must be one of the tag constants.
int HeadLength(int tag) { return g_nKLineLayoutHeadLengths[tag]; }

int32_t Get32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Lays records one behind the other into a buffer the caller has sized. The sizes added up in
// GetLayoutBlobSize must therefore match what Record writes, byte for byte.
class CBlobWriter
{
public:
    explicit CBlobWriter(uint8_t* p) : m_p(p) {}
    void Record(int tag, const void* head, const CString* text)
    {
        const int headLen = HeadLength(tag);
        // The count includes the UTF-16 terminator: "MACD" takes 2 * (4 + 1) = 10 bytes and an
        // empty name still takes 2. A null text takes none.
        const int textBytes = text ? 2 * (text->GetLength() + 1) : 0;
        // The total includes these 12 bytes themselves. Total, head length and tag must go out in
        // this order, as the parser reads them at offsets 0, 4 and 8.
        Put(kRecordHead + headLen + textBytes);
        Put(headLen);
        Put(tag);
        std::memcpy(m_p, head, size_t(headLen));
        m_p += headLen;
        if (text) {
            // Copies the characters alone; the two zero bytes that follow are the terminator
            // already counted in textBytes.
            std::memcpy(m_p, text->GetString(), size_t(textBytes) - 2);
            m_p += textBytes - 2;
            *m_p++ = 0;
            *m_p++ = 0;
        }
    }
    uint8_t* End() const { return m_p; }

private:
    void Put(int32_t v)
    {
        // A text can leave the next record on an address that is not a multiple of 4, so the value
        // is copied instead of stored through an int pointer.
        std::memcpy(m_p, &v, 4);
        m_p += 4;
    }
    uint8_t* m_p;
};

} // namespace

// The caller gets a copy, which a later WriteLayoutBlob(nullptr) does not change.
std::vector<uint8_t> CKLineWnd::GetLastLayoutBlob() { return LastBlob(); }

// With the shared blob empty, ApplyLayoutBlob goes to the defaults when it is given no blob.
void CKLineWnd::ClearLastLayoutBlob() { LastBlob().clear(); }

int CKLineWnd::GetLayoutBlobSize(BOOL bFuller) const
{
    // The fixed records: 12 + 52 = 64 bytes for the general one and 5 * (12 + 24) = 180 for the
    // panes, 244 together. A change to either head or to the pane count changes this number.
    int size = 244;
    // 18 is the record head of 12, a 4-byte head holding the text length, and the 2-byte
    // terminator.
    for (const auto& m : m_mainIndicators) size += 2 * m->strName.GetLength() + 18;
    int sub = 0;
    for (const auto& s : m_subIndicators) sub += s->strName.GetLength();
    // 2 * 44 = 88 bytes cover four records of 12 + 8 + 2 bytes, the four that WriteLayoutBlob
    // writes; the names come on top.
    size += 2 * (sub + 44);
    if (bFuller) {
        // An overlay record is 12 bytes and a 4-byte code. For a drawing, 158 leaves 144 bytes for
        // its head beside the 12-byte record head and the terminator.
        size += 16 * int(m_overlays.size());
        for (auto* mgr : m_pDrawMgr)
            if (mgr)
                for (const auto& o : mgr->GetObjects()) size += 2 * o.strText.GetLength() + 158;
    }
    return size;
}

// With a buffer, writes the full layout, so the buffer needs GetLayoutBlobSize(TRUE) bytes. With
// null, replaces the shared copy by the shorter form that leaves out overlays and drawings, which
// belong to one chart's product and not to the next chart.
void CKLineWnd::WriteLayoutBlob(uint8_t* buffer)
{
    std::vector<uint8_t>* own = nullptr;
    if (!buffer) {
        own = &LastBlob();
        own->assign(size_t(GetLayoutBlobSize(FALSE)), 0);
        buffer = own->data();
    }
    CBlobWriter w(buffer);
    // The values are matched to the fields by position: the 0 fills the unused third field, and
    // the multiples go minutes, hours, days, unlike the minutes, days, hours order of
    // m_nCustomPeriod.
    const tagGeneralHead g{m_nPeriod,       m_nBarWidth,   0,        KlineType,        CoordinateReverse,
                           FuTuCoordinateReverse, CoordinateType, ZhiBiaoOverlay, m_bCrossHair,
                           m_nCustomMinutes, m_nCustomHours, m_nCustomDays, m_bLink};
    w.Record(kTagGeneral, &g, nullptr);
    for (int i = 0; i < kPaneCount; ++i) {
        tagPaneHead p{i, m_panes[i].nVisible, m_panes[i].dWeight, {}};
        w.Record(kTagPane, &p, nullptr);
    }
    for (const auto& m : m_mainIndicators) {
        const int32_t bytes = 2 * (m->strName.GetLength() + 1);
        w.Record(kTagMainIndicator, &bytes, &m->strName);
    }
    for (int i = 0; i < 4; ++i) {
        const CString& name = m_subIndicators[size_t(i)]->strName;
        const tagSubHead s{i, 2 * (name.GetLength() + 1)};
        w.Record(kTagSubIndicator, &s, &name);
    }
    // The shared copy was sized with FALSE and is full at this point; going on would write past
    // its end.
    if (own) return;
    for (const auto& o : m_overlays) {
        const int32_t code = int32_t(o->nCodeId);
        w.Record(kTagOverlay, &code, nullptr);
    }
    for (auto* mgr : m_pDrawMgr) {
        if (!mgr) continue;
        for (const auto& o : mgr->GetObjects()) {
            tagDrawLineRecord head = o.head;
            // The length is set in a copy of the head from the present text, since the object's
            // own head may hold the length of an earlier one.
            head.nTextBytes = 2 * (o.strText.GetLength() + 1);
            w.Record(kTagDrawing, &head, &o.strText);
        }
    }
}

// Applies the records in stored order and returns false, with the chart unchanged, when parsing
// fails. Main indicator records are checked but not applied here; ApplyLayoutBlob loads those
// indicators from the preferences.
bool CKLineWnd::ReadLayoutBlob(const uint8_t* blob, size_t length)
{
    // First the whole blob is checked; nothing is applied from a damaged one.
    const CConfig* cfg = CConfig::GetInstance();
    std::vector<tagKLineLayoutRecord> records;
    if (!ParseKLineLayoutBlob(blob, length, cfg->m_nCustomPeriod, records)) return false;

    bool drawingsCleared = false;
    for (const tagKLineLayoutRecord& r : records) {
        switch (r.tag) {
        case kTagGeneral: {
            tagGeneralHead g;
            std::memcpy(&g, r.head.data(), sizeof g);
            m_nPeriod = g.period;
            int width = std::clamp(g.barWidth, 1, kMaxBarWidth);
            // An odd width gives the candle a middle column for its wick: a stored 4 becomes 5
            // with a gap of 2, as far as kMaxBarWidth allows.
            if (width % 2 == 0) width += 1;
            m_nBarWidth = std::min(width, kMaxBarWidth);
            m_nBarGap = m_nBarWidth / 2;
            // The stored type is brought into 0 to 6 first, because it serves both as the default
            // of the preference lookup and as the fallback when the preference is out of range.
            const int headType = (g.klineType >= 0 && g.klineType <= 6) ? g.klineType : 0;
            const int prefType = GetChartValue(m_nViewNumber, u"KlineType", headType);
            KlineType = (prefType > 6 || prefType < 0) ? headType : prefType;
            if (m_pOwner) m_pOwner->SetTitleKlineType(KlineType);
            CoordinateReverse = GetChartFlag(m_nViewNumber, u"CoordinateReverse", g.reverse != 0) ? 1 : 0;
            FuTuCoordinateReverse = GetChartFlag(m_nViewNumber, u"FuTuCoordinateReverse", g.subReverse != 0) ? 1 : 0;
            ZhiBiaoOverlay = GetChartFlag(m_nViewNumber, u"ZhiBiaoOverlay", g.overlay != 0) ? 1 : 0;
            const int headCoord = (g.coordinateType >= 0 && g.coordinateType <= 2) ? g.coordinateType : 0;
            const int prefCoord = GetChartValue(m_nViewNumber, u"CoordinateType", headCoord);
            // The preference may be 0 or 1 while the blob may also hold 2. A 2 coming back from
            // the lookup is replaced by headCoord, so type 2 is reached only when the blob itself
            // says so.
            CoordinateType = (prefCoord > 1 || prefCoord < 0) ? headCoord : prefCoord;
            m_bCrossHair = g.crossHair ? 1 : 0;
            // A multiple of 0 or less would make a bar of no length.
            m_nCustomMinutes = g.customMinutes > 0 ? g.customMinutes : cfg->m_nCustomPeriod[0];
            m_nCustomHours = g.customHours > 0 ? g.customHours : cfg->m_nCustomPeriod[2];
            m_nCustomDays = g.customDays > 0 ? g.customDays : cfg->m_nCustomPeriod[1];
            m_bLink = g.link ? 1 : 0;
            break;
        }
        case kTagPane:
            // This hides pane 1 again, so pane records have to come before the sub indicator
            // records that show it, as WriteLayoutBlob orders them.
            for (int i = 0; i < kPaneCount; ++i) {
                m_panes[i].nVisible = i == 0 ? 1 : 0;
                m_panes[i].dWeight = i == 0 ? 3.0 : 0.8;
            }
            break;
        case kTagSubIndicator: {
            CFormularContent* macd = Source()->FindFormula(u"MACD");
            // MACD is preferred and the first sub-chart formula stands in for it; with neither,
            // pane 1 and its name stay as they are.
            const CFormularContent* f = IsIndicatorFormula(macd) ? macd : Source()->GetFirstSubChartFormula();
            if (f) {
                m_panes[1].nVisible = 1;
                m_subIndicators[0]->strName = f->m_name;
                m_subIndicators[0]->ClearLines();
            }
            m_nVisiblePaneCount = GetVisiblePaneCount();
            break;
        }
        case kTagOverlay: {
            auto o = std::make_unique<tagOverlaySeries>();
            o->nCodeId = DWORD(Get32(r.head.data()));
            // DrawBars and DrawOverlaySelectionMarks skip a set whose count is not above 0, so the
            // new series stays undrawn while it has this value.
            o->bars.nWindowCount = -1;
            m_overlays.push_back(std::move(o));
            break;
        }
        case kTagDrawing: {
            // The blob carries every drawn object of the page: what the
            // panes held before would otherwise be kept twice.
            if (!drawingsCleared)
                for (auto* mgr : m_pDrawMgr)
                    if (mgr) mgr->ClearObjects();
            // Set after the first drawing record, so the next ones add to the objects instead of
            // wiping them. A blob without drawings leaves the panes' objects alone.
            drawingsCleared = true;
            IKLineDrawingManager::tagObject o;
            std::memcpy(&o.head, r.head.data(), sizeof o.head);
            o.strText = r.text;
            // The parser has checked nPane; an object whose pane has no manager is dropped.
            if (m_pDrawMgr[o.head.nPane]) m_pDrawMgr[o.head.nPane]->AddObject(o);
            break;
        }
        default: break;
        }
    }
    return true;
}

// Gives an empty name when there is neither a MACD indicator nor a sub-chart formula.
CString CKLineWnd::DefaultSubIndicatorName()
{
    CFormularContent* macd = Source()->FindFormula(u"MACD");
    if (IsIndicatorFormula(macd)) return macd->m_name;
    const CFormularContent* f = Source()->GetFirstSubChartFormula();
    return f ? f->m_name : CString();
}

void CKLineWnd::ApplyDefaultLayout()
{
    const CConfig* cfg = CConfig::GetInstance();
    m_nPeriod = KP_DAY;
    m_nCustomMinutes = cfg->m_nCustomPeriod[0];
    m_nCustomDays = cfg->m_nCustomPeriod[1];
    m_nCustomHours = cfg->m_nCustomPeriod[2];
    m_bLink = 0;
    m_nBarWidth = 5;
    m_nBarGap = 2;
    KlineType = GetChartValue(m_nViewNumber, u"KlineType", 0);
    if (KlineType > 6 || KlineType < 0) KlineType = 0;
    if (m_pOwner) m_pOwner->SetTitleKlineType(KlineType);
    CoordinateType = GetChartValue(m_nViewNumber, u"CoordinateType", 0);
    if (CoordinateType > 1 || CoordinateType < 0) CoordinateType = 0;
    CoordinateReverse = GetChartFlag(m_nViewNumber, u"CoordinateReverse", 0) ? 1 : 0;
    FuTuCoordinateReverse = GetChartFlag(m_nViewNumber, u"FuTuCoordinateReverse", 0) ? 1 : 0;
    ZhiBiaoOverlay = GetChartFlag(m_nViewNumber, u"ZhiBiaoOverlay", 0) ? 1 : 0;
    // Loaded here because ApplyLayoutBlob makes this call itself only after a blob was applied.
    LoadMainIndicatorsFromPrefs();
    m_bCrossHair = 0;
    for (int i = 0; i < kPaneCount; ++i) {
        m_panes[i].nVisible = i == 0 ? 1 : 0;
        m_panes[i].dWeight = i == 0 ? 3.0 : 0.8;
    }
    CFormularContent* macd = Source()->FindFormula(u"MACD");
    if (IsIndicatorFormula(macd)) {
        m_panes[1].nVisible = 1;
        m_subIndicators[0]->strName = u"MACD";
        m_nVisiblePaneCount = GetVisiblePaneCount();
    } else if (const CFormularContent* f = Source()->GetFirstSubChartFormula()) {
        m_panes[1].nVisible = 1;
        m_subIndicators[0]->strName = f->m_name;
    }
    m_subIndicators[0]->ClearLines();
}

// A given blob comes first, then the shared one, then the defaults. A given blob that turns out
// damaged goes straight to the defaults and does not try the shared one.
void CKLineWnd::ApplyLayoutBlob(const uint8_t* blob, size_t length)
{
    bool applied = false;
    if (blob && length > 0) {
        applied = ReadLayoutBlob(blob, length);
    } else if (!LastBlob().empty()) {
        // Parsing works on a copy because a write of the shared blob reassigns the vector and
        // could invalidate the pointer.
        const std::vector<uint8_t> copy = LastBlob();
        applied = ReadLayoutBlob(copy.data(), copy.size());
    }
    if (applied)
        LoadMainIndicatorsFromPrefs();
    else
        ApplyDefaultLayout();
    ShowSplitters();
    SetFirstVisibleSubPane();
    RecalcLayout();
}

// Starts from an empty main indicator list, then publishes the result as the shared blob, even
// when it came from the defaults, so the next chart opens alike.
void CKLineWnd::ApplyLayout(const uint8_t* blob, size_t length)
{
    while (!m_mainIndicators.empty()) RemoveMainIndicatorAt(m_mainIndicators.size() - 1);
    ApplyLayoutBlob(blob, length);
    WriteLayoutBlob(nullptr);
}
