#include "widgets/SkinGrid.h"

#include "core/ColorManager.h"
#include "core/LangPublic.h"
#include "widgets/SkinDialog.h"

namespace {

// Skin colours of the grids, by entry of the current skin's colour set.
enum : int
{
    // The area under the last row takes the rows' own ground: entry 96 is
    // light grey in the black skin and dark grey in the white one.
    kGridBack = 97,
    kHeaderBack = 97,
    kHeaderText = 98,
    kRowBack = 99,
    kSecond = 101,
    // The striped rows' text and selection: the scheme's cell text and
    // selected-cell entries. Entries 100 and 102 (a dark grey and the rise
    // colour) left the rows dark grey on the black skin's ground.
    kRowText = 98,
    kSelected = 100,
    kPlainText = 103
};
constexpr UINT kHeaderFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
constexpr int kRowHeight = 30;

COLORREF Skin(int entry) { return CColorManager::GetInstance()->GetColor(entry); }

LOGFONT CellFont()
{
    if (SkinResources* s = GetSkinResources()) return s->lfNormal;
    LOGFONT lf{};
    lf.lfHeight = 14;
    lf.lfWeight = FW_NORMAL;
    return lf;
}

// Columns and the header row; false when the grid could not grow.
bool SetUp(ISkinGrid* grid, int rows, int cols)
{
    grid->ClearSetupSwitches();
    grid->SetGridBkColor(Skin(kGridBack));
    return grid->SetRowCount(rows) && grid->SetColumnCount(cols) && grid->SetFixedRowCount(1) &&
        grid->SetFixedColumnCount(0);
}

void ApplyColors(ISkinGrid* grid, int keptColumn)
{
    grid->SetGridBkColor(Skin(kGridBack));
    const LOGFONT lf = CellFont();
    for (int r = 0; r < grid->GetRowCount(); ++r)
        for (int c = 0; c < grid->GetColumnCount(); ++c) {
            if (r == 0) {
                grid->SetItemBkColour(r, c, Skin(kHeaderBack));
                grid->SetItemFgColour(r, c, Skin(kHeaderText));
                continue;
            }
            grid->SetItemBkColour(r, c, Skin(r % 2 == 0 ? kHeaderBack : kRowBack));
            grid->SetItemFont(r, c, lf);
            grid->SetItemSelectedBkColour(r, c, Skin(kSelected));
            if (c != keptColumn) grid->SetItemFgColour(r, c, Skin(kRowText));
        }
    grid->SetGridSecondColor(Skin(kSecond));
    grid->AutoSizeColumns(0, 20);
    grid->Invalidate();
}

} // namespace

void InitSkinGrid(ISkinGrid* grid, int rows, int cols, UINT firstTextId)
{
    if (!grid || !SetUp(grid, rows, cols)) return;
    for (int c = 0; c < cols; ++c)
        grid->SetItem(0, c, LoadLangText(firstTextId + 3u * static_cast<UINT>(c)), kHeaderFormat);
    const LOGFONT lf = CellFont();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            grid->SetItemBkColour(r, c, Skin(r == 0 ? kHeaderBack : kRowBack));
            grid->SetItemFgColour(r, c, Skin(r == 0 ? kHeaderText : kPlainText));
            grid->SetItemFont(r, c, lf);
        }
        grid->SetRowHeight(r, kRowHeight);
    }
    grid->SetGridSecondColor(Skin(kSecond));
    grid->AutoSizeColumns(0, 20);
}

void InitStripedSkinGrid(ISkinGrid* grid, int cols, const std::vector<UINT>& textIds)
{
    // Only the header row exists (a row count of 0 still keeps the fixed row).
    if (!grid || !SetUp(grid, 1, cols)) return;
    const LOGFONT lf = CellFont();
    for (int c = 0; c < cols; ++c) {
        const UINT id = static_cast<size_t>(c) < textIds.size() ? textIds[static_cast<size_t>(c)] : 0;
        grid->SetItem(0, c, id ? LoadLangText(id) : CString(), kHeaderFormat);
        grid->SetItemBkColour(0, c, Skin(kHeaderBack));
        grid->SetItemFgColour(0, c, Skin(kHeaderText));
        grid->SetItemFont(0, c, lf);
    }
    grid->SetRowHeight(0, kRowHeight);
    grid->SetGridSecondColor(Skin(kSecond));
    grid->AutoSizeColumns(0, 20);
    grid->Invalidate();
}

void ApplyStripedSkinGridColors(ISkinGrid* grid, BOOL bKeepColumn4)
{
    if (grid) ApplyColors(grid, bKeepColumn4 ? 4 : -1);
}

void ApplySkinGridColorsExcept(ISkinGrid* grid, int keptColumn)
{
    if (grid) ApplyColors(grid, keptColumn);
}
