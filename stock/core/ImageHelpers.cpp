/*
 * Loads pictures from files into bitmaps or GDI+ style images and paints them, along with wrapped
 * text and corner-preserving skins, onto a device context. The resource loaders turn a number into
 * a path under the program folder and read that file, and each attempt that gets as far as the
 * file is reported through NotePictureLoad, whether or not it succeeds. Image drawing goes through
 * the QPainter behind the CDC, while text and nine-grid skins use the CDC's own GDI-style calls.
 * Nothing is cached here: each call reads or composes afresh.
 */
#include "core/ImageHelpers.h"

#include "win/AppFolder.h"
#include "win/Gdi.h"
#include "win/GdiplusImage.h"
#include "win/PictureCensus.h"
#include "win/QtString.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>

namespace {
constexpr int kBandHeight = 20;

} // namespace

CString GetBitmapResourcePath(UINT id)
{
    CString s;
    // No separator is added after the folder, so GetAppFolder has to end with one. Id 128 gives
    // "img/res/128.png" below it.
    s.Format(u"%simg/res/%u.png", GetAppFolder().GetString(), id);
    return s;
}

CString GetPngResourcePath(UINT id)
{
    CString s;
    s.Format(u"%simg/png/%u.png", GetAppFolder().GetString(), id);
    return s;
}

bool LoadBitmapResource(CBitmap& bitmap, UINT id) { return LoadBitmapFile(bitmap, GetBitmapResourcePath(id)); }

bool LoadBitmapFile(CBitmap& bitmap, const CString& path)
{
    QImage img;
    if (path.IsEmpty()) return false;
    const bool loaded = img.load(ToQString(path));
    // Reports whether the file is there, not whether it decoded: a damaged picture still counts as
    // found. The disk is asked again only when the load failed.
    NotePictureLoad(ToQString(path), loaded || QFile::exists(ToQString(path)));
    if (!loaded) return false;
    return bitmap.CreateFromImage(img) != FALSE;
}

bool LoadImageFromFile(const CString& path, Image** out)
{
    if (!out) return false;
    *out = nullptr;
    // The result is already null by now, so a caller may test the pointer alone after any failure
    // below.
    if (path.IsEmpty()) return false;
    const bool exists = QFile::exists(ToQString(path));
    // Only existence decides success here; decoding is left to the Image object, whose status the
    // caller has to check.
    NotePictureLoad(ToQString(path), exists);
    if (!exists) return false;
    *out = new Image(path.GetString());
    return true;
}

bool LoadPngResource(UINT id, Image** out)
{
    if (!out) return false;
    QFile f(ToQString(GetPngResourcePath(id)));
    const bool opened = f.open(QIODevice::ReadOnly);
    // A file that exists but cannot be opened is still noted as present, although the function
    // then returns false.
    NotePictureLoad(f.fileName(), opened || f.exists());
    if (!opened) return false;
    const QByteArray bytes = f.readAll();
    if (bytes.isEmpty()) return false;
    *out = new Image(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}

namespace {
// GDI+ draws smoothly.
QPainter* SmoothPainter(CDC* dc)
{
    QPainter* p = dc ? dc->GetPainter() : nullptr;
    // The hint stays on the painter after the draw, as nothing here restores it.
    if (p) p->setRenderHint(QPainter::SmoothPixmapTransform, true);
    return p;
}
} // namespace

void DrawImageAt(CDC* dc, Image* image, int x, int y)
{
    // An image that failed to decode holds a null QImage and is skipped like a null pointer.
    if (!image || image->GetQImage().isNull()) return;
    if (QPainter* p = SmoothPainter(dc)) p->drawImage(QPoint(x, y), image->GetQImage());
}

void DrawImageStretched(CDC* dc, Image* image, int left, int top, int right, int bottom)
{
    if (!image || image->GetQImage().isNull()) return;
    // right and bottom are exclusive edges: left 10 and right 110 give a width of 100.
    if (QPainter* p = SmoothPainter(dc)) p->drawImage(QRect(left, top, right - left, bottom - top), image->GetQImage());
}

namespace {

// Characters of the text from `start` that fill one line of the width:
// a break after the last space that fits when there is one, else as many
// characters as fit (at least one), a line end always ends the line.
int FitLine(CDC* dc, const std::u16string_view text, int width, int& consumed)
{
    int lo = 0;
    const int n = static_cast<int>(text.size());
    int nl = n;
    for (int i = 0; i < n; ++i)
        if (text[static_cast<size_t>(i)] == u'\n') {
            nl = i;
            break;
        }
    // The longest prefix (up to the line end) that fits.
    int hi = nl;
    // Binary search that keeps one rule: a prefix of lo characters fits, and none longer than hi
    // does. The middle is rounded up because with lo 4 and hi 5 a rounded-down middle would stay
    // at 4 and never end the loop. It relies on the text extent not shrinking as characters are
    // added.
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (dc->GetTextExtent(text.data(), mid).cx <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    int take = lo;
    if (take < nl) {
        int space = -1;
        // The search starts at the first character that did not fit, so a word ending exactly at
        // the edge stays whole. In "hello world" with 8 characters fitting, it steps back to the
        // space at 5: "hello" is drawn and 6 characters are consumed. Index 0 is left out, since
        // breaking there would give an empty line.
        for (int i = take; i > 0; --i)
            if (text[static_cast<size_t>(i)] == u' ') {
                space = i;
                break;
            }
        if (space > 0) take = space;
        // Even a box narrower than one character takes one, so that the caller moves forward.
        if (take == 0) take = 1;
        // The spaces at the break are consumed but not drawn, so the next line starts with a word.
        consumed = take;
        while (consumed < n && text[static_cast<size_t>(consumed)] == u' ') ++consumed;
        return take;
    }
    // Everything up to the line end fits. The line feed is consumed but not drawn, and a carriage
    // return before it is dropped too: "ab\r\ncd" draws 2 characters and consumes 4. A leading
    // line feed draws nothing and consumes 1, which leaves a blank line.
    consumed = nl < n ? nl + 1 : n;
    if (nl > 0 && text[static_cast<size_t>(nl - 1)] == u'\r') --take;
    return take;
}

} // namespace

void DrawTextInLines(CDC* dc, const CString& text, const RECT& rect)
{
    if (!dc) return;
    const CRect box(rect);
    // Whole bands only: a box 50 high gets 2 bands and leaves the lowest 10 unused, and one under
    // 20 draws nothing.
    const int bands = box.Height() / kBandHeight;
    if (bands <= 0) return;
    TEXTMETRIC tm{};
    dc->GetTextMetrics(&tm);
    // At least 1, because it divides the band height below. A line height of 8 gives 2 lines per
    // band, one of 24 still gives 1.
    const int lineHeight = std::max<int>(1, tm.tmHeight + tm.tmExternalLeading);
    // With edit-control breaking only whole lines show: as many as fit a band, at least one.
    const int linesPerBand = std::max(1, kBandHeight / lineHeight);
    const std::u16string_view all = text.view();
    size_t pos = 0;
    for (int i = 1; i <= bands && pos < all.size(); ++i) {
        CRect band(box.left, box.top + kBandHeight * (i - 1), box.right, box.top + kBandHeight * i);
        const std::u16string_view rest = all.substr(pos);
        // The last band takes all the remaining text unwrapped, so the ellipsis shows that
        // something was cut. With a single band the whole text goes here.
        if (i == bands) {
            dc->DrawText(CString(rest), &band, DT_END_ELLIPSIS | DT_EDITCONTROL | DT_NOPREFIX | DT_SINGLELINE);
            break;
        }
        size_t used = 0;
        for (int line = 0; line < linesPerBand && pos + used < all.size(); ++line) {
            int consumed = 0;
            const std::u16string_view part = all.substr(pos + used);
            const int take = FitLine(dc, part, box.Width(), consumed);
            CRect r(band.left, band.top + line * lineHeight, band.right, band.bottom);
            dc->DrawText(CString(part.substr(0, static_cast<size_t>(take))), &r, DT_NOPREFIX | DT_SINGLELINE);
            // used counts from the start of this band and joins pos only after its last line.
            used += static_cast<size_t>(std::max(consumed, 1));
        }
        pos += used;
    }
}

// Works in two passes through off-screen bitmaps: first the source is widened to W at its own
// height sh, then that strip is stretched to H. Each pass copies its two edges unscaled and
// stretches only the middle, so the corners survive both.
void DrawBitmapNineGrid(CDC* dc, CBitmap* bitmap, const RECT& dest, const RECT& src, bool bAlpha, int cornerW,
                        int cornerH, bool bTransparent, COLORREF transparent)
{
    if (!dc || !bitmap || !bitmap->GetImage()) return;
    const CRect d(dest), s(src);
    const int W = d.Width(), H = d.Height(), sw = s.Width(), sh = s.Height();
    if (W <= 0 || H <= 0 || sw <= 0 || sh <= 0) return;
    // Corners never take more than half of either side.
    const int L = std::clamp(cornerW, 0, std::min(sw, W) / 2);
    const int T = std::clamp(cornerH, 0, std::min(sh, H) / 2);

    CDC result, horiz, source;
    result.CreateCompatibleDC(dc);
    horiz.CreateCompatibleDC(dc);
    source.CreateCompatibleDC(dc);
    CBitmap bmpResult, bmpHoriz;
    bmpResult.CreateCompatibleBitmap(dc, W, H);
    bmpHoriz.CreateCompatibleBitmap(dc, W, sh);
    CBitmap* oldResult = result.SelectObject(&bmpResult);
    CBitmap* oldHoriz = horiz.SelectObject(&bmpHoriz);
    CBitmap* oldSource = source.SelectObject(bitmap);

    // Horizontal pass at the source's full height.
    if (L > 0) {
        horiz.StretchBlt(0, 0, L, sh, &source, s.left, s.top, L, sh, SRCCOPY);
        horiz.StretchBlt(W - L, 0, L, sh, &source, s.right - L, s.top, L, sh, SRCCOPY);
    }
    // With a source 30 wide, a target 100 wide and L 8, the middle 14 columns spread over 84.
    horiz.StretchBlt(L, 0, W - 2 * L, sh, &source, s.left + L, s.top, sw - 2 * L, sh, SRCCOPY);
    // Vertical pass.
    if (T > 0) {
        result.StretchBlt(0, 0, W, T, &horiz, 0, 0, W, T, SRCCOPY);
        result.StretchBlt(0, H - T, W, T, &horiz, 0, sh - T, W, T, SRCCOPY);
    }
    result.StretchBlt(0, T, W, H - 2 * T, &horiz, 0, T, W, sh - 2 * T, SRCCOPY);

    // The colour key is matched on the stretched result, not on the source pixels, and takes
    // precedence over bAlpha.
    if (bTransparent) {
        dc->TransparentBlt(d.left, d.top, W, H, &result, 0, 0, W, H, transparent);
    } else if (bAlpha) {
        const BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        // When blending fails the skin is copied opaque, so the area is still painted.
        if (!dc->AlphaBlend(d.left, d.top, W, H, &result, 0, 0, W, H, bf))
            dc->BitBlt(d.left, d.top, W, H, &result, 0, 0, SRCCOPY);
    } else {
        dc->BitBlt(d.left, d.top, W, H, &result, 0, 0, SRCCOPY);
    }
    // The bitmaps are declared after the DCs and are destroyed first, so they must be deselected
    // by then; GDI does not delete a bitmap still selected into a DC. This also releases the
    // caller's bitmap.
    if (oldSource) source.SelectObject(oldSource);
    if (oldHoriz) horiz.SelectObject(oldHoriz);
    if (oldResult) result.SelectObject(oldResult);
}
