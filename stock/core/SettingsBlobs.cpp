/*
 * Moves binary settings between the client store and the configuration's members, from colours and
 * fonts to favourites and page layouts. A load fetches the blob through ReadBlob, and the parser
 * or copy step then limits itself to the bytes that really arrived, so a short blob leaves the
 * remaining entries at their earlier values. Fixed rules for some entries are applied after the
 * copy, because the blob would otherwise overwrite them. The default and user loads of colours and
 * fonts write the same members, so the one that runs later wins.
 */
#include "core/SettingsBlobs.h"

#include "core/Config.h"
#include "core/ConfigInternal.h"
#include "core/Log.h"
#include "core/StringConv.h"

#include "platform/ClientStore.h"

#include <algorithm>
#include <cstring>

using namespace configdetail;

const char16_t* const kHoldingsBlockName = u"持有品种";
const char16_t* const kFavouritesBlockName = u"自选板块";

namespace {
// Upper bounds for blobs read from the store; larger ones are taken as damaged.
constexpr int kMaxBlobBytes = 16 * 1024 * 1024;

// The four bytes are written in the machine's own byte order, and GetInt reads them back the same
// way.
void PutInt(std::string& out, int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
// Copies the bytes rather than casting the pointer, because p may be unaligned: in a favourites
// blob the first code count sits at offset 4 + 50 = 54.
int32_t GetInt(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The reader is called twice, first with a null buffer to learn the size, then to fill a buffer of
// that size. The output is replaced only on success, and an empty blob counts as success, so
// callers that need data must check the size themselves.
template <class Read>
bool ReadBlob(Read read, std::string& out)
{
    int size = 0;
    if (!read(nullptr, size) || size < 0 || size > kMaxBlobBytes) return false;
    std::string buf(static_cast<size_t>(size), '\0');
    // Goes in as the room available and comes back as the length read. The clamp below keeps a
    // negative or larger answer from resizing the buffer wrongly.
    int got = size;
    if (size > 0 && !read(buf.data(), got)) return false;
    buf.resize(static_cast<size_t>(std::clamp(got, 0, size)));
    out.swap(buf);
    return true;
}
} // namespace

namespace configdetail {

bool ReadUserBlob(int type, std::string& out)
{
    return ReadBlob(
        [&](void* p, int& n) { return CClientStore::GetInstance()->LoadUserConfigParamBlobInfo(type, p, n) != 0; },
        out);
}
bool ReadDefaultBlob(int type, std::string& out)
{
    return ReadBlob(
        [&](void* p, int& n) { return CClientStore::GetInstance()->LoadDefaultConfigParamBlobInfo(type, p, n) != 0; },
        out);
}
bool ReadUserLayoutBlob(int type, const CString& name, std::string& out)
{
    return ReadBlob(
        [&](void* p, int& n) { return CClientStore::GetInstance()->LoadUserLayoutBlobInfo(type, name, p, n) != 0; },
        out);
}
bool ReadDefaultLayoutBlob(int type, const CString& name, std::string& out)
{
    return ReadBlob(
        [&](void* p, int& n) { return CClientStore::GetInstance()->LoadDefaultLayoutBlobInfo(type, name, p, n) != 0; },
        out);
}
int SaveUserBlob(int type, const void* data, int size)
{
    return CClientStore::GetInstance()->SavUserConfigParamBlobInfo(type, data, size);
}

} // namespace configdetail

void GetBuiltInColorSet(COLORREF out[kColorSetSlots])
{
    static const COLORREF kSet[33] = {
        RGB(26, 26, 26),    RGB(255, 128, 255), RGB(255, 0, 0),     RGB(255, 0, 0),   RGB(214, 214, 214),
        RGB(255, 255, 0),   RGB(255, 0, 0),     RGB(108, 188, 56),  RGB(255, 67, 85), RGB(255, 255, 0),
        RGB(255, 0, 255),   RGB(0, 255, 0),     RGB(255, 255, 255), RGB(0, 0, 255),   RGB(255, 128, 0),
        RGB(255, 255, 0),   RGB(0, 0, 0),       RGB(0, 255, 255),   RGB(255, 255, 0), RGB(0, 0, 255),
        RGB(255, 255, 0),   RGB(0, 255, 0),     RGB(255, 255, 255), RGB(255, 0, 0),   RGB(0, 128, 255),
        RGB(255, 128, 192), RGB(0, 0, 0),       RGB(214, 214, 214), RGB(0, 0, 0),     RGB(214, 214, 214),
        RGB(255, 0, 255),   RGB(255, 255, 0),   3452816845u,
    };
    // Slots 33 to 59 have no built-in colour and become 0, so the whole output is set.
    for (int i = 0; i < kColorSetSlots; ++i) out[i] = i < 33 ? kSet[i] : 0;
}

// ---------------------------------------------------------------------------
// Column sets

namespace {
// The position is the meaning: entry i belongs to blob type 108 + i, so type 110 has key 525060.
// Both lookups below rely on this order.
constexpr uint32_t kColumnKeys[6] = {525058, 525057, 525060, 525061, 525059, 255};
}

int ColumnSetKeyOfType(int type)
{
    if (type < 108 || type > 113) return 0;
    return static_cast<int>(kColumnKeys[type - 108]);
}

// The top byte of the key is ignored: 17302274 is 16777216 + 525058 and still gives type 108.
int ColumnSetTypeOfKey(uint32_t key)
{
    for (int i = 0; i < 6; ++i)
        if ((key & 0xFFFFFFu) == kColumnKeys[i]) return 108 + i;
    return 0;
}

std::string BuildColumnSetBlob(const ColumnPairList& pairs)
{
    std::string out;
    out.reserve(pairs.size() * 8);
    for (const auto& [code, width] : pairs) {
        PutInt(out, code);
        PutInt(out, width);
    }
    return out;
}

// A size of 20 gives two pairs, and the last 4 bytes are ignored. Size 0 gives an empty list
// without touching the pointer.
ColumnPairList ParseColumnSetBlob(const void* data, size_t size)
{
    ColumnPairList pairs;
    const auto* p = static_cast<const uint8_t*>(data);
    pairs.reserve(size / 8);
    for (size_t off = 0; off + 8 <= size; off += 8) pairs.emplace_back(GetInt(p + off), GetInt(p + off + 4));
    return pairs;
}

// ---------------------------------------------------------------------------
// Favourites

std::vector<tagFavouriteBlock> ParseFavouritesBlob(const void* data, size_t size, bool* damaged)
{
    // The layout is a block count, then for each block a 50-byte name, a code count and the codes,
    // 4 bytes per number. One block with two codes takes 4 + 50 + 4 + 8 = 66 bytes.
    std::vector<tagFavouriteBlock> blocks;
    const auto* p = static_cast<const uint8_t*>(data);
    bool bad = !p || size < 4;
    // Set here as well as at the end, so that the early return below also reports its result.
    if (damaged) *damaged = bad;
    if (bad) return blocks;
    const int32_t count = GetInt(p);
    size_t off = 4;
    if (count < 0) bad = true;
    for (int32_t b = 0; b < count; ++b) {
        if (off + kFavouriteNameBytes + 4 > size) {
            bad = true;
            break;
        }
        // One unit longer than the stored name and zeroed, so a name that fills all 25 units still
        // ends in a terminator.
        char16_t name[kFavouriteNameBytes / 2 + 1] = {};
        std::memcpy(name, p + off, kFavouriteNameBytes);
        off += kFavouriteNameBytes;
        const int32_t m = GetInt(p + off);
        off += 4;
        // The count is checked against the room left before any code is read: with 10 bytes left,
        // at most 2 codes are accepted. The earlier check keeps off within size, so the
        // subtraction cannot wrap.
        if (m < 0 || static_cast<size_t>(m) > (size - off) / 4) {
            bad = true;
            break;
        }
        tagFavouriteBlock block;
        block.strName = CString(name);
        for (int32_t i = 0; i < m; ++i, off += 4) block.codes.push_back(GetInt(p + off));
        blocks.push_back(std::move(block));
    }
    // Bytes left over after the last block count as damage too, as does a stop before the end.
    if (off != size) bad = true;
    if (damaged) *damaged = bad;
    return blocks;
}

std::string BuildFavouritesBlob(const std::vector<tagFavouriteBlock>& blocks)
{
    std::string body;
    // Counted separately because blocks.size() would include the holdings block that is skipped;
    // the count goes in front once the body is complete.
    int32_t count = 0;
    for (const tagFavouriteBlock& b : blocks) {
        if (b.strName == kHoldingsBlockName) continue;
        char16_t name[kFavouriteNameBytes / 2] = {};
        // A longer name is cut to 25 units and a shorter one is padded with zeros. A name of
        // exactly 25 has no terminator, which ParseFavouritesBlob allows for.
        const int n = std::min(b.strName.GetLength(), kFavouriteNameBytes / 2);
        std::copy_n(b.strName.GetString(), n, name);
        body.append(reinterpret_cast<const char*>(name), kFavouriteNameBytes);
        PutInt(body, static_cast<int32_t>(b.codes.size()));
        for (int32_t c : b.codes) PutInt(body, c);
        ++count;
    }
    std::string out;
    PutInt(out, count);
    return out + body;
}

// ---------------------------------------------------------------------------
// Text slots

std::string BuildTextSlotsBlob(const CString (&slots)[kTextSlotCount])
{
    std::string out(kTextSlotBlobBytes, '\0');
    for (int i = 0; i < kTextSlotCount; ++i) {
        std::string narrow = CStringToAnsi(slots[i]);
        // One byte of the zero-filled slot is left as the terminator. If a three-byte UTF-8
        // character starts at byte 510, n steps back from 511 to 510 and the character is dropped
        // whole.
        size_t n = std::min<size_t>(narrow.size(), kTextSlotBytes - 1);
        // Never cut inside a character.
        while (n > 0 && n < narrow.size() && (static_cast<uint8_t>(narrow[n]) & 0xC0) == 0x80) --n;
        std::memcpy(&out[static_cast<size_t>(i) * kTextSlotBytes], narrow.data(), n);
    }
    return out;
}

void ParseTextSlotsBlob(const void* data, size_t size, CString (&slots)[kTextSlotCount])
{
    const auto* p = static_cast<const char*>(data);
    for (int i = 0; i < kTextSlotCount; ++i) {
        const size_t off = static_cast<size_t>(i) * kTextSlotBytes;
        // Slots the blob does not fully cover keep the text they had.
        if (off + kTextSlotBytes > size) break;
        const char* field = p + off;
        const size_t n = strnlen(field, kTextSlotBytes);
        slots[i] = AnsiToCString(std::string(field, n));
    }
}

// ---------------------------------------------------------------------------
// CConfig: colour sets, fonts, options, text slots

void CConfig::ApplyDefaultColorSlots(COLORREF (&set)[kColorSetSlots]) const
{
    // Without a colour source the four role slots keep what the set brought, while the fixed
    // colours below are set in either case. LoadDefaultLayouts calls this after FillColorSet, so
    // these slots override the stored ones.
    IConfigColorSource* src = ColorSource();
    if (src) {
        set[0] = src->GetRoleColor(48);
        set[24] = src->GetRoleColor(21);
        set[28] = src->GetRoleColor(21);
        set[30] = src->GetRoleColor(29);
    }
    set[5] = RGB(214, 214, 214);
    set[8] = RGB(108, 188, 56);
    set[35] = RGB(108, 188, 56);
    set[9] = RGB(255, 67, 85);
    set[37] = RGB(255, 67, 85);
}

namespace {
// Whole 32-bit values of the blob, at most 240 bytes; slots beyond the blob
// keep the built-in colours.
void FillColorSet(const std::string& blob, COLORREF (&set)[kColorSetSlots])
{
    // The built-in colours must go in first, as the copy then replaces only the leading slots: a
    // blob of 100 bytes sets slots 0 to 24.
    GetBuiltInColorSet(set);
    const size_t n = std::min<size_t>(blob.size() / 4, kColorSetSlots);
    std::memcpy(set, blob.data(), n * 4);
}
} // namespace

int CConfig::LoadDefaultLayouts()
{
    m_defaultColorSets.clear();
    LayoutInfoList list;
    CClientStore::GetInstance()->LoadDefaultAllLayoutBlobInfo(DB_CONFIG_COLOR_SET, list);
    int result = 1;
    for (const _LayoutInfo& info : list) {
        std::string blob;
        // A set that cannot be read ends the loop with result 0, but the sets read before it stay
        // and the first of them still becomes current.
        if (!ReadDefaultLayoutBlob(DB_CONFIG_COLOR_SET, info.strName, blob)) {
            result = 0;
            break;
        }
        tagColorSetEntry e;
        e.strName = info.strName;
        FillColorSet(blob, e.colors);
        ApplyDefaultColorSlots(e.colors);
        e.nNumber1 = info.nNumber1;
        m_defaultColorSets.push_back(e);
    }
    if (!m_defaultColorSets.empty()) std::copy_n(m_defaultColorSets[0].colors, kColorSetSlots, m_curColors);
    return result;
}

// A failed read returns 0 at once and leaves the sets loaded so far in the list.
int CConfig::LoadUserLayouts()
{
    m_userColorSets.clear();
    LayoutInfoList list;
    CClientStore::GetInstance()->LoadUserAllLayoutBlobInfo(DB_CONFIG_COLOR_SET, list);
    for (const _LayoutInfo& info : list) {
        std::string blob;
        if (!ReadUserLayoutBlob(DB_CONFIG_COLOR_SET, info.strName, blob)) return 0;
        tagColorSetEntry e;
        e.strName = info.strName;
        FillColorSet(blob, e.colors);
        e.nNumber1 = info.nNumber1;
        e.nNumber2 = info.nNumber2;
        m_userColorSets.push_back(e);
        // When several sets carry the current skin's number, the last one wins. When none does,
        // m_curColors keeps its earlier colours, for instance those of LoadDefaultLayouts, which
        // therefore belongs before this call.
        if (e.nNumber1 == (IsWhiteSkin() ? 1 : 0)) std::copy_n(e.colors, kColorSetSlots, m_curColors);
    }
    return 1;
}

// Stops at the first set the store refuses; the sets before it have already been saved.
int CConfig::SaveUserLayouts() const
{
    for (const tagColorSetEntry& e : m_userColorSets) {
        if (!CClientStore::GetInstance()->SavUserLayoutBlobInfo(DB_CONFIG_COLOR_SET, e.strName, e.nNumber1, e.nNumber2,
                                                                e.colors, kColorSetBytes))
            return 0;
    }
    return 1;
}

// Runs after each font load, so whatever the blob holds for the height and weight of font 9 is
// replaced. A negative lfHeight asks for a character height rather than a cell height, and 400 is
// normal weight.
void CConfig::ApplyFontRule()
{
    m_fonts[9].lfHeight = -14;
    m_fonts[9].lfWeight = 400;
}

namespace {
// Copies whole records only, so fonts beyond the end of the blob keep their values. The raw copy
// relies on LOGFONTW having the stored record's layout of 92 bytes.
void FillFonts(const std::string& blob, LOGFONTW (&fonts)[kFontCount])
{
    const size_t n = std::min<size_t>(blob.size() / sizeof(LOGFONTW), kFontCount);
    std::memcpy(fonts, blob.data(), n * sizeof(LOGFONTW));
}
} // namespace

int CConfig::LoadDefaultFonts()
{
    std::string blob;
    if (!ReadDefaultBlob(DB_CONFIG_FONT_TABLE, blob)) return 0;
    FillFonts(blob, m_fonts);
    ApplyFontRule();
    return 1;
}

int CConfig::LoadUserFonts()
{
    std::string blob;
    if (!ReadUserBlob(DB_CONFIG_FONT_TABLE, blob)) return 0;
    FillFonts(blob, m_fonts);
    ApplyFontRule();
    return 1;
}

void CConfig::ApplyOptionRule()
{
    // These four entries are on after each load, whatever was stored.
    for (int i : {1, 6, 8, 12}) m_options[i] = 1;
}

int CConfig::LoadOptionBlock()
{
    std::string blob;
    if (!ReadUserBlob(DB_CONFIG_OPTION_BLOCK, blob)) return 0;
    const size_t n = std::min<size_t>(blob.size() / 4, kOptionCount);
    std::memcpy(m_options, blob.data(), n * 4);
    // The first test catches a blob too short to contain the layout entry, whose value in memory
    // would then say nothing about the blob. The second catches a longer blob with an older layout
    // number.
    if (n <= size_t(kOptionBlockLayout) || m_options[kOptionBlockLayout] < kOptionBlockLayoutCurrent) {
        // Stored before entry 3 became the trade lists' order: what it held
        // was the anti-aliasing switch. Moved once; the next save keeps the
        // new layout.
        m_options[kOptionAntiAliasCurves] = m_options[kOptionTradesOldestFirst];
        // Must come after the copy above, which still needs the old value.
        m_options[kOptionTradesOldestFirst] = 0;
        m_options[kOptionBlockLayout] = kOptionBlockLayoutCurrent;
    }
    ApplyOptionRule();
    return 1;
}

int CConfig::LoadTextSlots()
{
    std::string blob;
    if (!ReadUserBlob(DB_CONFIG_TEXT_SLOTS, blob)) return 0;
    ParseTextSlotsBlob(blob.data(), blob.size(), m_textSlots);
    return 1;
}

int CConfig::SaveTextSlots() const
{
    const std::string blob = BuildTextSlotsBlob(m_textSlots);
    return SaveUserBlob(DB_CONFIG_TEXT_SLOTS, blob.data(), static_cast<int>(blob.size()));
}

// ---------------------------------------------------------------------------
// Column sets, favourites, settings version

void CConfig::LoadColumnSetBlob(int type)
{
    const int key = ColumnSetKeyOfType(type);
    IConfigColumnSets* sets = ColumnSets();
    if (!key || !sets) return;
    std::string blob;
    // A blob without one whole pair is not passed on, so the set already in use is not replaced by
    // an empty one.
    if (!ReadUserBlob(type, blob) || blob.size() < 8) return;
    sets->StoreColumnSet(static_cast<uint32_t>(key), ParseColumnSetBlob(blob.data(), blob.size()));
}

void CConfig::SaveColumnSetBlobs() const
{
    IConfigMarketData* md = MarketData();
    IConfigColumnSets* sets = ColumnSets();
    if (!md || !sets) return;
    for (uint32_t key : md->GetClassificationKeys()) {
        const int type = ColumnSetTypeOfKey(key);
        if (!type) continue;
        // The key is turned into a type and back, so GetColumnSet is asked with the table's key,
        // without the top byte the market data's key may carry.
        const std::string blob =
            BuildColumnSetBlob(sets->GetColumnSet(static_cast<uint32_t>(ColumnSetKeyOfType(type))));
        SaveUserBlob(type, blob.data(), static_cast<int>(blob.size()));
    }
}

namespace {

// The stored blocks into the store; 1 when a blob was applied.
int ApplyFavouritesBlob(IConfigMarketData* md, int prdType)
{
    // The two fixed blocks are added before anything can fail, so they are there when the blob is
    // missing or damaged, or when the product type is 3 or 5.
    if (md) {
        md->AddFavouriteBlock(kFavouritesBlockName);
        md->AddFavouriteBlock(kHoldingsBlockName);
    }
    std::string blob;
    if (!ReadUserBlob(DB_CONFIG_FAVOURITES, blob) || prdType == 3 || prdType == 5) return 0;
    bool damaged = false;
    const std::vector<tagFavouriteBlock> blocks = ParseFavouritesBlob(blob.data(), blob.size(), &damaged);
    if (damaged) {
        // Half a list is worse than the defaults: keep the two fixed blocks only.
        WriteLog(1, u"favourites blob damaged (%d bytes), defaults used", static_cast<int>(blob.size()));
        return 0;
    }
    for (const tagFavouriteBlock& b : blocks) {
        if (!md) continue;
        // On the result -3 the block is cleared, so a stored block without codes ends up empty
        // although the next line sets nothing. A stored holdings block gets no codes from here.
        if (md->AddFavouriteBlock(b.strName) == -3) md->ClearFavouriteBlock(b.strName);
        if (!b.codes.empty() && b.strName != kHoldingsBlockName) md->SetFavouriteBlockCodes(b.strName, b.codes);
    }
    return 1;
}

} // namespace

int CConfig::LoadFavouriteBlocks()
{
    IConfigMarketData* md = MarketData();
    const int applied = ApplyFavouritesBlob(md, m_nPrdType);
    // Sent after the blocks are in place, and also when no blob was applied, since the fixed
    // blocks have been added even then.
    if (md) md->FavouriteBlocksLoaded();
    return applied;
}

// Changes state despite its name: a stored version of 8 or less is raised to 9 in memory. With 7
// stored, m_nStoredSettingsVersion becomes 7, m_nSettingsVersion 9 and the result is 1. The store
// is read anew on each call, so the answer stays 1 until SaveSettingsVersion has written the new
// number.
int CConfig::IsDefaultSettingPending()
{
    std::string blob;
    if (ReadUserBlob(DB_CONFIG_SETTINGS_VERSION, blob) && blob.size() >= 4) {
        m_nSettingsVersion = GetInt(reinterpret_cast<const uint8_t*>(blob.data()));
        m_nStoredSettingsVersion = m_nSettingsVersion;
    } else {
        m_nSettingsVersion = 0;
    }
    if (m_nSettingsVersion > 8) return 0;
    m_nSettingsVersion = kSettingsVersion;
    return 1;
}

int CConfig::SaveSettingsVersion() const
{
    // Refuses a version of 8 or less, so an old or unset number is not written back;
    // IsDefaultSettingPending is what raises it to 9.
    if (m_nSettingsVersion <= 8) return 0;
    return SaveUserBlob(DB_CONFIG_SETTINGS_VERSION, &m_nSettingsVersion, 4);
}

// The caller owns the returned array and must free it with delete[]. A missing or empty blob gives
// a null pointer with size 0.
uint8_t* CConfig::LoadDefaultPageLayoutBlob(int& size)
{
    std::string blob;
    size = 0;
    if (!ReadDefaultBlob(DB_CONFIG_PAGE_LAYOUT, blob) || blob.empty()) return nullptr;
    auto* buf = new uint8_t[blob.size()];
    std::memcpy(buf, blob.data(), blob.size());
    size = static_cast<int>(blob.size());
    return buf;
}

// Ownership and the null result are as in LoadDefaultPageLayoutBlob, but the layout is the user's
// own, looked up by name, with no fallback to the default one.
uint8_t* CConfig::LoadUserPageLayoutBlob(const CString& name, int& size)
{
    std::string blob;
    size = 0;
    if (!ReadUserLayoutBlob(DB_CONFIG_PAGE_LAYOUT, name, blob) || blob.empty()) return nullptr;
    auto* buf = new uint8_t[blob.size()];
    std::memcpy(buf, blob.data(), blob.size());
    size = static_cast<int>(blob.size());
    return buf;
}
