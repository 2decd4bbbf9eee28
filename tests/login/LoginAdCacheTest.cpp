// The advertisement cache: file names by kind and environment, which map a
// lookup uses, and the client switch.
#include "login/LoginAdCache.h"
#include "support/TestSupport.h"
#include "win/Profile.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace testsupport;

TEST(LoginAdCache, FileNamesNeverLeaveTheAdFolder)
{
    struct
    {
        int kind, demo;
        const char* address;
        const char16_t* name;
    } rows[] = {
        {101, 1, "http://x/banner.jpg", u"101(demo).jpg"},
        {101, 0, "http://x/banner.jpg", u"101.jpg"},
        {100, 1, "http://x/banner.jpg", u"100.jpg"}, // the login page's name ignores the environment
        {100, 0, "http://x/banner", u"100.png"},
        {100, 0, "http://x/a.b/../../evil", u"100.png"}, // an extension that would make a path
        {100, 0, "http://x/a.", u"100.png"},
    };
    for (const auto& r : rows) EXPECT_EQ(MakeAdFileName(r.kind, r.demo, r.address), CString(r.name)) << r.address;
}

TEST(LoginAdCache, LookupsUseTheirMapAndKeepOutputsWhenEmpty)
{
    TempAppFolder app;
    CLoginAdCache* cache = CLoginAdCache::GetInstance();
    cache->Clear();
    // Preset values show that a lookup without a match leaves the caller's text and picture alone.
    std::string text = "keep", link = "keep";
    CString picture = u"keep";
    cache->GetAd(101, 1, text, link, picture);
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(picture, CString(u"keep"));
    EXPECT_TRUE(std::filesystem::is_directory(app.file("ad")));

    cache->SetAds(101, false, {{"https://general", "general", "g.gif"}});
    // Of two demo entries the lookup gives the first; the picture's name takes only the extension
    // from d.jpg.
    cache->SetAds(101, true, {{"https://demo", "demo", "d.jpg"}, {"https://second", "second", "s.jpg"}});
    cache->SetAds(100, false, {{"https://login", "login", "l.png"}});
    cache->GetAd(101, 1, text, link, picture);
    EXPECT_EQ(link, "https://demo");
    EXPECT_TRUE(picture.ToUtf8().ends_with("ad/101(demo).jpg"));
    cache->GetAd(101, 0, text, link, picture);
    EXPECT_EQ(link, "https://general");
    // Stored with false but asked for with 1: the environment plays no part for kind 100.
    cache->GetAd(100, 1, text, link, picture);
    EXPECT_EQ(text, "login");
    EXPECT_TRUE(picture.ToUtf8().ends_with("ad/100.png"));
    cache->Clear();

    const CString ini(app.file("config/zqclt.ini"));
    // A null value deletes the key, so a missing setting reads as 0; 5 then reads as 1, not as
    // itself.
    WritePrivateProfileStringW(u"source", u"LoginEnable", nullptr, ini);
    EXPECT_EQ(IsLoginAdEnabled(), 0);
    WritePrivateProfileStringW(u"source", u"LoginEnable", u"5", ini);
    EXPECT_EQ(IsLoginAdEnabled(), 1);
}
