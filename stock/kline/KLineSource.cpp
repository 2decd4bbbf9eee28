// The chart's period table and its road to the market data stores.
#include "kline/KLineTypes.h"

#include "core/Log.h"
#include "formula/FormulaRecord.h"
#include "marketdata/Data.h"
#include "marketdata/HistoryRequests.h"
#include "marketdata/MarketData.h"

// Answers the chart's questions about period codes and formula flags, and adapts the process's
// data stores to the chart's source interface. The store adapter keeps no state of its own: bars,
// formulas, marks, quotes and dictionary items are fetched through CData::GetInstance() at the
// time of the call, while request ids and cancels go to the history request functions. Charts
// reach it through the one shared object that GetStoreChartSource hands out.
uint32_t KLineSecondsPerBar(int period, int n)
{
    // The chart's estimate counts a month as four weeks.
    if (period == KP_MONTH) return 2419200u;
    return GetPeriodSeconds(period, n);
}

bool IsDailyKLinePeriod(int period)
{
    return period == KP_DAY || period == KP_WEEK || period == KP_MONTH || period == KP_YEAR || period == KP_NDAY;
}

// A year counts as daily for IsDailyKLinePeriod but has its own layout here, so neither function
// can stand in for the other. A new period code must be added to both, or it yields false there
// and -1 here.
int KLineDateLayout(int period)
{
    switch (period) {
    case KP_MIN1:
    case KP_MIN3:
    case KP_MIN5:
    case KP_MIN15:
    case KP_MIN30:
    case KP_HOUR:
    case KP_HOUR2:
    case KP_HOUR4:
    case KP_NMIN:
    case KP_NHOUR: return 0;
    case KP_DAY:
    case KP_WEEK:
    case KP_MONTH:
    case KP_NDAY: return 1;
    case KP_YEAR: return 2;
    default: return -1;
    }
}

int KLinePeriodIndex(int period) { return FormulaPeriodSlot(period); }

bool tagChartIndicator::IsWholeSeries() const
{
    // The second bound keeps a line count above kMaxLines from reading past the array. With no
    // lines the answer is false.
    for (int i = 0; i < result.lineCount && i < tagPaneIndicator::kMaxLines; ++i)
        if (result.lines[i].series.mark2 != 0) return true;
    return false;
}

tagChartDatePanel& GetChartDatePanel()
{
    static tagChartDatePanel panel;
    // Returned by reference, so a change made by one caller is seen by the others.
    return panel;
}

bool IsIndicatorFormula(const CFormularContent* f) { return f && f->m_block.commonFlag != 0; }

bool IsMainChartFormula(const CFormularContent* f) { return f && f->m_block.mainChart != 0; }

namespace {

class CStoreChartSource : public IKLineChartSource
{
public:
    bool GetBars(DWORD codeId, int period, uint32_t position, int count, tagKLineBarSet& set,
                 tagKLineRequestIds* ids, bool newRequest, int multiple, int keepNewest, bool approximate) override
    {
        return CData::GetInstance()->m_kline.GetOneKLine(codeId, period, position, count, set, ids, newRequest,
                                                         multiple, keepNewest, approximate);
    }
    bool ComputeFormula(const CString& name, const tagKLineBar* bars, int period, int firstIndex, int endIndex,
                        int startValue, tagPaneIndicator& out) override
    {
        return CData::GetInstance()->m_kline.ComputeFormula(name, bars, period, firstIndex, endIndex, startValue,
                                                            out);
    }
    CFormularContent* FindFormula(const CString& name) override
    {
        return CData::GetInstance()->m_kline.FindFormula(name);
    }
    // The period is ignored: a product gets the same marks whatever the chart's period.
    bool GetMarkedBarTimes(DWORD codeId, int, std::vector<uint32_t>& times) override
    {
        return CData::GetInstance()->m_kline.GetBarMarks(codeId, times);
    }
    std::vector<CFormularContent*> GetFormulaList() override { return CData::GetInstance()->m_kline.GetFormulaList(); }
    CFormularContent* GetFirstSubChartFormula() override
    {
        return CData::GetInstance()->m_kline.GetFirstSubChartFormula();
    }
    bool GetQuote(DWORD codeId, tagQuote& quote) override
    {
        return CData::GetInstance()->m_marketData.GetOneMarket(codeId, quote, nullptr, false);
    }
    bool GetDictItem(DWORD codeId, tagDictItem& item) override
    {
        return CData::GetInstance()->m_dict.GetItem(codeId, item);
    }
    void CancelRequest(DWORD classKey, DWORD codeId, int32_t reqId) override
    {
        IHistoryRequestSink* sink = GetHistoryRequestSink();
        // Id 0 means there is nothing to cancel; this return comes before the log, so the log
        // names only cancels that are handed to the sink.
        if (reqId == 0 || !sink->IsAvailable()) return;
        WriteLog(3, u"REQ Cancel, ID:%d, CodeID:%d.", reqId, int(codeId));
        tagKCancelRequest cancel{int32_t(classKey), int32_t(codeId), reqId};
        sink->Cancel(cancel);
    }
    // The leading :: picks the global function; without it the method would call itself without
    // end.
    int32_t NextRequestId() override { return ::NextRequestId(); }
};

} // namespace

IKLineChartSource* GetStoreChartSource()
{
    static CStoreChartSource source;
    // The caller borrows the pointer and must not delete it.
    return &source;
}
