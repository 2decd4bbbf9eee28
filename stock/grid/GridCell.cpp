/*
 * Stores a grid cell's content and look, measures it and paints it. The base class measures and
 * draws through getters, the ordinary cell holds the values, and the default cell supplies format,
 * margin, font and colours that a cell leaves unset. A cell finds its default cell through its
 * grid, so without a grid Draw paints nothing. Mouse handlers change small state fields, which
 * Draw later turns into a bitmap frame. Draw works in layers, from background and fixed lines over
 * image, sort mark and check box to the text, and some layers narrow the rectangle left for the
 * text.
 */
#include "grid/GridCell.h"
#include "grid/GridCtrl.h"

#include "core/ImageHelpers.h"
#include "win/Input.h"
#include "win/SysColors.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

namespace {

// Cells keep plain pointers to bitmaps they do not own, so the live check has to come before the
// handle is read through the pointer.
bool HasBitmap(const CBitmap* bmp) { return bmp && CGdiObject::IsLive(bmp) && bmp->GetSafeHandle(); }

// Gives 0 by 0 for a missing bitmap, because the record starts zeroed and is then never filled.
CSize BitmapSize(const CBitmap* bmp)
{
    BITMAP bm{};
    if (HasBitmap(bmp)) bmp->GetBitmap(&bm);
    return CSize(bm.bmWidth, bm.bmHeight);
}

// Copies a part of a bitmap at its own size, leaving out one colour.
void BlitTransparent(CDC* pDC, CBitmap* bmp, int x, int y, int w, int h, int xSrc, int ySrc, COLORREF transparent)
{
    CDC mem;
    mem.CreateCompatibleDC(pDC);
    CBitmap* old = mem.SelectObject(bmp);
    pDC->TransparentBlt(x, y, w, h, &mem, xSrc, ySrc, w, h, transparent);
    // A bitmap can be selected into only one DC at a time, so it is released here for the next
    // cell that draws it.
    if (old) mem.SelectObject(old);
}

// Covers one pixel more to the right and below, the strip where the cell's lines run. A cell of 50
// by 20 is filled as 51 by 21.
void FillGrown(CDC* pDC, const CRect& rect, COLORREF clr)
{
    CRect r(rect);
    r.right += 1;
    r.bottom += 1;
    pDC->FillSolidRect(&r, clr);
}

// Cells with a font of their own draw with one shared font object per
// distinct LOGFONT: no font is made per cell or per paint, and the text
// layouts kept for a font stay valid from paint to paint. A handful of fonts
// is usual; past the bound all are made afresh.
CFont* SharedFont(const LOGFONT& lf)
{
    struct Slot
    {
        LOGFONT lf;
        // Held by pointer so that the CFont keeps its address when the vector grows.
        std::unique_ptr<CFont> font;
    };
    constexpr size_t kMaxFonts = 64;
    static auto* fonts = new std::vector<Slot>; // never destroyed: fonts may outlive the font system
    // The whole record is compared, including the bytes after the end of the face name, so fonts
    // that differ only there get separate entries.
    for (Slot& s : *fonts)
        if (std::memcmp(&s.lf, &lf, sizeof(LOGFONT)) == 0) return s.font.get();
    // This destroys the cached fonts, so a returned pointer is good for the drawing or measuring
    // at hand and must not be stored across calls.
    if (fonts->size() >= kMaxFonts) fonts->clear();
    Slot slot{lf, std::make_unique<CFont>()};
    slot.font->CreateFontIndirect(&lf);
    fonts->push_back(std::move(slot));
    return fonts->back().font.get();
}

// A COLORREF has its red in the lowest byte, so these are green, red and yellow, with white for
// other indexes.
COLORREF MarkerColour(int index)
{
    switch (index) {
    case 0: return 0x00FF00;
    case 1: return 0x0000FF;
    case 2: return 0x00FFFF;
    default: return 0xFFFFFF;
    }
}

} // namespace

// ---- CGridCellBase ----------------------------------------------------------------

CGridCellBase::CGridCellBase() = default;
CGridCellBase::~CGridCellBase() = default;

void CGridCellBase::ResetBase()
{
    m_nState = 0;
    m_bButton = m_bFlash = FALSE;
    m_nMouseState = 0;
    m_bCheckBox = m_bCheckDisabled = m_bHandCursor = FALSE;
    // -1 means no marker; DrawMarker leaves at once for a negative index.
    m_nMarker = -1;
    // The bitmap pointers here and below are dropped, not deleted; the bitmaps belong to someone
    // else.
    m_pBackBitmap = nullptr;
    m_bShowSelection = TRUE;
    m_bBackCentred = FALSE;
    m_pIconBitmap = nullptr;
    m_bIconFirst = 1;
    m_pButtonBitmap = nullptr;
    m_strHoverTip.Empty();
    m_nRightTag = 0;
    m_pRightBitmap = nullptr;
    m_nRightFrames = 0;
    m_bRightVertical = TRUE;
    m_nRightState = 0;
    m_bSplit = FALSE;
    m_strSplitSep.Empty();
    m_crSplit[0] = m_crSplit[1] = 0;
    // The default cell's format without DT_NOPREFIX: one line, centred vertically, with an
    // ellipsis at the end. An ampersand in split text is therefore read as a prefix mark.
    m_nSplitFormat[0] = m_nSplitFormat[1] = 0x8024;
}

void CGridCellBase::Reset() { ResetBase(); }

// The current state is kept, so a new bitmap shows the frame the cell was already in. Draw ignores
// the image when the frame count is not above 0.
void CGridCellBase::SetRightImage(int tag, CBitmap* bitmap, int frames, BOOL vertical)
{
    m_nRightTag = tag;
    m_pRightBitmap = bitmap;
    m_nRightFrames = frames;
    m_bRightVertical = vertical;
}

// An empty separator is allowed: Draw then puts the whole text into the left part. The two formats
// and colours replace the cell's own for this text.
void CGridCellBase::SetSplitText(const CString& separator, COLORREF left, COLORREF right, UINT leftFormat,
                                 UINT rightFormat)
{
    m_strSplitSep = separator;
    m_crSplit[0] = left;
    m_crSplit[1] = right;
    m_nSplitFormat[0] = leftFormat;
    m_nSplitFormat[1] = rightFormat;
    m_bSplit = TRUE;
}

// The base has nowhere to keep edit settings and ignores them; CGridCell stores them.
void CGridCellBase::SetEditable(BOOL, BOOL, const GV_EDITSETTINGS*, const GV_SPINRANGE*) {}

// Null until the cell has a grid, so callers check the result. Which default cell is used depends
// on whether the cell lies in a fixed row, a fixed column, both or neither.
CGridDefaultCell* CGridCellBase::GetDefaultCell() const
{
    CGridCtrl* grid = GetGrid();
    if (!grid) return nullptr;
    return grid->GetDefaultCell(IsFixedRow(), IsFixedCol());
}

// Copies only the values listed; bitmaps, check box, marker, split text and right image stay as
// they were in the target. Format and margin come from getters that already resolve the defaults,
// so the copy holds fixed values and no longer follows its default cell. The font is taken as the
// source's own one.
void CGridCellBase::CopyFrom(const CGridCellBase* src)
{
    if (!src || src == this) return;
    SetGrid(src->GetGrid());
    SetText(src->GetText());
    SetImage(src->GetImage());
    SetData(src->GetData());
    SetState(src->GetState());
    SetFormat(src->GetFormat());
    SetTextClr(src->GetTextClr());
    SetBackClr(src->GetBackClr());
    SetSelBackClr(src->GetSelBackClr());
    SetFont(src->GetOwnFont());
    SetMargin(src->GetMargin());
}

BOOL CGridCellBase::GetTextRect(LPRECT rect)
{
    CGridCtrl* grid = GetGrid();
    if (!rect) return FALSE;
    if (GetImage() >= 0 && grid && grid->GetImageList() && GetImage() < grid->GetImageList()->GetImageCount()) {
        // Moves the text past the image. With a margin of 4 and images 16 wide the text starts 21
        // pixels further right.
        rect->left += static_cast<int>(GetMargin()) + grid->GetImageList()->GetImageSize().cx + 1;
    }
    return TRUE;
}

// Returns the text's extent with margins. Without a text, or without any DC to measure on, it
// falls back to the default cell's size, or 0 by 0 when there is no default cell.
CSize CGridCellBase::MeasureTextSize(CDC* pDC, LPCTSTR text)
{
    CGridDefaultCell* def = GetDefaultCell();
    CGridCtrl* grid = GetGrid();
    std::unique_ptr<CClientDC> own;
    if (!pDC && text && grid) {
        // Held until the method returns, because pDC points into it for all the measuring below.
        own = std::make_unique<CClientDC>(grid);
        pDC = own.get();
    }
    if (!text || !pDC) return def ? CSize(def->GetDefaultWidth(), def->GetDefaultHeight()) : CSize(0, 0);

    CFont* old = nullptr;
    if (CFont* font = GetFontObject()) old = pDC->SelectObject(font);
    const UINT format = GetFormat();
    const CString str(text);
    CSize size;
    // Wrapping counts only when DT_SINGLELINE is absent, since that flag makes DrawText ignore
    // line breaks.
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
        size = pDC->GetTextExtent(str);
    } else {
        int widest = 0, start = 0;
        // The <= lets an empty text or an empty last line pass through once. For "ab" and "cde"
        // joined by a line feed the length is 6, start goes 0, 3, 7 and the loop ends.
        while (start <= str.GetLength()) {
            int end = str.Find(u'\n', start);
            if (end < 0) end = str.GetLength();
            widest = std::max(widest, static_cast<int>(pDC->GetTextExtent(str.Mid(start, end - start)).cx));
            start = end + 1;
        }
        // One pixel wider than the widest line, so that wrapping happens at the text's own line
        // feeds and not inside that line.
        CRect calc(0, 0, widest + 1, 0);
        pDC->DrawText(str, &calc, format | DT_CALCRECT);
        size = CSize(calc.Width(), calc.Height());
    }
    if (old) pDC->SelectObject(old);

    const int margin = static_cast<int>(GetMargin());
    size.cx += 2 * margin;
    size.cy += IsFixed() ? 2 * margin : margin;
    const LOGFONT* lf = GetFont();
    // Escapement counts tenths of a degree, so 900 is a quarter turn and width and height change
    // places. With a margin of 4, a measured 120 by 16 becomes 16 by 136.
    if (lf && (lf->lfEscapement == 900 || lf->lfEscapement == -900)) {
        std::swap(size.cx, size.cy);
        size.cy += 4 * margin;
    }
    return size;
}

// Adds the image and the border pixels to the text's size. With a margin of 4, a text 30 wide and
// an image 16 wide, the width is 38, then 58, and ends as 59 for a data cell or 60 for a fixed
// one.
CSize CGridCellBase::MeasureCellSize(CDC* pDC)
{
    CSize size = MeasureTextSize(pDC, GetText());
    CGridCtrl* grid = GetGrid();
    if (GetImage() >= 0 && grid && grid->GetImageList() && GetImage() < grid->GetImageList()->GetImageCount()) {
        const CSize img = grid->GetImageList()->GetImageSize();
        const int margin = static_cast<int>(GetMargin());
        // A width of just two margins means an empty text; then no gap is added between image and
        // text.
        size.cx += img.cx + (2 * margin < size.cx ? margin : 0);
        size.cy = std::max<LONG>(size.cy, img.cy + 2 * margin);
    }
    size.cx += 1;
    size.cy += 1;
    if (IsFixed()) {
        size.cx += 1;
        size.cy += 1;
    }
    return size;
}

// The base cell has no editor, so it reports that no edit began.
BOOL CGridCellBase::Edit(int, int, CRect, CPoint, UINT, UINT, UINT) { return FALSE; }

// The mouse state is the frame number a button is drawn with: 0 normal, 1 under the pointer, 2
// pressed.
void CGridCellBase::OnMouseEnter(CWnd* grid, const CRect* rect, CPoint)
{
    m_nMouseState = 1;
    if (grid && rect) grid->InvalidateRect(rect, TRUE);
}

void CGridCellBase::OnMouseLeave(CWnd* grid, const CRect* rect, CPoint)
{
    m_nMouseState = 0;
    if (grid && rect) grid->InvalidateRect(rect, TRUE);
}

// Only the state changes here; the pressed frame shows when the cell is next painted.
void CGridCellBase::OnPressed(CWnd*, CPoint, const CRect*) { m_nMouseState = 2; }

// A button just returns to its normal frame. For other cells a click anywhere in the cell, not
// only on the picture, flips the right image between its two states.
void CGridCellBase::OnClick(CWnd* grid, CPoint, const CRect* rect)
{
    m_nMouseState = 0;
    if (IsButton()) {
        if (grid && rect) grid->InvalidateRect(rect, TRUE);
        return;
    }
    if (HasBitmap(m_pRightBitmap)) {
        // Flipped before the parent is told, so the notification carries the new state. It names
        // the grid's focus cell as the position.
        m_nRightState = m_nRightState ? 0 : 1;
        if (CGridCtrl* g = GetGrid()) {
            const CCellID focus = g->GetFocusCell();
            g->NotifyParent(focus.row, focus.col, GVN_RIGHTIMAGECLICK, m_nRightState);
        }
    }
}

BOOL CGridCellBase::OnSetCursor()
{
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}

// Measures with the font selected in the DC, so Draw calls it while the cell's font is still in
// place. The mark stands 6 pixels after the text's width, counted from the left edge of the
// rectangle, and is dropped when no room is left.
void CGridCellBase::DrawMarker(CDC* pDC, CRect textRect)
{
    if (m_nMarker < 0 || !pDC) return;
    const CSize ext = pDC->GetTextExtent(CString(GetText()));
    CRect r(textRect.left + ext.cx + 6, textRect.top, textRect.right, textRect.bottom);
    if (r.Width() <= 0 || r.Height() <= 0) return;
    const COLORREF old = pDC->SetTextColor(MarkerColour(m_nMarker));
    pDC->DrawText(CString(u"#"), &r, DT_VCENTER);
    pDC->SetTextColor(old);
}

BOOL CGridCellBase::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd)
{
    CGridCtrl* grid = GetGrid();
    if (!grid || !pDC || rect.Width() <= 0 || rect.Height() <= 0) return FALSE;

    // RestoreDC undoes font, colours and background mode in one go, so every return after this
    // line has to call it.
    const int saved = pDC->SaveDC();
    pDC->SetBkMode(TRANSPARENT);
    CGridDefaultCell* def = GetDefaultCell();
    if (!def) {
        pDC->RestoreDC(saved);
        return FALSE;
    }

    // Colours: the cell's own, else its default cell's.
    const COLORREF textClr = GetTextClr() == CLR_DEFAULT ? def->GetTextClr() : GetTextClr();
    COLORREF backClr, selBackClr;
    if (GetBackClr() == CLR_DEFAULT) {
        backClr = def->GetBackClr();
        selBackClr = def->GetOwnSelBackClr();
    } else {
        backClr = GetBackClr();
        selBackClr = GetSelBackClr();
        // The background already there has another colour than the cell's own, so the fill must
        // happen even if the caller asked for none.
        bEraseBkgnd = TRUE;
    }
    const UINT state = GetState();
    // What lies under the text when the cell knows it: one colour over
    // underRect (empty: not known). A plain cell's text is then copied from
    // the picture kept with its layout instead of drawn glyph by glyph.
    COLORREF under = 0;
    CRect underRect;
    if (!bEraseBkgnd && !IsFixed() && grid->GetErasedCellBack() != CLR_DEFAULT) {
        under = grid->GetErasedCellBack();
        // One pixel larger to the right and below, to match the area that FillGrown paints.
        underRect = CRect(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
    }
    auto fill = [&](COLORREF clr) {
        FillGrown(pDC, rect, clr);
        under = clr;
        underRect = CRect(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
    };
    CBitmap* buttonBmp = HasBitmap(m_pButtonBitmap) ? m_pButtonBitmap : nullptr;
    const bool ownButtonBmp = buttonBmp != nullptr;
    // The cell's own button bitmap wins over the grid's default one. With neither, a button is
    // drawn like an ordinary cell by the last branch.
    if (!buttonBmp && HasBitmap(grid->GetDefaultButtonBitmap())) buttonBmp = grid->GetDefaultButtonBitmap();

    if (IsButton() && buttonBmp) {
        if (bEraseBkgnd) {
            pDC->FillSolidRect(&rect, backClr);
            const CSize bs = BitmapSize(buttonBmp);
            const bool four = (state & GVIS_FOURFRAMES) != 0;
            const int frames = four ? 4 : 3;
            // Frames are stacked from top to bottom. A disabled four-frame button takes the last
            // one: in a bitmap 96 high each frame is 24, so rows 72 to 96 are used. The clamp
            // keeps the mouse state inside the frames that exist.
            const int frame = (four && (state & GVIS_BTNDISABLED)) ? 3 : std::clamp(m_nMouseState, 0, frames - 1);
            const int fh = bs.cy / frames;
            // The alpha flag belongs to the grid's default bitmap and says nothing about a cell's
            // own one.
            const bool alpha = !ownButtonBmp && grid->GetDefaultButtonAlpha();
            DrawBitmapNineGrid(pDC, buttonBmp, rect, CRect(0, frame * fh, bs.cx, (frame + 1) * fh), alpha, 8, 8, !alpha,
                               RGB(255, 0, 255));
        }
        pDC->SetTextColor(textClr);
    } else if (HasBitmap(m_pBackBitmap)) {
        if (bEraseBkgnd) FillGrown(pDC, rect, backClr);
        const CSize bs = BitmapSize(m_pBackBitmap);
        if (!m_bBackCentred) {
            DrawBitmapNineGrid(pDC, m_pBackBitmap, rect, CRect(0, 0, bs.cx, bs.cy), false, 8, 8, true,
                               RGB(255, 0, 255));
        } else {
            const int x = rect.left + (rect.Width() - bs.cx) / 2;
            const int y = rect.top + (rect.Height() - bs.cy) / 2;
            BlitTransparent(pDC, m_pBackBitmap, x, y, bs.cx, bs.cy, 0, 0, RGB(255, 0, 255));
        }
        pDC->SetTextColor(textClr);
    } else {
        // Focus alone keeps the normal background. Focus with selection takes the selection colour
        // and forces the fill, and selection alone fills even when no erase was asked for.
        if (state & GVIS_FOCUSED) {
            if (state & GVIS_SELECTED) {
                backClr = selBackClr;
                bEraseBkgnd = TRUE;
            }
            if (bEraseBkgnd) fill(backClr);
        } else if (state & GVIS_SELECTED) {
            fill(selBackClr);
        } else if (bEraseBkgnd) {
            fill(backClr);
        }
        pDC->SetTextColor(textClr);
        // Paints the normal background over the selection. The colour is read again because
        // backClr may hold the selection colour by now.
        if (!m_bShowSelection && bEraseBkgnd) fill(GetBackClr() == CLR_DEFAULT ? def->GetBackClr() : GetBackClr());
        // Comes last so that the flash covers selection and background. It fills the plain
        // rectangle without the extra pixel, and underRect is set to the same area.
        if (m_bFlash && bEraseBkgnd) {
            pDC->FillSolidRect(&rect, grid->GetFlashColour());
            under = grid->GetFlashColour();
            underRect = rect;
        }
    }
    // Buttons, bitmaps and fixed cells' lines leave no single colour.
    const bool plainBack = !(IsButton() && buttonBmp) && !HasBitmap(m_pBackBitmap) && !IsFixed();
    if (!plainBack) underRect.SetRectEmpty();

    // Fixed cells draw their own lines.
    const int lines = grid->GetGridLines();
    if (IsFixed() && lines != 0) {
        // Header rows have a line colour of their own; fixed columns below them use that of the
        // data area.
        CPen pen(PS_SOLID, 1, nRow < grid->GetFixedRowCount() ? grid->GetHeaderLineColor() : grid->GetGridLineColor());
        CPen* oldPen = pDC->SelectObject(&pen);
        const bool fixedRow = IsFixedRow() != 0;
        // A cell in a fixed row obeys the fixed line flags, while a fixed column's cell below
        // obeys the ordinary ones.
        if ((fixedRow && (lines & GVL_FIXEDVERT)) || (!fixedRow && (lines & GVL_VERT))) {
            pDC->MoveTo(rect.right, rect.top);
            // LineTo leaves out its end point, hence the extra pixel.
            pDC->LineTo(rect.right, rect.bottom + 1);
            // Cells draw their right and bottom edges, so the first column and the first row must
            // add the outer left and top edge themselves.
            if (nCol == 0) {
                pDC->MoveTo(rect.left, rect.top);
                pDC->LineTo(rect.left, rect.bottom + 1);
            }
        }
        if ((fixedRow && (lines & GVL_FIXEDHORZ)) || (!fixedRow && (lines & GVL_HORZ))) {
            pDC->MoveTo(rect.left - 1, rect.bottom);
            pDC->LineTo(rect.right + 1, rect.bottom);
            if (nRow == 0) {
                pDC->MoveTo(rect.left - 1, rect.top);
                pDC->LineTo(rect.right + 1, rect.top);
            }
        }
        // The pen is destroyed at the end of this block and must be out of the DC by then.
        if (oldPen) pDC->SelectObject(oldPen);
    }

    if (CFont* font = GetFontObject()) pDC->SelectObject(font);

    // Image, centred where it is smaller than the cell.
    CImageList* images = grid->GetImageList();
    if (GetImage() >= 0 && images && GetImage() < images->GetImageCount()) {
        const CSize is = images->GetImageSize();
        const int x = is.cx < rect.Width() ? rect.left + (rect.Width() - is.cx) / 2 : rect.left;
        const int y = is.cy < rect.Height() ? rect.top + (rect.Height() - is.cy) / 2 : rect.top;
        images->Draw(pDC, GetImage(), CPoint(x, y), ILD_NORMAL);
        underRect.SetRectEmpty();
    }

    // Keeps the cell's bounds for the right image and the split text, as rect is narrowed from
    // here on.
    const CRect cellRect(rect);
    const int margin = static_cast<int>(GetMargin());
    rect.DeflateRect(margin, 0);
    rect.right += 1;
    rect.bottom += 1;

    const UINT format = GetFormat();
    // The cell's own text, not a copy: drawing a cell allocates nothing.
    LPCTSTR text = GetText();
    if (!text) text = u"";
    // The sort mark after the header text; its colour stays for the text. A
    // dark orange, readable on the light header as on the dark one. It starts
    // where the text ends as the text is laid out (a centred or right-aligned
    // title does not start at the left edge), so it never covers the text.
    if (grid->GetHeaderSort() && nCol == grid->GetSortColumn() && nRow == 0) {
        const CSize ext = pDC->GetTextExtent(text, -1);
        int textLeft = rect.left;
        if (format & DT_CENTER)
            textLeft = rect.left + (rect.Width() - ext.cx) / 2;
        else if (format & DT_RIGHT)
            textLeft = rect.right - ext.cx;
        // For a title 40 wide, centred in a rectangle from 0 to 100, the text starts at 30 and the
        // mark at 71.
        CRect mark(textLeft + ext.cx + 1, rect.top + 1, rect.right, rect.bottom);
        pDC->SetTextColor(RGB(184, 110, 10));
        // The centring and right-align flags are taken out, or the arrow would move away from the
        // text inside its own rectangle.
        pDC->DrawText(CString(grid->GetSortAscending() ? u"\u2191" : u"\u2193"), &mark,
                      format & ~static_cast<UINT>(DT_CENTER | DT_RIGHT));
        underRect.SetRectEmpty();
    }

    CBitmap* check = grid->GetCheckBoxBitmap();
    if (m_bCheckBox && HasBitmap(check)) {
        const CSize cs = BitmapSize(check);
        // The strip holds three boxes side by side: ticked, not ticked and disabled. Disabled wins
        // over the tick.
        const int fw = cs.cx / 3;
        if (!*text && (format & DT_CENTER)) rect.left = rect.left + (rect.Width() - cs.cx) / 2 + 2;
        const int frame = m_bCheckDisabled ? 2 : ((state & GVIS_CHECKED) ? 0 : 1);
        CDC mem;
        mem.CreateCompatibleDC(pDC);
        CBitmap* old = mem.SelectObject(check);
        pDC->BitBlt(rect.left, rect.bottom - cs.cy, fw, cs.cy, &mem, frame * fw, 0, SRCCOPY);
        if (old) mem.SelectObject(old);
        // The text starts 2 pixels after the box, so a box 13 wide moves it by 15.
        rect.left += fw + 2;
        underRect.SetRectEmpty();
    }

    GetTextRect(&rect);
    rect.right += 1;
    rect.bottom += 1;

    // One text layout is chosen, the first that fits: icon, right image, split text, text over a
    // known colour, plain text. A cell with an icon therefore never shows its right image.
    if (HasBitmap(m_pIconBitmap)) {
        const CSize ic = BitmapSize(m_pIconBitmap);
        const int W = rect.Width();
        const int T = pDC->GetTextExtent(text, -1).cx;
        // Icon, text and a 6 pixel gap. An icon of 16 and a text of 40 make 62; centred in a width
        // of 100 with the icon first, the icon starts at 19 and the text rectangle at 41.
        const int total = ic.cx + T + 6;
        const int top = rect.top + rect.Height() / 2 - ic.cy / 2;
        int iconLeft;
        CRect textRect(rect);
        if (m_bIconFirst) {
            if (W < total)
                iconLeft = rect.left + 3;
            else if (format & DT_CENTER)
                iconLeft = rect.left + W / 2 - total / 2;
            else if (format & DT_RIGHT)
                iconLeft = rect.right - total;
            else
                iconLeft = rect.left + 3;
            textRect.left = iconLeft + ic.cx + 6;
        } else {
            if (W < total)
                iconLeft = rect.left + T + 9;
            else if (format & DT_CENTER)
                iconLeft = rect.left + W / 2 - total / 2 + T + 9;
            else if (format & DT_RIGHT)
                iconLeft = rect.right - total;
            else
                iconLeft = rect.left + T + 9;
            textRect.left = iconLeft - 6 - T;
        }
        BlitTransparent(pDC, m_pIconBitmap, iconLeft, top, ic.cx, ic.cy, 0, 0, RGB(255, 0, 255));
        pDC->DrawText(text, -1, &textRect, format | DT_NOPREFIX);
    } else if (HasBitmap(m_pRightBitmap) && m_nRightFrames > 0) {
        const CSize bs = BitmapSize(m_pRightBitmap);
        // The frame count divides the height of a vertical strip or the width of a horizontal one.
        const int fw = m_bRightVertical ? bs.cx : bs.cx / m_nRightFrames;
        const int fh = m_bRightVertical ? bs.cy / m_nRightFrames : bs.cy;
        // Just the first two frames are used, however many the strip has.
        const int frame = m_nRightState == 1 ? 1 : 0;
        const int x = cellRect.right - 10 - fw;
        const int y = cellRect.top + (cellRect.Height() - fh) / 2;
        BlitTransparent(pDC, m_pRightBitmap, x, y, fw, fh, m_bRightVertical ? 0 : frame * fw,
                        m_bRightVertical ? frame * fh : 0, RGB(255, 255, 255));
        // The text gives up the image's width and its 10 pixel distance from the edge, so it does
        // not run under the picture.
        rect.right -= fw + 10;
        pDC->DrawText(text, -1, &rect, format | DT_NOPREFIX);
    } else if (m_bSplit) {
        const CString whole(text);
        // Splits at the first separator, which is itself not drawn: "12/34" with "/" gives "12"
        // and "34". If it is not found, the whole text goes left and the right part stays empty.
        const int at = m_strSplitSep.IsEmpty() ? -1 : whole.Find(m_strSplitSep);
        const CString left = at < 0 ? whole : whole.Left(at);
        const CString right = at < 0 ? CString() : whole.Mid(at + m_strSplitSep.GetLength());
        const int half = (cellRect.right - margin - cellRect.left) / 2;
        CRect lr(cellRect.left + margin, cellRect.top, cellRect.left + margin + half, cellRect.bottom);
        CRect rr(lr.right + margin, cellRect.top, lr.right + margin + half, cellRect.bottom);
        pDC->SetTextColor(m_crSplit[0]);
        pDC->DrawText(left, &lr, m_nSplitFormat[0]);
        pDC->SetTextColor(m_crSplit[1]);
        pDC->DrawText(right, &rr, m_nSplitFormat[1]);
    } else if (!underRect.IsRectEmpty()) {
        pDC->DrawTextOver(text, -1, &rect, format | DT_NOPREFIX, under, underRect, &m_textHold);
    } else {
        pDC->DrawText(text, -1, &rect, format | DT_NOPREFIX);
    }

    DrawMarker(pDC, rect);
    pDC->RestoreDC(saved);
    return TRUE;
}

// The stored row can lag behind the grid's order, so the grid brings its cells up to date before
// it is read.
int CGridCell::GetRow() const
{
    if (m_pGrid) m_pGrid->SyncCellRows();
    return m_nRow;
}

bool CGridCellBase::DrawsOnlyInside() const
{
    // Fixed cells' lines reach a pixel to the left; bitmaps, images, check
    // boxes and split texts may be larger than the cell; unclipped text goes
    // where it will; another kind of cell may draw anything.
    if (typeid(*this) != typeid(CGridCell)) return false;
    if (IsFixed() || IsButton() || m_bCheckBox || m_bSplit || GetImage() >= 0) return false;
    // The pointers are only tested for being set; a bitmap that no longer exists still gives
    // false, which is the cautious answer.
    if (m_pBackBitmap || m_pIconBitmap || m_pRightBitmap) return false;
    return !(GetFormat() & DT_NOCLIP);
}

// ---- CGridCell ----------------------------------------------------------------------

CGridCell::CGridCell() { Reset(); }
CGridCell::~CGridCell() = default;
CGridCellBase* CGridCell::CreateObject() { return new CGridCell; }

// Format and margin of -1 and colours of CLR_DEFAULT mean "not set": the default cell's values
// then apply. The selection colour is a fixed one, which Draw takes only for cells with a
// background colour of their own.
void CGridCell::Reset()
{
    ResetBase();
    m_bNotSortable = FALSE;
    m_strText.Empty();
    m_lParam = 0;
    m_nImage = -1;
    m_nFormat = static_cast<UINT>(-1);
    m_crFgClr = m_crBkClr = CLR_DEFAULT;
    m_crSelBkClr = 0x202020;
    m_plfFont.reset();
    m_nMargin = static_cast<UINT>(-1);
    m_bEditing = FALSE;
    m_pEditWnd = nullptr;
    m_bEditable = m_bWithSpin = 0;
    m_pSpinRange.reset();
    m_pEditSettings.reset();
}

// Keeps a copy of the record, so the caller's may go away. Null drops the cell's own font and the
// default cell's applies again.
void CGridCell::SetFont(const LOGFONT* plf)
{
    if (!plf) {
        m_plfFont.reset();
        return;
    }
    if (!m_plfFont) m_plfFont = std::make_unique<LOGFONT>();
    *m_plfFont = *plf;
}

// The default is looked up at each call, so a later change to the default cell shows at once.
// Without a default cell the "not set" value itself comes back.
UINT CGridCell::GetFormat() const
{
    if (m_nFormat == static_cast<UINT>(-1)) {
        if (const CGridDefaultCell* def = GetDefaultCell()) return def->GetFormat();
    }
    return m_nFormat;
}

UINT CGridCell::GetMargin() const
{
    if (m_nMargin == static_cast<UINT>(-1)) {
        if (const CGridDefaultCell* def = GetDefaultCell()) return def->GetMargin();
    }
    return m_nMargin;
}

const LOGFONT* CGridCell::GetFont() const
{
    if (m_plfFont) return m_plfFont.get();
    if (const CGridDefaultCell* def = GetDefaultCell()) return def->GetFont();
    return nullptr;
}

// The font belongs to the shared cache or to the default cell; callers select it but must not
// delete it.
CFont* CGridCell::GetFontObject() const
{
    if (!m_plfFont) {
        const CGridDefaultCell* def = GetDefaultCell();
        return def ? def->GetFontObject() : nullptr;
    }
    return SharedFont(*m_plfFont);
}

// The two flags are replaced on every call, but a null settings or range pointer keeps what was
// stored earlier.
void CGridCell::SetEditable(BOOL editable, BOOL withSpin, const GV_EDITSETTINGS* settings, const GV_SPINRANGE* spin)
{
    m_bEditable = editable ? 1 : 0;
    m_bWithSpin = withSpin ? 1 : 0;
    if (settings) {
        if (!m_pEditSettings) m_pEditSettings = std::make_unique<GV_EDITSETTINGS>();
        *m_pEditSettings = *settings;
    }
    if (spin) {
        if (!m_pSpinRange) m_pSpinRange = std::make_unique<GV_SPINRANGE>();
        *m_pSpinRange = *spin;
    }
}

// Only forgets the edit window; it does not destroy it.
void CGridCell::OnEndEdit()
{
    m_bEditing = FALSE;
    m_pEditWnd = nullptr;
}

// ---- CGridDefaultCell -------------------------------------------------------------

CGridDefaultCell::CGridDefaultCell()
{
    m_nFormat = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    static_assert((DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER) == 0x8824, "default cell format");
    m_crFgClr = m_crBkClr = CLR_DEFAULT;
    // Starting values only: SetFont below replaces width, height and margin with sizes measured
    // from the font.
    m_nWidth = 30;
    m_nHeight = 10;
    const LOGFONT lf = GetMessageLogFont();
    SetFont(&lf);
}

CGridDefaultCell::~CGridDefaultCell() = default;
CGridCellBase* CGridDefaultCell::CreateObject() { return new CGridDefaultCell; }

void CGridDefaultCell::SetFont(const LOGFONT* plf)
{
    // Null is ignored here, where CGridCell would drop the font, because other cells rely on the
    // default cell for theirs.
    if (!plf) return;
    m_font.DeleteObject();
    m_font.CreateFontIndirect(plf);
    // Stores the record too, so that GetFont and GetFontObject describe the same font.
    CGridCell::SetFont(plf);
    // Measured on a screen DC with the font selected.
    CClientDC dc(nullptr);
    if (dc.GetSafeHdc()) {
        CFont* old = dc.SelectObject(&m_font);
        // The margin is one space wide, the width holds twelve letters between two spaces, and the
        // height is one and a half lines: letters 16 high give 24.
        m_nMargin = static_cast<UINT>(dc.GetTextExtent(CString(u" ")).cx);
        m_nWidth = dc.GetTextExtent(CString(u" XXXXXXXXXXXX ")).cx;
        m_nHeight = dc.GetTextExtent(CString(u"X")).cy * 3 / 2;
        // Puts the old font back so that m_font is free to be deleted by the next SetFont.
        if (old) dc.SelectObject(old);
    } else {
        // Fixed sizes for when no screen DC can be had, so that the default cell still has usable
        // measures.
        m_nMargin = 3;
        m_nWidth = 40;
        m_nHeight = 16;
    }
}

CFont* CGridDefaultCell::GetFontObject() const
{
    // The cast is there because selecting into a DC takes a non-const font; the object itself
    // stays owned by this cell.
    return m_font.GetSafeHandle() ? const_cast<CFont*>(&m_font) : nullptr;
}
