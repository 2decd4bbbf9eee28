// The title bar's product button: the product blocks (the classifications
// the client ini lists, plus the favourites), the drop-down of their
// products and the product label.
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "kline/ChartViewHooks.h"
#include "kline/KLineView.h"
#include "kline/TitleWnd.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "shell/MainView.h"
#include "tradesession/TradeData.h"
#include "widgets/PngMenu.h"

namespace {

// Classifications a user kind may not see (LoadBlocks and the drop-down).
bool TitleBlockExcluded(int userKind, int block, bool forMenu)
{
    // LoadBlocks asks with forMenu false to decide which blocks exist, and BuildProductMenu asks
    // with it true to decide which existing blocks are listed. For kinds 3 and 5 the first
    // question excludes each block it is asked about, while the second excludes five.
    auto in = [block](std::initializer_list<int> ids) {
        for (int id : ids)
            if (id == block) return true;
        return false;
    };
    switch (userKind) {
    case 1: return false;
    case 2: return in({0x080302, 0x080306});
    case 3:
    case 5: return forMenu ? in({0x080302, 0x080304, 0x080305, 0x080306, 0x080307}) : true;
    case 4: return in({0x080306});
    default: return !forMenu;
    }
}

// The trading product of a quote code: the one whose source is the code's text.
std::shared_ptr<tagTradeProduct> TitleTradeProduct(DWORD code)
{
    return CTradeData::GetInstance()->FindProductByName(CodeIntToString(code));
}

// A product's display name in a language (0 simplified Chinese, 1
// traditional Chinese, 2 English); an English name of a dated contract is the
// contract's name, or the product name after its last '/'.
CString TitleProductName(const tagDictItem& e, const tagTradeProduct* product, int lang)
{
    switch (lang) {
    case 1: return e.strNameBig5;
    case 2: {
        if (product && product->pSymbol && product->pSymbol->type == 2) {
            const CString trade = product->pSymbol->Name;
            CString contract;
            if (FormatFuturesContractName(trade, contract) && !contract.IsEmpty()) return contract;
            // Without a '/' ReverseFind gives -1, so Mid starts at 0 and the whole name is
            // returned.
            return trade.Mid(trade.ReverseFind(u'/') + 1);
        }
        return e.strNameEn;
    }
    // Simplified Chinese falls back to the general name when its own is empty; the other two
    // languages return their dictionary field as it is.
    default: return e.strNameGB.IsEmpty() ? e.strName : e.strNameGB;
    }
}

// Files one product under both views of a block: by code, which SetSymbol searches, and by sort
// key, which the menu walks. A block that LoadBlocks did not create is not added here, so its
// products are dropped. When two codes share a key, the second is still found by code but gets no
// menu row.
void TitleInsert(BlockByOrder& byOrder, BlockByCode& byCode, int block, int code, int key, const CString& name)
{
    if (auto it = byCode.find(block); it != byCode.end()) it->second.emplace(code, tagBlockName{key, name});
    if (auto it = byOrder.find(block); it != byOrder.end()) {
        // A key already held keeps its entry.
        if (it->second.find(key) == it->second.end()) it->second.emplace(key, tagBlockProduct{code, name});
    }
}

} // namespace

// Creates empty blocks and leaves the products to RebuildBlockProducts. SetSymbol calls this again
// later: emplace leaves a block that already exists untouched, so its products survive, and no
// block is removed.
void CTitleWnd::LoadBlocks()
{
    const int kind = GetChartViewHooks()->GetUserKind();
    for (int n = 1;; ++n) {
        CString key;
        key.Format(u"blockid%d", n);
        const int id = GetClientIniInt(u"BLOCK", key.GetString(), 0);
        // The first missing or zero entry ends the list, so with blockid1, blockid2 and blockid4
        // set, the fourth is not read.
        if (id == 0) break;
        bool add = id == kFavouriteBlock;
        // The low 24 bits are the class that is counted; a class without a tradable code gets no
        // block.
        if (!add && !TitleBlockExcluded(kind, id, false))
            add = CData::GetInstance()->m_fenLei.CountTradableCodes(DWORD(id) & 0xFFFFFF) > 0;
        if (!add) continue;
        m_blocksByOrder.emplace(id, std::multimap<int, tagBlockProduct>());
        m_blocksByCode.emplace(id, std::map<int, tagBlockName>());
    }
    // The favourites are always offered.
    m_blocksByOrder.emplace(kFavouriteBlock, std::multimap<int, tagBlockProduct>());
    m_blocksByCode.emplace(kFavouriteBlock, std::map<int, tagBlockName>());
}

// Empties the lists but keeps the blocks, then refills them from the dictionary and the
// favourites. Names are taken in the language set at this moment, so a language change needs
// another run.
void CTitleWnd::RebuildBlockProducts()
{
    for (auto& [id, list] : m_blocksByOrder) list.clear();
    for (auto& [id, list] : m_blocksByCode) list.clear();
    CData* data = CData::GetInstance();
    CTradeData* trade = CTradeData::GetInstance();
    const int mask = CClientConfig::GetInstance()->GetConfigInt(CFG_COMPANY_MODE);
    std::vector<tagDictItem> items = data->m_dict.GetAllItems();
    // TitleInsert keeps the first product for a key, so sorting by code makes the lowest code win
    // a shared key.
    std::sort(items.begin(), items.end(), [](const tagDictItem& a, const tagDictItem& b) { return a.nCodeId < b.nCodeId; });
    const std::map<DWORD, int32_t> index302 = data->GetClassIndex(0x080302);
    for (const tagDictItem& e : items) {
        // One common bit is enough: attributes 6 with mode 2 give 2 and the product stays, while
        // attributes 4 with mode 2 give 0 and it is skipped. A mode of 0 skips every dictionary
        // item.
        if ((int(e.attr[0]) & mask) == 0) continue;
        const std::shared_ptr<tagTradeProduct> product = TitleTradeProduct(e.nCodeId);
        if (!product) continue;
        const CString name = TitleProductName(e, product.get(), GetConfigLanguage());
        tagSymbolTradeInfo info;
        if (!trade->GetSymbolTradeInfo(e.nCodeId, info) || info.nTradable == 0) continue;
        const int cls = int(e.ClassKey());
        // Block 0x080302 is ordered by its class index, the other blocks by code. A code missing
        // from the index falls back to the code itself.
        int key = int(e.nCodeId);
        if (cls == 0x080302)
            if (auto it = index302.find(e.nCodeId); it != index302.end()) key = it->second;
        TitleInsert(m_blocksByOrder, m_blocksByCode, cls, int(e.nCodeId), key, name);
    }
    if (m_blocksByOrder.count(kFavouriteBlock) || m_blocksByCode.count(kFavouriteBlock)) {
        const std::map<DWORD, int32_t> index255 = data->GetClassIndex(kFavouriteBlock);
        // Favourites need a trading product and a dictionary entry, but the company bits and the
        // tradable flag tested above are not applied to them.
        for (DWORD code : GetChartViewHooks()->GetFavouriteCodes(LoadTextResText(60066))) {
            const std::shared_ptr<tagTradeProduct> product = TitleTradeProduct(code);
            tagDictItem e;
            if (!product || !data->m_dict.GetItem(code, e)) continue;
            auto it = index255.find(code);
            const int v = it != index255.end() ? it->second : int(code);
            // The negated key reverses the order: index 0 becomes -1 and index 5 becomes -6, so in
            // ascending key order the larger index is listed first.
            TitleInsert(m_blocksByOrder, m_blocksByCode, kFavouriteBlock, int(code), -1 - v,
                        TitleProductName(e, product.get(), GetConfigLanguage()));
        }
    }
}

// Refreshes the products, then gives each permitted block that has products a submenu. The caller
// owns the returned menu. Each product's command is its code, which is why ShowProductMenu can
// pass the choice straight to SetProduct.
std::unique_ptr<CPngMenu> CTitleWnd::BuildProductMenu()
{
    RebuildBlockProducts();
    auto menu = std::make_unique<CPngMenu>();
    const int kind = GetChartViewHooks()->GetUserKind();
    const int current = m_product.nCurrent;
    auto fill = [current](CPngMenu& m, auto first, auto last) {
        for (auto it = first; it != last; ++it) {
            UINT flags = MF_BYPOSITION | MF_STRING;
            if (it->second.nCode == current) flags |= MF_CHECKED;
            m.InsertItem(UINT(m.GetItemCount()), flags, UINT(it->second.nCode), it->second.strName.GetString());
        }
    };
    // Where a block's item goes: before the closing blocks 0x080303 and 255.
    std::vector<int> placed;
    for (const auto& [block, products] : m_blocksByOrder) {
        if (products.empty() || TitleBlockExcluded(kind, block, true)) continue;
        // Met in the order 255, 0x080302, 0x080303, 0x080304, the blocks end up as 0x080302,
        // 0x080304, 0x080303, 255: each new one goes before the first closing block already
        // placed, or at the end if there is none.
        size_t pos = placed.size();
        for (size_t i = 0; i < placed.size(); ++i)
            if (placed[i] == 0x080303 || placed[i] == kFavouriteBlock) {
                pos = i;
                break;
            }
        CMenu shape;
        menu->InsertItem(UINT(pos), MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(&shape),
                         GetBlockNameById(block).GetString());
        // This list mirrors the menu's positions, so it is updated with each inserted item, before
        // anything below can skip to the next block.
        placed.insert(placed.begin() + long(pos), block);
        tagPNGMENUITEM* rec = menu->GetItem(int(pos));
        if (!rec || !rec->pSubMenu) continue;
        CPngMenu* page = rec->pSubMenu;
        page->DestroyMenu();
        if (block != kPagedBlock) {
            fill(*page, products.begin(), products.end());
            continue;
        }
        // Pages of fifty, each but the last opening the next through "more";
        // every product is offered however many there are.
        auto it = products.begin();
        // With 120 products the pages hold 50, 50 and 20. With exactly 50 the end is reached at
        // once and no "more" item is made.
        while (it != products.end()) {
            auto end = it;
            for (int n = 0; n < kProductMenuPage && end != products.end(); ++n) ++end;
            if (end != products.end()) {
                CMenu more;
                // The "more" item goes in at position 0 before the page is filled. The products
                // are appended after it, so it stays at the top of its page.
                page->InsertItem(0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(&more),
                                 LoadLangText(78024).GetString());
                tagPNGMENUITEM* moreRec = page->GetItem(0);
                CPngMenu* next = moreRec ? moreRec->pSubMenu : nullptr;
                fill(*page, it, end);
                if (!next) break;
                next->DestroyMenu();
                page = next;
            } else {
                fill(*page, it, end);
            }
            it = end;
        }
    }
    return menu;
}

// The build-only form still refreshes the block products and their names, which is what UpdateLang
// calls it for. Otherwise the choice goes to this page, then to the linked charts, and finally to
// the button.
void CTitleWnd::ShowProductMenu(bool bBuildOnly)
{
    std::unique_ptr<CPngMenu> menu = BuildProductMenu();
    if (bBuildOnly || !m_product.btn.GetSafeHwnd()) return;
    const UINT c = TrackTitleMenu(*menu, BelowButton(m_product.btn), m_pScreen);
    if (c == 0) return;
    if (CKLineView* view = GetView()) {
        view->SetProduct(int(c), 0);
        if (view->m_bLinkage) {
            if (CMainView* mv = CMainView::GetMainView()) {
                std::vector<CBusinessWnd*> views;
                mv->CollectViewsByType(nullptr, VIEW_KIND_CHART, views);
                for (CBusinessWnd* w : views) {
                    auto* other = dynamic_cast<CKLineView*>(w);
                    // The page's own view was already switched above, and charts that are not
                    // linked keep their product.
                    if (other && other != view && other->m_bLinkage) other->SetProduct(int(c), 0);
                }
                mv->SetLinkedProduct(DWORD(c), false);
            }
        }
    }
    SetSymbol(DWORD(c));
}

// Records the product and finds its label, first in the blocks and then in the dictionary. The
// fallback is needed because a block just created by LoadBlocks has no products until the next
// rebuild, and a product may belong to no loaded block.
void CTitleWnd::SetSymbol(DWORD nCodeId)
{
    LoadBlocks();
    m_product.SetCurrent(int(nCodeId));
    for (const auto& [block, products] : m_blocksByCode) {
        auto it = products.find(int(nCodeId));
        if (it == products.end()) continue;
        CString name = it->second.strName;
        const int dot = name.Find(u'.');
        // Cuts the name at its first dot if at least two characters come before it: "AB.C" becomes
        // "AB", while "A.BC" stays whole.
        if (dot >= 2) name = name.Left(dot);
        SetButtonText(m_product.btn, name);
        return;
    }
    tagDictItem item;
    // The button keeps its old text here, although the code has already become current.
    if (nCodeId == 0 || !CData::GetInstance()->m_dict.GetItem(nCodeId, item)) return;
    const std::shared_ptr<tagTradeProduct> product = TitleTradeProduct(nCodeId);
    const int lang = GetConfigLanguage();
    // The dictionary's own text in Chinese; the contract naming in English.
    const CString label = lang == 2 ? TitleProductName(item, product.get(), 2) : lang == 1 ? item.strNameBig5 : item.strName;
    SetButtonText(m_product.btn, label);
}

// Rewrites the label for the current product after a language change. The name is used in full,
// without the cut at a dot that SetSymbol makes. A code missing from the dictionary leaves the
// button alone, and one without a trading product blanks it.
void CTitleWnd::UpdateProductLabel()
{
    const DWORD code = DWORD(m_product.nCurrent);
    tagDictItem item;
    if (!CData::GetInstance()->m_dict.GetItem(code, item)) return;
    const std::shared_ptr<tagTradeProduct> product = TitleTradeProduct(code);
    const CString label = product ? TitleProductName(item, product.get(), GetConfigLanguage()) : CString();
    WriteLog(1, u"CTitelWnd:UpdateLang nid=%d, name=%s", int(code), label.GetString());
    SetButtonText(m_product.btn, label);
}
