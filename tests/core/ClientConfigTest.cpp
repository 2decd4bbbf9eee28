/*
 * Pins down how client and server ini values reach their readers: the defaults without an ini, the
 * key picked for the language, the cutting and splitting of values, and which values are cached. A
 * test writes ini text into a temporary app folder and reads it back through Cfg() or free
 * functions. The configuration and text objects are singletons, so cached values, the language and
 * the demo flag would leak from test to test if the fixture did not reset them. The demo flag
 * matters because it decides which server ini is used.
 */
#include "core/ClientConfig.h"

#include "win/AppFolder.h"
#include "core/Config.h"
#include "support/TestSupport.h"
#include "platform/TextRes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class ClientConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Values cached by an earlier test must go first; the next Cfg() call then starts without
        // them, and m_home, being a member, already exists by now.
        CClientConfig::DestroyInstance();
        CTextRes::DestroyInstance();
        // Set after DestroyInstance, on the new object; set before it, the language would be lost
        // with the old one.
        CTextRes::GetInstance()->SetLangType(0);
        CConfig::GetInstance()->SetDemo(true);
    }
    // Runs before the member m_home is destroyed, so the singletons are dropped while the
    // temporary folder still exists.
    void TearDown() override
    {
        CClientConfig::DestroyInstance();
        CTextRes::DestroyInstance();
        CTextRes::GetInstance()->SetLangType(0);
        CConfig::GetInstance()->SetDemo(false);
    }
    void WriteClientIni(const std::string& text) { testsupport::WriteFile(m_home.file("config/zqclt.ini"), text); }
    // The path is asked for at the moment of the call, so the text lands in the ini of the
    // environment last chosen with SetDemo, which SetUp makes the demo one.
    void WriteServerIni(const std::string& text)
    {
        testsupport::WriteFile(CConfig::GetInstance()->GetEnvServerIniPath().ToUtf8(), text);
    }
    // Fetches the instance on each call; a stored pointer would dangle after the DestroyInstance
    // in the middle of the caching test.
    CClientConfig* Cfg() { return CClientConfig::GetInstance(); }

    testsupport::TempAppFolder m_home;
};

} // namespace

TEST_F(ClientConfigTest, WithoutAnyIniEveryReaderGivesItsDefault)
{
    // The temporary folder comes with a client ini, which the last test reads, so it has to be
    // removed to reach the defaults.
    std::filesystem::remove(m_home.file("config/zqclt.ini"));
    // Indexed by switch kind. Slot 0 only fills the place, since the loop starts at 1 and kind 0
    // is checked apart with another result.
    const bool switchDefaults[] = {false, true, true,  true,  true, true,  true, true,  true, true,
                                   false, true, false, false, true, false, true, false, true, false};
    for (int kind = 1; kind <= 19; ++kind) EXPECT_EQ(GetFuncCtlSwitch(kind), switchDefaults[kind]) << kind;
    // Kinds on either side of 1 to 19 count as switched on.
    EXPECT_TRUE(GetFuncCtlSwitch(0));
    EXPECT_TRUE(GetFuncCtlSwitch(20));
    EXPECT_EQ(IsSpreadFloat(), 0) << "its own reader defaults to 0, the table's to 1";

    const std::pair<int, int> ints[] = {{CFG_COMPANY_MODE, 1},
                                        {CFG_SYMBOLPARAM_NDIGITS, 5},
                                        {CFG_LOGIN_COMPANYID, 1},
                                        {CFG_TIMESPAN_FOREIGN, 21600},
                                        {CFG_FIRSTQUERYID, 3223601},
                                        {CFG_CALENDAR_SHELLOPEN, 0},
                                        {CFG_VIDEOLIVE_SHELLOPEN, 2},
                                        {CFG_GMT_TIMEZONE, 0},
                                        {CFG_LIST_VER, 0},
                                        {2, 0},
                                        {3, 0},
                                        {13, 0}};
    for (const auto& [kind, value] : ints) EXPECT_EQ(Cfg()->GetConfigInt(kind), value) << kind;
    EXPECT_EQ(Cfg()->GetConfigString(CFG_HELP_PDF), u"RAVN5-help.pdf");
    EXPECT_EQ(Cfg()->GetConfigString(CFG_VE_PLATFORM), u"kitu");
    EXPECT_TRUE(Cfg()->GetConfigString(CFG_CODE_XAUUSD).IsEmpty());
    EXPECT_TRUE(Cfg()->GetConfigString(1).IsEmpty());

    EXPECT_EQ(GetSkinDir(), u".");
    EXPECT_TRUE(Cfg()->GetPicturePath(PIC_LOGIN_BK).IsEmpty());
    EXPECT_TRUE(Cfg()->GetText(TEXT_MAIN_TITLE).IsEmpty());
    EXPECT_TRUE(Cfg()->GetWebPageUrl(WEB_REG_REAL).IsEmpty());
    std::vector<int> watch;
    GetDefaultWatchList(watch);
    EXPECT_TRUE(watch.empty());
    // Filled beforehand to show that the call empties its outputs when the entry is missing,
    // rather than leaving the old text. It still returns 1.
    CString a = u"x", b = u"x", c = u"x";
    EXPECT_EQ(GetSkinEntry(1, a, b, c), 1);
    EXPECT_TRUE(a.IsEmpty() && b.IsEmpty() && c.IsEmpty());
    EXPECT_EQ(FindCustomToolbarButton(), -1);
    // The login links fall back to the text library.
    CString first, second;
    // With no override, both demo texts are the same library string; the password pair below has a
    // string of its own.
    GetRegDemoTexts(first, second);
    EXPECT_EQ(first, CTextRes::GetInstance()->LoadStringW(60736));
    EXPECT_FALSE(first.IsEmpty());
    EXPECT_EQ(second, first);
    GetRegPwdTexts(first, second);
    EXPECT_EQ(first, CTextRes::GetInstance()->LoadStringW(60742));
}

// Each language reads its own key: simplified the plain one, traditional the
// "w" one, English the "en" one (or, without it, the "w" one).
TEST_F(ClientConfigTest, TextsAndBlockNamesReadTheKeyOfTheLanguageInUse)
{
    // The gaps are deliberate: wndclass-name has a "w" key that must be ignored, about-tip has
    // nothing but a "w" key, number 2 holds id 0, and the select block has no English name.
    WriteClientIni("[TEXT]\r\nmain-title=主标题\r\nmain-titlew=主標題\r\nmain-titleen=Main Title\r\n"
                   "wndclass-name=Cls\r\nwndclass-namew=WrongCls\r\nabout-tipw=About\r\n"
                   "[BLOCK]\r\nblockid1=5\r\nblockid2=0\r\nblockid3=7\r\nblockname1=外汇\r\nblocknamew1=外匯\r\n"
                   "blocknameen1=Forex\r\nblockname3=七\r\n"
                   "[SELECTBLOCK]\r\nblockname2=贵金属\r\nblocknamew2=貴金屬\r\n");
    struct Case
    {
        int langType;
        const char16_t* title;
        const char16_t* block;
        const char16_t* select;
    };
    for (const Case& c : {Case{0, u"主标题", u"外汇", u"贵金属"}, Case{1, u"主標題", u"外匯", u"貴金屬"},
                          Case{2, u"Main Title", u"Forex", u"貴金屬"}}) {
        SCOPED_TRACE(c.langType);
        // The same CClientConfig serves all three passes, so a text kept from the previous
        // language would fail here.
        CTextRes::GetInstance()->SetLangType(c.langType);
        EXPECT_EQ(Cfg()->GetText(TEXT_MAIN_TITLE), c.title);
        EXPECT_EQ(Cfg()->GetText(TEXT_WNDCLASS_NAME), u"Cls") << "no language variant";
        // Looked up by id, not by number: id 5 stands in blockid1, so the name comes from the
        // blockname1 family of keys.
        EXPECT_EQ(GetBlockNameById(5), c.block);
        // Here the argument is the number in the key itself, 2 for blockname2 or blocknamew2.
        EXPECT_EQ(GetSelectBlockName(2), c.select);
    }
    CTextRes::GetInstance()->SetLangType(0);
    // Simplified does not fall back to the "w" key; of the three languages, just English does.
    EXPECT_TRUE(Cfg()->GetText(TEXT_ABOUT_TIP).IsEmpty());
    EXPECT_TRUE(Cfg()->GetText(0).IsEmpty());
    EXPECT_TRUE(Cfg()->GetText(11).IsEmpty());
    // The scan ends at the first empty id: 7 under number 3 is never reached.
    EXPECT_TRUE(GetBlockNameById(7).IsEmpty());
    // Id 0 marks the end of the list, so it never matches, although blockid2 holds it.
    EXPECT_TRUE(GetBlockNameById(0).IsEmpty());
}

TEST_F(ClientConfigTest, PicturesFavouritesSkinsAndCutValues)
{
    // Longer than the reader returns; the last check of this test shows where it is cut.
    const std::string longValue(300, 'v');
    WriteClientIni(
        "[PIC]\r\nlogin-bk=a.png\r\nmain-logo=\r\nhtml-calendar-logo=cal/c.png\r\n"
        "[default]\r\nzixuan=12|0||34| -5|7x|abc\r\n"
        "[skin]\r\ndir=styles\r\nskin-2-displayname=Dark\r\nskin-2-filename=dark.cjstyles\r\nskin-2-ini=dark.ini\r\n"
        "[login-text]\r\nreg-demo=Try it\r\n"
        "[CONFIGVALUE]\r\nhelp-pdf=" +
        longValue + "\r\n");
    // The ini holds a path relative to the img folder, and subfolders such as cal/ are kept.
    EXPECT_EQ(Cfg()->GetPicturePath(PIC_LOGIN_BK), GetAppFolder() + u"img/a.png");
    EXPECT_TRUE(Cfg()->GetPicturePath(PIC_MAIN_LOGO).IsEmpty()) << "not the bare img folder";
    EXPECT_EQ(Cfg()->GetPicturePath(PIC_HTML_CALENDAR_LOGO), GetAppFolder() + u"img/cal/c.png");
    EXPECT_TRUE(Cfg()->GetPicturePath(16).IsEmpty());

    // The 99 shows that the list is appended to, not cleared. From the ini, 12 and 34 are taken,
    // the empty part and the 0 are skipped, " -5" gives -5, "7x" gives 7, and "abc" has no number
    // and is dropped.
    std::vector<int> watch = {99};
    GetDefaultWatchList(watch);
    EXPECT_EQ(watch, (std::vector<int>{99, 12, 34, -5, 7}));

    CString name, file, ini;
    // The number becomes part of the keys, here skin-2-displayname, skin-2-filename and
    // skin-2-ini.
    GetSkinEntry(2, name, file, ini);
    EXPECT_EQ(name, u"Dark");
    EXPECT_EQ(file, u"dark.cjstyles");
    EXPECT_EQ(ini, u"dark.ini");
    EXPECT_EQ(GetSkinDir(), u"styles");

    CString first, second;
    GetRegDemoTexts(first, second);
    EXPECT_EQ(first, u"Try it");
    // The two texts fall back separately: an override of the first leaves the second with its
    // library string.
    EXPECT_EQ(second, CTextRes::GetInstance()->LoadStringW(60736));

    EXPECT_EQ(Cfg()->GetConfigString(CFG_HELP_PDF).GetLength(), 259);
}

TEST_F(ClientConfigTest, CachedValuesAndWhatIsReadAgain)
{
    WriteClientIni("[CONFIGVALUE]\r\ncompany-mode=0\r\ncode-xauusd=\r\nlogin-companyid=3\r\n"
                   "[FUNCCTL]\r\nonlychsimple=1\r\n");
    // These first reads give the cache its chance to form before the ini is rewritten under the
    // same instance.
    EXPECT_EQ(Cfg()->GetConfigInt(CFG_COMPANY_MODE), 0);
    EXPECT_TRUE(Cfg()->GetConfigString(CFG_CODE_XAUUSD).IsEmpty());
    EXPECT_TRUE(GetFuncCtlSwitch(FUNCCTL_ONLYCHSIMPLE));
    WriteClientIni("[CONFIGVALUE]\r\ncompany-mode=4\r\ncode-xauusd=XAU\r\nlogin-companyid=6\r\n"
                   "[FUNCCTL]\r\nonlychsimple=0\r\n");
    // A stored 0 and an empty code are read again; switches and plain values always are.
    EXPECT_EQ(Cfg()->GetConfigInt(CFG_COMPANY_MODE), 4);
    EXPECT_EQ(Cfg()->GetConfigString(CFG_CODE_XAUUSD), u"XAU");
    EXPECT_EQ(Cfg()->GetConfigInt(CFG_LOGIN_COMPANYID), 6);
    EXPECT_FALSE(GetFuncCtlSwitch(FUNCCTL_ONLYCHSIMPLE));
    // Mode 4 and code XAU have been read by now and are non-empty, so the 9 and GOLD written here
    // must not show until the instance is replaced.
    WriteClientIni("[CONFIGVALUE]\r\ncompany-mode=9\r\ncode-xauusd=GOLD\r\n");
    EXPECT_EQ(Cfg()->GetConfigInt(CFG_COMPANY_MODE), 4) << "kept once non-zero";
    EXPECT_EQ(Cfg()->GetConfigString(CFG_CODE_XAUUSD), u"XAU");
    CClientConfig::DestroyInstance();
    EXPECT_EQ(Cfg()->GetConfigInt(CFG_COMPANY_MODE), 9);
}

TEST_F(ClientConfigTest, ServerIniAddressesToolbarAndIndent)
{
    // The three URL sections differ in RegReal, while DataCollect stands in the first alone. Id
    // 51056 appears twice, under 30 and 31, to show which one is found.
    WriteServerIni("[URL]\r\nRegReal=http://127.0.0.1:18080/gb/real\r\nDataCollect=http://127.0.0.1:18080/gb/dc\r\n"
                   "[URL2]\r\nRegReal=http://127.0.0.1:18080/big5/real\r\n"
                   "[URL3]\r\nRegReal=http://127.0.0.1:18080/en/real\r\n"
                   "[COMMONTOOLBAR]\r\nbuttonid1=33001\r\nbuttonid30=51056\r\nbuttonid31=51056\r\n"
                   "buttonname30=Centre\r\nbuttonnamew30=Center\r\nbuttonimage_black30=tb/c_b.png\r\n"
                   "buttonname31=中\r\nbuttonnamew31=中間\r\nbuttonnameen31=Middle\r\n"
                   "[INDENT]\r\ngofrontid=3\r\ngofrontimage_white=w.png\r\n");
    struct Case
    {
        int language;
        const char16_t* url;
    };
    for (const Case& c : {Case{0, u"http://127.0.0.1:18080/gb/real"}, Case{1, u"http://127.0.0.1:18080/big5/real"},
                          Case{2, u"http://127.0.0.1:18080/en/real"}}) {
        // The chosen section is state of the instance and stays until the next call. Languages 0,
        // 1 and 2 lead to URL, URL2 and URL3.
        Cfg()->SetUrlSection(CClientConfig::UrlSectionOfLanguage(c.language));
        EXPECT_EQ(Cfg()->GetWebPageUrl(WEB_REG_REAL), c.url) << c.language;
    }
    Cfg()->SetUrlSection(7);
    EXPECT_EQ(Cfg()->GetWebPageUrl(WEB_REG_REAL), u"http://127.0.0.1:18080/gb/real") << "unknown selector reads URL";
    EXPECT_EQ(Cfg()->GetWebPageUrl(WEB_DATA_COLLECT), u"http://127.0.0.1:18080/gb/dc");
    EXPECT_TRUE(Cfg()->GetWebPageUrl(0).IsEmpty());
    EXPECT_TRUE(Cfg()->GetWebPageUrl(22).IsEmpty());

    // The gap from 2 to 29 does not end this search, unlike the scan of block ids. Number 1 holds
    // another id and is passed over, and 30 wins over 31 as the lower number.
    EXPECT_EQ(FindCustomToolbarButton(), 30);
    EXPECT_EQ(GetToolbarButtonName(30), u"Centre");
    EXPECT_EQ(GetToolbarButtonNameTrad(30), u"Center");
    EXPECT_EQ(GetToolbarButtonNameEn(31), u"Middle");
    EXPECT_EQ(GetToolbarButtonNameEn(30), u"Center") << "without an English name, the traditional one";
    EXPECT_EQ(GetToolbarButtonImageBlack(30), GetAppFolder() + u"img/tb/c_b.png");
    EXPECT_TRUE(GetToolbarButtonImageWhite(30).IsEmpty());
    EXPECT_EQ(GetServerIniIntByEnv(u"INDENT", u"gofrontid"), 3);
    EXPECT_EQ(GetIndentGoFrontImageWhite(), GetAppFolder() + u"img/w.png");
    EXPECT_TRUE(GetIndentGoFrontImageBlack().IsEmpty());

    // The real environment's server ini is another file.
    CConfig::GetInstance()->SetDemo(false);
    // Nothing was written for the real environment, and the same instance now gives empty results,
    // so the addresses and the toolbar are not kept from the demo ini.
    EXPECT_TRUE(Cfg()->GetWebPageUrl(WEB_REG_REAL).IsEmpty());
    EXPECT_EQ(FindCustomToolbarButton(), -1);
}

TEST_F(ClientConfigTest, TheInstalledClientIniStartsAgainstTheLoopbackDealer)
{
    // No ini is written in this test, so the values come from the one the temporary folder was set
    // up with.
    EXPECT_FALSE(GetFuncCtlSwitch(FUNCCTL_ONLYCHSIMPLE));
    EXPECT_EQ(Cfg()->GetConfigInt(CFG_FIRSTQUERYID), 3223601);
    EXPECT_EQ(Cfg()->GetConfigInt(CFG_COMPANY_MODE), 1);
    EXPECT_FALSE(Cfg()->GetText(TEXT_MAIN_TITLE).IsEmpty());
    EXPECT_FALSE(Cfg()->GetText(TEXT_WNDCLASS_NAME).IsEmpty());
    CTextRes::GetInstance()->SetLangType(2);
    EXPECT_FALSE(Cfg()->GetText(TEXT_MAIN_TITLE).IsEmpty());
    // The id is taken from the ini rather than fixed here; an id of 0 would give an empty name and
    // fail.
    EXPECT_FALSE(GetBlockNameById(GetClientIniInt(u"BLOCK", u"blockid1", 0)).IsEmpty());
    EXPECT_EQ(GetClientIniString(u"risk", u"host", u"").Left(22), u"http://127.0.0.1:18080");
    EXPECT_EQ(GetClientIniString(u"log", u"Url", u"").Left(22), u"http://127.0.0.1:18080");
    EXPECT_EQ(GetClientIniString(u"PhoneAccount", u"CenterUrl", u"").Left(22), u"http://127.0.0.1:18080");
    // No empty override hides the login links' texts.
    CString first, second;
    GetRegRealTexts(first, second);
    EXPECT_FALSE(first.IsEmpty());
    EXPECT_FALSE(second.IsEmpty());
}
