/*
 * Keeps the bounded list of trade event lines for the positions panel and turns a line into
 * display text. AddEvent packs an event's raw values into a line and hands it to AddLine; no text
 * is built at that point. WordRealInfoItem makes the kind and event texts later, from those raw
 * values or from finished texts the line already carries.
 */
#include "tradepanels/IndentEventList.h"
#include "win/AppContext.h"

#include "core/LangPublic.h"
#include "tradepanels/TradePanelCommon.h"
#include "tradesession/TradeTexts.h"
#include "tradesession/TradeWindows.h"

namespace {

// Kind texts of the worded events, by ETradeEvent.
constexpr UINT kEventKindTexts[] = {79010, 79011, 79012, 79013, 79014, 79015, 79016, 79017};

CString EventIdText(const CString& symbol, DWORD id)
{
    CString t;
    t.Format(u"%s #%u", symbol, id);
    return t;
}

} // namespace

namespace {
// The context owns the object; the slot only numbers its place there.
constinit CContextSlot<CIndentEventList> kIndentEventListSlot;
} // namespace

CIndentEventList* CIndentEventList::GetInstance()
{
    return kIndentEventListSlot.Get([] { return new CIndentEventList(); },
                                    [](void* p) { delete static_cast<CIndentEventList*>(p); });
}

const tagIndentEventLine& CIndentEventList::AddLine(const tagIndentEventLine& line)
{
    // The 501st line pushes out the first. A deque keeps references to its other elements valid
    // through this, so the returned reference holds until its own line drops off or Clear runs.
    m_lines.push_back(line);
    while (m_lines.size() > kMaxLines) m_lines.pop_front();
    return m_lines.back();
}

const tagIndentEventLine& CIndentEventList::AddEvent(int64_t time, int event, DWORD id, const CString& symbol, int code)
{
    tagIndentEventLine line;
    line.time = time;
    line.kind = static_cast<BYTE>(event);
    line.nEvent = event;
    line.nId = id;
    line.strSymbol = symbol;
    line.nCode = code;
    return AddLine(line);
}

void WordRealInfoItem(const tagIndentEventLine& line, CString& kind, CString& text)
{
    // An nEvent outside 0 to 7, such as the default -1, has no entry in kEventKindTexts and takes
    // the finished texts instead: the simplified pair under LANG_GB, the Big5 pair otherwise.
    if (line.nEvent < 0 || line.nEvent >= static_cast<int>(std::size(kEventKindTexts))) {
        const bool simplified = g_nLanguage == LANG_GB;
        kind = simplified ? line.strKind : line.strKindBig5;
        text = simplified ? line.strText : line.strTextBig5;
        return;
    }
    kind = LoadLangText(kEventKindTexts[line.nEvent]);
    switch (line.nEvent) {
    case TE_FAILURE: text = LoadTradeErrorText(line.nCode); break;
    case TE_DEAL: {
        const tagDealReasonTexts r = GetDealReasonTexts(line.nCode);
        text = EventIdText(line.strSymbol, line.nId);
        if (r.nOpenCloseText) text += CString(u" ") + LoadLangText(r.nOpenCloseText);
        break;
    }
    default: text = EventIdText(line.strSymbol, line.nId); break;
    }
}
