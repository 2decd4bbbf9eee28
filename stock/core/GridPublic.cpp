/*
 * Keeps one set of skin bitmaps and fonts per application context and turns a grid into an empty
 * table with a header row. GetInstance only creates the object, so Init has to run before
 * FillGrid, which hands the bitmaps to the grid without loading them. ReleaseResources empties the
 * same members, and Init can then fill them again.
 */
#include "core/GridPublic.h"
#include "win/AppContext.h"

#include "core/ColorManager.h"
#include "core/ImageHelpers.h"

namespace {
// The context owns the object; the slot only numbers its place there.
constinit CContextSlot<CGridPublic> kGridPublicSlot;
constexpr int kHeaderRowHeight = 25;
} // namespace

CGridPublic* CGridPublic::GetInstance()
{
    // The slot keeps an untyped pointer, so the deleter casts it back to let the destructor run.
    return kGridPublicSlot.Get([] { return new CGridPublic(); }, [](void* p) { delete static_cast<CGridPublic*>(p); });
}

CGridPublic::~CGridPublic() { ReleaseResources(); }

void CGridPublic::Init()
{
    // The handle checks let Init be called again: only what is missing gets loaded or created.
    if (!m_bmpGrid1.GetSafeHandle()) LoadBitmapResource(m_bmpGrid1, 187);
    if (!m_bmpGrid2.GetSafeHandle()) LoadBitmapResource(m_bmpGrid2, 219);
    for (CFont* f : {&m_font1, &m_font2}) {
        if (!f->GetSafeHandle())
            f->CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, CHINESEBIG5_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          PROOF_QUALITY, FF_SWISS, u"宋体");
    }
}

void CGridPublic::ReleaseResources()
{
    // Skipping empty handles lets the destructor run after an explicit release.
    for (CGdiObject* o : std::initializer_list<CGdiObject*>{&m_bmpGrid1, &m_bmpGrid2, &m_font1, &m_font2})
        if (o->GetSafeHandle()) o->DeleteObject();
}

void CGridPublic::FillGrid(const std::vector<CString>& titles, IPublicGrid* grid)
{
    if (!grid || !IsWindow(grid->GetSafeHwnd()) || titles.empty()) return;
    CColorManager* colors = CColorManager::GetInstance();
    grid->DeleteAllItems();
    grid->SetSkinBitmaps(&m_bmpGrid1, &m_bmpGrid2, FALSE);
    grid->SetFixedBkColor(colors->GetColor(94));
    grid->ResetScrollBars();
    grid->Invalidate();
    grid->ClearFocusAndSelection();
    grid->SetListMode(TRUE);
    grid->SetReadOnlyHeaderSwitches();

    const int cols = static_cast<int>(titles.size());
    // The calls run in this order and stop at the first failure, which leaves the grid cleared but
    // without titles.
    if (!grid->SetRowCount(0) || !grid->SetColumnCount(cols) || !grid->SetFixedRowCount(1) ||
        !grid->SetFixedColumnCount(0))
        return;
    for (int i = 0; i < cols; ++i) {
        grid->SetItemText(0, i, titles[static_cast<size_t>(i)]);
        grid->SetItemFormat(0, i, kHeaderTitleFormat);
        grid->SetItemBkColour(0, i, colors->GetColor(94));
        grid->SetItemFgColour(0, i, colors->GetColor(96));
    }
    // The row count was set to 0 above, so row 0 exists only if the fixed header row added it.
    if (grid->GetRowCount() > 0) {
        grid->SetRowHeight(0, kHeaderRowHeight);
        grid->ResetScrollBars();
        grid->ExpandColumnsToFit();
    }
}
