// The toolkit's skin manager reads a skin file's colour set and hands its
// system colours out; a skin that cannot be used keeps the one before, and the
// program's own skin files all load.
#include "support/TestSupport.h"
#include "toolkit/SkinManager.h"
#include "win/AppFolder.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

CString Path(const TempDir& dir, const char* name) { return CString(dir.path() + "/" + name); }

} // namespace

TEST(SkinManager, AColourSetOfTheFileBecomesTheSkinAndABadOneKeepsIt)
{
    TempDir dir;
    WriteFile(dir.path() + "/good.cjstyles", "; two sets\n[Dark.ini]\nMenu=10 20 30\nMenuText = 200 210 220\n"
                                             "Highlight=300 1 1\n[Light.ini]\nMenu=250 250 250\n");
    WriteFile(dir.path() + "/bad.cjstyles", "[Dark.ini]\nMenu=10 20\nMenuText=1 2 3 4\nBtnFace=red\n");
    CSkinManager skins;
    const COLORREF defaultHighlight = skins.GetThemeSysColor(TMT_HIGHLIGHT);

    ASSERT_TRUE(skins.LoadSkin(Path(dir, "good.cjstyles"), u"Dark.ini"));
    EXPECT_EQ(skins.GetThemeSysColor(TMT_MENU), RGB(10, 20, 30));
    EXPECT_EQ(skins.GetThemeSysColor(TMT_MENUTEXT), RGB(200, 210, 220));
    // A value out of range is not a colour: the default stays.
    EXPECT_EQ(skins.GetThemeSysColor(TMT_HIGHLIGHT), defaultHighlight);
    EXPECT_EQ(skins.GetLoadCount(), 1);

    // No such file, no such set, nothing usable in the set: the dark skin stays.
    struct Case
    {
        const char* file;
        const char16_t* ini;
    };
    for (const Case& c : {Case{"none.cjstyles", u"Dark.ini"}, Case{"good.cjstyles", u"Other.ini"},
                          Case{"good.cjstyles", u""}, Case{"bad.cjstyles", u"Dark.ini"}}) {
        EXPECT_FALSE(skins.LoadSkin(Path(dir, c.file), c.ini)) << c.file;
        EXPECT_EQ(skins.GetThemeSysColor(TMT_MENU), RGB(10, 20, 30)) << c.file;
        EXPECT_EQ(skins.GetSkinIni(), CString(u"Dark.ini"));
    }

    // Another set of the same file: colours it does not name fall back.
    ASSERT_TRUE(skins.LoadSkin(Path(dir, "good.cjstyles"), u"Light.ini"));
    EXPECT_EQ(skins.GetThemeSysColor(TMT_MENU), RGB(250, 250, 250));
    EXPECT_NE(skins.GetThemeSysColor(TMT_MENUTEXT), RGB(200, 210, 220));
    EXPECT_EQ(skins.GetThemeSysColor(12345), skins.GetThemeSysColor(TMT_BTNFACE));
}

TEST(SkinManager, EverySkinTheProgramOffersLoads)
{
    TempAppFolder app;
    const std::pair<const char16_t*, const char16_t*> skins[] = {
        {u"DeepBeaut.cjstyles", u"Normalorange.ini"}, {u"LiveXP.cjstyles", u"NormalDefault.ini"},
        {u"DzVista.cjstyles", u"NormalDzVista.ini"},  {u"Aquanox.cjstyles", u"NormalShallow.ini"},
        {u"Vista.cjstyles", u"NormalBlack2.ini"},     {u"market_Pink.cjstyles", u"NormalBlue.ini"},
        {u"market_green.cjstyles", u"NormalBlue.ini"},
    };
    CSkinManager manager;
    COLORREF previous = CLR_INVALID;
    for (const auto& [file, ini] : skins) {
        EXPECT_TRUE(manager.LoadSkin(GetAppFolder() + u"toolkit/styles/" + file, ini)) << CString(file).ToUtf8();
        // Each one looks different from the one before.
        EXPECT_NE(manager.GetThemeSysColor(TMT_MENU), previous) << CString(file).ToUtf8();
        previous = manager.GetThemeSysColor(TMT_MENU);
    }
}
