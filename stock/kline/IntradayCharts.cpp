/*
 * Creates the intraday charts, the full detail list and the trade strip from factories registered
 * at run time. A chart is looked up first by its kind, then through the general factory, and last
 * falls back to a minimal chart that keeps its settings and fills its area with one colour. The
 * detail list has a similar fallback, so these two are never null, while the trade strip has none
 * and can be. The minimal chart can also save its settings to a small versioned blob and restore
 * them.
 */
#include "kline/IntradayCharts.h"

#include "core/Config.h"
#include "core/GlobalConstants.h"
#include "widgets/VirtualScreen.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

IntradayChartFactory& ChartFactory()
{
    static IntradayChartFactory s_factory;
    return s_factory;
}

// Filled at start-up, read only afterwards.
std::map<int, std::function<std::unique_ptr<IIntradayChart>()>>& KindFactories()
{
    // Read only after start-up because the map has no lock; a registration during later use would
    // need one if other threads read it.
    static std::map<int, std::function<std::unique_ptr<IIntradayChart>()>> s_kinds;
    return s_kinds;
}

FullDetailListFactory& ListFactory()
{
    static FullDetailListFactory s_factory;
    return s_factory;
}

// The least chart's layout blob: a version word and the values a page keeps.
constexpr int32_t kLeastBlobVersion = 1;
// Must equal the number of values WriteLayoutBlob lists and ApplyLayoutBlob reads. With 7 values
// the blob is 7 * 4 = 28 bytes.
constexpr int kLeastBlobInts = 7;

// Keeps what the page sets and paints an empty plot.
class CLeastIntradayChart : public IIntradayChart
{
public:
    explicit CLeastIntradayChart(int nKind) : m_nKind(nKind)
    {
        m_defaultIndicators.assign(std::begin(kDefaultIndicatorNames), std::end(kDefaultIndicatorNames));
    }

    void OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight) override
    {
        m_pScreen = pScreen;
        m_nWidth = nWidth;
        m_nHeight = nHeight;
    }
    void OnSize(int nWidth, int nHeight) override
    {
        m_nWidth = nWidth;
        m_nHeight = nHeight;
    }
    void OnDraw(int nLayer, CDC* pDC) override
    {
        // Only layer 0 is painted, so calls for other layers leave the DC as it is.
        if (nLayer == 0 && pDC) pDC->FillSolidRect(0, 0, m_nWidth, m_nHeight, CConfig::GetInstance()->m_curColors[0]);
    }
    void OnLButtonDblClk(CPoint) override
    {
        SetCrossHair(!m_bCrossHair);
        Repaint();
    }

    int GetKind() const override { return m_nKind; }
    void SetActive(BOOL bActive) override
    {
        // The flag is set before the repaint. An inactive chart ignores UpdateData, so becoming
        // active is what brings it up to date.
        m_bActive = bActive;
        if (bActive) Repaint();
    }
    void SetSymbol(DWORD nCodeId, BOOL) override { m_nCode = nCodeId; }
    void UpdateData(int nId, BOOL) override
    {
        // An id of -1 stands for every code. With m_nCode 600, ids 600 and -1 repaint an active
        // chart and 601 does not.
        if (m_bActive && (nId == -1 || DWORD(nId) == m_nCode)) Repaint();
    }
    // Holds the count to 1 to 5, the range ApplyLayoutBlob accepts: 0 becomes 1 and 9 becomes 5.
    void SetVisiblePaneCount(int n) override { m_nPanes = std::clamp(n, 1, 5); }
    int GetVisiblePaneCount() override { return m_nPanes; }
    bool LoadData(BOOL, BOOL) override { return false; }
    // No sub-panes are drawn here, so there are no indicators to put back.
    void LoadDefaultSubIndicators() override {}
    void UpdateCursorInfoBox() override {}
    CString GetMainIndicatorName() override { return m_strMain; }
    CString GetSelectedIndicatorName() override { return m_strSelected; }
    void SetIndicator(const CString& name) override
    {
        // Pane 0 and the initial -1 both count as the main chart; only a higher pane index sends
        // the name to the selected indicator.
        if (m_nSelectedPane > 0)
            m_strSelected = name;
        else
            m_strMain = name;
    }
    void RecalcMainIndicator() override {}
    void SetMainIndicatorOverlay(BOOL bOn) override { m_bSeveralMain = bOn ? 1 : 0; }
    void RunDrawingCommand(UINT) override {}
    void RunDrawingTextInput(int) override {} // no panes, no drawn objects
    void SetDrawColour(COLORREF) override {} // no panes, no drawn objects
    void DeleteSelectedIndicator() override
    {
        m_strSelected.Empty();
        m_strMain.Empty();
    }
    void OnConfigChanged() override { Repaint(); }
    void ReloadSkin() override { Repaint(); }
    void InvalidateChart() override { Repaint(); }
    void GetMainOverlayNames(std::vector<CString>& names) override
    {
        // The caller's list is replaced, not extended, and holds one name at most.
        names.clear();
        if (!m_strMain.IsEmpty()) names.push_back(m_strMain);
    }
    void RemoveMainOverlay(const CString& name) override
    {
        if (name == m_strMain) m_strMain.Empty();
    }
    // Without a series there is nothing to step through: the number of days
    // is what the scale changes, kept in the layout.
    void ScrollBack() override {}
    void ScrollForward() override {}
    // Zooming in shows fewer days and stops at 1; zooming out stops at 6. ApplyLayoutBlob checks
    // the same limits, so a change here has to be made there too.
    void ZoomIn() override { m_nDays = std::max(1, m_nDays - 1); }
    void ZoomOut() override { m_nDays = std::min(6, m_nDays + 1); }
    void RecalcLayout() override { Repaint(); }
    void OnIndicatorsChanged() override {}

    int CalcLayoutBlobSize() override { return kLeastBlobInts * 4; }
    void WriteLayoutBlob(uint8_t* pBuffer) override
    {
        // The order is the storage format: version, panes, cross hair, days, bid line, ask line,
        // right blank. ApplyLayoutBlob reads by these positions, so a reordering needs a new
        // version number.
        const int32_t v[kLeastBlobInts] = {kLeastBlobVersion, m_nPanes, m_bCrossHair, m_nDays, m_bBidLine,
                                           m_bAskLine, m_nRightBlank};
        // A given buffer must have room for CalcLayoutBlobSize bytes, as no length is passed. With
        // null the values go to the static slot of this chart's kind instead.
        if (pBuffer)
            std::memcpy(pBuffer, v, sizeof(v));
        else
            std::memcpy(LastBlob(m_nKind), v, sizeof(v));
    }
    bool ApplyLayoutBlob(const uint8_t* pData, size_t nSize) override
    {
        int32_t v[kLeastBlobInts];
        // The size must match exactly, so a shorter or longer blob is refused before anything is
        // copied. The copy into a local array also avoids reading integers from a possibly
        // unaligned byte pointer.
        if (!pData || nSize != sizeof(v)) return false;
        std::memcpy(v, pData, sizeof(v));
        // All checks come before the first assignment, so a refused blob leaves the chart
        // unchanged. For example, 6 panes or 0 days returns false.
        if (v[0] != kLeastBlobVersion || v[1] < 1 || v[1] > 5 || v[3] < 1 || v[3] > 6) return false;
        m_nPanes = v[1];
        m_bCrossHair = v[2] != 0;
        m_nDays = v[3];
        m_bBidLine = v[4] != 0;
        m_bAskLine = v[5] != 0;
        // A negative blank is raised to 0 and does not cause the blob to be refused.
        m_nRightBlank = std::max(0, v[6]);
        return true;
    }

private:
    static int32_t* LastBlob(int nKind)
    {
        static int32_t s_blobs[3][kLeastBlobInts];
        // The clamp keeps the index inside the three slots: kind -1 uses slot 0 and kind 7 uses
        // slot 2. The slots are static, so all charts of one kind share one.
        return s_blobs[std::clamp(nKind, 0, 2)];
    }
    void Repaint()
    {
        // Does nothing while there is no screen, so the setters that repaint can be called without
        // one.
        if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
    }

    int m_nKind;
    BOOL m_bActive = FALSE;
    DWORD m_nCode = 0;
    int m_nPanes = 2;
    int m_nSelectedPane = -1;
    CString m_strMain;
    CString m_strSelected;
};

class CLeastFullDetailList : public IFullDetailList
{
public:
    void OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight) override
    {
        m_pScreen = pScreen;
        m_nWidth = nWidth;
        m_nHeight = nHeight;
    }
    void OnSize(int nWidth, int nHeight) override
    {
        m_nWidth = nWidth;
        m_nHeight = nHeight;
    }
    void OnDraw(int nLayer, CDC* pDC) override
    {
        if (nLayer == 0 && pDC) pDC->FillSolidRect(0, 0, m_nWidth, m_nHeight, CConfig::GetInstance()->m_curColors[0]);
    }
    void SetActive(BOOL) override {}
    void SetSymbol(DWORD) override {}
    void OnDataUpdate(int, BOOL) override {}
    void ReloadTexts() override {}
};

} // namespace

void RegisterIntradayCharts(IntradayChartFactory charts, FullDetailListFactory list)
{
    // Assigned unconditionally, unlike the list: an empty chart factory clears the general one.
    ChartFactory() = std::move(charts);
    // The list has a registration of its own: a chart registration without
    // a list leaves the registered list in place.
    if (list) ListFactory() = std::move(list);
}

void RegisterIntradayChart(int nKind, std::function<std::unique_ptr<IIntradayChart>()> chart)
{
    // A second registration for the same kind replaces the first, and an empty function disables
    // the kind while its entry stays in the map.
    KindFactories()[nKind] = std::move(chart);
}

bool HasIntradayChart(int nKind)
{
    const auto it = KindFactories().find(nKind);
    // Looks with find, so asking adds no entry. It covers only factories registered for this kind;
    // the general factory does not count, and NewIntradayChart may still return its chart when
    // this is false.
    return it != KindFactories().end() && it->second;
}

std::unique_ptr<IIntradayChart> NewIntradayChart(int nKind)
{
    // A factory that returns null does not end the search; control falls through to the general
    // factory and then to the minimal chart.
    if (auto it = KindFactories().find(nKind); it != KindFactories().end() && it->second)
        if (auto chart = it->second()) return chart;
    if (ChartFactory())
        if (auto chart = ChartFactory()(nKind)) return chart;
    return std::make_unique<CLeastIntradayChart>(nKind);
}

std::unique_ptr<IFullDetailList> NewFullDetailList()
{
    // A missing factory and one that returns null both lead to the plain list below.
    if (ListFactory())
        if (auto list = ListFactory()()) return list;
    return std::make_unique<CLeastFullDetailList>();
}

namespace {

ChartTradeStripFactory& StripFactory()
{
    static ChartTradeStripFactory s_factory;
    return s_factory;
}

} // namespace

void RegisterChartTradeStrip(ChartTradeStripFactory factory) { StripFactory() = std::move(factory); }

bool HasChartTradeStrip() { return static_cast<bool>(StripFactory()); }

std::unique_ptr<IChartTradeStrip> NewChartTradeStrip()
{
    // No fallback exists here, so the caller must be ready for null.
    return StripFactory() ? StripFactory()() : nullptr;
}

// Unlike RegisterIntradayCharts, this also stores an empty factory, which clears the slot and
// makes NewFullDetailList use the plain list.
void RegisterFullDetailList(FullDetailListFactory list) { ListFactory() = std::move(list); }

bool HasFullDetailList() { return static_cast<bool>(ListFactory()); }
