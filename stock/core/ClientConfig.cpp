/*
 * Reads the installation's ini settings: page addresses, pictures, texts, product blocks,
 * switches, toolbar buttons, skins and login texts. Client ini reads go through GetClientIniString
 * and GetClientIniInt into one process-wide cache, which is emptied when the profile generation
 * changes. Server ini reads bypass that cache and ask CConfig for the path each time.
 * CClientConfig turns numbered kinds into ini keys by way of tables and holds a few values in its
 * own members, which do not follow later changes of the file.
 */
#include "core/ClientConfig.h"
#include "win/AppContext.h"

#include "win/AppFolder.h"
#include "core/Config.h"
#include "win/Profile.h"
#include "platform/TextRes.h"

#include <climits>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// The program's profile buffers hold 260 characters.
constexpr DWORD kValueBuffer = 260;

// The context owns the object; the slot only numbers its place there.

constinit CContextSlot<CClientConfig> kClientConfigSlot;
// Asked anew at each call, so a changed path in CConfig takes effect at the next read.
CString ServerIniPath() { return CConfig::GetInstance()->GetEnvServerIniPath(); }

// A text of the client ini in the language in use: "key" for simplified
// Chinese, "keyw" for traditional Chinese and "keyen" for English (an
// installation without the English key shows its traditional text).
CString ClientIniTextInLanguage(LPCWSTR section, LPCWSTR base, int n = -1);

// "blockid" with 3 becomes "blockid3".
CString KeyWithNumber(LPCWSTR key, int n)
{
    CString s;
    s.Format(u"%s%d", key, n);
    return s;
}

// A value under the program's "img/" folder; an empty value stays empty.
CString ImagePath(const CString& value)
{
    if (value.IsEmpty()) return CString();
    return GetExeFolder() + u"img/" + value;
}

// _wtoi: optional leading blanks and sign, digits up to the first other
// character, 0 without a digit (clamped to the int range).
int WideToInt(const CString& text)
{
    int i = 0;
    const int n = text.GetLength();
    while (i < n && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    long long value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Stopping here keeps a long run of digits from overflowing the 64-bit value. The limit is
        // one above INT_MAX so that "-2147483648" still comes out exactly, while "2147483648" is
        // clamped to 2147483647.
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// One switch: its key in section "FUNCCTL" and the value used when the ini has no such key.
struct KeyDefault
{
    const char16_t* key;
    int defaultValue;
};

// The position in the table is the kind that callers pass: 1 is "RegReal", 5 is "NewsInstant".
// Inserting a key in the middle would shift the kinds after it.
const char16_t* const kWebPageKeys[] = {
    nullptr,           u"RegReal",     u"RegDemo",        u"ForgetPwd",       u"LoginLeftPic",
    u"NewsInstant",    u"NewsSsjp",    u"NewsCjrl",       u"NewsComment",     u"NewsVideo",
    u"CommonQuestion", u"LiveRoom",    u"OnlineService",  u"QQService",       u"FrontIndex",
    u"FrontCunkuan",   u"FrontQukuan", u"FrontModifyPwd", u"FrontModifyInfo", u"Report",
    u"Friend",         u"DataCollect",
};

// Indexed by kind like the page keys; the values are file names below "img/".
const char16_t* const kPictureKeys[] = {
    nullptr,      u"login-bk",        u"mzsm-bk",        u"mzsm-bk-white",      u"main-logo", u"main-logo-white",
    u"mini-logo", u"mini-logo-white", u"f11-logo",       u"main-ico",           u"login-min", u"login-close",
    u"login-btn", u"html-logo",       u"html-news-logo", u"html-calendar-logo",
};

// Key, then the key of traditional Chinese and English.
const char16_t* const kTextKeys[][2] = {
    {nullptr, nullptr},
    {u"about-tip", u"about-tipw"},
    {u"statusbar-tip", u"statusbar-tipw"},
    {u"main-title", u"main-titlew"},
    {u"wndclass-name", u"wndclass-name"},
    {u"realtime-title", u"realtime-titlew"},
    {u"commission-name", u"commission-namew"},
    {u"face-stylename", u"face-stylenamew"},
    {u"face-name", u"face-namew"},
    {u"minidlg-title", u"minidlg-titlew"},
    {u"fenbilist-title", u"fenbilist-titlew"},
};

// Indexed by kind from 1 on, so the order must match the numbers that callers of GetFuncCtlSwitch
// use.
const KeyDefault kFuncCtl[] = {
    {nullptr, 0},
    {u"cjvideo-enable", 1},
    {u"realtimeurl-busy", 1},
    {u"minilogo-show", 1},
    {u"uspread-float", 1},
    {u"endtime-show", 1},
    {u"orderlist-sequence", 1},
    {u"kline-8hour", 1},
    {u"uptrend-1day", 1},
    {u"reportviewsort", 1},
    {u"onlychsimple", 0},
    {u"audiomenu-show", 1},
    {u"grid-sort", 0},
    {u"deepreport-sort", 0},
    {u"holiday-gmt", 1},
    {u"add-zixuan", 0},
    {u"editcolumnoil-show", 1},
    {u"mn_living", 0},
    {u"mn_financevideo", 1},
    {u"mn_rm0item", 0},
};

// Index 0 is the null placeholder of each table and is refused along with negative and too large
// kinds. The signed test comes first, so a negative kind is not converted to a huge size_t.
template <class T, size_t N>
constexpr bool InTable(const T (&)[N], int kind)
{
    return kind >= 1 && static_cast<size_t>(kind) < N;
}

// The client ini's values as last read, by section, key and default. They
// stand while the layer's profile generation does: the program's own writes
// and a new program folder drop them, so that the quote path and the paints
// that ask on every call do not read the file each time. Process-wide like
// the file it mirrors; any thread.
class ClientIniCache
{
public:
    // Returns the cached value or runs read and stores its result. The map must be m_strings or
    // m_ints of this same object, since the lock and the clearing cover just those two. The result
    // is a copy, so a later clearing cannot affect it.
    template <class T, class Read>
    T Get(std::unordered_map<std::u16string, T>& map, std::u16string key, Read&& read)
    {
        // Held while read runs as well, so read must not call back into this cache: the mutex is
        // not recursive and the thread would block itself.
        std::lock_guard<std::mutex> guard(m_lock);
        // Taken before the read: a write during it leaves the copy already stale.
        const uint64_t generation = GetProfileGeneration();
        // A new generation drops both maps together, because the cache does not know which key was
        // written.
        if (generation != m_generation) {
            m_strings.clear();
            m_ints.clear();
            m_generation = generation;
        }
        auto it = map.find(key);
        if (it != map.end()) return it->second;
        T value = read();
        map.emplace(std::move(key), value);
        return value;
    }
    // Public only so that the callers can name the map they want; access goes through Get, which
    // takes the lock.
    std::unordered_map<std::u16string, CString> m_strings;
    std::unordered_map<std::u16string, int> m_ints;

private:
    std::mutex m_lock;
    uint64_t m_generation = 0;
};

ClientIniCache& TheClientIniCache()
{
    static ClientIniCache cache;
    return cache;
}

// Section, key and default, each ended by a zero (null stays apart from "").
std::u16string CacheKey(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue)
{
    // The default belongs to the key because an absent entry is cached as its default: two callers
    // with different defaults must not get each other's value. The end marks keep "ab" + "c" apart
    // from "a" + "bc".
    std::u16string k;
    for (LPCWSTR part : {section, key, defaultValue}) {
        if (part) k += part;
        k += part ? u'\0' : u'\1';
    }
    return k;
}

} // namespace

// ---- generic readers ----------------------------------------------------

CString GetExeFolder() { return GetAppFolder(); }

CString GetClientIniPath() { return GetExeFolder() + u"config/zqclt.ini"; }

CString GetClientIniString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue)
{
    ClientIniCache& cache = TheClientIniCache();
    // The lambda runs before Get returns, so capturing the caller's pointers by reference is
    // enough.
    return cache.Get(cache.m_strings, CacheKey(section, key, defaultValue), [&] {
        return GetPrivateProfileCString(section, key, defaultValue, GetClientIniPath(), kValueBuffer);
    });
}

namespace {

// Builds the key as base, language suffix and number. For "blockname" with n = 3, language 0 reads
// "blockname3", language 2 tries "blocknameen3" and then "blocknamew3", and other languages read
// "blocknamew3". A negative n leaves the number out.
CString ClientIniTextInLanguage(LPCWSTR section, LPCWSTR base, int n)
{
    auto key = [&](const char16_t* suffix) {
        CString k;
        if (n < 0)
            k.Format(u"%s%s", base, suffix);
        else
            k.Format(u"%s%s%d", base, suffix, n);
        return k;
    };
    const int lang = CTextRes::GetInstance()->GetLangType();
    if (lang == 0) return GetClientIniString(section, key(u""), u"");
    if (lang == 2) {
        // An unlikely default tells an absent English key from one that is present but empty; the
        // empty one is returned as it is.
        const CString missing(u"\x01");
        const CString english = GetClientIniString(section, key(u"en"), missing);
        if (english != missing) return english;
    }
    return GetClientIniString(section, key(u"w"), u"");
}

} // namespace

int GetClientIniInt(LPCWSTR section, LPCWSTR key, int defaultValue)
{
    ClientIniCache& cache = TheClientIniCache();
    // The default goes into the cache key as decimal text, so reads of one key with defaults 0 and
    // 1 are cached separately.
    const std::u16string number = CString(std::to_string(defaultValue)).GetString();
    return cache.Get(cache.m_ints, CacheKey(section, key, number.c_str()), [&] {
        return static_cast<int>(GetPrivateProfileInt(section, key, defaultValue, GetClientIniPath()));
    });
}

// A lock-free shortcut in front of GetClientIniInt. One atomic word holds the low 32 bits of the
// generation in its upper half and the value in its lower half, so the two cannot be seen out of
// step.
int CClientIniInt::Get() const
{
    // Taken before the value is read: a write in between leaves the stored word with an old
    // generation, and the next call reads again.
    const uint64_t generation = GetProfileGeneration();
    const uint64_t cached = m_cached.load(std::memory_order_acquire);
    // Zero counts as not filled. Generation 0 with value 0 also packs to zero, which costs a
    // repeated lookup but gives the right value.
    if (cached != 0 && cached >> 32 == (generation & 0xFFFFFFFFu)) return int(int32_t(uint32_t(cached)));
    const int value = GetClientIniInt(m_section, m_key, m_default);
    // The cast to uint32_t keeps a negative value out of the upper half: generation 5 with -1 is
    // stored as 0x00000005FFFFFFFF.
    m_cached.store((generation & 0xFFFFFFFFu) << 32 | uint32_t(value), std::memory_order_release);
    return value;
}

CString GetServerIniString(LPCWSTR section, LPCWSTR key)
{
    return GetPrivateProfileCString(section, key, u"", ServerIniPath(), kValueBuffer);
}

int GetServerIniIntByEnv(LPCWSTR section, LPCWSTR key)
{
    return static_cast<int>(GetPrivateProfileInt(section, key, 0, ServerIniPath()));
}

// ---- CClientConfig ------------------------------------------------------

CClientConfig* CClientConfig::GetInstance()
{
    // The slot gets both the way to create the object and the matching delete, as it handles the
    // object by an untyped pointer.
    return kClientConfigSlot.Get([] { return new CClientConfig(); },
                                 [](void* p) { delete static_cast<CClientConfig*>(p); });
}

void CClientConfig::DestroyInstance() { kClientConfigSlot.Free(); }

CClientConfig::~CClientConfig() = default;

// These numbers are the ones GetUrlValue tests: language 1 gives 3 and so "URL2", language 2 gives
// 1 and so "URL3", and the rest give 2 and so "URL".
int CClientConfig::UrlSectionOfLanguage(int nLanguage)
{
    switch (nLanguage) {
    case 1: return 3;
    case 2: return 1;
    default: return 2;
    }
}

CString CClientConfig::GetUrlValue(LPCWSTR key) const
{
    const char16_t* section = m_nUrlSection == 3 ? u"URL2" : m_nUrlSection == 1 ? u"URL3" : u"URL";
    return GetPrivateProfileCString(section, key, u"", ServerIniPath(), kValueBuffer);
}

CString CClientConfig::GetWebPageUrl(int nKind) const
{
    if (!InTable(kWebPageKeys, nKind)) return CString();
    return GetUrlValue(kWebPageKeys[nKind]);
}

CString CClientConfig::GetPicturePath(int nKind) const
{
    if (!InTable(kPictureKeys, nKind)) return CString();
    return ImagePath(GetClientIniString(u"PIC", kPictureKeys[nKind], u""));
}

CString CClientConfig::GetText(int nKind) const
{
    // The second column serves only this comparison; the actual language key is built by
    // ClientIniTextInLanguage. "main-title" plus "w" equals its partner and follows the language,
    // while "wndclass-name" does not and is read directly.
    if (!InTable(kTextKeys, nKind)) return CString();
    // A key without a language variant (its two names are the same) is read as it is.
    if (CString(kTextKeys[nKind][0]) + u"w" != kTextKeys[nKind][1])
        return GetClientIniString(u"TEXT", kTextKeys[nKind][0], u"");
    return ClientIniTextInLanguage(u"TEXT", kTextKeys[nKind][0]);
}

// The defaults stand here, per kind, and an unknown kind gives 0. Company mode is held in a member
// once it is not 0, so a later change of the ini does not reach this object; the other kinds are
// looked up at each call.
int CClientConfig::GetConfigInt(int nKind)
{
    switch (nKind) {
    case CFG_COMPANY_MODE:
        // A stored 0 is not kept: it is read again at the next call.
        if (m_nCompanyMode == 0) m_nCompanyMode = GetClientIniInt(u"CONFIGVALUE", u"company-mode", 1);
        return m_nCompanyMode;
    case CFG_SYMBOLPARAM_NDIGITS: return GetClientIniInt(u"CONFIGVALUE", u"symbolparam-ndigits", 5);
    case CFG_LOGIN_COMPANYID: return GetClientIniInt(u"CONFIGVALUE", u"login-companyid", 1);
    case CFG_TIMESPAN_FOREIGN: return GetClientIniInt(u"CONFIGVALUE", u"timespan-foreign", 21600);
    case CFG_FIRSTQUERYID: return GetClientIniInt(u"CONFIGVALUE", u"firstqueryid", 3223601);
    case CFG_CALENDAR_SHELLOPEN: return GetClientIniInt(u"CONFIGVALUE", u"calendar-shellopen", 0);
    case CFG_VIDEOLIVE_SHELLOPEN: return GetClientIniInt(u"CONFIGVALUE", u"videolive-shellopen", 2);
    case CFG_GMT_TIMEZONE: return GetClientIniInt(u"CONFIGVALUE", u"gmt-timezone", 0);
    case CFG_LIST_VER: return GetClientIniInt(u"CONFIGVALUE", u"list-ver", 0);
    default: return 0;
    }
}

// The two codes are held in members once they are not empty and then stay for the object's life;
// while empty they are looked up again at each call.
CString CClientConfig::GetConfigString(int nKind)
{
    switch (nKind) {
    case CFG_CODE_XAUUSD:
        if (m_strGoldCode.IsEmpty()) m_strGoldCode = GetClientIniString(u"CONFIGVALUE", u"code-xauusd", u"");
        return m_strGoldCode;
    case CFG_CODE_XAGUSD:
        if (m_strSilverCode.IsEmpty()) m_strSilverCode = GetClientIniString(u"CONFIGVALUE", u"code-xagusd", u"");
        return m_strSilverCode;
    case CFG_HELP_PDF: return GetClientIniString(u"CONFIGVALUE", u"help-pdf", u"RAVN5-help.pdf");
    case CFG_VE_PLATFORM: return GetClientIniString(u"CONFIGVALUE", u"ve-platform", u"kitu");
    default: return CString();
    }
}

// ---- product blocks -----------------------------------------------------

CString GetBlockNameById(int nBlockId)
{
    for (int n = 1; n <= 9; ++n) {
        const int id = GetClientIniInt(u"BLOCK", KeyWithNumber(u"blockid", n), 0);
        // A missing or zero id ends the list, so the numbers must run from 1 without a gap. With
        // blockid1 and blockid3 set but not blockid2, the third block is not found.
        if (id == 0) return CString();
        if (id == nBlockId) return GetBlockName(n);
    }
    return CString();
}

CString GetBlockName(int n)
{
    return ClientIniTextInLanguage(u"BLOCK", u"blockname", n);
}

CString GetSelectBlockName(int n)
{
    return ClientIniTextInLanguage(u"SELECTBLOCK", u"blockname", n);
}

// ---- switches -----------------------------------------------------------

bool GetFuncCtlSwitch(int nKind)
{
    // A kind outside the table counts as switched on.
    if (!InTable(kFuncCtl, nKind)) return true;
    return GetClientIniInt(u"FUNCCTL", kFuncCtl[nKind].key, kFuncCtl[nKind].defaultValue) != 0;
}

bool IsNewLoginBackground()
{
    // Read once per process: a later change of the ini shows after a restart.
    static const bool value = GetClientIniInt(u"FUNCCTL", u"newloginbk", 0) != 0;
    return value;
}

int IsSpreadFloat() { return GetClientIniInt(u"FUNCCTL", u"uspread-float", 0); }

// ---- custom toolbar -----------------------------------------------------

int FindCustomToolbarButton()
{
    // The path is fetched once, so that all 30 numbers are looked up in the same file.
    const CString path = ServerIniPath();
    // Unlike the block list, a gap does not end this search. The number returned is the n for the
    // button name and image readers below; -1 means no such button.
    for (int n = 1; n <= 30; ++n) {
        if (static_cast<int>(GetPrivateProfileInt(u"COMMONTOOLBAR", KeyWithNumber(u"buttonid", n), 0, path)) ==
            kCustomToolbarCommand)
            return n;
    }
    return -1;
}

CString GetToolbarButtonName(int n) { return GetServerIniString(u"COMMONTOOLBAR", KeyWithNumber(u"buttonname", n)); }

CString GetToolbarButtonNameTrad(int n)
{
    return GetServerIniString(u"COMMONTOOLBAR", KeyWithNumber(u"buttonnamew", n));
}

CString GetToolbarButtonNameEn(int n)
{
    // Without an English name the traditional one shows.
    const CString missing(u"\x01");
    // As with the client texts, the unusual default separates an absent English name from an empty
    // one, which is returned empty.
    const CString english =
        GetPrivateProfileCString(u"COMMONTOOLBAR", KeyWithNumber(u"buttonnameen", n), missing, ServerIniPath(), kValueBuffer);
    return english != missing ? english : GetToolbarButtonNameTrad(n);
}

CString GetToolbarButtonImageBlack(int n)
{
    // A button without an image entry gives an empty path, not the bare "img/" folder.
    return ImagePath(GetServerIniString(u"COMMONTOOLBAR", KeyWithNumber(u"buttonimage_black", n)));
}

CString GetToolbarButtonImageWhite(int n)
{
    return ImagePath(GetServerIniString(u"COMMONTOOLBAR", KeyWithNumber(u"buttonimage_white", n)));
}

CString GetIndentGoFrontImageBlack() { return ImagePath(GetServerIniString(u"INDENT", u"gofrontimage_black")); }

CString GetIndentGoFrontImageWhite() { return ImagePath(GetServerIniString(u"INDENT", u"gofrontimage_white")); }

// ---- skins, favourites, login texts -------------------------------------

CString GetSkinDir() { return GetClientIniString(u"skin", u"dir", u"."); }

// Reads the keys of entry n, for example "skin-2-displayname", "skin-2-filename" and "skin-2-ini".
// The result is 1 even when they are absent, so a caller has to look at the strings to see whether
// the entry exists.
int GetSkinEntry(int n, CString& displayName, CString& fileName, CString& iniName)
{
    CString key;
    key.Format(u"skin-%d-%s", n, u"displayname");
    displayName = GetClientIniString(u"skin", key, u"");
    key.Format(u"skin-%d-%s", n, u"filename");
    fileName = GetClientIniString(u"skin", key, u"");
    key.Format(u"skin-%d-%s", n, u"ini");
    iniName = GetClientIniString(u"skin", key, u"");
    return 1;
}

// Appends to the list without clearing it or removing duplicates.
void GetDefaultWatchList(std::vector<int>& list)
{
    const CString text = GetClientIniString(u"default", u"zixuan", u"");
    if (text.IsEmpty()) return;
    int start = 0;
    for (;;) {
        const int bar = text.Find(u'|', start);
        const CString piece = bar < 0 ? text.Mid(start) : text.Mid(start, bar - start);
        // Zero stands for an empty or non-numeric piece and is skipped: "12||x|7" appends 12 and
        // 7.
        if (const int code = WideToInt(piece); code != 0) list.push_back(code);
        // The piece after the last bar has been handled by now, so the end is tested here and not
        // before the conversion.
        if (bar < 0) break;
        start = bar + 1;
    }
}

int GetPhoneAccountEnvType() { return GetClientIniInt(u"PhoneAccount", u"EnvType", 0); }

namespace {
void ReadLoginTextPair(LPCWSTR key1, LPCWSTR key2, UINT textId, CString& first, CString& second)
{
    // Both texts share one fallback from the resources, so with neither key in the ini the first
    // and second text are equal.
    const CString fallback = CTextRes::GetInstance()->LoadStringW(textId, 1);
    first = GetClientIniString(u"login-text", key1, fallback);
    second = GetClientIniString(u"login-text", key2, fallback);
}
} // namespace

void GetRegDemoTexts(CString& first, CString& second)
{
    // The number is the resource id of the fallback text; the real-account and password variants
    // below differ in their keys and id alone.
    ReadLoginTextPair(u"reg-demo", u"reg-demo2", 60736, first, second);
}

void GetRegRealTexts(CString& first, CString& second)
{
    ReadLoginTextPair(u"reg-real", u"reg-real2", 60739, first, second);
}

void GetRegPwdTexts(CString& first, CString& second)
{
    ReadLoginTextPair(u"reg-pwd", u"reg-pwd2", 60742, first, second);
}
