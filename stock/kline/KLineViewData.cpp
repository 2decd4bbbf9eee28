// The chart page's product changes and the routing of data changes to its
// charts.
#include "kline/KLineView.h"

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "formula/FormulaCompute.h"
#include "formula/FormulaRecord.h"
#include "kline/ChartViewHooks.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/State.h"
#include "shell/LayoutManager.h"
#include "shell/MainView.h"
#include "tradesession/ProductGroup.h"

#include <algorithm>

namespace {

// Packs the three class bytes low byte first into the key ChangeSymbol unpacks in the same order:
// {1, 3, 1} gives 1 + 768 + 65536 = 66305. The top byte stays zero.
DWORD ClassKeyOf(const uint8_t cls[3]) { return DWORD(cls[0]) | DWORD(cls[1]) << 8 | DWORD(cls[2]) << 16; }

// A product counts as tradable here only when the lookup succeeds and the name it yields is not
// empty; StepSymbol passes over products that fail either test.
bool HasTradeData(DWORD code)
{
    std::string name;
    return GetTradeSymbolByQuoteId(code, name) && !name.empty();
}

bool Contains(const std::vector<CString>& names, const CString& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

// Runs fn on each linked chart page and on this one. The pointers are collected before the first
// call, so fn may cause changes to the layout manager's map without upsetting the loop. Nothing
// keeps the views alive meanwhile, so fn must not destroy any of them.
void CKLineView::ForLinkedViews(const std::function<void(CKLineView&)>& fn)
{
    std::vector<CKLineView*> views;
    if (CMainView* mv = CMainView::GetMainView())
        for (const auto& entry : mv->GetLayoutManager().m_linkedCharts)
            if (auto* v = dynamic_cast<CKLineView*>(entry.second)) views.push_back(v);
    // A page missing from the linked map is put first, so fn runs at least once even when there is
    // no main view.
    if (std::find(views.begin(), views.end(), this) == views.end()) views.insert(views.begin(), this);
    for (CKLineView* v : views) fn(*v);
}

// A null cls keeps the class the view already has.
void CKLineView::ChangeSymbol(DWORD nCodeId, const uint8_t cls[3], int nMode)
{
    ChangeSymbol(int(nCodeId), cls ? ClassKeyOf(cls) : ClassKeyOf(m_cls), nMode, 0);
}

// The common path for a product change: subscription, code and class, charts, tabs, then mode and
// title. An nMode of -1 keeps the current chart mode.
void CKLineView::ChangeSymbol(int nCode, DWORD nClassKey, int nMode, int bKeep)
{
    // The test is against m_nSubscribedCode and not m_nCode, because SetProduct and StepSymbol
    // store the new m_nCode before they call here. Comparing with m_nCode would then find no
    // difference and the subscription would stay on the old product.
    if (nCode != m_nSubscribedCode)
        if (CDataInterface* di = CDataInterface::GetInstance())
            di->SwitchSubscription(DWORD(m_nSubscribedCode), DWORD(nCode), false);
    m_nCode = m_nSubscribedCode = nCode;
    m_cls[0] = uint8_t(nClassKey);
    m_cls[1] = uint8_t(nClassKey >> 8);
    m_cls[2] = uint8_t(nClassKey >> 16);
    m_kline.SetSymbol(DWORD(nCode), bKeep);
    m_pFenShi->SetSymbol(DWORD(nCode), bKeep);
    m_pTick->SetSymbol(DWORD(nCode), bKeep);
    m_pDetailList->SetSymbol(DWORD(nCode));
    if (m_pTradeStrip) m_pTradeStrip->SetSymbol(DWORD(nCode));
    m_switch.RebuildTabs();
    m_title.RefreshButtons();
    // With -1 a page that has no mode yet still needs one, so it falls back to the K-line chart.
    if (nMode != -1)
        SetChartMode(nMode);
    else if (m_nChartMode == CHART_MODE_NONE)
        SetChartMode(CHART_MODE_KLINE);
    m_title.SetSymbol(DWORD(nCode));
}

void CKLineView::SetProduct(int nCode, DWORD nClassKey)
{
    m_nCode = nCode;
    // A key whose low 24 bits are zero means the caller knows no class, so the current one stays
    // and is passed on below.
    if ((nClassKey & 0xFFFFFF) != 0) {
        m_cls[0] = uint8_t(nClassKey);
        m_cls[1] = uint8_t(nClassKey >> 8);
        m_cls[2] = uint8_t(nClassKey >> 16);
    }
    ChangeSymbol(nCode, ClassKeyOf(m_cls), -1, 0);
    m_title.SetSymbol(DWORD(nCode));
}

void CKLineView::OpenInitialProduct(int nCode, DWORD nClassKey, int nMode)
{
    // A product remembered from the last closed page wins over the one the caller asked for; zero
    // means none is remembered.
    if (s_nLastClosedCode != 0) nCode = s_nLastClosedCode;
    // The first product is subscribed like any other, or its chart would
    // never move.
    if (nCode != m_nSubscribedCode)
        if (CDataInterface* di = CDataInterface::GetInstance())
            di->SwitchSubscription(DWORD(m_nSubscribedCode), DWORD(nCode), false);
    m_nSubscribedCode = nCode;
    m_nCode = nCode;
    m_cls[0] = uint8_t(nClassKey);
    m_cls[1] = uint8_t(nClassKey >> 8);
    m_cls[2] = uint8_t(nClassKey >> 16);
    m_kline.SetSymbol(DWORD(nCode), FALSE);
    m_pFenShi->SetSymbol(DWORD(nCode), FALSE);
    m_pTick->SetSymbol(DWORD(nCode), FALSE);
    if (m_pTradeStrip) m_pTradeStrip->SetSymbol(DWORD(nCode));
    m_switch.RebuildTabs();
    // The remembered period is applied after the product is set, and zero leaves the chart's own
    // period.
    if (s_nLastClosedPeriod != 0) m_kline.SetPeriod(s_nLastClosedPeriod, TRUE);
    if (nMode != -1)
        SetChartMode(nMode);
    else if (m_nChartMode == CHART_MODE_NONE)
        SetChartMode(CHART_MODE_KLINE);
    m_title.SetSymbol(DWORD(nCode));
    m_title.RefreshButtons();
}

// Moves to the next or previous product that has a trade symbol, and takes the linked pages along
// when linkage is on. With A on show, B without a trade symbol and C with one, a step forward
// passes B and ends on C.
void CKLineView::StepSymbol(int bNext)
{
    const DWORD start = DWORD(m_nCode);
    DWORD code = start;
    for (;;) {
        // A nonzero step source walks the favourites list named by m_strStepList; zero walks the
        // products of the current class.
        const DWORD next = m_nStepSource != 0
                               ? GetChartViewHooks()->StepFavourite(m_strStepList, code, bNext != 0)
                               : (bNext ? CData::GetInstance()->m_fenLei.GetNextTradableCode(code, ClassKeyOf(m_cls))
                                        : CData::GetInstance()->m_fenLei.GetPrevTradableCode(code, ClassKeyOf(m_cls)));
        // Ends the walk when the step no longer moves or has come round to the start. Without the
        // second test a ring of products without trade symbols would loop forever.
        if (next == code || next == start) {
            code = next;
            break;
        }
        code = next;
        if (HasTradeData(code)) break;
    }
    // A walk that ends on code 0 opens the configured first product instead.
    if (code == 0) code = DWORD(CClientConfig::GetInstance()->GetConfigInt(CFG_FIRSTQUERYID));
    m_nCode = int(code);
    if (!m_bLinkage) {
        ChangeSymbol(int(code), ClassKeyOf(m_cls), -1, 0);
        return;
    }
    // Linked pages receive this page's class, step source and list along with the product, so a
    // later step made from any of them follows the same sequence.
    const DWORD key = ClassKeyOf(m_cls);
    const int source = m_nStepSource;
    const CString list = m_strStepList;
    ForLinkedViews([&](CKLineView& v) {
        v.m_nStepSource = source;
        v.m_strStepList = list;
        v.ChangeSymbol(int(code), key, -1, 0);
        if (CMainView* mv = CMainView::GetMainView()) mv->SetLinkedProduct(code, false);
    });
}

// The K-line chart takes any name. An intraday chart takes only one of its default indicators or a
// known formula whose systemFlag is 0; for other names, or with no intraday chart current, nothing
// changes and the tabs are not rebuilt.
void CKLineView::SetIndicatorByName(const CString& strName)
{
    CFormularContent* f = CData::GetInstance()->m_kline.FindFormula(strName);
    bool applied = false;
    if (m_nChartMode == CHART_MODE_KLINE) {
        m_kline.SetIndicator(strName);
        applied = true;
    } else if (IIntradayChart* c = CurrentIntraday()) {
        if (Contains(c->m_defaultIndicators, strName) || (f && f->m_block.systemFlag == 0)) {
            c->SetIndicator(strName);
            applied = true;
        }
    }
    if (applied) m_switch.RebuildTabs();
}

LRESULT CKLineView::OnRestoreHabits()
{
    // The period and the overlay the chart number last had shape a new chart;
    // a chart of a page comes back as the page left it.
    if (m_bRestoredFromPage) return 0;
    // The default of -1 lies outside 1 to 14, so a chart number with nothing stored keeps its
    // period.
    const int minute = GetChartValue(m_nChartNumber, u"MinuteType", -1);
    if (minute >= 1 && minute <= 14) m_title.SelectPeriodEntry(minute);
    const int overlay = GetChartValue(m_nChartNumber, u"OverlayID", 0);
    // An overlay already on the chart is left alone, so the stored one is not added on top of it.
    if (overlay > 0 && m_kline.m_overlays.empty()) m_kline.AddOverlay(DWORD(overlay));
    return 0;
}

// Spreads one data change to the charts, title and tabs. The trade strip sees every change first,
// whatever its number. Where lParam is used, it is read as a product code and handed on; several
// cases ignore it and refresh m_nCode instead.
LRESULT CKLineView::OnDataChanged(WPARAM nChange, LPARAM lParam)
{
    const int id = int(lParam);
    if (m_pTradeStrip) m_pTradeStrip->OnDataUpdate(int(nChange), id);
    switch (nChange) {
    case 1:
    case 4:
        m_pFenShi->UpdateData(id, FALSE);
        m_kline.UpdateData(id, FALSE);
        m_pTick->UpdateData(id, FALSE);
        break;
    case 6: m_kline.UpdateData(id, FALSE); break;
    case 8: m_pFenShi->UpdateData(id, FALSE); break;
    case 10:
        m_pTick->UpdateData(id, FALSE);
        // The trade list's page back in time shows once its trades came.
        if (m_nChartMode == CHART_MODE_DETAIL_LIST && m_pDetailList) m_pDetailList->OnDataUpdate(id, FALSE);
        break;
    case 15:
    case 25:
        m_title.LoadBlocks();
        m_title.RebuildBlockProducts();
        // The product's name may have arrived with the dictionary.
        if (m_nCode != 0) m_title.SetSymbol(DWORD(m_nCode));
        ActivateWhenReady();
        break;
    case 16: {
        const CConfig* cfg = CConfig::GetInstance();
        m_bTradePanel = cfg->m_bChartTradePanel;
        m_bSwitchBar = cfg->m_bChartSwitchBar;
        m_bTitle = 1;
        RecalcLayout();
        m_host.InvalidateWnd(0, &m_title);
        m_kline.OnConfigChanged();
        m_pFenShi->OnConfigChanged();
        m_pTick->OnConfigChanged();
        m_host.InvalidateWnd(0, &m_switch);
        UpdateTitleButtons();
        break;
    }
    case 23:
        m_title.UpdateLang();
        if (m_pDetailList) m_pDetailList->ReloadTexts();
        m_kline.BuildInfoBox();
        m_kline.InvalidateChart();
        m_pFenShi->UpdateCursorInfoBox();
        m_host.InvalidateWnd(0, m_pFenShi.get());
        m_pTick->UpdateCursorInfoBox();
        m_host.InvalidateWnd(0, m_pTick.get());
        m_host.InvalidateWnd(0, &m_switch);
        break;
    case 24:
        m_kline.OnIndicatorsChanged();
        m_pFenShi->OnIndicatorsChanged();
        m_pTick->OnIndicatorsChanged();
        m_switch.RebuildTabs();
        break;
    case 29:
        m_kline.UpdateData(m_nCode, TRUE);
        m_pFenShi->SetActive(TRUE);
        m_pTick->UpdateData(m_nCode, TRUE);
        break;
    case 30:
        m_pTick->UpdateData(id, FALSE);
        m_pFenShi->UpdateData(id, FALSE);
        m_kline.UpdateData(id, FALSE);
        ActivateWhenReady();
        break;
    case 37:
        // Matters only when the product concerned is the one on show. StepSymbol stores its result
        // in m_nCode, so if m_nCode still equals id afterwards the walk found no other product,
        // and the dictionary's first one is opened.
        if (id == m_nCode) {
            StepSymbol(1);
            if (id == m_nCode) {
                CDict& dict = CData::GetInstance()->m_dict;
                const DWORD first = dict.GetFirstQueryCode();
                tagDictItem item;
                dict.GetItem(first, item);
                m_bLinkage = 1;
                OpenInitialProduct(int(first), item.ClassKey(), -1);
            }
        }
        break;
    case 38: m_title.RebuildBlockProducts(); break;
    case 40:
        // The time zone is set before the updates, so formulas computed during them already work
        // with the new one.
        SetFormulaTimeZone(g_nDisplayTimeZone);
        m_pFenShi->UpdateData(m_nCode, FALSE);
        m_kline.UpdateData(m_nCode, FALSE);
        m_pTick->UpdateData(m_nCode, FALSE);
        m_kline.InvalidateChart();
        m_host.InvalidateWnd(0, m_pFenShi.get());
        m_host.InvalidateWnd(0, m_pTick.get());
        break;
    case 181: RefreshTradeLines(); break;
    default: break;
    }
    return 0;
}

void CKLineView::ActivateWhenReady()
{
    // A page made before the login showed its chart without a product or
    // data; once the data layer is ready the chart takes the first product
    // (as a refresh would) and starts loading.
    if (!CState::GetInstance()->m_bDataReady.load()) return;
    if (m_nCode == 0) {
        const int first = CClientConfig::GetInstance()->GetConfigInt(CFG_FIRSTQUERYID);
        tagDictItem item;
        // If the dictionary lacks the first product, give up for now; changes 15, 25 and 30 each
        // call this method again.
        if (!CData::GetInstance()->m_dict.GetItem(DWORD(first), item)) return;
        SetProduct(first, item.ClassKey());
    }
    if (m_pTradeStrip && m_bTradePanel) m_pTradeStrip->SetActive(TRUE);
    // Checked after SetProduct, which may just have set the mode. A chart already active is not
    // loaded again, so repeated notices do no harm.
    if (m_nChartMode != CHART_MODE_KLINE || m_kline.m_bActive) return;
    m_kline.SetSymbol(DWORD(m_nCode), TRUE); // its digits come with the dictionary
    m_kline.SetActive(TRUE);
}

void CKLineView::OnTradeEvent(DWORD nCodeId, DWORD nId, int nGroup, int nChange)
{
    // Trades of products other than the one on show leave the lines untouched.
    if (!m_pDealLines || nCodeId != DWORD(m_nCode)) return;
    m_pDealLines->ApplyTradeChange(nId, nGroup, nChange, nCodeId);
}

// The chart is redrawn even when there are no deal lines to rebuild.
void CKLineView::RefreshTradeLines()
{
    if (m_pDealLines) m_pDealLines->Rebuild(DWORD(m_nCode));
    m_kline.InvalidateChart();
}
