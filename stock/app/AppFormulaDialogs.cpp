/*
 * Lays another link over the chart hooks in use: the formula commands open the formula dialogs,
 * and the other overrides pass their arguments on unchanged. Hooks installed later sit on top of
 * this link, so a formula command reaches it only if they forward it, as CAppChartHooks does.
 */
#include "app/AppFormulaDialogs.h"

#include "core/LangPublic.h"
#include "formula/FormulaText.h"
#include "formuladlg/FormulaDialogs.h"
#include "kline/ChartViewHooks.h"
#include "kline/KLineView.h"

#include <memory>

namespace {

class CFormulaDialogHooks : public IChartViewHooks
{
public:
    explicit CFormulaDialogHooks(IChartViewHooks* next) : m_next(next) {}
    int Ask(const CString& t, UINT s, CWnd* o) override { return m_next->Ask(t, s, o); }
    bool PickProduct(int m, CWnd* o, DWORD& c, DWORD& k) override { return m_next->PickProduct(m, o, c, k); }
    bool SelectDay(CWnd* o, int64_t& d) override { return m_next->SelectDay(o, d); }
    bool EditIndicatorParams(CWnd* pOwner, const CString& strName) override
    {
        // The chart's period, and whether it is the time-sharing or tick
        // chart (whose parameters are the formula's defaults).
        int period = 0, defaultsMode = 0;
        // An owner that is null or not a chart view leaves both values 0.
        if (auto* view = dynamic_cast<CKLineView*>(pOwner)) {
            period = view->m_kline.m_nPeriod;
            defaultsMode = view->GetChartMode() == CHART_MODE_FENSHI || view->GetChartMode() == CHART_MODE_TICK;
        }
        return RunIndicatorParamDialog(pOwner, strName, period, defaultsMode);
    }
    bool EditFormula(CWnd* pOwner, const CString& strName) override { return RunFormulaEditor(pOwner, strName); }
    // The leading :: below picks the free function; without it the method would call itself
    // endlessly.
    void ShowFormulaExplanation(CWnd* pOwner, const CString& strName) override
    {
        ::ShowFormulaExplanation(pOwner, strName);
    }
    DWORD StepFavourite(const CString& l, DWORD c, bool b) override { return m_next->StepFavourite(l, c, b); }
    void AddFavourite(const CString& l, DWORD c) override { m_next->AddFavourite(l, c); }
    void OpenOrderTicket(DWORD c) override { m_next->OpenOrderTicket(c); }
    bool PostToSideToolbar(WPARAM w) override { return m_next->PostToSideToolbar(w); }
    bool PostToToolsWindow(UINT m) override { return m_next->PostToToolsWindow(m); }
    int GetUserKind() override { return m_next->GetUserKind(); }
    std::vector<DWORD> GetFavouriteCodes(const CString& l) override { return m_next->GetFavouriteCodes(l); }
    void RestorePeriodButton() override { m_next->RestorePeriodButton(); }

private:
    // Not owned: the earlier hooks must outlive this object.
    IChartViewHooks* m_next;
};

} // namespace

void InstallFormulaDialogHooks()
{
    static std::unique_ptr<CFormulaDialogHooks> hooks;
    if (hooks) return;
    // The hooks in use are fetched before they are replaced; fetched afterwards, this object would
    // forward to itself.
    hooks = std::make_unique<CFormulaDialogHooks>(GetChartViewHooks());
    SetChartViewHooks(hooks.get());
    // The engine's error texts, which the editor's test shows, in the user's language.
    SetFormulaTextLoader([](int number) { return LoadLangText(static_cast<UINT>(number)); });
}
