// The trade panels' font kit: one kit for the process, seven fonts as the
// panels use them, nothing outside the table.
#include "tradepanels/TradeDraw.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(TradeDraw, OneKitWithItsSevenFontsAndNoneOutsideTheTable)
{
    CTradeDraw* kit = CTradeDraw::GetInstance();
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit, CTradeDraw::GetInstance());
    struct Want
    {
        int index, height, weight;
        const char16_t* face;
        BYTE underline;
    };
    const Want table[] = {{0, 14, 400, u"宋体", 0},   {1, 14, 600, u"宋体", 0},  {2, 12, 400, u"宋体", 0},
                          {3, 26, 700, u"Arial", 0}, {4, 12, 700, u"宋体", 1},  {5, 14, 700, u"Arial", 0},
                          {6, 14, 0, u"Arial", 0}};
    for (const Want& w : table) {
        CFont* font = kit->GetFont(w.index);
        ASSERT_TRUE(font && font->GetSafeHandle()) << w.index;
        LOGFONTW lf{};
        ASSERT_TRUE(font->GetLogFont(&lf));
        EXPECT_EQ(lf.lfHeight, w.height) << w.index;
        EXPECT_EQ(lf.lfWeight, w.weight) << w.index;
        EXPECT_EQ(lf.lfUnderline, w.underline) << w.index;
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(lf.lfFaceName)), std::u16string(w.face)) << w.index;
    }
    // The same object every time; an index outside 0 to 6 gives none.
    EXPECT_EQ(kit->GetFont(2), kit->GetFont(2));
    for (int bad : {-1, 7, 100}) EXPECT_EQ(kit->GetFont(bad), nullptr) << bad;
}
