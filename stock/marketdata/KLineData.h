// The bar cache: per product and period the bars received from the history
// library, the last bar of four periods kept current from quotes, derived
// periods (15 and 30 minutes, week, month, year, custom multiples) built from
// base bars, windows of bars for the charts, the requests for what is missing,
// and the user's indicator formula list through which indicators are computed.
#pragma once

#include "win/CString.h"
#include "core/DataBase.h"
#include "core/KLineBar.h"
#include "core/SyncObject.h"
#include "marketdata/CodeCache.h"

#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

struct tagKQuoteRecord;
struct tagKKLineBatchHead;
struct tagPaneIndicator;
class CFormularContent;

// Period codes of bars (`KLinePeriod`).
enum KLinePeriod : int32_t
{
    KP_MIN5 = 1,
    KP_MIN15 = 2,
    KP_MIN30 = 3,
    KP_HOUR = 4,
    KP_DAY = 5,
    KP_WEEK = 6,
    KP_MONTH = 7,
    KP_YEAR = 8,
    KP_NDAY = 15,
    KP_NMIN = 16,
    KP_NHOUR = 17,
    KP_MIN1 = 35,
    KP_MIN3 = 36,
    KP_HOUR2 = 37,
    KP_HOUR4 = 38,
};

// The period table.
uint32_t GetPeriodSeconds(int period, int n = 0);
uint32_t AlignBarTime(uint32_t t, int period, int n = 0);
uint32_t CeilBarTime(uint32_t t, int period, int n = 0);
int GetBasePeriod(int period);
int GetBaseBarsPerBar(int period, int n = 0);
bool IsDerivedPeriod(int period);
// 36, 37 and 38 become 16 with 3, 17 with 2 and 17 with 4; others stay.
void MapPeriodAlias(int& period, int& n);
// The cache key of a period: the code, with N in the high 16 bits for a derived one.
uint32_t PeriodKey(int period, int n);

// Server-clock offset: quote-server time minus the computer's own UTC clock.
void SetServerTimeOffset(int32_t offset);
int32_t GetServerTimeOffset();
int GetMonthWithOffset(int64_t t);
int GetYearWithOffset(int64_t t);

// A freshly allocated bar: zero except the whole-number volume (-1).
tagKLineBar FreshBar();

// The caller's window of bars (one per chart).
struct tagKLineSeries
{
    std::vector<tagKLineBar> buffer;
    int32_t nCapacity = 0;
    uint32_t nFirstTime = 0;
    int32_t nWindowCount = 0;
    int32_t nTotal = 0;
    int32_t nWindowStart = 0;
    int32_t nFirstValid = 0;
    uint8_t bAtNewest = 0;
    float fHigh = 0;
    float fLow = 0;
    float fMaxVolume = 0;
    float fMaxAmount = 0;
    CString strName2;
    CString strSymbol;
    DWORD nClassKey = 0;

    tagKLineBar* Bars() { return buffer.data(); }
};

struct tagKLineRequestIds
{
    int32_t nReqId = 0; // the outstanding request, 0 when none
    int32_t nValue = 0;
    int32_t nNextId = 0; // the id for the new request
};

struct tagKLinePeriodCache
{
    std::map<uint32_t, tagKLineBar> bars;
    uint32_t nNewestReceived = 0;
    uint32_t nFirstCovered = 0;
    uint32_t nLastCovered = 0;
};

struct tagKLineCodeCache
{
    std::map<uint32_t, std::unique_ptr<tagKLinePeriodCache>> periods;
    uint32_t nAccess = 0;
};

class CKLineData : public CDataBase
{
public:
    static constexpr size_t kMaxCachedCodes = 100;
    static constexpr int kMaxIndicatorLines = 64;
    static constexpr size_t kMaxSearchResults = 50;

    CKLineData();
    ~CKLineData() override;

    bool Init() override;
    void Clear() override;

    // A read that asks (without the align flag) posts code 34 to each observer
    // with its own record `new int32_t[3]` (code id, position, +1 forward or
    // -1 backward); the receiver frees it with delete[].
    bool GetOneKLine(DWORD codeId, int period, uint32_t position, int count, tagKLineSeries& series,
                     tagKLineRequestIds* ids, bool ask, int n = 0, int noRefresh = 0, bool align = false);
    bool SaveKLine(DWORD codeId, int period, const tagKKLineBatchHead* batch);
    bool MergeQuote(DWORD codeId, const tagKQuoteRecord* rec);
    void ClearData(DWORD codeId, int period, int n = 0);
    int CountBarsBetween(DWORD codeId, int period, uint32_t a, uint32_t b, int n = 0);
    uint32_t GetBarTimeByOffset(DWORD codeId, int period, uint32_t t, int offset, int n = 0);
    bool GetBarMarks(DWORD codeId, std::vector<uint32_t>& out);
    void SetBarMarks(DWORD codeId, const std::set<uint32_t>& marks);

    void RequestBars(DWORD classKey, DWORD codeId, int period, uint32_t position, int count, tagKLineRequestIds* ids,
                     int n, uint32_t newestTime);
    void AddBarFromQuote(tagKLinePeriodCache& entry, const tagKQuoteRecord* rec, uint32_t barTime);
    void UpdateBarFromQuote(tagKLineBar* bar, const tagKQuoteRecord* rec);
    bool BuildDerivedBars(DWORD codeId, int period, uint32_t key, int n);
    void DropPeriod(DWORD codeId, uint32_t key);
    void ResetDerivedRanges(DWORD codeId);

    // Copies of a period's cached bars, oldest first (tests, tools).
    std::vector<tagKLineBar> GetCachedBars(DWORD codeId, int period, int n = 0);
    size_t GetCachedCodeCount();
    bool HasCode(DWORD codeId);
    const int32_t* GetMergePeriods() const { return m_mergePeriods; }

    // ---- formula list and indicator computation ----
    // The formula over bars [startValue, endIndex), its lines from
    // firstIndex on. A result that carries a run (result.run) keeps the
    // compiled formula there, and the next computation over any bars runs it
    // again without compiling while the formula text, its parameters and the
    // period are those it was compiled with.
    bool ComputeFormula(const CString& name, const tagKLineBar* bars, int period, int firstIndex, int endIndex,
                        int startValue, tagPaneIndicator& result);
    // ComputeFormula over result.run's bars [0, endIndex), keeping the run
    // there: when the formula, its parameters and the bar count are those of
    // the kept run and only the bars from changedFrom on differ (the newest
    // minute of a time-sharing chart), only the values from there on are
    // computed again, and they equal a full run's. Any other case, and a
    // formula whose earlier values could depend on later bars, runs in full
    // (without compiling again while the formula and parameters stay).
    bool ComputeFormulaKept(const CString& name, int endIndex, int changedFrom, tagPaneIndicator& result);
    CFormularContent* FindFormula(const CString& name);
    void ReplaceFormula(std::unique_ptr<CFormularContent> formula);
    void ReplaceLoadedCopy(std::unique_ptr<CFormularContent> formula);
    bool RemoveFormula(const CFormularContent* formula);
    bool IsFormulaNameTaken(const CString& name, const CFormularContent* formula);
    CFormularContent* GetFirstSubChartFormula();
    bool SearchFormulas(const CString& text, std::map<CString, std::unique_ptr<std::pair<CString, CString>>>& out);
    std::vector<CFormularContent*> GetFormulaList();
    // The formulas' categories, descriptions and explanations in a language
    // (0 simplified, 1 traditional Chinese, 2 English): at load and at every
    // change of the interface's language.
    void ApplyFormulaLanguage(int language);
    std::vector<CFormularContent*> GetLoadedCopies();

    CMyCriticalSection m_lock;

private:
    tagKLineCodeCache* FindCode(DWORD codeId);
    tagKLinePeriodCache* FindPeriod(DWORD codeId, uint32_t key);
    void MergeMinute(DWORD codeId, tagKLinePeriodCache& e, const tagKQuoteRecord* rec, uint32_t t);
    void MergeFiveMinutes(DWORD codeId, tagKLinePeriodCache& e, const tagKQuoteRecord* rec, uint32_t t);
    void MergeDay(DWORD codeId, tagKLinePeriodCache& e, const tagKQuoteRecord* rec, uint32_t t);
    void MergeHour(tagKLinePeriodCache& e, const tagKQuoteRecord* rec, uint32_t t);
    bool SessionCloseRule(DWORD codeId, tagKLinePeriodCache& e, const tagKQuoteRecord* rec, uint32_t t,
                          uint32_t lastMinute);

    CCodeCache<tagKLineCodeCache> m_cache{kMaxCachedCodes};
    std::map<DWORD, std::set<uint32_t>> m_marks;
    int32_t m_mergePeriods[4] = {KP_MIN1, KP_MIN5, KP_DAY, KP_HOUR};
    std::list<std::unique_ptr<CFormularContent>> m_formulas;
    std::list<std::unique_ptr<CFormularContent>> m_loadedCopies;
};

// The amount a quote carries for its market group (kind 1 the current amount,
// kinds 2 and 3 their group amount fields, other kinds none).
float QuoteGroupAmount(const tagKQuoteRecord& rec);
