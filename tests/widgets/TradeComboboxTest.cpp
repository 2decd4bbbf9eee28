#include "widgets/TradeCombobox.h"
#include "support/TestSupport.h"
#include "WidgetTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace widgettest;

namespace {

class ComboOwner : public CWnd, public ITradeComboboxMessageHandler
{
public:
    std::vector<UINT> changed, focusLost;
    int posted = 0;
    void OnTradeComboboxValueChanged(UINT id) override { changed.push_back(id); }
    void OnTradeComboboxKillFocus(UINT id) override { focusLost.push_back(id); }
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == 1300) ++posted;
        return CWnd::WindowProc(m, w, l);
    }
};

class ComboTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(owner.CreateWnd(nullptr, CRect(0, 0, 300, 100), u"", true));
        box.m_bNumeric = 1;
        box.m_bDecimals = 1;
        box.m_nMaxDecimals = 2;
        box.m_dMin = 0;
        box.m_dMax = 9999;
        box.m_bSkin = 1;
        box.m_pHandler = &owner;
        ASSERT_TRUE(box.Create(CBS_DROPDOWN, CRect(10, 10, 110, 32), &owner, 77));
    }
    // Types the characters one by one; returns the edit text.
    std::string Type(const std::string& keys)
    {
        for (char c : keys) box.SendMessage(WM_CHAR, static_cast<WPARAM>(c == '\b' ? VK_BACK : c), 1);
        CString t;
        box.GetWindowText(t);
        return t.ToUtf8();
    }
    void Clear()
    {
        box.m_bUpdating = 1;
        box.SetWindowText(u"");
        box.m_bUpdating = 0;
        box.SetEditSel(0, 0);
        box.m_strLastValid = u"";
    }
    testsupport::TempAppFolder folder;
    ComboOwner owner;
    CTradeCombobox box;
};

TEST_F(ComboTest, NumericInputIsCheckedCharacterByCharacter)
{
    struct Case
    {
        int maxDecimals;
        int decimals;
        double min;
        double max;
        const char* typed;
        const char* want;
    };
    const Case cases[] = {
        // 2 decimals, 0 .. 9999 (a price with two digits)
        {2, 1, 0, 9999, "05", "5"},
        {2, 1, 0, 9999, "00", "0"},
        {2, 1, 0, 9999, "1.234", "1.23"},
        {2, 1, 0, 9999, "1.2.", "1.2"},
        {2, 1, 0, 9999, ".", "0."},
        {2, 1, 0, 9999, ".5", "0.5"},
        {2, 1, 0, 9999, "10000", "1000"},
        {2, 1, 0, 9999, "12a", "12"},
        {2, 1, 0, 9999, "0.05", "0.05"},
        {2, 1, 0, 9999, "12\b3", "13"},
        // after a leading zero, only digits and a point
        {2, 1, 0, 9999, "0a", "0"},
        {2, 1, 0, 9999, "0-", "0"},
        {2, 1, 0, 9999, "0x1", "1"},
        // a product with 3 digits takes three decimals
        {3, 1, 0, 9999, "1.2345", "1.234"},
        // whole lots: no point at all
        {0, 0, 0, 100, "2.", "2"},
        {0, 1, 0, 100, "2.", "2"},
        // a lot step of 0.1 from a minimum of 1: 0 is undone
        {1, 1, 1, 50, "0", ""},
        {1, 1, 1, 50, "51", "5"},
        {1, 1, 1, 50, "1.55", "1.5"},
    };
    for (const Case& c : cases) {
        Clear();
        box.m_nMaxDecimals = c.maxDecimals;
        box.m_bDecimals = c.decimals;
        box.m_dMin = c.min;
        box.m_dMax = c.max;
        EXPECT_EQ(Type(c.typed), c.want) << c.typed << " decimals " << c.maxDecimals;
        EXPECT_EQ(box.GetLastValidText().ToUtf8(), c.want) << c.typed;
    }
}

TEST_F(ComboTest, OnlyAcceptedChangesAreReported)
{
    Clear();
    Type("12");
    EXPECT_EQ(owner.changed, (std::vector<UINT>{77, 77}));
    Type("x."); // x undone, point accepted
    Type("345"); // third decimal undone
    EXPECT_EQ(owner.changed.size(), 5u);
    // With a notify message the parent gets a posted message instead.
    box.m_nNotifyMsg = 1300;
    Type("\b");
    PumpMessages(10);
    EXPECT_EQ(owner.posted, 1);
    EXPECT_EQ(owner.changed.size(), 5u);
}

TEST_F(ComboTest, PickingFromTheListReportsAndShowsTheItem)
{
    box.AddString(u"1");
    box.AddString(u"2.5");
    box.ChooseItem(1);
    CString t;
    box.GetWindowText(t);
    EXPECT_EQ(t, CString(u"2.5"));
    EXPECT_EQ(box.GetLastValidText(), CString(u"2.5"));
    EXPECT_EQ(owner.changed, std::vector<UINT>{77});
    // Without a handler the notify message is posted.
    box.m_pHandler = nullptr;
    box.m_nNotifyMsg = 1300;
    box.ChooseItem(0);
    PumpMessages(10);
    EXPECT_EQ(owner.posted, 1);
    // A further typed digit follows the item.
    box.SetEditSel(-1, -1);
    EXPECT_EQ(Type("5"), "15");
}

TEST_F(ComboTest, UnclickableBoxKeepsItsListClosed)
{
    box.AddString(u"0.10"); // an empty box opens no list at all
    box.m_bClickable = 0;
    Click(box.GetWidget(), QPoint(95, 10)); // on the arrow
    EXPECT_FALSE(box.GetDroppedState());
    box.m_bClickable = 1;
    // A click on the text is for typing; the arrow opens the list.
    Click(box.GetWidget(), QPoint(50, 10));
    EXPECT_FALSE(box.GetDroppedState());
    Click(box.GetWidget(), QPoint(95, 10));
    EXPECT_TRUE(box.GetDroppedState());
    box.ShowDropDown(FALSE);
}

TEST_F(ComboTest, SkinPaintingAndFocusLoss)
{
    box.SetColors(RGB(40, 40, 40), RGB(255, 255, 255), RGB(0, 200, 0), 0);
    PumpMessages(5);
    const QImage img = Grab(box.GetWidget());
    EXPECT_EQ(Pixel(img, 0, 5), RGB(0, 200, 0)); // frame
    EXPECT_EQ(Pixel(img, 50, 20), RGB(40, 40, 40)); // background
    EXPECT_EQ(Pixel(img, 92, 9), RGB(0, 200, 0)); // the arrow's top edge: (22 - 4) / 2 = 9, x 88..96
    box.SendMessage(WM_KILLFOCUS);
    EXPECT_EQ(owner.focusLost, std::vector<UINT>{77});
}

} // namespace
