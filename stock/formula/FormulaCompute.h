// The compute object of one formula run: compiles the text once, runs it once
// over the bars and keeps the output lines with their draw attributes.
#pragma once

#include "formula/FormulaSeries.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct tagKLineBar;
class CFormularContent;

// An optional object of a request; when there are no bars its count is the bar count.
class FormulaOwner
{
public:
    virtual ~FormulaOwner() = default;
    virtual int GetCount() const = 0;
};

// The request with which the market data layer runs a formula.
struct FormulaRequest
{
    int32_t lastBar = -1;
    int32_t firstBar = 0;
    const tagKLineBar* bars = nullptr;
    CFormularContent* record = nullptr;
    CString formulaName;
    FormulaOwner* owner = nullptr;
    int32_t period = -1;
    uint8_t flag = 0;
    void* aux = nullptr;
    bool keepForRerun = false; // see CFormularComputeParent::m_keepForRerun
};

// The evaluator's operand stack of ids (push and pop at the head).
class OperandStack
{
public:
    int Push(int id)
    {
        m_ids.push_back(id);
        return id;
    }
    int Pop()
    {
        if (m_ids.empty()) return 0;
        const int id = m_ids.back();
        m_ids.pop_back();
        return id;
    }
    bool IsEmpty() const { return m_ids.empty(); }
    size_t Size() const { return m_ids.size(); }
    void Clear() { m_ids.clear(); }

private:
    std::vector<int> m_ids;
};

// The call record of the extended functions.
struct ExtCallRecord
{
    static constexpr int kMaxArgs = 21;
    int32_t barCount = 0;
    const tagKLineBar* bars = nullptr;
    ARRAY_BE args[kMaxArgs + 1];
    int argCount = 0;
    ARRAY_BE result;
    int32_t period = -1;
};

// The formula time zone in whole hours (the chart view copies the display time zone).
void SetFormulaTimeZone(int hours);
int GetFormulaTimeZone();

struct FormulaTimeParts
{
    int second, minute, hour, day, month, year, weekday, yearDay, isDst;
};
// Calendar parts of a bar time shifted by the formula time zone; false (parts
// untouched) when the zone lies outside -15..15.
bool BarTimeToParts(uint32_t barTime, FormulaTimeParts& parts);

// The largest whole value of a series over its range (see the window-length rules).
int MaxWholeValue(const ARRAY_BE& series);

class CFormularComputeParent
{
public:
    static constexpr int kMaxLines = 64;
    static constexpr int kMaxVars = 99;
    static constexpr int kMaxFloatConsts = 299;
    static constexpr int kMaxIntConsts = 299;
    static constexpr int kMaxParams = 8;
    static constexpr int kMaxQuoted = 99;
    static constexpr int kMaxTexts = 20;
    static constexpr int kMaxColors = 81;
    static constexpr int kMaxTokens = 2000;
    static constexpr int kMaxProgram = 2000;
    static constexpr int kMaxSlots = 199;
    static constexpr int kMaxNameLength = 36;
    static constexpr int kMaxNumberLength = 20;
    static constexpr int kMaxTextLength = 1024;

    // For the editor: one bar, first bar 0.
    CFormularComputeParent(const CString& text, const tagKLineBar* bars);
    // For a run: the record's source, lower-cased.
    CFormularComputeParent(int first, int last, const tagKLineBar* bars, CFormularContent* record,
                           const CString& formulaName, void* aux, FormulaOwner* owner, int period);
    CFormularComputeParent(const CFormularComputeParent&) = delete;
    CFormularComputeParent& operator=(const CFormularComputeParent&) = delete;

    virtual int ComputeExtended(ExtCallRecord* call, int functionIndex);
    virtual ~CFormularComputeParent();

    void InitCompute(int first, int last, const tagKLineBar* bars, const CString& text);
    void RegisterSin2();
    // AddParameter's results.
    static constexpr int kParamAdded = 0;
    static constexpr int kParamNoRoom = 1; // all parameter or constant places taken
    static constexpr int kParamNameTaken = 2; // a word of the language or a parameter already
    int AddParameter(const CString& name, float value);
    // 0, or kNoSuchLine for an index outside the output lines.
    static constexpr int kNoSuchLine = 1;
    int GetLine(int& index, ARRAY_BE& out, CString& name);

    void Compile();
    int Run();
    // Runs the compiled program again over other bars (a chart's next
    // window, of any length): what the compiler made stays (the program,
    // names, constants, parameters and line attributes) and every value of
    // the last run goes, so the lines come out as a fresh compile and run
    // over these bars gives them. kStepFailed, nothing run, when the object
    // has no program that compiled cleanly or no bars are given.
    int RunAgain(int first, int last, const tagKLineBar* bars);

    // ---- a rerun over bars that changed from one index on ----
    // Set before Run: every buffer of the run then stays this object's own,
    // in the order it was first taken, so that a rerun finds each step's
    // earlier values where the first run left them.
    bool m_keepForRerun = false;
    // Reruns the program over the same number of bars, of which only those
    // from index `from` on changed (the newest minute of a chart): each step
    // computes its values from there on and keeps the earlier ones, which
    // gives the values of a full run. kStepFailed, and the object is spent
    // (the caller runs the formula afresh), when the program holds an
    // operation whose earlier values could depend on later bars, or when a
    // step's range or buffers came out other than in the first run.
    int Rerun(const tagKLineBar* bars, int from);
    // Whether every operation of the compiled program can be rerun so.
    bool CanRerun() const;
    // The first index a step computes: 0 in a full run.
    int32_t m_resumeFrom = 0;
    // A step notes its result's range (a rerun checks it against the first run's).
    void NoteStepRange(int b, int e);
    // Fills dest (which carries a buffer of bar-count values) with an operand.
    int FetchOperand(int id, ARRAY_BE& dest);

    int CallExtFunction(int id);
    int ComputeExtFunction(ExtCallRecord& call, int index);

    static int PeriodWordCode(const CString& text);

    // Output.
    ARRAY_BE m_lines[kMaxLines];
    CString m_lineNames[kMaxLines];
    int32_t m_lineCount = 0;
    int32_t m_lineStyle[kMaxLines] = {};
    int32_t m_lineColor[kMaxLines] = {};
    int32_t m_lineThick[kMaxLines] = {};

    CString m_source;
    CString m_errorText;
    int32_t m_errorPos = -1;
    int32_t m_errorCode = 0; // the text number of m_errorText, 0 when none

    // Colouring: with m_colorMode set, the lexer records for every token its
    // class and the position of its first character in the whole text, so
    // that an editor can colour the source as the engine reads it.
    static constexpr int kColourNumber = 0;
    static constexpr int kColourOperator = 1;
    static constexpr int kColourDefinition = 2; // a name where it is defined, a custom colour word
    static constexpr int kColourWord = 3; // keywords, functions, uses of defined names
    static constexpr int kColourText = 4; // quoted texts
    struct ColourRecord
    {
        int32_t cls;
        int32_t pos;
    };
    uint8_t m_colorMode = 0;
    std::vector<ColourRecord> m_colorRecords;

    void* m_aux = nullptr;
    uint8_t m_usesDeploy = 0;
    int32_t m_referenceBar = 0;
    int32_t m_curLine = -1;
    int32_t m_barCount = 0;
    int32_t m_firstBar = 0;

    CString m_quoted[kMaxQuoted];
    int32_t m_quotedCount = 0;
    CString m_texts[kMaxTexts];
    int32_t m_textCount = 0;
    CString m_colorTexts[kMaxColors];
    int32_t m_colorCount = 0;

    std::vector<int32_t> m_tokens; // ids of the statement, ended by 0
    std::vector<int32_t> m_tokenPos; // statement position of each token
    std::vector<int32_t> m_program; // postfix program of all statements, ended by 0

    ARRAY_BE m_vars[kMaxVars];
    CString m_varNames[kMaxVars];
    int32_t m_varCount = 0;
    float m_floatConsts[kMaxFloatConsts] = {};
    int32_t m_floatCount = 0;
    CString m_paramNames[kMaxParams];
    int32_t m_paramCount = 0;
    int32_t m_intConsts[kMaxIntConsts] = {};
    int32_t m_intCount = 0;
    ARRAY_BE m_slots[kMaxSlots];
    int32_t m_slotCount = 0;

    const tagKLineBar* m_bars = nullptr;
    OperandStack m_stack;
    std::unordered_map<std::u16string, int32_t> m_names;
    std::unordered_map<int32_t, int32_t> m_localArity;
    CString m_formulaName;
    FormulaOwner* m_owner = nullptr;
    CFormularContent* m_record = nullptr;
    uint8_t m_ownsOwner = 0;
    int32_t m_period = -1;
    int32_t m_ran = 0;
    // A sub-expression that the formula writes more than once (STD(CLOSE,M)
    // in both bands of BOLL, LLV(LOW,N) in KDJ's RSV) is computed once and
    // its result read again; off only to compare against the plain run.
    bool m_shareRepeats = true;

    bool LookupWord(const std::u16string& text, int& id) const;
    bool LookupArity(int id, int& count) const;

private:
    struct Temp;
    friend struct FormulaOps;

    void SetError(int textNumber);
    int Lex(const std::u16string& statement);
    int PostProcessStatement();
    // Records a token of the current statement in colouring mode.
    void AddColourRecord(int cls, int statementPos);
    int32_t m_colorOffset = 0; // the current statement's first character in the text
    int CheckSyntax();
    int CheckOperandBalance(int start, int depth0, int& errorText);
    void CompileExpression(int first, int last, std::vector<int32_t>& queue, int depthGuard);
    int Evaluate();
    // Rewrites m_program so that each repeated pure sub-expression is
    // computed once (see m_shareRepeats).
    void ShareRepeats();
    // Moves the result on top of the stack into kept result k and pushes it as such.
    void KeepResult(int k);

    double* AllocBuffer();
    void FreeBuffer(double* buffer);
    int NewSlot();
    // Before a run over bars again: the word and constant values of the last
    // run and its operand slots go.
    void ForgetRunValues();
    void FetchTemp(int id, Temp& t);
    void ReleaseTemp(Temp& t);
    // Gives a constant operand its values (made once per run and value).
    void Materialize(Temp& t);
    void FillEmpty(ARRAY_BE& s);
    const double* DataWord(int id, int& b, int& e);
    double* BarFieldWords(int id);
    const double* ConstBuffer(double value);
    int AssignTo(ARRAY_BE& target);
    // Applies an operator or a function to the operands on the stack.
    int ApplyOperation(int id);

    // Every value buffer of this object (bar-count values each); they go back
    // to the per-thread pool of the engine when the object is deleted.
    std::vector<double*> m_buffers;
    std::vector<double*> m_freeBuffers;
    struct CachedWord
    {
        double* values;
        int b, e;
    };
    std::unordered_map<int, CachedWord> m_wordCache;
    // The rerun's bookkeeping (see m_keepForRerun).
    bool m_replaying = false;
    bool m_rerunBroken = false;
    size_t m_replayAt = 0;
    std::vector<std::pair<int32_t, int32_t>> m_stepRanges;
    size_t m_stepAt = 0;
    int32_t m_compiledLineCount = -1;
    // What the compiler left before the first run: the buffers it took and
    // the names' buffers (variables, then lines).
    size_t m_compiledBuffers = 0;
    std::vector<double*> m_namesAtStart;
    std::unordered_map<uint64_t, double*> m_constCache;
    // Per program step: the kept result its operation fills, or -1 (empty
    // when nothing repeats).
    std::vector<int16_t> m_keepAfter;
    std::unique_ptr<ARRAY_BE[]> m_kept;
    int m_keptCount = 0;
};

class CFormularCompute : public CFormularComputeParent
{
public:
    using CFormularComputeParent::CFormularComputeParent;
};

// Runs a formula for the market data layer: 0, -100 or an operation's error
// code; the caller reads the lines and deletes the engine.
int RunFormula(CFormularCompute*& engine, const FormulaRequest& request);

// The process-wide keyword tables, built once.
void BuildKeywordTables();
// Character classes of the lexer.
constexpr int kCharNotAllowed = 1;
constexpr int kCharBlank = 2;
constexpr int kCharNumber = 3;
constexpr int kCharWord = 4;
constexpr int kCharOperator = 5;
constexpr int kCharDoubleQuote = 6;
constexpr int kCharSingleQuote = 7;
int FormulaCharClass(char16_t ch);
