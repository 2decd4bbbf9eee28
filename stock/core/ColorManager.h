// The colour scheme of the two skins (0 black, 1 white): 178 numbered colour
// roles per skin, the skin bitmaps, the current skin and the rise/fall
// colours. Every window that paints reads its colours here at each paint.
//
// GUI thread only; no lock.
#pragma once

#include "win/Gdi.h"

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
    // Writes the green/red pair into roles 162/172 and 163/173 of both skins.
    void SetRiseFallShades(int theme);

    // The colour of a role in the current skin (white outside 0..177).
    COLORREF GetColor(int role) const
    {
        if (role < 0 || role >= kColorRoleCount) return RGB(255, 255, 255);
        return m_nSkin == 1 ? m_crWhite[role] : m_crBlack[role];
    }
    bool IsWhiteSkin() const { return m_nSkin == 1; }
    // The default colour of an indicator's line n (1 to 6) in the current
    // skin; any other n gives the common indicator colour.
    COLORREF GetIndicatorColor(int n) const;

    // Applies a theme as the main frame does: the skin, then the rise/fall shades.
    void ApplyTheme(int theme);
    // Takes the skin from the user's theme preference (CUserUsageHabit).
    void ApplyUserTheme();
    // Takes the skin from the configuration's white-skin flag (CConfig).
    void ApplyConfigSkin();

    // The current skin: 1 white, anything else black. Set directly by the
    // windows that switch the theme.
    int m_nSkin = 0;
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
    CBitmap m_bmpSkinBlack[5];
    CBitmap m_bmpSkinWhite[5];
    CBitmap m_bmpShared[kSkinBitmapKinds]; // kinds 5..22 (13 stays empty)
};
