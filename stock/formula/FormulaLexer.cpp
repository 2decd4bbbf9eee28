// The formula vocabulary (word, arity and character-class tables) and the
// lexer that turns one statement into token ids.
#include "formula/FormulaCompute.h"
#include "formula/FormulaIds.h"
#include "formula/FormulaText.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// The words of the language; the functions' arities are read from their table.
struct KeywordTables
{
    // Maps each spelling to its token id. Several spellings may share an id: "v", "vol" and
    // "volume" lead to 9533.
    std::unordered_map<std::u16string, int> words;
};

// A function-local static, so the map is constructed on first use. It starts out empty;
// BuildKeywordTables must have run before a lookup can find a language word.
KeywordTables& Tables()
{
    static KeywordTables tables;
    return tables;
}

// Stays: the language's fixed word tables, built once.
std::once_flag g_tablesOnce;

// emplace leaves an existing entry alone, so when a word is added twice the first id stays.
void AddWord(const char16_t* w, int id) { Tables().words.emplace(w, id); }

// Fills the map under call_once. AddWord is called from nowhere else, so once this has finished
// the map is only read and lookups need no lock.
void Build()
{
    KeywordTables& t = Tables();
    t.words.reserve(300);
    // Operators and punctuation.
    using namespace FormulaId;
    // The anonymous struct pairs a spelling with its id. Synonyms are separate rows with the same
    // id, such as "><", "<>" and "!=", so later code has one id to test.
    const struct
    {
        const char16_t* w;
        int id;
    } ops[] = {
        {u"*", kTimes},
        {u"/", kDivide},
        {u"*-", kTimesNegative},
        {u"/-", kDivideNegative},
        {u"+", kPlus},
        {u"-", kMinus},
        {u">", kGreater},
        {u"<", kLess},
        {u">=", kGreaterEqual},
        {u"<=", kLessEqual},
        {u"=", kEqual},
        {u"!=", kNotEqual},
        {u"><", kNotEqual},
        {u"<>", kNotEqual},
        {u"and", kAnd},
        {u"or", kOr},
        {u")", kCloseParen},
        {u"(", kOpenParen},
        {u",", kComma},
        {u":", kAssignLine},
        {u":=", kAssignVar},
        // Draw attributes: styles, colours, thickness.
        {u"volstick", kDrawFirst},
        {u"stick", kDrawFirst + 1},
        {u"circledot", kDrawFirst + 2},
        {u"pointdot", kDrawFirst + 2},
        {u"linestick", kDrawFirst + 3},
        {u"crossdot", kDrawFirst + 4},
        {u"colorstick", kDrawFirst + 5},
        {u"buycase", kDrawFirst + 6},
        {u"sellcase", kDrawFirst + 7},
        {u"colorred", kColorFirst},
        {u"colorgreen", kColorFirst + 1},
        {u"colorblue", kColorFirst + 2},
        {u"coloryellow", kColorFirst + 3},
        {u"colororange", kColorFirst + 4},
        {u"colorpurple", kColorFirst + 5},
        {u"colorblack", kColorFirst + 6},
        {u"colorwhite", kColorFirst + 7},
        {u"colormagenta", kColorFirst + 8},
        {u"colorcyan", kColorFirst + 9},
        {u"linethick1", kThickFirst},
        {u"linethick2", kThickFirst + 1},
        {u"linethick3", kThickFirst + 2},
        {u"linethick4", kThickFirst + 3},
        {u"linethick5", kThickFirst + 4},
        {u"linethick6", kThickFirst + 5},
        {u"linethick7", kThickFirst + 6},
        {u"linedot", kLineDot},
        // Bar data words.
        {u"open", kOpen},
        {u"o", kOpen},
        {u"close", kClose},
        {u"c", kClose},
        {u"high", kHigh},
        {u"h", kHigh},
        {u"low", kLow},
        {u"l", kLow},
        {u"advance", kAdvance},
        {u"weekday", kWeekday},
        {u"day", kDay},
        {u"month", kMonth},
        {u"year", kYear},
        {u"hour", kHour},
        {u"minute", kMinute},
        {u"amount", kAmount},
        {u"vol", kVolume},
        {u"volume", kVolume},
        {u"v", kVolume},
        {u"isup", kIsUp},
        {u"isdown", kIsDown},
        {u"isequal", kIsEqual},
        {u"decline", kDecline},
        {u"capital", kCapital},
        {u"indexo", kIndexOpen},
        {u"indexc", kIndexClose},
        {u"indexh", kIndexHigh},
        {u"indexl", kIndexLow},
        {u"indexv", kIndexVolume},
        {u"indexa", kIndexAmount},
        {u"indexdec", kIndexDecline},
        {u"indexadv", kIndexAdvance},
        {u"buyvol", kBuyVol},
        {u"sellvol", kSellVol},
        {u"isbuyorder", kIsBuyOrder},
        {u"activebuyvol", kActiveBuyVol},
        {u"activesellvol", kActiveSellVol},
        {u"time", kTime},
        {u"date", kDate},
        {u"volunit", kVolUnit},
    };
    for (const auto& o : ops) AddWord(o.w, o.id);

    // Names and ids come from the function table that also holds arity and handler, so a new
    // function needs no row above. A function named like a word above would lose, because the
    // first entry stays.
    for (const FormulaFunction& f : FormulaFunctions()) AddWord(f.name, f.id);
    // A second name of "troughbars2".
    AddWord(u"winnertype", kWinnerType);
}

} // namespace

// Callers arriving while the first one builds wait until it is done. If Build throws, the flag
// stays unset and the next call tries again, with emplace skipping the words already there.
void BuildKeywordTables() { std::call_once(g_tablesOnce, Build); }

// Sorts one character into the class that picks the branch in Lex. Only the letters a to z are
// listed; an upper-case letter reaches the default and is a word character too, yet does not match
// the lower-case words of the table.
int FormulaCharClass(char16_t ch)
{
    if (ch >= u'0' && ch <= u'9') return kCharNumber;
    // The dot counts as a number character, so ".5" starts a number, while a dot inside a word
    // stays part of that word.
    if (ch == u'.') return kCharNumber;
    if ((ch >= u'a' && ch <= u'z') || ch == u'_' || ch == u'#' || ch == u'$' || ch == u'@') return kCharWord;
    switch (ch) {
    case u'+':
    case u'-':
    case u'*':
    case u'/':
    case u'>':
    case u',':
    case u'<':
    case u'=':
    case u')':
    case u'(':
    case u'!':
    case u':': return kCharOperator;
    case u' ':
    case u'\n':
    case u'\t':
    case u'\r': return kCharBlank;
    case u'{':
    case u'}': return kCharNotAllowed;
    case u'"': return kCharDoubleQuote;
    case u'\'': return kCharSingleQuote;
    default: return kCharWord; // not in the table: counts as a word character
    }
}

// Language words are searched before the names defined by the formula, so a language word takes
// precedence. On a miss id is left unchanged and the result is false.
bool CFormularComputeParent::LookupWord(const std::u16string& text, int& id) const
{
    const auto& words = Tables().words;
    auto it = words.find(text);
    if (it != words.end()) {
        id = it->second;
        return true;
    }
    auto n = m_names.find(text);
    if (n != m_names.end()) {
        id = n->second;
        return true;
    }
    return false;
}

// Finds how many arguments an id takes: first in the fixed function table, then in the arities
// held by this object. On false, count is left as the caller had it.
bool CFormularComputeParent::LookupArity(int id, int& count) const
{
    if (const FormulaFunction* f = FindFormulaFunction(id)) {
        count = f->arity;
        return true;
    }
    auto l = m_localArity.find(id);
    if (l != m_localArity.end()) {
        count = l->second;
        return true;
    }
    return false;
}

void CFormularComputeParent::RegisterSin2()
{
    // Built with the tables; a run only makes sure they exist.
    BuildKeywordTables();
}

// Records a class and a start position, and only in colour mode. Positions in Lex count from the
// start of its statement, so m_colorOffset shifts them to the place within the larger text.
void CFormularComputeParent::AddColourRecord(int cls, int statementPos)
{
    if (m_colorMode) m_colorRecords.push_back({cls, m_colorOffset + statementPos});
}

// Lexes one statement (without its ";"). Returns -1, or the statement position
// where the failing token starts with the error text set.
int CFormularComputeParent::Lex(const std::u16string& s)
{
    // The tokens are collected in local vectors and moved into the members only at the end, so a
    // failing return leaves m_tokens and m_tokenPos as they were.
    const int len = static_cast<int>(s.size());
    std::vector<int32_t> ids;
    std::vector<int32_t> pos;
    ids.reserve(64);
    pos.reserve(64);
    // Keeps ids and pos the same length: entry i of pos is where token i starts in the statement.
    auto push = [&](int id, int p) {
        ids.push_back(id);
        pos.push_back(p);
    };
    // Returns len when only blanks follow, so callers must compare the result with len before
    // reading a character there.
    auto nextNonBlank = [&](int from) {
        while (from < len && FormulaCharClass(s[static_cast<size_t>(from)]) == kCharBlank) ++from;
        return from;
    };
    // Sets the error text and hands back a position of 0 or more, which the caller can tell from
    // the -1 of success.
    auto fail = [&](int text, int p) {
        SetError(text);
        return p;
    };

    int p = 0;
    // Each branch either moves p forward or returns, which is what ends the loop. A new branch
    // must do the same.
    while (p < len) {
        // Two slots are kept for the line id and ":" that an unnamed statement gets.
        if (static_cast<int>(ids.size()) >= kMaxTokens - 3) return fail(kTextTooLong, p);
        const char16_t ch = s[static_cast<size_t>(p)];
        const int cls = FormulaCharClass(ch);
        const int start = p;
        switch (cls) {
        case kCharNotAllowed: return fail(kTextBadCharacter, p);
        case kCharBlank: ++p; break;
        case kCharNumber: {
            // A number stops at the first character that is neither digit nor dot, so "5ma" lexes
            // as the number 5 followed by the word "ma", whereas "ma5" is one word.
            while (p < len && FormulaCharClass(s[static_cast<size_t>(p)]) == kCharNumber &&
                   (s[static_cast<size_t>(p)] == u'.' ||
                    (s[static_cast<size_t>(p)] >= u'0' && s[static_cast<size_t>(p)] <= u'9')))
                ++p;
            if (p - start > kMaxNumberLength) return fail(kTextTooLong, start);
            std::string digits;
            bool hasDot = false;
            for (int i = start; i < p; ++i) {
                digits.push_back(static_cast<char>(s[static_cast<size_t>(i)]));
                hasDot = hasDot || s[static_cast<size_t>(i)] == u'.';
            }
            AddColourRecord(kColourNumber, start);
            const double value = std::strtod(digits.c_str(), nullptr);
            // The dot decides the kind, not the value: "5" goes to the integer constants (13000 +
            // index) and "5.0" to the floats (12000 + index), stored in single precision. The
            // counters are not reset here, so indexes run on from one statement to the next.
            if (hasDot) {
                if (m_floatCount >= kMaxFloatConsts) return fail(kTextTooManyFloats, start);
                m_floatConsts[m_floatCount] = static_cast<float>(value);
                push(FormulaId::kFloatFirst + m_floatCount++, start);
            } else {
                if (m_intCount >= kMaxIntConsts) return fail(kTextTooManyInts, start);
                int32_t whole = 0;
                // Too large an integer is capped instead of overflowing the conversion:
                // "3000000000" is stored as 2147483647. The value cannot be negative, since a
                // minus sign is a token of its own.
                if (value >= 2147483647.0)
                    whole = 2147483647;
                else if (value > 0)
                    whole = static_cast<int32_t>(value);
                m_intConsts[m_intCount] = whole;
                push(FormulaId::kIntFirst + m_intCount++, start);
            }
            break;
        }
        case kCharWord: {
            while (p < len) {
                const int c = FormulaCharClass(s[static_cast<size_t>(p)]);
                if (c != kCharNumber && c != kCharWord) break;
                ++p;
            }
            const std::u16string word = s.substr(static_cast<size_t>(start), static_cast<size_t>(p - start));
            // A name may be separated from its colon by blanks, so the look-ahead skips them.
            // Whether a colon follows decides if an unknown first word is a definition or an
            // error.
            const int after = nextNonBlank(p);
            const bool colonNext = after < len && s[static_cast<size_t>(after)] == u':';
            int id = 0;
            if (LookupWord(word, id)) {
                // Ids from 10000 up belong to names already defined, so "x: 1" after an earlier
                // "x" stops here. A language word such as "close" (9522) passes and is refused at
                // the colon instead.
                if (ids.empty() && colonNext && id >= FormulaId::kVarFirst) return fail(kTextNameDefinedAgain, start);
                // "and" and "or" are operators written as words.
                AddColourRecord(id < FormulaId::kKeywordFirst ? kColourOperator : kColourWord, start);
                push(id, start);
            } else if (ids.empty() && colonNext) {
                if (static_cast<int>(word.size()) > kMaxNameLength) return fail(kTextNameTooLong, start);
                // This check also makes the read of the character after the colon valid in the
                // test below.
                if (after == len - 1) return fail(kTextColonAtEnd, start);
                AddColourRecord(kColourDefinition, start);
                // ":=" makes a variable, ":" alone an output line. The "=" must touch the colon;
                // blanks are skipped only before it.
                if (s[static_cast<size_t>(after) + 1] == u'=') {
                    if (m_varCount >= kMaxVars) return fail(kTextTooManyVars, start);
                    const int i = m_varCount++;
                    // The name is known from here on, so later words, even in this same statement,
                    // resolve to it through LookupWord. The third variable gets id 10002.
                    m_names[word] = FormulaId::kVarFirst + i;
                    m_vars[i].ResetParts();
                    m_vars[i].line = AllocBuffer();
                    m_vars[i].e = -1; // nothing assigned yet
                    m_varNames[i] = CString(word);
                    push(FormulaId::kVarFirst + i, start);
                } else {
                    if (m_lineCount >= kMaxLines) return fail(kTextTooManyLines, start);
                    const int i = m_lineCount++;
                    m_names[word] = FormulaId::kLineFirst + i;
                    m_lines[i].ResetParts();
                    m_lines[i].line = AllocBuffer();
                    m_lines[i].e = -1;
                    m_lineNames[i] = CString(word);
                    push(FormulaId::kLineFirst + i, start);
                }
                // Continues at the colon, which the operator branch then lexes. That branch checks
                // that the token before it is the variable or line just pushed.
                p = after;
            } else if (word.size() == 11 && word.compare(0, 5, u"color") == 0) {
                if (m_colorCount >= kMaxColors) return fail(kTextTooLong, start);
                AddColourRecord(kColourDefinition, start);
                m_colorTexts[m_colorCount] = CString(word.substr(5));
                push(FormulaId::kColorTextFirst + m_colorCount++, start);
            } else {
                return fail(kTextUnknownWord, start);
            }
            break;
        }
        case kCharOperator: {
            // 0 stands for "no token yet". It lies outside the id ranges tested below, so an
            // operator at the start matches none of them.
            const int last = ids.empty() ? 0 : ids.back();
            AddColourRecord(kColourOperator, p);
            if (ch == u'!' || ch == u':' || ch == u'<' || ch == u'=' || ch == u'>') {
                // Needed before the next character is read. These five characters either form a
                // pair with it or must have something after them.
                if (p == len - 1) return fail(kTextOperatorAtEnd, p);
                const char16_t next = s[static_cast<size_t>(p) + 1];
                if (next == u'<' || next == u'>') {
                    // Of the pairs ending in "<" or ">", only "<>" and "><" are accepted, both as
                    // not-equal; "=>" or ">>" is an error.
                    if (!((ch == u'<' && next == u'>') || (ch == u'>' && next == u'<')))
                        return fail(kTextBadOperatorPair, p);
                    push(FormulaId::kNotEqual, p);
                    p += 2;
                } else if (next == u'=') {
                    if (ch == u'=') return fail(kTextBadOperatorPair, p);
                    // ":=" is valid only directly after a variable's id. The error text depends on
                    // what stands there instead: a word of the language (8000 to 9900) or
                    // something else.
                    if (ch == u':' && !(last >= FormulaId::kVarFirst && last < FormulaId::kVarFirst + m_varCount))
                        return fail(last >= FormulaId::kKeywordFirst && last <= FormulaId::kKeywordLast
                                        ? kTextAssignAfterKeyword
                                        : kTextAssignAfterOther,
                                    p);
                    using namespace FormulaId;
                    // "=" was refused above, so the last arm can only be "!=".
                    const int id = ch == u':' ? kAssignVar
                        : ch == u'>'          ? kGreaterEqual
                        : ch == u'<'          ? kLessEqual
                                              : kNotEqual;
                    push(id, p);
                    p += 2;
                } else {
                    // "!" has a meaning only as part of "!=".
                    if (ch == u'!') return fail(kTextOperatorAtEnd, p);
                    // A single ":" must directly follow the id of an output line, in the same way
                    // that ":=" must follow a variable.
                    if (ch == u':' && !(last >= FormulaId::kLineFirst && last < FormulaId::kLineFirst + m_lineCount))
                        return fail(last >= FormulaId::kKeywordFirst && last <= FormulaId::kKeywordLast
                                        ? kTextAssignAfterKeyword
                                        : kTextAssignAfterOther,
                                    p);
                    using namespace FormulaId;
                    const int id = ch == u':' ? kAssignLine : ch == u'<' ? kLess : ch == u'>' ? kGreater : kEqual;
                    push(id, p);
                    p += 1;
                }
            } else if (ch == u'+' || ch == u'-') {
                using namespace FormulaId;
                const int sign = ch == u'+' ? kPlus : kMinus;
                // A sign with no left operand gets a zero in front: "-x" becomes 9009, 5002, x. In
                // "a > -3" minus (precedence 5) binds tighter than ">" (4), so the result is a >
                // (0 - 3). Both tokens carry the sign's position.
                if (ids.empty() || last == kOpenParen || last == kComma || (last >= kAssignLine && last <= kEqual)) {
                    push(kSignZero, p);
                    // After "*" or "/" the zero would not work: "a * 0 - b" means (a * 0) - b. The
                    // operator already pushed is turned into its negating form instead, so "a*-b"
                    // becomes a, 6003, b, and the position stays that of the "*".
                    push(sign, p);
                } else if ((last == kTimes || last == kDivide) && ch == u'-') {
                    ids.back() = last == kTimes ? kTimesNegative : kDivideNegative;
                } else {
                    push(sign, p);
                }
                ++p;
            } else {
                // What remains are the single characters "*", "/", "(", ")" and ",", whose ids
                // come from the word table.
                int id = 0;
                if (!LookupWord(std::u16string(1, ch), id)) return fail(kTextBadCharacter, p);
                push(id, p);
                ++p;
            }
            break;
        }
        case kCharDoubleQuote:
        case kCharSingleQuote: {
            const char16_t close = cls == kCharDoubleQuote ? u'"' : u'\'';
            // The other kind of quote mark is dropped from the text rather than ending it, so
            // "it's" in double quotes is stored as its.
            const char16_t dropped = cls == kCharDoubleQuote ? u'\'' : u'"';
            std::u16string text;
            ++p;
            bool closed = false;
            while (p < len) {
                const char16_t c = s[static_cast<size_t>(p)];
                if (c == close) {
                    closed = true;
                    ++p;
                    break;
                }
                // Braces are refused inside quotes too, and the position reported is that of the
                // opening quote.
                if (FormulaCharClass(c) == kCharNotAllowed) return fail(kTextBadCharacter, start);
                if (c != dropped) text.push_back(c);
                ++p;
            }
            if (!closed) return fail(cls == kCharDoubleQuote ? kTextNoClosingDoubleQuote : kTextNoClosingQuote, start);
            // Both kinds of quoted text show as texts.
            AddColourRecord(kColourText, start);
            // The length is measured after dropping quote marks, so those do not count towards the
            // limit.
            if (static_cast<int>(text.size()) > kMaxTextLength) return fail(kTextTooLong, start);
            // The two kinds are stored apart and get ids from different ranges: the first
            // double-quoted text is 8800, the first single-quoted one 13500.
            if (cls == kCharDoubleQuote) {
                if (m_quotedCount >= kMaxQuoted) return fail(kTextTooLong, start);
                m_quoted[m_quotedCount] = CString(text);
                push(FormulaId::kQuotedFirst + m_quotedCount++, start);
            } else {
                if (m_textCount >= kMaxTexts) return fail(kTextTooLong, start);
                m_texts[m_textCount] = CString(text);
                push(FormulaId::kTextFirst + m_textCount++, start);
            }
            break;
        }
        default: ++p; break;
        }
    }

    m_tokens = std::move(ids);
    m_tokenPos = std::move(pos);
    // Id 0 ends the list and is not the id of a token. Its position is the statement's length,
    // just past the last character.
    m_tokens.push_back(0);
    m_tokenPos.push_back(len);
    const int r = PostProcessStatement();
    return r;
}
