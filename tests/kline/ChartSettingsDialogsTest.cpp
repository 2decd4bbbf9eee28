// The period-cycle and indicator-bar dialogs run modally offscreen: their
// lists, moves and toggles, and what OK, Close and Cancel leave in the
// configuration and the formula store.
#include "KLineTestUtil.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "kline/ChartSettingsDialogs.h"
#include "marketdata/Data.h"

#include <QTimer>

#include <functional>

using namespace klinetest;

namespace {

template <class D>
class SettingsModalRun : public D
{
public:
    using D::D;
    std::function<void(SettingsModalRun&)> act;
    BOOL OnInitDialog() override
    {
        const BOOL r = D::OnInitDialog();
        QTimer::singleShot(0, [this] {
            testsupport::WaitUntil([this] { return this->IsWindowVisible() != FALSE; });
            if (act) act(*this);
        });
        return r;
    }
};

std::vector<tagPeriodCycleItem> CycleOf(int n)
{
    std::vector<tagPeriodCycleItem> items;
    for (int i = 0; i < n; ++i) {
        CString name;
        name.Format(u"P%d", i);
        items.push_back({i + 1, i % 2, name});
    }
    return items;
}

std::vector<int> CyclePeriods(const std::vector<tagPeriodCycleItem>& items)
{
    std::vector<int> out;
    for (const tagPeriodCycleItem& it : items) out.push_back(it.nPeriod);
    return out;
}

class SettingsDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLangPublic::GetInstance()->Init();
        savedCycle = CConfig::GetInstance()->m_periodCycle;
        CConfig::GetInstance()->m_periodCycle = CycleOf(4);
        savedUser = CConfig::GetInstance()->m_strUserName;
        CConfig::GetInstance()->m_strUserName = u"trader01"; // the switch-bar marks live in the user's settings
    }
    void TearDown() override
    {
        CConfig::GetInstance()->m_periodCycle = savedCycle;
        CKLineData& store = CData::GetInstance()->m_kline;
        for (CFormularContent* f : store.GetFormulaList()) store.RemoveFormula(f);
        CConfig::GetInstance()->m_strUserName = savedUser;
    }
    testsupport::TempAppFolder folder;
    std::vector<tagPeriodCycleItem> savedCycle;
    CString savedUser;
};

// ---- period cycle ----

TEST_F(SettingsDialogsTest, CycleMovesAndTogglesOnACopyUntilOk)
{
    SettingsModalRun<CDlgZhouQiCiXu> dlg;
    dlg.act = [](SettingsModalRun<CDlgZhouQiCiXu>& d) {
        d.MoveUp(); // the first row: nothing
        EXPECT_EQ(CyclePeriods(d.m_items), (std::vector<int>{1, 2, 3, 4}));
        d.SelectRow(3, d.GetCheckRect(3).CenterPoint()); // selects and toggles
        EXPECT_EQ(d.m_items[3].nShow, 0);
        d.MoveDown(); // the last row: nothing
        d.MoveUp();
        EXPECT_EQ(d.GetSelection(), 2);
        // A click beside the check image only selects.
        d.SelectRow(0, CPoint(d.GetListRect().right - 5, d.GetCheckRect(0).CenterPoint().y));
        EXPECT_EQ(d.m_items[0].nShow, 0);
        // The configuration is untouched until OK.
        EXPECT_EQ(CyclePeriods(CConfig::GetInstance()->m_periodCycle), (std::vector<int>{1, 2, 3, 4}));
        d.SendMessage(WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    const auto& cycle = CConfig::GetInstance()->m_periodCycle;
    EXPECT_EQ(CyclePeriods(cycle), (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(cycle[2].nShow, 0);
    EXPECT_EQ(cycle[2].strName, CString(u"P3"));
}

TEST_F(SettingsDialogsTest, CycleCancelKeepsTheConfigurationAndLongCyclesStayWhole)
{
    CConfig::GetInstance()->m_periodCycle = CycleOf(20);
    SettingsModalRun<CDlgZhouQiCiXu> cancel;
    CString hint;
    cancel.act = [&](SettingsModalRun<CDlgZhouQiCiXu>& d) {
        hint = d.GetHintText();
        for (int i = 0; i < 19; ++i) d.MoveDown();
        d.SelectRow(19, d.GetCheckRect(19).CenterPoint());
        d.EndDialog(IDCANCEL);
    };
    EXPECT_EQ(cancel.DoModal(), IDCANCEL);
    EXPECT_EQ(CyclePeriods(CConfig::GetInstance()->m_periodCycle), CyclePeriods(CycleOf(20)));
    // No cycle hot key: the hint has an empty argument.
    CString expected;
    expected.Format(LoadLangText(50261).GetString(), u"");
    EXPECT_EQ(hint, expected);

    // Twenty periods (more than fit the list) go through OK whole, moved rows included.
    SettingsModalRun<CDlgZhouQiCiXu> ok;
    ok.act = [](SettingsModalRun<CDlgZhouQiCiXu>& d) {
        for (int i = 0; i < 19; ++i) d.MoveDown();
        d.OnOK();
    };
    EXPECT_EQ(ok.DoModal(), IDOK);
    std::vector<int> periods = CyclePeriods(CycleOf(20));
    std::rotate(periods.begin(), periods.begin() + 1, periods.end());
    EXPECT_EQ(CyclePeriods(CConfig::GetInstance()->m_periodCycle), periods);
}

TEST_F(SettingsDialogsTest, CycleListScrollsByWheelAndKeysAndClicksCountFromTheTop)
{
    CConfig::GetInstance()->m_periodCycle = CycleOf(30);
    SettingsModalRun<CDlgZhouQiCiXu> dlg;
    dlg.act = [](SettingsModalRun<CDlgZhouQiCiXu>& d) {
        const int shown = d.VisibleRows();
        ASSERT_LT(shown, 30);
        for (int i = 0; i < 20; ++i) d.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
        EXPECT_EQ(d.m_nTop, 30 - shown);
        // The first row shown is the row clicked.
        const CRect list = d.GetListRect();
        d.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(list.right - 5, list.top + 3));
        EXPECT_EQ(d.GetSelection(), 30 - shown);
        d.SendMessage(WM_KEYDOWN, VK_HOME, 0);
        EXPECT_EQ(d.GetSelection(), 0);
        EXPECT_EQ(d.m_nTop, 0);
        d.SendMessage(WM_KEYDOWN, VK_NEXT, 0);
        EXPECT_EQ(d.GetSelection(), shown);
        EXPECT_EQ(d.m_nTop, 1);
        d.SendMessage(WM_KEYDOWN, VK_END, 0);
        EXPECT_EQ(d.GetSelection(), 29);
        EXPECT_EQ(d.m_nTop, 30 - shown);
        d.SendMessage(WM_KEYDOWN, VK_UP, 0);
        EXPECT_EQ(d.GetSelection(), 28);
        d.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
        EXPECT_EQ(d.m_nTop, 30 - shown - 3);
        d.EndDialog(IDCANCEL);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// ---- indicator bar ----

class IndicatorBarTest : public SettingsDialogsTest
{
protected:
    void SetUp() override
    {
        SettingsDialogsTest::SetUp();
        CKLineData& store = CData::GetInstance()->m_kline;
        AddFormulas(store); // MACD, KDJ, RSI (sub-chart), MA, BOLL (main): all common, system
        for (CFormularContent* f : store.GetFormulaList()) f->m_block.systemFlag = 1;
        auto user = Formula(u"MYIND", u"X:CLOSE;", false);
        user->m_block.commonFlag = 0;
        user->m_block.systemFlag = 0;
        store.ReplaceFormula(std::move(user));
        auto user2 = Formula(u"MYIND2", u"X:CLOSE;", false);
        user2->m_block.commonFlag = 0;
        user2->m_block.systemFlag = 0;
        store.ReplaceFormula(std::move(user2));
    }
    static int Common(const char16_t* name)
    {
        CFormularContent* f = CData::GetInstance()->m_kline.FindFormula(name);
        return f ? f->m_block.commonFlag : -1;
    }
    static std::vector<CString> Names(const std::vector<CDlgZhibiaoSetting::Row>& rows)
    {
        std::vector<CString> out;
        for (const auto& r : rows) out.push_back(r.strText.Left(r.strText.Find(u'(')));
        return out;
    }
};

TEST_F(IndicatorBarTest, OkAppliesTheCommonFlagsCloseAndCancelDoNot)
{
    for (int button : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(button);
        CData::GetInstance()->m_kline.FindFormula(u"MYIND2")->m_block.commonFlag = 0;
        CData::GetInstance()->m_kline.FindFormula(u"MA")->m_block.commonFlag = 1;
        SettingsModalRun<CDlgZhibiaoSetting> dlg;
        dlg.act = [button](SettingsModalRun<CDlgZhibiaoSetting>& d) {
            EXPECT_EQ(Names(d.m_left), (std::vector<CString>{u"MYIND", u"MYIND2"}));
            EXPECT_EQ(d.m_right.size(), 5u);
            d.SelectByName(0, u"MYIND2");
            d.ShowSelected(true);
            d.SelectByName(1, u"MA("); // MA alone, not MACD
            d.ShowSelected(false);
            EXPECT_EQ(Names(d.m_left), (std::vector<CString>{u"MA", u"MYIND"}));
            // The moved formula is selected in its new list.
            EXPECT_TRUE(std::any_of(d.m_left.begin(), d.m_left.end(),
                                    [](const auto& r) { return r.bSelected && r.strText.Find(u"MA(") == 0; }));
            d.SendMessage(WM_COMMAND, UINT(button), 0);
        };
        const INT_PTR r = dlg.DoModal();
        // Close returns cancel, and only OK changes the store.
        EXPECT_EQ(r, button);
        EXPECT_EQ(Common(u"MYIND2"), button == IDOK ? 1 : 0);
        EXPECT_EQ(Common(u"MA"), button == IDOK ? 0 : 1);
        EXPECT_EQ(Common(u"MYIND"), 0);
    }
}

TEST_F(IndicatorBarTest, HidingKeepsTheManagersMinimumOfCommonSubCharts)
{
    // Four common sub-chart formulas (MACD, KDJ, RSI, MYIND2) after one show.
    SettingsModalRun<CDlgZhibiaoSetting> dlg;
    std::vector<CString> messages;
    dlg.m_onMessage = [&](const CString& m) { messages.push_back(m); };
    dlg.act = [](SettingsModalRun<CDlgZhibiaoSetting>& d) {
        d.SelectByName(0, u"MYIND2");
        d.ShowSelected(true);
        d.HideAll();
        // The main-chart formulas go; the sub-chart ones stay at the minimum.
        EXPECT_EQ(Names(d.m_right).size(), 4u);
        d.OnOK();
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], LoadLangText(78032));
    EXPECT_FALSE(messages[0].IsEmpty());
    EXPECT_EQ(Common(u"MA"), 0);
    EXPECT_EQ(Common(u"BOLL"), 0);
    EXPECT_EQ(Common(u"MACD"), 1);
    EXPECT_EQ(Common(u"MYIND2"), 1);
}

TEST_F(IndicatorBarTest, ShowAllStopsAboveThirtyAndSearchSelects)
{
    CKLineData& store = CData::GetInstance()->m_kline;
    for (int i = 0; i < 29; ++i) {
        CString name;
        name.Format(u"U%02d", i);
        auto f = Formula(name.GetString(), u"X:CLOSE;", false);
        f->m_block.commonFlag = 0;
        store.ReplaceFormula(std::move(f));
    }
    SettingsModalRun<CDlgZhibiaoSetting> dlg;
    std::vector<CString> messages;
    dlg.m_onMessage = [&](const CString& m) { messages.push_back(m); };
    dlg.act = [&](SettingsModalRun<CDlgZhibiaoSetting>& d) {
        ASSERT_EQ(d.m_left.size(), 31u);
        d.ShowAll();
        EXPECT_EQ(d.m_left.size(), 31u);
        ASSERT_EQ(messages.size(), 1u);
        d.SelectByName(0, u"U00");
        d.ShowSelected(true);
        d.ShowAll(); // exactly thirty: all of them
        EXPECT_TRUE(d.m_left.empty());
        // Search: empty text, an unknown name, a name that begins another.
        d.Search(CString());
        d.Search(u"nothing");
        EXPECT_EQ(messages.size(), 3u);
        // Hiding all stops at the minimum of four common sub-chart formulas.
        d.HideAll();
        EXPECT_EQ(d.m_right.size(), 4u);
        EXPECT_EQ(messages.size(), 4u);
        // The search selects the first row that begins with the name, left list first.
        d.Search(u"myind");
        int selected = 0;
        for (const auto* rows : {&d.m_left, &d.m_right})
            for (const auto& r : *rows) selected += r.bSelected && r.strText.Find(u"MYIND") == 0 ? 1 : 0;
        EXPECT_EQ(selected, 1);
        d.EndDialog(IDCANCEL);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(IndicatorBarTest, BarModeMarksUserFormulasOnly)
{
    SettingsModalRun<CDlgZhibiaoSetting> dlg;
    dlg.m_nMode = 1;
    dlg.act = [](SettingsModalRun<CDlgZhibiaoSetting>& d) {
        EXPECT_EQ(Names(d.m_left), (std::vector<CString>{u"MYIND", u"MYIND2"}));
        EXPECT_TRUE(d.m_right.empty());
        d.ShowAll();
        EXPECT_EQ(d.m_right.size(), 2u);
        d.OnOK();
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Stored in the user's settings: a later run reads them back, and the
    // bar's second group offers exactly those formulas.
    EXPECT_EQ(LoadSwitchBarMarks(), (std::set<CString>{u"MYIND", u"MYIND2"}));
    EXPECT_EQ(Common(u"MYIND"), 0); // the common flags are not this mode's

    SettingsModalRun<CDlgZhibiaoSetting> again;
    again.m_nMode = 1;
    again.act = [](SettingsModalRun<CDlgZhibiaoSetting>& d) {
        EXPECT_EQ(Names(d.m_right), (std::vector<CString>{u"MYIND", u"MYIND2"}));
        d.SelectByName(1, u"MYIND2");
        d.ShowSelected(false);
        d.OnOK();
    };
    EXPECT_EQ(again.DoModal(), IDOK);
    EXPECT_EQ(LoadSwitchBarMarks(), (std::set<CString>{u"MYIND"}));
}

// Many rows: the wheel and the keys reach the last row, and a click counts
// from the first row shown.
TEST_F(IndicatorBarTest, ListsScrollToTheirLastRowsByWheelAndKeys)
{
    CKLineData& store = CData::GetInstance()->m_kline;
    for (int i = 0; i < 40; ++i) {
        CString name;
        name.Format(u"U%02d", i);
        auto f = Formula(name.GetString(), u"X:CLOSE;", false);
        f->m_block.commonFlag = 0;
        store.ReplaceFormula(std::move(f));
    }
    SettingsModalRun<CDlgZhibiaoSetting> dlg;
    dlg.act = [](SettingsModalRun<CDlgZhibiaoSetting>& d) {
        ASSERT_EQ(d.m_left.size(), 42u); // MYIND, MYIND2, U00 .. U39
        const int shown = d.VisibleRows(0);
        ASSERT_LT(shown, 42);
        const CRect box = d.ListRect(0);
        CPoint screen = box.CenterPoint();
        d.ClientToScreen(&screen);
        for (int i = 0; i < 20; ++i) d.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -120), MAKELPARAM(screen.x, screen.y));
        EXPECT_EQ(d.m_nTop[0], 42 - shown); // no further than the last row
        // A click on the first row shown selects that row, not the list's first.
        const CPoint first(box.left + 5, box.top + 3);
        d.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(first.x, first.y));
        EXPECT_TRUE(d.m_left[size_t(42 - shown)].bSelected);
        EXPECT_FALSE(d.m_left[0].bSelected);
        d.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120 * 20), MAKELPARAM(screen.x, screen.y));
        EXPECT_EQ(d.m_nTop[0], 0);
        // End goes to the last row and brings it into view; Home back.
        d.SendMessage(WM_KEYDOWN, VK_END, 0);
        EXPECT_TRUE(d.m_left.back().bSelected);
        EXPECT_EQ(d.m_nTop[0], 42 - shown);
        d.SendMessage(WM_KEYDOWN, VK_HOME, 0);
        EXPECT_TRUE(d.m_left.front().bSelected);
        EXPECT_EQ(d.m_nTop[0], 0);
        for (int i = 0; i < shown; ++i) d.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
        EXPECT_TRUE(d.m_left[size_t(shown)].bSelected);
        EXPECT_EQ(d.m_nTop[0], 1);
        d.EndDialog(IDCANCEL);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

} // namespace
