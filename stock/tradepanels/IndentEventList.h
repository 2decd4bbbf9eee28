// The positions panel's own list of the trade event lines (every refused
// request, pending-order change, stop change and deal as one line, newest
// last) that it shows as its real-time events list. The list is bounded: the oldest
// lines drop off once it holds kMaxLines.
//
// GUI thread only (the controller applies trade commands there).
#pragma once

#include "win/CString.h"

#include <cstdint>
#include <deque>

struct tagIndentEventLine
{
    int64_t time = 0; // UTC seconds
    BYTE kind = 0;
    // Lines handed over as finished texts: the two Chinese pairs.
    CString strKind, strText, strKindBig5, strTextBig5;
    // Lines the store words itself (nEvent >= 0): worded again in the
    // language in force whenever they are shown, so English shows English.
    int nEvent = -1;
    DWORD nId = 0;
    CString strSymbol;
    int nCode = 0;
};

class CIndentEventList
{
public:
    static constexpr size_t kMaxLines = 500;
    static CIndentEventList* GetInstance();

    const tagIndentEventLine& AddLine(const tagIndentEventLine& line);
    // A line worded from an event of the trading controller.
    const tagIndentEventLine& AddEvent(int64_t time, int event, DWORD id, const CString& symbol, int code);
    std::deque<tagIndentEventLine> CopyEventList() const { return m_lines; }
    size_t GetCount() const { return m_lines.size(); }
    // The newest line; null while the list is empty.
    const tagIndentEventLine* GetNewest() const { return m_lines.empty() ? nullptr : &m_lines.back(); }
    void Clear() { m_lines.clear(); }

private:
    std::deque<tagIndentEventLine> m_lines;
};

// The kind and event texts of a line in the language in force.
void WordRealInfoItem(const tagIndentEventLine& line, CString& kind, CString& text);
