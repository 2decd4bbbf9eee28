// Message 0x52C of the main view: the chart and board context menus add a
// product to a favourites block or ask for a new block.
#include "shell/FavouriteRequests.h"
#include "shell/MainView.h"

#include "core/LangPublic.h"
#include "core/Log.h"
#include "marketdata/Data.h"
#include "shell/ShellHost.h"

namespace {
constexpr UINT IDS_FAV_TOO_MANY_BLOCKS = 50031, IDS_FAV_BLOCK_FULL = 50204;
// Stays: a provider slot the composition fills at start-up.
BlockNameDialogFn g_blockNameDialog = nullptr;
} // namespace

void SetBlockNameDialog(BlockNameDialogFn fn) { g_blockNameDialog = fn; }
BlockNameDialogFn GetBlockNameDialog() { return g_blockNameDialog; }

LRESULT CMainView::OnFavouritesRequest(WPARAM wParam, LPARAM lParam)
{
    CZiXuan& store = CData::GetInstance()->m_ziXuan;
    const UINT cmd = static_cast<UINT>(wParam);
    if (cmd == ID_FAVOURITES_NEW_BLOCK) {
        if (!g_blockNameDialog) {
            WriteLog(2, u"no block-name dialog registered");
            return 1;
        }
        CString name;
        if (!g_blockNameDialog(this, name)) return 1;
        name.Trim();
        std::vector<CString> names;
        store.GetBlockNames(names);
        if (names.size() >= static_cast<size_t>(CZiXuan::kMaxBlocks)) {
            HostMessageBox(LoadLangText(IDS_FAV_TOO_MANY_BLOCKS), MB_OK, this);
            return 1;
        }
        if (!name.IsEmpty() && !store.HasBlock(name) && store.AddBlock(name) == CZiXuan::ZX_OK) store.Save();
        return 1;
    }
    if (cmd >= ID_FAVOURITES_ADD_FIRST && cmd < ID_FAVOURITES_NEW_BLOCK) {
        std::vector<CString> names;
        store.GetBlockNames(names);
        const size_t at = cmd - ID_FAVOURITES_ADD_FIRST;
        // A position past the blocks that exist names no block.
        if (at >= names.size()) return 1;
        if (store.AddCode(names[at], static_cast<int32_t>(lParam)) == CZiXuan::ZX_FULL) {
            CString text;
            text.Format(LoadLangText(IDS_FAV_BLOCK_FULL).GetString(), CZiXuan::kMaxCodes);
            HostMessageBox(text, MB_OK, this);
        }
        store.Save();
    }
    return 1;
}
