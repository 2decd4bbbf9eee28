// The proxy settings dialog: what a fresh installation shows, the kind row
// switching the fields, the port check, and where the password is kept.
#include "orders/DlgSetWeb.h"

#include "core/Config.h"
#include "shell/MessageBoxes.h"
#include "support/TestSupport.h"
#include "tradesession/HostRotation.h"
#include "win/Profile.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <sys/stat.h>

using namespace testsupport;

namespace {

// Kept at file level because the hook below is a plain function with no object to store into.
// SetUp empties it, so a count never includes boxes from an earlier test.
std::vector<CString> g_proxyBoxes;

// Answers at once with 1, the value of IDOK, so a refused save does not leave the test waiting for
// a user.
int ProxyRecordBox(const CString& text, UINT)
{
    g_proxyBoxes.push_back(text);
    return 1;
}

CString ProxyEditText(const CEdit& e)
{
    CString t;
    e.GetWindowText(t);
    return t;
}

} // namespace

// The program's own folder: the dialog writes where the program keeps its
// server lists, and the login window's environment is the real one.
class ProxyDialogTest : public ::testing::Test
{
protected:
    // Fixes the real environment first, because serverIni must name the file that the tests read
    // back. Passing a null key removes the whole section, and it is done for both environments so
    // that neither starts with saved settings.
    void SetUp() override
    {
        CConfig::GetInstance()->SetDemo(false);
        serverIni = CConfig::GetInstance()->GetServerIniPath(false);
        g_proxyBoxes.clear();
        SetMessageBoxAnswerHook(&ProxyRecordBox);
        // No proxy section yet, as shipped.
        for (const bool demo : {false, true})
            WritePrivateProfileStringW(u"SetWeb", nullptr, nullptr, CConfig::GetInstance()->GetServerIniPath(demo));
    }
    // The demo flag and the message box hook outlive the fixture, so both are put back for
    // whichever test runs next.
    void TearDown() override
    {
        CConfig::GetInstance()->SetDemo(false);
        SetMessageBoxAnswerHook(nullptr);
    }
    // Setting the selection from code does not raise CBN_SELCHANGE in Win32, so the notification
    // is sent by hand to make the dialog react as it would to a user's choice.
    void ChooseKind(CDlgSetWeb& dlg, int row)
    {
        dlg.m_comboKind.SetCurSel(row);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_WEB_KIND, CBN_SELCHANGE), 0);
    }
    std::string ServerIni() const { return ReadFile(serverIni.ToUtf8()); }
    // As a member it is constructed before SetUp runs, so the folder is in place before any path
    // is asked for or written.
    TempAppFolder app;
    CString serverIni;
};

TEST_F(ProxyDialogTest, FreshInstallShowsDefaultsWithFieldsOffAndPasswordMasked)
{
    CDlgSetWeb dlg;
    ASSERT_TRUE(dlg.Create(IDD_SET_WEB));
    EXPECT_EQ(dlg.m_comboKind.GetCurSel(), 0);
    EXPECT_EQ(ProxyEditText(dlg.m_editAddr), CString(CDlgSetWeb::DefaultAddress()));
    EXPECT_EQ(ProxyEditText(dlg.m_editPort), CString(u"8080"));
    EXPECT_TRUE(ProxyEditText(dlg.m_editUser).IsEmpty());
    EXPECT_TRUE(ProxyEditText(dlg.m_editPassword).IsEmpty());
    for (CEdit* e : {&dlg.m_editAddr, &dlg.m_editPort, &dlg.m_editUser, &dlg.m_editPassword})
        EXPECT_FALSE(e->IsWindowEnabled());
    // The cast gives null if the control is not backed by a QLineEdit, and the assertion then
    // stops the test before the pointer is used.
    auto* pw = qobject_cast<QLineEdit*>(dlg.m_editPassword.GetWidget());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);

    // Goes to a proxy kind and back to row 0, since the fields must follow the row in both
    // directions.
    ChooseKind(dlg, 2);
    for (CEdit* e : {&dlg.m_editAddr, &dlg.m_editPort, &dlg.m_editUser, &dlg.m_editPassword})
        EXPECT_TRUE(e->IsWindowEnabled());
    ChooseKind(dlg, 0);
    EXPECT_FALSE(dlg.m_editPassword.IsWindowEnabled());
    dlg.DestroyWindow();
}

TEST_F(ProxyDialogTest, PortOutsideRangeIsRefusedAndNothingWritten)
{
    CDlgSetWeb dlg;
    ASSERT_TRUE(dlg.Create(IDD_SET_WEB));
    ChooseKind(dlg, 1);
    dlg.m_editAddr.SetWindowText(u"10.0.0.5");
    // 0 and 65536 lie just outside the accepted range of 1 to 65535; the others are empty, not
    // purely digits, negative or far too large. Each must give exactly one message box.
    for (const char16_t* bad : {u"0", u"65536", u"", u"80a", u"-1", u"999999"}) {
        g_proxyBoxes.clear();
        dlg.m_editPort.SetWindowText(bad);
        EXPECT_FALSE(dlg.SaveSettings()) << CString(bad).ToUtf8();
        EXPECT_EQ(g_proxyBoxes.size(), 1u);
    }
    // The default of 7 comes back only if the key is absent, and SetUp removed the section, so 7
    // shows that no refused save left a partial entry.
    EXPECT_EQ(GetPrivateProfileIntW(u"SetWeb", u"nType", 7, serverIni), 7u); // nothing written
    // The port box still holds 999999 from the last pass of the loop, so OK meets the same
    // refusal.
    dlg.SendMessage(WM_COMMAND, IDC_WEB_OK, 0); // OK refused too: the dialog stays
    EXPECT_TRUE(dlg.IsWindowVisible());
    for (const char16_t* good : {u"1", u"65535", u"3128"}) {
        dlg.m_editPort.SetWindowText(good);
        EXPECT_TRUE(dlg.SaveSettings()) << CString(good).ToUtf8();
    }
    dlg.DestroyWindow();
}

TEST_F(ProxyDialogTest, SaveKeepsPasswordOnlyInOwnerOnlyFileAndReloads)
{
    // A password an older version left in the shared file is moved out.
    WritePrivateProfileStringW(u"SetWeb", u"Password", u"old", serverIni);
    {
        CDlgSetWeb dlg;
        ASSERT_TRUE(dlg.Create(IDD_SET_WEB));
        // The old password must still be shown, so moving it out of the shared file does not lose
        // it for the user.
        EXPECT_EQ(ProxyEditText(dlg.m_editPassword), CString(u"old"));
        ChooseKind(dlg, 2);
        dlg.m_editAddr.SetWindowText(u"proxy.example");
        dlg.m_editPort.SetWindowText(u"1080");
        dlg.m_editUser.SetWindowText(u"alice");
        dlg.m_editPassword.SetWindowText(u"s3cret");
        dlg.SendMessage(WM_COMMAND, IDC_WEB_OK, 0);
        EXPECT_EQ(dlg.GetModalResult(), IDOK);
        dlg.DestroyWindow();
    }
    const std::string shared = ServerIni();
    // Searches the raw text of the file rather than one key, so the password is caught wherever it
    // might have been written. The key name must be gone as well, including the entry planted
    // above.
    EXPECT_EQ(shared.find("s3cret"), std::string::npos);
    EXPECT_EQ(shared.find("Password"), std::string::npos);
    // The file holds 1 here although row 2 was chosen and nKind reads back as 2 below, so this key
    // must not be taken for the row number.
    EXPECT_NE(shared.find("nWebType=1"), std::string::npos);
    EXPECT_NE(ReadFile(app.file("UserData/proxy.ini")).find("s3cret"), std::string::npos);
    struct stat st{};
    ASSERT_EQ(::stat(app.file("UserData/proxy.ini").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Set in the login window, the proxy is the one the login that follows
    // connects through, a demo login as much as a real one: the session's
    // reader of either environment sees what the dialog saved.
    for (const bool demo : {false, true}) {
        // The dialog saved only once, with demo off, so the demo pass fails if the settings reach
        // just the current environment.
        CConfig::GetInstance()->SetDemo(demo);
        tagProxySetting s;
        CDlgSetWeb::LoadSettings(s);
        const tagProxySetting session = CHostRotation().ReadProxy();
        for (const tagProxySetting& r : {s, session}) {
            EXPECT_EQ(r.nKind, 2) << demo;
            EXPECT_EQ(r.strHost, "proxy.example") << demo;
            EXPECT_EQ(r.nPort, 1080) << demo;
            EXPECT_EQ(r.strUser, "alice") << demo;
            EXPECT_EQ(r.strPassword, "s3cret") << demo;
        }
    }
    CConfig::GetInstance()->SetDemo(false);

    // A new dialog has no state from the first one, so what it shows must come from the stored
    // settings. Its fields must be enabled on opening, without a selection change being sent.
    CDlgSetWeb again;
    ASSERT_TRUE(again.Create(IDD_SET_WEB));
    EXPECT_EQ(again.m_comboKind.GetCurSel(), 2);
    EXPECT_EQ(ProxyEditText(again.m_editPassword), CString(u"s3cret"));
    EXPECT_TRUE(again.m_editPassword.IsWindowEnabled());
    again.DestroyWindow();
}

TEST_F(ProxyDialogTest, NoRowChosenSavesNoProxyAndCancelWritesNothing)
{
    {
        CDlgSetWeb dlg;
        ASSERT_TRUE(dlg.Create(IDD_SET_WEB));
        // -1 clears the selection, and saving must treat that as row 0 instead of storing a
        // negative kind.
        dlg.m_comboKind.SetCurSel(-1);
        dlg.m_editPort.SetWindowText(u"junk"); // unused without a proxy
        EXPECT_TRUE(dlg.SaveSettings());
        dlg.DestroyWindow();
    }
    // The defaults differ from the expected values on purpose: a missing key would give 7 here and
    // 0 for the port. Getting 0 and 8080 shows that both were written, with the unusable port text
    // replaced by the default.
    EXPECT_EQ(GetPrivateProfileIntW(u"SetWeb", u"nType", 7, serverIni), 0u);
    EXPECT_EQ(GetPrivateProfileIntW(u"SetWeb", u"Port", 0, serverIni), 8080u);

    // Taken after the first dialog has saved, so comparing the whole text at the end shows that
    // the edits made before Cancel left the file unchanged.
    const std::string before = ServerIni();
    CDlgSetWeb dlg;
    ASSERT_TRUE(dlg.Create(IDD_SET_WEB));
    ChooseKind(dlg, 1);
    dlg.m_editAddr.SetWindowText(u"1.2.3.4");
    dlg.SendMessage(WM_COMMAND, IDOK, 0); // Enter: not a dialog key here
    EXPECT_TRUE(dlg.IsWindowVisible());
    dlg.SendMessage(WM_COMMAND, IDC_WEB_CANCEL, 0);
    EXPECT_EQ(dlg.GetModalResult(), IDCANCEL);
    EXPECT_EQ(ServerIni(), before);
    dlg.DestroyWindow();
}
