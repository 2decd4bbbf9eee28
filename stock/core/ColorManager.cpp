#include "core/ColorManager.h"

#include "core/BoardScheme.h"

#include "core/Config.h"
#include "win/AppContext.h"
#include "core/ImageHelpers.h"
#include "core/UserUsageHabit.h"

namespace {

// The context owns the object; the slot only numbers its place there.
constinit CContextSlot<CColorManager> kColorManagerSlot;

constexpr COLORREF kWhite = RGB(255, 255, 255);
// A role without a value in a skin keeps the initial white.
constexpr COLORREF kNone = 0xFFFFFFFFu;

struct RoleColors
{
    int role;
    COLORREF black;
    COLORREF white;
};

constexpr COLORREF Grey(int v) { return RGB(v, v, v); }

// Black: dark greys for backgrounds, light greys and white for text and lines.
// White: white and pale blue-greys for backgrounds, dark greys and black for text.
constexpr COLORREF kPaleBlue = RGB(241, 246, 249);
constexpr COLORREF kLightBlue = RGB(218, 231, 239);
constexpr COLORREF kBlueGrey = RGB(185, 196, 203);
constexpr COLORREF kGoldBlack = RGB(255, 215, 0);
constexpr COLORREF kGoldWhite = RGB(204, 122, 0);
constexpr COLORREF kGreenBlack = RGB(108, 188, 56);
constexpr COLORREF kRedBlack = RGB(255, 102, 85);
// Dark enough for white digits on it and for itself on white (contrast 3.8).
constexpr COLORREF kGreenWhite = RGB(46, 150, 34);
constexpr COLORREF kRedWhite = RGB(215, 50, 50);
// The rise/fall pairs of the boards and panels are a shade darker in the black skin.
constexpr COLORREF kShadeGreenBlack = RGB(58, 153, 32);
constexpr COLORREF kShadeRedBlack = RGB(204, 49, 49);

// Roles 27..38, 45, 113, 114, 143 and 144 have no value in either skin.
constexpr RoleColors kScheme[] = {
    {0, Grey(0), Grey(255)}, // main view background
    {1, Grey(47), kBlueGrey}, // business-view frame
    {2, Grey(30), kPaleBlue}, // business-view title area, side toolbar
    {3, Grey(204), Grey(51)}, // business-view title text (the trade pane's caption among them)
    // A pane's frame, and the active pane's: the skin's own line colours
    // rather than a white line around every pane of the black skin.
    {4, Grey(47), kBlueGrey},
    {5, Grey(80), kBlueGrey},
    {6, Grey(61), kPaleBlue}, // logo bar, title bar, mini mode
    {7, Grey(204), Grey(51)}, // status bar text
    {8, kNone, kLightBlue}, // status bar (white skin only)
    {9, Grey(30), kPaleBlue}, // toolbar background
    {10, Grey(204), Grey(51)}, // toolbar text
    {11, Grey(47), kLightBlue},
    {12, Grey(51), kBlueGrey},
    {13, Grey(221), Grey(51)},
    {14, Grey(153), Grey(102)}, // status bar: the tip and the clock
    {15, Grey(26), Grey(255)},
    {16, Grey(204), Grey(102)},
    {17, Grey(255), Grey(0)},
    {18, Grey(47), kLightBlue},
    {19, Grey(47), kPaleBlue}, // network tip background
    {20, Grey(221), Grey(51)}, // network tip border
    {21, Grey(26), Grey(238)}, // cell mode, tile container
    {22, Grey(30), kPaleBlue}, // trading tiles
    {23, Grey(80), kBlueGrey},
    {24, Grey(221), Grey(51)},
    {25, Grey(153), Grey(102)},
    {26, kGoldBlack, kGoldWhite},
    {39, Grey(47), kLightBlue},
    {40, Grey(204), Grey(51)},
    {41, Grey(255), Grey(0)},
    {42, Grey(51), Grey(255)},
    {43, Grey(221), Grey(51)}, // the tiles' lot box text, on 42
    {44, Grey(30), kPaleBlue}, // page tabs
    {46, Grey(255), Grey(51)}, // page-tab text
    {47, RGB(255, 80, 80), Grey(51)}, // active page-tab text
    {48, Grey(26), Grey(251)}, // dialog and window background
    {49, Grey(47), kLightBlue},
    {50, Grey(30), kPaleBlue}, // chart title bar
    {51, Grey(255), Grey(0)}, // chart texts and axis labels
    {52, Grey(255), Grey(255)}, // chart label text (on the label fill)
    {53, Grey(80), kBlueGrey},
    {54, Grey(47), RGB(187, 198, 204)}, // chart information box border
    {55, Grey(20), RGB(251, 252, 253)}, // chart information box fill
    {56, Grey(204), Grey(102)}, // cursor information box
    {57, Grey(30), Grey(255)},
    {58, Grey(255), Grey(128)}, // chart cross-hair lines
    {59, Grey(47), kLightBlue}, // windowless widgets
    {60, Grey(26), Grey(255)},
    {61, Grey(30), kPaleBlue}, // switch bar background, normal tab
    {62, Grey(80), kBlueGrey},
    {63, Grey(51), Grey(255)}, // selected tab background
    {64, Grey(204), Grey(51)},
    {65, Grey(255), Grey(0)},
    {66, Grey(204), Grey(102)}, // tab text
    {67, RGB(65, 133, 236), RGB(65, 133, 238)}, // chart quote lines
    {68, Grey(47), kLightBlue},
    {69, RGB(123, 203, 71), RGB(67, 157, 36)}, // chart label border
    {70, Grey(255), Grey(26)}, // chart price lines, selection marks
    {71, Grey(204), Grey(102)},
    {72, RGB(30, 144, 255), RGB(30, 144, 255)}, // eight fixed line colours
    {73, RGB(255, 0, 0), RGB(255, 0, 0)},
    {74, RGB(50, 205, 50), RGB(50, 205, 50)},
    {75, RGB(255, 20, 147), RGB(255, 20, 147)},
    {76, RGB(205, 133, 63), RGB(205, 133, 63)},
    {77, RGB(0, 206, 209), RGB(0, 206, 209)},
    {78, RGB(153, 50, 204), RGB(153, 50, 204)},
    {79, RGB(255, 215, 0), RGB(255, 215, 0)},
    {80, kGoldBlack, kGoldWhite},
    {81, Grey(221), Grey(51)}, // network tip text, on 19
    {82, Grey(0), Grey(255)}, // trade-detail lists, price widgets
    {83, Grey(204), Grey(51)},
    {84, Grey(47), kLightBlue},
    {85, RGB(255, 255, 0), RGB(0, 0, 255)},
    {86, Grey(153), Grey(102)}, // labels beside values, on the panels' grounds
    {87, Grey(30), kPaleBlue},
    {88, Grey(221), Grey(51)},
    {89, Grey(221), Grey(51)}, // skinned dialog text
    {90, Grey(47), RGB(221, 227, 230)}, // filled areas, page bar
    {91, Grey(26), Grey(255)}, // active page tab
    {92, Grey(204), Grey(102)},
    {93, Grey(30), kPaleBlue},
    {94, Grey(26), Grey(255)}, // fixed cells of the grids
    {95, Grey(30), kPaleBlue}, // grid header background
    {96, Grey(204), Grey(51)}, // grid header text
    {97, Grey(26), Grey(255)}, // grid cell background
    {98, Grey(214), Grey(51)}, // grid cell text
    {99, Grey(30), RGB(246, 249, 251)},
    {100, Grey(51), kLightBlue}, // selected cell
    {101, Grey(221), Grey(0)},
    {102, kGreenBlack, kGreenWhite},
    {103, kRedBlack, kRedWhite},
    {104, Grey(47), kLightBlue},
    {105, Grey(255), Grey(0)},
    {106, Grey(80), kBlueGrey},
    {107, Grey(26), Grey(251)}, // order ticket and one-click panel
    {108, Grey(221), Grey(51)},
    {109, Grey(153), Grey(102)},
    {110, Grey(47), Grey(255)},
    {111, Grey(80), kBlueGrey},
    {112, Grey(221), Grey(51)}, // system settings' switches' text
    {115, kGreenBlack, kGreenWhite},
    {116, kRedBlack, kRedWhite},
    {117, Grey(30), kPaleBlue},
    {118, Grey(255), Grey(0)},
    {119, Grey(204), Grey(102)},
    {120, kGoldBlack, kGoldWhite},
    {121, Grey(47), kLightBlue},
    {122, Grey(26), Grey(251)}, // stop-loss and take-profit
    {123, Grey(221), Grey(51)},
    {124, Grey(153), Grey(102)},
    {125, Grey(47), Grey(255)},
    {126, Grey(80), kBlueGrey},
    {127, kGreenBlack, kGreenWhite},
    {128, kRedBlack, kRedWhite},
    {129, Grey(51), kPaleBlue},
    {130, kGoldBlack, kGoldWhite},
    {131, Grey(26), Grey(251)}, // close position
    {132, Grey(221), Grey(51)},
    {133, Grey(153), Grey(102)},
    {134, Grey(47), Grey(255)},
    {135, Grey(80), kBlueGrey},
    {136, kGreenBlack, kGreenWhite},
    {137, kRedBlack, kRedWhite},
    {138, Grey(51), kPaleBlue},
    {139, kGoldBlack, kGoldWhite},
    {140, Grey(26), Grey(251)}, // account summary
    {141, Grey(221), Grey(51)},
    {142, Grey(153), Grey(102)},
    {145, RGB(254, 1, 0), RGB(106, 188, 56)},
    {146, RGB(0, 254, 0), RGB(243, 61, 78)},
    {147, Grey(80), kBlueGrey},
    {148, Grey(170), Grey(85)}, // settings tab bars: tab text
    {149, Grey(221), Grey(51)},
    {150, Grey(153), Grey(102)},
    {151, Grey(255), Grey(0)}, // settings tab bars: the chosen tab's text
    {152, Grey(80), kBlueGrey},
    {153, Grey(51), kPaleBlue},
    {154, Grey(255), Grey(0)},
    {155, Grey(204), Grey(102)},
    {156, Grey(30), kPaleBlue},
    {157, Grey(204), Grey(51)}, // trade-detail list
    {158, Grey(30), kPaleBlue}, // trade strip of the chart view
    {159, Grey(221), Grey(51)},
    {160, Grey(80), kBlueGrey},
    {161, Grey(47), kLightBlue},
    {162, kShadeGreenBlack, kGreenWhite}, // second rise/fall pair
    {163, kShadeRedBlack, kRedWhite},
    {164, Grey(47), kLightBlue},
    {165, Grey(204), Grey(102)},
    {166, Grey(80), kBlueGrey}, // borders and lines of skinned dialogs
    {167, Grey(26), Grey(255)}, // positions panel
    {168, Grey(47), kLightBlue}, // default settings dialogs, widget border strip
    {169, Grey(26), Grey(251)},
    {170, Grey(221), Grey(51)},
    {171, Grey(80), kBlueGrey},
    {172, kShadeGreenBlack, kGreenWhite}, // rise/fall: green, red
    {173, kShadeRedBlack, kRedWhite},
    {174, RGB(199, 209, 215), Grey(51)}, // unchanged value
    {175, Grey(221), Grey(51)},
    {176, Grey(47), kLightBlue},
    {177, Grey(153), Grey(102)},
};

// Default colours of indicator lines: the common colour, then lines 1 to 6.
constexpr COLORREF kIndicatorBlack[kIndicatorColorCount + 1] = {
    Grey(160), RGB(255, 255, 255), RGB(255, 255, 0), RGB(255, 0, 255), RGB(0, 255, 0), RGB(0, 176, 240), RGB(255, 128, 0)};
constexpr COLORREF kIndicatorWhite[kIndicatorColorCount + 1] = {
    Grey(96), RGB(26, 26, 26), RGB(176, 120, 0), RGB(200, 0, 200), RGB(0, 150, 0), RGB(0, 112, 192), RGB(230, 90, 0)};

// The quote board in the two skins.
constexpr tagBoardScheme kBoardBlack = {0x1A1A1A, 0x1E1E1E, 0xD6D6D6, 0x343434, 0x424242, 0xCCCCCC, 0xE0E0E0,
                                        0xA0A0A0, 0x00C8C8, 0xFFFF00, 0xD6D6D6, 0xC0C000, 0x505050};
constexpr tagBoardScheme kBoardWhite = {0xFFFFFF, 0xF1EFEB, 0x333333, 0xCBC4B9, 0xEDDCB9, 0x333333, 0x333333,
                                        0x666666, 0x8B6914, 0xCC6600, 0x333333, 0x808000, 0xC8E6FF};

// Bitmap resources of the skin bitmap kinds.
constexpr UINT kBlackSkinIds[5] = {483, 380, 400, 406, 399};
constexpr UINT kWhiteSkinIds[5] = {423, 394, 403, 631, 631};
constexpr UINT kSharedIds[kSkinBitmapKinds] = {0,     0,     0,     0,     0,     53002, 53001, 53000, 53003,
                                               53006, 53005, 53004, 53007,
                                               0, // kind 13: none
                                               53104, 53102, 53103, 53105, 53106, 636,   581,   53108, 582};

// The configuration asks the scheme for its rise/fall colours and roles.
class ConfigColorSource : public IConfigColorSource
{
public:
    COLORREF GetUpColor() const override
    {
        return CColorManager::GetInstance()->GetUpColor(CUserUsageHabit::GetInstance()->GetUpDownColorMode());
    }
    COLORREF GetDownColor() const override
    {
        return CColorManager::GetInstance()->GetDownColor(CUserUsageHabit::GetInstance()->GetUpDownColorMode());
    }
    COLORREF GetRoleColor(int role) const override { return CColorManager::GetInstance()->GetColor(role); }
};

} // namespace

CColorManager* CColorManager::GetInstance()
{
    return kColorManagerSlot.Get(
        [] {
            // The configuration reads colours through a stateless link.
            static ConfigColorSource source;
            CConfig::SetColorSource(&source);
            return new CColorManager();
        },
        [](void* p) { delete static_cast<CColorManager*>(p); });
}

CColorManager::CColorManager() : m_pHabit(CUserUsageHabit::GetInstance()) { LoadDefaults(); }

bool CColorManager::IsWhiteSkin() const { return m_pHabit->IsWhiteTheme(); }

CColorManager::~CColorManager()
{
    for (auto& b : m_bmpSkinBlack) b.DeleteObject();
    for (auto& b : m_bmpSkinWhite) b.DeleteObject();
    for (auto& b : m_bmpShared) b.DeleteObject();
}

void CColorManager::LoadDefaults()
{
    for (int i = 0; i < kColorRoleCount; ++i) m_crBlack[i] = m_crWhite[i] = kWhite;
    for (int i = 0; i <= kIndicatorColorCount; ++i) {
        m_crIndicatorBlack[i] = kIndicatorBlack[i];
        m_crIndicatorWhite[i] = kIndicatorWhite[i];
    }
    for (const RoleColors& c : kScheme) {
        if (c.black != kNone) m_crBlack[c.role] = c.black;
        if (c.white != kNone) m_crWhite[c.role] = c.white;
    }
    // A missing resource leaves that bitmap empty.
    for (int k = 0; k < 5; ++k) {
        LoadBitmapResource(m_bmpSkinBlack[k], kBlackSkinIds[k]);
        LoadBitmapResource(m_bmpSkinWhite[k], kWhiteSkinIds[k]);
    }
    for (unsigned k = 5; k < kSkinBitmapKinds; ++k)
        if (kSharedIds[k]) LoadBitmapResource(m_bmpShared[k], kSharedIds[k]);
}

CBitmap* CColorManager::GetSkinBitmap(unsigned kind)
{
    if (kind >= kSkinBitmapKinds || kind == 13) return nullptr;
    if (kind < 5) return IsWhiteSkin() ? &m_bmpSkinWhite[kind] : &m_bmpSkinBlack[kind];
    return &m_bmpShared[kind];
}

COLORREF CColorManager::GetIndicatorColor(int n) const
{
    const COLORREF* table = IsWhiteSkin() ? m_crIndicatorWhite : m_crIndicatorBlack;
    return table[n >= 1 && n <= kIndicatorColorCount ? n : 0];
}

COLORREF CColorManager::GetUpColor(int mode) const { return GetColor(mode != 0 ? 173 : 172); }
COLORREF CColorManager::GetDownColor(int mode) const { return GetColor(mode != 0 ? 172 : 173); }

const tagBoardScheme& GetBoardScheme()
{
    return CColorManager::GetInstance()->IsWhiteSkin() ? kBoardWhite : kBoardBlack;
}

