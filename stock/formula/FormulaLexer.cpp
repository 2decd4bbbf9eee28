// The formula vocabulary (word, arity and character-class tables) and the
// lexer that turns one statement into token ids.
#include "formula/FormulaCompute.h"
#include "formula/FormulaText.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

struct KeywordTables
{
    std::unordered_map<std::u16string, int> words;
    std::unordered_map<int, int> arity;
};

KeywordTables& Tables()
{
    static KeywordTables tables;
    return tables;
}

std::once_flag g_tablesOnce;

void AddWord(const char16_t* w, int id)
{
    Tables().words.emplace(w, id);
}

void AddFunction(const char16_t* w, int id, int args)
{
    Tables().words.emplace(w, id);
    Tables().arity[id] = args;
}

void Build()
{
    KeywordTables& t = Tables();
    t.words.reserve(300);
    t.arity.reserve(100);
    // Operators and punctuation.
    const struct { const char16_t* w; int id; } ops[] = {
        {u"*", 6001}, {u"/", 6002}, {u"*-", 6003}, {u"/-", 6004}, {u"+", 5001}, {u"-", 5002},
        {u">", 4001}, {u"<", 4002}, {u">=", 4005}, {u"<=", 4006}, {u"=", 4008}, {u"!=", 4009},
        {u"><", 4009}, {u"<>", 4009}, {u"and", 3001}, {u"or", 2001}, {u")", 9002}, {u"(", 9001},
        {u",", 9005}, {u":", 1001}, {u":=", 1002},
        // Draw attributes.
        {u"volstick", 9010}, {u"stick", 9011}, {u"circledot", 9012}, {u"pointdot", 9012},
        {u"linestick", 9013}, {u"crossdot", 9014}, {u"colorstick", 9015}, {u"buycase", 9016},
        {u"sellcase", 9017}, {u"colorred", 9100}, {u"colorgreen", 9101}, {u"colorblue", 9102},
        {u"coloryellow", 9103}, {u"colororange", 9104}, {u"colorpurple", 9105},
        {u"colorblack", 9106}, {u"colorwhite", 9107}, {u"colormagenta", 9108}, {u"colorcyan", 9109},
        {u"linethick1", 9300}, {u"linethick2", 9301}, {u"linethick3", 9302}, {u"linethick4", 9303},
        {u"linethick5", 9304}, {u"linethick6", 9305}, {u"linethick7", 9306}, {u"linedot", 9350},
        // Bar data words.
        {u"open", 9521}, {u"o", 9521}, {u"close", 9522}, {u"c", 9522}, {u"high", 9523}, {u"h", 9523},
        {u"low", 9524}, {u"l", 9524}, {u"advance", 9525}, {u"weekday", 9526}, {u"day", 9527},
        {u"month", 9528}, {u"year", 9529}, {u"hour", 9530}, {u"minute", 9531}, {u"amount", 9532},
        {u"vol", 9533}, {u"volume", 9533}, {u"v", 9533}, {u"isup", 9534}, {u"isdown", 9535},
        {u"isequal", 9536}, {u"decline", 9537}, {u"capital", 9538}, {u"indexo", 9541},
        {u"indexc", 9542}, {u"indexh", 9543}, {u"indexl", 9544}, {u"indexv", 9545},
        {u"indexa", 9546}, {u"indexdec", 9547}, {u"indexadv", 9548}, {u"buyvol", 9550},
        {u"sellvol", 9551}, {u"isbuyorder", 9552}, {u"activebuyvol", 9553},
        {u"activesellvol", 9554}, {u"time", 9560}, {u"date", 9561}, {u"volunit", 9580},
    };
    for (const auto& o : ops)
        AddWord(o.w, o.id);

    const struct { const char16_t* w; int id; int args; } basic[] = {
        {u"max", 8001, 2}, {u"abs", 8002, 1}, {u"exp", 8003, 1}, {u"min", 8004, 2}, {u"mod", 8005, 2},
        {u"reverse", 8006, 1}, {u"if", 8007, 3}, {u"ln", 8008, 1}, {u"not", 8009, 1},
        {u"sgn", 8010, 1}, {u"log", 8011, 1}, {u"pow", 8012, 2}, {u"sqrt", 8013, 1},
        {u"avedev", 8030, 2}, {u"count", 8031, 2}, {u"cross", 8032, 2}, {u"devsq", 8033, 2},
        {u"ema", 8034, 2}, {u"hhv", 8035, 2}, {u"llv", 8036, 2}, {u"sar", 8037, 3},
        {u"sarturn", 8038, 3}, {u"ref", 8039, 2}, {u"ma", 8040, 2}, {u"std", 8041, 2},
        {u"stdp", 8042, 2}, {u"sum", 8043, 2}, {u"varp", 8044, 2}, {u"var", 8045, 2},
        {u"sma", 8046, 3}, {u"sumbars", 8047, 2}, {u"bidprice", 8048, 1}, {u"bidvol", 8049, 1},
        {u"askprice", 8050, 1}, {u"askvol", 8051, 1}, {u"finance", 8052, 1}, {u"dynainfo", 8053, 1},
    };
    for (const auto& f : basic)
        AddFunction(f.w, f.id, f.args);

    const struct { const char16_t* w; int args; } ext[] = {
        {u"beeline", 5}, {u"radial", 5}, {u"wirebar", 5}, {u"backset", 2}, {u"barscount", 1},
        {u"barslast", 1}, {u"barssince", 1}, {u"dma", 2}, {u"hhvbars", 2}, {u"llvbars", 2},
        {u"zig2", 2}, {u"peak2", 3}, {u"peakbars2", 3}, {u"trough2", 3}, {u"troughbars2", 3},
        {u"forcast", 2}, {u"slope", 2}, {u"upward", 2}, {u"downward", 2}, {u"slowupcross", 3},
        {u"slowdowncross", 3}, {u"floatpercent", 1}, {u"floattype", 1}, {u"valueday", 3},
        {u"selfadd", 3}, {u"sin", 1}, {u"cos", 1}, {u"tan", 1}, {u"asin", 1}, {u"acos", 1},
        {u"atan", 1}, {u"backset2", 2}, {u"towervalue", 1}, {u"intpart", 1},
        {u"floatcommerce", 3}, {u"reflast", 2}, {u"refbegin", 2}, {u"valueaverage", 3},
        {u"floatcommercetype", 3}, {u"zig", 2}, {u"peak", 3}, {u"peakbars", 3}, {u"trough", 3},
        {u"troughbars", 3}, {u"winner", 1}, {u"cost", 1}, {u"drawicon", 3}, {u"drawline", 5},
        {u"drawtext", 3}, {u"extdata", 1}, {u"deployref", 4}, {u"deploysum", 2},
        {u"deploywin", 4}, {u"polyline", 2}, {u"stickline", 5}, {u"SetLineWidth", 3},
        {u"polylinevalue", 3}, {u"polylinetime", 3}, {u"between", 3}, {u"ceiling", 1},
        {u"filter", 2}, {u"floor", 1}, {u"longcross", 3}, {u"range", 3}, {u"partline", 21},
        {u"rgb", 3},
    };
    static_assert(sizeof(ext) / sizeof(ext[0]) == 66, "66 extended functions");
    int id = 8400;
    for (const auto& f : ext)
        AddFunction(f.w, id++, f.args);
    AddWord(u"winnertype", 8414);
    // "sin2" belongs to every run; entering it here keeps the tables read-only
    // once built.
    AddFunction(u"sin2", 8466, 1);
}

} // namespace

void BuildKeywordTables()
{
    std::call_once(g_tablesOnce, Build);
}

int FormulaCharClass(char16_t ch)
{
    if (ch >= u'0' && ch <= u'9')
        return 3;
    if (ch == u'.')
        return 3;
    if ((ch >= u'a' && ch <= u'z') || ch == u'_' || ch == u'#' || ch == u'$' || ch == u'@')
        return 4;
    switch (ch) {
    case u'+': case u'-': case u'*': case u'/': case u'>': case u',': case u'<': case u'=':
    case u')': case u'(': case u'!': case u':':
        return 5;
    case u' ': case u'\n': case u'\t': case u'\r':
        return 2;
    case u'{': case u'}':
        return 1;
    case u'"':
        return 6;
    case u'\'':
        return 7;
    default:
        return 4; // not in the table: counts as a word character
    }
}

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

bool CFormularComputeParent::LookupArity(int id, int& count) const
{
    const auto& arity = Tables().arity;
    auto it = arity.find(id);
    if (it != arity.end()) {
        count = it->second;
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

// Lexes one statement (without its ";"). Returns -1, or the statement position
// where the failing token starts with the error text set.
int CFormularComputeParent::Lex(const std::u16string& s)
{
    const int len = static_cast<int>(s.size());
    std::vector<int32_t> ids;
    std::vector<int32_t> pos;
    ids.reserve(64);
    pos.reserve(64);
    auto push = [&](int id, int p) {
        ids.push_back(id);
        pos.push_back(p);
    };
    auto nextNonBlank = [&](int from) {
        while (from < len && FormulaCharClass(s[static_cast<size_t>(from)]) == 2)
            ++from;
        return from;
    };
    auto fail = [&](int text, int p) {
        SetError(text);
        return p;
    };

    int p = 0;
    while (p < len) {
        // Two slots are kept for the line id and ":" that an unnamed statement gets.
        if (static_cast<int>(ids.size()) >= kMaxTokens - 3)
            return fail(kTextTooLong, p);
        const char16_t ch = s[static_cast<size_t>(p)];
        const int cls = FormulaCharClass(ch);
        const int start = p;
        switch (cls) {
        case 1:
            return fail(kTextBadCharacter, p);
        case 2:
            ++p;
            break;
        case 3: {
            while (p < len && FormulaCharClass(s[static_cast<size_t>(p)]) == 3 &&
                   (s[static_cast<size_t>(p)] == u'.' || (s[static_cast<size_t>(p)] >= u'0' && s[static_cast<size_t>(p)] <= u'9')))
                ++p;
            if (p - start > kMaxNumberLength)
                return fail(kTextTooLong, start);
            std::string digits;
            bool hasDot = false;
            for (int i = start; i < p; ++i) {
                digits.push_back(static_cast<char>(s[static_cast<size_t>(i)]));
                hasDot = hasDot || s[static_cast<size_t>(i)] == u'.';
            }
            const double value = std::strtod(digits.c_str(), nullptr);
            if (hasDot) {
                if (m_floatCount >= kMaxFloatConsts)
                    return fail(kTextTooManyFloats, start);
                m_floatConsts[m_floatCount] = static_cast<float>(value);
                push(12000 + m_floatCount++, start);
            } else {
                if (m_intCount >= kMaxIntConsts)
                    return fail(kTextTooManyInts, start);
                int32_t whole = 0;
                if (value >= 2147483647.0)
                    whole = 2147483647;
                else if (value > 0)
                    whole = static_cast<int32_t>(value);
                m_intConsts[m_intCount] = whole;
                push(13000 + m_intCount++, start);
            }
            break;
        }
        case 4: {
            while (p < len) {
                const int c = FormulaCharClass(s[static_cast<size_t>(p)]);
                if (c != 3 && c != 4)
                    break;
                ++p;
            }
            const std::u16string word = s.substr(static_cast<size_t>(start), static_cast<size_t>(p - start));
            const int after = nextNonBlank(p);
            const bool colonNext = after < len && s[static_cast<size_t>(after)] == u':';
            int id = 0;
            if (LookupWord(word, id)) {
                if (ids.empty() && colonNext && id >= 10000)
                    return fail(kTextNameDefinedAgain, start);
                push(id, start);
            } else if (ids.empty() && colonNext) {
                if (static_cast<int>(word.size()) > kMaxNameLength)
                    return fail(kTextNameTooLong, start);
                if (after == len - 1)
                    return fail(kTextColonAtEnd, start);
                if (s[static_cast<size_t>(after) + 1] == u'=') {
                    if (m_varCount >= kMaxVars)
                        return fail(kTextTooManyVars, start);
                    const int i = m_varCount++;
                    m_names[word] = 10000 + i;
                    m_vars[i].ResetParts();
                    m_vars[i].line = AllocBuffer();
                    m_vars[i].e = -1; // nothing assigned yet
                    m_varNames[i] = CString(word);
                    push(10000 + i, start);
                } else {
                    if (m_lineCount >= kMaxLines)
                        return fail(kTextTooManyLines, start);
                    const int i = m_lineCount++;
                    m_names[word] = 11000 + i;
                    m_lines[i].ResetParts();
                    m_lines[i].line = AllocBuffer();
                    m_lines[i].e = -1;
                    m_lineNames[i] = CString(word);
                    push(11000 + i, start);
                }
                p = after;
            } else if (word.size() == 11 && word.compare(0, 5, u"color") == 0) {
                if (m_colorCount >= kMaxColors)
                    return fail(kTextTooLong, start);
                m_colorTexts[m_colorCount] = CString(word.substr(5));
                push(9200 + m_colorCount++, start);
            } else {
                return fail(kTextUnknownWord, start);
            }
            break;
        }
        case 5: {
            const int last = ids.empty() ? 0 : ids.back();
            if (ch == u'!' || ch == u':' || ch == u'<' || ch == u'=' || ch == u'>') {
                if (p == len - 1)
                    return fail(kTextOperatorAtEnd, p);
                const char16_t next = s[static_cast<size_t>(p) + 1];
                if (next == u'<' || next == u'>') {
                    if (!((ch == u'<' && next == u'>') || (ch == u'>' && next == u'<')))
                        return fail(kTextBadOperatorPair, p);
                    push(4009, p);
                    p += 2;
                } else if (next == u'=') {
                    if (ch == u'=')
                        return fail(kTextBadOperatorPair, p);
                    if (ch == u':' && !(last >= 10000 && last < 10000 + m_varCount))
                        return fail(last >= 8000 && last <= 9900 ? kTextAssignAfterKeyword : kTextAssignAfterOther, p);
                    const int id = ch == u':' ? 1002 : ch == u'>' ? 4005 : ch == u'<' ? 4006 : 4009;
                    push(id, p);
                    p += 2;
                } else {
                    if (ch == u'!')
                        return fail(kTextOperatorAtEnd, p);
                    if (ch == u':' && !(last >= 11000 && last < 11000 + m_lineCount))
                        return fail(last >= 8000 && last <= 9900 ? kTextAssignAfterKeyword : kTextAssignAfterOther, p);
                    const int id = ch == u':' ? 1001 : ch == u'<' ? 4002 : ch == u'>' ? 4001 : 4008;
                    push(id, p);
                    p += 1;
                }
            } else if (ch == u'+' || ch == u'-') {
                const int sign = ch == u'+' ? 5001 : 5002;
                if (ids.empty() || last == 9001 || last == 9005 || (last >= 1001 && last <= 4008)) {
                    push(9009, p);
                    push(sign, p);
                } else if ((last == 6001 || last == 6002) && ch == u'-') {
                    ids.back() = last == 6001 ? 6003 : 6004;
                } else {
                    push(sign, p);
                }
                ++p;
            } else {
                int id = 0;
                if (!LookupWord(std::u16string(1, ch), id))
                    return fail(kTextBadCharacter, p);
                push(id, p);
                ++p;
            }
            break;
        }
        case 6:
        case 7: {
            const char16_t close = cls == 6 ? u'"' : u'\'';
            const char16_t dropped = cls == 6 ? u'\'' : u'"';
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
                if (FormulaCharClass(c) == 1)
                    return fail(kTextBadCharacter, start);
                if (c != dropped)
                    text.push_back(c);
                ++p;
            }
            if (!closed)
                return fail(cls == 6 ? kTextNoClosingDoubleQuote : kTextNoClosingQuote, start);
            if (static_cast<int>(text.size()) > kMaxTextLength)
                return fail(kTextTooLong, start);
            if (cls == 6) {
                if (m_quotedCount >= kMaxQuoted)
                    return fail(kTextTooLong, start);
                m_quoted[m_quotedCount] = CString(text);
                push(8800 + m_quotedCount++, start);
            } else {
                if (m_textCount >= kMaxTexts)
                    return fail(kTextTooLong, start);
                m_texts[m_textCount] = CString(text);
                push(13500 + m_textCount++, start);
            }
            break;
        }
        default:
            ++p;
            break;
        }
    }

    m_tokens = std::move(ids);
    m_tokenPos = std::move(pos);
    m_tokens.push_back(0);
    m_tokenPos.push_back(len);
    const int r = PostProcessStatement();
    return r;
}
