/*
 * Moves the hot-key table and the period cycle between the user's stored blobs and memory. Each
 * load replaces its list with the stored records, or with the built-in defaults when there are
 * none, and each save writes the same record layout back. Default entries start without names, so
 * LoadLanguageNames has to follow the loads. The text searches walk the hot keys in list order,
 * which decides between equal matches.
 */
#include "core/HotKeys.h"

#include "core/Config.h"
#include "core/ConfigInternal.h"

#include "platform/ClientStore.h"

#include <algorithm>
#include <cstring>

using namespace configdetail;

void SetHotKeyText(char16_t* field, int size, const CString& text)
{
    // One place is kept for the terminator: 25 characters into a field of 20 leave 19.
    const int n = std::min(text.GetLength(), size - 1);
    // The rest of the field is zeroed as well, so no stale characters reach the blob that
    // SaveHotKeys writes from the raw record.
    for (int i = 0; i < size; ++i) field[i] = i < n ? text[i] : u'\0';
}

CString GetHotKeyText(const char16_t* field, int size)
{
    int n = 0;
    while (n < size && field[n]) ++n;
    return CString(field, n);
}

const std::vector<tagHotKeyDefault>& GetDefaultHotKeys()
{
    // This order becomes the list order for a user without stored keys. An empty key text keeps a
    // command in the table with no key assigned.
    static const std::vector<tagHotKeyDefault> table = {
        {1, u"0+ENTER"},  {50, u"CTRL+1"},  {2, u"1+ENTER"}, {3, u""},        {4, u"2+ENTER"},  {5, u"3+ENTER"},
        {6, u"4+ENTER"},  {7, u"5+ENTER"},  {8, u""},        {9, u""},        {10, u"6+ENTER"}, {11, u"7+ENTER"},
        {12, u"8+ENTER"}, {13, u"D+ENTER"}, {51, u"CTRL+2"}, {16, u"CTRL+O"}, {17, u"ALT+1"},   {18, u"ALT+2"},
        {19, u"ALT+3"},   {20, u"ALT+4"},   {21, u"ALT+5"},  {22, u"CTRL+N"}, {23, u"CTRL+Q"},  {25, u"CTRL+R"},
        {27, u"CTRL+F"},  {28, u"CTRL+J"},  {29, u"CTRL+X"}, {30, u"F5"},     {33, u"F7"},      {34, u"F8"},
        {35, u"F9"},      {40, u"F11"},     {37, u"F4"},     {38, u"F12"},    {39, u"F3"},      {45, u"F2"},
        {53, u"ALT+F4"},  {49, u"ESC"},     {54, u"CTRL+S"},
    };
    return table;
}

const std::vector<std::pair<int32_t, int32_t>>& GetDefaultPeriodCycle()
{
    static const std::vector<std::pair<int32_t, int32_t>> cycle = {
        {0, 0},  {35, 1}, {36, 1}, {1, 1}, {2, 1},  {3, 1},  {4, 1},  {37, 1},
        {38, 1}, {5, 1},  {6, 1},  {7, 1}, {16, 0}, {17, 0}, {15, 0},
    };
    return cycle;
}

CString GetHotKeyCommandName(int nId)
{
    // Language-library text numbers by id (0: another source, below). A name
    // says what its key does, as the menu item that runs the same command
    // says it: the tick chart and closing a pane have texts of their own,
    // since the period cycle names period 0 with 2020 and the board's tile
    // menu names its tick chart item with 50102.
    static const unsigned kText[59] = {
        0,     77061, 2021, 2073,  2022,  2023,  2024,  2025,  2026,  2027, // 0-9
        2028,  2029,  2030, 2031,  2032,  2033,  2034,  0,     0,     0, // 10-19
        0,     0,     2040, 2041,  2042,  2072,  2043,  2044,  2045,  2046, // 20-29
        2047,  2048,  2049, 2050,  2051,  2052,  2053,  0,     341,   2056, // 30-39
        342,   2058,  2059, 2060,  2067,  340,   2069,  2070,  2071,  4159, // 40-49
        50101, 50103, 4967, 50119, 50255, 50257, 50258, 50266, 60045, // 50-58
    };
    // Commands 17 to 21 and 37 take their names from another text source and are handled before
    // the table, where their entries are 0. Command 18 becomes "+1" plus the text, and 21 becomes
    // "+4" plus the same text.
    if (nId == 17) return TextResText(7166);
    if (nId >= 18 && nId <= 21) {
        CString s;
        s.Format(u"+%d", nId - 17);
        return s + TextResText(7168);
    }
    if (nId == 37) return TextResText(61070);
    // The range test must come before the table is indexed. As the table stands, only ids outside
    // 1 to 58 reach the empty name.
    if (nId >= 1 && nId <= 58 && kText[nId]) return LangText(kText[nId]);
    return CString();
}

CString GetPeriodName(int nPeriod)
{
    switch (nPeriod) {
    case 0: return LangText(2020);
    case 1: return LangText(2022);
    case 2: return LangText(2023);
    case 3: return LangText(2024);
    case 4: return LangText(6119);
    case 5: return LangText(2028);
    case 6: return LangText(2029);
    case 7: return LangText(2030);
    case 15: return LangText(50264);
    case 16: return LangText(2033);
    case 17: return LangText(50263);
    case 35: return LangText(2021);
    case 36: return LangText(2073);
    // Periods 37 and 38 join a fixed number to a shared unit text.
    case 37: return CString(u"120") + LangText(50265);
    case 38: return CString(u"240") + LangText(50265);
    default: return CString(u"未知周期");
    }
}

namespace {
// Each item is allocated on its own, so pointers given out by GetHotKeyList survive growth of the
// vector.
std::unique_ptr<tagHotKeyItem> MakeHotKey(int id, const CString& name, const CString& key)
{
    auto item = std::make_unique<tagHotKeyItem>();
    item->nId = id;
    SetHotKeyText(item->szName, 20, name);
    SetHotKeyText(item->szKey, 40, key);
    return item;
}
} // namespace

void CConfig::AddHotKeyIfMissing(int id, const CString& key)
{
    // Only the id is compared, so a key the user has changed or cleared for this command is kept.
    for (const auto& item : m_hotKeys)
        if (item->nId == id) return;
    m_hotKeys.push_back(MakeHotKey(id, CString(), key));
}

void CConfig::LoadHotKeys()
{
    m_hotKeys.clear();
    std::string blob;
    if (ReadUserBlob(DB_CONFIG_HOTKEYS, blob)) {
        // Bytes after the last whole record are ignored: 300 bytes give two records of 124 and
        // leave 52 unread.
        const size_t n = blob.size() / sizeof(tagHotKeyItem);
        for (size_t i = 0; i < n; ++i) {
            tagHotKeyItem rec;
            std::memcpy(&rec, blob.data() + i * sizeof(tagHotKeyItem), sizeof rec);
            // A stored name that fills all 20 characters without a terminator is read to the
            // field's end and then cut to 19, so items in memory are always terminated.
            m_hotKeys.push_back(MakeHotKey(rec.nId, GetHotKeyText(rec.szName, 20), GetHotKeyText(rec.szKey, 40)));
        }
    }
    if (m_hotKeys.empty()) {
        for (const tagHotKeyDefault& d : GetDefaultHotKeys())
            m_hotKeys.push_back(MakeHotKey(d.nId, CString(), d.szKey));
    } else {
        // The default table already has command 37; only a stored list can lack it.
        bool has37 = false;
        for (const auto& item : m_hotKeys) has37 = has37 || item->nId == 37;
        if (!has37) m_hotKeys.push_back(MakeHotKey(37, u"新订单", u"F4"));
    }
    // Runs for both sources. The defaults contain 54 but not 55 to 57, so a fresh list grows from
    // 39 entries to 42.
    AddHotKeyIfMissing(54, u"CTRL+S");
    AddHotKeyIfMissing(55, u"HOME");
    AddHotKeyIfMissing(56, u"END");
    AddHotKeyIfMissing(57, u"SHIFT+F8");
    // Sent once the list is complete. Item pointers obtained before this load are no longer valid,
    // because the clear above destroyed their items.
    NotifyObservers(DC_HOT_KEYS, 0);
}

void CConfig::SaveHotKeys() const
{
    std::string blob;
    blob.reserve(m_hotKeys.size() * sizeof(tagHotKeyItem));
    // The raw record is the storage format, so a changed member or packing would make existing
    // blobs unreadable; 42 items take 5208 bytes.
    for (const auto& item : m_hotKeys) blob.append(reinterpret_cast<const char*>(item.get()), sizeof(tagHotKeyItem));
    SaveUserBlob(DB_CONFIG_HOTKEYS, blob.data(), static_cast<int>(blob.size()));
}

void CConfig::GetHotKeyList(std::vector<tagHotKeyItem*>& out) const
{
    // Appends without clearing the caller's vector. The items stay owned by the configuration, and
    // changes made through these pointers alter the table itself.
    for (const auto& item : m_hotKeys) out.push_back(item.get());
}

int CConfig::FindHotKeyCommand(const CString& text) const
{
    // An empty text would otherwise match the first command that has no key. The result 0 means no
    // match.
    if (text.IsEmpty()) return 0;
    CString wanted(text);
    wanted.MakeUpper();
    for (const auto& item : m_hotKeys) {
        CString key = GetHotKeyText(item->szKey, 40);
        CString name = GetHotKeyText(item->szName, 20);
        if (key.MakeUpper() == wanted || name.MakeUpper() == wanted) return item->nId;
    }
    return 0;
}

void CConfig::MatchEnterHotKeys(std::vector<tagHotKeyItem*>& out, const CString& typed) const
{
    for (const auto& item : m_hotKeys) {
        CString key = GetHotKeyText(item->szKey, 40);
        key.MakeUpper();
        const int at = key.Find(u"ENTER");
        // Skips keys without ENTER (-1) and a bare "ENTER" (0), which has nothing in front to
        // compare.
        if (at <= 0) continue;
        CString part = key.Left(at);
        // "0+ENTER" leaves "0", whereas "CTRL+ENTER" leaves "CTRL" and is skipped as a pure
        // modifier combination.
        part.TrimRight(u'+');
        if (part == u"CTRL" || part == u"ALT" || part == u"SHIFT") continue;
        // The typed text may occur anywhere in the part. Only the key was upper-cased, so letters
        // must arrive in upper case to match.
        if (part.Find(typed.GetString()) < 0) continue;
        out.push_back(item.get());
    }
}

void CConfig::LoadPeriodCycle()
{
    m_periodCycle.clear();
    std::string blob;
    if (ReadUserBlob(DB_CONFIG_PERIOD_CYCLE, blob)) {
        // Each entry is two 4-byte values; a blob of 20 bytes gives two entries and its last 4
        // bytes are ignored.
        for (size_t off = 0; off + 8 <= blob.size(); off += 8) {
            tagPeriodCycleItem e;
            std::memcpy(&e.nPeriod, blob.data() + off, 4);
            std::memcpy(&e.nShow, blob.data() + off + 4, 4);
            m_periodCycle.push_back(e);
        }
    }
    if (m_periodCycle.empty()) {
        for (const auto& [code, show] : GetDefaultPeriodCycle()) {
            tagPeriodCycleItem e;
            e.nPeriod = code;
            e.nShow = show;
            m_periodCycle.push_back(e);
        }
    }
}

void CConfig::SavePeriodCycle() const
{
    // An empty list is not written, so the cycle stored earlier remains.
    if (m_periodCycle.empty()) return;
    std::string blob;
    for (const tagPeriodCycleItem& e : m_periodCycle) {
        blob.append(reinterpret_cast<const char*>(&e.nPeriod), 4);
        blob.append(reinterpret_cast<const char*>(&e.nShow), 4);
    }
    SaveUserBlob(DB_CONFIG_PERIOD_CYCLE, blob.data(), static_cast<int>(blob.size()));
}

void CConfig::FollowLanguageNames(int lang)
{
    // Maps a language to its own display mode: 1 to 1, 2 to 2 and everything else to 0.
    const auto ownForm = [](int language) { return language == 1 ? 1 : language == 2 ? 2 : 0; };
    // The mode follows a language change only if no language was recorded yet or the mode still
    // matched the old one. Going from language 0 to 2 turns mode 0 into 2, but going from 0 to 1
    // with mode 2 keeps 2.
    if (lang != m_nNamesLanguage && (m_nNamesLanguage < 0 || m_nDisplayMode == ownForm(m_nNamesLanguage)))
        m_nDisplayMode = ownForm(lang);
    // Applies even when the language is unchanged: language 0 does not keep mode 1, nor language 1
    // mode 0.
    if (lang == 0 && m_nDisplayMode == 1)
        m_nDisplayMode = 0;
    else if (lang == 1 && m_nDisplayMode == 0)
        m_nDisplayMode = 1;
    // Recorded last, because the test above needs the previous language.
    m_nNamesLanguage = lang;
}

void CConfig::LoadLanguageNames()
{
    FollowLanguageNames(GetConfigLanguage());
    // A command without a text of its own keeps the name it was stored with.
    for (auto& item : m_hotKeys)
        if (item->nId >= 1 && item->nId <= 58) SetHotKeyText(item->szName, 20, GetHotKeyCommandName(item->nId));
    // Period names are not part of the blob, so they have to be set again after every load of the
    // cycle.
    for (tagPeriodCycleItem& e : m_periodCycle) e.strName = GetPeriodName(e.nPeriod);
}
