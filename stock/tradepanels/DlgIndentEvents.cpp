// The real-time events list of the positions panel and the latest-event line.
#include "tradepanels/DlgIndent.h"

#include "core/ColorManager.h"
#include "grid/GridAdapters.h"
#include "marketdata/MarketFormat.h"
#include "tradepanels/IndentEventList.h"
#include "widgets/SkinDialog.h"
#include "widgets/SkinGrid.h"
#include "win/ScrollBar.h"

// Puts one event at the top of the real-time list and keeps its time and text as the latest event.
// The row is styled first, then the list is trimmed, the columns are sized and the stripes are
// applied over the final set of rows. A null line or a failed insert returns early, so the
// previous latest event stays in place.
void CDlgIndent::AddRealInfoRow(const tagIndentEventLine* line)
{
    if (!line) return;
    CString kind, text, time;
    WordRealInfoItem(*line, kind, text);
    FormatTimeInZone(line->time, time);
    const int row = m_gridRealInfo.InsertRow(time, 1);
    if (row < 0) return;
    m_gridRealInfo.SetItemText(row, 0, time);
    m_gridRealInfo.SetItemText(row, 1, kind);
    m_gridRealInfo.SetItemText(row, 2, text);
    CColorManager* colors = CColorManager::GetInstance();
    m_gridRealInfo.SetItemSelectedBkColour(row, -1, colors->GetColor(100));
    m_gridRealInfo.SetRowHeight(row, 30);
    m_gridRealInfo.SetItemBkColour(row, -1, colors->GetColor(97));
    m_gridRealInfo.SetItemFgColour(row, -1, colors->GetColor(98));
    LOGFONT lf{};
    lf.lfHeight = 14;
    // The 14-high font stands in only when no skin resources are loaded.
    if (SkinResources* s = GetSkinResources()) lf = s->lfNormal;
    m_gridRealInfo.SetItemFont(row, -1, &lf);
    m_gridRealInfo.SetItemFormat(row, 2, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    // The list keeps the newest lines only; the oldest drop off the bottom.
    while (m_gridRealInfo.GetRowCount() - 1 > kMaxRealInfoRows) m_gridRealInfo.DeleteRow(m_gridRealInfo.GetRowCount() - 1);
    m_gridRealInfo.AutoSizeColumns(0, 20);
    // Posted, not sent, so the scroll to the top runs after this method has finished with the
    // grid.
    if (m_gridRealInfo.GetSafeHwnd()) m_gridRealInfo.PostMessage(WM_VSCROLL, SB_TOP, 0);
    m_gridRealInfo.Invalidate();
    CGridSkinAdapter a(m_gridRealInfo);
    ApplyStripedSkinGridColors(&a, FALSE);
    m_strLastEventTime = time;
    m_strLastEvent.Format(u"  %s", text);
}
