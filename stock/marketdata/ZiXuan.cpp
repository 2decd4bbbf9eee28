/*
 * Keeps the named lists of product ids in memory and writes them to the client store as one blob.
 * Init puts in the two fixed blocks, a loader adds the user's blocks and calls
 * MarkUserBlocksLoaded, and from then on Save may write; Clear saves and then empties. Most calls
 * take the lock, look the block up with FindBlock and work on its code vector in place, while
 * readers get copies. NotifyObservers is called with the lock still held, so whatever it triggers
 * must not wait for another thread that wants this store.
 */
#include "marketdata/ZiXuan.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/SettingsBlobs.h"
#include "marketdata/Data.h"
#include "marketdata/TradeStoreLink.h"
#include "platform/ClientStore.h"

#include <algorithm>

CZiXuan::CZiXuan() = default;
CZiXuan::~CZiXuan() = default;

bool CZiXuan::IsFixedName(const CString& name) { return name == kFavouritesBlockName || name == kHoldingsBlockName; }

// Takes no lock itself: the caller holds it, and the returned pointer is good only until the block
// is erased. The language text is an alias for the default block, so AddBlock with that text
// answers ZX_EXISTS. HasBlock and DeleteBlock compare stored names and do not know the alias.
tagZiXuanBlock* CZiXuan::FindBlock(const CString& name)
{
    CString wanted = name;
    const CString shown = LoadLangText(60066);
    if (!shown.IsEmpty() && name == shown) wanted = kFavouritesBlockName;
    for (auto& b : m_blocks)
        if (b->strName == wanted) return b.get();
    return nullptr;
}

// May run on a store that already has its blocks: AddBlock then answers ZX_EXISTS and nothing is
// doubled. Resetting m_bReleased lets the next Clear save and empty again.
bool CZiXuan::Init()
{
    AddBlock(kFavouritesBlockName);
    AddBlock(kHoldingsBlockName);
    m_bReleased = 0;
    return true;
}

void CZiXuan::Clear()
{
    CMyAutoLock lock(&m_lock);
    if (m_bReleased) return;
    m_bReleased = 1;
    // Save must come before DeleteAllBlocks, which drops the blocks and the flag Save checks; the
    // other way round nothing would be written.
    Save();
    DeleteAllBlocks();
}

bool CZiXuan::Save()
{
    // The blocks are copied under the lock, and the blob is built and stored from the copy after
    // this scope ends. When Clear is the caller, its own lock is still held throughout.
    std::vector<tagFavouriteBlock> blocks;
    {
        CMyAutoLock lock(&m_lock);
        if (!m_bHoldsUserBlocks) return false;
        for (const auto& b : m_blocks) {
            if (b->strName == kHoldingsBlockName) continue;
            // A name longer than the record's 25 units is cut, never written past it.
            blocks.push_back({b->strName.Left(kFavouriteNameBytes / 2), b->codes});
        }
    }
    // With no block to write, the stored blob stays as it is. A block without codes still counts
    // and is written.
    if (blocks.empty()) return false;
    const std::string blob = BuildFavouritesBlob(blocks);
    CClientStore::GetInstance()->SavUserConfigParamBlobInfo(DB_CONFIG_FAVOURITES, blob.data(),
                                                            static_cast<int>(blob.size()));
    return true;
}

// The two fixed blocks go too, so Init must run before they can be found again. No observer is
// told.
void CZiXuan::DeleteAllBlocks()
{
    CMyAutoLock lock(&m_lock);
    m_blocks.clear();
    m_bHoldsUserBlocks = 0;
}

void CZiXuan::MarkUserBlocksLoaded()
{
    CMyAutoLock lock(&m_lock);
    m_bHoldsUserBlocks = 1;
}

// Drops the ids the dictionary does not know from every block, holdings included, and keeps the
// order of the rest. Run it after the dictionary is filled, since an empty one would empty every
// block. No observer is told.
void CZiXuan::PurgeUnknownCodes()
{
    CDict& dict = CData::GetInstance()->m_dict;
    CMyAutoLock lock(&m_lock);
    for (auto& b : m_blocks) {
        std::erase_if(b->codes, [&](int32_t c) {
            tagDictItem item;
            return !dict.GetItem(DWORD(c), item);
        });
    }
}

int CZiXuan::AddBlock(const CString& name)
{
    CMyAutoLock lock(&m_lock);
    // The limit of 6 includes the two fixed blocks, so four more fit. It is tested before the
    // name, so a full store answers ZX_TOO_MANY_BLOCKS even for a name it already has.
    if (m_blocks.size() >= size_t(kMaxBlocks)) return ZX_TOO_MANY_BLOCKS;
    if (FindBlock(name)) return ZX_EXISTS;
    auto b = std::make_unique<tagZiXuanBlock>();
    b->strName = name;
    m_blocks.push_back(std::move(b));
    NotifyObservers(DC_ZIXUAN_BLOCKS, 0);
    return ZX_OK;
}

int CZiXuan::DeleteBlock(const CString& name)
{
    if (IsFixedName(name)) return ZX_FIXED_NAME;
    CMyAutoLock lock(&m_lock);
    auto it = std::find_if(m_blocks.begin(), m_blocks.end(), [&](const auto& b) { return b->strName == name; });
    if (it == m_blocks.end()) return ZX_NO_BLOCK;
    m_blocks.erase(it);
    NotifyObservers(DC_ZIXUAN_BLOCKS, 0);
    return ZX_OK;
}

int CZiXuan::RenameBlock(const CString& oldName, const CString& newName)
{
    if (IsFixedName(oldName)) return ZX_FIXED_NAME;
    CMyAutoLock lock(&m_lock);
    tagZiXuanBlock* b = FindBlock(oldName);
    if (!b) return ZX_NO_BLOCK;
    // The block itself is among those compared, so renaming it to its present name answers
    // ZX_EXISTS. A successful rename keeps its place and its codes.
    if (HasBlock(newName)) return ZX_EXISTS;
    b->strName = newName;
    NotifyObservers(DC_ZIXUAN_BLOCKS, 0);
    return ZX_OK;
}

bool CZiXuan::HasBlock(const CString& name)
{
    CMyAutoLock lock(&m_lock);
    return std::any_of(m_blocks.begin(), m_blocks.end(), [&](const auto& b) { return b->strName == name; });
}

// Appends to out without clearing it, in the order the blocks were added.
void CZiXuan::GetBlockNames(std::vector<CString>& out)
{
    CMyAutoLock lock(&m_lock);
    for (const auto& b : m_blocks) out.push_back(b->strName);
}

int CZiXuan::AddCode(const CString& name, int32_t code)
{
    // 0 is what GetCodeAt returns for a position without a code, so it is never added here, yet
    // the call counts as done.
    if (code == 0) return ZX_OK;
    CMyAutoLock lock(&m_lock);
    tagZiXuanBlock* b = FindBlock(name);
    if (!b) return ZX_NO_BLOCK;
    // With 49 codes the 50th is still taken; with 50 the answer is ZX_FULL, even for a code
    // already in the block, because the duplicate test comes later. The holdings have no limit.
    if (b->strName != kHoldingsBlockName && b->codes.size() > size_t(kMaxCodes - 1)) return ZX_FULL;
    if (!ContainsCode(name, code)) {
        b->codes.push_back(code);
        NotifyObservers(DC_ZIXUAN_CODES, 0);
    }
    return ZX_OK;
}

// The holdings refuse the removal of a single code, though ClearBlock and SetBlockCodes accept
// them. Every occurrence of the code goes, and observers are told even when there was none.
int CZiXuan::RemoveCode(const CString& name, int32_t code)
{
    if (name == kHoldingsBlockName) return ZX_HOLDINGS;
    CMyAutoLock lock(&m_lock);
    tagZiXuanBlock* b = FindBlock(name);
    if (!b) return ZX_NO_BLOCK;
    std::erase(b->codes, code);
    NotifyObservers(DC_ZIXUAN_CODES, 0);
    return ZX_OK;
}

int CZiXuan::ClearBlock(const CString& name)
{
    CMyAutoLock lock(&m_lock);
    tagZiXuanBlock* b = FindBlock(name);
    if (!b) return ZX_NO_BLOCK;
    b->codes.clear();
    NotifyObservers(DC_ZIXUAN_CODES, 0);
    return ZX_OK;
}

// Replaces the whole list in the given order. Duplicates and ids unknown to the dictionary are
// kept, unlike in AddCode, which skips duplicates.
int CZiXuan::SetBlockCodes(const CString& name, const std::vector<int32_t>& codes)
{
    CMyAutoLock lock(&m_lock);
    tagZiXuanBlock* b = FindBlock(name);
    if (!b) return ZX_NO_BLOCK;
    b->codes.clear();
    int result = ZX_OK;
    const int type = CConfig::GetInstance()->m_nPrdType;
    CDict& dict = CData::GetInstance()->m_dict;
    for (int32_t c : codes) {
        // The test counts codes kept so far, so filtered ones use up no room. On ZX_FULL the first
        // 50 kept codes stay in the block and observers are still told.
        if (b->strName != kHoldingsBlockName && b->codes.size() >= size_t(kMaxCodes)) {
            result = ZX_FULL;
            break;
        }
        tagDictItem item;
        // Product type 2 leaves out both class keys below, type 4 only 0x080306, and other types
        // filter nothing.
        if ((type == 2 || type == 4) && dict.GetItem(DWORD(c), item)) {
            const DWORD key = item.ClassKey();
            if (key == 0x080306 || (type == 2 && key == 0x080302)) continue;
        }
        b->codes.push_back(c);
    }
    NotifyObservers(DC_ZIXUAN_CODES, 0);
    return result;
}

// The position counts in the list after the code has been taken out. Moving A to 2 in A B C D
// first leaves B C D and then gives B C A D; position 3, anything larger or a negative one puts A
// at the end. A missing block answers ZX_OK here, not ZX_NO_BLOCK.
int CZiXuan::MoveCode(const CString& name, int32_t code, int position)
{
    CMyAutoLock lock(&m_lock);
    tagZiXuanBlock* b = FindBlock(name);
    if (!b) return ZX_OK;
    auto it = std::find(b->codes.begin(), b->codes.end(), code);
    // A code the block does not hold leaves it intact.
    if (it != b->codes.end()) {
        b->codes.erase(it);
        if (position >= 0 && size_t(position) < b->codes.size())
            b->codes.insert(b->codes.begin() + position, code);
        else
            b->codes.push_back(code);
    }
    NotifyObservers(DC_ZIXUAN_ORDER, 0);
    return ZX_OK;
}

bool CZiXuan::ContainsCode(const CString& name, int32_t code)
{
    CMyAutoLock lock(&m_lock);
    tagZiXuanBlock* b = FindBlock(name);
    return b && std::find(b->codes.begin(), b->codes.end(), code) != b->codes.end();
}

int32_t CZiXuan::GetCodeAt(const CString& name, int position)
{
    CMyAutoLock lock(&m_lock);
    tagZiXuanBlock* b = FindBlock(name);
    if (!b || position < 0 || size_t(position) >= b->codes.size()) return 0;
    return b->codes[size_t(position)];
}

int CZiXuan::GetBlockCodeCount(const CString& name)
{
    CMyAutoLock lock(&m_lock);
    tagZiXuanBlock* b = FindBlock(name);
    return b ? static_cast<int>(b->codes.size()) : 0;
}

int CZiXuan::GetBlockCodes(const CString& name, std::vector<int32_t>& out)
{
    CMyAutoLock lock(&m_lock);
    tagZiXuanBlock* b = FindBlock(name);
    if (!b) return ZX_NO_BLOCK;
    out.insert(out.end(), b->codes.begin(), b->codes.end());
    return ZX_OK;
}

// Steps forward and wraps from the last code to the first. A code not in the block leads to the
// first one, and a missing or empty block gives the code back unchanged.
int32_t CZiXuan::GetNextCode(const CString& name, int32_t code)
{
    CMyAutoLock lock(&m_lock);
    tagZiXuanBlock* b = FindBlock(name);
    if (!b || b->codes.empty()) return code;
    auto it = std::find(b->codes.begin(), b->codes.end(), code);
    // The end test runs first, so the increment never touches an end iterator.
    if (it == b->codes.end() || ++it == b->codes.end()) return b->codes.front();
    return *it;
}

int32_t CZiXuan::GetPrevCode(const CString& name, int32_t code)
{
    CMyAutoLock lock(&m_lock);
    tagZiXuanBlock* b = FindBlock(name);
    if (!b || b->codes.empty()) return code;
    auto it = std::find(b->codes.begin(), b->codes.end(), code);
    if (it == b->codes.end()) return b->codes.front();
    // Tested before stepping back, as nothing precedes begin; the first code wraps to the last.
    if (it == b->codes.begin()) return b->codes.back();
    return *(it - 1);
}

// Works on a copy, so this store's lock is not held while the trade store is asked for each code.
// A missing block counts as 0.
int CZiXuan::CountTradableCodes(const CString& name)
{
    std::vector<int32_t> codes;
    if (GetBlockCodes(name, codes) != ZX_OK) return 0;
    int n = 0;
    for (int32_t c : codes) {
        tagSymbolTradeInfo info;
        if (GetTradeStoreLink()->GetSymbolTradeInfo(DWORD(c), info) && info.nTradable) ++n;
    }
    return n;
}

bool GetClassifiedSymbolList(const CString& name, std::vector<tagDictItemEntry>& out)
{
    CData* data = CData::GetInstance();
    CZiXuan& store = data->m_ziXuan;
    int count = 0;
    {
        CMyAutoLock lock(&store.Lock());
        count = store.GetBlockCodeCount(name);
    }
    // The lock is released before the loop and each GetCodeAt takes it anew. If the block shrinks
    // meanwhile, the positions past its end give 0 and are skipped.
    for (int i = 0; i < count; ++i) {
        const int32_t code = store.GetCodeAt(name, i);
        tagDictItemEntry e;
        if (code != 0 && data->m_dict.GetItem(DWORD(code), e.item)) {
            e.nCodeId = code;
            out.push_back(std::move(e));
        }
    }
    return true;
}
