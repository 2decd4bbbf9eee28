/*
 * Reads, sorts and rewrites the account entries of User.ini, which are numbered keys under a
 * count. Reading goes through one snapshot of the file and accepts two layouts: the "account"
 * section, or the older "Demo" and "Real" sections. CConfig::Init copies the older layout into
 * "account", and SaveAccountToUserIni then updates or adds one entry there after that.
 * LoadLastLoginInfo reads separate keys that hold the last user names and the skin.
 */
#include "core/RememberedAccounts.h"

#include "core/Config.h"
#include "core/ConfigInternal.h"
#include "core/Des.h"
#include "win/Profile.h"
#include "core/UserName.h"
#include "core/UserUsageHabit.h"

#include <algorithm>
#include <ctime>
#include <memory>

using namespace configdetail;

CString GetUserIniPath() { return AppPath(u"UserData/User.ini"); }

namespace {

// True when the list of section names (as the profile functions give it)
// names the section, spelled exactly so.
bool NamesSection(const char16_t* buf, DWORD n, const CString& section)
{
    // The names stand one after another, each closed by a null, with an empty name at the end. For
    // "account" and "REAL" pos goes 0, 8, 13 and stops there.
    size_t pos = 0;
    while (pos < n && buf[pos]) {
        std::u16string_view name(buf + pos);
        if (name == section.view()) return true;
        pos += name.size() + 1;
    }
    return false;
}

} // namespace

bool IniSectionExists(const CString& file, const CString& section)
{
    char16_t buf[1024] = {};
    const DWORD n = GetPrivateProfileSectionNamesW(buf, 1024, file);
    return NamesSection(buf, n, section);
}

bool CompareAccountTimeDesc(const tagAccountItem& a, const tagAccountItem& b)
{
    // Compared as unsigned, so a time of 0 comes last and a negative one counts as very large and
    // comes first. The comparison must stay strict, as the sort requires.
    return static_cast<uint64_t>(a.nLastTime) > static_cast<uint64_t>(b.nLastTime);
}

namespace {

CString Key(const char16_t* fmt, int i)
{
    CString k;
    k.Format(fmt, i);
    return k;
}

// Gives 0 for an empty or non-numeric text, which puts an account without a time at the end of the
// list.
int64_t ParseTime(const CString& text) { return std::strtoll(text.ToUtf8().c_str(), nullptr, 10); }

// The key spellings of one layout, so that one loop reads both. All but count are formats for the
// entry number: for entry 2, check gives "check2" in the current layout and "nCheck2" in the older
// one.
struct KeyNames
{
    const char16_t* count;
    const char16_t* name;
    const char16_t* check;
    const char16_t* lang;
    const char16_t* style;
    const char16_t* time;
    const char16_t* encrypt;
};
constexpr KeyNames kCurrentKeys{u"count", u"name%d", u"check%d", u"lang%d", u"style%d", u"lasttime%d", u"encrypt%d"};
constexpr KeyNames kLegacyKeys{u"count", u"name%d", u"nCheck%d", u"nLang%d", u"nStyle%d", u"LastTime%d", u"Encrypt%d"};

void ReadSection(const CProfileText& ini, const CString& section, const KeyNames& k, AccountList& list)
{
    auto text = [&](const char16_t* key) { return ini.GetCString(section, key, u"", kIniValueBuffer); };
    auto number = [&](const char16_t* key) { return static_cast<int>(ini.GetInt(section, key, 0)); };
    // A damaged count must not make the loop ask a billion entries.
    const int count = std::min(number(k.count), kMaxRememberedAccounts);
    // Entries are numbered from 1; a count of 0 or below reads nothing.
    for (int i = 1; i <= count; ++i) {
        tagAccountItem item;
        item.strName = text(Key(k.name, i));
        // A missing number is passed over and does not end the reading, so later entries are still
        // found.
        if (item.strName.IsEmpty()) continue;
        item.bRemember = number(Key(k.check, i)) != 0;
        item.nLang = number(Key(k.lang, i));
        item.nStyle = number(Key(k.style, i));
        item.nLastTime = ParseTime(text(Key(k.time, i)));
        item.strEncrypt = text(Key(k.encrypt, i));
        list.push_back(item);
    }
    // Sorts the whole list, including entries from an earlier call, so "Demo" and "Real" end up
    // merged by time. Equal times keep the order in which they were read.
    std::stable_sort(list.begin(), list.end(), CompareAccountTimeDesc);
}

// One read of the file for all its keys: six keys of up to a thousand
// entries, each asked of the file, read it thousands of times.
std::unique_ptr<CProfileText> ReadUserIni() { return CProfileText::OfFile(GetUserIniPath()); }

CString Dec(int64_t v)
{
    CString s;
    s.Format(u"%lld", static_cast<long long>(v));
    return s;
}

} // namespace

void ReadAccountSection(AccountList& list) { ReadSection(*ReadUserIni(), u"account", kCurrentKeys, list); }

void ReadLegacyAccountSection(int kind, AccountList& list)
{
    ReadSection(*ReadUserIni(), kind == 1 ? u"Demo" : u"Real", kLegacyKeys, list);
}

void LoadAccountList(AccountList& list)
{
    list.clear();
    // The layout and every entry from one read of the file.
    const std::unique_ptr<CProfileText> ini = ReadUserIni();
    char16_t names[1024] = {};
    // The section's presence decides, not its content: an "account" section without entries still
    // hides the older ones.
    if (NamesSection(names, ini->GetSectionNames(names, 1024), u"account")) {
        ReadSection(*ini, u"account", kCurrentKeys, list);
    } else {
        ReadSection(*ini, u"Demo", kLegacyKeys, list);
        ReadSection(*ini, u"Real", kLegacyKeys, list);
    }
}

// Leaves "count" alone; the caller has to write it, or ReadSection will not reach the entry.
void WriteAccountEntry(const tagAccountItem& item, const CString& section, int index, const CString& file)
{
    IniWrite(section, Key(u"name%d", index), item.strName, file);
    IniWrite(section, Key(u"lasttime%d", index), Dec(item.nLastTime), file);
    IniWrite(section, Key(u"lang%d", index), Dec(item.nLang), file);
    IniWrite(section, Key(u"style%d", index), Dec(item.nStyle), file);
    IniWrite(section, Key(u"check%d", index), item.bRemember ? u"1" : u"0", file);
    // A password is kept only for an account whose user asked for it.
    IniWrite(section, Key(u"encrypt%d", index), item.bRemember ? item.strEncrypt : CString(), file);
}

void WriteAccountSection(const CString& file, const CString& section, const AccountList& list)
{
    IniWrite(section, u"count", Dec(static_cast<int64_t>(list.size())), file);
    if (list.empty()) {
        // A null key removes the whole section, including the count just written.
        WritePrivateProfileStringW(section, nullptr, nullptr, file);
        return;
    }
    int index = 0;
    for (const tagAccountItem& item : list) {
        if (item.strName.IsEmpty()) continue;
        ++index;
        IniWrite(section, Key(u"name%d", index), item.strName, file);
        IniWrite(section, Key(u"check%d", index), item.bRemember ? u"1" : u"0", file);
        IniWrite(section, Key(u"lang%d", index), Dec(item.nLang), file);
        IniWrite(section, Key(u"style%d", index), Dec(item.nStyle), file);
        IniWrite(section, Key(u"lasttime%d", index), Dec(item.nLastTime), file);
        IniWrite(section, Key(u"encrypt%d", index), item.bRemember ? item.strEncrypt : CString(), file);
    }
}

int DeleteAccountFromUserIni(const CString& name)
{
    AccountList list;
    LoadAccountList(list);
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const tagAccountItem& a) { return a.strName.CompareNoCase(name) == 0; });
    // An unknown name leaves the file untouched and is still reported as 1.
    if (it == list.end()) return 1;
    list.erase(it);
    const CString file = GetUserIniPath();
    // The shorter list fills fewer numbers than before. Without this removal the keys of the last
    // old entry, its encrypted password among them, would stay in the file.
    WritePrivateProfileStringW(u"account", nullptr, nullptr, file);
    WriteAccountSection(file, u"account", list);
    return 1;
}

bool CConfig::Init()
{
    const CString file = GetUserIniPath();
    if (IniSectionExists(file, u"account")) return true;
    AccountList list;
    // Must be complete before the first write: that write creates "account", and LoadAccountList
    // would then no longer look at the older sections.
    LoadAccountList(list);
    int index = 0;
    for (const tagAccountItem& item : list) WriteAccountEntry(item, u"account", ++index, file);
    // Written even when it is 0, so that the section exists and the next Init returns at the check
    // above.
    IniWrite(u"account", u"count", Dec(index), file);
    return true;
}

int CConfig::SaveAccountToUserIni()
{
    if (m_strUserName.IsEmpty()) return 0;
    IConfigLoginSource* src = LoginSource();
    const CString name = src ? src->GetLoginName() : m_strUserName;
    // The name goes into an ini value; a line break in it would add keys.
    if (!IsSafeUserName(name)) return 0;
    const CString file = GetUserIniPath();
    // Keeps a damaged count from driving the search below: -5 becomes 0 and 5000 becomes 1000.
    int count = std::clamp(IniInt(u"account", u"count", 0, file), 0, kMaxRememberedAccounts);
    int index = 0;
    for (int i = 1; i <= count; ++i) {
        // A name already stored keeps its number, so a repeated login overwrites that entry and
        // adds no second one.
        if (IniText(u"account", Key(u"name%d", i), u"", file) == name) {
            index = i;
            break;
        }
    }
    if (index == 0) {
        // With a count of 3 and no match the account becomes entry 4 and the count is raised to 4.
        index = count + 1;
        IniWrite(u"account", u"count", Dec(index), file);
    }
    IniWrite(u"account", Key(u"name%d", index), name, file);
    IniWrite(u"account", Key(u"lasttime%d", index), Dec(static_cast<int64_t>(std::time(nullptr))), file);
    IniWrite(u"account", Key(u"lang%d", index), Dec(GetConfigLanguage()), file);
    IniWrite(u"account", Key(u"style%d", index), Dec(IsWhiteSkin() ? 1 : 0), file);
    IniWrite(u"account", Key(u"check%d", index), m_nRememberPassword ? u"1" : u"0", file);
    // The password is written only when the user asked to remember it; an
    // earlier remembered password is cleared otherwise.
    CString cipher;
    // With a login source the cipher text is made from its password now; without one the text
    // already held is stored as it is.
    if (m_nRememberPassword) cipher = src ? DesEncryptToHex(src->GetPassword()) : m_strPasswordCipher;
    IniWrite(u"account", Key(u"encrypt%d", index), cipher, file);
    return 1;
}

int CConfig::LoadLastLoginInfo()
{
    const CString file = GetUserIniPath();
    m_strLastRealUser = IniText(u"REAL", u"name", u"", file);
    m_strLastDemoUser = IniText(u"DEMO", u"name", u"", file);
    m_nRealRemember = IniInt(u"REAL", u"nCheck", 0, file);
    m_nDemoRemember = IniInt(u"DEMO", u"nCheck", 0, file);
    // The skin of the last login is the theme until a user's own is read.
    const int style = IniInt(u"INFO", u"nStyle", 0, file);
    // A missing value reads as 0 and is kept; anything other than 0 or 1 becomes 1.
    CUserUsageHabit::GetInstance()->SetTheme((style == 0 || style == 1) ? style : 1);
    return 1;
}
