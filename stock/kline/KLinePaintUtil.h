// Small helpers of the chart's painters: objects selected into a DC for one
// painter and put back when it returns, and a DC for measuring text outside a
// paint (the collectors of the rectangles to invalidate).
#pragma once

#include "win/Gdi.h"

#include <cstdlib>

namespace klinepaint {

// The label text colour on a label fill: the skin's colour, unless it would
// barely show on that fill (the black skin's white text on the colour set's
// yellow fill), then black or white, whichever stands out.
inline COLORREF ReadableLabelText(COLORREF fill, COLORREF preferred)
{
    auto lum = [](COLORREF c) { return (299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c)) / 1000; };
    const int f = lum(fill);
    if (std::abs(lum(preferred) - f) >= 100) return preferred;
    return f >= 128 ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

// Selects pens, brushes and fonts into a DC and restores the previous ones
// (and the text colour and background mode) when it goes.
class CDcScope
{
public:
    explicit CDcScope(CDC* dc) : m_dc(dc)
    {
        m_text = dc->GetTextColor();
        m_bkMode = dc->SetBkMode(TRANSPARENT);
    }
    ~CDcScope()
    {
        if (m_pen) m_dc->SelectObject(m_pen);
        if (m_brush) m_dc->SelectObject(m_brush);
        if (m_font) m_dc->SelectObject(m_font);
        if (m_stockBrush) m_dc->SelectObject(m_stockBrush);
        m_dc->SetTextColor(m_text);
        m_dc->SetBkMode(m_bkMode);
    }
    CDcScope(const CDcScope&) = delete;
    CDcScope& operator=(const CDcScope&) = delete;

    void Pen(CPen* pen)
    {
        CPen* old = m_dc->SelectObject(pen);
        if (!m_pen) m_pen = old;
    }
    void Brush(CBrush* brush)
    {
        CBrush* old = m_dc->SelectObject(brush);
        if (!m_brush && !m_stockBrush) m_brush = old;
    }
    void NullBrush()
    {
        CGdiObject* old = m_dc->SelectStockObject(NULL_BRUSH);
        if (!m_brush && !m_stockBrush) m_stockBrush = old;
    }
    void Font(CFont* font)
    {
        CFont* old = m_dc->SelectObject(font);
        if (!m_font) m_font = old;
    }

private:
    CDC* m_dc;
    CPen* m_pen = nullptr;
    CBrush* m_brush = nullptr;
    CGdiObject* m_stockBrush = nullptr;
    CFont* m_font = nullptr;
    COLORREF m_text = 0;
    int m_bkMode = OPAQUE;
};

// A memory DC that only measures text (no bitmap is drawn on).
CDC& MeasureDC();

} // namespace klinepaint
