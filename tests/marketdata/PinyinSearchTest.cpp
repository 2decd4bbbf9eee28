// Pinyin initials of the GB2312 hanzi and the product search.
#include "marketdata/Dict.h"
#include "core/LangPublic.h"
#include "marketdata/PinyinSearch.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

tagDictItem Item(DWORD code, const char16_t* symbol, const char16_t* nameGB)
{
    tagDictItem e;
    e.nCodeId = code;
    e.strSymbol = symbol;
    e.strNameGB = nameGB;
    e.strName = nameGB;
    return e;
}

struct LanguageScope
{
    int saved = g_nLanguage;
    explicit LanguageScope(int l) { g_nLanguage = l; }
    ~LanguageScope() { g_nLanguage = saved; }
};

} // namespace

TEST(PinyinInitials, TableOfTexts)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* initials;
    } cases[] = {
        {u"Au 9999", u"au9999"},
        {u"黄金", u"hj"},
        {u"伦敦金", u"ldj"},
        {u"白银", u"by"},
        {u"美元指数", u"myzs"},
        {u"啊", u"a"}, // first level-1 hanzi
        {u"座", u"z"}, // last level-1 hanzi
        {u"亍", u"c"}, // first level-2 hanzi (chu)
        {u"齄", u"z"}, // last level-2 hanzi (zha)
        {u"行", u"h"}, // hang/xing: the class h+x, first letter
        {u"长", u"c"}, // chang/zhang
        {u"ＡＢ１", u"ab1"}, // full-width letters and digit
        {u"　＊", u""}, // full-width blank and asterisk give nothing
        {u"€", u""}, // not in code page 936
    };
    for (const Case& c : cases) EXPECT_EQ(GetPinyinInitials(c.text), CString(c.initials)) << CString(c.text).ToUtf8();
    // The classes of the polyphones list every initial.
    EXPECT_STREQ(GetInitialClassText(GetDoubleByteClass(0xD0D0)), "hx"); // 行
    EXPECT_STREQ(GetInitialClassText(GetDoubleByteClass(0xB3A4)), "cz"); // 长
    EXPECT_EQ(GetDoubleByteClass(0xD7FA), -1); // the gap at the end of level 1
    EXPECT_EQ(GetDoubleByteClass(0xA4A2), -1); // kana: no class
}

TEST(PinyinSearch, KindsAndLimits)
{
    std::vector<tagDictItem> items = {Item(1, u"XAUUSD", u"伦敦金"), Item(2, u"XAGUSD", u"伦敦银"),
                                      Item(3, u"EURUSD", u"欧元美元"), Item(4, u"USDX", u"美元指数")};
    std::vector<const tagDictItem*> entries;
    for (auto& e : items) entries.push_back(&e);
    std::set<DWORD> r;
    {
        LanguageScope zh(LANG_GB);
        SearchProducts(entries, u"ld", r);
        EXPECT_EQ(r, (std::set<DWORD>{1, 2}));
        SearchProducts(entries, u"LDJ", r);
        EXPECT_EQ(r, (std::set<DWORD>{1}));
        SearchProducts(entries, u"my", r); // 欧元美元 and 美元指数 by pinyin
        EXPECT_EQ(r, (std::set<DWORD>{3, 4}));
        SearchProducts(entries, u"usd", r); // by code
        EXPECT_EQ(r.size(), 4u);
        SearchProducts(entries, u"美元", r); // by name
        EXPECT_EQ(r, (std::set<DWORD>{3, 4}));
        SearchProducts(entries, u"l,d", r); // a comma: no code, no pinyin, names only
        EXPECT_TRUE(r.empty());
        SearchProducts(entries, u"", r);
        EXPECT_TRUE(r.empty());
    }
    {
        LanguageScope en(LANG_EN);
        SearchProducts(entries, u"ld", r); // English: codes and names only
        EXPECT_TRUE(r.empty());
    }
    // At most 50 results.
    std::vector<tagDictItem> many;
    for (DWORD i = 1; i <= 60; ++i) many.push_back(Item(i, u"GOLD", u"黄金"));
    std::vector<const tagDictItem*> all;
    for (auto& e : many) all.push_back(&e);
    SearchProducts(all, u"gold", r);
    EXPECT_EQ(r.size(), 50u);
    EXPECT_EQ(r.count(51), 0u);

    bool blank = true;
    std::string out;
    EXPECT_EQ(NormalizeSearchKey("Ab 1", out, blank), 2);
    EXPECT_EQ(out, "ab 1");
    EXPECT_FALSE(blank);
    blank = true;
    EXPECT_EQ(NormalizeSearchKey("123", out, blank), 1);
    EXPECT_EQ(NormalizeSearchKey("\xBB\xC6x", out, blank), 3);
    EXPECT_EQ(NormalizeSearchKey("\xA4\xA2", out, blank), 0); // kana
}
