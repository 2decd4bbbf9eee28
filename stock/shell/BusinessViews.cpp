/*
 * Creates the business views the shell asks for by kind and holds the pointer to the shell's host.
 * NewBusinessView tries the factory registered for the kind, checks the object it returns, and
 * falls back to a least view when there is none or it does not fit. The least views carry record
 * bytes from RestoreLayout through to SaveLayout, so a page can be saved again without the real
 * view class. Factories have to be registered before the views are created, because existing views
 * are not replaced.
 */
#include "shell/BusinessViews.h"

#include "core/ColorManager.h"
#include "core/Log.h"
#include "shell/LayoutManager.h"
#include "shell/MessageBoxes.h"
#include "shell/ShellHost.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// Stays: a provider slot the composition fills at start-up.
IShellHost* g_pShellHost = nullptr;

// A static inside the function is built at first use, so a registration made during static
// initialisation finds the map ready.
std::map<int, BusinessViewFactory>& Factories()
{
    static std::map<int, BusinessViewFactory> s_factories;
    return s_factories;
}

// The bytes of a record after its base part, kept as they came.
std::vector<uint8_t> TailOf(const tagBusinessWndLayout* p)
{
    // A null record or one with no more than its base part has no tail.
    if (!p || p->nTotalSize <= kLayoutBaseSize) return {};
    const uint8_t* b = RecordBytes(p);
    return std::vector<uint8_t>(b + kLayoutBaseSize, b + p->nTotalSize);
}

// The counterpart of TailOf: the size is worked out from the tail, so a longer or shorter tail
// than usual is written back at its own length.
LayoutRecord RecordWithTail(int nKind, int bMaximised, int bLinkage, const std::vector<uint8_t>& tail)
{
    LayoutRecord r = NewLayoutRecord(nKind, kLayoutBaseSize + static_cast<int32_t>(tail.size()));
    r->bMaximised = bMaximised;
    r->bLinkage = bLinkage;
    // An empty vector may have a null data pointer, which must not reach memcpy.
    if (!tail.empty()) std::memcpy(RecordBytes(r.get()) + kLayoutBaseSize, tail.data(), tail.size());
    return r;
}

// Copies the bytes because the offset need not be aligned for an int32_t. A tail too short for the
// field reads as 0.
int32_t ReadInt(const std::vector<uint8_t>& v, size_t off)
{
    int32_t x = 0;
    if (off + 4 <= v.size()) std::memcpy(&x, v.data() + off, 4);
    return x;
}

// Grows a short tail with zeros up to the end of the field, so a value can be set even after a
// short record was restored.
void WriteInt(std::vector<uint8_t>& v, size_t off, int32_t x)
{
    if (off + 4 > v.size()) v.resize(off + 4, 0);
    std::memcpy(v.data() + off, &x, 4);
}

// The stand-in quote board: the grid's record fields are kept as bytes.
class CLeastBoardView : public CQuoteBoardBase
{
public:
    // Starts with a zeroed tail of the full board size and the list mode set to 1, so a board
    // never restored still saves a complete record.
    CLeastBoardView() : m_tail(kBoardRecordSize - kLayoutBaseSize, 0) { WriteInt(m_tail, kListModeAt, 1); }
    LayoutRecord SaveLayout() override { return RecordWithTail(VIEW_KIND_BOARD, m_bMaximised, m_bLinkage, m_tail); }
    void RestoreLayout(const tagBusinessWndLayout* p) override
    {
        if (!p) return;
        CBusinessWnd::RestoreLayout(p);
        // A record of another kind, or one with only the base part, leaves the current tail as it
        // is.
        if (p->nKind == VIEW_KIND_BOARD && p->nTotalSize > kLayoutBaseSize) m_tail = TailOf(p);
    }
    void SetListMode(int nListMode) override { WriteInt(m_tail, kListModeAt, nListMode); }
    void RebuildBlockTabs() override {}
    // The least board has no block tabs.
    bool ActivatePageByIndex(int) override { return false; }
    bool SelectPageByName(const CString&) override { return false; }
    DWORD GetSelectedProduct() override { return static_cast<DWORD>(ReadInt(m_tail, kSelectedAt)); }
    void SelectProduct(DWORD nCodeId) override { WriteInt(m_tail, kSelectedAt, static_cast<int32_t>(nCodeId)); }
    void GetCurrentBlock(uint8_t cls[3], CString& strName, int& nKind) override
    {
        // Answers with a zero key, an empty name and kind 0, so the caller's variables are set in
        // any case.
        cls[0] = cls[1] = cls[2] = 0;
        strName.Empty();
        nKind = 0;
    }

private:
    // Field offsets count from the start of the record, while the tail begins after the base part,
    // hence the subtraction.
    static constexpr size_t kSelectedAt = 36 - kLayoutBaseSize;
    static constexpr size_t kListModeAt = 92 - kLayoutBaseSize;
    std::vector<uint8_t> m_tail;
};

// The stand-in chart page: product, mode and switches live in the record's
// fixed part; the three widget blocks are kept as bytes.
class CLeastChartView : public CChartPageBase
{
public:
    CLeastChartView() : m_blocks(12, 0)
    {
        // Zeroes the whole fixed part first, since SaveLayout copies it byte for byte into the
        // record.
        std::memset(&m_fixed, 0, sizeof(m_fixed));
        m_fixed.nBlockOffset = kChartFixedSize;
    }
    // Takes back the link that RestoreLayout may have set for this view, before the object is
    // gone.
    ~CLeastChartView() override { CLayoutManager::SetLinkedEverywhere(this, false); }

    LayoutRecord SaveLayout() override
    {
        const int32_t total = kChartFixedSize + static_cast<int32_t>(m_blocks.size());
        LayoutRecord r = NewLayoutRecord(VIEW_KIND_CHART, total);
        tagChartPageLayout fixed = m_fixed;
        // The base part comes from the new record, so that kind and total size match what is
        // written now. The one inside m_fixed may stem from a restored record of another length.
        // The two flags are then set from the window's current state.
        fixed.base = *r;
        fixed.base.bMaximised = m_bMaximised;
        fixed.base.bLinkage = m_bLinkage;
        std::memcpy(r.get(), &fixed, sizeof(fixed));
        std::memcpy(RecordBytes(r.get()) + kChartFixedSize, m_blocks.data(), m_blocks.size());
        return r;
    }

    void RestoreLayout(const tagBusinessWndLayout* p) override
    {
        if (!p) return;
        CBusinessWnd::RestoreLayout(p);
        if (p->nKind == VIEW_KIND_CHART && p->nTotalSize > kLayoutBaseSize) {
            // A short fixed part and the -1 values keep the chart's current state.
            tagChartPageLayout in = m_fixed;
            // Starting from a copy of the current state, only the bytes the record has are laid
            // over it, and at most the fixed part. Fields beyond the end of a short record thus
            // keep their present values.
            const size_t n = static_cast<size_t>(std::min(p->nTotalSize, kChartFixedSize));
            std::memcpy(&in, p, n);
            auto keep = [](int32_t& v, int32_t cur) {
                if (v == -1) v = cur;
            };
            // Only these six fields treat -1 as "not set": a stored chart mode of -1 over a
            // current mode of 2 stays 2. Other fields are taken as stored.
            keep(in.nSwitch1, m_fixed.nSwitch1);
            keep(in.nUnused44, m_fixed.nUnused44);
            keep(in.nSwitch2, m_fixed.nSwitch2);
            keep(in.nSwitch3, m_fixed.nSwitch3);
            keep(in.bFavBlock, m_fixed.bFavBlock);
            keep(in.nChartMode, m_fixed.nChartMode);
            // The blocks are written directly behind the fixed part here, so a stored offset must
            // not be carried over.
            in.nBlockOffset = kChartFixedSize;
            m_fixed = in;
            // Blocks are replaced only from a record that passes the check. Otherwise the former
            // ones stay, although the fixed part has already been taken over.
            if (p->nTotalSize > kChartFixedSize && ChartRecordIsWellFormed(p)) {
                const uint8_t* b = RecordBytes(p);
                m_blocks.assign(b + kChartFixedSize, b + p->nTotalSize);
            }
        }
        // Runs after the base class has restored, and for records of any kind, because the link
        // follows the window's flag and not the chart's fields.
        CLayoutManager::SetLinkedEverywhere(this, m_bLinkage != 0);
    }

    void SetChartNumber(int nNumber) override { m_nNumber = nNumber; }
    int GetChartNumber() const override { return m_nNumber; }
    void ChangeSymbol(DWORD nCodeId, const uint8_t cls[3], int nMode) override
    {
        m_fixed.nCodeId = static_cast<int32_t>(nCodeId);
        // A null class key keeps the former one, while product and mode change regardless.
        if (cls) std::memcpy(m_fixed.cls, cls, 3);
        m_fixed.nChartMode = nMode;
    }
    void SetChartMode(int nMode) override { m_fixed.nChartMode = nMode; }
    int GetChartMode() const override { return m_fixed.nChartMode; }
    int GetPrevChartMode() const override { return -1; }
    int GetActivePaneCount() override { return 0; }
    // It opens no drawing palette.
    void HideDrawPalette() override {}
    bool IsSeveralMainOn() override { return false; }
    DWORD GetProductCodeId() const override { return static_cast<DWORD>(m_fixed.nCodeId); }
    void GetClassKey(uint8_t cls[3]) const override { std::memcpy(cls, m_fixed.cls, 3); }
    void SetShowBidLine(bool) override {}
    void SetShowAskLine(bool) override {}
    void SetKLinePeriod(int) override {}
    int GetKLinePeriod() const override { return -1; } // it draws no chart
    void OnTradeEvent(DWORD, DWORD, int, int) override {}
    void RefreshTradeLines() override {}

private:
    tagChartPageLayout m_fixed;
    std::vector<uint8_t> m_blocks;
    int m_nNumber = 1;
};

// The stand-in trade-detail view, for a program without the trade-detail
// list: it shows nothing, only the page's background of the skin.
class CLeastTradeDetailView : public CTradeDetailBase
{
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Only painting is handled here. Every other message goes on to the base class.
        if (message != WM_PAINT) return CTradeDetailBase::WindowProc(message, wParam, lParam);
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, CColorManager::GetInstance()->GetColor(48));
        return 0;
    }
    CLeastTradeDetailView() : m_tail(kTradeDetailRecordSize - kLayoutBaseSize, 0) {}
    LayoutRecord SaveLayout() override
    {
        return RecordWithTail(VIEW_KIND_TRADE_DETAIL, m_bMaximised, m_bLinkage, m_tail);
    }
    void RestoreLayout(const tagBusinessWndLayout* p) override
    {
        if (!p) return;
        CBusinessWnd::RestoreLayout(p);
        // The symbol set through SetSymbol is held apart from the tail, so restoring or saving
        // does not touch it.
        if (p->nKind == VIEW_KIND_TRADE_DETAIL && p->nTotalSize > kLayoutBaseSize) m_tail = TailOf(p);
    }
    void SetSymbol(DWORD nCodeId) override { m_nSymbol = nCodeId; }
    DWORD GetSymbol() const override { return m_nSymbol; }

private:
    std::vector<uint8_t> m_tail;
    DWORD m_nSymbol = 0;
};

// The stand-in drawing-tools strip.
class CLeastToolsView : public CBusinessWnd
{
public:
    int GetViewType() override { return VIEW_KIND_TOOLS; }
    LayoutRecord SaveLayout() override { return RecordWithTail(VIEW_KIND_TOOLS, m_bMaximised, m_bLinkage, m_tail); }
    void RestoreLayout(const tagBusinessWndLayout* p) override
    {
        if (!p) return;
        CBusinessWnd::RestoreLayout(p);
        // No size test here, unlike the other least views: a tools record may consist of the base
        // part alone, and TailOf then empties the tail.
        if (p->nKind == VIEW_KIND_TOOLS) m_tail = TailOf(p);
    }

private:
    std::vector<uint8_t> m_tail;
};

CBusinessWnd* NewLeastView(int nKind)
{
    switch (nKind) {
    case VIEW_KIND_BOARD: return new CLeastBoardView;
    case VIEW_KIND_CHART: return new CLeastChartView;
    case VIEW_KIND_TRADE_DETAIL: return new CLeastTradeDetailView;
    case VIEW_KIND_TOOLS: return new CLeastToolsView;
    default: return new CBusinessWnd;
    }
}

// A registered class must offer what the shell calls on its kind.
bool FitsKind(CBusinessWnd* p, int nKind)
{
    // The first three kinds are called through their own base classes, so the object must derive
    // from them. The remaining kinds have no such base, and only the reported view type can be
    // compared.
    switch (nKind) {
    case VIEW_KIND_BOARD: return dynamic_cast<CQuoteBoardBase*>(p) != nullptr;
    case VIEW_KIND_CHART: return dynamic_cast<CChartPageBase*>(p) != nullptr;
    case VIEW_KIND_TRADE_DETAIL: return dynamic_cast<CTradeDetailBase*>(p) != nullptr;
    default: return p->GetViewType() == nKind;
    }
}

} // namespace

// The pointer is stored without taking ownership. The host has to outlive its use here or be
// replaced with null first.
void SetShellHost(IShellHost* pHost) { g_pShellHost = pHost; }
IShellHost* GetShellHost() { return g_pShellHost; }

int HostMessageBox(const CString& text, UINT style, CWnd* owner)
{
    // The host takes the owner as a window object, the fallback as a handle, with null when there
    // is no owner.
    if (g_pShellHost) return g_pShellHost->ShowMessageBoxOwned(text, style, owner);
    return ShowMessageBoxOwned(text, style, owner ? owner->GetSafeHwnd() : nullptr);
}

// A second registration for the same kind replaces the first, and affects only views created
// afterwards.
void RegisterBusinessView(int nKind, BusinessViewFactory factory) { Factories()[nKind] = std::move(factory); }

void UnregisterBusinessView(int nKind) { Factories().erase(nKind); }

bool HasRegisteredBusinessView(int nKind)
{
    const auto it = Factories().find(nKind);
    // An empty std::function may have been registered, and it counts as no class.
    return it != Factories().end() && it->second;
}

bool IsHostedViewKind(int nKind)
{
    return nKind == VIEW_KIND_PANE || nKind == VIEW_KIND_BOARD || nKind == VIEW_KIND_CHART ||
        nKind == VIEW_KIND_TRADE_DETAIL || nKind == VIEW_KIND_TOOLS;
}

CBusinessWnd* NewBusinessView(int nKind)
{
    // A pane or an unknown kind never consults the factories, so a factory registered for one has
    // no effect.
    if (!IsHostedViewKind(nKind) || nKind == VIEW_KIND_PANE) return new CBusinessWnd;
    auto it = Factories().find(nKind);
    if (it != Factories().end() && it->second) {
        // The new object belongs to the caller once returned. One that does not fit is deleted
        // below, and a null from the factory takes the same way, since deleting null does nothing.
        CBusinessWnd* p = it->second();
        if (p && FitsKind(p, nKind)) return p;
        WriteLog(1, u"business view of kind %d: the registered class does not fit, a stand-in is used", nKind);
        delete p;
    }
    return NewLeastView(nKind);
}
