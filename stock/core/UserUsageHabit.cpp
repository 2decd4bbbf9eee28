/*
 * Keeps one user's interface choices in "setting.ini" in that user's folder. Free functions go
 * straight to the file, while CUserUsageHabit also holds mirrors of some values and tells its
 * observers when a display mode changes. Reads and writes pass through ReadInt, ReadText and
 * WriteText, which ask for the folder on each call, so a change of user takes effect with the next
 * call. Without a folder a read gives the caller's default; a write creates the folder unless told
 * not to, and is only logged when there is no user.
 */
#include "core/UserUsageHabit.h"
#include "win/AppContext.h"

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/Log.h"
#include "win/PrivateFiles.h"
#include "win/Profile.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <filesystem>

namespace {

constexpr DWORD kValueBuffer = 260;
constexpr int kMinFloatWidth = 1130;
constexpr int kMinFloatHeight = 320;
// The read default that tells "absent" from any stored indicator name.
constexpr const char16_t* kNoIndicator = u"Tarvix";

// The context owns the object; the slot only numbers its place there.

constinit CContextSlot<CUserUsageHabit> kUserUsageHabitSlot;
// "<program folder>UserData/<user>/", empty without a safe user name.
CString UserFolder() { return CConfig::GetInstance()->GetUserFolder(); }

bool FolderExists(const CString& folder)
{
    // With an error code, a path that cannot be examined counts as missing instead of throwing.
    std::error_code ec;
    return !folder.IsEmpty() && std::filesystem::is_directory(folder.ToUtf8(), ec);
}

// Reads with the folder test of the readers.
int ReadInt(LPCWSTR section, LPCWSTR key, int defaultValue)
{
    const CString folder = UserFolder();
    if (!FolderExists(folder)) return defaultValue;
    return static_cast<int>(GetPrivateProfileInt(section, key, defaultValue, folder + u"setting.ini"));
}

CString ReadText(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue)
{
    const CString folder = UserFolder();
    if (!FolderExists(folder)) return CString(defaultValue);
    return GetPrivateProfileCString(section, key, defaultValue, folder + u"setting.ini", kValueBuffer);
}

// Creates the user folder when needed; nothing is written without a user.
void WriteText(LPCWSTR section, LPCWSTR key, LPCWSTR text, bool createFolder = true)
{
    // A failed write is logged and not returned, so a setter's mirror can hold a value that the
    // file lacks.
    const CString folder = UserFolder();
    if (folder.IsEmpty()) {
        WriteLog(2, u"setting.ini: no user folder, [%s] %s not written.", section, key);
        return;
    }
    if (!FolderExists(folder)) {
        // Callers that pass false want the value kept only for a user whose folder already exists;
        // this case is not logged.
        if (!createFolder) return;
        CreatePrivateFolder(folder.ToUtf8());
    }
    if (!WritePrivateProfileString(section, key, text, folder + u"setting.ini"))
        WriteLog(2, u"setting.ini: [%s] %s could not be written.", section, key);
}

void WriteInt(LPCWSTR section, LPCWSTR key, int value, bool createFolder = true)
{
    CString text;
    text.Format(u"%d", value);
    WriteText(section, key, text, createFolder);
}

void WriteFlag(LPCWSTR section, LPCWSTR key, bool flag, bool createFolder = true)
{
    WriteText(section, key, flag ? u"1" : u"0", createFolder);
}

void WriteNow(LPCWSTR section, LPCWSTR key)
{
    // The time is stored as decimal seconds since 1970. Readers only test whether the entry is
    // there.
    CString text;
    text.Format(u"%lld", static_cast<long long>(std::time(nullptr)));
    WriteText(section, key, text);
}

// Appends the number without padding: "ViewCount" and 3 give "ViewCount3".
CString KeyWithNumber(LPCWSTR key, int n)
{
    CString s;
    s.Format(u"%s%d", key, n);
    return s;
}

// View 2 and pane 3 give "FuTuZhiBiao2_3".
CString SubChartKey(int nView, int nPane)
{
    CString s;
    s.Format(u"%s%d_%d", u"FuTuZhiBiao", nView, nPane);
    return s;
}

// Both limits belong to the range.
bool InRange(int value, int low, int high) { return value >= low && value <= high; }

CString ChartNumberSection(int n)
{
    CString s;
    s.Format(u"Chart%d", n);
    return s;
}

// Indexed by chart kind; the values agree with the starting counts in ResetMirrors, and both must
// change together.
const int kDefaultViewCount[3] = {2, 1, 2};

} // namespace

CString GetUserSettingPath()
{
    const CString folder = UserFolder();
    return folder.IsEmpty() ? CString() : folder + u"setting.ini";
}

bool HasUserFolder() { return FolderExists(UserFolder()); }

// ---- generic accessors --------------------------------------------------

int GetUserSettingInt(LPCWSTR section, LPCWSTR key, int defaultValue) { return ReadInt(section, key, defaultValue); }

void SetUserSettingInt(LPCWSTR section, LPCWSTR key, int value) { WriteInt(section, key, value); }

CString GetUserSettingString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue)
{
    return ReadText(section, key, defaultValue);
}

void SetUserSettingString(LPCWSTR section, LPCWSTR key, LPCWSTR text) { WriteText(section, key, text); }

// ---- CUserUsageHabit ----------------------------------------------------

CUserUsageHabit* CUserUsageHabit::GetInstance()
{
    return kUserUsageHabitSlot.Get([] { return new CUserUsageHabit(); },
                                   [](void* p) { delete static_cast<CUserUsageHabit*>(p); });
}

// Sets the mirrors to their starting values in memory only; the file is neither read nor written.
void CUserUsageHabit::ResetMirrors()
{
    m_nTheme = m_nChartMode = m_nUpDownColorMode = 0;
    m_bNoShowTradeMzsm = 0;
    m_bFirstMzsm = 1;
    m_nLeftFrameWidth = 400;
    m_bClosePane = m_bFloatPane = 0;
    m_nFloatWidth = 1130;
    m_nFloatHeight = 320;
    // Slot 0 is unused because views count from 1: kind k and view v share index k * 4 + v, so
    // kind 2, view 4 is the last slot, 12.
    const int32_t counts[13] = {0, 2, 2, 2, 2, 1, 1, 1, 1, 2, 2, 2, 2};
    std::copy(std::begin(counts), std::end(counts), m_nViewCount);
}

void CUserUsageHabit::LoadDisplayModes()
{
    if (!HasUserFolder()) return;
    // The mirror itself is the default, so a missing entry leaves it unchanged, and a stored
    // number other than 0 counts as 1.
    m_nTheme = ReadInt(u"DefaultMode", u"Theme", m_nTheme) != 0 ? 1 : 0;
    // The file holds 1, 2 or 4 for the indexes 0, 1 and 2. The default 0 is none of these, so a
    // missing or unknown entry keeps the mirror.
    const int chartMode = ReadInt(u"DefaultMode", u"ChartMode", 0);
    if (chartMode == 1 || chartMode == 2 || chartMode == 4) m_nChartMode = chartMode == 2 ? 1 : chartMode == 4 ? 2 : 0;
    m_nUpDownColorMode = ReadInt(u"DefaultMode", u"UpDownColorMode", m_nUpDownColorMode) != 0 ? 1 : 0;
}

// A repeated choice is still written and stamped, but observers hear only of a real change. They
// are told last, when both the mirror and the file have been updated.
void CUserUsageHabit::SetTheme(int nTheme)
{
    if (nTheme != 0 && nTheme != 1) return;
    const bool changed = m_nTheme != nTheme;
    m_nTheme = nTheme;
    WriteFlag(u"DefaultMode", u"Theme", nTheme != 0);
    // NeedFirstUseDefaultSetting looks for this stamp, so choosing a display mode also counts as
    // having made the first settings.
    WriteNow(u"DefaultMode", u"LastTime");
    if (changed) NotifyObservers(DC_DISPLAY_MODE, DISPLAY_MODE_THEME);
}

void CUserUsageHabit::SetChartMode(int nIndex)
{
    if (nIndex < 0 || nIndex > 2) return;
    const bool changed = m_nChartMode != nIndex;
    m_nChartMode = nIndex;
    // Writes the file's code for the index, the reverse of the mapping in LoadDisplayModes: index
    // 2 is stored as "4".
    WriteText(u"DefaultMode", u"ChartMode", nIndex == 2 ? u"4" : nIndex == 1 ? u"2" : u"1");
    WriteNow(u"DefaultMode", u"LastTime");
    if (changed) NotifyObservers(DC_DISPLAY_MODE, DISPLAY_MODE_CHART_LAYOUT);
}

void CUserUsageHabit::SetUpDownColorMode(int nMode)
{
    if (nMode != 0 && nMode != 1) return;
    const bool changed = m_nUpDownColorMode != nMode;
    m_nUpDownColorMode = nMode;
    WriteFlag(u"DefaultMode", u"UpDownColorMode", nMode != 0);
    WriteNow(u"DefaultMode", u"LastTime");
    if (changed) NotifyObservers(DC_DISPLAY_MODE, DISPLAY_MODE_UPDOWN_COLOURS);
}

void CUserUsageHabit::SetMzsmLastTime()
{
    // Must come before the write below, which would make every call look like a later one. The
    // first call finds no time and sets the flag to 1, the next finds one and sets 0.
    m_bFirstMzsm = ReadInt(u"MZSM", u"LastTime", 0) == 0 ? 1 : 0;
    WriteNow(u"MZSM", u"LastTime");
}

void CUserUsageHabit::SetFloatPaneSize(int nWidth, int nHeight)
{
    // The limits are applied before the comparison, so a request for 1000 by 300 while the pane is
    // at 1130 by 320 writes nothing.
    if (nWidth < kMinFloatWidth) nWidth = kMinFloatWidth;
    if (nHeight < kMinFloatHeight) nHeight = kMinFloatHeight;
    if (nWidth != m_nFloatWidth) {
        m_nFloatWidth = nWidth;
        WriteInt(u"IndentInfo", u"FloatWidth", nWidth);
    }
    if (nHeight != m_nFloatHeight) {
        m_nFloatHeight = nHeight;
        WriteInt(u"IndentInfo", u"FloatHeight", nHeight);
    }
}

// Reads the count from the file and refreshes the mirror. nKind indexes the defaults directly, so
// it must be 0 to 2; a view outside 1 to 4 gets the default and leaves the mirror alone.
int CUserUsageHabit::GetViewCount(int nKind, int nView)
{
    const int defaultCount = kDefaultViewCount[nKind];
    if (!InRange(nView, 1, 4)) return defaultCount;
    int count = ReadInt(GetChartSectionName(nKind), KeyWithNumber(u"ViewCount", nView), defaultCount);
    // A stored count outside 1 to 5 is replaced by the default in memory; the file keeps its
    // entry.
    if (!InRange(count, 1, 5)) count = defaultCount;
    m_nViewCount[nKind * 4 + nView] = count;
    return count;
}

void CUserUsageHabit::SetViewCount(int nKind, int nView, int nCount)
{
    if (!InRange(nView, 1, 4) || !InRange(nCount, 1, 5)) return;
    int32_t& stored = m_nViewCount[nKind * 4 + nView];
    // The comparison is with the mirror, which GetViewCount refreshes from the file.
    if (stored == nCount) return;
    stored = nCount;
    WriteInt(GetChartSectionName(nKind), KeyWithNumber(u"ViewCount", nView), nCount);
}

int CUserUsageHabit::GetKLineViewCount(int nView) { return GetViewCount(CHART_KLINE, nView); }
int CUserUsageHabit::GetFenShiViewCount(int nView) { return GetViewCount(CHART_FENSHI, nView); }
int CUserUsageHabit::GetTickViewCount(int nView) { return GetViewCount(CHART_TICK, nView); }
void CUserUsageHabit::SetKLineViewCount(int nView, int nCount) { SetViewCount(CHART_KLINE, nView, nCount); }
void CUserUsageHabit::SetFenShiViewCount(int nView, int nCount) { SetViewCount(CHART_FENSHI, nView, nCount); }
void CUserUsageHabit::SetTickViewCount(int nView, int nCount) { SetViewCount(CHART_TICK, nView, nCount); }

// ---- display modes ------------------------------------------------------

void GetDefaultModeSettings(int& nTheme, int& nChartIndex, int& nColorMode)
{
    // Zeroed first so that the caller has valid modes even without a user folder. The values come
    // from the file, not from the mirrors of CUserUsageHabit.
    nTheme = nChartIndex = nColorMode = 0;
    if (!HasUserFolder()) return;
    nTheme = ReadInt(u"DefaultMode", u"Theme", 0) != 0 ? 1 : 0;
    const int chartMode = ReadInt(u"DefaultMode", u"ChartMode", 1);
    nChartIndex = chartMode == 2 ? 1 : chartMode == 4 ? 2 : 0;
    nColorMode = ReadInt(u"DefaultMode", u"UpDownColorMode", 0) != 0 ? 1 : 0;
}

bool HasStoredChartMode()
{
    if (!HasUserFolder()) return false;
    // 100 is not one of the stored codes, so a missing entry answers false.
    const int chartMode = ReadInt(u"DefaultMode", u"ChartMode", 100);
    return chartMode == 1 || chartMode == 2 || chartMode == 4;
}

bool NeedFirstUseDefaultSetting()
{
    if (!HasUserFolder()) return true;
    // WriteFlag stores only 0 or 1, so 99 can stand for "never answered"; a stored 0 is an answer
    // and passes this test.
    if (ReadInt(u"MZSM", u"NotShowAgain", 99) == 99) return true;
    return ReadText(u"DefaultMode", u"LastTime", u"").IsEmpty();
}

// ---- disclaimer ---------------------------------------------------------

void SetMzsmNotShowAgain(bool bFlag) { WriteFlag(u"MZSM", u"NotShowAgain", bFlag); }

bool GetMzsmNotShowAgain() { return ReadInt(u"MZSM", u"NotShowAgain", 0) != 0; }

// ---- display time zone --------------------------------------------------

int GetTimeZoneGmt()
{
    // The user's own choice wins; the client configuration supplies the zone until one is stored.
    return ReadInt(u"GMT", u"TimeZone", CClientConfig::GetInstance()->GetConfigInt(CFG_GMT_TIMEZONE));
}

void SetTimeZoneGmt(int nHours) { WriteInt(u"GMT", u"TimeZone", nHours); }

// ---- mini mode columns --------------------------------------------------

bool GetMiniGridTitleSettings(bool& bHigh, bool& bLow, bool& bTime, bool& bSaleRate, bool& bBuyRate, bool& bChange)
{
    // On false the six outputs are untouched, so the caller must have set them beforehand. With a
    // folder, a missing entry reads as a hidden column.
    if (!HasUserFolder()) return false;
    bHigh = ReadInt(u"MiniGridTitle", u"HighPrice", 0) != 0;
    bLow = ReadInt(u"MiniGridTitle", u"LowPrice", 0) != 0;
    bTime = ReadInt(u"MiniGridTitle", u"Time", 0) != 0;
    bSaleRate = ReadInt(u"MiniGridTitle", u"SaleRate", 0) != 0;
    bBuyRate = ReadInt(u"MiniGridTitle", u"BuyRate", 0) != 0;
    bChange = ReadInt(u"MiniGridTitle", u"Zhangdie", 0) != 0;
    return true;
}

void SetMiniGridTitleSettings(bool bHigh, bool bLow, bool bTime, bool bSaleRate, bool bBuyRate, bool bChange)
{
    // The last argument keeps these writes from creating the folder.
    WriteFlag(u"MiniGridTitle", u"HighPrice", bHigh, false);
    WriteFlag(u"MiniGridTitle", u"LowPrice", bLow, false);
    WriteFlag(u"MiniGridTitle", u"Time", bTime, false);
    WriteFlag(u"MiniGridTitle", u"SaleRate", bSaleRate, false);
    WriteFlag(u"MiniGridTitle", u"BuyRate", bBuyRate, false);
    WriteFlag(u"MiniGridTitle", u"Zhangdie", bChange, false);
}

// ---- main grid ----------------------------------------------------------

void SetMainGridViewShow(int nKind, bool bShow)
{
    // Any other kind is ignored.
    if (nKind == 0)
        WriteFlag(u"MainGrid", u"ReportViewShow", bShow);
    else if (nKind == 1)
        WriteFlag(u"MainGrid", u"FenbiViewShow", bShow);
}

// ---- chart pages --------------------------------------------------------

CString GetChartSectionName(int nKind)
{
    // An unknown kind gives an empty name, which the indicator functions below use as their test
    // for a valid kind.
    switch (nKind) {
    case CHART_KLINE: return u"klineChart";
    case CHART_FENSHI: return u"fenshiChart";
    case CHART_TICK: return u"tickChart";
    default: return CString();
    }
}

bool HasChartViewCount(int nKind, int nView)
{
    const CString section = GetChartSectionName(nKind);
    if (section.IsEmpty() || !InRange(nView, 1, 4)) return false;
    // The default -1 makes a missing entry answer false, as does a stored 0.
    return ReadInt(section, KeyWithNumber(u"ViewCount", nView), -1) > 0;
}

bool HasMainChartIndicator(int nView)
{
    if (!InRange(nView, 1, 4)) return false;
    // A missing entry or folder hands back the marker name, which GetMainChartIndicator could not
    // tell from an empty text.
    return ReadText(u"klineChart", KeyWithNumber(u"ZhuTuZhiBiao", nView), kNoIndicator) != kNoIndicator;
}

CString GetMainChartIndicator(int nView)
{
    if (!InRange(nView, 1, 4)) return CString();
    return ReadText(u"klineChart", KeyWithNumber(u"ZhuTuZhiBiao", nView), u"");
}

bool HasSubChartIndicator(int nKind, int nView, int nPane)
{
    // View and pane both run from 1 to 4; anything else answers false before the file is read.
    const CString section = GetChartSectionName(nKind);
    if (section.IsEmpty() || !InRange(nView, 1, 4) || !InRange(nPane, 1, 4)) return false;
    return ReadText(section, SubChartKey(nView, nPane), kNoIndicator) != kNoIndicator;
}

CString GetSubChartIndicator(int nKind, int nView, int nPane)
{
    const CString section = GetChartSectionName(nKind);
    if (section.IsEmpty() || !InRange(nView, 1, 4) || !InRange(nPane, 1, 4)) return CString();
    return ReadText(section, SubChartKey(nView, nPane), u"");
}

void SetSubChartIndicator(int nKind, int nView, int nPane, LPCWSTR name)
{
    const CString section = GetChartSectionName(nKind);
    if (section.IsEmpty() || !InRange(nView, 1, 4) || !InRange(nPane, 1, 4)) return;
    WriteText(section, SubChartKey(nView, nPane), name);
}

// ---- per-chart values ---------------------------------------------------

int GetChartFlag(int n, LPCWSTR key, int defaultValue)
{
    if (!InRange(n, 1, 4)) return defaultValue;
    // Default and stored value are both reduced to 0 or 1, so a stored 7 reads as 1. Only a chart
    // number outside 1 to 4 returns the default as given.
    return ReadInt(ChartNumberSection(n), key, defaultValue != 0 ? 1 : 0) != 0 ? 1 : 0;
}

void SetChartFlag(int n, LPCWSTR key, bool bFlag)
{
    // Charts outside 1 to 4 are ignored without a log entry, so no stray "Chart5" section appears.
    if (InRange(n, 1, 4)) WriteFlag(ChartNumberSection(n), key, bFlag);
}

int GetChartValue(int n, LPCWSTR key, int defaultValue)
{
    if (!InRange(n, 1, 4)) return defaultValue;
    // Unlike GetChartFlag, the number is returned unchanged, so the caller must check its range.
    return ReadInt(ChartNumberSection(n), key, defaultValue);
}

void SetChartValue(int n, LPCWSTR key, int value)
{
    if (InRange(n, 1, 4)) WriteInt(ChartNumberSection(n), key, value);
}
