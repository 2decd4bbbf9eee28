/*
 * Checks how result codes and trading states become text ids and then displayed texts, and how two
 * prices compare at a symbol's precision. The text tests switch the process-wide language, so
 * their fixture builds the text tables anew inside a temporary program folder and restores the
 * language afterwards. Most expected texts are read from the same tables by id, which pins the
 * mapping and the code suffix more than the wording.
 */
#include "support/TestSupport.h"
#include "tradesession/TradeTexts.h"

#include "win/AppFolder.h"
#include "platform/TextRes.h"

#include <gtest/gtest.h>

namespace {

// The language tables of a temporary program folder, in a given language.
class TradeTextsTest : public ::testing::Test
{
protected:
    testsupport::TempAppFolder folder;
    int savedLang = 0;
    void SetUp() override
    {
        // Drops any instance left from earlier, so the next GetInstance creates one with the
        // temporary folder already in place.
        CTextRes::DestroyInstance();
        savedLang = CTextRes::GetInstance()->GetLangType();
    }
    void TearDown() override
    {
        CTextRes::GetInstance()->SetLangType(savedLang);
        CTextRes::DestroyInstance();
    }
    CString Text(unsigned id) { return CTextRes::GetInstance()->LoadStringW(id, 1); }
};

} // namespace

TEST_F(TradeTextsTest, ResultCodesMapToTextIds)
{
    // Id 0 stands for a code without a text, as for 101 or -5. Two codes may share an id, as 108
    // and 109 do.
    struct Case
    {
        int code;
        unsigned id;
    } cases[] = {
        {1, 10012},   {13, 10003},  {14, 10015},  {2, 26006},   {12, 26036}, {15, 26045}, {100, 26300},
        {102, 26186}, {105, 26315}, {108, 26318}, {109, 26318}, {0, 0},      {-5, 0},     {101, 0},
        {103, 0},     {104, 0},     {106, 0},     {107, 0},     {110, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(GetTradeErrorTextId(c.code), c.id) << c.code;
}

TEST_F(TradeTextsTest, EveryResultCodeHasATextInEveryLanguage)
{
    for (int lang = 0; lang < 3; ++lang) {
        CTextRes::GetInstance()->SetLangType(lang);
        // The range includes the gaps between known codes and both outer edges. A code without a
        // text must still show its number, so 101 gives just "(101)".
        for (int code = -1; code <= 111; ++code) {
            const CString text = LoadTradeErrorText(code);
            CString suffix;
            suffix.Format(u"(%d)", code);
            ASSERT_EQ(text.Right(suffix.GetLength()), suffix) << code;
            const unsigned id = GetTradeErrorTextId(code);
            if (id == 0) {
                EXPECT_EQ(text, suffix) << code;
            } else {
                // The equality below would also hold for an empty table entry; the length check
                // catches a language that lacks the wording.
                EXPECT_GT(text.GetLength(), suffix.GetLength()) << "language " << lang << ", code " << code;
                EXPECT_EQ(text, Text(id) + suffix);
            }
            EXPECT_EQ(GetTradeErrorText(code), text);
        }
        // The first six ids are the ones the state and close refusal test compares, where two
        // empty texts would match unnoticed.
        for (unsigned id :
             {30915u, 32030u, 30921u, 30918u, 10027u, 33300u, 63360u, 63372u, 63375u, 63381u, 63384u, 63387u, 63500u})
            EXPECT_FALSE(Text(id).IsEmpty()) << "language " << lang << ", id " << id;
    }
}

TEST_F(TradeTextsTest, ChineseFormsWhateverTheCurrentLanguage)
{
    CTextRes::GetInstance()->SetLangType(2);
    CString simplified;
    // One call yields both Chinese forms, traditional as the result and simplified through the
    // argument, while the current language is 2.
    const CString traditional = LoadTradeErrorTextEx(16, simplified);
    EXPECT_EQ(CTextRes::GetInstance()->GetLangType(), 2); // restored
    EXPECT_EQ(simplified, CString(u"可用资金不足(16)"));
    EXPECT_EQ(traditional, CString(u"可用資金不足(16)"));
    EXPECT_EQ(LoadTradeErrorText(16), CString(u"Not enough free margin(16)"));
    const CString none = LoadTradeErrorTextEx(101, simplified);
    EXPECT_EQ(none, u"(101)");
    EXPECT_EQ(simplified, u"(101)");
}

TEST_F(TradeTextsTest, StateAndCloseRefusalTexts)
{
    struct StateCase
    {
        int state;
        // States without a text of their own, here 1 and 404, fall back to 10027.
        unsigned id;
    } states[] = {{0, 30915}, {2, 32030}, {3, 30921}, {405, 30918}, {1, 10027}, {404, 10027}};
    for (const StateCase& c : states) EXPECT_EQ(GetTradeStateText(c.state), Text(c.id)) << c.state;
    // With enable 1 the state picks the text; with enable 3 the text is 30918. For 0 and 2 the
    // state no longer helps: state 3 gives 10027 there, not 30921.
    struct CloseCase
    {
        int enable;
        int state;
        unsigned id;
    } closes[] = {{1, 0, 33300}, {1, 2, 33300}, {1, 3, 30921}, {1, 1, 10027},
                  {3, 0, 30918}, {0, 3, 10027}, {2, 3, 10027}};
    for (const CloseCase& c : closes) EXPECT_EQ(GetCloseRefusalText(c.enable, c.state), Text(c.id));
}

// One decimal beyond the given digits still counts. At 2 digits 1.234 equals 1.2349 but not 1.235,
// in either order. Negative digits coarsen this further: at -1 10.0 equals 10.9 but not 11.0, and
// at -2 even 19.0 passes as equal.
TEST(TradePrices, IsPriceEqualAtTheSymbolsPrecision)
{
    struct Case
    {
        int digits;
        double a, b;
        bool equal;
    } cases[] = {
        {2, 1.234, 1.2349, true}, {2, 1.234, 1.235, false}, {2, 1.235, 1.234, false},       {-1, 10.0, 10.9, true},
        {-1, 10.0, 11.0, false},  {-2, 10.0, 19.0, true},   {5, 1.123456, 1.1234561, true}, {0, 3.0, 3.1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPriceEqual(c.digits, c.a, c.b), c.equal) << c.digits << " " << c.a << " " << c.b;
}
