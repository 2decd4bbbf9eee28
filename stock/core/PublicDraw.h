// The drawing kit of the trading panels and order dialogs: fonts, colours and
// bitmaps by number, an image list of 16 x 16 icons, and two helpers that
// draw a text into a cell and a one-pixel line.
//
// GUI thread only.
#pragma once

#include "win/Gdi.h"
#include "win/ImageList.h"

class IPublicGrid;

constexpr int kPublicDrawFontCount = 24; // indexes 0..23
constexpr int kPublicDrawColorCount = 39; // indexes 0..38
constexpr int kPublicDrawBitmapCount = 99; // indexes 0..98

class CPublicDraw
{
public:
    // Get-or-create; lives until the process ends.
    static CPublicDraw* GetInstance();
    virtual ~CPublicDraw();
    CPublicDraw(const CPublicDraw&) = delete;
    CPublicDraw& operator=(const CPublicDraw&) = delete;

    // The font of that index (indexes 1, 2 and 10 follow the language in
    // force, 3 the language when the kit was made); the fallback for 11..14
    // and for an index outside the table.
    CFont* GetFont(CFont* fallback, int index);
    // Black for an index outside the table.
    COLORREF GetColor(int index) const;
    // The bitmap of that index; the fallback for the indexes the kit does
    // not fill and for an index outside the table.
    CBitmap* GetBitmap(CBitmap* fallback, int index);
    CImageList& GetImageList() { return m_imageList; }

    // Styles the grid of the contract-specification dialog.
    void StyleGrid(IPublicGrid* grid);

private:
    CPublicDraw();
    CFont* MakeFont(CFont& f, int height, int weight, LPCTSTR face, BYTE charset = CHINESEBIG5_CHARSET,
                    bool underline = false);

    int m_nLangAtCreation = 0;
    // By index; the language-dependent indexes have an English and another form.
    CFont m_fonts[kPublicDrawFontCount];
    CFont m_fontsEn[kPublicDrawFontCount];
    CFont m_fontSpare; // held, returned by no index
    CBitmap m_bitmaps[kPublicDrawBitmapCount];
    CBitmap m_spareBitmaps[5]; // loaded, returned by no index
    CImageList m_imageList;
};

// The record DrawCellText draws.
struct tagCellText
{
    CString strText;
    int32_t rect[4] = {}; // left, top, right, bottom
    int32_t nAlign = 0; // 0 right, 2 centre, other left
    int32_t nFontKind = 0;
    uint8_t bWrap = 0; // 0 one line
};

// The text format DrawCellText uses for an alignment and wrap flag.
UINT CellTextFormat(int align, bool wrap);
// The font index DrawCellText uses for a font kind.
int CellTextFontIndex(int fontKind);
void DrawCellText(const tagCellText* cell, COLORREF color, CDC* dc);
void DrawSolidLine(CDC* dc, COLORREF color, int x1, int y1, int x2, int y2);
// A one-pixel frame just inside the rectangle.
void DrawSolidFrame(CDC* dc, COLORREF color, const CRect& rc);
