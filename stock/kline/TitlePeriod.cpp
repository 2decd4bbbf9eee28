// The title bar's period button: fourteen entries (eleven K-line periods,
// the time-sharing and tick charts, a custom period), the label that follows
// the chart's period and mode, and the "MinuteType" the choice leaves in the
// user's settings.
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "kline/KLineView.h"
#include "kline/KLineWnd.h"
#include "kline/TitleWnd.h"
#include "marketdata/KLineData.h"
#include "widgets/PngMenu.h"

namespace {

// The minute-type table: entry -> K-line period, entries 1 to 11.
constexpr int kTitleMinuteType[11][2] = {{1, KP_MIN1},  {2, KP_MIN3},   {3, KP_MIN5},  {4, KP_MIN15},
                                         {5, KP_MIN30}, {6, KP_HOUR},   {7, KP_HOUR2}, {8, KP_HOUR4},
                                         {9, KP_DAY},   {10, KP_WEEK}, {11, KP_MONTH}};
// Once ShowPeriodMenu has run, m_periodLabels holds this many labels. SetKLinePeriod recognises
// the custom entry by comparing nCurrent with that size, so the custom entry has to stay the last
// one.
constexpr int kTitleEntryCount = 14;
constexpr int kTitleCustomEntry = 14;

// Returns 0 for an entry outside the table, such as 12 to 14, which stand for no fixed K-line
// period.
int TitlePeriodOfEntry(int entry)
{
    for (const auto& row : kTitleMinuteType)
        if (row[0] == entry) return row[1];
    return 0;
}

// The result doubles as a test: SetKLinePeriod takes 0 to mean that the period has no entry of its
// own.
int TitleEntryOfPeriod(int period)
{
    for (const auto& row : kTitleMinuteType)
        if (row[1] == period) return row[0];
    return 0;
}

// The label of a custom period code; the dialog-cancel form spells its units
// from the language tables as well (78020 minutes, 78021 hours, 78022 days).
CString TitleCustomLabel(int code, int n, bool afterCancel)
{
    // The count is put before the unit, so KP_NMIN with n = 45 gives "45" and the minute text. A
    // code that is none of the three gets a fixed text and n is ignored.
    CString text;
    switch (code) {
    case KP_NMIN:
        text.Format(u"%d%s", n, (afterCancel ? LoadLangText(78020) : LoadTextResText(7485)).GetString());
        break;
    case KP_NHOUR:
        text.Format(u"%d%s", n, (afterCancel ? LoadLangText(78021) : LoadTextResText(7488)).GetString());
        break;
    case KP_NDAY: text.Format(u"%d%s", n, LoadLangText(78022).GetString()); break;
    default: text = LoadLangText(78023); break;
    }
    return text;
}

} // namespace

// Entry 5 gives "30" plus the minute text, and entry 6 is spelled as 60 minutes although its
// period is KP_HOUR. Entries 7 to 11 use consecutive language ids: entry 9 gives 2026 + 9 - 7 =
// 2028, the text OnCreate first puts on the button.
CString CTitleWnd::PeriodEntryLabel(int nEntry)
{
    static const int minutes[6] = {1, 3, 5, 15, 30, 60};
    if (nEntry >= 1 && nEntry <= 6) {
        CString text;
        text.Format(u"%d", minutes[nEntry - 1]);
        return text + LoadTextResText(7485);
    }
    if (nEntry >= 7 && nEntry <= 11) return LoadLangText(UINT(2026 + nEntry - 7));
    if (nEntry == 12) return LoadTextResText(33427);
    if (nEntry == 13) return LoadTextResText(33430);
    if (nEntry == 14) return LoadTextResText(33433);
    return CString();
}

// Both forms refill m_periodLabels in the current language, which SetKLinePeriod and
// RestorePeriodAfterCustom read later. The label-only form then just rewrites the button from the
// current entry.
void CTitleWnd::ShowPeriodMenu(bool bLabelOnly)
{
    CPngMenu menu;
    UseMenuCheckPicture(menu);
    m_periodLabels.clear();
    for (int e = 1; e <= kTitleEntryCount; ++e) {
        const CString label = PeriodEntryLabel(e);
        m_periodLabels[e] = label;
        UINT flags = MF_BYPOSITION | MF_STRING;
        if (!bLabelOnly && e == m_period.nCurrent) flags |= MF_CHECKED;
        // The position counts from 0 but the command from 1, which leaves 0 free to mean that
        // nothing was chosen.
        menu.InsertItem(UINT(e - 1), flags, UINT(e), label.GetString());
    }
    auto it = m_periodLabels.find(m_period.nCurrent);
    if (bLabelOnly) {
        SetButtonText(m_period.btn, it == m_periodLabels.end() ? CString() : it->second);
        return;
    }
    if (!m_period.btn.GetSafeHwnd()) return;
    const UINT c = TrackTitleMenu(menu, BelowButton(m_period.btn), m_pScreen);
    if (c == 0) return;
    // For entry 14 this only posts the command for the custom period, so entry 14 is recorded as
    // current below before the view handles that command.
    OnButtonDown(c);
    m_period.SetCurrent(int(c));
    SetButtonText(m_period.btn, m_periodLabels[int(c)]);
}

void CTitleWnd::OnPeriodEntry(int nEntry)
{
    CKLineView* view = GetView();
    if (nEntry >= 1 && nEntry <= 11) {
        const int code = TitlePeriodOfEntry(nEntry);
        // The page is put in K-line mode before the period is set on its chart.
        if (view && view->m_nChartMode != CHART_MODE_KLINE) view->SetChartMode(CHART_MODE_KLINE);
        if (m_pKLine) m_pKLine->SetPeriod(code, TRUE);
        if (view) SetChartValue(view->m_nChartNumber, u"MinuteType", nEntry);
    } else if (nEntry == 12 || nEntry == 13) {
        if (!view) return;
        // Entry 12 gives chart mode 1 and entry 13 gives mode 2.
        view->SetChartMode(nEntry - 11);
        SetChartValue(view->m_nChartNumber, u"MinuteType", nEntry);
    } else if (nEntry == kTitleCustomEntry) {
        if (view) view->PostMessage(WM_COMMAND, 32899, 0);
    }
}

void CTitleWnd::SyncChartMode()
{
    // Rebuilding the labels comes first, because SetKLinePeriod below takes its text from them.
    // The text written here is provisional: the branch for the chart's mode may replace it.
    ShowPeriodMenu(true);
    CKLineView* view = GetView();
    if (!view) return;
    switch (view->m_nChartMode) {
    case CHART_MODE_KLINE:
        SetKLinePeriod(m_pKLine ? m_pKLine->m_nPeriod : m_nPeriodCode, m_nCustomMultiple);
        break;
    case CHART_MODE_FENSHI:
        SetButtonText(m_period.btn, LoadTextResText(33427));
        m_period.SetCurrent(12);
        break;
    case CHART_MODE_TICK:
        SetButtonText(m_period.btn, LoadTextResText(33430));
        m_period.SetCurrent(13);
        break;
    // This mode changes the text but leaves the current entry as it was.
    case 3: SetButtonText(m_period.btn, LoadTextResText(33433)); break;
    default: break;
    }
}

// Does what a menu choice does, without the menu. Entry 14 is refused, and the label is built
// directly, so m_periodLabels need not be filled yet.
void CTitleWnd::SelectPeriodEntry(int nEntry)
{
    if (nEntry < 1 || nEntry > 13) return;
    const CString label = PeriodEntryLabel(nEntry);
    OnButtonDown(UINT(nEntry));
    m_period.SetCurrent(nEntry);
    SetButtonText(m_period.btn, label);
}

void CTitleWnd::SetKLinePeriod(int nPeriod, int nMultiple)
{
    m_nPeriodCode = nPeriod;
    m_nCustomMultiple = nMultiple;
    const bool custom = nPeriod == KP_NMIN || nPeriod == KP_NHOUR || nPeriod == KP_NDAY;
    // Only once the labels exist can the custom entry be current.
    if (!m_periodLabels.empty() && m_period.nCurrent == int(m_periodLabels.size())) {
        // Here old is the custom entry, 14. Keeping it in nPrevious tells RestorePeriodAfterCustom
        // that a custom period was in use.
        const int old = m_period.nCurrent;
        m_period.nCurrent = 0;
        m_period.nPrevious = old == -1 ? 0 : old;
        SetButtonText(m_period.btn, TitleCustomLabel(nPeriod, nMultiple, false));
        return;
    }
    if (const int entry = TitleEntryOfPeriod(nPeriod)) {
        m_period.SetCurrent(entry);
        auto it = m_periodLabels.find(entry);
        if (it != m_periodLabels.end()) SetButtonText(m_period.btn, it->second);
        return;
    }
    // The period has no entry, so nCurrent becomes 0 and the menu shows no check mark. A custom
    // period is spelled out, and any other code blanks the button.
    const int old = m_period.nCurrent;
    m_period.nCurrent = 0;
    m_period.nPrevious = old == -1 ? 0 : old;
    SetButtonText(m_period.btn, custom ? TitleCustomLabel(nPeriod, nMultiple, false) : CString());
}

void CTitleWnd::RestorePeriodAfterCustom()
{
    // With fourteen labels the test accepts 0 to 13. A previous value of 14 fails it, and the
    // label is then spelled from the stored code and multiple. A value of 0 passes but has no
    // label, so the button keeps its text.
    const int p = m_period.nPrevious;
    if (p >= 0 && p < int(m_periodLabels.size())) {
        m_period.nCurrent = m_period.nPrevious = p;
        auto it = m_periodLabels.find(p);
        if (it != m_periodLabels.end()) SetButtonText(m_period.btn, it->second);
        return;
    }
    const int old = m_period.nCurrent;
    m_period.nCurrent = 0;
    m_period.nPrevious = old == -1 ? 0 : old;
    SetButtonText(m_period.btn, TitleCustomLabel(m_nPeriodCode, m_nCustomMultiple, true));
}
