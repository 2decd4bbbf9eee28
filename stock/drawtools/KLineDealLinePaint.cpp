// Painting of the trade-line layer: the lines with their label boxes on
// layer 1, their price tags on layer 2, and on the window itself the ghost of
// a dragged line and the handles of the armed one (both drawn so that drawing
// them again removes them).
#include "drawtools/KLineDealLine.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/PublicDraw.h"
#include "kline/KLineWnd.h"
#include "marketdata/MarketFormat.h"
#include "win/ImageObj.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr COLORREF kLineColour = 0x7AEC;
constexpr COLORREF kGhostColour = 0xFF00FF;
constexpr COLORREF kGhostIdColour = 0x0000FF;
constexpr COLORREF kAverageColour = 0xC080FF;
constexpr COLORREF kBuyTag = 0x4D4DE0;
constexpr COLORREF kSellTag = 0x90713A;
constexpr COLORREF kTagText = 0xFFFFFF;
constexpr COLORREF kAmountWhite = 0x323232;
constexpr COLORREF kAmountDark = 0xCDCDCD;
constexpr int kDashOn = 7;
constexpr int kDashOff = 4;

// The six images of the labels, shared by every chart of the process.
enum EDealLineImage
{
    IMG_FRAME_WHITE,
    IMG_FRAME_BLACK,
    IMG_SET,
    IMG_SET_MOVE,
    IMG_FRAME_MOVE_WHITE,
    IMG_FRAME_MOVE_BLACK,
    IMG_COUNT
};

CImageObj* Images()
{
    static CImageObj images[IMG_COUNT];
    return images;
}

bool IsWhite() { return CConfig::GetInstance()->IsWhiteSkin(); }

void DrawHLine(CDC* pDC, int x1, int x2, int y, bool dashed)
{
    if (!dashed) {
        pDC->MoveTo(x1, y);
        pDC->LineTo(x2, y);
        return;
    }
    for (int x = x1; x < x2; x += kDashOn + kDashOff) {
        pDC->MoveTo(x, y);
        pDC->LineTo(std::min(x + kDashOn, x2), y);
    }
}

CString SideWord(int direction, int kind)
{
    if (kind == DEAL_LINE_POSITION_SL || kind == DEAL_LINE_ORDER_SL) return LoadTextResText(30015);
    if (kind == DEAL_LINE_POSITION_TP || kind == DEAL_LINE_ORDER_TP) return LoadTextResText(30018);
    return LoadTextResText(direction == 1 ? 23413 : 23410);
}

// The frame of a label box; a plain box where the image file is missing.
void DrawFrame(CDC* pDC, const CRect& box, bool bGhost)
{
    const bool white = IsWhite();
    const int which = bGhost ? (white ? IMG_FRAME_MOVE_WHITE : IMG_FRAME_MOVE_BLACK) : (white ? IMG_FRAME_WHITE : IMG_FRAME_BLACK);
    CImageObj& img = Images()[which];
    if (!img.IsEmpty()) {
        img.DrawPng(pDC, box, 0);
        return;
    }
    if (!bGhost) pDC->FillSolidRect(&box, white ? RGB(246, 246, 246) : RGB(40, 40, 40));
    CPen pen(PS_SOLID, 1, bGhost ? kGhostColour : (white ? RGB(190, 190, 190) : RGB(96, 96, 96)));
    CPen* old = pDC->SelectObject(&pen);
    CGdiObject* oldBrush = pDC->SelectStockObject(NULL_BRUSH);
    pDC->Rectangle(&box);
    pDC->SelectObject(oldBrush);
    pDC->SelectObject(old);
}

// The set icon: state 1 while the mouse is over it.
void DrawSetIcon(CDC* pDC, const CRect& rc, int state)
{
    CImageObj& img = Images()[IMG_SET];
    if (!img.IsEmpty()) {
        img.DrawPng(pDC, rc, state);
        return;
    }
    if (state == 1) pDC->FillSolidRect(&rc, kLineColour);
    const COLORREF c = state == 1 ? RGB(255, 255, 255) : (IsWhite() ? RGB(110, 110, 110) : RGB(170, 170, 170));
    CPen pen(PS_SOLID, 1, c);
    CPen* old = pDC->SelectObject(&pen);
    const int cx = (rc.left + rc.right) / 2, cy = (rc.top + rc.bottom) / 2;
    for (int dy : {-4, 0, 4}) {
        pDC->MoveTo(cx - 5, cy + dy);
        pDC->LineTo(cx + 5, cy + dy);
    }
    pDC->SelectObject(old);
}

} // namespace

// ---- resources ----

void CKLineDealLine::LoadResources()
{
    struct Entry
    {
        int which;
        LPCTSTR file;
        int folder;
        int states;
        int direction;
    };
    const Entry entries[] = {
        {IMG_FRAME_WHITE, u"KLineOrderFrame.png", 1, 1, 0},     {IMG_FRAME_BLACK, u"KLineOrderFrame.png", 2, 1, 0},
        {IMG_SET, u"KLineOrderSet.png", 0, 2, 1},               {IMG_SET_MOVE, u"KLineOrderSetMove.png", 1, 2, 1},
        {IMG_FRAME_MOVE_WHITE, u"KLineOrderFrameMove.png", 1, 1, 0}, {IMG_FRAME_MOVE_BLACK, u"KLineOrderFrameMove.png", 2, 1, 0},
    };
    for (const Entry& e : entries) {
        CImageObj& img = Images()[e.which];
        if (img.IsEmpty()) img.SetImage(GetImageFolder(e.folder) + e.file, e.states, e.direction, u"png");
    }
}

void CKLineDealLine::FreeResources()
{
    for (int i = 0; i < IMG_COUNT; ++i) Images()[i].Release();
}

// ---- geometry ----

CRect CKLineDealLine::ComputePlotRect() const
{
    CRect rc;
    rc.left = m_chart.GetLeftAxisWidth();
    rc.top = m_chart.GetPanePlotTop(0);
    rc.right = rc.left + (m_chart.m_nWidth - CKLineWnd::kAxisWidth);
    rc.bottom = rc.top + m_chart.GetPanePlotHeight(0);
    return rc;
}

int CKLineDealLine::PriceToY(double price) const { return m_chart.PriceY(float(price)); }

int CKLineDealLine::LabelX(int labelPos, uint8_t bCustom, float fraction) const
{
    if (bCustom && std::fabs(fraction) > 1e-6f) return int(float(m_rcPlot.Width()) * fraction);
    if (labelPos == 1) return m_rcPlot.left + m_rcPlot.Width() / 2;
    if (labelPos == 2) return m_rcPlot.right - 110;
    return m_rcPlot.left + 101;
}

CRect CKLineDealLine::GetDealLineHandleRect(const tagDealLineItem& line, int which)
{
    if (which == 0) return CRect(line.ptStart.x + 12, line.ptStart.y - 3, line.ptStart.x + 18, line.ptStart.y + 3);
    return CRect(line.ptEnd.x - 24, line.ptEnd.y - 3, line.ptEnd.x - 18, line.ptEnd.y + 3);
}

CFont* CKLineDealLine::LabelFont() const { return CPublicDraw::GetInstance()->GetFont(nullptr, 17); }

// ---- layers ----

void CKLineDealLine::OnDraw(int nLayer, CDC* pDC)
{
    if (!pDC || !m_chart.HasBars()) return;
    if (nLayer == 1)
        Draw(pDC);
    else if (nLayer == 2)
        DrawAxisTags(pDC);
    else if (nLayer == -1)
        DrawOverlay(pDC);
}

void CKLineDealLine::Draw(CDC* pDC)
{
    m_rcPlot = ComputePlotRect();
    const int saved = pDC->SaveDC();
    pDC->IntersectClipRect(&m_rcPlot);
    for (auto& line : m_lines) DrawLine(pDC, *line, kLineColour, false);
    if (m_bAverageLine) {
        DrawAverageLine(pDC, 1);
        DrawAverageLine(pDC, 0);
    }
    pDC->RestoreDC(saved);
}

void CKLineDealLine::DrawLabel(CDC* pDC, const CRect& box, int direction, int kind, const CString& amount, bool bGhost,
                               bool bHighlight, bool bIcon, bool bAverage)
{
    DrawFrame(pDC, box, bGhost);
    if (bIcon) DrawSetIcon(pDC, IconRectOf(box), bHighlight ? 1 : 0);
    const CString word = bAverage ? LoadTextResText(direction == 1 ? 23413 : 23410) : SideWord(direction, kind);
    const CSize ws = pDC->GetTextExtent(word);
    CRect tag(box.left + 19, box.top, box.left + 19 + ws.cx + 6, box.bottom);
    if (!bGhost) pDC->FillSolidRect(&tag, direction == 1 ? kBuyTag : kSellTag);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(kTagText);
    pDC->DrawText(word, &tag, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    const CSize as = pDC->GetTextExtent(amount);
    CRect rcAmount(tag.right, box.top, tag.right + as.cx + 3, box.bottom);
    pDC->SetTextColor(IsWhite() && !bGhost ? kAmountWhite : kAmountDark);
    pDC->DrawText(amount, &rcAmount, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CKLineDealLine::DrawLine(CDC* pDC, tagDealLineItem& line, COLORREF colour, bool bGhost)
{
    CFont* font = LabelFont();
    CPen pen(PS_SOLID, 1, colour);
    CPen* oldPen = pDC->SelectObject(&pen);
    CFont* oldFont = font ? pDC->SelectObject(font) : nullptr;
    pDC->SetBkMode(TRANSPARENT);
    const bool highlight = !bGhost && line.nKind == m_nHoverKind && line.nId == m_nHoverId;
    int y = PriceToY(line.dPrice);
    if (IsVisibleAt(y)) {
        const int x = LabelX(line.nLabelPos, line.bCustomPos, line.fLabelFraction);
        if (line.bFixedY)
            y = line.ptStart.y;
        line.ptStart = CPoint(x, y);
        line.ptEnd = CPoint(m_rcPlot.right, y);
        DrawHLine(pDC, x, m_rcPlot.right, y, line.nKind != DEAL_LINE_POSITION);

        CString id;
        id.Format(u"#%d", int(line.nId));
        const CSize is = pDC->GetTextExtent(id);
        if (bGhost) {
            // Exclusive-or through a picture of the text, so that drawing
            // the ghost twice leaves the chart as it was.
            CDC mem;
            CBitmap bmp;
            if (is.cx > 0 && is.cy > 0 && mem.CreateCompatibleDC(pDC) && bmp.CreateCompatibleBitmap(pDC, is.cx, is.cy)) {
                CBitmap* oldBmp = mem.SelectObject(&bmp);
                mem.FillSolidRect(0, 0, is.cx, is.cy, RGB(0, 0, 0));
                if (font) mem.SelectObject(font);
                mem.SetBkMode(TRANSPARENT);
                mem.SetTextColor(kGhostIdColour);
                mem.TextOut(0, 0, id);
                CRect text(x, y - is.cy, x + is.cx, y);
                CRect part;
                if (part.IntersectRect(text, m_rcPlot))
                    pDC->BitBlt(part.left, part.top, part.Width(), part.Height(), &mem, part.left - text.left,
                                part.top - text.top, SRCINVERT);
                mem.SelectObject(oldBmp);
            }
        } else {
            CRect text(x, y - is.cy, x + is.cx, y);
            pDC->SetTextColor(colour);
            pDC->DrawText(id, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }

        line.rcBox = CRect(x - 100, y - 10, x, y + 10);
        CString lots;
        FormatPriceOrDash(lots, true, 2, line.dVolume);
        if (bGhost) {
            CDC mem;
            CBitmap bmp;
            if (mem.CreateCompatibleDC(pDC) && bmp.CreateCompatibleBitmap(pDC, 100, 20)) {
                CBitmap* oldBmp = mem.SelectObject(&bmp);
                mem.FillSolidRect(0, 0, 100, 20, RGB(0, 0, 0));
                if (font) mem.SelectObject(font);
                DrawLabel(&mem, CRect(0, 0, 100, 20), line.nDirection, line.nKind, lots, true, false, false, false);
                pDC->BitBlt(line.rcBox.left, line.rcBox.top, 100, 20, &mem, 0, 0, SRCINVERT);
                mem.SelectObject(oldBmp);
            }
        } else {
            DrawLabel(pDC, line.rcBox, line.nDirection, line.nKind, lots, false, highlight, true, false);
        }
    }
    if (oldFont) pDC->SelectObject(oldFont);
    pDC->SelectObject(oldPen);
}

void CKLineDealLine::DrawAverageLine(CDC* pDC, int side)
{
    tagDealAverageLine& line = side == 0 ? m_buyAverage : m_sellAverage;
    if (line.dVolume < 0.001 || line.nLabelPos < 0 || line.nLabelPos > 2) return;
    const int y = PriceToY(line.dPrice);
    if (!IsVisibleAt(y)) return;
    CFont* font = LabelFont();
    CPen pen(PS_SOLID, 1, kAverageColour);
    CPen* oldPen = pDC->SelectObject(&pen);
    CFont* oldFont = font ? pDC->SelectObject(font) : nullptr;
    const int x = LabelX(line.nLabelPos, line.bCustomPos, line.fLabelFraction);
    line.ptStart = CPoint(x, y);
    line.ptEnd = CPoint(m_rcPlot.right, y);
    DrawHLine(pDC, x, m_rcPlot.right, y, false);
    line.rcBox = CRect(x - 100, y - 10, x + 10, y + 10);
    CString price;
    FormatPriceOrDash(price, true, m_nDigits, line.dPrice);
    DrawLabel(pDC, line.rcBox, line.nDirection, -1, price, false, false, true, true);
    if (oldFont) pDC->SelectObject(oldFont);
    pDC->SelectObject(oldPen);
}

void CKLineDealLine::DrawAxisTags(CDC* pDC)
{
    if (m_lines.empty()) return;
    m_rcPlot = ComputePlotRect();
    // The tag font: entry 1 of the configuration's font table.
    static CFont tagFont;
    static LOGFONTW tagRecord{};
    const LOGFONTW& record = CConfig::GetInstance()->m_fonts[1];
    if (!tagFont.GetSafeHandle() || std::memcmp(&record, &tagRecord, sizeof record) != 0) {
        tagFont.DeleteObject();
        tagFont.CreateFontIndirect(&record);
        tagRecord = record;
    }
    CPen pen(PS_SOLID, 1, kLineColour);
    CBrush brush(kLineColour);
    CPen* oldPen = pDC->SelectObject(&pen);
    CBrush* oldBrush = pDC->SelectObject(&brush);
    CFont* oldFont = pDC->SelectObject(&tagFont);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(CColorManager::GetInstance()->GetColor(52));
    const int W = m_chart.m_nWidth;
    const bool axisRight = m_chart.m_bAxisRight;
    // The labels stand on the axis side, or on the side away from it.
    const bool tagsRight = axisRight ? m_chart.m_bAxisLabelsOnSide : !m_chart.m_bAxisLabelsOnSide;
    for (const auto& line : m_lines) {
        const int y = PriceToY(line->dPrice);
        if (!(m_rcPlot.top < y && y <= m_rcPlot.bottom)) continue;
        CString text;
        FormatFloatPrice(text, m_chart.m_nDigits, float(line->dPrice), false);
        const CSize ts = pDC->GetTextExtent(text);
        const int h = ts.cy + 3;
        CRect tag;
        tag.top = y - h / 2;
        tag.bottom = tag.top + h;
        if (axisRight) {
            tag.left = tagsRight ? W - 53 : 0;
        } else {
            tag.left = tagsRight ? W - ts.cx : 53 - ts.cx;
        }
        tag.right = tag.left + ts.cx;
        if (tag.top < m_rcPlot.top)
            tag.OffsetRect(0, m_rcPlot.top - tag.top);
        else if (tag.bottom > m_rcPlot.bottom)
            tag.OffsetRect(0, m_rcPlot.bottom - tag.bottom);
        tag.right += 5;
        pDC->RoundRect(&tag, CPoint(2, 2));
        pDC->DrawText(text, &tag, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    pDC->SelectObject(oldFont);
    pDC->SelectObject(oldBrush);
    pDC->SelectObject(oldPen);
}

void CKLineDealLine::DrawOverlay(CDC* pDC)
{
    if (m_bGhostShown && !m_bLabelMoving) DrawDragGhost(pDC);
    if (m_bArmed && !m_bLabelMoving) ToggleHandles(pDC, m_dragCopy);
}

void CKLineDealLine::OffsetGhost(CPoint& first, CPoint& second, CPoint press, CPoint current) const
{
    const int dx = current.x - press.x, dy = current.y - press.y;
    first.Offset(dx, dy);
    second.Offset(dx, dy);
    // Kept in the plot, the segment's height unchanged.
    auto keep = [&](CPoint& p, CPoint& other) {
        if (p.y < m_rcPlot.top + 1) {
            other.y += m_rcPlot.top + 1 - p.y;
            p.y = m_rcPlot.top + 1;
        } else if (p.y > m_rcPlot.bottom - 1) {
            other.y -= p.y - (m_rcPlot.bottom - 1);
            p.y = m_rcPlot.bottom - 1;
        }
    };
    keep(first, second);
    keep(second, first);
}

void CKLineDealLine::DrawDragGhost(CDC* pDC)
{
    pDC->SetROP2(R2_NOTXORPEN);
    tagDealLineItem ghost = m_dragCopy;
    ghost.bFixedY = 1;
    OffsetGhost(ghost.ptStart, ghost.ptEnd, m_ptPress, m_ptCurrent);
    DrawLine(pDC, ghost, kGhostColour, true);
    pDC->SetROP2(R2_COPYPEN);
}

void CKLineDealLine::DrawHandles(CDC* pDC, const tagDealLineItem& line)
{
    const CRect a = GetDealLineHandleRect(line, 0), b = GetDealLineHandleRect(line, 1);
    CPen pen(PS_SOLID, 1, kLineColour);
    CPen* oldPen = pDC->SelectObject(&pen);
    CGdiObject* oldBrush = pDC->SelectStockObject(NULL_BRUSH);
    for (int i = 0; i < 2; ++i) {
        const CRect& rc = i == 0 ? a : b;
        if (i == 1 && a.left == b.left && a.top == b.top) break;
        CRect part;
        if (rc.IsRectEmpty() || !part.IntersectRect(rc, m_rcPlot)) continue;
        pDC->Rectangle(&part);
    }
    pDC->SelectObject(oldBrush);
    pDC->SelectObject(oldPen);
}

void CKLineDealLine::ToggleHandles(CDC* pDC, const tagDealLineItem& line)
{
    const int mode = pDC->SetROP2(R2_NOTXORPEN);
    DrawHandles(pDC, line);
    pDC->SetROP2(mode);
}
