// Repeated sub-expressions of a compiled formula: each is computed once and
// its result kept for the places that write it again. Indicators repeat
// their costliest parts (BOLL's STD(CLOSE,M) in both bands, KDJ's
// LLV(LOW,N) in the numerator and the denominator of RSV), and a run over a
// long chart pays for every window pass.
#include "formula/FormulaCompute.h"
#include "formula/FormulaIds.h"
#include "formula/FormulaInternal.h"

#include <array>
#include <cstring>
#include <map>
#include <unordered_map>

using namespace FormulaId;

namespace {

bool RepeatsIsOperator(int id)
{
    switch (id) {
    case kOr:
    case kAnd:
    case kGreater:
    case kLess:
    case kGreaterEqual:
    case kLessEqual:
    case kEqual:
    case kNotEqual:
    case kPlus:
    case kMinus:
    case kTimes:
    case kDivide:
    case kTimesNegative:
    case kDivideNegative: return true;
    default: return false;
    }
}

} // namespace

void CFormularComputeParent::ShareRepeats()
{
    m_keepAfter.clear();
    m_kept.reset();
    m_keptCount = 0;
    if (!m_shareRepeats || m_program.empty()) return;

    // Value numbers: two program steps get the same number when they compute
    // the same values. An operand is numbered by what it reads (a constant by
    // its value, a variable or line by its id and how often it was assigned
    // before); an operator or basic function by its id and its operands'
    // numbers. Extended functions may draw or keep state, so each of their
    // calls gets a number of its own.
    using Key = std::array<int64_t, 4>;
    std::map<Key, int> numbers;
    int fresh = 0;
    auto number = [&](const Key& k) {
        auto it = numbers.find(k);
        if (it != numbers.end()) return it->second;
        const int n = fresh++;
        numbers.emplace(k, n);
        return n;
    };
    constexpr int64_t kConstantTag = -1;
    constexpr int64_t kUniqueTag = -2;
    std::unordered_map<int, int> assignments; // per variable or line id

    struct Entry
    {
        int value; // value number
        int start; // first program step that computes it
        int end; // the step that pushes it
        int id; // the operand id, for an assignment's name
    };
    std::vector<Entry> stack;
    const int count = static_cast<int>(m_program.size());
    std::vector<int> value(static_cast<size_t>(count), -1);
    std::vector<int> start(static_cast<size_t>(count), -1); // of a pure operation's span, else -1
    for (int pc = 0; pc < count; ++pc) {
        const int id = m_program[static_cast<size_t>(pc)];
        if (id == 0) break;
        if (id >= kSignZero) {
            double constant = 0;
            bool isConstant = true;
            if (id >= kFloatFirst && id < kFloatFirst + m_floatCount)
                constant = static_cast<double>(m_floatConsts[id - kFloatFirst]);
            else if (id >= kIntFirst && id < kIntFirst + m_intCount)
                constant = static_cast<double>(m_intConsts[id - kIntFirst]);
            else if (id == kVolUnit)
                constant = 100.0;
            else
                isConstant = id == kSignZero;
            Key k;
            if (isConstant) {
                int64_t bits;
                std::memcpy(&bits, &constant, sizeof bits);
                k = {kConstantTag, bits, 0, 0};
            } else {
                k = {id, assignments[id], 0, 0};
            }
            stack.push_back({number(k), pc, pc, id});
            continue;
        }
        if (id == kAssignLine || id == kAssignVar) {
            if (stack.size() < 2) return;
            ++assignments[stack.back().id];
            stack.resize(stack.size() - 2);
            continue;
        }
        const FormulaFunction* f = FindFormulaFunction(id);
        const bool pure = RepeatsIsOperator(id) || (f && id < kExtendedFirst);
        // A call whose operand count the program does not fix (partline), or
        // an id the evaluator does not apply as an operation: no sharing at all.
        if (!pure && (!f || id == kPartline)) return;
        const int arity = f ? f->arity : 2;
        // Operands the evaluator would take from an empty stack, or more than a key holds.
        if (arity < 1 || arity > static_cast<int>(stack.size()) || (pure && arity > 3)) return;
        const Entry* args = stack.data() + stack.size() - static_cast<size_t>(arity);
        // args[arity-1] is the top of the stack, the operation's first operand.
        // An operation whose operands are not the steps right before it
        // (only a malformed program leaves values across statements) would
        // make a repeat's extent unclear: no sharing then.
        for (int i = 0; i + 1 < arity; ++i)
            if (args[i].end + 1 != args[i + 1].start) return;
        if (args[arity - 1].end + 1 != pc) return;
        int v;
        if (pure) {
            Key k = {id, -1, -1, -1};
            for (int i = 0; i < arity; ++i) k[static_cast<size_t>(i) + 1] = args[arity - 1 - i].value;
            v = number(k);
        } else {
            v = number({kUniqueTag, pc, 0, 0});
        }
        const int first = args[0].start;
        stack.resize(stack.size() - static_cast<size_t>(arity));
        stack.push_back({v, first, pc, id});
        value[static_cast<size_t>(pc)] = v;
        if (pure) start[static_cast<size_t>(pc)] = first;
    }

    // The first step of each value, and the later ones that repeat it.
    std::unordered_map<int, int> firstStep;
    std::vector<int> repeats;
    for (int pc = 0; pc < count; ++pc) {
        if (start[static_cast<size_t>(pc)] < 0) continue;
        auto [it, isNew] = firstStep.emplace(value[static_cast<size_t>(pc)], pc);
        if (!isNew) repeats.push_back(pc);
    }
    if (repeats.empty()) return;
    // Only the outermost repeats are replaced: going backwards, a repeat
    // inside the one replaced last is read from it anyway.
    std::unordered_map<int, int> replaceAt; // start step -> repeat step
    std::unordered_map<int, int> keptIndex; // value number -> kept result
    int coveredFrom = count;
    for (auto it = repeats.rbegin(); it != repeats.rend(); ++it) {
        const int pc = *it;
        if (pc >= coveredFrom) continue;
        coveredFrom = start[static_cast<size_t>(pc)];
        replaceAt[coveredFrom] = pc;
        keptIndex.emplace(value[static_cast<size_t>(pc)], 0);
    }
    int k = 0;
    for (auto& [v, index] : keptIndex) index = k++;
    m_keptCount = k;
    m_kept = std::make_unique<ARRAY_BE[]>(static_cast<size_t>(k));

    std::vector<int32_t> program;
    std::vector<int16_t> keepAfter;
    program.reserve(m_program.size());
    keepAfter.reserve(m_program.size());
    for (int pc = 0; pc < count; ++pc) {
        auto r = replaceAt.find(pc);
        if (r != replaceAt.end()) {
            program.push_back(kKeptFirst + keptIndex[value[static_cast<size_t>(r->second)]]);
            keepAfter.push_back(-1);
            pc = r->second;
            continue;
        }
        program.push_back(m_program[static_cast<size_t>(pc)]);
        int16_t keep = -1;
        const int v = value[static_cast<size_t>(pc)];
        if (v >= 0) {
            auto kept = keptIndex.find(v);
            auto first = firstStep.find(v);
            if (kept != keptIndex.end() && first != firstStep.end() && first->second == pc)
                keep = static_cast<int16_t>(kept->second);
        }
        keepAfter.push_back(keep);
    }
    m_program = std::move(program);
    m_keepAfter = std::move(keepAfter);
}

void CFormularComputeParent::KeepResult(int k)
{
    Temp t;
    FetchTemp(m_stack.Pop(), t);
    ARRAY_BE& kept = m_kept[k];
    kept.ResetParts();
    if (t.own) {
        // The result's buffer becomes the kept one's for the rest of the run.
        kept.Swap(t.s);
        t.own = nullptr;
    } else {
        kept.line = AllocBuffer();
        kept = t.s;
    }
    ReleaseTemp(t);
    m_stack.Push(kKeptFirst + k);
}
