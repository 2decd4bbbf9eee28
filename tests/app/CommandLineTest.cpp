// The URL scheme's command line parsed into the login fields, the secrets
// kept out of the log, and the scheme's desktop entry.
#include "core/Aes.h"
#include "core/Log.h"
#include "core/SecuritySettings.h"
#include "shell/CommandLine.h"
#include "support/TestSupport.h"
#include "win/AppFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using namespace testsupport;

namespace {

struct UrlCase
{
    const char* arg;
    const char16_t* name;
    const char16_t* pwd;
    int rgs;
    bool refused; // a link of ours that gave no login: start-up says so
};

CWebProtocolCommandLineInfo Parse(const std::vector<std::string>& args)
{
    CWebProtocolCommandLineInfo info;
    ParseCommandLine(info, args);
    return info;
}

} // namespace

TEST(CommandLine, PlainUrlItems)
{
    TempAppFolder app;
    const UrlCase cases[] = {
        // prefix, "/", "?", name & password
        {"zivadi5://rgs/?login_name=ann&pwd=s3cret", u"ann", u"s3cret", 1, false},
        // unknown item first, last item without a trailing "&"
        {"zivadi5://rgs?foo=1&pwd=p&login_name=bob", u"bob", u"p", 1, false},
        // an empty item ends the examination
        {"zivadi5://rgs//??login_name=cy&&pwd=x", u"cy", u"", 0, true},
        // wrong letter case of the prefix: not our link at all
        {"ZIVADI5://rgs/?login_name=ann&pwd=s", u"", u"", 0, false},
        // text beginning with "&" yields no item
        {"zivadi5://rgs/&login_name=ann&pwd=s", u"", u"", 0, true},
        // values are taken verbatim
        {"zivadi5://rgs/?login_name=a%20b&pwd= x ", u"a%20b", u" x ", 1, false},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.arg);
        const CWebProtocolCommandLineInfo info = Parse({c.arg});
        EXPECT_EQ(info.m_strLoginName, CString(c.name));
        EXPECT_EQ(info.m_strPwd, CString(c.pwd));
        EXPECT_EQ(info.m_bRgsLogin, c.rgs);
        EXPECT_EQ(info.m_bLinkUnreadable, c.refused);
    }
    const CWebProtocolCommandLineInfo first = Parse({"zivadi5://rgs/?login_name=ann&pwd=s3cret"});
    EXPECT_EQ(first.m_strLang, CString(u"zh_CN"));
    EXPECT_EQ(first.m_strAccountType, CString(u"real"));
}

TEST(CommandLine, EncipheredPayloadAndTheLogNeverSeesSecrets)
{
    TempAppFolder app;
    ReloadSecuritySettings();
    tagAesKeyContext key(GetSecuritySettings().strUrlParamAesKey);
    const std::string hex =
        AesEncryptToHex(key, "login_name=dan&amp;pwd=Hidden99&amp;token=Tok77&amp;lang=en&amp;account_type=Demo&");
    ASSERT_FALSE(hex.empty());

    ASSERT_TRUE(SetLogFileName(u"cmdline.txt"));
    g_nLogLevel = 5;
    const CWebProtocolCommandLineInfo info = Parse({"zivadi5://rgs/" + hex,
                                                    "zivadi5://rgs/?login_name=eve&pwd=Plain55&token=Tok88&"});
    // The second (plain) argument overrides the name and password.
    EXPECT_EQ(info.m_strLoginName, CString(u"eve"));
    EXPECT_EQ(info.m_strPwd, CString(u"Plain55"));
    EXPECT_EQ(info.m_strLang, CString(u"en"));
    EXPECT_EQ(info.m_strAccountType, CString(u"Demo"));
    EXPECT_EQ(info.m_bRgsLogin, 1);

    const CWebProtocolCommandLineInfo only = Parse({"zivadi5://rgs/" + hex});
    EXPECT_EQ(only.m_strLoginName, CString(u"dan"));
    EXPECT_EQ(only.m_strPwd, CString(u"Hidden99"));
    EXPECT_EQ(only.m_strToken, CString(u"Tok77"));

    // A lone item without "&" is taken for cipher text and gives nothing.
    EXPECT_EQ(Parse({"zivadi5://rgs/?login_name=x"}).m_bRgsLogin, 0);
    // Cipher text damaged in its first block loses the name: refused, and
    // the password that still deciphers stays out of the log. A readable
    // link after it is taken.
    const std::string damaged = std::string(32, '0') + hex.substr(32);
    EXPECT_TRUE(Parse({"zivadi5://rgs/" + damaged}).m_bLinkUnreadable);
    EXPECT_FALSE(Parse({"zivadi5://rgs/" + damaged, "zivadi5://rgs/?login_name=eve&pwd=Plain55&"}).m_bLinkUnreadable);

    const std::string log = ReadFile(app.file("log/cmdline.txt"));
    EXPECT_NE(log.find("ParseParam"), std::string::npos);
    for (const char* secret : {"Hidden99", "Plain55", "Tok77", "Tok88", hex.c_str()})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    g_nLogLevel = 1;
}

TEST(CommandLine, LogMaskCoversEveryValueOnce)
{
    const struct
    {
        const char16_t* text;
        const char16_t* masked;
    } cases[] = {
        {u"login_name=a&pwd=s&token=t&x=1", u"login_name=a&pwd=***&token=***&x=1"},
        {u"pwd=&pwd=x&pwd=", u"pwd=&pwd=***&pwd="},
        {u"pwd=pwd=x&token=token=y", u"pwd=***&token=***"},
        {u"xpwd=1&&token=", u"xpwd=***&&token="},
        {u"zivadi5://rgs/?pwd=a&b", u"zivadi5://rgs/?pwd=***&b"},
        {u"no secrets here", u"no secrets here"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskLoginSecrets(CString(c.text)), CString(c.masked)) << CString(c.text).ToUtf8();

    // Many keys in one argument: every value masked (a mask that copied the
    // whole text at each key grew with the square of the length).
    CString many, expected;
    for (int i = 0; i < 5000; ++i) {
        many += u"pwd=secret&token=t&";
        expected += u"pwd=***&token=***&";
    }
    EXPECT_EQ(MaskLoginSecrets(many), expected);
}

TEST(CommandLine, DesktopEntryWrittenOnceAndNeverThroughUnsafePaths)
{
    TempDir data;
    const char* prev = std::getenv("XDG_DATA_HOME");
    const std::string saved = prev ? prev : "";
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);

    EXPECT_EQ(RegisterUrlProtocol(u""), 0);
    EXPECT_EQ(RegisterUrlProtocol(u"/opt/ravn5/ravn5\nExec=evil"), 0);
    EXPECT_EQ(RegisterUrlProtocol(u"/opt/my \"ravn5\"/ravn5"), 1);
    const std::string entry = ReadFile(UrlProtocolEntryPath());
    EXPECT_NE(entry.find("MimeType=x-scheme-handler/zivadi5;"), std::string::npos);
    EXPECT_NE(entry.find("Exec=\"/opt/my \\\\\"ravn5\\\\\"/ravn5\" %u"), std::string::npos) << entry;
    EXPECT_NE(ReadFile(data.file("applications/mimeapps.list")).find("x-scheme-handler/zivadi5=ravn5-zivadi5.desktop"),
              std::string::npos);
    // An existing entry is never rewritten, whatever program it names.
    EXPECT_EQ(RegisterUrlProtocol(u"/elsewhere/ravn5"), 2);
    EXPECT_EQ(ReadFile(UrlProtocolEntryPath()), entry);

    if (saved.empty())
        unsetenv("XDG_DATA_HOME");
    else
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
}
