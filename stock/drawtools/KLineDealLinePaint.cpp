// Painting of the trade-line layer: the lines with their label boxes on
// layer 1, their price tags on layer 2, and on the window itself the ghost of
// a dragged line and the handles of the armed one (both drawn so that drawing
// them again removes them).
#include "drawtools/KLineDealLine.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/PublicDraw.h"
#include "intraday/ChartPanes.h"
#include "kline/KLineWnd.h"
#include "marketdata/MarketFormat.h"
#include "widgets/VirtualScreen.h"
#include "win/ImageObj.h"

#include <QImage>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <set>
#include <tuple>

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

// The picture of a line's id ("#%d") with a clear background, kept while
// the font stays; at most a few thousand (one per line on the charts).
const QImage& IdPicture(uint32_t id, CFont* font, COLORREF colour)
{
    static std::map<std::pair<uint32_t, COLORREF>, QImage> pictures;
    static const CFont* pictureFont = nullptr;
    static QImage none;
    if (!font) return none;
    if (font != pictureFont || pictures.size() > 4096) {
        pictures.clear();
        pictureFont = font;
    }
    QImage& picture = pictures[{id, colour}];
    if (picture.isNull()) {
        const QString text = QStringLiteral("#%1").arg(int(id));
        const QFontMetrics metrics(font->GetQFont());
        const QSize size(std::max(1, metrics.horizontalAdvance(text)), std::max(1, metrics.height()));
        picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setFont(font->GetQFont());
        p.setPen(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
        p.drawText(QRect(QPoint(0, 0), size), Qt::AlignLeft | Qt::AlignTop, text);
    }
    return picture;
}

// ---- straight into a layer's pixels ----
// Where the paint's clip is one rectangle, the lines and the kept labels are
// written into the layer's pixels: per line the DC's ways cost several
// times the pixels' own stores (a fill loop of single pixels, a call per
// dash, a conversion per label pixel).

uint32_t OpaquePixel(COLORREF c)
{
    return 0xFF000000u | uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | uint32_t(GetBValue(c));
}

uint32_t* CanvasRow(const tagColumnCanvas& c, int y)
{
    return c.pBits + size_t(y + c.nOriginY) * size_t(c.nStride) + c.nOriginX;
}

// A one-pixel row from x1 to x2 (not included), solid or in dashes of
// kDashOn pixels every kDashOn + kDashOff that start at x1.
void CanvasHLine(const tagColumnCanvas& c, int x1, int x2, int y, bool dashed, uint32_t px)
{
    if (y < c.clip.top || y >= c.clip.bottom) return;
    const int from = std::max(x1, int(c.clip.left)), to = std::min(x2, int(c.clip.right));
    if (from >= to) return;
    uint32_t* row = CanvasRow(c, y);
    static_assert(sizeof(wchar_t) == sizeof(uint32_t));
    if (!dashed) {
        std::wmemset(reinterpret_cast<wchar_t*>(row + from), wchar_t(px), size_t(to - from));
        return;
    }
    constexpr int period = kDashOn + kDashOff;
    uint32_t dash[kDashOn];
    std::fill_n(dash, kDashOn, px);
    // From the dash that reaches the clip; the first and last may be cut,
    // those between are one copy of a whole dash each.
    for (int x = x1 + (from - x1) / period * period; x < to; x += period) {
        const int a = std::max(x, from), b = std::min(x + kDashOn, to);
        if (b - a == kDashOn)
            std::memcpy(row + a, dash, sizeof dash);
        else if (a < b)
            std::fill(row + a, row + b, px);
    }
}

// An opaque picture (every pixel's fourth byte full, as a 32-bit RGB picture
// keeps it) copied row by row with its top left at (x, y).
void CanvasCopy(const tagColumnCanvas& c, int x, int y, const QImage& src)
{
    const int x0 = std::max(x, int(c.clip.left)), x1 = std::min(x + src.width(), int(c.clip.right));
    const int y0 = std::max(y, int(c.clip.top)), y1 = std::min(y + src.height(), int(c.clip.bottom));
    if (x0 >= x1) return;
    const size_t bytes = size_t(x1 - x0) * sizeof(uint32_t);
    for (int r = y0; r < y1; ++r)
        std::memcpy(CanvasRow(c, r) + x0, reinterpret_cast<const uint32_t*>(src.constScanLine(r - y)) + (x0 - x), bytes);
}

// An opaque picture's rows whose bits are set in rows (bit k: row k), copied
// as CanvasCopy copies them.
void CanvasCopyRows(const tagColumnCanvas& c, int x, int y, const QImage& src, uint32_t rows)
{
    const int x0 = std::max(x, int(c.clip.left)), x1 = std::min(x + src.width(), int(c.clip.right));
    const int y0 = std::max(y, int(c.clip.top)), y1 = std::min(y + src.height(), int(c.clip.bottom));
    if (x0 >= x1) return;
    const size_t bytes = size_t(x1 - x0) * sizeof(uint32_t);
    const uchar* bits = src.constBits();
    const qsizetype stride = src.bytesPerLine();
    for (int r = y0; r < y1; ++r)
        if (rows >> (r - y) & 1u)
            std::memcpy(CanvasRow(c, r) + x0, reinterpret_cast<const uint32_t*>(bits + (r - y) * stride) + (x0 - x),
                        bytes);
}

// One pen per colour of the layer (three), kept for the process: a chart
// full of lines does not make a pen for each.
CPen* SharedPen(COLORREF colour)
{
    static std::map<COLORREF, std::unique_ptr<CPen>> pens;
    std::unique_ptr<CPen>& pen = pens[colour];
    if (!pen) pen = std::make_unique<CPen>(PS_SOLID, 1, colour);
    return pen.get();
}

CImageObj* Images()
{
    static CImageObj images[IMG_COUNT];
    return images;
}

bool IsWhite() { return CConfig::GetInstance()->IsWhiteSkin(); }


// The plain label box's inside, where the frame picture is missing.
COLORREF FrameFill() { return IsWhite() ? RGB(246, 246, 246) : RGB(40, 40, 40); }

// The frame picture of the skin is missing: the label's inside is one colour.
bool PlainFrame() { return Images()[IsWhite() ? IMG_FRAME_WHITE : IMG_FRAME_BLACK].IsEmpty(); }

// A row of dashes (7 on, 4 off) in a colour, as wide as the widest line
// drawn so far: a dashed line is one copy of part of it instead of a fill
// per dash. One strip per colour of the layer, kept for the process.
const QImage& DashStrip(COLORREF colour, int width)
{
    static std::map<COLORREF, QImage> strips;
    QImage& strip = strips[colour];
    if (strip.width() < width) {
        strip = QImage(std::max(width, 2048), 1, QImage::Format_ARGB32_Premultiplied);
        strip.fill(Qt::transparent);
        const QRgb c = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
        auto* row = reinterpret_cast<QRgb*>(strip.scanLine(0));
        for (int x = 0; x < strip.width(); ++x)
            if (x % (kDashOn + kDashOff) < kDashOn) row[x] = c;
    }
    return strip;
}

void DrawHLine(CDC* pDC, int x1, int x2, int y, bool dashed, COLORREF colour)
{
    if (dashed && x2 > x1 && pDC->GetROP2() == R2_COPYPEN) {
        if (!DashedRowAt(pDC, x1, x2, y, kDashOn, kDashOff, colour))
            BlendPictureAt(pDC, x1, y, DashStrip(colour, x2 - x1), RECT{0, 0, x2 - x1, 1});
        return;
    }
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
    // The outline as four fills and the inside as one: plain fills are the
    // cheapest thing a chart full of labels can paint.
    const COLORREF edge = bGhost ? kGhostColour : (white ? RGB(190, 190, 190) : RGB(96, 96, 96));
    if (!bGhost) pDC->FillSolidRect(box.left + 1, box.top + 1, box.Width() - 2, box.Height() - 2, FrameFill());
    pDC->FillSolidRect(box.left, box.top, box.Width(), 1, edge);
    pDC->FillSolidRect(box.left, box.bottom - 1, box.Width(), 1, edge);
    pDC->FillSolidRect(box.left, box.top, 1, box.Height(), edge);
    pDC->FillSolidRect(box.right - 1, box.top, 1, box.Height(), edge);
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
    const int cx = (rc.left + rc.right) / 2, cy = (rc.top + rc.bottom) / 2;
    for (int dy : {-4, 0, 4}) pDC->FillSolidRect(cx - 5, cy + dy, 10, 1, c);
}

} // namespace

// ---- resources ----

void CKLineDealLine::LoadResources()
{
    // The label frames and the set icon are drawn in code in both skins (see
    // DrawFrame and DrawSetIcon), so no picture files are read for them.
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
    LoadWords();
    const int saved = pDC->SaveDC();
    pDC->IntersectClipRect(&m_rcPlot);
    DrawLines(pDC);
    if (m_bAverageLine) {
        DrawAverageLine(pDC, 1);
        DrawAverageLine(pDC, 0);
    }
    pDC->RestoreDC(saved);
}

void CKLineDealLine::DrawLines(CDC* pDC)
{
    // What DrawLine draws for each line, in three passes over the list (the
    // segments, the ids, the labels), so that the segments and the ids go
    // through one painter each instead of one per line; labels come last and
    // so stand over every line.
    CFont* font = LabelFont();
    std::vector<tagDealLineItem*> shown;
    shown.reserve(m_lines.size());
    for (auto& item : m_lines) {
        tagDealLineItem& line = *item;
        const int y = PriceToY(line.dPrice);
        if (!IsVisibleAt(y)) continue;
        const int x = LabelX(line.nLabelPos, line.bCustomPos, line.fLabelFraction);
        line.ptStart = CPoint(x, y);
        line.ptEnd = CPoint(m_rcPlot.right, y);
        line.rcBox = CRect(x - 100, y - 10, x, y + 10);
        shown.push_back(&line);
    }
    if (shown.empty()) return;
    tagColumnCanvas canvas;
    const bool direct = LayerCanvas(pDC, 1, canvas);
    if (direct) {
        // Every line has the one colour, so a row shows the union of its
        // lines: a solid line covers every line of its row that starts at or
        // right of it, and dashes from the same start are the same pixels.
        // Lines at one price (a stop at another position's open, an order
        // at a stop) are written once.
        std::map<int, int> solidFrom; // row -> the leftmost solid line's start
        for (const tagDealLineItem* line : shown)
            if (line->nKind == DEAL_LINE_POSITION) {
                auto [it, added] = solidFrom.emplace(int(line->ptStart.y), int(line->ptStart.x));
                if (!added) it->second = std::min(it->second, int(line->ptStart.x));
            }
        std::set<std::tuple<int, int, bool>> written; // (row, start, dashed)
        const uint32_t px = OpaquePixel(kLineColour);
        for (const tagDealLineItem* line : shown) {
            const int x = line->ptStart.x, y = line->ptStart.y;
            const bool solid = line->nKind == DEAL_LINE_POSITION;
            const auto cover = solidFrom.find(y);
            if (solid ? cover->second != x : cover != solidFrom.end() && cover->second <= x) continue;
            if (!written.emplace(y, x, !solid).second) continue;
            CanvasHLine(canvas, x, m_rcPlot.right, y, !solid, px);
        }
    }
    // Straight into the layer's pixels where it allows: a solid row, or the
    // dashes run by run (blending a kept strip of them cost more than the
    // dashes' own pixels).
    for (const tagDealLineItem* line : shown) {
        if (direct) break;
        const int x = line->ptStart.x, y = line->ptStart.y, w = m_rcPlot.right - x;
        if (w <= 0) continue;
        if (line->nKind == DEAL_LINE_POSITION)
            pDC->FillSolidRect(x, y, w, 1, kLineColour);
        else if (!DashedRowAt(pDC, x, x + w, y, kDashOn, kDashOff, kLineColour))
            BlendPictureAt(pDC, x, y, DashStrip(kLineColour, w), RECT{0, 0, w, 1});
    }
    // The ids' soft edges blend through one painter, whose blending runs
    // several pixels at a time. Lines close in price (several positions
    // opened at one price, common on a small chart) put their ids in one
    // place, and texts written over each other read as none of them: an id
    // a later line's id overlaps is left out, as that line's label covers
    // this one's, so the id that shows is the one of the label on top.
    if (QPainter* p = pDC->GetPainter()) {
        std::vector<QRect> ids;
        ids.reserve(shown.size());
        for (const tagDealLineItem* line : shown) {
            const QImage& id = IdPicture(line->nId, font, kLineColour);
            ids.emplace_back(id.isNull() ? QRect()
                                         : QRect(QPoint(line->ptStart.x, line->ptStart.y - id.height()), id.size()));
        }
        for (size_t i = 0; i < shown.size(); ++i) {
            if (ids[i].isNull()) continue;
            bool covered = false;
            for (size_t j = i + 1; j < shown.size() && !covered; ++j) covered = ids[i].intersects(ids[j]);
            if (!covered) p->drawImage(ids[i].topLeft(), IdPicture(shown[i]->nId, font, kLineColour));
        }
    }
    if (font) pDC->SelectObject(font);
    if (direct && CopyLabels(pDC, canvas, shown)) return;
    for (const tagDealLineItem* line : shown) {
        const bool highlight = line->nKind == m_nHoverKind && line->nId == m_nHoverId;
        if (direct) {
            CBitmap* picture =
                KeptLabelPicture(pDC, line->rcBox, line->nDirection, line->nKind, line->dVolume, 2, highlight, false);
            const QImage* pixels = picture ? picture->GetImage() : nullptr;
            if (pixels && pixels->format() == QImage::Format_RGB32) {
                CanvasCopy(canvas, line->rcBox.left, line->rcBox.top, *pixels);
                continue;
            }
        }
        DrawKeptLabel(pDC, line->rcBox, line->nDirection, line->nKind, line->dVolume, 2, highlight, false);
    }
}

bool CKLineDealLine::CopyLabels(CDC* pDC, const tagColumnCanvas& canvas, const std::vector<tagDealLineItem*>& shown)
{
    // Lines close together stack their labels, and a label is opaque: the
    // rows a later label of the same columns covers are left out (it would
    // overwrite them), and those of every label are copied in the lines'
    // order, so the picture is what copying each whole label gives.
    struct tagCopy
    {
        const QImage* pixels;
        CRect box;
        uint32_t rows;
    };
    std::vector<tagCopy> copies;
    copies.reserve(shown.size());
    for (const tagDealLineItem* line : shown) {
        const bool highlight = line->nKind == m_nHoverKind && line->nId == m_nHoverId;
        CBitmap* picture =
            KeptLabelPicture(pDC, line->rcBox, line->nDirection, line->nKind, line->dVolume, 2, highlight, false);
        const QImage* pixels = picture ? picture->GetImage() : nullptr;
        // A label drawn through the DC would have to keep its place in the order.
        if (!pixels || pixels->format() != QImage::Format_RGB32 || pixels->height() > 32) return false;
        const uint32_t all = pixels->height() == 32 ? ~0u : (1u << pixels->height()) - 1u;
        copies.push_back({pixels, line->rcBox, all});
    }
    // From the last label back: what the later ones of the same columns cover.
    std::map<std::pair<int, int>, std::vector<uint8_t>> covered;
    const int top = canvas.clip.top, rows = std::max(0, int(canvas.clip.bottom - canvas.clip.top));
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
        std::vector<uint8_t>& by = covered[{int(it->box.left), int(it->pixels->width())}];
        if (by.empty()) by.assign(size_t(rows), 0);
        for (int k = 0; k < it->pixels->height(); ++k) {
            const int r = it->box.top + k - top;
            if (r < 0 || r >= rows) continue;
            if (by[size_t(r)])
                it->rows &= ~(1u << k);
            else
                by[size_t(r)] = 1;
        }
    }
    for (const tagCopy& c : copies)
        if (c.rows) CanvasCopyRows(canvas, c.box.left, c.box.top, *c.pixels, c.rows);
    return true;
}

CSize CKLineDealLine::TextSize(CDC* pDC, const CString& text)
{
    // The labels' font is fixed and their texts repeat (words, lots, ids):
    // each is measured once.
    const std::u16string key(text.GetString());
    if (auto it = m_textSizes.find(key); it != m_textSizes.end()) return it->second;
    if (m_textSizes.size() > 1024) m_textSizes.clear();
    const CSize size = pDC->GetTextExtent(text);
    m_textSizes.emplace(key, size);
    return size;
}

void CKLineDealLine::LoadWords()
{
    for (int i = 0; i < 4; ++i) {
        const CString word = LoadTextResText(i == 0 ? 23413 : i == 1 ? 23410 : i == 2 ? 30015 : 30018);
        if (word != m_words[i]) {
            m_textSizes.clear();
            m_labelPictures.clear();
        }
        m_words[i] = word;
    }
}

void CKLineDealLine::DrawLabel(CDC* pDC, const CRect& box, int direction, int kind, const CString& amount, bool bGhost,
                               bool bHighlight, bool bIcon, bool bAverage)
{
    DrawFrame(pDC, box, bGhost);
    if (bIcon) DrawSetIcon(pDC, IconRectOf(box), bHighlight ? 1 : 0);
    int word = direction == 1 ? 0 : 1;
    if (!bAverage && (kind == DEAL_LINE_POSITION_SL || kind == DEAL_LINE_ORDER_SL)) word = 2;
    if (!bAverage && (kind == DEAL_LINE_POSITION_TP || kind == DEAL_LINE_ORDER_TP)) word = 3;
    const CString& text = m_words[word];
    const CSize ws = TextSize(pDC, text);
    const COLORREF tagBack = direction == 1 ? kBuyTag : kSellTag;
    CRect tag(box.left + 19, box.top, box.left + 19 + ws.cx + 6, box.bottom);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(kTagText);
    if (!bGhost) {
        pDC->FillSolidRect(&tag, tagBack);
        pDC->DrawTextOver(text.GetString(), text.GetLength(), &tag, DT_CENTER | DT_VCENTER | DT_SINGLELINE, tagBack, tag);
    } else {
        pDC->DrawText(text, &tag, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    const CSize as = TextSize(pDC, amount);
    CRect rcAmount(tag.right, box.top, tag.right + as.cx + 3, box.bottom);
    pDC->SetTextColor(IsWhite() && !bGhost ? kAmountWhite : kAmountDark);
    // Over the plain frame the figures are copied from a kept picture.
    CRect inside(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
    CRect known;
    if (!bGhost && PlainFrame() && known.IntersectRect(rcAmount, inside) && known == rcAmount)
        pDC->DrawTextOver(amount.GetString(), amount.GetLength(), &rcAmount, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                          FrameFill(), rcAmount);
    else
        pDC->DrawText(amount, &rcAmount, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CKLineDealLine::DrawKeptLabel(CDC* pDC, const CRect& box, int direction, int kind, double amount, int digits,
                                   bool bHighlight, bool bAverage)
{
    if (CBitmap* picture = KeptLabelPicture(pDC, box, direction, kind, amount, digits, bHighlight, bAverage)) {
        // Copied from the picture itself: selecting each into a DC would cost
        // a painter per label.
        CopyPictureAt(pDC, box.left, box.top, picture);
        return;
    }
    CString text;
    FormatPriceOrDash(text, true, digits, amount);
    DrawLabel(pDC, box, direction, kind, text, false, bHighlight, true, bAverage);
}

CBitmap* CKLineDealLine::KeptLabelPicture(CDC* pDC, const CRect& box, int direction, int kind, double amount,
                                          int digits, bool bHighlight, bool bAverage)
{
    // Labels repeat from paint to paint: each look is drawn once into a
    // picture of the box and copied after that. Only an opaque (plain) frame
    // makes the box a picture of its own. The words are part of the look:
    // LoadWords forgets the pictures when they change.
    if (!PlainFrame() || box.IsRectEmpty()) return nullptr;
    tagLabelKey key;
    key.nSkin = IsWhite() ? 1 : 0;
    key.nDirection = direction == 1 ? 1 : 2;
    key.nKind = bAverage ? -1 : kind;
    key.bHighlight = bHighlight ? 1 : 0;
    key.nWidth = box.Width();
    key.nDigits = digits;
    key.nAmount = std::llround(amount * std::pow(10.0, digits));
    if (!m_labelDC.GetSafeHdc() && !m_labelDC.CreateCompatibleDC(pDC)) return nullptr;
    if (m_labelPictures.size() > 512) {
        m_labelDC.DeleteDC();
        m_labelPictures.clear();
        if (!m_labelDC.CreateCompatibleDC(pDC)) return nullptr;
    }
    std::unique_ptr<CBitmap>& picture = m_labelPictures[key];
    if (!picture) {
        picture = std::make_unique<CBitmap>();
        if (!picture->CreateCompatibleBitmap(pDC, box.Width(), box.Height())) {
            m_labelPictures.erase(key);
            return nullptr;
        }
        // Opaque pixels, so that the copy onto any chart picture is a plain
        // copy of them.
        if (QImage* pixels = picture->GetImage()) *pixels = pixels->convertToFormat(QImage::Format_RGB32);
        m_labelDC.SelectObject(picture.get());
        if (CFont* font = LabelFont()) m_labelDC.SelectObject(font);
        CString text;
        FormatPriceOrDash(text, true, digits, amount);
        DrawLabel(&m_labelDC, CRect(0, 0, box.Width(), box.Height()), direction, kind, text, false, bHighlight, true,
                  bAverage);
    }
    return picture.get();
}

bool CKLineDealLine::LayerCanvas(CDC* pDC, int nLayer, tagColumnCanvas& out) const
{
    CVirtualScreen* screen = m_chart.m_pScreen;
    if (!pDC || !screen || pDC->GetROP2() != R2_COPYPEN) return false;
    // Only the layer's own DC, set on the chart, draws on these pixels.
    CDC* layerDC = screen->GetWndDC(nLayer, &m_chart);
    if (layerDC) screen->ReleaseWndDC(nLayer, layerDC);
    if (layerDC != pDC) return false;
    const tagLayerBits bits = screen->GetLayerBits(nLayer);
    const CPoint o = screen->WndToHost(&m_chart, CPoint(0, 0));
    CRect box;
    if (!bits.pBits || pDC->GetViewportOrg() != o || pDC->GetClipBox(&box) != SIMPLEREGION) return false;
    box.IntersectRect(CRect(box), CRect(-o.x, -o.y, bits.nWidth - o.x, bits.nHeight - o.y));
    if (box.IsRectEmpty()) return false;
    out = tagColumnCanvas{static_cast<uint32_t*>(bits.pBits), bits.nWidth, o.x, o.y, box};
    return true;
}

void CKLineDealLine::DrawLine(CDC* pDC, tagDealLineItem& line, COLORREF colour, bool bGhost)
{
    CFont* font = LabelFont();
    CPen* oldPen = pDC->SelectObject(SharedPen(colour));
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
        DrawHLine(pDC, x, m_rcPlot.right, y, line.nKind != DEAL_LINE_POSITION, colour);

        CString id;
        id.Format(u"#%d", int(line.nId));
        const CSize is = TextSize(pDC, id);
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
            // The text's own cell: drawn at its corner, as centring would,
            // from a kept picture of it (the ids repeat at every paint).
            const QImage& picture = IdPicture(line.nId, font, colour);
            if (!picture.isNull()) {
                BlendPictureAt(pDC, x, y - is.cy, picture, RECT{0, 0, picture.width(), picture.height()});
            } else {
                pDC->SetTextColor(colour);
                pDC->TextOut(x, y - is.cy, id);
            }
        }

        line.rcBox = CRect(x - 100, y - 10, x, y + 10);
        if (bGhost) {
            CString lots;
            FormatPriceOrDash(lots, true, 2, line.dVolume);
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
            DrawKeptLabel(pDC, line.rcBox, line.nDirection, line.nKind, line.dVolume, 2, highlight, false);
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
    CPen* oldPen = pDC->SelectObject(SharedPen(kAverageColour));
    CFont* oldFont = font ? pDC->SelectObject(font) : nullptr;
    const int x = LabelX(line.nLabelPos, line.bCustomPos, line.fLabelFraction);
    line.ptStart = CPoint(x, y);
    line.ptEnd = CPoint(m_rcPlot.right, y);
    DrawHLine(pDC, x, m_rcPlot.right, y, false, kAverageColour);
    line.rcBox = CRect(x - 100, y - 10, x + 10, y + 10);
    DrawKeptLabel(pDC, line.rcBox, line.nDirection, -1, line.dPrice, m_nDigits, false, true);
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
    if (std::memcmp(&record, &m_tagTextFont, sizeof record) != 0 || m_tagTexts.size() > 4096) {
        m_tagTexts.clear();
        m_tagTextFont = record;
    }
    CFont* oldFont = pDC->SelectObject(&tagFont);
    pDC->SetBkMode(TRANSPARENT);
    const COLORREF textColour = CColorManager::GetInstance()->GetColor(52);
    pDC->SetTextColor(textColour);
    const int W = m_chart.m_nWidth;
    const bool axisRight = m_chart.m_bAxisRight;
    // The labels stand on the axis side, or on the side away from it.
    const bool tagsRight = axisRight ? m_chart.m_bAxisLabelsOnSide : !m_chart.m_bAxisLabelsOnSide;
    tagColumnCanvas canvas;
    const bool direct = LayerCanvas(pDC, 2, canvas);
    const uint32_t edge = OpaquePixel(kLineColour);
    // Lines at one price have the one tag, opaque, in the one place: only
    // the last of them is drawn, which covers what the others would draw
    // in the same order.
    std::vector<char> later(m_lines.size(), 0);
    {
        std::set<double> seen;
        size_t i = m_lines.size();
        for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it) later[--i] = !seen.insert((*it)->dPrice).second;
    }
    size_t index = 0;
    for (const auto& line : m_lines) {
        if (later[index++]) continue;
        const int y = PriceToY(line->dPrice);
        if (!(m_rcPlot.top < y && y <= m_rcPlot.bottom)) continue;
        tagTagText& kept = m_tagTexts[{line->dPrice, m_chart.m_nDigits}];
        if (kept.strText.IsEmpty()) {
            FormatFloatPrice(kept.strText, m_chart.m_nDigits, float(line->dPrice), false);
            kept.size = pDC->GetTextExtent(kept.strText);
        }
        const CString& text = kept.strText;
        const CSize ts = kept.size;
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
        // A 2 x 2 rounding leaves out only the corner pixels: the inside
        // columns whole, the first and last without their ends. The inside
        // with its text is drawn once and copied after that.
        CBitmap* inside = KeptTagInside(pDC, &tagFont, kept, tag.Size(), textColour);
        const QImage* pixels = inside ? inside->GetImage() : nullptr;
        if (direct && pixels && pixels->format() == QImage::Format_RGB32) {
            CanvasCopy(canvas, tag.left + 1, tag.top, *pixels);
            for (int x : {int(tag.left), int(tag.right) - 1})
                for (int y = std::max(int(tag.top) + 1, int(canvas.clip.top));
                     y < std::min(int(tag.bottom) - 1, int(canvas.clip.bottom)); ++y)
                    if (x >= canvas.clip.left && x < canvas.clip.right) CanvasRow(canvas, y)[x] = edge;
            continue;
        }
        if (inside) {
            CopyPictureAt(pDC, tag.left + 1, tag.top, inside);
        } else {
            pDC->FillSolidRect(tag.left + 1, tag.top, tag.Width() - 2, tag.Height(), kLineColour);
            pDC->DrawTextOver(text.GetString(), text.GetLength(), &tag, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                              kLineColour, CRect(tag.left + 1, tag.top, tag.right - 1, tag.bottom));
        }
        pDC->FillSolidRect(tag.left, tag.top + 1, 1, tag.Height() - 2, kLineColour);
        pDC->FillSolidRect(tag.right - 1, tag.top + 1, 1, tag.Height() - 2, kLineColour);
    }
    pDC->SelectObject(oldFont);
}

CBitmap* CKLineDealLine::KeptTagInside(CDC* pDC, CFont* font, tagTagText& kept, CSize size, COLORREF text)
{
    const int w = size.cx - 2, h = size.cy;
    if (w <= 0 || h <= 0) return nullptr;
    QImage* have = kept.pPicture ? kept.pPicture->GetImage() : nullptr;
    if (have && have->width() == w && have->height() == h && kept.crText == text) return kept.pPicture.get();
    auto picture = std::make_unique<CBitmap>();
    CDC mem;
    if (!mem.CreateCompatibleDC(pDC) || !picture->CreateCompatibleBitmap(pDC, w, h)) return nullptr;
    // Opaque, as the chart's pictures: the copy is a plain copy.
    if (QImage* pixels = picture->GetImage()) *pixels = pixels->convertToFormat(QImage::Format_RGB32);
    mem.SelectObject(picture.get());
    mem.SelectObject(font);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(text);
    mem.FillSolidRect(0, 0, w, h, kLineColour);
    // The whole tag's rectangle, one column to the left of the picture.
    CRect rc(-1, 0, w + 1, h);
    mem.DrawTextOver(kept.strText.GetString(), kept.strText.GetLength(), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                     kLineColour, CRect(0, 0, w, h));
    mem.DeleteDC();
    kept.pPicture = std::move(picture);
    kept.crText = text;
    return kept.pPicture.get();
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
    CPen* oldPen = pDC->SelectObject(SharedPen(kLineColour));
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
