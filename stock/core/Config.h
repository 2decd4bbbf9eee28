// The process-wide settings object: who is logged in and where, remembered
// accounts, trade servers and version, hot keys, the chart-period cycle, the
// charts' colour sets and fonts, the option block, market session hours and
// the web-login state. Reads installation data at start-up, the user's data
// after each login, and writes the user's data back at exit or account
// switch. Windows register with it for WM_USER+1 change codes.
//
// All operations run on the GUI thread; the object has no lock.
#pragma once

#include "core/DataBase.h"
#include "win/Gdi.h"
#include "core/HotKeys.h"
#include "core/MarketHours.h"
#include "core/SettingsBlobs.h"

#include <cstdint>
#include <memory>
#include <vector>

// What the configuration reads of the market-data layer (subsystem 3): the
// classification keys of the user's product groups and the favourites store.
// The market-data layer registers its implementation with
// CConfig::SetMarketDataLink; without one, no column set is saved and the
// favourites are only parsed.
class IConfigMarketData
{
public:
    virtual ~IConfigMarketData() = default;
    virtual std::vector<uint32_t> GetClassificationKeys() const = 0;
    // 0 created, -3 exists already, -4 six blocks exist.
    virtual int AddFavouriteBlock(const CString& name) = 0;
    virtual int ClearFavouriteBlock(const CString& name) = 0;
    virtual void SetFavouriteBlockCodes(const CString& name, const std::vector<int32_t>& codes) = 0;
    // The load is over: the blocks now held are the user's (the fixed ones
    // alone when nothing usable was stored), which a save may write.
    virtual void FavouriteBlocksLoaded() = 0;
};

// What the configuration reads of the account logic (subsystem 11) when it
// records the logged-in account: the login name and the password of this login.
class IConfigLoginSource
{
public:
    virtual ~IConfigLoginSource() = default;
    virtual CString GetLoginName() const = 0;
    virtual CString GetPassword() const = 0;
};

// The colour scheme's colours the rise/fall helpers use (the scheme lives
// with the drawing resources; it registers itself). Without one, the built-in
// up and down colours of the charts are used.
class IConfigColorSource
{
public:
    virtual ~IConfigColorSource() = default;
    // Up/down colour for the user's rise/fall colour mode.
    virtual COLORREF GetUpColor() const = 0;
    virtual COLORREF GetDownColor() const = 0;
    // A role of the current skin.
    virtual COLORREF GetRoleColor(int role) const = 0;
};

// The column sets of the quote board, kept by the name/code tables.
class IConfigColumnSets
{
public:
    virtual ~IConfigColumnSets() = default;
    virtual ColumnPairList GetColumnSet(uint32_t key) const = 0;
    virtual void StoreColumnSet(uint32_t key, const ColumnPairList& pairs) = 0;
};

// Switches of the option block that the charts read, by index. The price
// axis side is set at construction and forced on at every load, so the axis
// always stands right of the plot; the others keep what the user chose.
constexpr int kOptionFallingCandlesHollow = 2; // 1: falling candles outlined (initial 0)
constexpr int kOptionTradesOldestFirst = 3; // 1: the trade lists put the oldest trade first (initial 0)
constexpr int kOptionAntiAliasCurves = 5; // 1: thin indicator curves anti-aliased (initial 0)
constexpr int kOptionBarMarkerMode = 4; // 0 none, 1 left arrows, 2 right arrows under marked bars
constexpr int kOptionChartAxisLabels = 11; // 1: price labels on the axis side (initial 1)
constexpr int kOptionPriceAxisRight = 12; // 1: price axis right of the plot
constexpr int kOptionRisingCandlesSolid = 16; // 1: rising candles filled (initial 1)
// The layout of the block a user's database holds: 0 (or absent) before the
// anti-aliasing switch left entry 3 to the trade lists' order, 1 since.
constexpr int kOptionBlockLayout = 49;
constexpr int kOptionBlockLayoutCurrent = 1;

struct tagTradingSessionEntry
{
    CString strName;
    int32_t n[4] = {};
};

class CConfig : public CDataBase
{
public:
    static CConfig* GetInstance();
    // Deletes the singleton (the application at exit; saves nothing).
    static void DestroyInstance();

    // Links to the neighbouring subsystems (not owned; may be null). Each
    // returns the link it replaces.
    static IConfigMarketData* SetMarketDataLink(IConfigMarketData* p);
    static IConfigLoginSource* SetLoginSource(IConfigLoginSource* p);
    static IConfigColorSource* SetColorSource(IConfigColorSource* p);
    static IConfigColumnSets* SetColumnSets(IConfigColumnSets* p);

    // Migrates the remembered accounts to the current layout; always true.
    bool Init() override;
    // The exit save (also at an account switch).
    virtual void Release();
    void LoadUserConfig();

    // ---- logged-in user and environment ----
    // Stores the user, the password's cipher text and the remember flag, then
    // reads the message and report server addresses and the company id.
    // False (and nothing stored) when the name could leave the user-data
    // folder.
    bool SetCurrentUser(const CString& name, const CString& cipher, int remember);
    CString GetUserName() const { return m_strUserName; }
    CString GetServerHost() const { return m_strServerHost; }
    CString GetEnvConfigFolder() const;
    CString GetEnvServerIniPath() const;
    // The server ini of either environment (demo or real), whichever is in force.
    CString GetServerIniPath(bool demo) const;
    // "<program folder>UserData/<user>/"; empty when no safe user name is set.
    CString GetUserFolder() const;
    // The web login's state: the session id with its issue time (seconds
    // since 1970), the login token (m_strWebToken, which the message-server
    // login sends) and the report token of the back office (m_strWebData).
    void SetWebToken(const CString& sessionId, int64_t time);
    void GetWebSession(CString& sessionId, int64_t& time) const;
    void ClearWebLogin();
    CString GetMessageServerUrl() const { return m_strMessageServerUrl; }
    CString GetReportServerUrl() const { return m_strReportServerUrl; }
    CString GetCompanyId() const { return m_strCompanyId; }
    void SetDemo(bool demo) { m_bDemo = demo ? 1 : 0; }
    bool IsDemo() const { return m_bDemo != 0; }

    // ---- display state ----
    void CycleDisplayMode();
    // The product-name mode for the interface language now in use: names in
    // the previous language's own form follow to the new one's (an English
    // interface names products in English); a form chosen by a click on the
    // name header stays until the language changes.
    void FollowLanguageNames(int language);
    // The user's theme, as its owner (CUserUsageHabit) holds it.
    bool IsWhiteSkin() const;
    CString GetSkinImageFolder() const;
    void NotifyUserSettingsLoaded() const;
    void NotifyColumnsChanged() const;
    void NotifyFormulasChanged() const;

    // ---- per-user switches ("setting.ini", "OrderInfo.ini") ----
    void SetIndentButtonExpanded(int flag) const;
    bool IsIndentButtonExpanded() const;
    bool HasDefaultIndentSection() const;
    int ReadOrderInfoIni(const CString& symbol, int& band, double& hands, int& pips) const;
    void LoadProductTypeSettings();

    // ---- chart switches (option block) ----
    bool IsPriceAxisRight() const { return m_options[kOptionPriceAxisRight] != 0; }
    bool IsChartAxisLabelsOnSide() const { return m_options[kOptionChartAxisLabels] != 0; }
    bool IsRisingCandleSolid() const { return m_options[kOptionRisingCandlesSolid] != 0; }
    bool IsFallingCandleHollow() const { return m_options[kOptionFallingCandlesHollow] != 0; }
    bool IsAntiAliasCurves() const { return m_options[kOptionAntiAliasCurves] != 0; }
    bool IsTradesOldestFirst() const { return m_options[kOptionTradesOldestFirst] != 0; }
    int GetBarMarkerMode() const { return m_options[kOptionBarMarkerMode]; }
    // Sets an option of the block (ignored outside it).
    void SetOption(int index, int value)
    {
        if (index >= 0 && index < kOptionCount) m_options[index] = value;
    }

    // ---- colours ----
    COLORREF GetRiseFallColor(int digits, float price, float reference) const;
    COLORREF GetRiseFallColorOrEqual(int digits, float price, float reference) const;
    COLORREF GetSignColor(float difference) const;

    // ---- remembered accounts ----
    int SaveAccountToUserIni();
    int LoadLastLoginInfo();

    // ---- servers and versions ----
    void LoadTradeServers();
    void LoadClientLogLevel();
    int LoadUserDataInfo();
    int SaveUserDataInfo() const;
    // The trade server to log in with (never a "0.0.0.0" placeholder); -1 none.
    int ChooseTradeServer(unsigned randomValue) const;

    // ---- hot keys and period cycle ----
    void LoadHotKeys();
    void SaveHotKeys() const;
    void AddHotKeyIfMissing(int id, const CString& key);
    void GetHotKeyList(std::vector<tagHotKeyItem*>& out) const;
    int FindHotKeyCommand(const CString& text) const;
    void MatchEnterHotKeys(std::vector<tagHotKeyItem*>& out, const CString& typed) const;
    void LoadPeriodCycle();
    void SavePeriodCycle() const;
    void LoadLanguageNames();

    // ---- settings blobs ----
    int LoadDefaultLayouts();
    int LoadDefaultFonts();
    void LoadColumnSetBlob(int type);
    int LoadUserLayouts();
    int LoadUserFonts();
    int LoadOptionBlock();
    int LoadTextSlots();
    int LoadFavouriteBlocks();
    int IsDefaultSettingPending();
    int SaveUserLayouts() const;
    int SaveTextSlots() const;
    void SaveColumnSetBlobs() const;
    // Writes the settings version when it is a current one (above 8).
    int SaveSettingsVersion() const;
    // Caller frees with delete[]; null when absent.
    static uint8_t* LoadDefaultPageLayoutBlob(int& size);
    static uint8_t* LoadUserPageLayoutBlob(const CString& name, int& size);

    // ---- market hours ----
    void LoadMarketTimeZones();
    void GetSessionList(const CString& symbol, SessionDayList& out, bool summer) const;
    void GetSummerTradingHours(const CString& symbol, uint8_t weekday, uint8_t& beginHour, uint8_t& beginMinute,
                               uint8_t& endHour, uint8_t& endMinute) const;
    void GetWinterTradingHours(const CString& symbol, uint8_t weekday, uint8_t& beginHour, uint8_t& beginMinute,
                               uint8_t& endHour, uint8_t& endMinute) const;
    // Reads the market-hours file by path (LoadMarketTimeZones picks it by language).
    bool LoadMarketTimeZonesFrom(const CString& path);

    // ---- members (public as the other subsystems read and write them) ----
    int32_t m_nIndentBtnExpanded = 0;
    CString m_strLastEnv;
    int32_t m_nPrdTypeAct = 0;
    int32_t m_nPrdTypeNonAct = 0;
    int32_t m_nPrdType = 0;
    int32_t m_nSpare[3] = {};
    int32_t m_nDisplayMode = 0; // 0 simplified, 1 traditional, 2 third form
    int32_t m_nNamesLanguage = -1; // the interface language the mode was last set for
    int32_t m_nBackupList = 0;
    int32_t m_nBackupLogin = 0;
    int32_t m_nTradeFlag = 0;
    int32_t m_nServerListFlag = 0;
    CString m_strUserName;
    int32_t m_nServerChosen = 0;
    CString m_strServerHost;
    CString m_strPasswordCipher;
    int32_t m_nRememberPassword = 0;
    SessionDayList m_sessions[MZ_COUNT][2]; // [market][0 winter, 1 summer]
    CString m_strMarketCodes[5][2]; // FX, Gold, CNH, USDX, GoldX by season
    int32_t m_nHistoryTime = 0;
    int32_t m_nCustomPeriod[3] = {8, 5, 2};
    // The chart page's switches: trade panel, indicator switch bar and title
    // bar shown; the bars' rights adjustment (0 none, 1 forward, 2 backward).
    int32_t m_bChartTradePanel = 0;
    int32_t m_bChartSwitchBar = 1;
    int32_t m_bChartTitleBar = 1;
    int32_t m_nRightsMode = 0;
    // Chart drawing switches: falling candles hollow, rising candles solid,
    // anti-aliased curves.
    int32_t m_bHollowFallingCandles = 0;
    int32_t m_bSolidRisingCandles = 1;
    int32_t m_bAntiAliasCurves = 0;
    int32_t m_nChartPointerMode = 0;
    int32_t m_nTradeServerCount = 0;
    std::vector<CString> m_vecTradeHosts;
    uint16_t m_nTradePort = 0;
    uint32_t m_nVersion = 0;
    int32_t m_nClientLogLevel = 0;
    CString m_strReportUrl;
    CString m_strLatestVersionText;
    std::vector<std::unique_ptr<tagHotKeyItem>> m_hotKeys;
    std::vector<tagColorSetEntry> m_userColorSets;
    std::vector<tagColorSetEntry> m_defaultColorSets;
    COLORREF m_curColors[kColorSetSlots] = {};
    LOGFONTW m_fonts[kFontCount] = {};
    int32_t m_options[kOptionCount] = {};
    CString m_textSlots[kTextSlotCount];
    CString m_strLastRealUser;
    CString m_strLastDemoUser;
    int32_t m_nRealRemember = 0;
    int32_t m_nDemoRemember = 0;
    uint8_t m_bDemo = 0;
    int32_t m_nSettingsVersion = 0;
    int32_t m_nStoredSettingsVersion = 0;
    uint8_t m_bUserSettingsLoaded = 0;
    uint8_t m_bLoginRecorded = 0;
    // The application's logged-in flag: set by the application when a login
    // succeeds; gates the user-blob part of the exit save.
    uint8_t m_bAppLoggedIn = 0;
    std::vector<tagPeriodCycleItem> m_periodCycle;
    CString m_strDefaultQuoteIp;
    CString m_strDefaultTradeIp;
    uint16_t m_nDefaultQuotePort = 0;
    uint16_t m_nDefaultTradePort = 0;
    CString m_strMessageServerUrl;
    CString m_strReportServerUrl;
    CString m_strWebToken;
    CString m_strWebSid;
    CString m_strWebData;
    int64_t m_nWebTokenTime = 0;
    CString m_strCompanyId = u"1";
    std::vector<tagTradingSessionEntry> m_tradingSessions;

    CConfig(const CConfig&) = delete;
    CConfig& operator=(const CConfig&) = delete;

protected:
    CConfig();
    ~CConfig() override;

private:
    void ResetFonts();
    void ApplyFontRule();
    void ApplyOptionRule();
    void ApplyDefaultColorSlots(COLORREF (&set)[kColorSetSlots]) const;
    void ReadMarketSessions(class CMarkup& xml, int market, bool summer);
};

// "<exe folder>/img/white/" for 1, ".../img/black/" for 2, ".../img/" otherwise.
CString GetImageFolder(int kind);
// "redirect" of "NEWS" of the real environment's server ini and the company id.
void GetRealNewsRedirectUrl(CString& url, CString& companyId);
double IntPower(double x, int n);
// The current language of the language service (0, 1, 2).
int GetConfigLanguage();
