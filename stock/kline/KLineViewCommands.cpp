// The chart page's commands: chart modes, periods, indicators, panes,
// switches, products, drawing tools and the reference lines.
#include "kline/KLineView.h"
#include "win/AppContext.h"

#include "kline/ChartDialogs.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "formula/FormulaRecord.h"
#include "kline/ChartDialogs.h"
#include "kline/ChartViewHooks.h"
#include "kline/ReferenceLines.h"
#include "marketdata/Data.h"
#include "shell/LayoutManager.h"
#include "shell/MainFrm.h"
#include "shell/MainView.h"
#include "shell/ShellHost.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace {

// Pairs a command id with the K-line period it selects. OnChartCommand scans these rows before its
// range tests and its switch, so a row added here takes its id away from the later branches.
struct tagPeriodCommand
{
    UINT nCommand;
    int nPeriod;
};
// Command 32899 has no row because its period comes from a dialog; OnChartCommand handles it in
// the switch and then calls the same SetPeriodCommand.
constexpr tagPeriodCommand kPeriodCommands[] = {
    {32891, KP_MIN1}, {50243, KP_MIN3}, {32890, KP_MIN5}, {32889, KP_MIN15}, {32888, KP_MIN30}, {32892, KP_HOUR},
    {50244, KP_HOUR2}, {50245, KP_HOUR4}, {32896, KP_DAY}, {32897, KP_WEEK}, {32898, KP_MONTH},
};

struct tagIndicatorCommand
{
    UINT nCommand;
    const char16_t* pName;
};
// The name is handed to the K-line chart's SetIndicator as it stands, so it has to match the
// formula name exactly. The ids have gaps: 33267, for example, is the overlay switch and is
// handled in OnChartCommand's switch, so a row with that id would cut it off.
constexpr tagIndicatorCommand kIndicatorCommands[] = {
    {33250, u"MA"}, {33251, u"BOLL"}, {33252, u"MIKE"}, {33253, u"BBI"}, {33254, u"VOL"}, {33255, u"MACD"},
    {33256, u"RSI"}, {33257, u"KD"}, {33258, u"KDJ"}, {33259, u"W&R"}, {33260, u"LW&R"}, {33261, u"ARBR"},
    {33262, u"BIAS"}, {33263, u"OBV"}, {33264, u"CCI"}, {33268, u"ENV"}, {33269, u"PBX"}, {33270, u"SAR"},
    {33271, u"BBIBOLL"}, {33272, u"CDP"}, {33273, u"DKX"}, {33274, u"EXPMA"}, {33275, u"RAIL"}, {33276, u"DMA"},
    {33277, u"DMI"}, {33278, u"MTM"}, {33279, u"PRICEOSC"}, {33280, u"TRIX"}, {33281, u"DDI"}, {33282, u"VMACD"},
    {33283, u"STD"}, {33284, u"ZIG"}, {33285, u"DBCD"}, {33286, u"DPO"}, {33287, u"ROC"}, {33288, u"SI"},
    {33289, u"SLOWKD"}, {33290, u"SRDM"}, {33291, u"VROC"}, {33292, u"VRSI"}, {33293, u"B3612"}, {33294, u"CR"},
    {33295, u"PSY"}, {33296, u"VR"}, {33297, u"ASI"}, {33298, u"PVT"}, {33299, u"SOBV"}, {33300, u"WVAD"},
    {33301, u"AMOUNT"}, {33302, u"OI"}, {33303, u"ADTM"}, {33304, u"MFI"}, {33305, u"AD"}, {33306, u"ATR"},
    {33307, u"MI"}, {33308, u"MICD"}, {33309, u"RC"}, {33310, u"RCCD"}, {33311, u"SRMI"}, {33312, u"ZDZB"},
    {33313, u"QSS"}, {33314, u"QHLSR"}, {33315, u"LONG"}, {33316, u"SHORT"}, {33318, u"波段看盘"},
    {33319, u"波段预警"}, {33321, u"ZVOL"}, {33322, u"ZAMOUNT"}, {33436, u"股市黑洞"}, {33437, u"Lumo彩虹"},
    {33438, u"Lumo飞龙"}, {33439, u"Lumo江龙"}, {33440, u"Lumo魔王"}, {33441, u"BDDTQ"},
};
// Pins the row count, so a row added or lost by accident stops the build. Change the number
// together with the table.
static_assert(std::size(kIndicatorCommands) == 74);

// Drawing tools by command 697 to 726 (718 the text tool; 719 is a command).
constexpr int kDrawToolOfCommand[] = {34, -1, 24, 0, 4, 1, 2, 21, 3, 25, 26, 27, 5, 7, 8,
                                      10, 28, 14, 15, 11, 12, 22, -2, 19, 29, 30, 20, 31, 32, 33};

// The current drawing tool of each chart kind (K-line, time-sharing, tick),
// in the current context.
struct tagDrawToolState
{
    // 34 means no tool, so the three chart kinds start with nothing chosen.
    int nCurrentDrawTool[3] = {34, 34, 34};
};
constinit CContextSlot<tagDrawToolState> kDrawToolStateSlot;
// Expands to a State() call at each use, so the array belongs to the context current at that
// moment. Don't hold a reference to it across a change of context.
#define g_nCurrentDrawTool (kDrawToolStateSlot.State().nCurrentDrawTool)

// Indexed by command minus 40012: 40012 posts 109, 40014 posts 104 and 40017 posts 113. Command
// 40023 also posts 104 but is tested separately, since its index 11 lies past the end.
constexpr UINT kSideToolbarCode[] = {109, 110, 104, 111, 112, 113}; // 40012 to 40017

} // namespace

// A kind outside 0 to 2 is clamped, not refused: -1 reads the K-line tool, and 4, the detail
// list's mode number, reads the tick tool.
int GetChartDrawTool(int nChartKind) { return g_nCurrentDrawTool[std::clamp(nChartKind, 0, 2)]; }

// The kind is clamped as in the getter, but the tool is stored unchecked, so callers must pass a
// value from -1 to 34.
void SetChartDrawTool(int nChartKind, int nTool) { g_nCurrentDrawTool[std::clamp(nChartKind, 0, 2)] = nTool; }

// Sets the period before the mode, so the K-line chart is shown with its new period already
// chosen. The toolbar button is selected by command and not by period, which lets the custom
// period command 32899 mark its own button. Without a shell host that last step is skipped.
void CKLineView::SetPeriodCommand(UINT nCommand, int nPeriod)
{
    m_kline.SetPeriod(nPeriod, TRUE);
    SetChartMode(CHART_MODE_KLINE);
    if (IShellHost* host = GetShellHost()) host->SelectPeriodButton(nCommand);
}

// Stores the day and the day count in the chart first, because LoadData is not passed them. The
// cursor box is updated only after a successful load, while the repaint happens either way. The
// chart mode is left alone: a caller that wants the time-sharing chart on screen calls
// SetChartMode itself.
void CKLineView::LoadFenShiDay(int64_t nDay, int nDays)
{
    m_pFenShi->m_nDayTime = nDay;
    m_pFenShi->m_nDays = nDays;
    if (m_pFenShi->LoadData(TRUE, FALSE)) m_pFenShi->UpdateCursorInfoBox();
    m_host.InvalidateWnd(0, m_pFenShi.get());
}

// Applies the count to the chart shown and stores it for that kind and the kinds after it, in the
// order K-line, time-sharing, tick. Choosing 3 on the time-sharing chart stores 3 for time-sharing
// and tick and leaves the stored K-line count alone. The charts not shown are not resized here. In
// the detail list nothing changes and the tabs are not rebuilt.
void CKLineView::ApplyPaneCount(int n)
{
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    switch (m_nChartMode) {
    case CHART_MODE_KLINE:
        m_kline.SetVisiblePaneCount(n);
        // The panes the count filled are kept as chosen: at the next start the
        // same count would fill them from another set of shown names.
        m_kline.SaveSubIndicators();
        habit->SetKLineViewCount(m_nChartNumber, n);
        habit->SetFenShiViewCount(m_nChartNumber, n);
        habit->SetTickViewCount(m_nChartNumber, n);
        break;
    case CHART_MODE_FENSHI:
        m_pFenShi->SetVisiblePaneCount(n);
        habit->SetFenShiViewCount(m_nChartNumber, n);
        habit->SetTickViewCount(m_nChartNumber, n);
        break;
    case CHART_MODE_TICK:
        m_pTick->SetVisiblePaneCount(n);
        habit->SetTickViewCount(m_nChartNumber, n);
        break;
    default: return;
    }
    m_switch.RebuildTabs();
}

// Moves to the neighbouring sub-pane indicator in name order, wrapping at both ends. With KDJ,
// MACD and RSI available, next from MACD gives RSI and next from RSI gives KDJ. It does nothing in
// the detail list or when the chart reports no current indicator.
void CKLineView::StepSubIndicator(bool bNext)
{
    if (m_nChartMode == CHART_MODE_DETAIL_LIST) return;
    IIntradayChart* intraday = CurrentIntraday();
    const CString current = intraday ? intraday->GetSelectedIndicatorName() : m_kline.GetCurrentSubIndicatorName();
    if (current.IsEmpty()) return;
    // The ordered set sorts the names by UTF-16 code unit and drops duplicates, so the stepping
    // order does not depend on the order of the formula list.
    std::set<std::u16string> names;
    for (CFormularContent* f : CData::GetInstance()->m_kline.GetFormulaList())
        if (f && f->m_block.mainChart == 0) names.insert(f->m_name.GetString());
    // An intraday chart may step only through its own default indicators, so other names are
    // removed. erase returns the following iterator, which keeps the loop valid while it deletes.
    if (intraday)
        for (auto it = names.begin(); it != names.end();)
            it = std::find(intraday->m_defaultIndicators.begin(), intraday->m_defaultIndicators.end(),
                           CString(it->c_str())) == intraday->m_defaultIndicators.end()
                     ? names.erase(it)
                     : std::next(it);
    // The wrap below dereferences begin() or rbegin(), which an empty set does not allow.
    if (names.empty()) return;
    std::u16string pick;
    const std::u16string cur = current.GetString();
    // The bounds work even if the current name is not in the set: upper_bound finds the first name
    // after it, and the entry before lower_bound is the last name ahead of it.
    if (bNext) {
        auto it = names.upper_bound(cur);
        pick = it == names.end() ? *names.begin() : *it;
    } else {
        auto it = names.lower_bound(cur);
        pick = it == names.begin() ? *names.rbegin() : *std::prev(it);
    }
    if (intraday)
        intraday->SetIndicator(CString(pick.c_str()));
    else
        m_kline.SetIndicator(CString(pick.c_str()));
    m_switch.RebuildTabs();
}

// Walks the configured period cycle, in which the tick chart counts as an entry with period 0. A
// step can therefore change the chart mode as well as the period. The time-sharing chart and the
// detail list take no part.
void CKLineView::StepPeriodCycle(bool bNext)
{
    if (m_nChartMode != CHART_MODE_KLINE && m_nChartMode != CHART_MODE_TICK) return;
    const std::vector<tagPeriodCycleItem>& cycle = CConfig::GetInstance()->m_periodCycle;
    const int n = int(cycle.size());
    if (n == 0) return;
    const int key = m_nChartMode == CHART_MODE_KLINE ? m_kline.m_nPeriod : 0;
    int cur = -1;
    // If the period is listed twice, a forward step starts from its first entry and a backward
    // step from its last, because only the forward search stops at a match.
    for (int i = 0; i < n; ++i)
        if (cycle[size_t(i)].nPeriod == key) {
            cur = i;
            if (bNext) break;
        }
    if (cur < 0) cur = bNext ? 0 : n - 1;
    // The nearest shown entry past the current one, wrapping once (the
    // current one included on the second pass).
    int chosen = -1;
    for (int step = 1; step <= n; ++step) {
        // The second remainder is needed because % can give a negative result in C++. With 5
        // entries, going back 3 from index 1 gives -2, then 3 after adding 5, which is a valid
        // index.
        const int i = ((cur + (bNext ? step : -step)) % n + n) % n;
        if (cycle[size_t(i)].nShow) {
            chosen = i;
            break;
        }
    }
    // With no entry marked as shown, the period and the mode stay as they are.
    if (chosen < 0) return;
    const int code = cycle[size_t(chosen)].nPeriod;
    if (code != 0) {
        m_kline.SetPeriod(code, FALSE);
        if (m_nChartMode == CHART_MODE_TICK) SetChartMode(CHART_MODE_KLINE);
    } else {
        SetChartMode(CHART_MODE_TICK);
    }
}

// The path is worked out before the dialog opens, so the prices are written back to the product
// they were read for even if the view's product changes meanwhile. Cancelling leaves the file
// untouched. After a write the chart reloads its lines and repaints.
void CKLineView::EditReferenceLines()
{
    const CString path = GetReferenceLinePath(DWORD(m_nCode));
    CReferenceLineDlg dlg;
    dlg.m_nCodeId = m_nCode;
    dlg.m_prices = ReadReferenceLines(path);
    if (RunChartDialog(dlg) != IDOK) return;
    WriteReferenceLines(path, dlg.m_prices);
    m_kline.LoadReferenceLines();
    m_kline.InvalidateChart();
}

// Does nothing when the chart has no trade-line layer. In the other modes the flag still changes,
// but no repaint is needed because the K-line chart is not on screen.
void CKLineView::SetDealLine(bool bOn)
{
    if (!m_pDealLines) return;
    m_pDealLines->SetDealLine(bOn ? 1 : 0);
    if (m_nChartMode == CHART_MODE_KLINE) m_kline.InvalidateChart();
}

// The flag is kept on the chart even when there is no layer to receive it; the layer is told only
// while the main pane is visible. The trade lines are refreshed before the repaint so that it
// draws the new state.
void CKLineView::ApplyDealAverageLine(bool bOn)
{
    m_kline.m_bAverageLine = bOn ? 1 : 0;
    if (m_pDealLines && m_kline.Pane(0).nVisible) m_pDealLines->SetAverageLineFlag(m_kline.m_bAverageLine);
    RefreshTradeLines();
    RepaintCurrentChart();
}

void CKLineView::ApplyConsignLine(bool bOn)
{
    m_kline.m_bPendingLines = bOn ? 1 : 0;
    if (m_pDealLines && m_kline.Pane(0).nVisible) m_pDealLines->SetConsignLineFlag(m_kline.m_bPendingLines);
    RefreshTradeLines();
    RepaintCurrentChart();
}

// Leaves 20 empty bars at the right edge, or none. The layout is recalculated before the repaint
// because the blank space changes where the bars fall. The time-sharing chart has no such margin
// here, so the call does nothing in that mode.
void CKLineView::ApplyRightBlankBars(bool bOn)
{
    const int n = bOn ? 20 : 0;
    if (m_nChartMode == CHART_MODE_KLINE) {
        m_kline.SetRightBlankBars(n);
        m_kline.RecalcLayout();
        m_kline.InvalidateChart();
    } else if (m_nChartMode == CHART_MODE_TICK) {
        m_pTick->m_nRightBlank = n;
        m_pTick->RecalcLayout();
        m_host.InvalidateWnd(0, m_pTick.get());
    }
}

// Sets the flag on the three charts at once, so the choice still holds after a mode change, but
// repaints just the one shown. Both intraday charts must exist by the time this is called.
void CKLineView::SetShowBidLine(bool bShow)
{
    m_kline.m_bBidLine = m_pFenShi->m_bBidLine = m_pTick->m_bBidLine = bShow ? 1 : 0;
    RepaintCurrentChart();
}

void CKLineView::SetShowAskLine(bool bShow)
{
    m_kline.m_bAskLine = m_pFenShi->m_bAskLine = m_pTick->m_bAskLine = bShow ? 1 : 0;
    RepaintCurrentChart();
}

// Unlike SetPeriodCommand, this does not touch the toolbar's period button, and it changes the
// mode only when another chart is shown.
void CKLineView::SetKLinePeriod(int nPeriod)
{
    m_kline.SetPeriod(nPeriod, TRUE);
    if (m_nChartMode != CHART_MODE_KLINE) SetChartMode(CHART_MODE_KLINE);
}

// Returns -1 outside K-line mode, so a caller must not use the result as a period without testing
// it.
int CKLineView::GetKLinePeriod() const { return m_nChartMode == CHART_MODE_KLINE ? m_kline.GetPeriod() : -1; }

// Tests the two tables first, then the id ranges, then the single ids. True means the id belongs
// to this page, not that something happened: a command that does not apply to the current mode is
// swallowed with true as well.
bool CKLineView::OnChartCommand(UINT nId)
{
    const bool hasChart = m_nChartMode != CHART_MODE_DETAIL_LIST;
    IIntradayChart* intraday = CurrentIntraday();
    for (const tagPeriodCommand& p : kPeriodCommands)
        if (p.nCommand == nId) {
            SetPeriodCommand(nId, p.nPeriod);
            return true;
        }
    for (const tagIndicatorCommand& c : kIndicatorCommands)
        if (c.nCommand == nId) {
            m_kline.SetIndicator(CString(c.pName));
            return true;
        }
    if (nId >= 697 && nId <= 729) {
        if (!hasChart) return true;
        // The mode numbers 0, 1 and 2 are also the chart kinds that index the current tools; the
        // detail list, mode 4, has already been turned away.
        const int kind = m_nChartMode;
        if (nId == 719) {
            // The snail calendar is a panel of the K-line chart's main pane.
            if (kind == CHART_MODE_KLINE && m_kline.m_pDrawMgr[0]) m_kline.m_pDrawMgr[0]->ToggleSnailCalendar();
        } else if (nId <= 726) {
            // Command 697 gives 34 (no tool), 698 gives -1 (selection), 700 gives tool 0 and 726
            // gives 33 (erase). The -2 only fills the place of 719, which the branch above has
            // taken.
            const int tool = kDrawToolOfCommand[nId - 697];
            if (tool != -2) g_nCurrentDrawTool[kind] = tool;
        } else if (kind == CHART_MODE_KLINE) {
            for (IKLineDrawingManager* m : m_kline.m_pDrawMgr) {
                if (!m) continue;
                if (nId == 727) m->DeleteSelected();
                if (nId == 729) m->DeleteAll();
                // Only the pane that holds the selected object opens its dialog.
                if (nId == 728 && m->ShowProperties()) break;
            }
        } else if (intraday) {
            intraday->RunDrawingCommand(nId);
        }
        return true;
    }
    if (nId >= 41000 && nId <= 50000 && nId != 50232 && nId != 50243 && nId != 50244 && nId != 50245) {
        ApplyIndicatorMenuCommand(nId);
        return true;
    }
    if (nId >= 33324 && nId <= 33328) {
        // 33324 to 33328 stand for 1 to 5 panes; 33326 gives 3.
        if (hasChart) ApplyPaneCount(int(nId) - 33323);
        return true;
    }
    if (nId >= 40012 && nId <= 40023) {
        // 40018 to 40022 give 6 to 10, past the table's six codes, so they post nothing but still
        // count as handled.
        const int i = int(nId) - 40012;
        if (nId == 40023)
            GetChartViewHooks()->PostToSideToolbar(104);
        else if (i < int(std::size(kSideToolbarCode)))
            GetChartViewHooks()->PostToSideToolbar(kSideToolbarCode[i]);
        if (m_nChartMode == CHART_MODE_KLINE) RefreshTradeLines();
        return true;
    }
    if (nId >= 32760 && nId <= 32766) {
        if (GetParent()) GetParent()->PostMessage(WM_MAINVIEW_PERIOD_COMMAND, nId, LPARAM(m_nCode));
        return true;
    }
    if (nId >= 9513 && nId <= 9518) {
        m_title.OnButtonDown(int(nId) - 9500);
        return true;
    }
    if (nId == 33352 || (nId >= 9600 && nId <= 9620)) return true;

    switch (nId) {
    case ID_CHART_BACK: GoBack(); return true;
    case 33233: SetChartMode(CHART_MODE_KLINE); return true;
    case 33231: SetChartMode(CHART_MODE_TICK); return true;
    case 33232:
        LoadFenShiDay(0, 1);
        SetChartMode(CHART_MODE_FENSHI);
        return true;
    case 33380:
        LoadFenShiDay(m_kline.GetCrossHairDayTime(), 1);
        SetChartMode(CHART_MODE_FENSHI);
        return true;
    case 33346: LoadFenShiDay(0, 1); return true;
    // 33340 to 33344 load 2 to 6 days; 33342 gives 4. The chart mode stays as it is.
    case 33340:
    case 33341:
    case 33342:
    case 33343:
    case 33344: LoadFenShiDay(0, int(nId) - 33338); return true;
    case 33345: {
        int64_t day = 0;
        if (GetChartViewHooks()->SelectDay(this, day)) LoadFenShiDay(day, 1);
        return true;
    }
    case 32899: {
        CRenYiZhouqi dlg(this);
        if (RunChartDialog(dlg) == IDOK) {
            SetPeriodCommand(32899, dlg.m_nPeriod);
        } else {
            // A cancelled dialog sets no period, so the title bar and the toolbar button are both
            // told to go back to the one still in use.
            m_title.RestorePeriodAfterCustom();
            GetChartViewHooks()->RestorePeriodButton();
        }
        return true;
    }
    case 32971: StepPeriodCycle(false); return true;
    case 33479: StepPeriodCycle(true); return true;
    case 32975: StepSubIndicator(false); return true;
    case 32976: StepSubIndicator(true); return true;
    case 33443:
        if (!hasChart) return true;
        if (intraday) {
            intraday->SetCrossHair(!intraday->m_bCrossHair);
            intraday->WriteLayoutBlob(nullptr);
            intraday->UpdateCursorInfoBox();
            m_host.InvalidateWnd(0, intraday);
        } else {
            m_kline.SetCrossHair(!m_kline.m_bCrossHair);
            m_kline.WriteLayoutBlob(nullptr);
            m_kline.BuildInfoBox();
            m_kline.InvalidateChart();
        }
        return true;
    case ID_KLINE_DELETE_INDICATOR: {
        if (GetChartViewHooks()->Ask(LoadLangText(6075), MB_YESNO | MB_ICONQUESTION, this) != IDYES) return true;
        // The switch bar stays as it is: deleting an indicator is not a
        // request to hide the bar.
        if (!hasChart) return true;
        if (intraday)
            intraday->DeleteSelectedIndicator();
        else
            m_kline.DeleteSelectedIndicator();
        m_switch.RebuildTabs();
        RecalcLayout();
        return true;
    }
    case ID_KLINE_INDICATOR_PARAMS: {
        if (!hasChart) return true;
        if (m_bParamsOpen) return true;
        // An intraday chart offers its main indicator, the K-line chart whichever one is selected.
        // An empty name opens no dialog, because the && below stops before the call.
        const CString name = intraday ? intraday->GetMainIndicatorName() : m_kline.GetSelectedIndicatorName();
        m_bParamsOpen = true;
        const bool changed = !name.IsEmpty() && GetChartViewHooks()->EditIndicatorParams(this, name);
        m_bParamsOpen = false;
        if (changed) {
            if (intraday)
                intraday->RecalcMainIndicator();
            else
                m_kline.RecalcSelectedIndicator();
        }
        return true;
    }
    case 33417: {
        if (!hasChart) return true;
        const CString name = intraday ? intraday->GetMainIndicatorName() : m_kline.GetSelectedIndicatorName();
        if (name.IsEmpty() || !CData::GetInstance()->m_kline.FindFormula(name)) return true;
        if (GetChartViewHooks()->EditFormula(this, name)) {
            if (intraday)
                intraday->RecalcMainIndicator();
            else
                m_kline.RecalcSelectedIndicator();
            CBusinessWnd::SetActive(this);
        }
        return true;
    }
    case ID_KLINE_NEW_INDICATOR: {
        if (!hasChart) return true;
        const CString name = GetChartViewHooks()->NewFormula(this);
        if (name.IsEmpty()) return true;
        SetIndicatorByName(name);
        CBusinessWnd::SetActive(this);
        return true;
    }
    case ID_FORMULA_MANAGER:
        // The frame runs the manager; the chart learns of its changes through code 24.
        if (CMainFrame* frame = CMainFrame::GetMainFrame()) frame->PostMessage(WM_COMMAND, ID_FORMULA_MANAGER, 0);
        return true;
    case 33414: {
        if (!hasChart) return true;
        const CString name = intraday ? intraday->GetMainIndicatorName() : m_kline.GetSelectedIndicatorName();
        if (!name.IsEmpty() && CData::GetInstance()->m_kline.FindFormula(name))
            GetChartViewHooks()->ShowFormulaExplanation(this, name);
        return true;
    }
    case 33350:
        if (!hasChart) return true;
        m_bTradePanel = !m_bTradePanel;
        // The config gets a copy of the new state, while the page goes by its own flag; other open
        // pages are not changed here.
        CConfig::GetInstance()->m_bChartTradePanel = m_bTradePanel;
        RecalcLayout();
        return true;
    case 50232:
        if (!hasChart) return true;
        m_bSwitchBar = !m_bSwitchBar;
        CConfig::GetInstance()->m_bChartSwitchBar = m_bSwitchBar;
        RecalcLayout();
        return true;
    case 33351:
        m_bTitle = !m_bTitle;
        m_host.ShowWnd(&m_titleBorder, m_bTitle);
        m_host.ShowWnd(&m_title, m_bTitle);
        RecalcLayout();
        return true;
    case ID_CHART_LINKAGE:
        m_bLinkage = !m_bLinkage;
        // The link state is kept in three places that must agree: the view's flag, the main view's
        // layout manager and the flag stored for this chart number.
        if (CMainView* mv = CMainView::GetMainView()) mv->GetLayoutManager().SetLinked(this, m_bLinkage != 0);
        SetChartFlag(m_nChartNumber, u"Linkage", m_bLinkage != 0);
        return true;
    case 33347:
        m_kline.m_bLink = !m_kline.m_bLink;
        // A link still pending is dropped with the switch, so it cannot take effect after linking
        // has been turned off.
        if (!m_kline.m_bLink) m_kline.m_bLinkPending = 0;
        return true;
    case 33471:
        m_kline.SetKlineType(0);
        SyncTitleBarStyle();
        return true;
    case 33472:
        m_kline.SetKlineType(1);
        SyncTitleBarStyle();
        return true;
    case 33473:
        m_kline.SetKlineType(2);
        SyncTitleBarStyle();
        return true;
    // The style commands do not follow the style numbers: 33480 is style 3, 33474 is 4, 33478 is 5
    // and 33477 is 6. Each one updates the title bar's style button afterwards.
    case 33480:
        m_kline.SetKlineType(3);
        SyncTitleBarStyle();
        return true;
    case 33474:
        m_kline.SetKlineType(4);
        SyncTitleBarStyle();
        return true;
    case 33478:
        m_kline.SetKlineType(5);
        SyncTitleBarStyle();
        return true;
    case 33477:
        m_kline.SetKlineType(6);
        SyncTitleBarStyle();
        return true;
    case 33365:
    case 33370:
    case 33369:
        if (m_nChartMode == CHART_MODE_KLINE) m_kline.SetCoordinateType(nId == 33365 ? 0 : nId == 33370 ? 1 : 2);
        return true;
    case 33371:
        if (m_nChartMode == CHART_MODE_KLINE) m_kline.SetCoordinateReverse(!m_kline.CoordinateReverse);
        return true;
    case 33373:
        // The sub-panes are not reversed while the main chart is upright: the user is asked first,
        // and a yes reverses the main chart too, while any other answer changes nothing. Turning
        // the sub-panes back asks nothing and leaves the main chart reversed.
        if (!m_kline.CoordinateReverse && !m_kline.FuTuCoordinateReverse) {
            if (GetChartViewHooks()->Ask(LoadLangText(6076), MB_YESNO, this) != IDYES) return true;
            m_kline.SetCoordinateReverse(TRUE);
        }
        m_kline.SetSubCoordinateReverse(!m_kline.FuTuCoordinateReverse);
        return true;
    case 33267:
        if (m_nChartMode == CHART_MODE_KLINE)
            m_kline.SetIndicatorOverlay(!m_kline.ZhiBiaoOverlay);
        else if (m_nChartMode == CHART_MODE_FENSHI)
            m_pFenShi->SetMainIndicatorOverlay(!m_pFenShi->m_bSeveralMain);
        else
            return true;
        m_switch.RebuildTabs();
        return true;
    case 33362: {
        DWORD code = 0, key = 0;
        if (GetChartViewHooks()->PickProduct(3, this, code, key)) m_kline.AddOverlay(code);
        return true;
    }
    case 33363:
        m_kline.m_overlays.clear();
        // The selection points at an overlay that has just been destroyed, so it must be cleared
        // before anything draws. The main pane's range is then computed again without the
        // overlays, and the stored id is set to 0 so that the removed overlay is not kept for this
        // chart number.
        m_kline.m_pSelectedOverlay = nullptr;
        if (m_kline.HasBars()) m_kline.ComputePaneRange(0);
        m_kline.InvalidateChart();
        SetChartValue(m_nChartNumber, u"OverlayID", 0);
        return true;
    case 33245:
    case 33246:
    case 33247:
        CConfig::GetInstance()->m_nRightsMode = int(nId) - 33245;
        m_kline.SetActive(TRUE);
        return true;
    case 33244: {
        DWORD code = 0, key = 0;
        // A picker that succeeds with code -1 has chosen no product and is treated like a cancel.
        if (!GetChartViewHooks()->PickProduct(2, this, code, key) || code == DWORD(-1)) return true;
        if (m_bLinkage) {
            ForLinkedViews([&](CKLineView& v) {
                v.m_nStepSource = 0;
                v.ChangeSymbol(int(code), key, -1, 0);
                if (CMainView* mv = CMainView::GetMainView()) mv->SetLinkedProduct(code, false);
            });
        } else {
            m_nStepSource = 0;
            ChangeSymbol(int(code), key, -1, 0);
        }
        return true;
    }
    case 33688: GetChartViewHooks()->AddFavourite(u"自选板块", DWORD(m_nCode)); return true;
    case 32919: EditReferenceLines(); return true;
    case 33442: ShowDrawPalette(); return true;
    case 8000: GetChartViewHooks()->OpenOrderTicket(DWORD(m_nCode)); return true;
    case 8001:
    case 8002:
    case 8003: {
        CConfig* cfg = CConfig::GetInstance();
        // The reference is bound to the config field itself, so the toggle writes straight into
        // the config. Observers are notified after the change and therefore read the new value.
        int32_t& flag = nId == 8001 ? cfg->m_bHollowFallingCandles
                        : nId == 8002 ? cfg->m_bSolidRisingCandles
                                      : cfg->m_bAntiAliasCurves;
        flag = !flag;
        cfg->NotifyObservers(16, 0);
        return true;
    }
    case 8004:
        SetDealLine(!IsTradeLinesOn());
        return true;
    case 8006:
    case 8007:
    case 8008:
        CUserUsageHabit::GetInstance()->SetChartMode(int(nId) - 8006);
        // The chosen mode is stored in any case, but the layout is applied at once only if the
        // frame is already visible.
        if (CMainFrame* frame = CMainFrame::GetMainFrame(); frame && frame->IsWindowVisible()) frame->ApplyChartModeLayout();
        return true;
    case 5004: m_title.OnButtonDown(26); return true;
    case 5005: Refresh(); return true;
    default: return false;
    }
}

void CKLineView::HideDrawPalette()
{
    // The palette is hidden, not destroyed, so ShowDrawPalette can bring back the same object.
    if (m_pPalette && m_pPalette->IsShown()) m_pPalette->Hide();
}

void CKLineView::ShowDrawPalette()
{
    // The full trade list has no drawn objects.
    if (m_nChartMode == CHART_MODE_DETAIL_LIST) return;
    if (!m_pPalette) m_pPalette = NewChartDrawPalette(this);
    if (!m_pPalette) return;
    if (m_bPalettePlaced) {
        // No position is passed after the first showing, so the palette is not moved back to its
        // starting place.
        m_pPalette->Show(nullptr);
        return;
    }
    // Its first place is beside the title bar's link button, level with the
    // button's top: it hangs over the title row and the chart's right edge,
    // not over the candles' top, which in a short chart is a third of it.
    const CRect link = m_title.GetLinkButtonRect();
    POINT pt{link.right, link.top};
    // Without a usable button rectangle the palette starts 420 pixels left of the view's right
    // edge, but never left of the view: a width of 1000 gives 580, a width of 300 gives 0. This
    // point is in client coordinates and has to be converted, while the button's rectangle is used
    // as it comes.
    if (link.IsRectEmpty()) {
        CRect rc;
        GetClientRect(&rc);
        pt = {std::max(rc.left, rc.right - 420), rc.top};
        ClientToScreen(&pt);
    }
    m_pPalette->Show(&pt);
    m_bPalettePlaced = 1;
}

// The colour goes to the charts not shown as well, so it still holds after a mode change. Panes
// without a drawing manager and charts not yet created are skipped.
void CKLineView::SetDrawColour(COLORREF colour)
{
    for (IKLineDrawingManager* m : m_kline.m_pDrawMgr)
        if (m) m->SetDrawColour(colour);
    for (IIntradayChart* chart : {m_pFenShi.get(), m_pTick.get()})
        if (chart) chart->SetDrawColour(colour);
}
