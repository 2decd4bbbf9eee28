// The bar store's formula list and the indicator computation over bars.
#include "marketdata/FormulaList.h"
#include "marketdata/KLineData.h"

#include "core/LangPublic.h"
#include "formula/FormulaCompute.h"
#include "formula/FormulaLibrary.h"
#include "formula/FormulaRecord.h"

#include <algorithm>
#include <cfloat>

namespace {

// The formula library loads into and saves from the store's two lists.
class CKLineFormulaStore : public IFormulaStore
{
public:
    explicit CKLineFormulaStore(CKLineData& store) : m_store(store) {}
    std::vector<CFormularContent*> GetFormulas() const override { return m_store.GetFormulaList(); }
    void ReplaceFormula(std::unique_ptr<CFormularContent> record) override
    {
        m_store.ReplaceFormula(std::move(record));
    }
    void ReplaceLoadedFormula(std::unique_ptr<CFormularContent> record) override
    {
        m_store.ReplaceLoadedCopy(std::move(record));
    }

private:
    CKLineData& m_store;
};

template <class List>
void ReplaceByName(List& list, std::unique_ptr<CFormularContent> f)
{
    if (!f) return;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->m_name == f->m_name) {
            list.erase(it);
            break;
        }
    }
    list.push_back(std::move(f));
}

} // namespace

bool CKLineData::Init()
{
    {
        CKLineFormulaStore store(*this);
        SerializeFormularLibrary(1, store);
    }
    const int language = CLangPublic::GetInstance()->m_nLangType;
    ApplyFormulaLanguage(language >= 0 && language <= 2 ? language : 0);
    return true;
}

void CKLineData::ApplyFormulaLanguage(int language)
{
    SetFormulaLanguage(language);
    CKLineFormulaStore store(*this);
    ApplyLanguageToFormulas(store);
}

void CKLineData::Clear()
{
    {
        CKLineFormulaStore store(*this);
        SerializeFormularLibrary(0, store);
    }
    CMyAutoLock guard(&m_lock);
    m_cache.Clear();
    m_formulas.clear();
}

CFormularContent* CKLineData::FindFormula(const CString& name)
{
    CMyAutoLock guard(&m_lock);
    for (auto& f : m_formulas)
        if (f->m_name == name) return f.get();
    return nullptr;
}

void CKLineData::ReplaceFormula(std::unique_ptr<CFormularContent> formula)
{
    CMyAutoLock guard(&m_lock);
    ReplaceByName(m_formulas, std::move(formula));
}

void CKLineData::ReplaceLoadedCopy(std::unique_ptr<CFormularContent> formula)
{
    CMyAutoLock guard(&m_lock);
    ReplaceByName(m_loadedCopies, std::move(formula));
}

bool CKLineData::RemoveFormula(const CFormularContent* formula)
{
    if (!formula) return false;
    const CString name = formula->m_name; // the argument may be the record removed
    CMyAutoLock guard(&m_lock);
    for (auto it = m_formulas.begin(); it != m_formulas.end(); ++it) {
        if ((*it)->m_name == name) {
            m_formulas.erase(it);
            return true;
        }
    }
    return false;
}

bool CKLineData::IsFormulaNameTaken(const CString& name, const CFormularContent* formula)
{
    CMyAutoLock guard(&m_lock);
    if (formula && formula->m_name == name) return false;
    for (auto& f : m_formulas)
        if (f->m_name == name) return true;
    return false;
}

CFormularContent* CKLineData::GetFirstSubChartFormula()
{
    CMyAutoLock guard(&m_lock);
    for (auto& f : m_formulas)
        if (f->m_block.commonFlag != 0 && f->m_block.mainChart == 0) return f.get();
    return nullptr;
}

bool CKLineData::SearchFormulas(const CString& text,
                                std::map<CString, std::unique_ptr<std::pair<CString, CString>>>& out)
{
    CMyAutoLock guard(&m_lock);
    for (auto& f : m_formulas) {
        if (out.size() >= kMaxSearchResults) break;
        if (f->m_name.Find(text.GetString()) < 0) continue;
        out[f->m_name] = std::make_unique<std::pair<CString, CString>>(f->m_name, f->m_description);
    }
    return true;
}

std::vector<CFormularContent*> CKLineData::GetFormulaList()
{
    CMyAutoLock guard(&m_lock);
    std::vector<CFormularContent*> out;
    for (auto& f : m_formulas) out.push_back(f.get());
    return out;
}

std::vector<CFormularContent*> CKLineData::GetLoadedCopies()
{
    CMyAutoLock guard(&m_lock);
    std::vector<CFormularContent*> out;
    for (auto& f : m_loadedCopies) out.push_back(f.get());
    return out;
}

namespace {

// The engine's lines into the result: values from index `from` on (those
// before it are the kept ones of an earlier run over the same range), the
// ranges and the drawing attributes. False when a line is missing.
// prefix (when given) keeps each line's lowest and highest value before its
// last one, so that a rerun of the newest bar alone need not scan the line.
bool FillResult(CFormularCompute& engine, int firstIndex, int endIndex, int from, tagPaneIndicator& result,
                std::vector<std::pair<double, double>>* prefix = nullptr)
{
    const int lines = std::min<int>(engine.m_lineCount, tagPaneIndicator::kMaxLines);
    result.lineCount = lines;
    if (prefix && (from == 0 || prefix->size() != size_t(lines))) {
        prefix->assign(size_t(lines), {DBL_MAX, -DBL_MAX});
        from = 0;
    }
    for (int i = 0; i < lines; ++i) {
        tagIndicatorLine& line = result.lines[i];
        const bool fresh = line.capacity <= endIndex || line.values.empty();
        if (fresh) {
            line.values.assign(size_t(endIndex) + 1, 0.0);
            line.capacity = endIndex + 1;
            from = 0;
        } else if (from == 0) {
            std::fill(line.values.begin(), line.values.end(), 0.0);
        }
        line.series.line = line.values.data();
        CString reported;
        int index = i;
        if (from == 0) {
            if (engine.GetLine(index, line.series, reported) != 0) {
                line.series.b = -1;
                return false;
            }
        } else {
            // Only the values a rerun computed, over the range it kept.
            const ARRAY_BE& kept = engine.m_lines[i];
            if (!kept.line) {
                line.series.b = -1;
                return false;
            }
            reported = engine.m_lineNames[i];
            double* into = line.series.line;
            line.series.ShareFrom(kept);
            line.series.line = into;
            const int b = std::max(kept.b, from), e = std::min(kept.e, line.capacity - 1);
            if (b <= e) std::copy(kept.line + b, kept.line + e + 1, into + b);
        }
        if (line.series.b <= line.series.e) { // an empty line stays empty
            line.series.b = std::max(line.series.b, firstIndex);
            line.series.e = std::max(line.series.e, firstIndex);
        }
        if (line.name.IsEmpty()) line.name = reported;
        // The engine's end is the last bar written; the range is [b, e].
        const int b = line.series.b, e = std::min(line.series.e, line.capacity - 1);
        if (b <= e && b >= 0 && from > e && prefix) {
            // Nothing of this line changed: its range stands.
        } else if (b <= e && b >= 0 && prefix && from == e && from > b) {
            const std::pair<double, double>& before = (*prefix)[size_t(i)];
            line.minValue = std::min(before.first, line.values[size_t(e)]);
            line.maxValue = std::max(before.second, line.values[size_t(e)]);
        } else if (b <= e && b >= 0) {
            double lo = DBL_MAX, hi = -DBL_MAX;
            for (int k = b; k < e; ++k) {
                lo = std::min(lo, line.values[size_t(k)]);
                hi = std::max(hi, line.values[size_t(k)]);
            }
            if (prefix) (*prefix)[size_t(i)] = {lo, hi};
            line.minValue = std::min(lo, line.values[size_t(e)]);
            line.maxValue = std::max(hi, line.values[size_t(e)]);
        }
        line.style = engine.m_lineStyle[i];
        line.color = engine.m_lineColor[i];
        line.thick = engine.m_lineThick[i];
    }
    result.rangeFlag = 0;
    bool any = false;
    double lo = DBL_MAX, hi = -DBL_MAX;
    for (int i = 0; i < lines; ++i) {
        const tagIndicatorLine& line = result.lines[i];
        if (line.series.b > line.series.e) continue;
        lo = std::min(lo, line.minValue);
        hi = std::max(hi, line.maxValue);
        any = true;
    }
    if (any) {
        result.rangeFlag = 1;
        result.rangeMin = lo;
        result.rangeMax = hi;
    }
    return true;
}

std::vector<float> ParamValues(CFormularContent& f, int period)
{
    std::vector<float> values;
    const int count = std::clamp<int>(f.m_block.paramCount, 0, 8);
    for (int i = 0; i < count; ++i) values.push_back(f.GetParamValue(i, period));
    return values;
}

// What a compile takes from the formula besides its name: the text, the
// parameters' names and their values for the period.
struct tagCompileKey
{
    const CString& source;
    std::vector<CString> paramNames;
    std::vector<float> params;
    int period;
};

tagCompileKey CompileKeyOf(CFormularContent& f, int period)
{
    tagCompileKey key{f.m_source, {}, ParamValues(f, period), period};
    for (size_t i = 0; i < key.params.size(); ++i) {
        CString lower = f.m_paramNames[i];
        lower.MakeLower(); // as the compile adds them
        key.paramNames.push_back(lower);
    }
    return key;
}

// The run's compiled formula serves while it was compiled from that formula
// as it stands now, for the same kind of run (kept for a rerun or not).
bool KeptProgramFits(const tagFormulaRun& run, const CString& name, const tagCompileKey& key, bool forRerun)
{
    return run.engine && run.engine->m_keepForRerun == forRerun && run.name == name && run.source == key.source &&
           run.paramNames == key.paramNames && run.params == key.params && run.period == key.period;
}

void KeepProgram(tagFormulaRun& run, std::shared_ptr<CFormularCompute> engine, const CString& name,
                 const tagCompileKey& key)
{
    run.engine = std::move(engine);
    run.name = name;
    run.source = key.source;
    run.paramNames = key.paramNames;
    run.params = key.params;
    run.period = key.period;
}

} // namespace

// endIndex is the number of bars given (the bars [0, endIndex) are read).
bool CKLineData::ComputeFormula(const CString& name, const tagKLineBar* bars, int period, int firstIndex, int endIndex,
                                int startValue, tagPaneIndicator& result)
{
    if (!bars) return false;
    result.lineCount = 0;
    CFormularContent* formula = FindFormula(name);
    if (!formula || endIndex <= 0) return false;

    // Only a result that keeps its run keeps the compiled formula.
    tagFormulaRun* run = result.run.get();
    const tagCompileKey key = run ? CompileKeyOf(*formula, period) : tagCompileKey{formula->m_source, {}, {}, period};
    if (run && KeptProgramFits(*run, name, key, false)) {
        // A run that fails over these bars fails so after a fresh compile too.
        if (run->engine->RunAgain(startValue, endIndex - 1, bars) != 0) return false;
        return FillResult(*run->engine, firstIndex, endIndex, 0, result);
    }
    FormulaRequest req;
    req.lastBar = endIndex - 1;
    req.firstBar = startValue;
    req.bars = bars;
    req.record = formula;
    req.formulaName = name;
    req.period = period;
    req.flag = 0;
    CFormularCompute* raw = nullptr;
    const int rc = RunFormula(raw, req);
    std::shared_ptr<CFormularCompute> engine(raw);
    if (run) {
        ++run->compiles;
        run->engine.reset();
    }
    if (rc != 0 || !engine) return false;
    if (run) KeepProgram(*run, engine, name, key);
    return FillResult(*engine, firstIndex, endIndex, 0, result);
}

bool CKLineData::ComputeFormulaKept(const CString& name, int endIndex, int changedFrom, tagPaneIndicator& result)
{
    if (!result.run || endIndex <= 0 || size_t(endIndex) > result.run->bars.size()) {
        result.lineCount = 0;
        return false;
    }
    tagFormulaRun& run = *result.run;
    CFormularContent* formula = FindFormula(name);
    if (!formula) {
        run.engine.reset();
        result.lineCount = 0;
        return false;
    }
    const tagCompileKey key = CompileKeyOf(*formula, 0);
    const bool fits = KeptProgramFits(run, name, key, true);
    // The kept run serves while it ran this formula text with these
    // parameters over as many bars, and its lines are still in the result.
    if (fits && run.count == endIndex && changedFrom > 0 && result.lineCount == run.engine->m_lineCount) {
        const int rc = run.engine->Rerun(run.bars.data(), changedFrom);
        if (rc == 0 && FillResult(*run.engine, 0, endIndex, std::min(changedFrom, endIndex), result, &run.prefix)) {
            ++run.reruns;
            return true;
        }
    }
    // Else its compiled formula runs in full over the bars.
    if (fits && run.engine->RunAgain(0, endIndex - 1, run.bars.data()) == 0 &&
        FillResult(*run.engine, 0, endIndex, 0, result, &run.prefix)) {
        run.count = endIndex;
        return true;
    }
    run.engine.reset();
    result.lineCount = 0;
    FormulaRequest req;
    req.lastBar = endIndex - 1;
    req.firstBar = 0;
    req.bars = run.bars.data();
    req.record = formula;
    req.formulaName = name;
    req.period = 0;
    req.keepForRerun = true;
    CFormularCompute* raw = nullptr;
    const int rc = RunFormula(raw, req);
    std::shared_ptr<CFormularCompute> engine(raw);
    ++run.compiles;
    if (rc != 0 || !engine) return false;
    if (!FillResult(*engine, 0, endIndex, 0, result, &run.prefix)) return false;
    // Only a program whose values can be rerun is kept (its buffers stay).
    if (engine->CanRerun()) {
        KeepProgram(run, std::move(engine), name, key);
        run.count = endIndex;
    }
    return true;
}
