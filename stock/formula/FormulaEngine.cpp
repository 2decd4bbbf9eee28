// The compute object's life cycle, operand fetch, assignment and the run.
#include "formula/FormulaCompute.h"
#include "formula/FormulaState.h"
#include "formula/FormulaIds.h"
#include "formula/FormulaInternal.h"
#include "formula/FormulaRecord.h"
#include "formula/FormulaText.h"
#include "core/KLineBar.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

using namespace FormulaId;

namespace {

// Expands to the state object's field at each use, so the setter below can assign through it and
// readers get the value held at that moment. A macro ignores the enclosing anonymous namespace.
#define g_timeZone (FormulaState().nTimeZone)

} // namespace

namespace {

// Value buffers outlive compute objects in a per-thread pool: a chart
// recomputes its indicators over the same bars again and again, and fresh
// memory for every run would cost a page fault per 4 KB.
struct BufferPool
{
    struct Entry
    {
        // Length in doubles, not bytes; it has to be the length the buffer was allocated with,
        // because matching and the byte total both rest on it.
        size_t count;
        double* values;
    };
    // Ordered by release, oldest first: PoolRelease evicts from the front and PoolAcquire searches
    // from the back.
    std::vector<Entry> free;
    // Size of the buffers waiting in the free list; those lent out to compute objects are not
    // counted.
    size_t bytes = 0;
    ~BufferPool()
    {
        for (const Entry& e : free) std::free(e.values);
    }
};

// 256 MiB, which is room for 33,554,432 waiting doubles per thread.
constexpr size_t kPoolLimitBytes = size_t(256) << 20;

// One pool per thread means no locking. A buffer released on another thread simply joins that
// thread's pool.
BufferPool& Pool()
{
    thread_local BufferPool pool;
    return pool;
}

// Reuses only a buffer of exactly this length, the most recently released first. A reused buffer
// still holds its former values; only a fresh one starts at zero.
double* PoolAcquire(size_t count)
{
    BufferPool& pool = Pool();
    for (size_t i = pool.free.size(); i-- > 0;) {
        if (pool.free[i].count == count) {
            double* p = pool.free[i].values;
            pool.free.erase(pool.free.begin() + static_cast<long>(i));
            pool.bytes -= count * sizeof(double);
            return p;
        }
    }
    // Zeroed, so that a value outside a series' range is never uninitialised memory.
    double* p = static_cast<double*>(std::calloc(count, sizeof(double)));
    if (!p) throw std::bad_alloc();
    return p;
}

// The count must be the one given to PoolAcquire. Oldest entries are evicted until the new one
// fits, so a buffer that alone exceeds the limit empties the pool and is then freed itself.
void PoolRelease(double* p, size_t count)
{
    BufferPool& pool = Pool();
    const size_t size = count * sizeof(double);
    while (!pool.free.empty() && pool.bytes + size > kPoolLimitBytes) {
        std::free(pool.free.front().values);
        pool.bytes -= pool.free.front().count * sizeof(double);
        pool.free.erase(pool.free.begin());
    }
    if (size > kPoolLimitBytes) {
        std::free(p);
        return;
    }
    pool.free.push_back({count, p});
    pool.bytes += size;
}

} // namespace

void SetFormulaTimeZone(int hours) { g_timeZone = hours; }

int GetFormulaTimeZone() { return g_timeZone; }

// Shifts the time by the zone and breaks it down as UTC, so the machine's own time zone plays no
// part. Bar time 0 in zone 8 gives 1970-01-01 08:00:00, weekday 4 (Sunday is 0). A zone outside
// -15 to 15 returns false and leaves parts untouched.
bool BarTimeToParts(uint32_t barTime, FormulaTimeParts& parts)
{
    const int zone = g_timeZone;
    if (zone < -15 || zone > 15) return false;
    // Widened to 64 bits before adding, so a negative zone cannot wrap an unsigned time: bar time
    // 0 in zone -5 gives -18000, which is 19:00 on the day before.
    const time_t t = static_cast<time_t>(static_cast<int64_t>(barTime) + static_cast<int64_t>(zone) * 3600);
    struct tm tmv
    {};
    if (!gmtime_r(&t, &tmv)) return false;
    parts.second = tmv.tm_sec;
    parts.minute = tmv.tm_min;
    parts.hour = tmv.tm_hour;
    parts.day = tmv.tm_mday;
    // The C library counts months from 0 and years from 1900. The day of the year is passed on as
    // it comes, so January 1 is 0.
    parts.month = tmv.tm_mon + 1;
    parts.year = tmv.tm_year + 1900;
    parts.weekday = tmv.tm_wday;
    parts.yearDay = tmv.tm_yday;
    parts.isDst = 0;
    return true;
}

// Returns -1 for a series with no values or a negative start. A series whose whole values are all
// -1 gives the same number.
int MaxWholeValue(const ARRAY_BE& s)
{
    if (s.b < 0 || s.e < s.b || !s.line) return -1;
    int best = Whole(s.line[s.b]);
    for (int i = s.b + 1; i <= s.e; ++i) best = std::max(best, Whole(s.line[i]));
    // A maximum that is not positive is returned only when the first value already equals it.
    // Whole values -3, -1 have the maximum -1, which differs from the first, so the result is 1;
    // -3, -3 gives -3.
    if (best != Whole(s.line[s.b]) && best <= 0) return 1;
    return best;
}

// A last bar of 0 makes this a run over one bar. The text is taken as it stands, while the other
// constructor lower-cases its source.
CFormularComputeParent::CFormularComputeParent(const CString& text, const tagKLineBar* bars)
{
    InitCompute(0, 0, bars, text);
}

// InitCompute resets the record, name, owner and period, so they are stored only after it returns.
// A null record means an empty source text.
CFormularComputeParent::CFormularComputeParent(int first, int last, const tagKLineBar* bars, CFormularContent* record,
                                               const CString& formulaName, void* aux, FormulaOwner* owner, int period)
{
    CString source;
    if (record) source = record->m_source;
    source.MakeLower();
    InitCompute(first, last, bars, source);
    // With no bars the owner decides the length and the last argument is ignored; with no owner
    // either, the run has no bars.
    if (!bars) {
        m_firstBar = 0;
        m_barCount = owner ? owner->GetCount() : 0;
    }
    m_record = record;
    m_formulaName = formulaName;
    m_owner = owner;
    m_period = period;
    m_aux = aux;
}

// Slots, lines, variables and caches only point into m_buffers, so this one list releases
// everything. All its entries were taken at the current bar count, which therefore must not change
// while the list holds buffers.
CFormularComputeParent::~CFormularComputeParent()
{
    if (m_ownsOwner == 1) delete m_owner;
    const size_t n = static_cast<size_t>(std::max(m_barCount, 1));
    for (double* b : m_buffers) PoolRelease(b, n);
}

int CFormularComputeParent::ComputeExtended(ExtCallRecord*, int) { return 0; }

// The last argument is an inclusive index: 9 gives 10 bars, and a negative value gives none.
void CFormularComputeParent::InitCompute(int first, int last, const tagKLineBar* bars, const CString& text)
{
    m_usesDeploy = 0;
    m_referenceBar = 0;
    m_errorText = CString(u' ', 1);
    m_errorCode = 0;
    m_colorRecords.clear();
    m_colorOffset = 0;
    for (int i = 0; i < kMaxLines; ++i) {
        m_lineStyle[i] = 0;
        m_lineColor[i] = -1;
        m_lineThick[i] = 1;
    }
    m_quotedCount = m_floatCount = m_intCount = m_varCount = m_lineCount = 0;
    m_slotCount = m_paramCount = m_textCount = m_colorCount = 0;
    m_bars = bars;
    // Comments: every "{" ... "}" becomes blanks; an unclosed "{" stays.
    std::u16string s = text.str();
    // Blanking keeps the text's length, so later characters keep their positions: "a{b}c" becomes
    // "a", three blanks, "c". Comments do not nest, because the first "}" closes: "{a{b}c}" leaves
    // "c}".
    size_t from = 0;
    for (;;) {
        const size_t open = s.find(u'{', from);
        if (open == std::u16string::npos) break;
        const size_t close = s.find(u'}', open + 1);
        if (close == std::u16string::npos) break;
        std::fill(s.begin() + static_cast<long>(open), s.begin() + static_cast<long>(close) + 1, u' ');
        from = close + 1;
    }
    m_source = CString(std::move(s));
    m_ran = 0;
    // A first bar below 0 or beyond the last is kept within the bars.
    m_barCount = last < 0 ? 0 : last + 1;
    m_firstBar = std::clamp(first, 0, std::max(m_barCount - 1, 0));
    BuildKeywordTables();
    m_formulaName.Empty();
    m_owner = nullptr;
    m_period = -1;
    m_ownsOwner = 0;
    m_record = nullptr;
}

// Sets number and text together so that they agree. It does not touch m_errorPos, the field by
// which Run decides whether compiling failed.
void CFormularComputeParent::SetError(int textNumber)
{
    m_errorCode = textNumber;
    m_errorText = FormulaText(textNumber);
}

// A replay hands out the first run's buffers in the same order, with their old values still in
// them. Otherwise a buffer freed by this object is reused, and only then is the pool asked. Every
// buffer has the same length, so any free one fits, but its contents may be old.
double* CFormularComputeParent::AllocBuffer()
{
    if (m_replaying) {
        if (m_replayAt < m_buffers.size()) return m_buffers[m_replayAt++];
        m_rerunBroken = true; // more buffers than the first run took
    }
    if (!m_keepForRerun && !m_freeBuffers.empty()) {
        double* b = m_freeBuffers.back();
        m_freeBuffers.pop_back();
        return b;
    }
    const size_t n = static_cast<size_t>(std::max(m_barCount, 1));
    // Room in the list is made before the buffer is taken, so push_back cannot throw and lose a
    // buffer that nothing owns yet.
    m_buffers.reserve(m_buffers.size() + 1);
    double* b = PoolAcquire(n);
    m_buffers.push_back(b);
    return b;
}

// Puts the buffer on this object's own free list, not in the pool; m_buffers still owns it until
// the object ends or runs again.
void CFormularComputeParent::FreeBuffer(double* buffer)
{
    // A kept run's buffers hold each step's values for a rerun.
    if (buffer && !m_keepForRerun) m_freeBuffers.push_back(buffer);
}

// A parameter becomes a float constant whose id is entered under its name. It has to be added
// before Run, which compiles the text. When the parameter list is full, the answer is kParamNoRoom
// even for a name already in use.
int CFormularComputeParent::AddParameter(const CString& name, float value)
{
    if (m_paramCount >= kMaxParams) return kParamNoRoom;
    int id = 0;
    if (LookupWord(name.str(), id)) return kParamNameTaken;
    if (m_floatCount >= kMaxFloatConsts) return kParamNoRoom;
    m_names[name.str()] = kFloatFirst + m_floatCount;
    m_floatConsts[m_floatCount++] = value;
    m_paramNames[m_paramCount++] = name;
    return kParamAdded;
}

// Output lines are numbered from 0. An index outside them leaves out and name untouched.
int CFormularComputeParent::GetLine(int& index, ARRAY_BE& out, CString& name)
{
    if (index < 0 || index >= m_lineCount) return kNoSuchLine;
    const ARRAY_BE& l = m_lines[index];
    out.b = l.b;
    out.e = l.e;
    name = m_lineNames[index];
    out = l;
    return 0;
}

// An end before the start is how an empty range is written throughout; 0 to -1 has length 0.
void CFormularComputeParent::FillEmpty(ARRAY_BE& s)
{
    s.b = 0;
    s.e = -1;
}

// One buffer per distinct constant is shared by all its readers in a run, so nobody may write to
// it or free it.
const double* CFormularComputeParent::ConstBuffer(double value)
{
    // The key is the bit pattern, not the number: 0.0 and -0.0 get separate buffers, and a NaN,
    // which never compares equal to itself, still finds its entry.
    uint64_t key;
    std::memcpy(&key, &value, sizeof key);
    auto it = m_constCache.find(key);
    if (it != m_constCache.end()) return it->second;
    double* buf = AllocBuffer();
    const int from = std::max(m_firstBar, m_resumeFrom);
    // The upper bound is never below the start, so a run without bars fills nothing.
    std::fill(buf + from, buf + std::max(m_barCount, from), value);
    m_constCache.emplace(key, buf);
    return buf;
}

// The values of a bar data word, made once per run. Null (with an empty
// range) for words this system has no data for.
const double* CFormularComputeParent::DataWord(int id, int& b, int& e)
{
    auto it = m_wordCache.find(id);
    if (it != m_wordCache.end()) {
        b = it->second.b;
        e = it->second.e;
        return it->second.values;
    }
    b = m_firstBar;
    e = m_barCount - 1;
    double* out = nullptr;
    const tagKLineBar* bars = m_bars;
    // A rerun keeps the values before its first changed bar.
    const int first = std::max(b, m_resumeFrom);
    // The buffer is taken only when a word really has data, so out stays null for the others.
    auto fill = [&](auto f) {
        out = AllocBuffer();
        for (int i = first; i <= e; ++i) out[i] = f(bars[i]);
    };
    const bool haveBars = bars != nullptr && m_barCount > 0;
    switch (id) {
    case kOpen:
    case kClose:
    case kHigh:
    case kLow:
    case kAmount:
    case kVolume:
        if (haveBars) out = BarFieldWords(id);
        break;
    case kIsUp:
        if (haveBars) fill([](const tagKLineBar& k) { return k.close > k.open ? 1.0 : 0.0; });
        break;
    case kIsDown:
        if (haveBars) fill([](const tagKLineBar& k) { return k.open > k.close ? 1.0 : 0.0; });
        break;
    case kIsEqual:
        if (haveBars) fill([](const tagKLineBar& k) { return k.open == k.close ? 1.0 : 0.0; });
        break;
    case kWeekday:
    case kDay:
    case kMonth:
    case kYear:
    case kHour:
    case kMinute:
    case kTime:
    case kDate: {
        FormulaTimeParts probe{};
        // Converting time 0 tests the zone before a buffer is taken. The same zone check applies
        // to every bar, so the loop does not look at the result again.
        if (!haveBars || !BarTimeToParts(0, probe)) break;
        out = AllocBuffer();
        for (int i = first; i <= e; ++i) {
            FormulaTimeParts t{};
            BarTimeToParts(bars[i].time, t);
            double v = 0;
            switch (id) {
            case kWeekday: v = t.weekday; break;
            case kDay: v = t.day; break;
            case kMonth: v = t.month; break;
            case kYear: v = t.year; break;
            case kHour: v = t.hour; break;
            case kMinute: v = t.minute; break;
            // Hours, minutes and seconds as decimal digits: 09:30:05 becomes 93005.
            case kTime: v = t.hour * 10000 + t.minute * 100 + t.second; break;
            default: {
                // Years from 2000 carry a leading 1, so dates stay in order across the century:
                // 2024-03-15 gives 1240315, while 1999-12-31 gives 1991231 less 1000000, that is
                // 991231.
                int d = ((t.year % 100) * 100 + t.month + 10000) * 100 + t.day;
                if (t.year < 2000) d -= 1000000;
                v = d;
            }
            }
            out[i] = v;
        }
        break;
    }
    case kIndexOpen:
    case kIndexClose:
    case kIndexHigh:
    case kIndexLow:
    case kIndexVolume:
    case kIndexAmount:
    case kIndexDecline:
    case kIndexAdvance:
        // The index bars are zero records, made when the run has a period.
        if (m_period != -1) {
            out = AllocBuffer();
            std::fill(out + first, out + e + 1, 0.0);
        }
        break;
    default:
        // "capital", "buyvol", "sellvol", "isbuyorder", the active volumes and
        // "advance"/"decline": the bars carry no such data.
        break;
    }
    if (!out || e < b) {
        b = 0;
        e = -1;
        out = nullptr;
    }
    // A word without data is cached too, as null with an empty range, so later reads in the run
    // return at once.
    m_wordCache.emplace(id, CachedWord{out, b, e});
    return out;
}

// The bar fields that the program reads (open, close, high, low, amount,
// volume) are made together when the first is asked for, a block of bars at
// a time: a long chart's bars then come from memory once, not once a word.
double* CFormularComputeParent::BarFieldWords(int id)
{
    auto isField = [](int w) {
        return w == kOpen || w == kClose || w == kHigh || w == kLow || w == kAmount || w == kVolume;
    };
    struct Word
    {
        int id;
        double* values;
    };
    Word words[6];
    int count = 0;
    // The requested word always has place 0. Its buffer is returned and DataWord caches it; the
    // other places are cached here.
    words[count++] = {id, AllocBuffer()};
    for (const int w : m_program) {
        // Words already cached are skipped, as are repeats, so the six fields fit the array. Going
        // through the program in order also takes the buffers in the same order on a replay.
        if (!isField(w) || m_wordCache.count(w)) continue;
        bool listed = false;
        for (int k = 0; k < count; ++k) listed |= words[k].id == w;
        if (!listed) words[count++] = {w, AllocBuffer()};
    }
    const tagKLineBar* bars = m_bars;
    constexpr int kBlock = 512;
    // For 1200 bars from 0 the blocks are 0 to 511, 512 to 1023 and 1024 to 1199. A rerun starts
    // at its first changed bar and leaves earlier values alone.
    for (int from = std::max(m_firstBar, m_resumeFrom); from < m_barCount; from += kBlock) {
        const int to = std::min(from + kBlock, m_barCount);
        for (int k = 0; k < count; ++k) {
            double* out = words[k].values;
            switch (words[k].id) {
            case kOpen: for (int i = from; i < to; ++i) out[i] = bars[i].open; break;
            case kClose: for (int i = from; i < to; ++i) out[i] = bars[i].close; break;
            case kHigh: for (int i = from; i < to; ++i) out[i] = bars[i].high; break;
            case kLow: for (int i = from; i < to; ++i) out[i] = bars[i].low; break;
            case kAmount: for (int i = from; i < to; ++i) out[i] = bars[i].amount; break;
            default: for (int i = from; i < to; ++i) out[i] = bars[i].volume; break;
            }
        }
    }
    // Starts at 1 because DataWord enters place 0 itself; emplace would not replace an entry made
    // here.
    for (int k = 1; k < count; ++k) m_wordCache.emplace(words[k].id, CachedWord{words[k].values, m_firstBar, m_barCount - 1});
    return words[0].values;
}

// Turns an operand id into a series. Only a slot hands over its buffer, recorded in own; names,
// kept results, data words and constants are borrowed and must not be written through. Each
// fetched Temp goes to ReleaseTemp when done.
void CFormularComputeParent::FetchTemp(int id, Temp& t)
{
    t.s.ResetParts();
    t.s.line = nullptr;
    t.own = nullptr;
    t.isConst = false;
    t.s.b = m_firstBar;
    t.s.e = m_barCount - 1;
    // Constants get their values only when an operation reads them as a
    // series (Materialize); as lengths they are read as the number.
    auto constant = [&](double v) {
        t.isConst = true;
        t.constValue = v;
        t.s.line = nullptr;
    };
    if (id >= kSlotFirst && id < kSlotFirst + kMaxSlots) {
        ARRAY_BE& slot = m_slots[id - kSlotFirst];
        if (slot.line) {
            // The line in t is null at this point, so the swap empties the slot and NewSlot can
            // give it out again. An intermediate result can therefore be fetched only once.
            t.s.Swap(slot);
            t.own = t.s.line;
            --m_slotCount;
            return;
        }
    } else if (id >= kVarFirst && id < kVarFirst + m_varCount) {
        t.s.ShareFrom(m_vars[id - kVarFirst]);
        return;
    } else if (id >= kLineFirst && id < kLineFirst + m_lineCount) {
        t.s.ShareFrom(m_lines[id - kLineFirst]);
        return;
    } else if (id >= kKeptFirst && id < kKeptFirst + m_keptCount) {
        t.s.ShareFrom(m_kept[id - kKeptFirst]);
        return;
    } else if (id >= kFloatFirst && id < kFloatFirst + m_floatCount) {
        constant(static_cast<double>(m_floatConsts[id - kFloatFirst]));
        return;
    } else if (id >= kIntFirst && id < kIntFirst + m_intCount) {
        constant(static_cast<double>(m_intConsts[id - kIntFirst]));
        return;
    } else if (id >= kTextFirst && id < kTextFirst + m_textCount) {
        // A text operand also gets a series of zeros, so code that reads it as numbers finds a
        // line; the text itself travels beside it.
        t.s.line = const_cast<double*>(ConstBuffer(0.0));
        t.s.kind = 5;
        t.s.text = m_texts[id - kTextFirst];
        return;
    } else if (id == kSignZero) {
        constant(0.0);
        return;
    } else if (id == kVolUnit) {
        constant(100.0);
        return;
    } else if (id >= kDataWordFirst && id <= kDataWordLast) {
        int b = 0, e = -1;
        const double* v = DataWord(id, b, e);
        // A word without data falls through to the empty series at the end.
        if (v) {
            t.s.line = const_cast<double*>(v);
            t.s.b = b;
            t.s.e = e;
            return;
        }
    }
    // Anything else has no values: an empty series.
    FillEmpty(t.s);
}

// Leaves own null, because the buffer belongs to the constant cache and must not go to the free
// list.
void CFormularComputeParent::Materialize(Temp& t)
{
    if (t.isConst && !t.s.line) t.s.line = const_cast<double*>(ConstBuffer(t.constValue));
}

// Frees only what the Temp owns. Clearing own makes a second call harmless.
void CFormularComputeParent::ReleaseTemp(Temp& t)
{
    if (t.own) {
        FreeBuffer(t.own);
        t.own = nullptr;
    }
    t.s.line = nullptr;
}

// If dest already has a buffer, the operand is assigned into it. Otherwise dest takes the range
// and other parts only.
int CFormularComputeParent::FetchOperand(int id, ARRAY_BE& dest)
{
    Temp t;
    FetchTemp(id, t);
    Materialize(t);
    if (dest.line)
        dest = t.s;
    else {
        // The line is put back to null after sharing; it could otherwise point at a buffer that
        // ReleaseTemp frees a moment later.
        double* keep = dest.line;
        dest.ShareFrom(t.s);
        dest.line = keep;
    }
    ReleaseTemp(t);
    return 0;
}

// A slot is free when its line is null. Returns the lowest free index, or -1 when all are taken;
// the buffer's old contents are not cleared.
int CFormularComputeParent::NewSlot()
{
    for (int k = 0; k < kMaxSlots; ++k) {
        if (!m_slots[k].line) {
            m_slots[k].ResetParts();
            m_slots[k].line = AllocBuffer();
            ++m_slotCount;
            return k;
        }
    }
    return -1;
}

// Takes the value from the stack, so the caller must already have popped the target's name from
// above it.
int CFormularComputeParent::AssignTo(ARRAY_BE& target)
{
    Temp t;
    FetchTemp(m_stack.Pop(), t);
    Materialize(t);
    int code = 0;
    if (!t.s.IsValid(m_barCount)) {
        // An invalid series passes on only its range; the target keeps its buffer. The code
        // returned lets the run continue.
        target.b = t.s.b;
        target.e = t.s.e;
        code = kStepEmpty;
    } else if (t.own) {
        // The result's buffer becomes the target's; the old one goes back to the pool.
        double* old = target.line;
        target.ShareFrom(t.s);
        target.line = t.own;
        // Handing the old buffer to the Temp makes ReleaseTemp free it; it may be null.
        t.own = old;
    } else {
        // A borrowed series belongs to a name or a cache, so the target needs a buffer of its own.
        if (!target.line) target.line = AllocBuffer();
        target = t.s;
    }
    ReleaseTemp(t);
    return code;
}

// Compiles and evaluates, once per object. Further runs go through RunAgain or Rerun, which reuse
// the compiled program.
int CFormularComputeParent::Run()
{
    if (m_ran) {
        m_errorCode = kTextAlreadyRun;
        m_errorText = FormulaText(kTextAlreadyRun) + u"--SETNEW";
        return kStepFailed;
    }
    m_ran = 1;
    try {
        Compile();
        if (m_errorPos != -1) return kStepFailed;
        // Evaluate may append lines, so the compiler's own count is noted first and both kinds of
        // repeat run go back to it.
        m_compiledLineCount = m_lineCount;
        if (m_keepForRerun) {
            // Buffers below this index were taken while compiling; a replay starts handing out
            // after them. Assignments exchange buffers between names and results, so each name's
            // starting buffer is noted as well.
            m_compiledBuffers = m_buffers.size();
            for (int i = 0; i < m_varCount; ++i) m_namesAtStart.push_back(m_vars[i].line);
            for (int i = 0; i < m_lineCount; ++i) m_namesAtStart.push_back(m_lines[i].line);
        }
        return Evaluate();
    } catch (const std::bad_alloc&) {
        return kStepFailed;
    }
}

// Drops pointers and cached values but frees nothing: the buffers stay in m_buffers. Without this
// a new run would read words and constants made for the previous bars.
void CFormularComputeParent::ForgetRunValues()
{
    m_wordCache.clear();
    m_constCache.clear();
    for (ARRAY_BE& slot : m_slots) {
        slot.ResetParts();
        slot.line = nullptr;
    }
    m_slotCount = 0;
}

// Evaluates the compiled program over new bars, which may differ in number. Nothing of the old
// values is used; Rerun is the cheaper way when the number is unchanged.
int CFormularComputeParent::RunAgain(int first, int last, const tagKLineBar* bars)
{
    if (!m_ran || m_errorPos != -1 || m_compiledLineCount < 0 || last < 0 || !bars) return kStepFailed;
    // Every buffer of the last run goes back to the pool at its length; the
    // names get theirs again, as the compiler gave them, at the new length.
    const size_t had = static_cast<size_t>(std::max(m_barCount, 1));
    // Must come before m_barCount changes, since the pool files each buffer under the length given
    // here.
    for (double* b : m_buffers) PoolRelease(b, had);
    m_buffers.clear();
    // These entries point at buffers just given to the pool, so keeping them would put one buffer
    // to two uses.
    m_freeBuffers.clear();
    ForgetRunValues();
    for (int k = 0; k < m_keptCount; ++k) {
        m_kept[k].ResetParts();
        m_kept[k].line = nullptr;
    }
    m_stack.Clear();
    m_barCount = last + 1;
    m_firstBar = std::clamp(first, 0, m_barCount - 1);
    m_bars = bars;
    m_resumeFrom = 0;
    m_errorCode = 0;
    m_errorText = CString(u' ', 1);
    // Lines the last run added from values left on the stack go too.
    m_lineCount = m_compiledLineCount;
    try {
        for (int i = 0; i < m_varCount; ++i) {
            m_vars[i].ResetParts();
            m_vars[i].line = AllocBuffer();
            m_vars[i].e = -1; // nothing assigned yet
        }
        for (int i = 0; i < kMaxLines; ++i) {
            m_lines[i].ResetParts();
            m_lines[i].line = i < m_lineCount ? AllocBuffer() : nullptr;
            if (i < m_lineCount) m_lines[i].e = -1;
        }
        if (m_keepForRerun) {
            // The rerun's record starts again with this run.
            m_rerunBroken = false;
            m_stepRanges.clear();
            m_compiledBuffers = m_buffers.size();
            m_namesAtStart.clear();
            for (int i = 0; i < m_varCount; ++i) m_namesAtStart.push_back(m_vars[i].line);
            for (int i = 0; i < m_lineCount; ++i) m_namesAtStart.push_back(m_lines[i].line);
        }
        return Evaluate();
    } catch (const std::bad_alloc&) {
        m_rerunBroken = true;
        return kStepFailed;
    }
}

// The first run records each range it is given, and a replay compares against that list. If 0 to
// 99 was recorded and the replay gives 5 to 99, the old values no longer fit and the rerun is
// marked broken.
void CFormularComputeParent::NoteStepRange(int b, int e)
{
    if (!m_keepForRerun) return;
    if (!m_replaying) {
        m_stepRanges.emplace_back(b, e);
        return;
    }
    if (m_stepAt >= m_stepRanges.size() || m_stepRanges[m_stepAt] != std::make_pair(int32_t(b), int32_t(e)))
        m_rerunBroken = true;
    ++m_stepAt;
}

// Looks at the program only, up to its end mark 0. One operation missing from the list is enough
// to refuse.
bool CFormularComputeParent::CanRerun() const
{
    // Operations whose value at a bar depends only on that bar and earlier
    // ones (their own earlier values included), and whose buffers and ranges
    // do not depend on the values.
    static constexpr int kCausal[] = {
        kOr, kAnd, kGreater, kLess, kGreaterEqual, kLessEqual, kEqual, kNotEqual, kPlus, kMinus, kTimes, kDivide,
        kTimesNegative, kDivideNegative,
        8001 /* max */, 8002 /* abs */, 8004 /* min */, 8006 /* reverse */, 8007 /* if */, 8009 /* not */,
        8032 /* cross */, 8034 /* ema */, 8035 /* hhv */, 8036 /* llv */, 8039 /* ref */, 8040 /* ma */,
        8043 /* sum */, 8046 /* sma */};
    if (!m_ran || m_errorPos != -1 || m_compiledLineCount < 0) return false;
    for (const int id : m_program) {
        if (id == 0) break;
        // Ids from kSignZero up are operands, which Evaluate merely pushes; assignments only move
        // series.
        if (id >= kSignZero || id == kAssignLine || id == kAssignVar) continue;
        if (std::find(std::begin(kCausal), std::end(kCausal), id) == std::end(kCausal)) return false;
    }
    return true;
}

// Recomputes from the first changed bar on, with the same number of bars. With 100 bars and from
// 99, each step gets its old buffer back, and constants and data words write index 99 alone.
// Values before from must be unchanged. After a failure, RunAgain can start afresh.
int CFormularComputeParent::Rerun(const tagKLineBar* bars, int from)
{
    if (!m_keepForRerun || m_rerunBroken || !CanRerun() || m_barCount <= 0) return kStepFailed;
    // The starting buffers must cover every name, or the restoring loops below would read past the
    // list.
    if (m_namesAtStart.size() != size_t(m_varCount + m_compiledLineCount)) return kStepFailed;
    if (from >= m_barCount) return 0; // nothing changed
    m_bars = bars;
    m_resumeFrom = std::max(from, m_firstBar);
    // Each step takes its buffers again in the first run's order and finds
    // its earlier values there; every name starts the run unassigned again.
    m_replaying = true;
    // Skips the buffers taken for names, which are restored from m_namesAtStart instead.
    m_replayAt = m_compiledBuffers;
    m_stepAt = 0;
    ForgetRunValues();
    for (int i = 0; i < m_varCount; ++i) m_vars[i].line = m_namesAtStart[size_t(i)];
    m_lineCount = m_compiledLineCount;
    for (int i = 0; i < kMaxLines; ++i)
        m_lines[i].line = i < m_lineCount ? m_namesAtStart[size_t(m_varCount + i)] : nullptr;
    for (int k = 0; k < m_keptCount; ++k) m_kept[k].line = nullptr;
    m_stack.Clear();
    m_errorCode = 0;
    int code = kStepFailed;
    try {
        code = Evaluate();
    } catch (const std::bad_alloc&) {
        m_rerunBroken = true;
    }
    m_replaying = false;
    m_resumeFrom = 0;
    // Taking fewer buffers or steps than before is also a mismatch; AllocBuffer and NoteStepRange
    // notice only an excess or a difference.
    if (m_replayAt != m_buffers.size() || m_stepAt != m_stepRanges.size()) m_rerunBroken = true;
    return m_rerunBroken ? kStepFailed : code;
}

// Runs a postfix program on a stack of ids. Operands are pushed unread and fetched when an
// operation or assignment pops them.
int CFormularComputeParent::Evaluate()
{
    int code = 0;
    for (size_t pc = 0; pc < m_program.size(); ++pc) {
        const int id = m_program[pc];
        if (id == 0) break;
        // Looks at the previous step's code. An empty result sets the error text but lets the run
        // go on; any other code ends it.
        if (code != 0) {
            SetError(kTextRunFailed);
            if (code != kStepEmpty) return code;
        }
        if (id >= kSignZero) {
            m_stack.Push(id);
            code = 0;
        } else if (id == kAssignLine || id == kAssignVar) {
            // The name lies on top with its value below, so a program reads value, name,
            // assignment.
            const int name = m_stack.Pop();
            if (id == kAssignLine && name >= kLineFirst && name < kLineFirst + m_lineCount)
                code = AssignTo(m_lines[name - kLineFirst]);
            else if (id == kAssignVar && name >= kVarFirst && name < kVarFirst + m_varCount)
                code = AssignTo(m_vars[name - kVarFirst]);
            else {
                // The target is no known line or variable: the value is still popped and released,
                // which keeps the stack balanced and frees its slot.
                Temp t;
                FetchTemp(m_stack.Pop(), t);
                ReleaseTemp(t);
                code = 0;
            }
        } else {
            code = ApplyOperation(id);
            // A failed operation pushes nothing and ends the run.
            if (!m_keepAfter.empty() && m_keepAfter[pc] >= 0 && (code == 0 || code == kStepEmpty))
                KeepResult(m_keepAfter[pc]);
        }
    }
    // Values left on the stack become further output lines.
    while (!m_stack.IsEmpty() && m_lineCount < kMaxLines) {
        // Taken from the top, so the last value left becomes the first added line.
        const int id = m_stack.Pop();
        if (id == 0) break;
        const int i = m_lineCount++;
        m_lines[i].ResetParts();
        m_lines[i].line = AllocBuffer();
        Temp t;
        FetchTemp(id, t);
        Materialize(t);
        m_lines[i] = t.s;
        ReleaseTemp(t);
        // Numbered by position among all lines: after two compiled lines, the first added one is
        // "l2".
        m_lineNames[i].Format(u"l%d", i);
    }
    m_stack.Clear();
    return 0;
}

// Builds, sets up and runs an engine, which the caller receives even when the run fails, so the
// error can be read from it. Nothing here deletes it.
int RunFormula(CFormularCompute*& engine, const FormulaRequest& request)
{
    engine = new (std::nothrow) CFormularCompute(request.firstBar, request.lastBar, request.bars, request.record,
                                                 request.formulaName, request.aux, request.owner, request.period);
    if (!engine) return kStepFailed;
    // Set before Run, because the first run must already hold on to its buffers and record its
    // ranges.
    engine->m_keepForRerun = request.keepForRerun;
    engine->RegisterSin2();
    if (CFormularContent* record = request.record) {
        // At most 8 parameters are read, whatever count the record states; a negative count means
        // none.
        const int count = std::clamp<int>(record->m_block.paramCount, 0, 8);
        for (int i = 0; i < count; ++i) {
            // The source was lower-cased by the constructor, so the names must be too, or they
            // would not match the text.
            record->m_paramNames[i].MakeLower();
            engine->AddParameter(record->m_paramNames[i], record->GetParamValue(i, request.period));
        }
    }
    return engine->Run();
}
