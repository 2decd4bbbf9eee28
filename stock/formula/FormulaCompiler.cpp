// The compiler: statements, the statement rewrite for output lines and draw
// attributes, the syntax checks and the ordering by binding strength.
#include "formula/FormulaCompute.h"
#include "formula/FormulaIds.h"
#include "formula/FormulaRecord.h"
#include "formula/FormulaText.h"

#include <string>

using namespace FormulaId;

namespace {

// Turns the text of a formula into one postfix program, statement by statement. Compile cuts the
// text at semicolons and has each statement lexed into m_tokens and m_tokenPos, parallel lists
// with a closing entry; PostProcessStatement then gives an unassigned expression its output line
// and strips the draw words. CheckSyntax has to pass before CompileExpression, which relies on
// matched parentheses and writes the tokens in prefix order to a queue that Compile appends
// reversed. The first failing statement ends the loop, and m_errorPos keeps its place in the text,
// with -1 for no error.
bool IsFunctionId(int id) { return id >= kFunctionFirst && id <= kFunctionLast; }

// Expects lower-case letters: 'a' (97) less 87 gives 10 and 'f' (102) gives 15. Other characters
// can come out negative.
int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    return static_cast<int>(c) - 87;
}

} // namespace

// The statement rewrite at the end of the lexer. Returns -1, or a statement
// position with the error text set.
int CFormularComputeParent::PostProcessStatement()
{
    // Counts output lines, so it is taken back below when the statement turns out to assign a
    // variable. The draw attributes are stored under this index.
    ++m_curLine;
    const int count = static_cast<int>(m_tokens.size()) - 1; // without the 0
    int assign = -1;
    for (int i = 0; i < count; ++i) {
        const int t = m_tokens[static_cast<size_t>(i)];
        if (t == kAssignVar) {
            --m_curLine;
            return -1;
        }
        if (t == kAssignLine) {
            assign = i;
            break;
        }
        if (t >= kDeployRef && t <= kDeployWin) m_usesDeploy = 1;
    }
    if (assign < 0) {
        if (m_lineCount >= kMaxLines) {
            SetError(kTextTooManyLines);
            return 0;
        }
        CString name;
        if (m_record)
            name = m_record->m_name;
        else
            name.Format(u"l%d", m_curLine);
        const int i = m_lineCount++;
        m_names[name.str()] = kLineFirst + i;
        m_lines[i].ResetParts();
        m_lines[i].line = AllocBuffer();
        m_lines[i].e = -1;
        m_lineNames[i] = name;
        // A bare expression gets the tokens of an explicit line assignment, so the syntax check
        // and the compiler see one form. m_tokenPos must grow by the same two entries; position 0
        // makes an error on them point to the start of the statement.
        m_tokens.insert(m_tokens.begin(), {kLineFirst + i, kAssignLine});
        m_tokenPos.insert(m_tokenPos.begin(), {0, 0});
    }
    if (m_curLine < 0 || m_curLine >= kMaxLines) return -1;
    const int line = m_curLine;
    m_lineStyle[line] = 0;
    // The bound leaves out the closing 0. After a removal the index goes back to the gap, since
    // the tokens behind it have moved down.
    for (size_t i = 0; i + 1 < m_tokens.size();) {
        const int d = m_tokens[i];
        if (d < kDrawFirst || d > kDrawLast) {
            ++i;
            continue;
        }
        if (d <= kStyleLast) {
            int style = d - kDrawFirst + 1;
            // These two are stored as 107 and 108; the others keep their number counted from 1.
            if (style == 7 || style == 8) style += 100;
            m_lineStyle[line] = style;
        } else if (d <= kColorLast) {
            static const int colours[] = {255,      65280, 16711680, 65535,    25855,
                                          16711935, 0,     16777215, 16711935, 16776960};
            m_lineColor[line] = colours[d - kColorFirst];
        } else if (d >= kColorTextFirst && d < kColorTextFirst + m_colorCount) {
            const CString& hex = m_colorTexts[d - kColorTextFirst];
            if (hex.GetLength() == 6) {
                // Characters that are not hex digits still count (code - 87); the
                // sum wraps in 32 bits rather than overflowing.
                auto pair = [&](int i) { return uint32_t(HexValue(hex[i])) * 16u + uint32_t(HexValue(hex[i + 1])); };
                // The first pair lands in the highest byte, so "00ff00" gives 255 * 256 = 65280.
                m_lineColor[line] = static_cast<int32_t>(pair(0) * 65536u + pair(2) * 256u + pair(4));
            }
        } else if (d >= kThickFirst && d <= kThickLast) {
            m_lineThick[line] = d - kThickFirst + 1;
        } else if (d == kLineDot) {
            // The dot is an offset on the thickness already stored: 2 becomes 102.
            m_lineThick[line] += 100;
        }
        // Take the word out with the "," before it.
        size_t from = i;
        // A comma left behind would start an empty operand in CheckSyntax and fail with
        // kTextMissingValue.
        if (i > 0 && m_tokens[i - 1] == kComma) from = i - 1;
        m_tokens.erase(m_tokens.begin() + static_cast<long>(from), m_tokens.begin() + static_cast<long>(i) + 1);
        m_tokenPos.erase(m_tokenPos.begin() + static_cast<long>(from), m_tokenPos.begin() + static_cast<long>(i) + 1);
        i = from;
    }
    return -1;
}

// Keeps a running count of operands less operators from start on: a + b * c goes 1, 0, 1, 0, 1,
// and a complete expression ends at 1. A comma reached with a count of 1 ends the check
// successfully, as what follows is checked by another call. depth0 is the parenthesis depth at
// start, so that the closing of the group it lies in can be recognised.
int CFormularComputeParent::CheckOperandBalance(int start, int depth0, int& errorText)
{
    const int last = static_cast<int>(m_tokens.size()) - 2;
    if (start > last) {
        errorText = kTextMissingValue;
        return start - 1 < 0 ? 0 : start - 1;
    }
    int count = 0;
    int depth = depth0;
    for (int i = start; i <= last; ++i) {
        // The count is tested one token late, so in a + * b the error is placed on b. An excess
        // left by the last token is caught after the loop.
        if (count < 0) {
            errorText = kTextMissingValue;
            return i;
        }
        if (count > 1) {
            errorText = kTextMissingOperator;
            return i;
        }
        const int t = m_tokens[static_cast<size_t>(i)];
        if (t == kOpenParen) {
            ++depth;
        } else if (t == kCloseParen) {
            --depth;
            if ((depth == 0 || depth == depth0) && count != 1) {
                errorText = kTextBadParenthesis;
                return i;
            }
        } else if (t == kComma) {
            if (count == 1) return -1;
            errorText = kTextBadCharacter;
            return i;
        } else if (IsFunctionId(t)) {
        } else if (t >= kQuotedFirst && t <= kQuotedLast) {
            // When a parenthesis follows, the content of the parentheses supplies the operand, as
            // with a function.
            if (!(i + 1 <= last && m_tokens[static_cast<size_t>(i) + 1] == kOpenParen)) ++count;
        } else if (t < kKeywordFirst) {
            --count;
        } else if (t > kDrawLast || t == kSignZero) {
            ++count;
        }
    }
    if (count == 1 || last == start) return -1;
    errorText = count > 1 ? kTextMissingOperator : kTextMissingValue;
    return last;
}

// Returns -1 or the index of the failing token, with the error text set.
int CFormularComputeParent::CheckSyntax()
{
    const int last = static_cast<int>(m_tokens.size()) - 2;
    int depth = 0;
    for (int i = 0; i <= last; ++i) {
        const int t = m_tokens[static_cast<size_t>(i)];
        if (t == kOpenParen)
            ++depth;
        else if (t == kCloseParen && --depth < 0) {
            SetError(kTextUnopenedParenthesis);
            return i;
        }
    }
    if (depth > 0) {
        SetError(kTextUnclosedParenthesis);
        return last + 1; // the end of the statement
    }
    int errorText = 0;
    int r = CheckOperandBalance(0, 0, errorText);
    depth = 0;
    // Each opening parenthesis and comma begins a check of its own, because a check stops at the
    // first comma it accepts. In max(a,b c) the one from the start ends at the comma, and only the
    // one begun behind it finds b c.
    for (int i = 0; r < 0 && i <= last; ++i) {
        const int t = m_tokens[static_cast<size_t>(i)];
        if (t == kOpenParen) {
            ++depth;
            r = CheckOperandBalance(i + 1, depth, errorText);
        } else if (t == kComma) {
            r = CheckOperandBalance(i + 1, depth, errorText);
        } else if (t == kCloseParen) {
            --depth;
        }
    }
    if (r >= 0) {
        SetError(errorText);
        return r;
    }
    for (int i = 0; i <= last; ++i) {
        const int t = m_tokens[static_cast<size_t>(i)];
        if (t < kFunctionFirst || t > kQuotedLast) continue;
        if (t >= kQuotedFirst) {
            SetError(kTextFormulaReference);
            return i;
        }
        if (i + 1 > last || m_tokens[static_cast<size_t>(i) + 1] != kOpenParen) {
            SetError(kTextNoArgumentList);
            return i;
        }
        int arity = 1;
        if (!LookupArity(t, arity)) arity = 1;
        int commas = 0;
        int d = 0;
        // Counts only the commas of this call: max(a,min(b,c)) has one at depth 1, which fits an
        // arity of 2.
        for (int j = i + 1; j <= last; ++j) {
            const int u = m_tokens[static_cast<size_t>(j)];
            if (u == kOpenParen)
                ++d;
            else if (u == kCloseParen) {
                if (--d == 0) break;
            } else if (u == kComma && d == 1)
                ++commas;
        }
        // kPartline takes any odd number of arguments up to its arity; the other functions need
        // exactly theirs.
        const bool ok = t == kPartline ? (commas % 2 == 0 && commas + 1 <= arity) : commas == arity - 1;
        if (!ok) {
            SetError(kTextWrongArgumentCount);
            return i;
        }
    }
    return -1;
}

// Appends tokens first..last in prefix order: the weakest operator, then its left and right sides,
// each split again in the same way. Parentheses and commas only steer the splitting and are not
// queued.
void CFormularComputeParent::CompileExpression(int first, int last, std::vector<int32_t>& queue, int depthGuard)
{
    if (first > last || depthGuard > kMaxTokens) return;
    auto matching = [&](int open) {
        int d = 0;
        for (int i = open; i <= last; ++i) {
            const int t = m_tokens[static_cast<size_t>(i)];
            if (t == kOpenParen)
                ++d;
            else if (t == kCloseParen && --d == 0)
                return i;
        }
        return -1;
    };
    // Strips parentheses only when they enclose the whole range. In (a+b)*(c+d) the first one
    // closes in the middle, so both pairs stay.
    while (first < last && m_tokens[static_cast<size_t>(first)] == kOpenParen && matching(first) == last) {
        ++first;
        --last;
    }
    if (first > last) return;
    if (first == last) {
        queue.push_back(m_tokens[static_cast<size_t>(first)]);
        return;
    }
    int split = -1;
    int best = 1 << 30;
    int depth = 0;
    for (int i = first; i <= last; ++i) {
        const int t = m_tokens[static_cast<size_t>(i)];
        if (t == kCloseParen) --depth;
        // The thousands of an id are its binding strength, lowest being weakest. Accepting an
        // equal strength picks the last such operator, which groups to the left: a - b - c splits
        // at the second minus. With < it would become a - (b - c).
        if (depth == 0 && t / 1000 <= best) {
            best = t / 1000;
            split = i;
        }
        if (t == kOpenParen) ++depth;
    }
    if (split < 0) return;
    const int s = m_tokens[static_cast<size_t>(split)];
    auto part = [&](int a, int b) {
        if (a == b)
            queue.push_back(m_tokens[static_cast<size_t>(a)]);
        else
            CompileExpression(a, b, queue, depthGuard + 1);
    };
    if (s >= kFunctionFirst && s < kQuotedLast) {
        queue.push_back(s);
        int arity = 1;
        if (!LookupArity(s, arity)) arity = 1;
        int p = split + 1;
        if (p > last || m_tokens[static_cast<size_t>(p)] != kOpenParen) return;
        // p stands on the opening parenthesis or on the comma before the next argument, q on the
        // comma or parenthesis that ends it. The closing parenthesis ends the loop early when
        // fewer arguments than the arity were written.
        for (int taken = 0; taken < arity; ++taken) {
            const int a = p + 1;
            int d = 0;
            int q = a;
            for (; q <= last; ++q) {
                const int t = m_tokens[static_cast<size_t>(q)];
                if (t == kOpenParen)
                    ++d;
                else if (t == kCloseParen) {
                    if (d == 0) break;
                    --d;
                } else if (t == kComma && d == 0)
                    break;
            }
            if (q > last) q = last;
            if (a <= q - 1) part(a, q - 1);
            p = q;
            if (m_tokens[static_cast<size_t>(q)] == kCloseParen) break;
        }
        return;
    }
    if (s < kKeywordFirst) {
        queue.push_back(s);
        if (first <= split - 1) part(first, split - 1);
        if (split + 1 <= last) part(split + 1, last);
    }
}

void CFormularComputeParent::Compile()
{
    if (m_barCount <= 0) return;
    m_errorPos = -1;
    m_program.clear();
    m_curLine = -1;
    const std::u16string& text = m_source.str();
    const int len = static_cast<int>(text.size());
    int start = 0;
    std::vector<int32_t> queue;
    for (int i = 0; i < len; ++i) {
        const bool semi = text[static_cast<size_t>(i)] == u';';
        // The last character ends a statement too, so the final semicolon is optional.
        if (!semi && i != len - 1) continue;
        const int end = semi ? i : i + 1; // statement is [start, end)
        if (semi && end == start) {
            SetError(kTextBadCharacter);
            m_errorPos = i;
            break;
        }
        const std::u16string statement = text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
        m_colorOffset = start;
        const int lexed = Lex(statement);
        if (lexed != -1) {
            m_errorPos = start + lexed;
            break;
        }
        const int bad = CheckSyntax();
        if (bad != -1) {
            // CheckSyntax returns a token index, which needs m_tokenPos to become a character
            // position; Lex returns a position directly.
            m_errorPos = start + m_tokenPos[static_cast<size_t>(bad)];
            break;
        }
        queue.clear();
        CompileExpression(0, static_cast<int>(m_tokens.size()) - 2, queue, 0);
        // Leaves room for the closing 0: at most 1999 entries plus the 0 make kMaxProgram.
        if (static_cast<int>(m_program.size() + queue.size()) >= kMaxProgram) {
            SetError(kTextTooLong);
            m_errorPos = start;
            break;
        }
        // Reversed prefix order puts the operands before their operator, the right one first: a -
        // b is queued as - a b and stored as b a -. Reversing each statement by itself keeps the
        // statements in their written order.
        for (auto it = queue.rbegin(); it != queue.rend(); ++it) m_program.push_back(*it);
        start = i + 1;
    }
    m_program.push_back(0);
    for (int i = 0; i < m_lineCount; ++i) {
        if (PeriodWordCode(m_lineNames[i]) != 0) {
            SetError(kTextPeriodWordName);
            m_errorPos = 0;
            break;
        }
    }
    // Rewrites the program, so it runs once all statements are in and none has failed.
    if (m_errorPos == -1) ShareRepeats();
}

// Returns 0 when the name is no period word. For the first three words a beginning is enough, and
// their order matters: "m" and "min" fit both min1 and min5 and give 35. "min15" is longer than
// min1, so it falls through to the exact list.
int CFormularComputeParent::PeriodWordCode(const CString& name)
{
    CString t(name);
    t.MakeLower();
    const std::u16string& s = t.str();
    auto prefixOf = [&](const char16_t* word) {
        const std::u16string w(word);
        return s.size() <= w.size() && w.compare(0, s.size(), s) == 0;
    };
    if (prefixOf(u"hsdata")) return 25;
    if (prefixOf(u"min1")) return 35;
    if (prefixOf(u"min5")) return 1;
    static const struct
    {
        const char16_t* w;
        int code;
    } exact[] = {
        {u"min15", 2}, {u"min30", 3}, {u"min60", 4}, {u"day", 5}, {u"week", 6}, {u"month", 7}, {u"year", 8},
    };
    for (const auto& e : exact)
        if (s == e.w) return e.code;
    return 0;
}
