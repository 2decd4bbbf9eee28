/*
 * Builds seven fonts in one go when the kit is first asked for, and lends them out by index; the
 * kit keeps ownership, so a borrowed pointer is good only while the kit lives.
 */
#include "tradepanels/TradeDraw.h"

#include "win/AppContext.h"

#include <new>

namespace {
// The context owns the kit; every window of the program shares it read-only.
constinit CContextSlot<CTradeDraw> kTradeDrawSlot;
} // namespace

CTradeDraw* CTradeDraw::GetInstance()
{
    // The deleter gets a void pointer and must cast it back to the real type, or the destructor
    // that frees the fonts would not run.
    return kTradeDrawSlot.Get([] { return new (std::nothrow) CTradeDraw(); },
                              [](void* p) { delete static_cast<CTradeDraw*>(p); });
}

CTradeDraw::CTradeDraw()
{
    struct Spec
    {
        int height;
        int weight;
        LPCTSTR face;
        BYTE charset;
        bool underline;
    };
    // A row's position is the index GetFont takes, so reordering rows changes callers' fonts.
    const Spec specs[kTradeDrawFontCount] = {
        {14, 400, u"宋体", CHINESEBIG5_CHARSET, false}, {14, 600, u"宋体", CHINESEBIG5_CHARSET, false},
        {12, 400, u"宋体", CHINESEBIG5_CHARSET, false}, {26, 700, u"Arial", ANSI_CHARSET, false},
        {12, 700, u"宋体", CHINESEBIG5_CHARSET, true},  {14, 700, u"Arial", ANSI_CHARSET, false},
        {14, 0, u"Arial", ANSI_CHARSET, false},
    };
    for (int i = 0; i < kTradeDrawFontCount; ++i) {
        const Spec& s = specs[i];
        m_fonts[i].CreateFont(s.height, 0, 0, 0, s.weight, 0, s.underline ? 1 : 0, 0, s.charset, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FF_SWISS, s.face);
    }
}

CTradeDraw::~CTradeDraw() = default;

CFont* CTradeDraw::GetFont(int index)
{
    if (index < 0 || index >= kTradeDrawFontCount) return nullptr;
    return &m_fonts[index];
}
