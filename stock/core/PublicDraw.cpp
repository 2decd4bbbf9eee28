/*
 * Supplies shared fonts, colours and bitmaps by index and draws cell texts, lines and frames with
 * plain GDI calls. The first GetInstance builds the whole kit, and the getters then only pick from
 * its tables, so the pointers they return belong to the kit and must not be deleted. DrawCellText
 * turns a cell's font kind into a font index and asks the kit for it, while the line and frame
 * helpers need no kit.
 */
#include "core/PublicDraw.h"
#include "win/AppContext.h"

#include "core/Config.h"
#include "core/GridPublic.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"

namespace {

// The context owns the object; the slot only numbers its place there.

constinit CContextSlot<CPublicDraw> kPublicDrawSlot;
// COLORREF keeps blue in the high byte and red in the low one, so these read as 0xBBGGRR. The
// zeros at 12 and 13 only hold the place: GetColor takes those two from the configuration.
constexpr COLORREF kColors[kPublicDrawColorCount] = {
    0x494949, 0x000000, 0xFBFDF3, 0x62BCD7, 0xFFFFFF, 0x62BCD7, 0x000000, 0xFFFFFF, 0xCC824E, 0xAEAEAE,
    0xE39935, 0xD2D2D2, 0,        0,        0xFFFFFF, 0x92A6A6, 0x814827, 0xCC824E, 0xFFFFFF, 0xDF4400,
    0xFFFBF9, 0xFFF0E6, 0xDE9A69, 0xF8E0CF, 0xFFF8F4, 0x5543FF, 0x38BC6A, 0xDDDDDD, 0x4D3ED5, 0x359F5D,
    0xAAAAAA, 0x684100, 0x684100, 0x000000, 0xAFF7FF, 0x000000, 0x000000, 0xFFF0E6, 0x7D7D7D};

// Bitmap resources by index.
struct BitmapEntry
{
    int index;
    UINT id;
};
constexpr BitmapEntry kBitmaps[] = {{0, 329},    {1, 51010},  {2, 51007}, {3, 51000}, {4, 51003},  {5, 51001},
                                    {6, 51002},  {7, 51009},  {8, 51004}, {9, 51012}, {10, 51011}, {11, 51015},
                                    {12, 51014}, {73, 51016}, {84, 492},  {86, 491},  {90, 485},   {92, 491},
                                    {93, 489},   {94, 490},   {95, 488},  {96, 487},  {97, 486},   {98, 498}};
constexpr UINT kSpareBitmaps[5] = {51017, 51018, 51006, 51005, 51008};

// None of these indexes has an entry in kBitmaps. A bitmap added for one of them must also be
// taken out here, or GetBitmap goes on returning the fallback.
bool ReturnsFallback(int index)
{
    return index == 16 || index == 17 || index == 19 || (index >= 23 && index <= 28) || (index >= 30 && index <= 46) ||
        index == 91;
}

bool IsEnglish() { return g_nLanguage == LANG_EN; }

} // namespace

CPublicDraw* CPublicDraw::GetInstance()
{
    // The constructor is private, so the creating function has to be written inside this member.
    return kPublicDrawSlot.Get([] { return new CPublicDraw(); }, [](void* p) { delete static_cast<CPublicDraw*>(p); });
}

CFont* CPublicDraw::MakeFont(CFont& f, int height, int weight, LPCTSTR face, BYTE charset, bool underline)
{
    f.CreateFont(height, 0, 0, 0, weight, 0, underline ? 1 : 0, 0, charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                 PROOF_QUALITY, FF_SWISS, face);
    return &f;
}

CPublicDraw::CPublicDraw()
{
    m_nLangAtCreation = g_nLanguage;
    const LPCTSTR ms = u"Microsoft Sans Serif";
    const LPCTSTR song = u"宋体";
    const LPCTSTR arial = u"Arial";
    MakeFont(m_fonts[21], 17, 700, arial, DEFAULT_CHARSET); // index 0 is the same font
    MakeFont(m_fonts[1], 12, 600, song);
    // Indexes 1, 2 and 10 are made in both forms up front, so that GetFont can follow a later
    // language change without building fonts again.
    MakeFont(m_fontsEn[1], 14, 600, ms);
    MakeFont(m_fonts[2], 12, 400, song);
    MakeFont(m_fontsEn[2], 14, 400, ms);
    // Index 3 has a single slot, so its form stays as chosen here even if the language changes
    // afterwards.
    if (m_nLangAtCreation == LANG_EN)
        MakeFont(m_fonts[3], 16, 700, ms);
    else
        MakeFont(m_fonts[3], 14, 700, song);
    MakeFont(m_fonts[4], 14, 900, arial);
    MakeFont(m_fonts[5], 32, 700, arial);
    MakeFont(m_fonts[6], 13, 400, song);
    MakeFont(m_fonts[7], 12, 700, song, CHINESEBIG5_CHARSET, true);
    MakeFont(m_fonts[8], 16, 700, ms);
    MakeFont(m_fonts[9], 15, 700, arial, DEFAULT_CHARSET);
    MakeFont(m_fonts[10], 12, 400, song);
    MakeFont(m_fontsEn[10], 14, 400, ms);
    MakeFont(m_fonts[15], 12, 400, song);
    MakeFont(m_fonts[16], 12, 400, song);
    MakeFont(m_fonts[17], 12, 700, song);
    MakeFont(m_fonts[18], 14, 400, song);
    MakeFont(m_fonts[19], 14, 700, song);
    MakeFont(m_fonts[20], 17, 400, arial, DEFAULT_CHARSET);
    MakeFont(m_fonts[22], 15, 700, ms);
    MakeFont(m_fonts[23], 29, 700, ms);
    MakeFont(m_fontSpare, 14, 400, song);

    for (const BitmapEntry& e : kBitmaps) LoadBitmapResource(m_bitmaps[e.index], e.id);
    for (int i = 0; i < 5; ++i) LoadBitmapResource(m_spareBitmaps[i], kSpareBitmaps[i]);

    m_imageList.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 8);
    CBitmap icons;
    // Magenta is the mask colour: pixels of exactly that colour become transparent in the icons.
    // If the resource does not load, the list stays empty.
    if (LoadBitmapResource(icons, 266)) m_imageList.Add(&icons, RGB(255, 0, 255));
}

CPublicDraw::~CPublicDraw() = default; // every object deletes what it holds

CFont* CPublicDraw::GetFont(CFont* fallback, int index)
{
    // Every index that passes has a font made by the constructor, 0 through the one it shares with
    // 21. A new index needs its MakeFont call there first.
    if (index < 0 || index >= kPublicDrawFontCount || (index >= 11 && index <= 14)) return fallback;
    if (index == 0) return &m_fonts[21];
    if ((index == 1 || index == 2 || index == 10) && IsEnglish()) return &m_fontsEn[index];
    return &m_fonts[index];
}

COLORREF CPublicDraw::GetColor(int index) const
{
    if (index < 0 || index >= kPublicDrawColorCount) return 0;
    // Read at each call, so a change of the configured colours shows at the next drawing.
    if (index == 12) return CConfig::GetInstance()->m_curColors[35];
    if (index == 13) return CConfig::GetInstance()->m_curColors[37];
    return kColors[index];
}

CBitmap* CPublicDraw::GetBitmap(CBitmap* fallback, int index)
{
    if (index < 0 || index >= kPublicDrawBitmapCount || ReturnsFallback(index)) return fallback;
    return &m_bitmaps[index];
}

void CPublicDraw::StyleGrid(IPublicGrid* grid)
{
    if (!grid) return;
    CBitmap* header = &m_bitmaps[73];
    for (int c = 0; c < grid->GetColumnCount(); ++c) grid->SetItemBitmap(0, c, header);
    if (grid->GetRowCount() > 0) {
        // The header row takes the height of its picture; when the bitmap did not load, the row
        // keeps its height.
        BITMAP bm{};
        if (header->GetBitmap(&bm)) grid->SetRowHeight(0, bm.bmHeight);
    }
    grid->SetFixedRowColors(GetColor(20), GetColor(21), TRUE);
    grid->SetGridFont(GetFont(nullptr, 10));
    grid->SetGridLines(7);
    // The first two values equal kColors 22 and 23 but are written out, so an edit of the table
    // does not reach the grid.
    grid->SetGridColors(0xDE9A69, 0xF8E0CF, 0xFFFFFF);
    grid->SetDefCellColor(0xDADADA);
    for (int c = 0; c < grid->GetColumnCount(); ++c) grid->SetItemFgColour(0, c, GetColor(35));
    grid->ExpandColumnsToFit();
}

UINT CellTextFormat(int align, bool wrap)
{
    const UINT horiz = align == 0 ? DT_RIGHT : (align == 2 ? DT_CENTER : DT_LEFT);
    // DT_VCENTER works only together with DT_SINGLELINE, so a wrapped text starts at the top of
    // its cell.
    return DT_END_ELLIPSIS | DT_VCENTER | (wrap ? DT_WORDBREAK : DT_SINGLELINE) | horiz;
}

int CellTextFontIndex(int fontKind)
{
    // The kinds go in pairs of regular and bold: 0 and 1 are 12 high, 2 and 3 are 14, 4 and 5 are
    // 17. Kind 2 and unknown kinds take the default.
    switch (fontKind) {
    case 0: return 16;
    case 1: return 17;
    case 3: return 19;
    case 4: return 20;
    case 5: return 21;
    default: return 18;
    }
}

void DrawCellText(const tagCellText* cell, COLORREF color, CDC* dc)
{
    if (!cell || !dc) return;
    CPublicDraw* kit = CPublicDraw::GetInstance();
    // The indexes 16 to 21 are all filled, so the null fallback is never selected.
    CFont* old = dc->SelectObject(kit->GetFont(nullptr, CellTextFontIndex(cell->nFontKind)));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColor = dc->SetTextColor(color);
    CRect r(cell->rect[0], cell->rect[1], cell->rect[2], cell->rect[3]);
    dc->DrawText(cell->strText, &r, CellTextFormat(cell->nAlign, cell->bWrap != 0));
    dc->SetTextColor(oldColor);
    dc->SetBkMode(oldMode);
    if (old) dc->SelectObject(old);
}

void DrawSolidFrame(CDC* dc, COLORREF color, const CRect& rc)
{
    if (!dc) return;
    dc->FillSolidRect(rc.left, rc.top, rc.Width(), 1, color);
    // Right and bottom lie outside the rectangle, hence the - 1: a frame of (0, 0, 10, 5) colours
    // rows 0 and 4 and columns 0 and 9.
    dc->FillSolidRect(rc.left, rc.bottom - 1, rc.Width(), 1, color);
    dc->FillSolidRect(rc.left, rc.top, 1, rc.Height(), color);
    dc->FillSolidRect(rc.right - 1, rc.top, 1, rc.Height(), color);
}

void DrawSolidLine(CDC* dc, COLORREF color, int x1, int y1, int x2, int y2)
{
    if (!dc) return;
    CPen pen(PS_SOLID, 1, color);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(x1, y1);
    // LineTo leaves out the end point: from (0, 0) to (10, 0) it colours x 0 to 9.
    dc->LineTo(x2, y2);
    // The pen is local and must leave the device context before its destructor deletes it.
    if (old) dc->SelectObject(old);
}
