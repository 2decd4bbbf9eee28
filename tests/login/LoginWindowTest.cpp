// The login window offscreen: the checks of a login click, the connection
// state machine driven by its events and timers, the remembered accounts,
// the messages that carry data, and what it draws.
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/Des.h"
#include "core/LangPublic.h"
#include "core/RememberedAccounts.h"
#include "formula/FormulaLibrary.h"
#include "kdata/KDataCache.h"
#include "login/LoginWnd.h"
#include "login/RealDemoLogic.h"
#include "marketdata/Data.h"
#include "marketdata/State.h"
#include "platform/TextRes.h"
#include "shell/MessageBoxes.h"
#include "tradesession/GoldTraderDlg.h"
#include "support/TestSupport.h"
#include "win/Dialog.h"
#include "win/Profile.h"
#include "win/QtString.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <cstring>
#include <fstream>
#include <memory>

using namespace testsupport;

namespace {

// A login window in a private program folder whose demo environment lists
// no trade server (a login then stops at the trade start).
class LoginWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteFile(app.file("config/zqsvrDemo.ini"), "[ZQGAMESVR]\ncount=0\n");
        WriteFile(app.file("config/zqsvrReal.ini"), "[ZQGAMESVR]\ncount=0\n");
        // No guest account unless a test adds one.
        WritePrivateProfileStringW(u"GUEST", nullptr, nullptr, CString(app.file("config/zqclt.ini")));
        CConfig::GetInstance()->m_nRealRemember = CConfig::GetInstance()->m_nDemoRemember = 0;
        CRealDemoLogic::DestroyInstance();
        CState::GetInstance()->m_nQuoteServerState = 0;
        CState::GetInstance()->m_nLoginFlowFlag = 0;
        // The window's texts come from this fixture's program folder, read
        // afresh: an earlier test may have cached the tables of another one.
        CTextRes::DestroyInstance();
        CLangPublic::GetInstance()->Release();
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
        wnd = std::make_unique<CDlgLogin>();
        ASSERT_TRUE(wnd->Create(IDD_DLG_LOGIN, nullptr));
        wnd->ShowLogin();
    }
    void TearDown() override
    {
        wnd.reset();
        // A completed login asks the account centre on a worker, which reads
        // the program folder this fixture removes.
        EXPECT_TRUE(testsupport::WaitUntil([] { return CRealDemoLogic::GetInstance()->GetRequestsUnderWay() == 0; },
                                           testsupport::kEventWaitMs));
        CRealDemoLogic::DestroyInstance();
    }
    void Type(const CString& account, const CString& password)
    {
        wnd->SetTipText(CString(), 0);
        wnd->FillFromCommandLine(u"zh_CN", u"", account, u"");
        // FillFromCommandLine logs in when both are given; type the password apart.
        wnd->GetDlgItem(IDC_LOGIN_PASSWORD)->SetWindowText(password);
    }
    void AddGuest()
    {
        std::ofstream(app.file("config/zqclt.ini"), std::ios::app) << "\n[GUEST]\naccount=51000001\npassword=gst12345\n";
    }
    QImage Picture() { return wnd->GetWidget()->grab().toImage(); }

    TempAppFolder app;
    std::unique_ptr<CDlgLogin> wnd;
};

} // namespace

TEST(LoginAccountKind, PhoneRealAndDemoNumbers)
{
    struct
    {
        const char16_t* account;
        int kind;
    } rows[] = {
        {u"13800138000", 1}, // 11 characters starting with 1: phone
        {u"23800138000", 0}, // 11 characters otherwise: demo
        {u"51234567", 0},    // 8 digits starting with 51: demo
        {u"61234567", 2},    // any other 8 digits: real
        {u"512345678", 0},
        {u"612345678", 2},
        {u"1234567", 0},     // 7 and 10 characters count as demo
        {u"1234567890", 0},
        {u"demo01", 0},
    };
    for (const auto& r : rows) EXPECT_EQ(ClassifyLoginAccount(r.account), r.kind) << CString(r.account).ToUtf8();
}

TEST_F(LoginWindowFixture, ClickChecksRefuseBadInputAndNeverStayBusy)
{
    AddGuest();
    struct Row
    {
        const char16_t* account;
        const char16_t* password;
        UINT tip; // 0: the status line stays empty
    } rows[] = {
        {u"", u"secret", IDS_LOGIN_NO_ACCOUNT},
        {u"   ", u"secret", IDS_LOGIN_NO_ACCOUNT},
        {u"demo01", u"", IDS_LOGIN_NO_PASSWORD},
        {u"demo01", u"   ", IDS_LOGIN_NO_PASSWORD},
        {u"51000001", u"gst12345", 0},             // the guest number typed by hand starts nothing
        {u"../etc", u"secret", IDS_LOGIN_FAILED}, // never becomes a path
        {u"demo01", u"secret", IDS_LOGIN_NO_SERVER}, // no trade server: said so, not busy
    };
    for (const Row& r : rows) {
        Type(r.account, r.password);
        wnd->SendMessage(WM_LOGIN_REQUEST, 0, 0);
        EXPECT_EQ(wnd->GetTipText(), r.tip ? LoadLangText(r.tip) : CString()) << CString(r.account).ToUtf8();
        EXPECT_EQ(wnd->GetTipKind(), r.tip ? 1 : 0);
        EXPECT_EQ(wnd->IsLoginRunning(), 0);
    }
    // The button says the same as Enter: its click reaches the window.
    Type(u"", u"secret");
    auto* button = dynamic_cast<CPngButton2*>(wnd->GetDlgItem(IDC_LOGIN_BUTTON));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->CurrentSlice(), 0);
    button->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    button->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    ASSERT_TRUE(WaitUntil([&] { return wnd->GetTipText() == LoadLangText(IDS_LOGIN_NO_ACCOUNT); }));
    // The accepted name is the user of every per-user store; the refused one was none.
    EXPECT_EQ(GetFormulaUserFolderName(), CString(u"demo01"));
    EXPECT_EQ(CConfig::GetInstance()->GetUserFolder(), CString(app.file("UserData/demo01/")));
    EXPECT_TRUE(GetKDataCacheFolder().ends_with("KData/Demo"));
    // A click while busy does nothing at all.
    Type(u"", u"");
    wnd->SetLinkingState(1);
    wnd->SendMessage(WM_LOGIN_REQUEST, 0, 0);
    EXPECT_EQ(wnd->GetTipText(), CString());
    EXPECT_EQ(wnd->IsLoginRunning(), 1);
    // Nor can the environment change meanwhile; idle, it follows the choice.
    wnd->m_bDemo = 1;
    wnd->SendMessage(WM_COMMAND, IDC_LOGIN_REAL, 0);
    EXPECT_EQ(wnd->m_bDemo, 1);
    wnd->SetLinkingState(0);
    wnd->SendMessage(WM_COMMAND, IDC_LOGIN_REAL, 0);
    EXPECT_EQ(wnd->m_bDemo, 0);
    wnd->SendMessage(WM_COMMAND, IDC_LOGIN_DEMO, 0);
    EXPECT_EQ(wnd->m_bDemo, 1);
}

TEST_F(LoginWindowFixture, GuestLoginUsesTheInstallationsAccountInTheDemoEnvironment)
{
    Type(u"61234567", u"x");
    wnd->SendMessage(WM_LOGIN_REQUEST, LOGIN_GUEST, 0);
    EXPECT_EQ(wnd->GetTipText(), LoadLangText(IDS_LOGIN_NO_GUEST));
    EXPECT_EQ(CConfig::GetInstance()->GetUserName() == u"51000001", false);

    AddGuest();
    wnd->SendMessage(WM_LOGIN_REQUEST, LOGIN_GUEST, 0);
    EXPECT_TRUE(wnd->m_bDemo);
    EXPECT_TRUE(CConfig::GetInstance()->IsDemo());
    EXPECT_EQ(CConfig::GetInstance()->GetUserName(), CString(u"51000001"));
    EXPECT_TRUE(CState::s_bGuestLogin.load());
    // The guest is never offered among the remembered accounts.
    AccountList list(2);
    list[0].strName = u"51000001";
    list[1].strName = u"carol";
    WriteAccountSection(GetUserIniPath(), u"account", list);
    wnd->FillAccountBox();
    ASSERT_EQ(wnd->GetAccountCount(), 1);
    EXPECT_EQ(wnd->GetAccountItem(0), CString(u"carol"));
    CState::s_bGuestLogin = false;
}

TEST_F(LoginWindowFixture, EveryWaitEndsWithAReasonAndTheWindowUsable)
{
    struct Row
    {
        int event; // -1: the timer below
        UINT_PTR timer;
        UINT tip;
    } rows[] = {
        {6, 0, IDS_LOGIN_QUOTE_ERROR},
        {13, 0, IDS_LOGIN_ABANDONED},
        {-1, TIMER_LOGIN_QUOTE, IDS_LOGIN_QUOTE_TIMEOUT}, // the quote server never answered
        {-1, TIMER_LOGIN_DICT, IDS_LOGIN_DICT_TIMEOUT},   // the product list never came
    };
    for (const Row& r : rows) {
        wnd->SetLinkingState(1);
        wnd->SetTipText(CString(), 0);
        if (r.event >= 0)
            wnd->OnTypeStates(r.event);
        else
            wnd->OnTimer(r.timer);
        EXPECT_EQ(wnd->GetTipText(), LoadLangText(r.tip)) << r.event << " " << r.timer;
        EXPECT_EQ(wnd->GetTipKind(), 1);
        EXPECT_EQ(wnd->IsLoginRunning(), 0);
    }
    // Network state 18 while hidden is ignored; while shown, state 4 fails.
    CState::GetInstance()->m_nQuoteServerState = 4;
    wnd->SetLinkingState(1);
    wnd->ShowWindow(SW_HIDE);
    wnd->SendMessage(WM_USER + 1, DC_SERVER_STATE, 0);
    EXPECT_EQ(wnd->IsLoginRunning(), 1);
    wnd->ShowLogin();
    wnd->SendMessage(WM_USER + 1, DC_SERVER_STATE, 0);
    EXPECT_EQ(wnd->IsLoginRunning(), 0);
    EXPECT_EQ(wnd->GetTipText(), LoadLangText(IDS_LOGIN_QUOTE_ERROR));
    // Shown with no login under way (after a forced logout), the end of the
    // old quote connection leaves the reason the window gives.
    wnd->SetTipText(LoadLangText(26012), 1);
    wnd->SendMessage(WM_USER + 1, DC_SERVER_STATE, 0);
    EXPECT_EQ(wnd->GetTipText(), LoadLangText(26012));
    // A refused quote login names its code.
    wnd->SendMessage(WM_USER + 1, DC_LOGIN_REFUSED, -4147);
    EXPECT_EQ(wnd->GetTipText(), LoadLangText(IDS_LOGIN_QUOTE_REFUSED) + u"-1033)");
}

TEST_F(LoginWindowFixture, NetBreakRetriesElevenTimesAndASuccessfulLoginStartsAfresh)
{
    CConfig::GetInstance()->SetCurrentUser(u"dave", CString(), 0);
    for (int i = 0; i < 11; ++i) {
        wnd->SendMessage(WM_LOGIN_NETBREAK, 0, 0);
        wnd->OnTimer(TIMER_LOGIN_NETBREAK);
    }
    EXPECT_EQ(wnd->GetNetRetryCount(), 11);
    wnd->OnTimer(TIMER_LOGIN_NETBREAK); // the twelfth break only tells the main frame
    EXPECT_EQ(wnd->GetNetRetryCount(), 11);

    // The dictionary of a connected quote source completes the login.
    Type(u"dave", u"");
    wnd->SetRememberChecked(true);
    wnd->m_bDemo = 1;
    wnd->SetLinkingState(1);
    CState::GetInstance()->m_nQuoteServerState = 1;
    wnd->SendMessage(WM_USER + 1, DC_DICT_3, 0);
    EXPECT_EQ(wnd->GetLoginDoneCount(), 1);
    EXPECT_EQ(wnd->GetNetRetryCount(), 0);
    EXPECT_FALSE(wnd->IsLoginVisible());
    EXPECT_EQ(wnd->IsLoginRunning(), 0);
    EXPECT_EQ(IsLoginDoneOnce(), 1);
    EXPECT_NE(ReadFile(GetUserIniPath().ToUtf8()).find("dave"), std::string::npos);
    // A second dictionary after a quote reconnect changes nothing.
    CState::GetInstance()->m_nQuoteServerState = 3;
    wnd->SendMessage(WM_USER + 1, DC_DICT_3, 0);
    EXPECT_EQ(wnd->GetLoginDoneCount(), 1);
}

// Favourites of products the dealer no longer lists go when a login completes.
TEST_F(LoginWindowFixture, ACompletedLoginDropsFavouritesOfUnknownProducts)
{
    CData* data = CData::GetInstance();
    const DWORD known = 0x00030201, unknown = 0x00039999;
    tagDictRecord r{};
    r.nCodeId = known;
    r.cls[0] = 3;
    r.cls[1] = 2;
    r.cls[2] = 1;
    const std::u16string symbol = u"KNOWN";
    std::memcpy(r.szSymbol, symbol.c_str(), (symbol.size() + 1) * 2);
    data->m_dict.SaveDictItem(known, r);
    data->m_ziXuan.AddBlock(u"mine");
    data->m_ziXuan.AddCode(u"mine", int32_t(unknown));
    data->m_ziXuan.AddCode(u"mine", int32_t(known));

    CConfig::GetInstance()->SetCurrentUser(u"erin", CString(), 0);
    Type(u"erin", u"");
    wnd->m_bDemo = 1;
    wnd->SetLinkingState(1);
    CState::GetInstance()->m_nQuoteServerState = 1;
    wnd->SendMessage(WM_USER + 1, DC_DICT_3, 0);
    ASSERT_EQ(wnd->GetLoginDoneCount(), 1);
    std::vector<int32_t> codes;
    data->m_ziXuan.GetBlockCodes(u"mine", codes);
    EXPECT_EQ(codes, std::vector<int32_t>{int32_t(known)});
    data->m_ziXuan.DeleteBlock(u"mine");
}

TEST_F(LoginWindowFixture, MessagesCarryOnlyWhatThisWindowHandedOver)
{
    wnd->SetLinkingState(1);
    // A number that is no token of this window is not read as a text.
    wnd->SendMessage(WM_LOGIN_TRADE_REPORT, 1, 0x12345678);
    EXPECT_EQ(wnd->GetTipText(), CString());
    EXPECT_EQ(wnd->IsLoginRunning(), 0);
    const LPARAM token = wnd->KeepReportText(u"refused by the gateway");
    wnd->SendMessage(WM_LOGIN_TRADE_REPORT, 1, token);
    EXPECT_EQ(wnd->GetTipText(), CString(u"refused by the gateway"));
    // Taken once: the same token again reads nothing.
    wnd->SetTipText(CString(), 0);
    wnd->SendMessage(WM_LOGIN_TRADE_REPORT, 1, token);
    EXPECT_EQ(wnd->GetTipText(), CString());
    // A binding answer is read only when the account logic posted it: a
    // pointer from anywhere else is neither read nor freed.
    tagBindResult forged;
    forged.strAccount = "forged";
    forged.strPassword = "x";
    wnd->SendMessage(WM_BIND_DEMO_RESULT, 0, reinterpret_cast<LPARAM>(&forged));
    EXPECT_NE(CConfig::GetInstance()->GetUserName(), CString(u"forged"));
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    logic->m_hBindWnd = wnd->GetSafeHwnd();
    logic->SetLoginInfo(u"13800138000", CString(), CString(), 1, 1);
    tagBindResult bound;
    bound.nResult = 0;
    bound.strAccount = "bound01";
    bound.strPassword = "pw";
    logic->OnBindReply(bound, 0);
    // A phone user logs in under the phone number with the bound account.
    ASSERT_TRUE(WaitUntil([] { return CConfig::GetInstance()->GetUserName() == u"13800138000"; }, kEventWaitMs));
    EXPECT_EQ(logic->GetLoginAccount(), CString(u"bound01"));
    EXPECT_TRUE(CConfig::GetInstance()->IsDemo());
    // A failed binding ends the busy state with the centre's message.
    wnd->SetLinkingState(1);
    bound.nResult = 1;
    bound.strErrorMessage = "not bound ";
    bound.strErrorCode = "E42";
    logic->OnBindReply(bound, 1);
    ASSERT_TRUE(WaitUntil([&] { return wnd->IsLoginRunning() == 0; }, kEventWaitMs));
    EXPECT_EQ(wnd->GetTipText(), CString(u"not bound E42"));
    // A trade login reported while no login runs (the session came back on
    // its own) starts no quote wait and changes nothing on screen.
    wnd->SetLinkingState(0);
    wnd->SetTipText(CString(), 0);
    wnd->SendMessage(WM_LOGIN_TRADE_REPORT, 2, 1);
    EXPECT_EQ(wnd->GetTipText(), CString());
    EXPECT_EQ(CState::GetInstance()->m_nTradeServerState.load(), 1);
    // Phone answers and server lists the same way.
    wnd->SetLinkingState(1);
    wnd->SendMessage(WM_LOGIN_PHONE_ANSWER, 0, 0x7777);
    EXPECT_EQ(wnd->IsLoginRunning(), 1);
    EXPECT_EQ(wnd->SendMessage(WM_LOGIN_QUOTE_LIST, 100, 0x7777), 0);
}

TEST_F(LoginWindowFixture, RememberedAccountsFillRestoreAndDelete)
{
    // Empty: no item, no selection.
    wnd->FillAccountBox();
    EXPECT_EQ(wnd->GetAccountCount(), 0);

    AccountList list(4);
    const char16_t* names[] = {u"old", u"Ann", u"ann", u"middle"};
    const int64_t times[] = {100, 400, 300, 200};
    for (int i = 0; i < 4; ++i) {
        list[i].strName = names[i];
        list[i].nLastTime = times[i];
    }
    list[1].bRemember = true;
    list[1].strEncrypt = DesEncryptToHex(u"pw-Ann");
    list[2].bRemember = true;
    list[2].strEncrypt = DesEncryptToHex(u"pw-ann");
    list[3].bRemember = true; // remembered, but no password kept
    WriteAccountSection(GetUserIniPath(), u"account", list);
    wnd->FillAccountBox();
    ASSERT_EQ(wnd->GetAccountCount(), 4);
    const char16_t* order[] = {u"Ann", u"ann", u"middle", u"old"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(wnd->GetAccountItem(i), CString(order[i]));
    // The newest is chosen, with its own password and remember-me.
    EXPECT_EQ(wnd->GetAccount(), CString(u"Ann"));
    EXPECT_EQ(wnd->GetPassword(), CString(u"pw-Ann"));
    EXPECT_TRUE(wnd->IsRememberChecked());
    CComboBox* box = wnd->GetAccountBox();
    ASSERT_TRUE(box);
    // Names that differ in case are two accounts.
    box->SetCurSel(1);
    wnd->SendMessage(WM_LOGIN_ACCOUNT_CHANGED, 0, 0);
    EXPECT_EQ(wnd->GetPassword(), CString(u"pw-ann"));
    box->SetCurSel(2);
    wnd->SendMessage(WM_LOGIN_ACCOUNT_CHANGED, 0, 0);
    EXPECT_EQ(wnd->GetPassword(), CString());
    EXPECT_TRUE(wnd->IsRememberChecked());
    box->SetCurSel(3);
    wnd->SendMessage(WM_LOGIN_ACCOUNT_CHANGED, 0, 0);
    EXPECT_FALSE(wnd->IsRememberChecked());
    // Typing in the account box clears the password at once.
    box->SetCurSel(0);
    wnd->SendMessage(WM_LOGIN_ACCOUNT_CHANGED, 0, 0);
    wnd->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LOGIN_ACCOUNT, CBN_EDITCHANGE), 0);
    EXPECT_EQ(wnd->GetPassword(), CString());

    // Deleting asks first; a refusal changes nothing.
    static int answer = 2;
    SetMessageBoxAnswerHook([](const CString&, UINT) { return answer; });
    wnd->SendMessage(WM_LOGIN_DELETE_ACCOUNT, 3, 0);
    EXPECT_EQ(wnd->GetAccountCount(), 4);
    answer = 1;
    // The last of several, by the delete mark of its entry in the box's
    // list: the new last one is chosen.
    box->ShowDropDown();
    CWnd* drop = box->GetDropDownWnd();
    ASSERT_TRUE(drop);
    CRect dropRect;
    drop->GetClientRect(&dropRect);
    const int h = CComboBox::kListItemHeight;
    const CPoint mark = CNewComboBox::ItemCloseRect(CRect(2, 3 * h, dropRect.right - 2, 4 * h)).CenterPoint();
    ::SendMessage(drop->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(mark.x, mark.y));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return wnd->GetAccountCount() == 3; }));
    EXPECT_EQ(wnd->GetAccount(), CString(u"middle"));
    EXPECT_EQ(ReadFile(GetUserIniPath().ToUtf8()).find("old"), std::string::npos);
    for (int i = 0; i < 3; ++i) wnd->SendMessage(WM_LOGIN_DELETE_ACCOUNT, 0, 0);
    EXPECT_EQ(wnd->GetAccountCount(), 0);
    EXPECT_EQ(wnd->GetAccount(), CString());
    EXPECT_EQ(wnd->GetPassword(), CString());
    SetMessageBoxAnswerHook(nullptr);

    // Unchecking remember-me in the demo environment forgets only the demo account.
    CConfig* cfg = CConfig::GetInstance();
    cfg->m_strLastDemoUser = u"d";
    cfg->m_strLastRealUser = u"r";
    wnd->m_bDemo = 1;
    wnd->SetRememberChecked(true);
    wnd->SetRememberChecked(false);
    EXPECT_EQ(cfg->m_strLastDemoUser, CString());
    EXPECT_EQ(cfg->m_strLastRealUser, CString(u"r"));
    EXPECT_EQ(cfg->m_nDemoRemember, 0);
}

// The language button opens its menu with the language in use marked; a
// choice in the menu switches the language (English included), the account
// label follows, and the menu closes; a second click on the button closes it
// unchanged.
TEST_F(LoginWindowFixture, LanguageButtonOpensItsMenuOfThreeLanguages)
{
    const CRect button = wnd->GetItemRect(LOGIN_ITEM_LANGUAGE);
    wnd->OnLanguageChosen(0);
    auto* menu = dynamic_cast<CPopMenuWnd*>(wnd->GetDlgItem(IDC_LOGIN_LANGUAGE_MENU));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->m_nCount, 3);
    // Each item is drawn with its language's icon, and each its own.
    for (const tagPopMenuItem& item : menu->m_items) {
        ASSERT_TRUE(item.bImage && item.pImage && item.pImage->GetSafeHandle()) << item.strText.ToUtf8();
        BITMAP bm{};
        item.pImage->GetBitmap(&bm);
        EXPECT_EQ(bm.bmWidth, 18);
        EXPECT_EQ(bm.bmHeight, 12);
    }
    EXPECT_NE(menu->m_items[0].pImage, menu->m_items[1].pImage);
    EXPECT_FALSE(menu->IsWindowVisible());
    wnd->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(button.left + 5, button.top + 5));
    EXPECT_TRUE(menu->IsWindowVisible());
    EXPECT_EQ(menu->m_nHot, 0);
    EXPECT_EQ(CLangPublic::GetInstance()->m_nLangType, 0); // opening changes nothing
    wnd->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(button.left + 5, button.top + 5));
    EXPECT_FALSE(menu->IsWindowVisible());

    CString labels[3];
    labels[0] = wnd->GetAccountLabel();
    for (int chosen : {1, 2}) {
        wnd->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(button.left + 5, button.top + 5));
        ASSERT_TRUE(menu->IsWindowVisible());
        wnd->SendMessage(WM_LOGIN_LANGUAGE, WPARAM(chosen), 0); // the menu's notice of the chosen item
        EXPECT_EQ(CLangPublic::GetInstance()->m_nLangType, chosen);
        EXPECT_EQ(wnd->GetLanguageChoice(), chosen);
        EXPECT_FALSE(menu->IsWindowVisible());
        labels[chosen] = wnd->GetAccountLabel();
        EXPECT_EQ(labels[chosen], LoadLangText(IDS_LOGIN_ACCOUNT_LABEL)) << chosen;
    }
    EXPECT_NE(labels[2], labels[0]);
    EXPECT_NE(labels[2], labels[1]);
    wnd->OnLanguageChosen(0);
}

// The window's title is the program's name in the language chosen, as the
// client ini gives it; the button alone speaks of logging in (a title of its
// own said 登入 in traditional Chinese over a button saying 登錄).
TEST_F(LoginWindowFixture, TitleIsTheProgramsNameInEachLanguage)
{
    const CString ini(app.file("config/zqclt.ini"));
    const struct
    {
        int language;
        const char16_t* key;
        const char16_t* title;
    } rows[] = {{1, u"main-titlew", u"測試客戶端"}, {2, u"main-titleen", u"Test Client"}, {0, u"main-title", u"测试客户端"}};
    for (const auto& r : rows) WritePrivateProfileStringW(u"TEXT", r.key, r.title, ini);
    for (const auto& r : rows) {
        wnd->SendMessage(WM_LOGIN_LANGUAGE, WPARAM(r.language), 0);
        EXPECT_TRUE(WaitUntil([&] { return wnd->GetWindowTextString() == CString(r.title); }))
            << r.language << ": " << wnd->GetWindowTextString().ToUtf8();
    }
}

// In each language the bottom row's links hold their whole texts in the
// font they are drawn in, one after another with room for each mark, right
// of the left panel and inside the window; the Chinese texts keep the row's
// own places. English ("Open a live account", "Forgot password?") was cut.
TEST_F(LoginWindowFixture, BottomLinksHoldTheirWholeTextsInEachLanguage)
{
    const CRect placeOfGuest = wnd->GetItemRect(LOGIN_ITEM_GUEST);
    CRect client;
    wnd->GetClientRect(&client);
    for (int language : {2, 1, 0}) {
        wnd->SendMessage(WM_LOGIN_LANGUAGE, WPARAM(language), 0);
        ASSERT_EQ(CLangPublic::GetInstance()->m_nLangType, language);
        // The window takes the new texts on the language's notice.
        ASSERT_TRUE(WaitUntil(
            [&] { return wnd->GetWindowTextString() == CClientConfig::GetInstance()->GetText(TEXT_MAIN_TITLE); }));
        CClientDC dc(wnd.get());
        CFont font;
        font.CreateFont(wnd->GetLinkFontHeight(), 0, 0, 0, FW_NORMAL, 0, 1, 0, DEFAULT_CHARSET, 0, 0, PROOF_QUALITY, 0, u"");
        CFont* old = dc.SelectObject(&font);
        int lastRight = kLoginPanelWidth;
        for (auto [item, id] : {std::pair{LOGIN_ITEM_REGISTER, 60739u}, {LOGIN_ITEM_GUEST, UINT(IDS_LOGIN_GUEST)},
                                {LOGIN_ITEM_FORGOT, 60742u}}) {
            const CRect r = wnd->GetItemRect(item);
            const CString text = LoadLangText(id);
            const int width = dc.GetTextExtent(text).cx;
            EXPECT_GE(r.Width(), width) << language << " " << text.ToUtf8();
            EXPECT_GE(r.left - 12, lastRight) << language << " " << text.ToUtf8(); // its mark clear of the last text
            EXPECT_LE(r.right, client.right) << language;
            lastRight = r.left + width;
        }
        dc.SelectObject(old);
        EXPECT_GE(wnd->GetLinkFontHeight(), 12) << language;
    }
    EXPECT_EQ(wnd->GetItemRect(LOGIN_ITEM_GUEST), placeOfGuest);
    EXPECT_EQ(wnd->GetLinkFontHeight(), kLoginLinkFontHeight);
}

TEST_F(LoginWindowFixture, HitTestsAndWhatIsDrawn)
{
    ASSERT_FALSE(wnd->IsNewLook());
    struct
    {
        int x, y, item;
    } rows[] = {
        {470, 20, LOGIN_ITEM_MIN},       {495, 20, LOGIN_ITEM_CLOSE},  {470, 60, LOGIN_ITEM_LANGUAGE},
        {250, 100, LOGIN_ITEM_ACCOUNT_LABEL}, // also in the environment label: the lower index wins
        {330, 180, LOGIN_ITEM_REMEMBER}, {350, 290, LOGIN_ITEM_GUEST}, {450, 290, LOGIN_ITEM_FORGOT},
        {5, 300, -1},
    };
    for (const auto& r : rows) EXPECT_EQ(wnd->GetHitItem(CPoint(r.x, r.y)), r.item) << r.x << "," << r.y;
    // The top band drags the window, except over minimise and close.
    EXPECT_EQ(wnd->HitTestBand(CPoint(100, 20)), HTCAPTION);
    EXPECT_EQ(wnd->HitTestBand(CPoint(470, 20)), HTCLIENT);
    EXPECT_EQ(wnd->HitTestBand(CPoint(100, 45)), HTCLIENT);

    const CRect rem = wnd->GetItemRect(LOGIN_ITEM_REMEMBER);
    const QPoint boxCentre(rem.left + 8, rem.top + 8);
    QImage before = Picture();
    EXPECT_EQ(before.pixelColor(boxCentre), QColor(Qt::white));
    EXPECT_GT(before.pixelColor(5, 100).lightness(), 200); // the classic face is light
    // A click on the box checks it (drawn filled); the title band is dark.
    wnd->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rem.left + 4, rem.top + 10));
    EXPECT_TRUE(wnd->IsRememberChecked());
    QImage after = Picture();
    EXPECT_NE(after.pixelColor(boxCentre), QColor(Qt::white));
    EXPECT_LT(after.pixelColor(5, 5).lightness(), 100);
    // The status line draws alike for both kinds, and only where its text is;
    // while busy the busy mark stands in its place.
    const CRect tip = wnd->GetItemRect(LOGIN_ITEM_TIP);
    auto tipInk = [&](const QImage& img) {
        int n = 0;
        for (int y = tip.top; y < tip.bottom; ++y)
            for (int x = tip.left; x < tip.right; ++x)
                if (img.pixelColor(x, y).red() > img.pixelColor(x, y).blue() + 60) ++n;
        return n;
    };
    EXPECT_EQ(tipInk(after), 0);
    wnd->SetTipText(u"Cannot connect", 1);
    const int inkFailure = tipInk(Picture());
    wnd->SetTipText(u"Cannot connect", 0);
    EXPECT_GT(inkFailure, 20);
    EXPECT_EQ(tipInk(Picture()), inkFailure);
    wnd->SetLinkingState(1);
    EXPECT_EQ(tipInk(Picture()), 0);
    // Busy: the remember box does not change.
    wnd->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rem.left + 4, rem.top + 10));
    EXPECT_TRUE(wnd->IsRememberChecked());
}

TEST_F(LoginWindowFixture, NewLookLaysOutAndDrawsItsOwnWay)
{
    wnd.reset();
    WritePrivateProfileStringW(u"FUNCCTL", u"newloginbk", u"1", CString(app.file("config/zqclt.ini")));
    ResetLoginLookForTest();
    wnd = std::make_unique<CDlgLogin>();
    ASSERT_TRUE(wnd->Create(IDD_DLG_LOGIN, nullptr));
    wnd->ShowLogin();
    ASSERT_TRUE(wnd->IsNewLook());
    struct
    {
        int x, y, item;
    } rows[] = {
        {590, 20, LOGIN_ITEM_MIN}, {640, 20, LOGIN_ITEM_CLOSE},
        {600, 60, LOGIN_ITEM_AD}, // the language area lies over the advertisement
        {250, 95, LOGIN_ITEM_AD}, // so do the environment label and box
        {100, 100, LOGIN_ITEM_AD}, {400, 160, LOGIN_ITEM_ACCOUNT},
        {200, 160, 8}, // a hit-tested-only area of lower index covers the account box there {170, 260, LOGIN_ITEM_REMEMBER},
        {300, 300, LOGIN_ITEM_BUTTON}, {220, 376, LOGIN_ITEM_GUEST}, {500, 220, LOGIN_ITEM_FORGOT},
    };
    for (const auto& r : rows) EXPECT_EQ(wnd->GetHitItem(CPoint(r.x, r.y)), r.item) << r.x << "," << r.y;
    const QImage img = Picture();
    EXPECT_EQ(img.width(), kLoginNewWidth);
    EXPECT_LT(img.pixelColor(5, 200).lightness(), 100); // the new look is dark
    const CRect& account = wnd->GetItemRect(LOGIN_ITEM_ACCOUNT);
    EXPECT_EQ(img.pixelColor(account.left - 2, account.top - 3), QColor(Qt::white)); // the input's background
    // The tip is drawn white on the dark face.
    const CRect tip = wnd->GetItemRect(LOGIN_ITEM_TIP);
    auto white = [&](const QImage& i) {
        int n = 0;
        for (int y = tip.top; y < tip.bottom; ++y)
            for (int x = tip.left; x < tip.right; ++x) n += i.pixelColor(x, y).lightness() > 200;
        return n;
    };
    EXPECT_EQ(white(img), 0);
    wnd->SetTipText(u"Cannot connect", 1);
    EXPECT_GT(white(Picture()), 20);
    wnd.reset();
    ResetLoginLookForTest();
}

TEST_F(LoginWindowFixture, KeysButEnterRepaintTheInputs)
{
    QWidget* password = wnd->GetDlgItem(IDC_LOGIN_PASSWORD)->GetWidget();
    ASSERT_TRUE(password);
    const int before = wnd->GetInputRepaintCount();
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(password, &letter);
    EXPECT_EQ(wnd->GetInputRepaintCount(), before + 1);
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(wnd->GetAccountBox()->GetWidget(), &back);
    EXPECT_EQ(wnd->GetInputRepaintCount(), before + 2);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(password, &enter);
    EXPECT_EQ(wnd->GetInputRepaintCount(), before + 2);
}

TEST_F(LoginWindowFixture, TradeRefusalsReachTheUserAsAMessageBox)
{
    static std::vector<CString> boxes;
    boxes.clear();
    SetMessageBoxAnswerHook([](const CString& text, UINT) {
        boxes.push_back(text);
        return 1;
    });
    // The controller as the login window starts it: reporting to this window.
    CGoldTraderDlg controller(u"Demo");
    controller.SetHooks(wnd->GetTradeHooks());
    ASSERT_TRUE(controller.Create());
    // Buy while the trade side is not logged in: the refusal is posted and
    // must end in a box with its text, not in a dropped report.
    EXPECT_FALSE(controller.CheckTradeAvailable(1));
    ASSERT_TRUE(WaitUntil([] { return !boxes.empty(); }, kEventWaitMs));
    EXPECT_EQ(boxes[0], CTextRes::GetInstance()->LoadStringW(32024));
    EXPECT_FALSE(boxes[0].IsEmpty());
    // A report without a text of this window shows nothing.
    wnd->SendMessage(WM_LOGIN_TRADE_REPORT, 0, 0x12345678);
    EXPECT_EQ(boxes.size(), 1u);
    SetMessageBoxAnswerHook(nullptr);
}

TEST_F(LoginWindowFixture, TheProxyLinkOpensTheProxySettingsOnlyWhileNoLoginRuns)
{
    const CRect link = wnd->GetItemRect(LOGIN_ITEM_PROXY);
    ASSERT_FALSE(link.IsRectEmpty());
    ASSERT_FALSE(wnd->IsLoginRunning());
    // A frame closed by an earlier test asked the application to quit; until
    // its loop has turned once every modal loop returns at once.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    // The click runs the proxy dialog modally; note its caption and close it.
    QString caption;
    int opened = 0;
    auto closeWhenShown = [&] {
        if (GetRunningModalCount() == 0) return false;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isModal()) caption = w->windowTitle();
        ++opened;
        EndRunningModals(IDCANCEL);
        return true;
    };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { closeWhenShown(); });
    watch.start(10);
    wnd->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(link.left + 5, link.top + 5));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(caption, ToQString(CTextRes::GetInstance()->LoadStringW(7978)));
    // While a login runs the link does nothing.
    wnd->SetLinkingState(1);
    wnd->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(link.left + 5, link.top + 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);
    wnd->SetLinkingState(0);
    watch.stop();
}
