// Device contexts and drawing objects: pens, brushes, fonts, bitmaps and
// rectangle regions, with the platform's semantics (COLORREF is 0x00BBGGRR,
// a rectangle excludes its right and bottom edges, lines leave out their end
// point, a one-pixel pen is never smoothed).
//
// Drawing goes through a QPainter. A memory DC paints into the bitmap that is
// selected into it (a 32-bit premultiplied ARGB image); CPaintDC paints through
// the painter its window has open during WM_PAINT; CClientDC paints into the
// window's current picture (see CClientDC).
//
// A DC copies the pen, brush and font when they are selected, so deleting an
// object that is still selected never leaves the DC with freed memory; the
// pointer SelectObject returns is only handed back to the caller, and a
// pointer to an object that no longer exists is refused when selected again.
#pragma once

#include "win/CString.h"
#include "win/Geometry.h"

#include <memory>
#include <vector>

class CDC;
class CWnd;
class QFont;
class QImage;
class QPainter;
class QRegion;

// ---- handles -------------------------------------------------------------
struct HDC__;
struct HPEN__;
struct HBRUSH__;
struct HFONT__;
struct HBITMAP__;
struct HRGN__;
using HDC = HDC__*;
using HPEN = HPEN__*;
using HBRUSH = HBRUSH__*;
using HFONT = HFONT__*;
using HBITMAP = HBITMAP__*;
using HRGN = HRGN__*;
using HGDIOBJ = void*;

// ---- constants -------------------------------------------------------------
// Pen styles. Dashed and dotted styles apply to pens one pixel wide; a wider
// pen is drawn solid, as on the platform.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Line raster operations (SetROP2).
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_COPYPEN = 13;

// Block transfer raster operations.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;

// DrawText formats.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_EDITCONTROL = 0x2000;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

// ExtTextOut options.
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

// AlphaBlend.
constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;
struct BLENDFUNCTION
{
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
};

// Region results.
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

// Fonts.
constexpr int LF_FACESIZE = 32;
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_MEDIUM = 500;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE GB2312_CHARSET = 134;
constexpr BYTE CHINESEBIG5_CHARSET = 136;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE CLEARTYPE_QUALITY = 5;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;

// The font record in its Windows layout (92 bytes, no padding; stored in
// files and blobs).
struct LOGFONTW
{
    LONG lfHeight; // < 0: character height in pixels; > 0: cell height; 0: default
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTW) == 92, "LOGFONTW is 92 bytes");
using LOGFONT = LOGFONTW;
using LPLOGFONT = LOGFONTW*;

struct TEXTMETRICW
{
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
};
using TEXTMETRIC = TEXTMETRICW;
using LPTEXTMETRIC = TEXTMETRICW*;

struct BITMAP
{
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

// ---- drawing objects --------------------------------------------------------
class CGdiObject
{
public:
    enum class Kind : uint8_t
    {
        Pen,
        Brush,
        Font,
        Bitmap,
        Rgn
    };

    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // Null until the object is created.
    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    Kind GetKind() const { return m_kind; }

    // Frees what the object holds; it can then be created again.
    BOOL DeleteObject();
    // Fills the object's description (LOGFONTW for a font, BITMAP for a
    // bitmap); returns the bytes written, 0 when the buffer is too small or the
    // kind has no description.
    int GetObject(int count, LPVOID buffer) const;

    // The live object behind a handle, or null for a stale or unknown handle.
    static CGdiObject* FromHandle(HGDIOBJ h);
    // True while the object exists (a pointer kept past its object's life is refused).
    static bool IsLive(const CGdiObject* p);

protected:
    explicit CGdiObject(Kind kind);
    void MarkCreated();
    virtual void Release() {}

private:
    Kind m_kind;
};

class CPen : public CGdiObject
{
public:
    CPen();
    CPen(int style, int width, COLORREF color);
    BOOL CreatePen(int style, int width, COLORREF color);
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    static CPen* FromHandle(HPEN h);

    int m_nStyle = PS_SOLID;
    int m_nWidth = 1;
    COLORREF m_color = 0;
};

class CBrush : public CGdiObject
{
public:
    CBrush();
    explicit CBrush(COLORREF color);
    BOOL CreateSolidBrush(COLORREF color);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    static CBrush* FromHandle(HBRUSH h);

    bool m_bNull = false; // the hollow stock brush
    COLORREF m_color = 0;
};

class CFont : public CGdiObject
{
public:
    CFont();
    ~CFont() override;
    BOOL CreateFontIndirect(const LOGFONTW* lf);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, LPCTSTR faceName);
    int GetLogFont(LOGFONTW* lf) const;
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    static CFont* FromHandle(HFONT h);

    // The toolkit font this font draws with (for the layer's own widgets);
    // the default font before creation.
    const QFont& GetQFont() const;

private:
    void Release() override;
    LOGFONTW m_lf{};
    std::unique_ptr<QFont> m_font; // built when the font is created
};

class CBitmap : public CGdiObject
{
public:
    CBitmap();
    ~CBitmap() override;
    // A 32-bit bitmap (the DC is not consulted: every DC here is 32-bit),
    // opaque black. A zero size gives 1 x 1, as on the platform.
    BOOL CreateCompatibleBitmap(CDC* pDC, int width, int height);
    int GetBitmap(BITMAP* bm) const;
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    static CBitmap* FromHandle(HBITMAP h);

    // For the layer's image loaders: takes a copy of the image (converted to
    // 32-bit premultiplied ARGB).
    BOOL CreateFromImage(const QImage& image);
    // The pixels, or null before creation.
    QImage* GetImage() const;
    // Shared with the DCs the bitmap is selected into.
    const std::shared_ptr<QImage>& ImageData() const { return m_image; }

private:
    void Release() override;
    std::shared_ptr<QImage> m_image;
};

// The pixels of every live bitmap (back buffers, layers, cached pictures):
// what a report that must draw nothing is checked against.
std::vector<std::shared_ptr<QImage>> LiveBitmapPictures();

// Region combination modes (CombineRgn).
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// A region: a set of pixels made of rectangles.
class CRgn : public CGdiObject
{
public:
    CRgn();
    ~CRgn() override;
    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL CreateRectRgnIndirect(LPCRECT rect);
    // Makes an existing region the rectangle.
    void SetRectRgn(int left, int top, int right, int bottom);
    void SetRectRgn(LPCRECT rect) { SetRectRgn(rect->left, rect->top, rect->right, rect->bottom); }
    // This region becomes a combination of a and b (b unused for RGN_COPY);
    // either may be this region. Returns the kind of the result.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    int OffsetRgn(int dx, int dy);
    BOOL PtInRegion(int x, int y) const;
    BOOL RectInRegion(LPCRECT rect) const;
    int GetRgnBox(LPRECT rect) const;
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }

    // The bounding box (kept up to date).
    CRect m_rect;
    // For the layer's drawing code; empty before creation.
    const QRegion& GetRegion() const;
    // A created region takes that area.
    void SetRegion(const QRegion& region);

private:
    void Release() override;
    void Sync();
    std::unique_ptr<QRegion> m_region;
};

// The description of the object behind a handle (see CGdiObject::GetObject);
// 0 for a stale or unknown handle.
int GetObject(HGDIOBJ h, int count, LPVOID buffer);

// ---- device contexts ----------------------------------------------------------
// A drawer's hold on the layout of a text it draws again and again (a grid
// cell's text): kept alive and found without a look-up while the text, font,
// format and width stay the same.
class CTextLayoutHold
{
public:
    void Release() { m_entry.reset(); }

private:
    friend class CDC;
    std::shared_ptr<const void> m_entry;
};

class CDC
{
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Null until the DC is usable.
    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }

    // A memory DC: draws into the bitmap selected into it (none at first).
    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();

    // Each returns the object selected before, or null when the object is
    // not created or no longer exists (nothing changes then).
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    // Memory DCs only.
    CBitmap* SelectObject(CBitmap* bitmap);
    // Same as SelectClipRgn.
    int SelectObject(CRgn* rgn);
    // Any pen, brush, font or bitmap, e.g. what SelectStockObject returned.
    CGdiObject* SelectObject(CGdiObject* object);
    CGdiObject* SelectStockObject(int index);

    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);
    int GetBkMode() const;
    int SetROP2(int mode);
    int GetROP2() const;

    // Returns the saved level (1, 2, ...), 0 on failure.
    int SaveDC();
    // A level from SaveDC, or negative for a level relative to the current one.
    BOOL RestoreDC(int savedDC);

    // The viewport origin: logical (0, 0) lands on this device point. Clip
    // regions are in device points, clip rectangles in logical points.
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    CPoint OffsetViewportOrg(int dx, int dy);
    CPoint GetViewportOrg() const;

    // Clipping: a null region removes the clip.
    int SelectClipRgn(CRgn* rgn);
    int IntersectClipRect(int left, int top, int right, int bottom);
    int IntersectClipRect(LPCRECT rect) { return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom); }
    // Whether any part of a rectangle (logical points) lies inside the clip;
    // always without a clip. Painters skip what a partial repaint leaves alone.
    BOOL RectVisible(LPCRECT rect) const;
    // The smallest rectangle (logical points) around the clip, or around the
    // picture without a clip (empty when there is none); returns the clip's kind.
    int GetClipBox(LPRECT rect) const;

    // Filling: FillSolidRect also leaves the colour as the background colour.
    void FillSolidRect(LPCRECT rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FillRect(LPCRECT rect, CBrush* brush);

    // Shapes: outlined with the pen, filled with the brush.
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL RoundRect(int left, int top, int right, int bottom, int width, int height);
    BOOL RoundRect(LPCRECT rect, POINT corner)
    {
        return RoundRect(rect->left, rect->top, rect->right, rect->bottom, corner.x, corner.y);
    }
    BOOL Ellipse(int left, int top, int right, int bottom);
    BOOL Ellipse(LPCRECT rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
    // Counter-clockwise from the radial through (xStart, yStart) to the one through (xEnd, yEnd).
    BOOL Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
    BOOL Polygon(const POINT* points, int count);
    BOOL Polyline(const POINT* points, int count);
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    CPoint GetCurrentPosition() const;

    COLORREF SetPixel(int x, int y, COLORREF color);
    COLORREF SetPixel(POINT p, COLORREF color) { return SetPixel(p.x, p.y, color); }
    // CLR_INVALID outside the picture or where the picture cannot be read.
    COLORREF GetPixel(int x, int y) const;
    COLORREF GetPixel(POINT p) const { return GetPixel(p.x, p.y); }

    // Text: (x, y) is the top-left corner of the text's cell.
    BOOL TextOut(int x, int y, const CString& text);
    BOOL TextOut(int x, int y, LPCTSTR text, int count);
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, const int* dx = nullptr);
    // count -1: up to the terminator. Returns the text height (with
    // DT_VCENTER or DT_BOTTOM: from the rectangle's top to the text's bottom).
    int DrawText(const CString& text, LPRECT rect, UINT format);
    int DrawText(LPCTSTR text, int count, LPRECT rect, UINT format);
    // DrawText for a caller that knows the background: every pixel of
    // underRect has the colour under. What it draws is what DrawText draws;
    // a text drawn again over the same colour is copied from a picture kept
    // with its layout instead of being drawn glyph by glyph.
    // hold (may be null): the caller's hold on the text's layout, which the
    // next call with the same text, font, format and width takes without
    // looking it up.
    int DrawTextOver(LPCTSTR text, int count, LPRECT rect, UINT format, COLORREF under, const RECT& underRect,
                     CTextLayoutHold* hold = nullptr);
    CSize GetTextExtent(const CString& text) const;
    CSize GetTextExtent(LPCTSTR text, int count) const;
    BOOL GetTextMetrics(LPTEXTMETRIC metrics) const;

    // Block transfers: SRCCOPY, SRCINVERT, SRCPAINT and SRCAND.
    BOOL BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop);
    // Nearest-pixel stretching.
    BOOL StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                    DWORD rop);
    // Leaves out the source pixels of the given colour.
    BOOL TransparentBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                        UINT transparent);
    BOOL AlphaBlend(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                    BLENDFUNCTION blend);

    // For the layer's other drawing code (GDI+ stand-in): the painter with
    // this DC's clip in place, or null when the DC has nowhere to draw.
    QPainter* GetPainter();

    struct Impl;

protected:
    friend void CopyPictureAt(CDC* to, int x, int y, const CBitmap* from);
    friend void CopyPictureArea(CDC* to, const CBitmap* from, const QRegion& area);
    friend void BlendPictureAt(CDC* to, int x, int y, const QImage& src, const RECT& part);
    friend BOOL DashedRowAt(CDC* to, int x1, int x2, int y, int on, int off, COLORREF color);
// A row of dashes from x1 (a dash of `on` pixels starts there, `off` pixels
// apart) up to x2 (left out) written straight into a memory DC's pixels,
// within its clip; FALSE (nothing drawn) where its pixels cannot be written so.
BOOL DashedRowAt(CDC* to, int x1, int x2, int y, int on, int off, COLORREF color);
// Draws the part (its own pixels) of a premultiplied 32-bit picture onto a DC
// with that part's top left at (x, y), over what is there, as the painter's
// drawImage in its source-over mode would: pictures with clear pixels kept
// for repeated drawing (a text, a row of dashes) cost only their pixels.
void BlendPictureAt(CDC* to, int x, int y, const QImage& src, const RECT& part);
    // Derived DCs open their targets through these.
    void OpenOnWindow(CWnd* wnd);
    std::unique_ptr<Impl> m_pImpl;
};

// Copies the area (the DC's points, which are the picture's too) of a 32-bit
// picture onto a DC, as SRCCOPY would, each rectangle on its own: a window's
// repaint copies only what changed, at the cost of those pixels.
void CopyPictureArea(CDC* to, const CBitmap* from, const QRegion& area);
// Copies the whole of a 32-bit picture onto a DC with its top left at
// (x, y), as SRCCOPY from a memory DC holding it would, without selecting it
// into one: pictures kept for repeated drawing (labels) cost only their pixels.
void CopyPictureAt(CDC* to, int x, int y, const CBitmap* from);
// Copies the area between two 32-bit pictures of the same size and format,
// row by row, pixels as they are.
void CopyBitmapArea(CBitmap* to, const CBitmap* from, const QRegion& area);
// Where a paint DC's painter draws straight into a plain opaque 32-bit
// picture (a raster window's backing store), at a whole-pixel place and with
// no clip beyond the paint's area: the first pixel of the cx x cy area at the
// DC's origin, and the picture's line length in bytes. Null where it does not
// (another format, a scaled screen, a pixmap, a clip of the painter's own).
void* GetPaintPixels(CDC* pPaintDC, int cx, int cy, long long& stride);

// Draws through the painter the window has open during WM_PAINT. Outside
// WM_PAINT it behaves as a CClientDC.
class CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;

    struct PAINTSTRUCT
    {
        RECT rcPaint;
        BOOL fErase;
    } m_ps{};

protected:
    CWnd* m_pWnd;
};

// Draws on the window outside WM_PAINT, as a window DC does: the DC works on
// a copy of the window's current picture (taken when it is first drawn on or
// read) and puts what was drawn back into the window's backing store and
// shows it when the DC closes; the window's next repaint of that area draws
// over it. So feedback drawn by exclusive-or and drawn again to remove it
// works as on the platform. Inside the window's WM_PAINT it draws through the
// paint painter. For a hidden window, another thread or a null window it draws
// into a picture of the client size that nobody sees, which still serves for
// measuring text.
class CClientDC : public CDC
{
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    CWnd* m_pWnd;
};
