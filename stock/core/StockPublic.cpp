#include "core/StockPublic.h"
#include "win/AppContext.h"

#include "core/Config.h"
#include "core/LangPublic.h"

namespace {

// The context owns the object; the slot only numbers its place there.

constinit CContextSlot<CStockPublic> kStockPublicSlot;
constexpr uint32_t kKey080301 = 0x080301;
constexpr uint32_t kKey080303 = 0x080303;
constexpr uint32_t kKey080304 = 0x080304;

uint32_t KindOf(uint32_t key) { return (key >> 16) & 0xFF; }
uint32_t Low24(uint32_t key) { return key & 0xFFFFFF; }

// Title numbers by table: a number of the language library, a negative one of
// the text resource library, 0 when the table has no entry for the code.
enum ETable
{
    T_FULL,
    T_KIND4,
    T_KIND8,
    T_KIND1,
    T_KIND2,
    T_KIND3,
    T_OTHER,
    T_080304,
    T_COUNT
};

struct TitleRow
{
    int code;
    int ids[T_COUNT];
};

// Full, kind 4 and 0x080301, other kind 8, kind 1, kind 2, kind 3, other kinds, 0x080304.
const TitleRow kTitleRows[] = {
    {0, {300, 300, 300, 300, 300, 300, 300, 300}},
    {1, {301, 301, 301, 301, 301, 301, 301, 301}},
    {2, {338, 338, 338, 302, 302, 302, 338, 338}},
    {3, {339, 339, 339, 303, 303, 303, 339, 339}},
    {4, {304, 304, 304, 304, 304, 304, 304, 304}},
    {5, {305, 305, 305, 305, 305, 305, 305, 305}},
    {6, {306, 0, 0, 306, 306, 306, 0, 0}},
    {7, {307, 0, 0, 307, 307, 307, 0, 0}},
    {8, {308, 308, 308, 308, 308, 308, 308, 308}},
    {9, {309, 309, 309, 309, 309, 309, 309, 309}},
    {10, {310, 310, 310, 310, 310, 310, 310, 310}},
    {11, {311, 311, 311, 311, 311, 311, 311, 311}},
    {12, {312, 312, 312, 312, 0, 0, 312, 312}},
    {13, {327, 0, 0, 327, 0, 0, 0, 0}},
    {14, {-64500, 313, 313, 313, 313, 313, 313, 313}},
    {15, {-62509, 0, 0, 0, 0, 0, 0, 0}},
    {16, {-62506, 0, 0, 0, 0, 0, 0, 0}},
    {17, {319, 319, 319, 319, 319, 319, 319, 319}},
    {18, {331, 0, 0, 331, 331, 331, 0, 0}},
    {19, {330, 0, 0, 330, 330, 330, 0, 0}},
    {21, {-63306, -63306, -63306, 0, 0, 0, -63306, -63306}},
    {26, {326, 326, 326, 326, 326, 326, 326, 326}},
    {30, {-40621, -40621, -40621, 0, 0, 0, -40621, -40621}},
    {276, {323, 0, 0, 323, 0, 0, 0, 0}},
    {277, {322, 0, 0, 322, 0, 0, 0, 0}},
    {278, {321, 0, 0, 321, 0, 0, 0, 0}},
    {279, {320, 0, 0, 320, 0, 0, 0, 0}},
    {280, {318, 0, 0, 0, 0, 0, 0, 0}},
    {281, {317, 0, 0, 0, 0, 0, 0, 0}},
    {532, {325, 0, 0, 0, 325, 325, 0, 0}},
    {533, {324, 0, 0, 0, 324, 324, 0, 0}},
    {534, {50128, 0, 0, 0, 50128, 50128, 0, 0}},
    {1044, {332, 0, 0, 0, 0, 0, 0, 0}},
    {1046, {337, 0, 0, 0, 0, 337, 0, 0}},
    {1298, {334, 0, 0, 0, 0, 0, 0, 0}},
    {1299, {335, 0, 0, 0, 0, 0, 0, 0}},
    {1300, {336, 0, 0, 0, 0, 0, 0, 0}},
    {1536, {-60748, 0, 0, 0, 0, 0, 0, -60748}},
};

CString TitleText(int id)
{
    return id < 0 ? LoadTextResText(static_cast<UINT>(-id)) : LoadLangText(static_cast<UINT>(id));
}

void FillTable(ColumnTitleMap& map, ETable table)
{
    map.clear();
    for (const TitleRow& row : kTitleRows)
        if (row.ids[table] != 0) map.emplace(row.code, TitleText(row.ids[table])); // the first title stays
}

const ColumnPairList kDefaultShortSet = {{8, 110}, {3, 65}, {2, 65}, {21, 45}};
const ColumnPairList kDefaultKind1Set = {{8, 110}, {2, 65}, {3, 65}, {17, 65}};
const ColumnPairList kDefaultKind2Set = {{8, 110}, {2, 65}, {3, 65}, {21, 45}};
const ColumnPairList kDefaultKind3Set = {{0, 80},  {8, 205}, {1046, 65}, {1, 65},   {6, 65},  {2, 65},  {3, 65},
                                         {19, 65}, {18, 65}, {7, 65},    {4, 65},   {14, 65}, {17, 65}, {9, 65},
                                         {10, 65}, {11, 65}, {534, 65},  {532, 65}, {5, 150}, {26, 65}};

// Lets the configuration save and restore the column sets in the client store
// while the tables exist (they may be deleted and created again).
class ColumnSetsLink : public IConfigColumnSets
{
public:
    ColumnPairList GetColumnSet(uint32_t key) const override { return CStockPublic::GetInstance()->GetColumnSet(key); }
    void StoreColumnSet(uint32_t key, const ColumnPairList& pairs) override
    {
        CStockPublic::GetInstance()->StoreColumnSet(key, pairs);
    }
};

// Stays: a link without state; it reaches the store through its accessor.
ColumnSetsLink g_columnSetsLink;

} // namespace

CStockPublic* CStockPublic::GetInstance()
{
    return kStockPublicSlot.Get([] { return new CStockPublic(); },
                                [](void* p) { delete static_cast<CStockPublic*>(p); });
}

void CStockPublic::Clear() { kStockPublicSlot.Free(); }

CStockPublic::~CStockPublic() = default;

void CStockPublic::Init()
{
    InitNameCodeMaps();
    m_setKind4 = kDefaultShortSet;
    m_setKind8Other = kDefaultShortSet;
    m_set080303 = kDefaultShortSet;
    m_set080304 = kDefaultShortSet;
    m_setKind1 = kDefaultKind1Set;
    m_setKind2 = kDefaultKind2Set;
    m_setKind3 = kDefaultKind3Set;
    m_setOther = kDefaultShortSet;
    CConfig::SetColumnSets(&g_columnSetsLink);
}

void CStockPublic::InitNameCodeMaps()
{
    FillTable(m_mapFull, T_FULL);
    FillTable(m_mapKind4, T_KIND4);
    FillTable(m_mapKind8Other, T_KIND8);
    FillTable(m_map080304, T_080304);
    m_map080303 = m_mapKind8Other;
    FillTable(m_mapKind1, T_KIND1);
    FillTable(m_mapKind2, T_KIND2);
    FillTable(m_mapKind3, T_KIND3);
    FillTable(m_mapOther, T_OTHER);
}

const ColumnTitleMap& CStockPublic::GetTitleMap(uint32_t key) const
{
    switch (KindOf(key)) {
    case 1: return m_mapKind1;
    case 2: return m_mapKind2;
    case 3: return m_mapKind3;
    case 4: return m_mapKind4;
    case 8:
        if (Low24(key) == kKey080301) return m_mapKind4;
        if (Low24(key) == kKey080303) return m_map080303;
        if (Low24(key) == kKey080304) return m_map080304;
        return m_mapKind8Other;
    default: return m_mapOther;
    }
}

CString CStockPublic::GetColumnTitle(int code, uint32_t key) const
{
    const ColumnTitleMap& map = GetTitleMap(key);
    auto it = map.find(code);
    return it == map.end() ? CString() : it->second;
}

int CStockPublic::GetCodeByName(const CString& text) const
{
    int found = -1;
    for (const auto& [code, title] : m_mapFull)
        if (title == text) found = code;
    return found;
}

// The set of a key; kind 3 stores into the other-kinds set, as the quote
// board expects, while its own set only takes widths.
template <class Self>
auto& CStockPublic::SetFor(Self& self, uint32_t key, bool forStore)
{
    switch (KindOf(key)) {
    case 1: return self.m_setKind1;
    case 2: return self.m_setKind2;
    case 3: return forStore ? self.m_setOther : self.m_setKind3;
    case 4: return self.m_setKind4;
    case 8:
        if (Low24(key) == kKey080301) return self.m_setKind4;
        if (Low24(key) == kKey080303) return self.m_set080303;
        if (Low24(key) == kKey080304) return self.m_set080304;
        return self.m_setKind8Other;
    default: return self.m_setOther;
    }
}

const ColumnPairList& CStockPublic::GetColumnSet(uint32_t key) const { return SetFor(*this, key, true); }

const ColumnPairList& CStockPublic::GetWidthColumnSet(uint32_t key) const { return SetFor(*this, key, false); }

void CStockPublic::StoreColumnSet(uint32_t key, const ColumnPairList& list)
{
    ColumnPairList& set = SetFor(*this, key, true);
    if (&set == &list) return;
    set = list;
}

void CStockPublic::SetColumnWidth(int code, int width, uint32_t key)
{
    for (auto& pair : SetFor(*this, key, false)) {
        if (pair.first == code) {
            pair.second = width;
            return;
        }
    }
}

int GetDefaultColumnWidth(int code)
{
    switch (code) {
    case 8: return 110;
    case 2:
    case 3:
    case 10:
    case 11:
    case 14:
    case 15:
    case 16: return 65;
    case 21: return 45;
    case 5: return 140;
    default: return 0;
    }
}

int SumDefaultColumnWidths(const ColumnPairList& set)
{
    int sum = 0;
    for (const auto& pair : set) sum += GetDefaultColumnWidth(pair.first);
    return sum;
}

namespace {
// The narrowest a fitted column becomes. A column without a default width of
// its own (the last price, the change, the expiry, the lots, ...) would be
// fitted to nothing on a board narrower than the defaults of its set: the
// person chose it and could not find it, not even by scrolling. It keeps the
// price columns' width instead, and the board scrolls.
int FittedMinimum(int code)
{
    const int width = GetDefaultColumnWidth(code);
    return width > 0 ? width : 65;
}
} // namespace

bool FitColumnWidths(ColumnPairList& set, int total)
{
    const int count = static_cast<int>(set.size());
    if (count == 0 || total == 0) return false;
    // A column stored without width (an earlier fit left it so) shows again.
    bool raised = false;
    int sum = 0, base = 0;
    for (auto& pair : set) {
        if (pair.second == 0) {
            pair.second = FittedMinimum(pair.first);
            raised = true;
        }
        sum += pair.second;
        base += FittedMinimum(pair.first);
    }
    if (sum < total || sum <= base) {
        const int spare = total - sum;
        if (spare < 1) return raised;
        for (auto& pair : set) pair.second += spare / count;
        return true;
    }
    const int share = total > base ? (total - base) / count : 0;
    for (auto& pair : set) pair.second = FittedMinimum(pair.first) + share;
    return true;
}
