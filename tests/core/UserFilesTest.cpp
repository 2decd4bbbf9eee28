// The user's files are the user's alone: a new user folder and the files the
// program writes in it are owner-only whatever the umask, older open ones are
// tightened, and the start-up care of the program folder removes what a
// crashed ini writer left behind.
#include "ConfigTestFixture.h"

#include "core/Des.h"
#include "core/SecuritySettings.h"
#include "core/StartupCleanup.h"
#include "win/PrivateFiles.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace {

mode_t Mode(const std::string& path)
{
    struct stat st
    {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets the umask for the scope: the modes must not depend on it.
struct OpenUmask
{
    mode_t old = ::umask(0);
    ~OpenUmask() { ::umask(old); }
};

struct LoginSource : IConfigLoginSource
{
    CString name, password;
    CString GetLoginName() const override { return name; }
    CString GetPassword() const override { return password; }
};

class UserFilesTest : public ConfigFixture
{
protected:
    std::string File(const char* rel) const { return m_app.file(rel); }
};

TEST_F(UserFilesTest, NewUserFolderAndItsFilesAreOwnerOnly)
{
    OpenUmask umask0;
    // The copied program folder left UserData open, as older versions did.
    ::chmod(File("UserData").c_str(), 0755);
    LoginAs(u"alice");
    EXPECT_EQ(Mode(File("UserData")), 0700u);
    EXPECT_EQ(Mode(File("UserData/alice")), 0700u);
    EXPECT_EQ(Mode(File("UserData/alice/ClientStore.db")), 0600u);

    // The remembered password's cipher text, also in a file an older version
    // left readable by everyone.
    testsupport::WriteFile(File("UserData/User.ini"), "[INFO]\r\nnLang=0\r\n");
    ::chmod(File("UserData/User.ini").c_str(), 0644);
    LoginSource login;
    login.name = u"alice";
    login.password = u"secret";
    IConfigLoginSource* prev = CConfig::SetLoginSource(&login);
    ASSERT_TRUE(Cfg()->SetCurrentUser(u"alice", DesEncryptToHex(u"secret"), 1));
    EXPECT_EQ(Cfg()->SaveAccountToUserIni(), 1);
    CConfig::SetLoginSource(prev);
    EXPECT_NE(testsupport::ReadFile(File("UserData/User.ini")).find("alice"), std::string::npos);
    EXPECT_EQ(Mode(File("UserData/User.ini")), 0600u);

    // Every ini the program writes under UserData is new 0600; other files keep
    // their mode.
    ASSERT_TRUE(CreatePrivateFolder(File("UserData/alice/deeper/still")));
    EXPECT_EQ(Mode(File("UserData/alice/deeper")), 0700u);
    EXPECT_EQ(Mode(File("UserData/alice/deeper/still")), 0700u);
    ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"b", u"c", CString(File("UserData/alice/deeper/still/x.ini"))));
    EXPECT_EQ(Mode(File("UserData/alice/deeper/still/x.ini")), 0600u);
    ::chmod(File("config/zqclt.ini").c_str(), 0640);
    ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"b", u"c", CString(File("config/zqclt.ini"))));
    EXPECT_EQ(Mode(File("config/zqclt.ini")), 0640u);

    // Paths that only look like UserData are not taken for it.
    EXPECT_TRUE(IsUserDataPath(File("UserData/../UserData/x")));
    EXPECT_FALSE(IsUserDataPath(File("UserData/../config/x")));
    EXPECT_FALSE(IsUserDataPath(File("UserDataX/x")));
}

TEST_F(UserFilesTest, StartUpRemovesStaleTempFilesAndTightensModes)
{
    // A pid that is certainly gone: a child that has ended.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child), self = std::to_string(::getpid());

    const struct
    {
        std::string rel;
        bool removed;
    } temps[] = {
        {"config/zqclt.ini.tmp" + dead + "-1", true},
        {"UserData/bob/setting.ini.tmp" + dead + "-27", true},
        {"UserData/User.ini.tmp" + self + "-3", false}, // this process may be writing it
        {"config/zqsvr.ini.tmp1-1", false}, // a running process's
        {"config/data.tmp", false}, // not the writer's name
        {"config/x.tmpabc-1", false},
        {"config/x.tmp" + dead + "-", false},
        // The formula library's save that did not reach its rename.
        {"UserData/bob/formular.dat备份", true},
        {"UserData/bob/formular.dat", false},
    };
    std::filesystem::create_directories(File("UserData/bob"));
    for (const auto& t : temps) testsupport::WriteFile(File(t.rel.c_str()), "half");
    testsupport::WriteFile(File("UserData/bob/setting.ini"), "[a]\r\n");
    ::chmod(File("UserData/bob").c_str(), 0755);
    ::chmod(File("UserData/bob/setting.ini").c_str(), 0644);
    ::chmod(File("config/security.ini").c_str(), 0644);
    ::chmod(File("config/rsa_public.pem").c_str(), 0644);
    // The daily logs, as an older version left them.
    testsupport::WriteFile(File("log/2026-1-1.txt"), "[1] Login done: account=***01\n");
    ::chmod(File("log").c_str(), 0755);
    ::chmod(File("log/2026-1-1.txt").c_str(), 0644);
    // A link inside UserData is not followed out of it.
    testsupport::WriteFile(File("outside.txt"), "x");
    ::chmod(File("outside.txt").c_str(), 0644);
    std::filesystem::create_symlink(File("outside.txt"), File("UserData/bob/link"));

    const tagStartupCleanup r = PrepareProgramFolder();
    EXPECT_EQ(r.nStaleTempsRemoved, 3);
    for (const auto& t : temps) EXPECT_EQ(std::filesystem::exists(File(t.rel.c_str())), !t.removed) << t.rel;
    EXPECT_GE(r.nModesTightened, 2);
    EXPECT_EQ(Mode(File("UserData")), 0700u);
    EXPECT_EQ(Mode(File("UserData/bob")), 0700u);
    EXPECT_EQ(Mode(File("UserData/bob/setting.ini")), 0600u);
    EXPECT_EQ(Mode(File("config/security.ini")), 0600u);
    EXPECT_EQ(Mode(File("config/rsa_public.pem")), 0600u);
    EXPECT_EQ(Mode(File("outside.txt")), 0644u);
    EXPECT_EQ(Mode(File("log")), 0700u);
    EXPECT_EQ(Mode(File("log/2026-1-1.txt")), 0600u);
    // Nothing left to do the second time.
    EXPECT_EQ(PrepareProgramFolder().nModesTightened, 0);

    // Reading the keys tightens their files too.
    ::chmod(File("config/security.ini").c_str(), 0644);
    ReloadSecuritySettings();
    EXPECT_EQ(GetSecuritySettings().strPasswordDesKey.size(), 8u);
    EXPECT_EQ(Mode(File("config/security.ini")), 0600u);
}

TEST_F(UserFilesTest, OnlyAKeyFileInsideTheProgramFolderIsMadePrivate)
{
    // Someone else's file beside the program folder.
    const std::filesystem::path app = std::filesystem::path(File("")).parent_path();
    const std::string beside = app.filename().string() + "-key.pem";
    const std::string outside = (app.parent_path() / beside).string();
    const std::string pem = testsupport::ReadFile(File("config/rsa_public.pem"));
    testsupport::WriteFile(outside, pem);
    ::chmod(outside.c_str(), 0644);
    ::chmod(File("config").c_str(), 0755);
    ::chmod(File("config/rsa_public.pem").c_str(), 0644);
    const std::string ini = testsupport::ReadFile(File("config/security.ini"));
    const std::string line = "rsa_public_key_file=config/rsa_public.pem";
    ASSERT_NE(ini.find(line), std::string::npos);
    const struct
    {
        std::string keyFile;
        std::string path;
        mode_t mode;
    } cases[] = {
        {"../" + beside, outside, 0644}, // climbs out: read, but left as it is
        {"config/../../" + beside, outside, 0644},
        {"config", File("config"), 0755}, // a folder is no key file
        {"config/../config/rsa_public.pem", File("config/rsa_public.pem"), 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyFile);
        std::string text = ini;
        text.replace(text.find(line), line.size(), "rsa_public_key_file=" + c.keyFile);
        testsupport::WriteFile(File("config/security.ini"), text);
        ReloadSecuritySettings();
        const tagSecuritySettings s = GetSecuritySettings();
        EXPECT_EQ(Mode(c.path), c.mode);
        EXPECT_EQ(s.strRsaPublicKeyPem, c.mode == 0755 ? std::string() : pem);
        PrepareProgramFolder();
        EXPECT_EQ(Mode(c.path), c.mode);
    }
    std::filesystem::remove(outside);
    testsupport::WriteFile(File("config/security.ini"), ini);
    ReloadSecuritySettings();
}

} // namespace
