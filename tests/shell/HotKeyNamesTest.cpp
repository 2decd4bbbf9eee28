// The hot-key settings name each key by what it does: a menu item that shows
// a key of the user's table has the name the settings give that key, in each
// language.
#include "core/Config.h"
#include "core/HotKeys.h"
#include "core/LangPublic.h"
#include "shell/AppHotKeys.h"
#include "support/TestSupport.h"
#include "toolkit/MenuItems.h"

#include <gtest/gtest.h>

namespace {

// Every item of the menu and its popups that runs a command.
void CollectCommands(const MenuItems& items, std::vector<const tagMenuItem*>& out)
{
    for (const tagMenuItem& item : items) {
        if (!item.subItems.empty())
            CollectCommands(item.subItems, out);
        else if (item.nId != 0)
            out.push_back(&item);
    }
}

} // namespace

TEST(HotKeyNames, AMenuItemShowingAKeyHasTheNameTheSettingsGiveTheKey)
{
    testsupport::TempAppFolder app;
    CLangPublic::GetInstance()->Init();
    // The main menu of each language: simplified, traditional, English.
    const UINT mainMenus[3] = {129, 1426, 1427};
    CConfig* cfg = CConfig::GetInstance();
    int shown = 0;
    for (int lang = 0; lang < 3; ++lang) {
        SCOPED_TRACE("language " + std::to_string(lang));
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(lang) || g_nLanguage == lang);
        cfg->LoadHotKeys();
        cfg->LoadLanguageNames();
        const std::unique_ptr<CMenu> menu = LoadLangMenu(mainMenus[lang]);
        ASSERT_TRUE(menu);
        const MenuItems items = MenuItemsFromMenu(*menu);
        std::vector<const tagMenuItem*> commands;
        CollectCommands(items, commands);
        std::vector<tagHotKeyItem*> table;
        cfg->GetHotKeyList(table);
        for (const tagMenuItem* item : commands) {
            CString key = MenuKeyText(item->nId);
            if (key.IsEmpty()) continue;
            key.MakeUpper();
            for (const tagHotKeyItem* hk : table) {
                if (GetHotKeyText(hk->szKey, 40) != key) continue;
                CString name = item->strText;
                if (const int tab = name.Find(u'\t'); tab >= 0) name = name.Left(tab);
                EXPECT_EQ(GetHotKeyText(hk->szName, 20).ToUtf8(), name.ToUtf8()) << "the key " << key.ToUtf8();
                ++shown;
            }
        }
    }
    CLangPublic::GetInstance()->SetLanguage(0);
    // The chart menu's time-sharing and tick charts, the settings, the
    // indicator manager, the positions, full screen, a new order, closing a
    // pane and the next page show their keys in every language.
    EXPECT_GE(shown, 3 * 8);
}
