// The colour scheme of the two skins (0 black, 1 white): 178 numbered colour
// roles per skin, the skin bitmaps and the rise/fall colours. The skin in use
// is the user's theme, asked of its owner (CUserUsageHabit) at every call, so
// a theme changed anywhere is the one every window paints in next. Every
// window that paints reads its colours here at each paint.
//
// GUI thread only; no lock.
#pragma once

#include "win/Gdi.h"

class CUserUsageHabit;

constexpr int kColorRoleCount = 178;
constexpr unsigned kSkinBitmapKinds = 23;
// Indicator lines 1 to 6 have colours of their own; further lines share one.
constexpr int kIndicatorColorCount = 6;

class CColorManager
{
public:
    // Get-or-create; never deleted. On creation it also becomes the
    // configuration's colour source (rise/fall colours and roles).
    static CColorManager* GetInstance();
    virtual ~CColorManager();
    CColorManager(const CColorManager&) = delete;
    CColorManager& operator=(const CColorManager&) = delete;

    // The bitmap of that kind in the current skin (kinds 0 to 4 have a white
    // variant); null for kind 13 and for 23 and above.
    CBitmap* GetSkinBitmap(unsigned kind);
    // Role 173 (red) when the rise/fall colour mode is non-zero, else 172 (green).
    COLORREF GetUpColor(int mode) const;
    // The other one of the pair.
    COLORREF GetDownColor(int mode) const;

    // The colour of a role in the current skin (white outside 0..177).
    COLORREF GetColor(int role) const
    {
        if (role < 0 || role >= kColorRoleCount) return RGB(255, 255, 255);
        return IsWhiteSkin() ? m_crWhite[role] : m_crBlack[role];
    }
    bool IsWhiteSkin() const;
    // The default colour of an indicator's line n (1 to 6) in the current
    // skin; any other n gives the common indicator colour.
    COLORREF GetIndicatorColor(int n) const;

    // The scheme, by role; read directly by the painting code.
    COLORREF m_crBlack[kColorRoleCount];
    COLORREF m_crWhite[kColorRoleCount];
    // Indicator line colours by skin: [0] the common colour, [1..6] lines 1 to 6.
    COLORREF m_crIndicatorBlack[kIndicatorColorCount + 1];
    COLORREF m_crIndicatorWhite[kIndicatorColorCount + 1];

protected:
    CColorManager();
    void LoadDefaults();

private:
    // The owner of the theme; lives as long as this object (same context).
    const CUserUsageHabit* m_pHabit;
    CBitmap m_bmpSkinBlack[5];
    CBitmap m_bmpSkinWhite[5];
    CBitmap m_bmpShared[kSkinBitmapKinds]; // kinds 5..22 (13 stays empty)
};
