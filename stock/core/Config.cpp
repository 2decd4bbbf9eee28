/*
 * Holds the client's settings for the logged-in user and answers questions about folders, server
 * addresses, image paths and price colours. The constructor sets defaults, LoadUserConfig reads
 * the user's stored settings, and Release writes them back at the end. User files hang on the name
 * accepted by SetCurrentUser, server files on the m_bDemo flag. Market data, login, column sets
 * and colours come through provider pointers that other code registers, so this code needs no link
 * to their owners.
 */
#include "core/Config.h"
#include "win/AppContext.h"

#include "win/AppFolder.h"
#include "core/ClientConfig.h"
#include "core/ConfigInternal.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "win/Profile.h"
#include "core/ServerLists.h"
#include "core/UserName.h"
#include "core/UserUsageHabit.h"

#include "platform/ClientStore.h"

#include <QFileInfo>

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {
// The context owns the object; the slot only numbers its place there.
constinit CContextSlot<CConfig> kConfigSlot;
// Stays: provider slots the higher libraries fill at start-up.
IConfigMarketData* g_pMarketData = nullptr;
IConfigLoginSource* g_pLoginSource = nullptr;
IConfigColorSource* g_pColorSource = nullptr;
IConfigColumnSets* g_pColumnSets = nullptr;
} // namespace

namespace configdetail {

CString AppPath(const char16_t* relative) { return GetAppFolder() + relative; }

CString LangText(unsigned id) { return LoadLangText(id); }
CString TextResText(unsigned id) { return LoadTextResText(id); }

CString IniText(const char16_t* section, const char16_t* key, const char16_t* def, const CString& file)
{
    return GetPrivateProfileCString(section, key, def, file, kIniValueBuffer);
}

// The profile call returns an unsigned number; the cast restores a negative entry, so "-5" arrives
// as 4294967291 and leaves as -5.
int IniInt(const char16_t* section, const char16_t* key, int def, const CString& file)
{
    return static_cast<int>(GetPrivateProfileIntW(section, key, def, file));
}

bool IniWrite(const char16_t* section, const char16_t* key, const CString& value, const CString& file)
{
    return WritePrivateProfileStringW(section, key, value, file) != FALSE;
}

IConfigMarketData* MarketData() { return g_pMarketData; }
IConfigLoginSource* LoginSource() { return g_pLoginSource; }
IConfigColorSource* ColorSource() { return g_pColorSource; }
IConfigColumnSets* ColumnSets() { return g_pColumnSets; }

} // namespace configdetail

using namespace configdetail;

namespace {
// "login-companyid" of "CONFIGVALUE" of the client ini as decimal text.
CString ReadCompanyIdText()
{
    // The id passes through an integer, so the text is normalised: "012" becomes "12", and an
    // absent key gives "1".
    CString id;
    id.Format(u"%d", GetClientIniInt(u"CONFIGVALUE", u"login-companyid", 1));
    return id;
}
} // namespace

int GetConfigLanguage() { return g_nLanguage; }

CConfig* CConfig::GetInstance()
{
    return kConfigSlot.Get([] { return new CConfig(); }, [](void* p) { delete static_cast<CConfig*>(p); });
}

void CConfig::DestroyInstance() { kConfigSlot.Free(); }

// Each setter returns the provider it replaces, so a caller can put it back. The slots do not own
// their objects: a provider must outlive its registration or be replaced with null first.
IConfigMarketData* CConfig::SetMarketDataLink(IConfigMarketData* p) { return std::exchange(g_pMarketData, p); }
IConfigLoginSource* CConfig::SetLoginSource(IConfigLoginSource* p) { return std::exchange(g_pLoginSource, p); }
IConfigColorSource* CConfig::SetColorSource(IConfigColorSource* p) { return std::exchange(g_pColorSource, p); }
IConfigColumnSets* CConfig::SetColumnSets(IConfigColumnSets* p) { return std::exchange(g_pColumnSets, p); }

CConfig::CConfig()
{
    GetBuiltInColorSet(m_curColors);
    ResetFonts();
    for (int& o : m_options) o = 0;
    // These options start switched on and the rest at 0; option 15 holds a number rather than a
    // switch.
    for (int i : {1, 6, 8, 11, 12, 16, 18, 20}) m_options[i] = 1;
    m_options[15] = 16;
    m_options[kOptionBlockLayout] = kOptionBlockLayoutCurrent;
    m_textSlots[0] = LangText(4662);
    m_textSlots[2] = LangText(4663);
    m_textSlots[3] = u"MA";
    m_textSlots[4] = u"MACD";
    m_textSlots[5] = LangText(4664);
    m_textSlots[6] = LangText(4665);
}

// Destruction saves nothing. Release has to run first if the session's changes are to be kept.
CConfig::~CConfig() = default;

void CConfig::ResetFonts()
{
    for (LOGFONTW& f : m_fonts) {
        // Clearing the whole structure first matters because Release stores the font table as raw
        // bytes. The negative height asks for a character height of 12 units, not a cell height.
        f = LOGFONTW{};
        f.lfHeight = -12;
        f.lfWeight = 600;
        f.lfCharSet = 134;
    }
}

// ---------------------------------------------------------------------------
// Life cycle

void CConfig::LoadUserConfig()
{
    m_bUserSettingsLoaded = 0;
    m_hotKeys.clear();
    for (int type = 108; type <= 113; ++type) LoadColumnSetBlob(type);
    LoadHotKeys();
    LoadPeriodCycle();
    LoadLanguageNames();
    LoadUserLayouts();
    LoadUserFonts();
    LoadOptionBlock();
    LoadTextSlots();
    LoadFavouriteBlocks();
    // The user's database now holds what this session starts from; mark it
    // current at once, so that a session that ends without the exit save is
    // not taken for an old database (and deleted) at the next login.
    SaveSettingsVersion();
}

void CConfig::Release()
{
    // The two flags are tested separately: settings are saved only for a logged-in application,
    // account data only for a recorded login. The backup ini is deleted in either case.
    if (m_bAppLoggedIn) {
        SaveUserLayouts();
        SaveUserBlob(DB_CONFIG_FONT_TABLE, m_fonts, kFontBlobBytes);
        SaveUserBlob(DB_CONFIG_OPTION_BLOCK, m_options, kOptionBlobBytes);
        SaveTextSlots();
        SaveColumnSetBlobs();
        SetIndentButtonExpanded(m_nIndentBtnExpanded);
        SaveHotKeys();
        SavePeriodCycle();
        // Cleared only after SaveHotKeys, which would otherwise find an empty list to store.
        m_hotKeys.clear();
        SaveSettingsVersion();
    }
    if (m_bLoginRecorded) {
        SaveUserDataInfo();
        SaveAccountToUserIni();
        const CString userIni = AppPath(u"UserData/User.ini");
        // A profile write creates a file that does not exist, so this test keeps LastEnv from
        // producing a User.ini of its own.
        if (QFileInfo::exists(QString::fromStdU16String(userIni.str())))
            IniWrite(u"INFO", u"LastEnv", m_strLastEnv, userIni);
    }
    DeleteServerBackupIni();
}

// ---------------------------------------------------------------------------
// Logged-in user and environment

bool CConfig::SetCurrentUser(const CString& name, const CString& cipher, int remember)
{
    // The name becomes part of a folder path in GetUserFolder. A refused name returns before any
    // assignment, so the previous user stays in place.
    if (!IsSafeUserName(name)) {
        WriteLog(1, u"Refused login name: it cannot name a user folder.");
        return false;
    }
    m_strUserName = name;
    m_strPasswordCipher = cipher;
    m_nRememberPassword = remember;
    // The path follows m_bDemo, so the environment must be chosen before this call; switching it
    // later does not refresh the two addresses read here.
    const CString ini = GetEnvServerIniPath();
    m_strMessageServerUrl = IniText(u"NEWS", u"redirect", u"", ini);
    m_strReportServerUrl = IniText(u"NEWS", u"redirectReport", u"", ini);
    m_strCompanyId = ReadCompanyIdText();
    return true;
}

// Returned without a trailing separator, unlike GetUserFolder and GetImageFolder.
CString CConfig::GetEnvConfigFolder() const { return AppPath(m_bDemo ? u"config/demo" : u"config/real"); }

CString CConfig::GetEnvServerIniPath() const { return GetServerIniPath(m_bDemo != 0); }

CString CConfig::GetServerIniPath(bool demo) const
{
    return AppPath(demo ? u"config/zqsvrDemo.ini" : u"config/zqsvrReal.ini");
}

// Empty when the stored name is unfit for a folder. Callers must test for that before appending a
// file name, or they would address a bare "setting.ini" outside the user's folder.
CString CConfig::GetUserFolder() const
{
    if (!IsSafeUserName(m_strUserName)) return CString();
    return AppPath(u"UserData/") + m_strUserName + u"/";
}

// Stores the session id and its time only; m_strWebToken and m_strWebData stay as they are until
// ClearWebLogin empties all four.
void CConfig::SetWebToken(const CString& sessionId, int64_t time)
{
    m_strWebSid = sessionId;
    m_nWebTokenTime = time;
}

void CConfig::GetWebSession(CString& sessionId, int64_t& time) const
{
    sessionId = m_strWebSid;
    time = m_nWebTokenTime;
}

void CConfig::ClearWebLogin()
{
    m_strWebSid.Empty();
    m_strWebToken.Empty();
    m_strWebData.Empty();
    m_nWebTokenTime = 0;
}

// Reads the real environment's ini even in a demo session, and needs no CConfig object.
void GetRealNewsRedirectUrl(CString& url, CString& companyId)
{
    url = IniText(u"NEWS", u"redirect", u"", AppPath(u"config/zqsvrReal.ini"));
    companyId = ReadCompanyIdText();
}

// ---------------------------------------------------------------------------
// Display state

void CConfig::CycleDisplayMode()
{
    // With language 1 the modes run 0, 2, 1, 2, 1; with another language 0, 2, 0. An unexpected
    // mode returns to 0.
    if (m_nDisplayMode == 0 || m_nDisplayMode == 1)
        m_nDisplayMode = 2;
    else if (m_nDisplayMode == 2)
        m_nDisplayMode = GetConfigLanguage() == 1 ? 1 : 0;
    else
        m_nDisplayMode = 0;
}

CString GetImageFolder(int kind)
{
    // The program folder already ends with the separator.
    CString folder = GetAppFolder();
    if (kind == 1) return folder + u"img/white/";
    if (kind == 2) return folder + u"img/black/";
    return folder + u"img/";
}

bool CConfig::IsWhiteSkin() const { return CUserUsageHabit::GetInstance()->IsWhiteTheme(); }

CString CConfig::GetSkinImageFolder() const { return GetImageFolder(IsWhiteSkin() ? 1 : 2); }

void CConfig::NotifyUserSettingsLoaded() const { NotifyObservers(DC_USER_CONFIG, 0); }
void CConfig::NotifyColumnsChanged() const { NotifyObservers(DC_COLUMNS, 0); }
void CConfig::NotifyFormulasChanged() const { NotifyObservers(DC_FORMULA, 0); }

// ---------------------------------------------------------------------------
// Per-user switches

void CConfig::SetIndentButtonExpanded(int flag) const
{
    // Only the file changes here. Release later writes m_nIndentBtnExpanded over this entry, so a
    // change meant to last must reach that field too.
    const CString folder = GetUserFolder();
    if (folder.IsEmpty()) return;
    IniWrite(u"DefaultIndent", u"btnExpand", flag ? u"1" : u"0", folder + u"setting.ini");
}

bool CConfig::IsIndentButtonExpanded() const
{
    const CString folder = GetUserFolder();
    if (folder.IsEmpty()) return false;
    return IniInt(u"DefaultIndent", u"btnExpand", 0, folder + u"setting.ini") != 0;
}

// Tells a user who has no saved section from one who saved 0, which IsIndentButtonExpanded reports
// alike.
bool CConfig::HasDefaultIndentSection() const
{
    const CString folder = GetUserFolder();
    if (folder.IsEmpty()) return false;
    std::u16string buf(32768, u'\0');
    DWORD n = GetPrivateProfileSectionNamesW(buf.data(), static_cast<DWORD>(buf.size()), folder + u"setting.ini");
    size_t pos = 0;
    // The buffer holds names each ended by a null, with an extra null after the last. For "A",
    // "DefaultIndent" the scan starts at 0, then moves to 2, past the name and its null.
    while (pos < n && buf[pos]) {
        std::u16string_view name(buf.data() + pos);
        if (CompareNoCaseW(name, u"DefaultIndent") == 0) return true;
        pos += name.size() + 1;
    }
    return false;
}

int CConfig::ReadOrderInfoIni(const CString& symbol, int& band, double& hands, int& pips) const
{
    // The outputs get usable defaults before the early return, so they are set even without a user
    // or symbol. The result is 1 in both cases and does not tell whether an entry was found.
    band = 0;
    hands = 0.01;
    pips = 0;
    const CString folder = GetUserFolder();
    if (folder.IsEmpty() || symbol.IsEmpty()) return 1;
    const CString file = folder + u"OrderInfo.ini";
    band = std::atoi(IniText(symbol, u"Band", u"0", file).ToUtf8().c_str());
    hands = std::atof(IniText(symbol, u"Hands", u"0", file).ToUtf8().c_str());
    // The negated test also catches a NaN, which a plain "less than" would let through. A missing
    // entry reads as 0 and is raised to 0.01 as well.
    if (!(hands >= 0.01)) hands = 0.01;
    pips = IniInt(symbol, u"nPips", 0, file);
    return 1;
}

void CConfig::LoadProductTypeSettings()
{
    const CString file = GetClientIniPath();
    m_nPrdTypeAct = IniInt(u"PrdSettings", u"PrdTypeAct", 0, file);
    m_nPrdTypeNonAct = IniInt(u"PrdSettings", u"PrdTypeNonAct", 0, file);
}

// ---------------------------------------------------------------------------
// Colours

double IntPower(double x, int n)
{
    // Widened before the sign is turned, because negating the smallest int would overflow. The
    // loop squares and multiplies: for 10 to the -3, result goes 10, then 1000, and the return
    // gives 0.001.
    unsigned long long e =
        n < 0 ? static_cast<unsigned long long>(-static_cast<long long>(n)) : static_cast<unsigned long long>(n);
    double result = 1.0, base = x;
    while (e) {
        if (e & 1) result *= base;
        base *= base;
        e >>= 1;
    }
    return n < 0 ? 1.0 / result : result;
}

namespace {
// The up and down colours when no colour scheme has registered.
constexpr COLORREF kDefaultUp = RGB(255, 67, 85);
constexpr COLORREF kDefaultDown = RGB(108, 188, 56);
constexpr COLORREF kDefaultEqual = RGB(214, 214, 214);

COLORREF RiseFall(int digits, float price, float reference, COLORREF equal)
{
    // The tolerance is a tenth of the last shown digit: 2 digits give 0.001, so 1.25 against 1.24
    // is a rise, while float rounding noise counts as unchanged. A reference below the tolerance,
    // such as 0 or a negative one, gives grey.
    const float t = static_cast<float>(IntPower(10.0, -(digits + 1)));
    if (t > reference) return RGB(127, 127, 127);
    const float diff = price - reference;
    IConfigColorSource* src = ColorSource();
    if (diff > t) return src ? src->GetUpColor() : kDefaultUp;
    if (diff < -t) return src ? src->GetDownColor() : kDefaultDown;
    return equal;
}
} // namespace

COLORREF CConfig::GetRiseFallColor(int digits, float price, float reference) const
{
    // An unchanged price yields 0, which is also the value of black; use GetRiseFallColorOrEqual
    // where that would not be visible.
    return RiseFall(digits, price, reference, 0);
}

COLORREF CConfig::GetRiseFallColorOrEqual(int digits, float price, float reference) const
{
    IConfigColorSource* src = ColorSource();
    // Role 174 follows the current skin; the fixed grey serves until a colour source is
    // registered.
    return RiseFall(digits, price, reference, src ? src->GetRoleColor(174) : kDefaultEqual);
}

COLORREF CConfig::GetSignColor(float difference) const
{
    // Takes its colours from the object's own table, so the registered source's rise/fall mode has
    // no effect here. Differences within one millionth count as zero.
    const double d = difference;
    if (d > 1e-6) return m_curColors[35];
    if (d < -1e-6) return m_curColors[37];
    return m_curColors[36];
}
