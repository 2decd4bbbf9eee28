// The default-settings page, the system settings and the hot-key table
// editing: what each offers at open, and that confirming stores the choices
// while cancelling leaves everything as it was.
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/ServerLists.h"
#include "core/UserUsageHabit.h"
#include "shell/DlgDefaultSetting.h"
#include "shell/DlgHotKey.h"
#include "shell/DlgSysSetting.h"
#include "shell/HotKeyEdit.h"
#include "shell/MessageBoxes.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <cstring>

namespace {

// A logged-in user "alice" in a temporary program folder, with the
// preferences' mirrors back at their start values.
class SettingsTest : public ::testing::Test
{
protected:
    // GoogleTest builds a fresh fixture for each test, so m_home exists before this runs. The
    // mirrors belong to a singleton that outlives the test; without the reset a theme stored by
    // one test would be the next one's start value.
    void SetUp() override
    {
        CUserUsageHabit::GetInstance()->ResetMirrors();
        ASSERT_TRUE(CConfig::GetInstance()->SetCurrentUser(u"alice", u"", 0));
    }
    // Clears the user name in the shared configuration object, so that tests without this fixture
    // do not run with "alice" still set.
    void TearDown() override { CConfig::GetInstance()->m_strUserName.Empty(); }
    // The path must name the same user as SetUp. Call it before creating the page, whose boxes are
    // already preselected when Create returns.
    void WriteSettings(const std::string& text) { testsupport::WriteFile(m_home.file("UserData/alice/setting.ini"), text); }
    std::string Settings() const { return testsupport::ReadFile(m_home.file("UserData/alice/setting.ini")); }
    // Gathers the seven flags in m_box order, which the expected vectors below must follow.
    // Comparing whole vectors also catches a second box left checked in a group.
    static std::vector<int> Checked(CDlgDefaultSetting& page)
    {
        std::vector<int> out;
        for (const CPngCheckBox& b : page.m_box) out.push_back(b.m_bChecked);
        return out;
    }
    // The point is in the control's own client coordinates, just inside its corner. The messages
    // are sent, not posted, yet the effect on the other boxes may come later, so callers poll with
    // WaitUntil before reading the state.
    static void Click(CWnd& w)
    {
        w.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        w.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    }
    testsupport::TempAppFolder m_home;
    shelltest::AnsweredBoxes m_boxes;
};

// Keys absent from the file give black, one chart and red falls. With only ChartMode=2 stored, the
// result is {0, 1, 0, 1, 0, 0, 1}. A ChartMode of 3 has no box and falls back to one chart.
TEST_F(SettingsTest, DefaultPagePreselectsFromTheStoredModes)
{
    struct Case
    {
        std::string file; // empty: no setting.ini
        std::vector<int> checked; // white, black, 1, 2, 4 charts, red rises, red falls
    } cases[] = {
        {"", {0, 1, 1, 0, 0, 0, 1}},
        {"[DefaultMode]\r\nTheme=1\r\nChartMode=4\r\nUpDownColorMode=1\r\n", {1, 0, 0, 0, 1, 1, 0}},
        {"[DefaultMode]\r\nChartMode=2\r\n", {0, 1, 0, 1, 0, 0, 1}},
        {"[DefaultMode]\r\nChartMode=3\r\n", {0, 1, 1, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        // The case without a file has to come first: a file written for one case stays until the
        // next case overwrites it.
        if (!c.file.empty()) WriteSettings(c.file);
        CDlgDefaultSetting page;
        ASSERT_TRUE(page.Create(IDD_DEFAULT_SETTING_PAGE, nullptr));
        EXPECT_EQ(Checked(page), c.checked) << c.file;
        // The page was created without m_bPopup, so it offers no confirm button of its own.
        EXPECT_FALSE(page.m_btnConfirm.IsWindowVisible());
    }
}

// Starts from the defaults {0, 1, 1, 0, 0, 0, 1}. The clicks move the mark within each group: four
// charts clears one chart, white clears black and red rises clears red falls, giving {1, 0, 0, 0,
// 1, 1, 0}.
TEST_F(SettingsTest, BoxesActAsRadioGroupsAndApplyStoresTheChoices)
{
    CDlgDefaultSettingFirst dlg;
    // Set before Create, since the confirm button is expected to be visible as soon as the window
    // exists.
    dlg.m_bPopup = 1;
    ASSERT_TRUE(dlg.Create(IDD_DEFAULT_SETTING_FIRST, nullptr));
    EXPECT_TRUE(dlg.m_btnConfirm.IsWindowVisible());
    Click(*dlg.Box(IDC_DS_CHART4));
    Click(*dlg.Box(IDC_DS_WHITE));
    Click(*dlg.Box(IDC_DS_RED_UP));
    Click(*dlg.Box(IDC_DS_RED_UP)); // a checked box stays checked
    ASSERT_TRUE(testsupport::WaitUntil([&] { return dlg.Box(IDC_DS_RED_UP)->m_bChecked == 1; }));
    // Waits for all three groups to settle; applying earlier could store a half-changed choice.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Checked(dlg) == std::vector<int>{1, 0, 0, 0, 1, 1, 0}; }));
    // Enter and Esc neither apply nor close.
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(dlg.IsWindowVisible());
    // White is checked by now but the stored theme is still black: the choices stay in the boxes
    // until the confirm button is clicked.
    EXPECT_EQ(CUserUsageHabit::GetInstance()->GetTheme(), 0);

    Click(dlg.m_btnConfirm);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !dlg.IsWindowVisible(); }));
    EXPECT_EQ(dlg.GetModalResult(), IDOK);
    // Confirming has to reach three places: the preference mirror, the colour manager's current
    // skin and the user's setting.ini.
    EXPECT_EQ(CUserUsageHabit::GetInstance()->GetTheme(), 1);
    EXPECT_TRUE(CColorManager::GetInstance()->IsWhiteSkin());
    const std::string ini = Settings();
    EXPECT_NE(ini.find("Theme=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("ChartMode=4"), std::string::npos) << ini;
    EXPECT_NE(ini.find("UpDownColorMode=1"), std::string::npos) << ini;
}

// The pop-up's footer note is read whole in each language: its pieces lie
// in the footer, apart from one another and clear of the confirm button;
// the English note ran under the button.
TEST_F(SettingsTest, ThePopUpsNoteStaysClearOfItsButtonInEachLanguage)
{
    // The language is shared by the whole program. The loop ends with 0, and the call after it
    // sets 0 again, so later tests start from that language.
    for (int language : {2, 1, 0}) {
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(language));
        CDlgDefaultSettingFirst dlg;
        dlg.m_bPopup = 1;
        ASSERT_TRUE(dlg.Create(IDD_DEFAULT_SETTING_FIRST, nullptr));
        CRect content;
        dlg.GetClientRect(&content);
        content.DeflateRect(2, 2);
        CClientDC dc(&dlg);
        // LayoutNote works with the device context it is given, so the dialog's font must be
        // selected for the text to be measured as it is drawn. The old font goes back in before
        // the context is destroyed.
        CFont* old = dc.SelectObject(&dlg.m_font);
        CString pieces[3];
        CRect places[3];
        dlg.LayoutNote(dc, content, pieces, places);
        if (old) dc.SelectObject(old);
        // The footer is the strip from 32 pixels above the content's bottom to 1 above it, so it
        // is 31 pixels high.
        const CRect footer(content.left, content.bottom - 32, content.right, content.bottom - 1);
        for (int i = 0; i < 3; ++i) {
            const std::string what = std::to_string(language) + " " + pieces[i].ToUtf8();
            EXPECT_FALSE(pieces[i].IsEmpty()) << what;
            CRect inter;
            // Entries 0 to 6 of m_rcControls are the choice boxes; entry 7 is the confirm button.
            EXPECT_FALSE(inter.IntersectRect(places[i], dlg.m_rcControls[7])) << what;
            EXPECT_TRUE(places[i].top >= footer.top && places[i].bottom <= footer.bottom) << what;
            // An empty rectangle intersects nothing and would pass the overlap checks, so a
            // minimum height is required too.
            EXPECT_GE(places[i].Height(), 12) << what;
            // With j below i, each pair is compared once: 1 with 0, then 2 with 0 and 1.
            for (int j = 0; j < i; ++j) EXPECT_FALSE(inter.IntersectRect(places[i], places[j])) << what;
        }
    }
    CLangPublic::GetInstance()->SetLanguage(0);
}

// Samples one pixel from each painted area, at points chosen to miss the boxes and the note's
// text. Moving the layout means choosing these points again.
TEST_F(SettingsTest, ThePopUpPaintsItsFrameBandsAndFooter)
{
    CDlgDefaultSettingFirst dlg;
    dlg.m_bPopup = 1;
    ASSERT_TRUE(dlg.Create(IDD_DEFAULT_SETTING_FIRST, nullptr));
    CColorManager* cm = CColorManager::GetInstance();
    // The conversion makes every pixel opaque, so that it can equal a qRgb value, whose alpha is
    // 255.
    const QImage img = dlg.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The fixed sample points below hold only for this width.
    ASSERT_EQ(img.width(), 400);
    // COLORREF keeps red in its lowest byte while QRgb keeps blue there, so the raw numbers cannot
    // be compared: RGB(1, 2, 3) is 0x030201, but qRgb(1, 2, 3) is 0xff010203.
    auto rgb = [](COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); };
    EXPECT_EQ(img.pixel(0, 120), qRgb(187, 198, 204)); // the frame
    EXPECT_EQ(img.pixel(6, 105), rgb(cm->GetColor(168))); // upper band, beside the skin boxes
    EXPECT_EQ(img.pixel(6, 120), rgb(cm->GetColor(169))); // lower band, above the layout boxes
    EXPECT_EQ(img.pixel(200, 208), rgb(cm->GetColor(170))); // the footer, above its note
}

// Start with the desktop, as a test double of the desktop entry.
bool g_sdEntry = false;
// Counts calls to SdDisable, not entries removed, so a call made with no entry present still
// shows.
int g_sdDisabled = 0;
bool SdIsEnabled() { return g_sdEntry; }
bool SdEnable()
{
    g_sdEntry = true;
    return true;
}
void SdDisable()
{
    g_sdEntry = false;
    ++g_sdDisabled;
}

// Adds the desktop entry's double to the logged-in user, so that the auto-start switch can be
// tested without touching the real desktop.
class SysSettingTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        // The base part runs first here and last in TearDown. The double's state is global and
        // must be put back for each test.
        SettingsTest::SetUp();
        g_sdEntry = false;
        g_sdDisabled = 0;
        tagAutoStartService s;
        s.IsEnabled = &SdIsEnabled;
        s.Enable = &SdEnable;
        s.Disable = &SdDisable;
        SetAutoStartService(s);
    }
    void TearDown() override
    {
        // An empty service means that there is no desktop service, so no later test calls into
        // this double.
        SetAutoStartService(tagAutoStartService{});
        SettingsTest::TearDown();
    }
    // Opens the dialog, checks both switches and picks the white skin, then
    // ends it with that button; the dialog's result (-1: it did not open).
    static INT_PTR CheckAllAndEnd(UINT message, WPARAM button)
    {
        CDlgSysSetting dlg;
        if (!dlg.Create(IDD_SYS_SETTING, nullptr)) return -1;
        // The flags are set directly, without clicks, because the confirm handler reads them as
        // they stand.
        dlg.m_chkAutoStart.m_bChecked = 1;
        dlg.m_chkTray.m_bChecked = 1;
        // Sends the page the box's own message with its id, which selects white and clears black
        // as a click would.
        dlg.m_page.SendMessage(WM_DS_BOX_FIRST, IDC_DS_WHITE, 0);
        dlg.SendMessage(message, button, 0);
        // The result is read while the dialog still exists; it is destroyed on return.
        return dlg.GetModalResult();
    }
};

// As the first tab of the system settings, in either skin, the page paints
// every pixel of its ground in one of its two band colours.
TEST_F(SysSettingTest, ThePageInTheSettingsPaintsAllItsGround)
{
    CColorManager* cm = CColorManager::GetInstance();
    // The theme is changed in a shared object, so the old value is kept and put back after the
    // loop.
    const int themeBefore = CUserUsageHabit::GetInstance()->GetTheme();
    for (int theme : {0, 1}) {
        CUserUsageHabit::GetInstance()->SetTheme(theme);
        CDlgSysSetting dlg;
        ASSERT_TRUE(dlg.Create(IDD_SYS_SETTING, nullptr));
        CDlgDefaultSetting& page = dlg.m_page;
        const QImage img = page.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Guards against an empty or cut-off picture, for which the pixel loop would find nothing
        // wrong.
        ASSERT_GT(img.height(), 120);
        auto rgb = [](COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); };
        // Read inside the loop, after SetTheme, because the colour behind an index depends on the
        // skin.
        const QRgb upper = rgb(cm->GetColor(168)), lower = rgb(cm->GetColor(169));
        int unpainted = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                bool onBox = false;
                // The seven choice boxes paint their own pixels, so points inside their rectangles
                // are left out.
                for (int i = 0; i < 7; ++i) onBox = onBox || page.m_rcControls[i].PtInRect(CPoint(x, y));
                const QRgb px = img.pixel(x, y);
                // Counted rather than checked one by one, so that a bare area gives one failure
                // and not thousands.
                if (!onBox && px != upper && px != lower) ++unpainted;
            }
        EXPECT_EQ(unpainted, 0) << "skin " << theme << ": pixels of the page's ground not painted";
        dlg.DestroyWindow();
    }
    CUserUsageHabit::GetInstance()->SetTheme(themeBefore);
}

// The desktop entry decides over the stored auto-run key. Here the key says 1 and the double
// reports no entry, so opening the dialog sets the key to 0 and leaves the box unchecked. The tray
// switch has no such counterpart and shows its stored 1.
TEST_F(SysSettingTest, OpensOnThePageAndTheIniFollowsTheDesktopEntry)
{
    SetAutoRun(1); // says on, but no entry exists
    SetHideToTray(1);
    CDlgSysSetting dlg;
    ASSERT_TRUE(dlg.Create(IDD_SYS_SETTING, nullptr));
    EXPECT_FALSE(GetAutoRun()); // corrected at once
    EXPECT_EQ(dlg.m_chkAutoStart.m_bChecked, 0);
    EXPECT_EQ(dlg.m_chkTray.m_bChecked, 1);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return dlg.m_page.IsWindowVisible(); }));
    EXPECT_EQ(dlg.m_tabBar.GetCurSel(), 0);
    EXPECT_FALSE(dlg.m_chkAutoStart.IsWindowVisible());
    // The idle-lock box is hidden on both tabs, as the second check below confirms.
    EXPECT_FALSE(dlg.m_chkIdleLock.IsWindowVisible());
    // The general tab shows the two switches and hides the page.
    dlg.m_tabBar.SetCurSel(1);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return dlg.m_chkAutoStart.IsWindowVisible(); }));
    EXPECT_TRUE(dlg.m_chkTray.IsWindowVisible());
    EXPECT_FALSE(dlg.m_page.IsWindowVisible());
    EXPECT_FALSE(dlg.m_chkIdleLock.IsWindowVisible());
}

// Built on SettingsTest so that no double is installed. With nothing to ask about an entry, the
// stored key is neither corrected nor doubted.
TEST_F(SettingsTest, WithoutTheDesktopServiceTheAutoRunKeyIsShownAsItStands)
{
    SetAutoStartService(tagAutoStartService{});
    SetAutoRun(1);
    CDlgSysSetting dlg;
    ASSERT_TRUE(dlg.Create(IDD_SYS_SETTING, nullptr));
    EXPECT_TRUE(GetAutoRun());
    EXPECT_EQ(dlg.m_chkAutoStart.m_bChecked, 1);
}

TEST_F(SysSettingTest, CancelStoresNothingAndConfirmAppliesBothTabs)
{
    SetHideToTray(0);
    // Both runs make the same choices and differ only in the button, so whatever changes after the
    // second one is due to confirming.
    EXPECT_EQ(CheckAllAndEnd(WM_SYS_CANCEL, IDCANCEL), IDCANCEL);
    EXPECT_FALSE(g_sdEntry);
    EXPECT_FALSE(GetAutoRun());
    EXPECT_FALSE(GetHideToTray());
    EXPECT_EQ(CUserUsageHabit::GetInstance()->GetTheme(), 0);
    EXPECT_EQ(Settings().find("Theme"), std::string::npos);

    EXPECT_EQ(CheckAllAndEnd(WM_SYS_CONFIRM, IDOK), IDOK);
    EXPECT_TRUE(g_sdEntry);
    EXPECT_TRUE(GetAutoRun());
    EXPECT_TRUE(GetHideToTray());
    EXPECT_EQ(CUserUsageHabit::GetInstance()->GetTheme(), 1);

    // Unchecked, the entry is removed whether or not it exists.
    for (int round = 0; round < 2; ++round) {
        CDlgSysSetting dlg;
        ASSERT_TRUE(dlg.Create(IDD_SYS_SETTING, nullptr));
        // Round 0 finds the entry made by the confirm above; round 1 finds it gone, because round
        // 0 removed it.
        EXPECT_EQ(dlg.m_chkAutoStart.m_bChecked, round == 0 ? 1 : 0);
        dlg.m_chkAutoStart.m_bChecked = 0;
        dlg.SendMessage(WM_SYS_CONFIRM, IDOK, 0);
    }
    // One call per round: the second confirm calls Disable although the entry no longer exists.
    EXPECT_EQ(g_sdDisabled, 2);
    EXPECT_FALSE(GetAutoRun());
}

// The text is both input and output: an accepted one is rewritten in normal form, so " ctrl + a "
// becomes "CTRL+A". Blank text is accepted and means no key. A single character pairs with ENTER,
// but CTRL with ENTER or SHIFT with ESC is refused, as are F0 and F13.
TEST(HotKeyEdit, KeyTextsAreCheckedAndNormalised)
{
    struct Case
    {
        const char16_t* typed;
        bool accepted;
        const char16_t* normal;
    } cases[] = {
        {u"alt+3", true, u"ALT+3"},     {u" ctrl + a ", true, u"CTRL+A"}, {u"  f5 ", true, u"F5"},
        {u"shift+f12", true, u"SHIFT+F12"}, {u"d+enter", true, u"D+ENTER"}, {u"esc", true, u"ESC"},
        {u"home", true, u"HOME"},       {u"End", true, u"END"},           {u"", true, u""},
        {u"   ", true, u""},            {u"CTRL+ENTER", false, nullptr},  {u"SHIFT+ESC", false, nullptr},
        {u"ALT+F13", false, nullptr},   {u"F0", false, nullptr},          {u"A", false, nullptr},
        {u"CTRL+", false, nullptr},     {u"+ENTER", false, nullptr},      {u"AB+ENTER", false, nullptr},
        {u"F10", true, u"F10"},
    };
    for (const Case& c : cases) {
        CString text = c.typed;
        EXPECT_EQ(CHotKeyEdit::ValidateHotKeyText(text), c.accepted) << CString(c.typed).ToUtf8();
        // A refused text must come back exactly as typed, hence the comparison with the input when
        // there is no normal form.
        EXPECT_EQ(text, CString(c.accepted ? c.normal : c.typed)) << CString(c.typed).ToUtf8();
    }
}

// The editor works on its own copies of the keys in m_rows. OnEndEditKey checks and changes only
// those, and SaveToTable carries them over to the records.
TEST(HotKeyEdit, EditsReachTheTableOnlyOnSave)
{
    testsupport::TempAppFolder home;
    CConfig::GetInstance()->LoadHotKeys();
    shelltest::AnsweredBoxes boxes;
    CHotKeyEdit edit;
    edit.LoadRows();
    ASSERT_GE(edit.m_rows.size(), 42u);
    // Finds a row by command id, since the ids do not give the row positions; -1 when there is
    // none.
    auto rowOf = [&](int id) {
        for (size_t i = 0; i < edit.m_rows.size(); ++i)
            if (edit.m_rows[i].pRecord->nId == id) return int(i);
        return -1;
    };
    const int f5 = rowOf(30), home55 = rowOf(55), end56 = rowOf(56), three = rowOf(3);
    // One check covers the four lookups: a single -1 makes the minimum negative.
    ASSERT_GE(std::min({f5, home55, end56, three}), 0);

    EXPECT_FALSE(edit.OnEndEditKey(f5, 0, u"renamed")); // names are not edited
    EXPECT_FALSE(edit.OnEndEditKey(f5, 1, u"F4")); // id 37 has F4
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0], LoadLangText(IDS_HOTKEY_TAKEN));
    EXPECT_FALSE(edit.OnEndEditKey(f5, 1, u"ctrl+enter"));
    EXPECT_EQ(boxes.asked.back(), LoadLangText(IDS_HOTKEY_INVALID));
    // Neither refused edit, the taken key nor the invalid one, has changed the row.
    EXPECT_EQ(edit.m_rows[size_t(f5)].strKey, CString(u"F5"));

    // A key can be cleared though other rows have none, and HOME given back.
    EXPECT_TRUE(edit.OnEndEditKey(home55, 1, u""));
    // Works only after row 55 has given HOME up; before that the key would be refused as taken.
    // The spaces and small letters are normalised on the way in.
    EXPECT_TRUE(edit.OnEndEditKey(end56, 1, u" home "));
    EXPECT_EQ(edit.m_rows[size_t(end56)].strKey, CString(u"HOME"));
    EXPECT_TRUE(edit.OnEndEditKey(three, 1, u"alt+9"));

    // Nothing is in the records yet (a cancelled dialog ends here).
    std::vector<tagHotKeyItem*> records;
    // These point at the live records, so the same vector shows the old keys here and the new ones
    // after saving. Row numbers serve as indexes because both lists have the same order.
    CConfig::GetInstance()->GetHotKeyList(records);
    EXPECT_EQ(CString(records[size_t(end56)]->szKey), CString(u"END"));
    EXPECT_EQ(CString(records[size_t(three)]->szKey), CString(u""));
    edit.SaveToTable();
    EXPECT_EQ(CString(records[size_t(home55)]->szKey), CString(u""));
    EXPECT_EQ(CString(records[size_t(end56)]->szKey), CString(u"HOME"));
    EXPECT_EQ(CString(records[size_t(three)]->szKey), CString(u"ALT+9"));
    // The lookup takes small letters although the stored key is "ALT+9".
    EXPECT_EQ(CConfig::GetInstance()->FindHotKeyCommand(u"alt+9"), 3);
}

// Only language 1 has a page of its own. Just the end of the path is compared, whatever the
// folder: "hotkeyhelppage_tr.html" has 22 characters and "hotkeyhelppage.html" has 19.
TEST(HotKeyEdit, HelpPageFollowsTheLanguage)
{
    const int saved = g_nLanguage;
    for (int lang : {0, 1, 2}) {
        g_nLanguage = lang;
        const CString path = HotKeyHelpPagePath();
        EXPECT_EQ(path.Right(lang == 1 ? 22 : 19),
                  CString(lang == 1 ? u"hotkeyhelppage_tr.html" : u"hotkeyhelppage.html"));
    }
    g_nLanguage = saved;
}

} // namespace

namespace {

// The dialog's counterpart of the row search by command id; callers must expect -1 for an unknown
// id.
int HkRowOf(CDlgHotKey& dlg, int id)
{
    for (size_t i = 0; i < dlg.m_table.m_rows.size(); ++i)
        if (dlg.m_table.m_rows[i].pRecord->nId == id) return int(i);
    return -1;
}

// Double-clicks the key cell of the row, types the text and presses Enter.
void HkTypeKey(CDlgHotKey& dlg, int row, const char16_t* text)
{
    // Scrolls the row to the top first, so that its cell rectangle lies in view and the
    // double-click lands on it.
    dlg.m_grid.m_nTopRow = row;
    const CPoint at = dlg.m_grid.CellRect(row, 1).CenterPoint();
    dlg.m_grid.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    // A failed ASSERT leaves only this helper, and the calling test goes on. It also requires the
    // helper to return void.
    ASSERT_TRUE(dlg.IsEditing());
    dlg.m_edit.SetWindowText(text);
    dlg.SendMessage(WM_COMMAND, IDOK, 0); // Enter ends the edit, not the dialog
}

TEST(HotKeyDialog, CellEditsShowAtOnceButReachTheTableOnlyOnConfirm)
{
    testsupport::TempAppFolder home;
    CConfig::GetInstance()->LoadHotKeys();
    shelltest::AnsweredBoxes boxes;
    // Fetched before either dialog opens, to look at the table itself once a dialog is gone.
    std::vector<tagHotKeyItem*> records;
    CConfig::GetInstance()->GetHotKeyList(records);
    {
        CDlgHotKey dlg;
        ASSERT_TRUE(dlg.Create(IDD_HOT_KEY, nullptr));
        const int f5 = HkRowOf(dlg, 30);
        ASSERT_GE(f5, 0);
        // A name cell does not open an edit.
        const CPoint name = dlg.m_grid.CellRect(f5, 0).CenterPoint();
        dlg.m_grid.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(name.x, name.y));
        EXPECT_FALSE(dlg.IsEditing());
        HkTypeKey(dlg, f5, u"alt+9");
        EXPECT_FALSE(dlg.IsEditing());
        EXPECT_TRUE(dlg.IsWindowVisible());
        EXPECT_EQ(dlg.m_table.m_rows[size_t(f5)].strKey, CString(u"ALT+9"));
        HkTypeKey(dlg, f5, u"alt+3"); // taken by id 19
        ASSERT_EQ(boxes.asked.size(), 1u);
        EXPECT_EQ(boxes.asked[0], LoadLangText(IDS_HOTKEY_TAKEN));
        // The refused text is dropped and the row keeps its last accepted key, not the original
        // F5.
        EXPECT_EQ(dlg.m_table.m_rows[size_t(f5)].strKey, CString(u"ALT+9"));
        dlg.SendMessage(WM_HOT_KEY_CANCEL, IDCANCEL, 0);
        EXPECT_EQ(dlg.GetModalResult(), IDCANCEL);
    }
    EXPECT_EQ(CString(records[0]->szKey), CString(u"0+ENTER"));
    // The cancelled dialog had ALT+9 in its own rows, yet the table still leads F5 to command 30.
    EXPECT_EQ(CConfig::GetInstance()->FindHotKeyCommand(u"F5"), 30);
    {
        CDlgHotKey dlg;
        ASSERT_TRUE(dlg.Create(IDD_HOT_KEY, nullptr));
        HkTypeKey(dlg, HkRowOf(dlg, 30), u"ctrl + z");
        dlg.SendMessage(WM_HOT_KEY_CONFIRM, IDOK, 0);
        EXPECT_EQ(dlg.GetModalResult(), IDOK);
    }
    EXPECT_EQ(CConfig::GetInstance()->FindHotKeyCommand(u"CTRL+Z"), 30);
    // The old key is released with the change; 0 means that no command has it.
    EXPECT_EQ(CConfig::GetInstance()->FindHotKeyCommand(u"F5"), 0);
}

TEST(HotKeyDialog, TabsSwitchBetweenTheListAndTheHelpPage)
{
    testsupport::TempAppFolder home;
    CConfig::GetInstance()->LoadHotKeys();
    CDlgHotKey dlg;
    ASSERT_TRUE(dlg.Create(IDD_HOT_KEY, nullptr));
    // The tab rectangles are filled in some time after Create. Until then their centres would be
    // useless as click points.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !dlg.m_rcTab[1].IsRectEmpty(); }));
    EXPECT_TRUE(dlg.m_grid.IsWindowVisible());
    ASSERT_NE(dlg.m_pHelp, nullptr);
    EXPECT_FALSE(dlg.m_pHelp->IsWindowVisible());
    const CPoint help = dlg.m_rcTab[1].CenterPoint(), keys = dlg.m_rcTab[0].CenterPoint();
    // The release alone switches the tab; no press is needed.
    dlg.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(help.x, help.y));
    EXPECT_FALSE(dlg.m_grid.IsWindowVisible());
    EXPECT_TRUE(dlg.m_pHelp->IsWindowVisible());
    EXPECT_EQ(dlg.m_nCurTab, 1);
    dlg.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(keys.x, keys.y));
    EXPECT_TRUE(dlg.m_grid.IsWindowVisible());
    EXPECT_EQ(dlg.m_nCurTab, 0);
    EXPECT_EQ(dlg.m_strHelpUrl, HotKeyHelpPagePath());
}

} // namespace
