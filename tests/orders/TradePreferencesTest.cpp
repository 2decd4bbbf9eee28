// The trade preferences dialog (OK, Cancel, the disclaimer before a fast
// mode, the lots check) and the trade disclaimer (agree, decline, pages).
#include "core/UserUsageHabit.h"
#include "tradesession/FakeTradeEnvironment.h"

#include "orders/DlgTradeMZSM.h"
#include "orders/DlgTradeSetting.h"
#include "orders/TradeDisclaimerAnswers.h"
#include "shell/MessageBoxes.h"
#include "platform/TextRes.h"
#include "core/LangPublic.h"
#include "core/Config.h"
#include "support/TestSupport.h"
#include "win/Profile.h"
#include "tradesession/TradeSettings.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace testsupport;

namespace {

std::vector<CString> g_prefBoxes;

// The preferences' radios in the order the cases name them: trade modes 0-2,
// close through the window, fast close, fixed lots, last traded lots.
constexpr UINT kPrefRadios[] = {IDC_TS_MODE0, IDC_TS_MODE1,      IDC_TS_MODE2,    IDC_TS_CLOSE0,
                                IDC_TS_CLOSE1, IDC_TS_LOTS_FIXED, IDC_TS_LOTS_LAST};

// What a radio tells the dialog when it is clicked.
void Pick(CDlgTradeSetting& dlg, int radio)
{
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(kPrefRadios[radio], 0), 0);
}

int PrefRecordBox(const CString& text, UINT)
{
    g_prefBoxes.push_back(text);
    return 1;
}

} // namespace

class TradePreferencesTest : public TradeStoreTest
{
protected:
    void SetUp() override
    {
        TradeStoreTest::SetUp();
        env.userName = u"trader01";
        g_prefBoxes.clear();
        SetMessageBoxAnswerHook(&PrefRecordBox);
    }
    void TearDown() override
    {
        SetMessageBoxAnswerHook(nullptr);
        TradeStoreTest::TearDown();
    }
    // Opens the dialog; the trade disclaimer, when it shows, gets `answer`.
    void Open(CDlgTradeSetting& dlg, int answer)
    {
        disclaimer.Set(answer);
        ASSERT_TRUE(dlg.Create(IDD_TRADE_SETTING));
    }
    std::string SettingsFile() const { return folder.file("UserData/trader01/TradeSetting.ini"); }
    TempAppFolder folder;
    CTradeDisclaimerAnswers disclaimer;
};

TEST_F(TradePreferencesTest, MissingFileIsCreatedWithDefaults)
{
    CDlgTradeSetting dlg;
    Open(dlg, IDOK);
    const CString file(SettingsFile());
    EXPECT_EQ(GetPrivateProfileIntW(u"TradeSet", u"TradeMode", 9, file), 0u);
    EXPECT_EQ(GetPrivateProfileIntW(u"VOLSet", u"IsConstVol", 9, file), 0u);
    EXPECT_TRUE(dlg.m_radioMode[0].GetCheck());
    EXPECT_TRUE(dlg.m_radioLast.GetCheck());
    dlg.DestroyWindow();
}

TEST_F(TradePreferencesTest, DisclaimerOnlyWhenAFastModeIsSwitchedOn)
{
    struct Case
    {
        int clickMode; // radio message index 0..2
        int clickClose; // 3 or 4, -1 none
        int expectDisclaimer;
        int expectMode;
    } cases[] = {
        {1, -1, 1, 1}, // 0 -> one-click
        {2, -1, 1, 2}, // one-click -> double-click
        {0, -1, 0, 0}, // back to the ticket
        {0, 4, 1, 0}, // fast close on
        {0, 4, 0, 0}, // already fast close
    };
    // The preferences ask every time, whatever the run's "do not show again".
    CUserUsageHabit::GetInstance()->SetNoShowTradeMzsm(true);
    for (const Case& c : cases) {
        const int asked = disclaimer.Asked();
        CDlgTradeSetting dlg;
        Open(dlg, IDOK);
        Pick(dlg, c.clickMode);
        if (c.clickClose >= 0) Pick(dlg, c.clickClose);
        dlg.SendMessage(WM_TS_OK);
        EXPECT_EQ(disclaimer.Asked() - asked, c.expectDisclaimer) << c.clickMode << "/" << c.clickClose;
        EXPECT_EQ(dlg.GetModalResult(), IDOK);
        EXPECT_EQ(CTradeSettings::GetInstance()->GetTradeMode(), c.expectMode);
        dlg.DestroyWindow();
    }
    EXPECT_EQ(CTradeSettings::GetInstance()->GetCloseMode(), 1);
    CUserUsageHabit::GetInstance()->SetNoShowTradeMzsm(false);
}

TEST_F(TradePreferencesTest, DeclinedDisclaimerStoresNothingAndKeepsTheDialog)
{
    CDlgTradeSetting dlg;
    Open(dlg, IDCANCEL);
    Pick(dlg, 1);
    dlg.SendMessage(WM_TS_OK);
    EXPECT_EQ(disclaimer.Asked(), 1);
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_EQ(CTradeSettings::GetInstance()->GetTradeMode(), 0);
    EXPECT_EQ(GetPrivateProfileIntW(u"TradeSet", u"TradeMode", 9, CString(SettingsFile())), 0u);
    // Cancel resets the radios to the store.
    dlg.SendMessage(WM_TS_CANCEL);
    EXPECT_EQ(dlg.GetModalResult(), IDCANCEL);
    EXPECT_TRUE(dlg.m_radioMode[0].GetCheck());
    EXPECT_FALSE(dlg.m_radioMode[1].GetCheck());
    dlg.DestroyWindow();
}

// The close mode the positions panel set (fast close, and a double click on
// a price closes) shows as fast close; OK keeps it, and only the person's
// choice of the close window ends it.
TEST_F(TradePreferencesTest, TheCloseModeShownIsTheOneInForce)
{
    WriteFile(SettingsFile(), "[TradeSet]\nTradeMode=0\nCloseMode=2\n[VOLSet]\nIsConstVol=0\n");
    const CString file(SettingsFile());
    {
        CDlgTradeSetting dlg;
        Open(dlg, IDOK);
        EXPECT_TRUE(dlg.m_radioClose[1].GetCheck());
        EXPECT_FALSE(dlg.m_radioClose[0].GetCheck());
        dlg.SendMessage(WM_TS_OK);
        EXPECT_EQ(CTradeSettings::GetInstance()->GetCloseMode(), 2);
        EXPECT_EQ(disclaimer.Asked(), 0); // already on: nothing to agree to
        dlg.DestroyWindow();
    }
    {
        CDlgTradeSetting dlg;
        Open(dlg, IDOK);
        Pick(dlg, 3); // through the close window
        dlg.SendMessage(WM_TS_OK);
        EXPECT_EQ(CTradeSettings::GetInstance()->GetCloseMode(), 0);
        EXPECT_EQ(GetPrivateProfileIntW(u"TradeSet", u"CloseMode", 9, file), 0u);
        EXPECT_EQ(disclaimer.Asked(), 0);
        dlg.DestroyWindow();
    }
    {
        CDlgTradeSetting dlg;
        Open(dlg, IDOK);
        EXPECT_TRUE(dlg.m_radioClose[0].GetCheck());
        Pick(dlg, 4); // fast close again: agreed first
        dlg.SendMessage(WM_TS_OK);
        EXPECT_EQ(disclaimer.Asked(), 1);
        EXPECT_EQ(CTradeSettings::GetInstance()->GetCloseMode(), 1);
        dlg.DestroyWindow();
    }
}

TEST_F(TradePreferencesTest, FixedLotsMustBeAPositiveNumber)
{
    CDlgTradeSetting dlg;
    Open(dlg, IDOK);
    dlg.ShowPage(2);
    Pick(dlg, 5); // fixed lots
    for (const char16_t* bad : {u"", u"0", u"0.00", u"-1", u"abc"}) {
        g_prefBoxes.clear();
        dlg.m_comboLots.SetWindowText(bad);
        dlg.SendMessage(WM_TS_OK);
        EXPECT_EQ(g_prefBoxes.size(), 1u) << CString(bad).ToUtf8();
        EXPECT_TRUE(dlg.IsWindowVisible());
    }
    EXPECT_EQ(int(CTradeSettings::GetInstance()->IsFixedLots()), 0);
    // Restore defaults on page 2 picks the last-traded lots, keeps the text.
    dlg.m_comboLots.SetWindowText(u"0.50");
    dlg.SendMessage(WM_TS_DEFAULTS);
    EXPECT_TRUE(dlg.m_radioLast.GetCheck());
    EXPECT_EQ(dlg.m_comboLots.GetWindowTextString(), CString(u"0.50"));
    Pick(dlg, 5);
    dlg.SendMessage(WM_TS_OK);
    EXPECT_EQ(dlg.GetModalResult(), IDOK);
    EXPECT_EQ(int(CTradeSettings::GetInstance()->IsFixedLots()), 1);
    EXPECT_DOUBLE_EQ(CTradeSettings::GetInstance()->GetFixedLots(), 0.5);
    dlg.DestroyWindow();
}

TEST(TradeDisclaimerTest, PageFollowsLanguageAndSkin)
{
    EXPECT_EQ(CDlgTradeMZSM::PagePath(0, false), CString(u"htmlpage/DisclaimerTrade.html"));
    EXPECT_EQ(CDlgTradeMZSM::PagePath(1, false), CString(u"htmlpage/DisclaimerTrade_tr.html"));
    EXPECT_EQ(CDlgTradeMZSM::PagePath(2, true), CString(u"htmlpage/DisclaimerTrade_en_white.html"));
    EXPECT_EQ(CDlgTradeMZSM::PagePath(9999, true), CString(u"htmlpage/DisclaimerTrade_white.html"));
}

// The disclaimer shows its own page's words in each language and skin.
TEST_F(TradePreferencesTest, TheTradeDisclaimerShowsItsTextInEachLanguageAndSkin)
{
    struct Case
    {
        int lang;
        bool white;
        const char16_t* words; // a phrase of that page's statement
    } cases[] = {
        {LANG_GB, false, u"快速交易风险声明"}, {LANG_GB, true, u"快速交易风险声明"},
        {LANG_BIG5, false, u"快速交易風險聲明"}, {LANG_BIG5, true, u"快速交易風險聲明"},
        {LANG_EN, false, u"Fast trading risk statement"}, {LANG_EN, true, u"Fast trading risk statement"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang * 10 + int(c.white));
        CLangPublic::GetInstance()->SetLanguage(c.lang);
        CUserUsageHabit::GetInstance()->SetTheme(c.white ? 1 : 0);
        CDlgTradeMZSM dlg;
        ASSERT_TRUE(dlg.Create(IDD_TRADE_MZSM));
        EXPECT_GE(dlg.GetPageText().Find(c.words), 0) << dlg.GetPageText().ToUtf8();
        EXPECT_LT(dlg.GetPageText().Find(u"font:"), 0) << "the page's style is no reading";
        EXPECT_TRUE(g_prefBoxes.empty()) << "nothing refused";
        dlg.DestroyWindow();
    }
    CLangPublic::GetInstance()->SetLanguage(LANG_GB);
    CUserUsageHabit::GetInstance()->SetTheme(0);
}

// Without its page the disclaimer agrees to nothing: it says why and ends
// declined, so the preferences keep the ticket mode.
TEST_F(TradePreferencesTest, AMissingDisclaimerPageRefusesTheFastMode)
{
    for (const char* damage : {"missing", "empty"}) {
        SCOPED_TRACE(damage);
        const std::string page = folder.file("htmlpage/DisclaimerTrade.html");
        if (std::string(damage) == "missing")
            std::filesystem::remove(page);
        else
            testsupport::WriteFile(page, "<html><head><title>x</title></head><body> </body></html>");
        g_prefBoxes.clear();
        CDlgTradeSetting dlg;
        ASSERT_TRUE(dlg.Create(IDD_TRADE_SETTING)); // the real disclaimer runs at OK
        Pick(dlg, 1);
        dlg.SendMessage(WM_TS_OK);
        EXPECT_EQ(CTradeSettings::GetInstance()->GetTradeMode(), 0);
        ASSERT_EQ(g_prefBoxes.size(), 1u);
        EXPECT_EQ(g_prefBoxes[0], CTextRes::GetInstance()->LoadStringW(88741));
        EXPECT_TRUE(dlg.IsWindowVisible());
        dlg.DestroyWindow();
    }
}

TEST(TradeDisclaimerTest, AgreeAndDecline)
{
    testsupport::TempAppFolder folder; // the program folder with its pages
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    habit->SetNoShowTradeMzsm(false);
    {
        CDlgTradeMZSM dlg;
        ASSERT_TRUE(dlg.Create(IDD_TRADE_MZSM));
        dlg.m_chkNoShow.m_bChecked = 1;
        dlg.SendMessage(WM_MZSM_DISAGREE);
        EXPECT_EQ(dlg.GetModalResult(), IDCANCEL);
        EXPECT_FALSE(habit->GetNoShowTradeMzsm()); // decline leaves the answer
        dlg.DestroyWindow();
    }
    {
        CDlgTradeMZSM dlg;
        ASSERT_TRUE(dlg.Create(IDD_TRADE_MZSM));
        dlg.m_chkNoShow.m_bChecked = 1;
        dlg.SendMessage(WM_MZSM_AGREE);
        EXPECT_EQ(dlg.GetModalResult(), IDOK);
        EXPECT_TRUE(habit->GetNoShowTradeMzsm());
        dlg.DestroyWindow();
    }
    {
        CDlgTradeMZSM dlg;
        ASSERT_TRUE(dlg.Create(IDD_TRADE_MZSM));
        dlg.SendMessage(WM_COMMAND, IDOK, 0); // Enter agrees, box cleared
        EXPECT_EQ(dlg.GetModalResult(), IDOK);
        EXPECT_FALSE(habit->GetNoShowTradeMzsm());
        dlg.DestroyWindow();
    }
}
