// The frame toolkit's skin manager: which skin file (and which colour set of
// it, named by an ini name) the frames, bars and menus are drawn with, and the
// system colours that skin gives.
//
// A skin file is a text file in ini form, one section per colour set, named
// after the set's ini name ("[NormalBlack2.ini]"). Its keys are the names of
// the system colours ("Menu", "MenuText", "Highlight", "BtnFace", ...), each
// value three decimal numbers 0..255 for red, green and blue. A colour the set
// does not give keeps the toolkit's default. A skin that cannot be loaded (no
// file, no section of that name, no valid colour in it) leaves the previous
// one in place.
//
// GUI thread only.
#pragma once

#include "win/CString.h"
#include "win/Gdi.h"

#include <array>

// Theme colour ids: 1601 plus the system colour's index.
constexpr int TMT_SCROLLBAR = 1601, TMT_BACKGROUND = 1602, TMT_ACTIVECAPTION = 1603, TMT_INACTIVECAPTION = 1604,
              TMT_MENU = 1605, TMT_WINDOW = 1606, TMT_WINDOWFRAME = 1607, TMT_MENUTEXT = 1608,
              TMT_WINDOWTEXT = 1609, TMT_CAPTIONTEXT = 1610, TMT_ACTIVEBORDER = 1611, TMT_INACTIVEBORDER = 1612,
              TMT_APPWORKSPACE = 1613, TMT_HIGHLIGHT = 1614, TMT_HIGHLIGHTTEXT = 1615, TMT_BTNFACE = 1616,
              TMT_BTNSHADOW = 1617, TMT_GRAYTEXT = 1618, TMT_BTNTEXT = 1619, TMT_INACTIVECAPTIONTEXT = 1620,
              TMT_BTNHIGHLIGHT = 1621, TMT_DKSHADOW3D = 1622, TMT_LIGHT3D = 1623, TMT_INFOTEXT = 1624,
              TMT_INFOBK = 1625, TMT_BUTTONALTERNATEFACE = 1626, TMT_HOTTRACKING = 1627,
              TMT_GRADIENTACTIVECAPTION = 1628, TMT_GRADIENTINACTIVECAPTION = 1629, TMT_MENUHILIGHT = 1630,
              TMT_MENUBAR = 1631;
constexpr int kThemeSysColorFirst = TMT_SCROLLBAR;
constexpr int kThemeSysColorCount = TMT_MENUBAR - TMT_SCROLLBAR + 1;

class CSkinManager
{
public:
    // One skin manager for the program, in its application context.
    static CSkinManager* GetInstance();
    // True when the file held the colour set named by ini and it became the
    // current skin.
    BOOL LoadSkin(const CString& path, const CString& ini);
    CString GetSkinPath() const { return m_strPath; }
    CString GetSkinIni() const { return m_strIni; }
    int GetLoadCount() const { return m_nLoads; }
    // A system colour of the current skin (TMT_SCROLLBAR .. TMT_MENUBAR); the
    // toolkit's default for any other id or before a skin was loaded.
    COLORREF GetThemeSysColor(int id) const;
    // The name of a system colour as a skin file writes it (empty outside the ids).
    static CString GetSysColorName(int id);

private:
    CString m_strPath;
    CString m_strIni;
    int m_nLoads = 0;
    std::array<COLORREF, kThemeSysColorCount> m_colors = DefaultColors();
    static std::array<COLORREF, kThemeSysColorCount> DefaultColors();
};
