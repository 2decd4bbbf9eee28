/*
 * Paints the sign and the time-out text of a result page. The sign is a picture loaded once by its
 * number, or, where that fails, a mark drawn from percentages of the rectangle so that it scales
 * with it. The text is drawn line by line with a running y that is handed back to the caller.
 */
#include "orders/TradeResultArt.h"

#include "core/LangPublic.h"
#include "win/ImageObj.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

// The loaded pictures by number (null: the program has none).
const CImageObj* ResultImageOf(UINT id)
{
    // A failed load is stored as null, so it is not tried again at each paint. The cache owns the
    // pictures for the life of the process, and callers must not delete them.
    static std::map<UINT, std::unique_ptr<CImageObj>> cache;
    auto it = cache.find(id);
    if (it == cache.end()) {
        auto image = std::make_unique<CImageObj>();
        if (!image->SetImage(id, 1, 0, u"png")) image.reset();
        it = cache.emplace(id, std::move(image)).first;
    }
    return it->second.get();
}

void DrawResultMark(CDC* dc, const CRect& rc, UINT id)
{
    // Any number other than success and failure gets the amber clock.
    const COLORREF fill = id == kResultImageSuccess   ? RGB(0x2E, 0xA0, 0x4F)
                          : id == kResultImageFailure ? RGB(0xD9, 0x3A, 0x3A)
                                                      : RGB(0xE8, 0xA0, 0x20);
    CBrush brush;
    brush.CreateSolidBrush(fill);
    CPen edge;
    edge.CreatePen(PS_SOLID, 1, fill);
    CBrush* oldBrush = dc->SelectObject(&brush);
    CPen* oldPen = dc->SelectObject(&edge);
    dc->Ellipse(&rc);
    CPen mark;
    // A tenth of the width but at least 2: a width of 48 gives 4, a width of 12 gives 2.
    mark.CreatePen(PS_SOLID, std::max(2, rc.Width() / 10), RGB(0xFF, 0xFF, 0xFF));
    dc->SelectObject(&mark);
    const int w = rc.Width(), h = rc.Height();
    // Coordinates are percentages of the rectangle: 27 in a width of 50 is 13 pixels from the
    // left.
    auto at = [&](int px, int py) { return CPoint(rc.left + w * px / 100, rc.top + h * py / 100); };
    auto line = [&](CPoint a, CPoint b) {
        dc->MoveTo(a.x, a.y);
        dc->LineTo(b.x, b.y);
    };
    if (id == kResultImageSuccess) {
        line(at(27, 52), at(44, 68));
        line(at(44, 68), at(74, 34));
    } else if (id == kResultImageFailure) {
        line(at(32, 32), at(68, 68));
        line(at(68, 32), at(32, 68));
    } else {
        line(at(50, 50), at(50, 24));
        line(at(50, 50), at(70, 60));
    }
    // The pen saved first is the caller's own, so this takes the mark pen out too, before the
    // local pens and brush are destroyed.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

} // namespace

void DrawTradeResultImage(CDC* dc, const CRect& rect, UINT imageId)
{
    if (const CImageObj* image = ResultImageOf(imageId)) {
        image->DrawPng(dc, rect, 0);
        return;
    }
    DrawResultMark(dc, rect, imageId);
}

int DrawTradeTimeoutLines(CDC* dc, int x, int y, int lineHeight, COLORREF text, COLORREF highlight)
{
    const CString second = LoadLangText(62144);
    dc->SetTextColor(RGB(0xFA, 0, 0));
    dc->TextOut(x, y, LoadLangText(62141));
    y += lineHeight;
    // The second text's first words highlighted, the rest after them.
    dc->SetTextColor(highlight);
    // The rest is placed by the measured width of these five characters, so the caller's font must
    // already be selected.
    const CString head = second.Left(5);
    dc->TextOut(x, y, head);
    dc->SetTextColor(text);
    dc->TextOut(x + dc->GetTextExtent(head).cx, y, second.Mid(5));
    y += lineHeight;
    dc->TextOut(x, y, LoadLangText(62147));
    y += lineHeight;
    const UINT rest[4] = {62150, 62153, 62500, 62503};
    for (int i = 0; i < 4; ++i) {
        // From y 100 with a line height of 20 the last line starts at 223, and 243 is returned.
        if (i == 3) y += 3;
        dc->TextOut(x, y, LoadLangText(rest[i]));
        y += lineHeight;
    }
    return y;
}
