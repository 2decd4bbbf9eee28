// Per-user preferences: "setting.ini" in the logged-in user's folder under
// "UserData". A few preferences are mirrored in CUserUsageHabit; the rest are
// read and written straight through by the generic accessors. The folder is
// taken anew at every call, so a change of user switches files at once.
//
// Readers return their default while the user folder does not exist (before
// any login, or when no safe user name is set); writers create the folder,
// except where a line says otherwise, and write nothing without a user.
//
// GUI thread only.
#pragma once

#include "core/DataBase.h"

// "<program folder>UserData/<user>/setting.ini"; empty without a safe user.
CString GetUserSettingPath();
// True when the user's folder exists.
bool HasUserFolder();

// ---- generic accessors ----
int GetUserSettingInt(LPCWSTR section, LPCWSTR key, int defaultValue);
void SetUserSettingInt(LPCWSTR section, LPCWSTR key, int value);
// Cut to 259 characters as the program's 260-character buffers do.
CString GetUserSettingString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue);
void SetUserSettingString(LPCWSTR section, LPCWSTR key, LPCWSTR text);

enum EChartKind : int
{
    CHART_KLINE = 0, // "klineChart"
    CHART_FENSHI = 1, // "fenshiChart"
    CHART_TICK = 2, // "tickChart"
};

// What a change code 181 of the display modes changed (its lParam).
enum EDisplayModeChange : int
{
    DISPLAY_MODE_THEME = 1,
    DISPLAY_MODE_CHART_LAYOUT = 2,
    DISPLAY_MODE_UPDOWN_COLOURS = 3,
};

class CUserUsageHabit : public CDataBase
{
public:
    // Get-or-create; never deleted.
    static CUserUsageHabit* GetInstance();
    // Back to the mirrors of a start before any user's file was read (the
    // object and its observers stay): what a new login would begin from.
    void ResetMirrors();

    // The display modes ("DefaultMode"), owned here: the skin (0 black,
    // 1 white), the chart layout (index 0, 1, 2: one, two, four charts) and
    // the rise/fall colours (0 green up, 1 red up). Windows read them here.
    // The skin, chart layout and rise/fall colours the user last chose, read
    // from the user's settings once the user is known (the login).
    void LoadDisplayModes();
    // Each setter takes a value in range (another one is refused), stores
    // it, writes it and "LastTime", and, when the value changed, posts change
    // code 181 with what changed (EDisplayModeChange) to every observer.
    void SetTheme(int nTheme);
    // Index 0, 1, 2 is written as 1, 2, 4.
    void SetChartMode(int nIndex);
    void SetUpDownColorMode(int nMode);
    int GetTheme() const { return m_nTheme; }
    bool IsWhiteTheme() const { return m_nTheme == 1; }
    int GetChartMode() const { return m_nChartMode; }
    int GetUpDownColorMode() const { return m_nUpDownColorMode; }

    // First-disclaimer flag = 1 when no earlier showing was recorded; then
    // records this one ("MZSM" / "LastTime").
    void SetMzsmLastTime();

    // Sizes below 1130 x 320 are raised; only a changed value is written.
    void SetFloatPaneSize(int nWidth, int nHeight);

    // Pane counts of the chart views 1..4 (default 2, 1, 2); a stored count
    // outside 1..5 gives the default. Setters ignore other views and counts
    // and write only a changed count.
    int GetKLineViewCount(int nView);
    int GetFenShiViewCount(int nView);
    int GetTickViewCount(int nView);
    void SetKLineViewCount(int nView, int nCount);
    void SetFenShiViewCount(int nView, int nCount);
    void SetTickViewCount(int nView, int nCount);

    // The trade disclaimer's "do not show again" answer: set only by that
    // disclaimer when the person agrees, read by every window that shows it
    // before a fast mode, and kept for the running process only (no file).
    bool GetNoShowTradeMzsm() const { return m_bNoShowTradeMzsm != 0; }
    void SetNoShowTradeMzsm(bool bNoShow) { m_bNoShowTradeMzsm = bNoShow ? 1 : 0; }

    // Mirrors (public: the panels and the main view keep some of them).
    int32_t m_bFirstMzsm = 1;
    int32_t m_nLeftFrameWidth = 400; // "MainGrid" / "LeftFrameWidth"
    int32_t m_bClosePane = 0; // "IndentInfo" / "ClosePane"
    int32_t m_bFloatPane = 0; // "IndentInfo" / "FloatPane"
    int32_t m_nFloatWidth = 1130;
    int32_t m_nFloatHeight = 320;
    // [0] unused; [1..4] K-line views, [5..8] time-sharing, [9..12] tick.
    int32_t m_nViewCount[13] = {0, 2, 2, 2, 2, 1, 1, 1, 1, 2, 2, 2, 2};

    CUserUsageHabit(const CUserUsageHabit&) = delete;
    CUserUsageHabit& operator=(const CUserUsageHabit&) = delete;

private:
    CUserUsageHabit() = default;
    // The display modes: written only through their setters, so that every
    // change is announced.
    int32_t m_nTheme = 0;
    int32_t m_nChartMode = 0; // index 0..2
    int32_t m_nUpDownColorMode = 0;
    int32_t m_bNoShowTradeMzsm = 0;
    int GetViewCount(int nKind, int nView);
    void SetViewCount(int nKind, int nView, int nCount);
};

// ---- display modes ----
void GetDefaultModeSettings(int& nTheme, int& nChartIndex, int& nColorMode);
// A "ChartMode" of 1, 2 or 4 is stored.
bool HasStoredChartMode();
bool NeedFirstUseDefaultSetting();

// ---- disclaimer ----
void SetMzsmNotShowAgain(bool bFlag);
bool GetMzsmNotShowAgain();

// ---- display time zone (hours) ----
int GetTimeZoneGmt();
void SetTimeZoneGmt(int nHours);

// ---- mini mode columns (no write without the user folder) ----
bool GetMiniGridTitleSettings(bool& bHigh, bool& bLow, bool& bTime, bool& bSaleRate, bool& bBuyRate, bool& bChange);
void SetMiniGridTitleSettings(bool bHigh, bool bLow, bool bTime, bool bSaleRate, bool bBuyRate, bool bChange);

// ---- main grid: kind 0 the report view, 1 the trade-by-trade view ----
void SetMainGridViewShow(int nKind, bool bShow);

// ---- chart pages (kind: EChartKind; views and panes 1..4) ----
// "klineChart", "fenshiChart", "tickChart"; empty for another kind.
CString GetChartSectionName(int nKind);
bool HasChartViewCount(int nKind, int nView);
bool HasMainChartIndicator(int nView);
CString GetMainChartIndicator(int nView);
bool HasSubChartIndicator(int nKind, int nView, int nPane);
CString GetSubChartIndicator(int nKind, int nView, int nPane);
void SetSubChartIndicator(int nKind, int nView, int nPane, LPCWSTR name);

// ---- per-chart values, sections "Chart1".."Chart4" ----
// For n outside 1..4 the default itself is returned and nothing is written.
int GetChartFlag(int n, LPCWSTR key, int defaultValue);
void SetChartFlag(int n, LPCWSTR key, bool bFlag);
int GetChartValue(int n, LPCWSTR key, int defaultValue);
void SetChartValue(int n, LPCWSTR key, int value);
