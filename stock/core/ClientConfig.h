// The client ini reader: switches, numbers, pictures, texts, product blocks,
// skins and default favourites of the installation's "config/zqclt.ini", and
// the web addresses and custom toolbar buttons of the environment's server ini.
// Values of the client ini are kept once read, until the program itself
// writes a profile file (or the program folder changes): settings asked for on
// every quote or paint cost no file read. A hand edit of the file while the
// program runs takes effect at its next start or after its next own write.
// The server ini is read at every call; the company mode, the gold and silver
// codes and the new-login-background switch are kept once read. Nothing here
// writes either file.
//
// GUI thread only, except the generic readers (any thread).
#pragma once

#include "win/CString.h"

#include <atomic>
#include <cstdint>
#include <vector>

// Web pages (CClientConfig::GetWebPageUrl).
enum EWebPageKind : int
{
    WEB_REG_REAL = 1,
    WEB_REG_DEMO,
    WEB_FORGET_PWD,
    WEB_LOGIN_LEFT_PIC,
    WEB_NEWS_INSTANT,
    WEB_NEWS_SSJP,
    WEB_NEWS_CJRL,
    WEB_NEWS_COMMENT,
    WEB_NEWS_VIDEO,
    WEB_COMMON_QUESTION,
    WEB_LIVE_ROOM,
    WEB_ONLINE_SERVICE,
    WEB_QQ_SERVICE,
    WEB_FRONT_INDEX,
    WEB_FRONT_CUNKUAN,
    WEB_FRONT_QUKUAN,
    WEB_FRONT_MODIFY_PWD,
    WEB_FRONT_MODIFY_INFO,
    WEB_REPORT,
    WEB_FRIEND,
    WEB_DATA_COLLECT,
};

// Pictures (CClientConfig::GetPicturePath).
enum EPictureKind : int
{
    PIC_LOGIN_BK = 1,
    PIC_MZSM_BK,
    PIC_MZSM_BK_WHITE,
    PIC_MAIN_LOGO,
    PIC_MAIN_LOGO_WHITE,
    PIC_MINI_LOGO,
    PIC_MINI_LOGO_WHITE,
    PIC_F11_LOGO,
    PIC_MAIN_ICO,
    PIC_LOGIN_MIN,
    PIC_LOGIN_CLOSE,
    PIC_LOGIN_BTN,
    PIC_HTML_LOGO,
    PIC_HTML_NEWS_LOGO,
    PIC_HTML_CALENDAR_LOGO,
};

// Texts (CClientConfig::GetText).
enum ETextKind : int
{
    TEXT_ABOUT_TIP = 1,
    TEXT_STATUSBAR_TIP,
    TEXT_MAIN_TITLE,
    TEXT_WNDCLASS_NAME,
    TEXT_REALTIME_TITLE,
    TEXT_COMMISSION_NAME,
    TEXT_FACE_STYLENAME,
    TEXT_FACE_NAME,
    TEXT_MINIDLG_TITLE,
    TEXT_FENBILIST_TITLE,
};

// Switches of section "FUNCCTL" (GetFuncCtlSwitch).
enum EFuncCtlKind : int
{
    FUNCCTL_CJVIDEO_ENABLE = 1,
    FUNCCTL_REALTIMEURL_BUSY,
    FUNCCTL_MINILOGO_SHOW,
    FUNCCTL_USPREAD_FLOAT,
    FUNCCTL_ENDTIME_SHOW,
    FUNCCTL_ORDERLIST_SEQUENCE,
    FUNCCTL_KLINE_8HOUR,
    FUNCCTL_UPTREND_1DAY,
    FUNCCTL_REPORTVIEWSORT,
    FUNCCTL_ONLYCHSIMPLE,
    FUNCCTL_AUDIOMENU_SHOW,
    FUNCCTL_GRID_SORT,
    FUNCCTL_DEEPREPORT_SORT,
    FUNCCTL_HOLIDAY_GMT,
    FUNCCTL_ADD_ZIXUAN,
    FUNCCTL_EDITCOLUMNOIL_SHOW,
    FUNCCTL_MN_LIVING,
    FUNCCTL_MN_FINANCEVIDEO,
    FUNCCTL_MN_RM0ITEM,
};

// Values of section "CONFIGVALUE" (GetConfigInt, GetConfigString).
enum EConfigValueKind : int
{
    CFG_COMPANY_MODE = 1,
    CFG_CODE_XAUUSD = 2,
    CFG_CODE_XAGUSD = 3,
    CFG_SYMBOLPARAM_NDIGITS = 4,
    CFG_LOGIN_COMPANYID = 5,
    CFG_TIMESPAN_FOREIGN = 6,
    CFG_FIRSTQUERYID = 7,
    CFG_CALENDAR_SHELLOPEN = 8,
    CFG_VIDEOLIVE_SHELLOPEN = 9,
    CFG_HELP_PDF = 10,
    CFG_GMT_TIMEZONE = 11,
    CFG_LIST_VER = 12,
    CFG_VE_PLATFORM = 13,
};

// The custom toolbar button whose menu item the main view renames.
constexpr int kCustomToolbarCommand = 51056;

// ---- generic readers ----------------------------------------------------
// The program folder with its trailing "/".
CString GetExeFolder();
CString GetClientIniPath();
// Values are cut to 259 characters as the program's 260-character buffers do.
CString GetClientIniString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue);
// Profile integer rules: leading sign and digits; the default when absent.
int GetClientIniInt(LPCWSTR section, LPCWSTR key, int defaultValue);

// One integer of the client ini for the paths that ask on every quote: a
// lock-free read of the kept value while no profile was written. Any thread.
class CClientIniInt
{
public:
    constexpr CClientIniInt(LPCWSTR section, LPCWSTR key, int defaultValue)
        : m_section(section), m_key(key), m_default(defaultValue)
    {
    }
    int Get() const;

private:
    LPCWSTR m_section;
    LPCWSTR m_key;
    int m_default;
    // The generation it was read at (high half) and the value (low half); 0
    // before the first read.
    mutable std::atomic<uint64_t> m_cached{0};
};
// The environment's server ini (the configuration's path for real or demo).
CString GetServerIniString(LPCWSTR section, LPCWSTR key);
int GetServerIniIntByEnv(LPCWSTR section, LPCWSTR key);

class CClientConfig
{
public:
    static CClientConfig* GetInstance();
    // Deletes the singleton (the application at exit).
    static void DestroyInstance();
    virtual ~CClientConfig();

    // Address of a web page (kinds 1..21) in the server ini's section of the
    // address language; empty for another kind.
    CString GetWebPageUrl(int nKind) const;
    CString GetUrlValue(LPCWSTR key) const;
    // Which server-ini section holds the addresses: 2 "URL" (simplified
    // Chinese), 3 "URL2" (traditional Chinese), 1 "URL3" (English); any other
    // value reads "URL". The trade side sets it from the language number with
    // UrlSectionOfLanguage.
    void SetUrlSection(int nSelector) { m_nUrlSection = nSelector; }
    int GetUrlSection() const { return m_nUrlSection; }
    static int UrlSectionOfLanguage(int nLanguage);

    // Full path of a picture under "img/" (kinds 1..15); empty when unset.
    CString GetPicturePath(int nKind) const;
    // A text of section "TEXT" (kinds 1..10); the "w" key when the text
    // library's language type is not 0 (kind 4 has no such variant).
    CString GetText(int nKind) const;
    int GetConfigInt(int nKind);
    CString GetConfigString(int nKind);

    CClientConfig(const CClientConfig&) = delete;
    CClientConfig& operator=(const CClientConfig&) = delete;

private:
    CClientConfig() = default;

    int m_nUrlSection = 2;
    int m_nCompanyMode = 0;
    CString m_strGoldCode;
    CString m_strSilverCode;
};

// ---- product blocks ----
// Name of the block whose "blockid<n>" (n = 1..9) equals the id; the scan
// ends at the first id that is 0 or absent.
CString GetBlockNameById(int nBlockId);
CString GetBlockName(int n);
CString GetSelectBlockName(int n);

// ---- switches ----
// A kind outside 1..19 is true without reading the file.
bool GetFuncCtlSwitch(int nKind);
// Read at the first call, then kept for the process.
bool IsNewLoginBackground();
int IsSpreadFloat();

// ---- custom toolbar of the server ini ----
// First n (1..30) whose "buttonid<n>" is the command 51056; -1 when none.
int FindCustomToolbarButton();
CString GetToolbarButtonName(int n);
CString GetToolbarButtonNameTrad(int n);
// The English name ("buttonnameen"), else the traditional one.
CString GetToolbarButtonNameEn(int n);
CString GetToolbarButtonImageBlack(int n);
CString GetToolbarButtonImageWhite(int n);
CString GetIndentGoFrontImageBlack();
CString GetIndentGoFrontImageWhite();

// ---- skins, favourites, login texts ----
CString GetSkinDir();
// "skin-<n>-displayname", "-filename", "-ini" of section "skin"; always 1.
int GetSkinEntry(int n, CString& displayName, CString& fileName, CString& iniName);
// Appends the non-zero product code ids of "default" / "zixuan" ("a|b|...").
void GetDefaultWatchList(std::vector<int>& list);
int GetPhoneAccountEnvType();
void GetRegDemoTexts(CString& first, CString& second);
void GetRegRealTexts(CString& first, CString& second);
void GetRegPwdTexts(CString& first, CString& second);
