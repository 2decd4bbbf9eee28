// Input checks, error texts and the encoding of account-centre parameters.
#include "login/AccountCentre.h"
#include "login/RealDemoLogic.h"

#include "core/Aes.h"
#include "dealer/AccountCentre.h"
#include "platform/TextRes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

CString Text(UINT id) { return CTextRes::GetInstance()->LoadStringW(id, 1); }

std::string DealerPrivateKey()
{
    const char* bin = std::getenv("RAVN5_DEALER");
    if (!bin) return {};
    return testsupport::ReadFile((std::filesystem::path(bin).parent_path() / "config" / "rsa_private.pem").string());
}

TEST(AccountInput, PhoneAndAccountNumbers)
{
    const struct
    {
        const char16_t* text;
        bool phone, account;
    } cases[] = {
        {u"13800138000", true, true}, {u"23800138000", false, true}, {u"1380013800", false, true},
        {u"51000001", false, true},   {u"510000012", false, true},   {u"61000001", false, false},
        {u"120000001", false, false}, {u"5100001", false, true},     {u"6100000123", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CRealDemoLogic::IsPhoneNumber(c.text), c.phone) << CString(c.text).ToUtf8();
        EXPECT_EQ(CRealDemoLogic::IsAccountNumber(c.text), c.account) << CString(c.text).ToUtf8();
    }
}

TEST(AccountTexts, ErrorTextsByCode)
{
    testsupport::TempAppFolder app;
    CTextRes::DestroyInstance();
    const CString serviceError = Text(64710);
    ASSERT_FALSE(serviceError.IsEmpty());
    EXPECT_EQ(CRealDemoLogic::GetRealDemoErrorText("XRA0003Y", "x"), Text(64681) + u"(XRA0003Y)");
    EXPECT_EQ(CRealDemoLogic::GetRealDemoErrorText("RA0007", ""), Text(64648) + u"(RA0007)");
    EXPECT_EQ(CRealDemoLogic::GetRealDemoErrorText("0", ""), serviceError);
    EXPECT_EQ(CRealDemoLogic::GetRealDemoErrorText("0", "done"), CString(u"done"));
    EXPECT_EQ(CRealDemoLogic::GetRealDemoErrorText("RA0006", "m"), serviceError);
    EXPECT_EQ(CRealDemoLogic::FormatCenterErrorText("E1026", "m"), Text(64648) + u"(E1026)");
    EXPECT_EQ(CRealDemoLogic::FormatCenterErrorText("NOT JSON FORMAT DATA", ""), serviceError + u"(-1001)");
    EXPECT_EQ(CRealDemoLogic::FormatCenterErrorText("E7", "bad"), CString(u"bad E7"));
    EXPECT_EQ(FormatHttpErrorText(7), Text(64711).ToUtf8() + "(3007)");
    // The texts exist in every language.
    for (int lang = 0; lang < 3; ++lang) {
        CTextRes::GetInstance()->SetLangType(lang);
        for (UINT id : {64645u, 64648u, 64657u, 64681u, 64684u, 64687u, 64690u, 64710u, 64711u})
            EXPECT_FALSE(Text(id).IsEmpty()) << id << " lang " << lang;
    }
    CTextRes::GetInstance()->SetLangType(0);
    CTextRes::DestroyInstance();
}

TEST(CenterParam, UrlEncoding)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"aZ9", "aZ9"}, {"a b", "a+b"}, {"+/=", "%2B%2F%3D"}, {"-._~", "%2D%2E%5F%7E"}, {"\t\n", "++"}, {"\xE4", "%E4"},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlEncodeNarrow(c.in), c.out) << c.in;
}

TEST(CenterParam, EncryptsInEqualPiecesThatTheDealerDecrypts)
{
    testsupport::TempAppFolder app;
    const std::string key = DealerPrivateKey();
    ASSERT_FALSE(key.empty());
    const struct
    {
        size_t length;
        size_t blocks;
    } cases[] = {{1, 1}, {117, 1}, {118, 2}, {235, 3}, {MAX_CENTER_PARAM_BYTES, 23}};
    for (const auto& c : cases) {
        std::string text;
        for (size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
        const std::string enc = EncryptCenterParam(text, "ravn5client");
        ASSERT_FALSE(enc.empty()) << c.length;
        // Percent-encoded Base64 of 128-byte blocks.
        std::string b64;
        for (size_t i = 0; i < enc.size(); ++i) {
            if (enc[i] == '%') {
                b64 += static_cast<char>(std::stoi(enc.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                b64 += enc[i];
            }
        }
        EXPECT_EQ(b64.size(), (c.blocks * 128 + 2) / 3 * 4) << c.length;
        EXPECT_EQ(dealer::DecryptCentreParam(key, enc), text) << c.length;
    }
    EXPECT_TRUE(EncryptCenterParam("", "ravn5client").empty());
    EXPECT_TRUE(EncryptCenterParam(std::string(MAX_CENTER_PARAM_BYTES + 1, 'x'), "ravn5client").empty());
}

TEST(CenterParam, LoginNameNeverLeavesTheProgramFolder)
{
    testsupport::TempAppFolder app;
    // A key file outside the folder named through the login name is not used:
    // the installation's key encrypts, so the dealer can decrypt.
    testsupport::WriteFile(app.file("../evil.pem"), "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n");
    for (const char* name : {"../evil", "/etc/x", ".hidden", ""}) {
        EXPECT_FALSE(IsSafeLoginName(name)) << name;
        EXPECT_EQ(dealer::DecryptCentreParam(DealerPrivateKey(), EncryptCenterParam("k=v", name)), "k=v") << name;
    }
    std::filesystem::remove(app.file("../evil.pem"));
    // A login name's own key file that holds no key fails: nothing is sent.
    testsupport::WriteFile(app.file("broken.pem"), "not a key");
    EXPECT_TRUE(IsSafeLoginName("broken"));
    EXPECT_TRUE(EncryptCenterParam("k=v", "broken").empty());
}

TEST(CenterParam, AccountWebQueryOfEachCompany)
{
    tagCenterRequestContext ctx;
    ctx.strAppKey1 = "QXR7MVLT8KDN3PWZ";
    ctx.strAppKey2 = "Kq7*vM2!xR9@pL4$";
    auto hex = [](const std::string& key, const char* text) {
        tagAesKeyContext k(key);
        return AesEncryptToHex(k, text);
    };
    const std::string l1 = hex(ctx.strAppKey1, "L"), m1 = hex(ctx.strAppKey1, "M"), u1 = hex(ctx.strAppKey1, "U");
    const std::string l2 = hex(ctx.strAppKey2, "L"), m2 = hex(ctx.strAppKey2, "M"), u2 = hex(ctx.strAppKey2, "U");
    EXPECT_EQ(BuildAccountWebQuery(1, "L", "M", "86", "U", ctx),
              "?&openFrom=ki_tu&mobilePrefix=86&mobileNo=" + m1 + "&uuid=" + u1 + "&login=" + l1);
    EXPECT_EQ(BuildAccountWebQuery(2, "L", "M", "86", "U", ctx), "?login=" + l2 + "&mobile=" + m2 + "&uuid=" + u2);
    EXPECT_EQ(BuildAccountWebQuery(8, "L", "M", "86", "U", ctx), "?login=" + l1 + "&mobileNo=" + m1 + "&uuid=" + u1);
    EXPECT_EQ(BuildAccountWebQuery(5, "L", "M", "86", "U", ctx), "");
}

TEST(CenterReplies, NewDemoRepliesReportFailuresAsFailures)
{
    const struct
    {
        bool company2;
        const char* reply;
        int status;
        const char* account;
        const char* message;
    } cases[] = {
        {false, R"({"code":"OK","msg":"ok","data":{"code":"OK","context":{"RAVN5":"51000009","password":"p"}}})", 0,
         "51000009", "ok"},
        {false, R"({"code":"OK","msg":"","data":{"code":"OK","context":{"customerNumber":51000010.7,"password":"p"}}})",
         0, "51000010", ""},
        {false, R"({"code":"OK","msg":"","data":{"code":"OK","context":{"customerNumber":true}}})", NEWDEMO_NO_ACCOUNT,
         "", ""},
        {false, R"({"code":"FAIL","msg":"full","data":{"code":"FAIL"}})", NEWDEMO_CODE_ERROR, "", "full"},
        {false, R"({"code":"OK","msg":"","data":{"code":"OK"}})", NEWDEMO_NO_ACCOUNT, "", ""},
        {false, "<html>", NEWDEMO_NOT_JSON, "", "parse json error"},
        {true, R"({"code":"OK","error":"","account":{"customerNumber":"51000011","password":"p"}})", 0, "51000011", ""},
        {true, R"({"code":7,"error":"busy"})", NEWDEMO_CODE_ERROR, "", "busy"},
        {true, R"({"code":"FAIL","error":"no"})", NEWDEMO_CODE_ERROR, "", "no"},
        {true, R"({"code":"OK","error":""})", NEWDEMO_NO_ACCOUNT, "", ""},
    };
    for (const auto& c : cases) {
        tagNewDemoResult r;
        r.nStatus = 99;
        r.strDemoAccount = "stale";
        (c.company2 ? ParseNewDemoJson2 : ParseNewDemoJson)(c.reply, r);
        EXPECT_EQ(r.nStatus, c.status) << c.reply;
        EXPECT_EQ(r.strDemoAccount, c.account) << c.reply;
        EXPECT_EQ(r.strErrorMessage, c.message) << c.reply;
    }
}

TEST(CenterReplies, PhoneReplyWithResultAndErrorKeepsListsAndReturns5)
{
    testsupport::TempAppFolder app; // the texts of the failures
    tagPhoneAccountReply r;
    const int ret = ParsePhoneAccountJson(
        R"({"code":"SUCCESS","result":{"code":"OK","result":{"uuid":"u","mobilePhone":"139","customerNumber":"R1",)"
        R"("demoCustomerNumber":"","ravn5CustomerId":4294967297,"matchPassword":true},)"
        R"("context":{"demoCustomerList":[{"customerNumber":"D1"},{"customerNumber":"D2"}]},)"
        R"("error":{"code":"RA0004","message":"bound"}}})",
        r);
    EXPECT_EQ(ret, 5);
    EXPECT_EQ(r.strErrorCode, "RA0004");
    ASSERT_EQ(r.realBound.size(), 1u);
    EXPECT_TRUE(r.demoBound.empty());
    EXPECT_EQ(r.demoCandidates.size(), 2u);
    EXPECT_EQ(r.nPlatformCustomerId, 1); // the low 32 bits
    EXPECT_EQ(r.realBound[0].bMatchPassword, 1);

    tagPhoneAccountReply bad;
    EXPECT_EQ(ParsePhoneAccountJson(R"({"code":"SUCCESS","result":{"code":"FAIL","error":{"code":"RA0001"}}})", bad),
              2);
    EXPECT_EQ(bad.strErrorCode, "RA0001");
    EXPECT_EQ(ParsePhoneAccountJson(R"({"code":"ERROR","error":"x"})", bad), 1);
    EXPECT_EQ(ParsePhoneAccountJson("not json", bad), -1);
}

} // namespace
