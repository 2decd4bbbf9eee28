// The current quote in the main pane while the chart shows the newest bars:
// dashed lines at the last price, the ask and the bid, each with a boxed
// price label near the price axis, and the rectangles they cover.
#include "kline/KLinePaintUtil.h"
#include "kline/KLineWnd.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "marketdata/MarketFormat.h"

#include <cmath>

using klinepaint::CDcScope;
using klinepaint::ReadableLabelText;

namespace {

// Quote slots of the last price, the bid and the ask.
constexpr int kSlotLast = 5;
constexpr int kSlotBid = 10;
constexpr int kSlotAsk = 11;

} // namespace

// Rejects empty values, NaN, infinity and a price that RoundPrice turns into zero, so that no line
// is drawn for a missing quote. Taking the absolute difference lets negative prices pass.
bool IsMarkablePrice(float price)
{
    if (IsEmptyValue(price) || !std::isfinite(price)) return false;
    return std::fabs(RoundPrice(4, price) - RoundPrice(4, 0.0)) > 1e-5;
}

namespace {

// The quote lines, the labels and the repaint list all ask this first, so none of them appears
// once the chart is scrolled away from the newest bar.
bool QuoteShown(const CKLineWnd& w)
{
    return w.m_panes[0].nVisible && w.HasBars() && w.m_bars.bAtNewest && w.m_quote.nFilled;
}

// Draws a boxed label: rounded border, fill, centred text.
void BoxedLabel(CDC* dc, const CRect& rc, const CString& text)
{
    if (!dc->RectVisible(&rc)) return;
    dc->RoundRect(rc.left, rc.top, rc.right, rc.bottom, 2, 2);
    CRect r = rc;
    dc->DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

} // namespace

// The DC is not used because the lines go through DrawBackgroundHLine. Without a markable last
// price the ask and bid lines are left out too.
void CKLineWnd::DrawQuoteLines(CDC*)
{
    if (!QuoteShown(*this)) return;
    const float last = m_quote.F(kSlotLast);
    if (!IsMarkablePrice(last)) return;
    const COLORREF colour = CColorManager::GetInstance()->GetColor(67);
    const int L = GetLeftAxisWidth(), R = GetPlotRight();
    const int T0 = GetPaneTop(0), h = m_panes[0].nHeight;
    DrawBackgroundHLine(2, L, R, PriceY(last), colour, 2);
    auto side = [&](int slot, int flag) {
        const float p = m_quote.F(slot);
        if (!flag || !IsMarkablePrice(p)) return;
        const int y = PriceY(p);
        // Ask and bid lines keep clear of the pane's edges; the last price line has no such test.
        // With T0 at 0 and a height of 300, y from 23 to 290 passes.
        if (y > T0 + 22 && y < T0 + h - 9) DrawBackgroundHLine(2, L, R, y, colour, 2);
    };
    side(kSlotAsk, m_bAskLine);
    side(kSlotBid, m_bBidLine);
}

// Painting and CollectQuoteLabelRects both call this, so they agree on the place. The label stands
// on its line, except in the strip of a right axis, where it is centred: y 100 and height 13 give
// 93 to 106. It is then shifted, not cut, to stay between T0 + 22 and T0 + h - 9.
void CKLineWnd::LastPriceLabelRect(CDC* pDC, CRect& rc, CString& text) const
{
    const float p = m_quote.F(kSlotLast);
    FormatFloatPrice(text, m_nDigits, p, false);
    const CSize ts = TextSize(1, text);
    const int y = PriceY(p), tw = ts.cx, th = ts.cy;
    int left, top;
    if (m_bAxisRight) {
        left = m_bAxisLabelsOnSide ? GetAxisLeft() + 7 : GetLeftAxisWidth();
        top = m_bAxisLabelsOnSide ? y + th / 2 - th : y - th;
    } else {
        left = m_bAxisLabelsOnSide ? GetPlotRight() - tw : GetAxisRight() - 7 - tw;
        top = y - th;
    }
    rc.SetRect(left, top, left + tw, top + th);
    const int T0 = GetPaneTop(0), h = m_panes[0].nHeight;
    if (rc.top < T0 + 22)
        rc.OffsetRect(0, T0 + 22 - rc.top);
    else if (rc.bottom > T0 + h - 9)
        rc.OffsetRect(0, T0 + h - 9 - rc.bottom);
    rc.right += 5;
}

// Fills rc and text in either case; the result only says whether some part of the box lies within
// the pane's limits. The box is not shifted inside as the last price label is, so a bid or ask far
// out of range gets no label instead of one at the edge.
bool CKLineWnd::BidAskLabelRect(CDC* pDC, bool ask, CRect& rc, CString& text) const
{
    const float p = m_quote.F(ask ? kSlotAsk : kSlotBid);
    FormatFloatPrice(text, m_nDigits, p, false);
    const CSize ts = TextSize(1, text);
    const int y = PriceY(p), tw = ts.cx, th = ts.cy;
    // The ask above its line and the bid below, the other way round upside down.
    const bool above = ask != (CoordinateReverse != 0);
    int left, top;
    // Here LastPriceLabelRect puts the last price into the axis strip, so the bid and ask go to
    // the right end of the plot and stay clear of it.
    if (m_bAxisRight && m_bAxisLabelsOnSide) {
        left = GetPlotRight() - tw - 3;
        top = above ? y - th - 1 : y + 2;
    } else {
        left = m_bAxisRight ? GetLeftAxisWidth() : m_bAxisLabelsOnSide ? GetPlotRight() - tw : GetAxisRight() - 7 - tw;
        top = above ? y - th : y + 2;
    }
    rc.SetRect(left, top, left + tw + 5, top + th);
    const int T0 = GetPaneTop(0), h = m_panes[0].nHeight;
    return T0 + 22 < rc.bottom && rc.top < T0 + h - 9;
}

void CKLineWnd::DrawLastPriceLabel(CDC* pDC)
{
    if (!m_pScreen || !QuoteShown(*this) || !IsMarkablePrice(m_quote.F(kSlotLast))) return;
    const CConfig* cfg = CConfig::GetInstance();
    const CColorManager* cm = CColorManager::GetInstance();
    CDcScope scope(pDC);
    scope.Font(ConfigFont(1));
    CPen border(PS_SOLID, 1, cm->GetColor(69));
    CBrush fill(cfg->m_curColors[20]);
    scope.Pen(&border);
    scope.Brush(&fill);
    pDC->SetTextColor(ReadableLabelText(cfg->m_curColors[20], cm->GetColor(52)));
    CRect rc;
    CString text;
    LastPriceLabelRect(pDC, rc, text);
    BoxedLabel(pDC, rc, text);
}

void CKLineWnd::DrawBidAskLabels(CDC* pDC)
{
    if (!m_pScreen || !QuoteShown(*this)) return;
    // Both prices must be markable for either label to show, whereas the flags in the loop switch
    // each side on its own.
    if (!IsMarkablePrice(m_quote.F(kSlotAsk)) || !IsMarkablePrice(m_quote.F(kSlotBid))) return;
    const CConfig* cfg = CConfig::GetInstance();
    const CColorManager* cm = CColorManager::GetInstance();
    CDcScope scope(pDC);
    scope.Font(ConfigFont(1));
    CPen border(PS_SOLID, 1, cm->GetColor(69));
    CBrush fill(cfg->m_curColors[20]);
    scope.Pen(&border);
    scope.Brush(&fill);
    pDC->SetTextColor(ReadableLabelText(cfg->m_curColors[20], cm->GetColor(52)));
    for (bool ask : {true, false}) {
        if (!(ask ? m_bAskLine : m_bBidLine)) continue;
        CRect rc;
        CString text;
        if (BidAskLabelRect(pDC, ask, rc, text)) BoxedLabel(pDC, rc, text);
    }
}

// Appends to the list and does not clear it. The measuring DC stands in for a paint DC, since
// nothing is drawn here.
void CKLineWnd::CollectQuoteLabelRects(std::vector<CRect>& list)
{
    if (!m_pScreen || !QuoteShown(*this) || !IsMarkablePrice(m_quote.F(kSlotLast))) return;
    const int L = GetLeftAxisWidth(), R = GetPlotRight();
    auto lineRect = [&](int slot) {
        const float p = m_quote.F(slot);
        if (!IsMarkablePrice(p)) return;
        const int y = PriceY(p);
        list.push_back(CRect(L, y, R, y + 1));
    };
    lineRect(kSlotLast);
    if (m_bAskLine) lineRect(kSlotAsk);
    if (m_bBidLine) lineRect(kSlotBid);
    CDC& dc = klinepaint::MeasureDC();
    CDcScope scope(&dc);
    scope.Font(ConfigFont(1));
    CRect rc;
    CString text;
    LastPriceLabelRect(&dc, rc, text);
    list.push_back(rc);
    // The label rectangles are added even when the side is switched off or its box is out of view,
    // so the area can be larger than what DrawBidAskLabels paints.
    for (bool ask : {true, false})
        if (IsMarkablePrice(m_quote.F(ask ? kSlotAsk : kSlotBid))) {
            BidAskLabelRect(&dc, ask, rc, text);
            list.push_back(rc);
        }
}
