// The trade entry functions' web-service addresses and direction bytes.
#include "orders/TradeEntry.h"
#include "shell/MessageBoxes.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Md5.h"

#include <gtest/gtest.h>

// Checks how a trade direction becomes a byte, how a web-service address is put together and which
// addresses may be opened. The address tests fill a plain input struct and compare the text built
// from it, changing one field at a time, so later checks build on earlier ones. The last test goes
// through the shared configuration and the process-wide opener and message-box hooks instead, and
// puts back the base address and both hooks at its end.
TEST(TradeEntryTest, DirectionBytes)
{
    EXPECT_EQ(TradeDirectionByte(0), 1);
    EXPECT_EQ(TradeDirectionByte(1), 2);
    // Directions 0 and 1 are shifted up by one; 2 lies outside them and gives 0, where plain
    // adding would give 3.
    EXPECT_EQ(TradeDirectionByte(2), 0);
    EXPECT_EQ(TradeDirectionByte(-1), 0);
}

TEST(TradeEntryTest, ServiceAddressesPerPage)
{
    tagWebServiceInputs in;
    in.strBase = u"https://rpt.example";
    in.strToken = u"t&k=1 x";
    in.nLangKind = 2;
    in.strPageAddr = u"?a=1&b=2";
    // Encoding escapes the dot and underscore too, so en_US reads en%5FUS, and a space becomes a
    // plus.
    const CString url = BuildWebServiceUrl(999, in);
    // English pages are English; the token cannot add a parameter.
    EXPECT_EQ(url, CString(u"https://rpt.example/rgsLogin.rgs?lang=en%5FUS&platform=RAVN5&pageType=normal"
                           u"&token=t%26k%3D1+x&service=https%3A%2F%2Frpt%2Eexample%2Findex%2Edo%3Fa%3D1%26b%3D2"));
    in.nLangKind = 0;
    EXPECT_NE(BuildWebServiceUrl(201, in).Find(u"lang=zh%5FCN"), -1);
    EXPECT_NE(BuildWebServiceUrl(201, in).Find(u"fundDrawings"), -1);
    in.nLangKind = 1;
    EXPECT_NE(BuildWebServiceUrl(301, in).Find(u"lang=zh%5FTW"), -1);
    // Without a token the bare base, whatever the page.
    in.strToken.Empty();
    for (int id : {101, 201, 501, 999}) EXPECT_EQ(BuildWebServiceUrl(id, in), in.strBase);
}

TEST(TradeEntryTest, DepositPageCarriesTheHashedSession)
{
    tagWebServiceInputs in;
    in.strBase = u"http://r";
    in.strToken = u"tok";
    in.strAccountSessionId = u"S1";
    const CString hash = Md5OfCString(u"S1");
    // The deposit text is form-encoded once inside the service value, which
    // is encoded again as a query value.
    const CString inner = FormEncode(CString(u"?AccountSessionID=") + hash);
    EXPECT_TRUE(inner.Find(u"%3FAccountSessionID%3D") == 0);
    const CString url = BuildWebServiceUrl(101, in);
    // Encoded twice, the question mark goes from %3F to %253F, while the base and path are encoded
    // once.
    EXPECT_NE(url.Find(FormEncode(CString(u"http://r/fundDepositOnline.do") + inner)), -1);
    in.strDepositAddr = u"?x=1";
    // An address that already has a query gets the session joined with an ampersand instead of a
    // second question mark.
    EXPECT_NE(BuildWebServiceUrl(101, in).Find(FormEncode(FormEncode(CString(u"?x=1&AccountSessionID=") + hash))), -1);
}

TEST(TradeEntryTest, OnlyWebAddressesAreOpened)
{
    std::vector<CString> opened;
    SetTradeUrlOpenerForTest([&](const CString& u) {
        opened.push_back(u);
        return true;
    });
    // A refused address is named to the person, not opened.
    static int s_boxes = 0;
    // The static keeps its value when the test is repeated in one process.
    s_boxes = 0;
    SetMessageBoxAnswerHook([](const CString&, UINT) {
        ++s_boxes;
        return 1;
    });
    CConfig* cfg = CConfig::GetInstance();
    const CString oldBase = cfg->m_strReportServerUrl;
    cfg->m_strWebData.Empty();
    // The empty base is refused like the wrong schemes, box included, hence the count of 4.
    for (const char16_t* base : {u"file:///etc/passwd", u"javascript:alert(1)", u"", u"ftp://x"}) {
        cfg->m_strReportServerUrl = base;
        EXPECT_FALSE(OpenWebServicePage(501)) << CString(base).ToUtf8();
    }
    SetMessageBoxAnswerHook(nullptr);
    EXPECT_EQ(s_boxes, 4);
    EXPECT_TRUE(opened.empty());
    // The scheme matches in any case, and the address is passed on with its capitals.
    cfg->m_strReportServerUrl = u"HTTPS://rpt.example";
    EXPECT_TRUE(OpenWebServicePage(501));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], CString(u"HTTPS://rpt.example"));
    cfg->m_strReportServerUrl = oldBase;
    // The opener refers to the local list, so it must not outlive it.
    SetTradeUrlOpenerForTest(nullptr);
}
