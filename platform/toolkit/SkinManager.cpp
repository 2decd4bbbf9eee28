/*
 * Holds the system colours of the current skin and replaces them as a whole from one section of a
 * skin file. LoadSkin overlays the values that parse on a local table of defaults and copies it to
 * the members only when at least one was found. The name table and the colour arrays share one
 * order, in which index i stands for id kThemeSysColorFirst + i, so a new colour needs its place
 * in the ids and the names alike. Nothing is repainted here; whoever draws has to ask
 * GetThemeSysColor again.
 */
#include "toolkit/SkinManager.h"
#include "win/AppContext.h"

#include "win/Files.h"
#include "win/PlatformLog.h"
#include "win/Profile.h"

#include <memory>
#include <string>

namespace {

// The system colours by index from TMT_SCROLLBAR, as a skin file names them.
constexpr const char16_t* kNames[kThemeSysColorCount] = {
    u"Scrollbar",  u"Background",          u"ActiveCaption", u"InactiveCaption", u"Menu",
    u"Window",     u"WindowFrame",         u"MenuText",      u"WindowText",      u"CaptionText",
    u"ActiveBorder", u"InactiveBorder",    u"AppWorkspace",  u"Highlight",       u"HighlightText",
    u"BtnFace",    u"BtnShadow",           u"GrayText",      u"BtnText",         u"InactiveCaptionText",
    u"BtnHighlight", u"DkShadow3d",        u"Light3d",       u"InfoText",        u"InfoBk",
    u"ButtonAlternateFace", u"HotTracking", u"GradientActiveCaption", u"GradientInactiveCaption",
    u"MenuHilight", u"MenuBar"};

// "R G B", each 0..255 and nothing else; false for anything other.
bool ParseRgb(const CString& text, COLORREF& out)
{
    // Blanks and tabs may stand before, between and after the numbers. "212  208 200" parses,
    // while "212,208,200" fails at the first comma, where the second number should begin.
    const std::string s = text.ToUtf8();
    int v[3] = {0, 0, 0};
    size_t at = 0;
    for (int k = 0; k < 3; ++k) {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
        if (at >= s.size() || s[at] < '0' || s[at] > '9') return false;
        int n = 0, digits = 0;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
            n = n * 10 + (s[at++] - '0');
            // Stopping at the fourth digit keeps n at 9999 or less, so it cannot overflow. Leading
            // zeros count as digits: 0255 is refused.
            if (++digits > 3) return false;
        }
        if (n > 255) return false;
        v[k] = n;
    }
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
    // A fourth number or any other trailing text refuses the whole value, and out is still
    // untouched.
    if (at != s.size()) return false;
    out = RGB(v[0], v[1], v[2]);
    return true;
}

} // namespace

namespace {
// The context owns the object; the slot only numbers its place there.
constinit CContextSlot<CSkinManager> kSkinManagerSlot;
} // namespace

CSkinManager* CSkinManager::GetInstance()
{
    // The object belongs to the current context, so a pointer kept past CAppContext::End or
    // Restart dangles.
    return kSkinManagerSlot.Get([] { return new CSkinManager(); },
                                [](void* p) { delete static_cast<CSkinManager*>(p); });
}

std::array<COLORREF, kThemeSysColorCount> CSkinManager::DefaultColors()
{
    // The classic light desktop.
    std::array<COLORREF, kThemeSysColorCount> c{};
    // Colours not set below, such as Menu, BtnFace and Scrollbar, keep this grey.
    c.fill(RGB(212, 208, 200));
    // The id becomes an index: TMT_WINDOW is 1606 - 1601 = 5, the place of "Window" in kNames. The
    // array does not check its range, so only TMT_ ids may be passed.
    auto set = [&](int id, COLORREF v) { c[id - kThemeSysColorFirst] = v; };
    set(TMT_BACKGROUND, RGB(58, 110, 165));
    set(TMT_ACTIVECAPTION, RGB(10, 36, 106));
    set(TMT_INACTIVECAPTION, RGB(128, 128, 128));
    set(TMT_WINDOW, RGB(255, 255, 255));
    set(TMT_WINDOWFRAME, RGB(0, 0, 0));
    set(TMT_MENUTEXT, RGB(0, 0, 0));
    set(TMT_WINDOWTEXT, RGB(0, 0, 0));
    set(TMT_CAPTIONTEXT, RGB(255, 255, 255));
    set(TMT_APPWORKSPACE, RGB(128, 128, 128));
    set(TMT_HIGHLIGHT, RGB(10, 36, 106));
    set(TMT_HIGHLIGHTTEXT, RGB(255, 255, 255));
    set(TMT_BTNSHADOW, RGB(128, 128, 128));
    set(TMT_GRAYTEXT, RGB(128, 128, 128));
    set(TMT_BTNTEXT, RGB(0, 0, 0));
    set(TMT_INACTIVECAPTIONTEXT, RGB(212, 208, 200));
    set(TMT_BTNHIGHLIGHT, RGB(255, 255, 255));
    set(TMT_DKSHADOW3D, RGB(64, 64, 64));
    set(TMT_INFOTEXT, RGB(0, 0, 0));
    set(TMT_INFOBK, RGB(255, 255, 225));
    set(TMT_HOTTRACKING, RGB(0, 0, 128));
    set(TMT_MENUHILIGHT, RGB(10, 36, 106));
    return c;
}

CString CSkinManager::GetSysColorName(int id)
{
    // Valid ids run from 1601 to 1631, 31 in all; 1632 is the first one refused at the upper end.
    if (id < kThemeSysColorFirst || id >= kThemeSysColorFirst + kThemeSysColorCount) return CString();
    return CString(kNames[id - kThemeSysColorFirst]);
}

COLORREF CSkinManager::GetThemeSysColor(int id) const
{
    // An unknown id gets the default button face, even when the loaded skin gives that colour
    // another value.
    if (id < kThemeSysColorFirst || id >= kThemeSysColorFirst + kThemeSysColorCount)
        return DefaultColors()[TMT_BTNFACE - kThemeSysColorFirst];
    return m_colors[id - kThemeSysColorFirst];
}

BOOL CSkinManager::LoadSkin(const CString& path, const CString& ini)
{
    if (path.IsEmpty() || ini.IsEmpty() || !FileExists(path)) {
        PlatformLogF(1, u"skin <%s> <%s> not found", path, ini);
        return FALSE;
    }
    // One reading of the file for all its colours (each profile call would
    // read and decode the whole file again).
    const std::unique_ptr<CProfileText> file = CProfileText::OfFile(path.GetString());
    // Starting from the defaults and not from m_colors keeps the previous skin's colours from
    // showing through where the new set has gaps.
    std::array<COLORREF, kThemeSysColorCount> colors = DefaultColors();
    int found = 0;
    for (int i = 0; i < kThemeSysColorCount; ++i) {
        char16_t buf[64] = {};
        file->GetString(ini.GetString(), kNames[i], u"", buf, 64);
        const CString value(buf);
        // A missing key comes back as the empty default passed above; it keeps its default colour
        // and is not logged.
        if (value.IsEmpty()) continue;
        COLORREF c = 0;
        if (!ParseRgb(value, c)) {
            PlatformLogF(1, u"skin <%s>: colour %s has a bad value <%s>", path, CString(kNames[i]), value);
            // A bad value costs only its own colour and does not count as found, so one valid
            // colour elsewhere still makes the load succeed.
            continue;
        }
        colors[i] = c;
        ++found;
    }
    // A missing section and a section without a usable value look the same here: none of the reads
    // counted.
    if (found == 0) {
        PlatformLogF(1, u"skin <%s> has no colours for <%s>", path, ini);
        return FALSE;
    }
    // The members change together after the last check, so colours, path and ini name come from
    // the same load.
    m_colors = colors;
    m_strPath = path;
    m_strIni = ini;
    // Loading the same skin again counts too.
    ++m_nLoads;
    return TRUE;
}
