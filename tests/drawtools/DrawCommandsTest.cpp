// The commands on drawn objects on an offscreen K-line chart: the object's
// context menu, the properties dialog (its checks, Cancel, and the round
// trip into the object and its file), delete-all and the snail calendar.
#include "drawtools/DrawFile.h"
#include "core/UserUsageHabit.h"
#include "drawtools/DrawPropertiesDlg.h"
#include "drawtools/KlineDrawLineMgr.h"

#include "../widgets/WidgetTestUtil.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "kline/ChartDialogs.h"
#include "kline/KLineTestUtil.h"
#include "kline/KLineView.h"
#include "marketdata/MarketFormat.h"
#include "platform/TextRes.h"
#include "support/TestSupport.h"
#include "widgets/PngMenu.h"

#include <QTimer>

using namespace klinetest;
using namespace widgettest;

namespace {

// Puts one drawing manager on each pane of the chart and drives it with simulated mouse events.
// Tests name places by bars counted from the first visible one and by pixels below the top of the
// main pane's plot. The tool, kind state, date panel, user name and time zone live outside the
// chart, so SetUp gives them known values and TearDown resets or restores them.
class DrawCommandsTest : public ChartTest
{
protected:
    void SetUp() override
    {
        CTextRes::DestroyInstance();
        CLangPublic::GetInstance()->Release();
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
        m_savedUser = CConfig::GetInstance()->m_strUserName;
        m_savedZone = g_nDisplayTimeZone;
        // A fixed zone keeps the compared dates independent of whatever zone was set before.
        g_nDisplayTimeZone = 0;
        CConfig::GetInstance()->m_strUserName = u"drawcmd";
        SetChartDrawTool(0, DRAW_TOOL_NONE);
        GetDrawKindState(0) = tagDrawKindState{};
        GetChartDatePanel() = tagChartDatePanel{};
        for (int i = 0; i < CKLineWnd::kPaneCount; ++i) {
            mgrs[i] = std::make_unique<CKlineDrawLineMgr>(chart, i);
            // The chart gets a plain pointer while mgrs keeps ownership, so TearDown has to clear
            // these pointers.
            chart.m_pDrawMgr[i] = mgrs[i].get();
        }
        ChartTest::SetUp();
    }
    void TearDown() override
    {
        // The runner and the menu tracker outlive the test body, and their lambdas capture its
        // locals by reference. Removing both keeps a later dialog or menu from reaching variables
        // that are gone.
        SetChartDialogRunner(nullptr);
        SetDrawMenuTracker(nullptr);
        // Members of this class are destroyed before those of the base fixture, so the chart would
        // otherwise be left holding pointers to deleted managers.
        for (auto*& m : chart.m_pDrawMgr) m = nullptr;
        SetChartDrawTool(0, DRAW_TOOL_NONE);
        GetDrawKindState(0) = tagDrawKindState{};
        GetChartDatePanel() = tagChartDatePanel{};
        CConfig::GetInstance()->m_strUserName = m_savedUser;
        g_nDisplayTimeZone = m_savedZone;
    }
    CDrawLineMgr& Mgr(int pane = 0) { return mgrs[pane]->Manager(); }
    // Half the bar width is added to aim inside the bar. The properties test compares an object's
    // x1 with this very value, so both must use the same rounding.
    int BarX(int bars) const { return chart.IndexToX(chart.m_bars.nWindowStart + bars) + chart.m_nBarWidth / 2; }
    int PlotY(int dy) const { return chart.GetPanePlotTop(0) + dy; }
    QWidget* W() { return host.GetWidget(); }
    void ClickAt(int x, int y)
    {
        // Moving first lets the hover state belong to the spot that is then pressed.
        Move(W(), QPoint(x, y));
        Press(W(), QPoint(x, y));
        Release(W(), QPoint(x, y));
    }
    // A flat segment from bar a to bar b, then the mouse over its middle.
    void DrawFlatSegment(int a, int b, int y)
    {
        SetChartDrawTool(0, 0);
        ClickAt(BarX(a), PlotY(y));
        Move(W(), QPoint(BarX(b), PlotY(y)));
        ClickAt(BarX(b), PlotY(y));
        // The tests count on this last move to leave the line under the mouse. For bars 10 and 40
        // it ends at bar (10 + 40) / 2 = 25, where the menu test right-clicks.
        Move(W(), QPoint(BarX((a + b) / 2), PlotY(y)));
    }
    // Runs the properties dialog for real; act types into it and ends it.
    void AnswerProperties(std::function<void(CDlgDrawlineProprety&)> act)
    {
        // DoModal blocks until the dialog ends, so act is queued on a zero timer first and runs
        // inside the modal loop, once the window is visible. It must finish with a successful OnOK
        // or with OnCancel, or DoModal does not return. act is captured by value because the
        // runner is called after this method has returned.
        SetChartDialogRunner([act](CDialog& d) -> INT_PTR {
            auto* dlg = dynamic_cast<CDlgDrawlineProprety*>(&d);
            if (!dlg) return IDCANCEL;
            QTimer::singleShot(0, [dlg, act] {
                testsupport::WaitUntil([dlg] { return dlg->IsWindowVisible() != FALSE; });
                act(*dlg);
            });
            return dlg->DoModal();
        });
    }
    static CString Text(CDialog& d, UINT id)
    {
        CString t;
        // An id without a control gives an empty text here and does nothing in SetText, so a wrong
        // id shows up as a failed comparison and not as a crash.
        if (CWnd* w = d.GetDlgItem(int(id))) w->GetWindowText(t);
        return t;
    }
    static void SetText(CDialog& d, UINT id, const char16_t* text)
    {
        if (CWnd* w = d.GetDlgItem(int(id))) w->SetWindowText(text);
    }
    CString MainFile() const { return GetKlineDrawingFilePath(kCode, chart.m_nPeriod, 0); }

    testsupport::TempAppFolder folder;
    std::unique_ptr<CKlineDrawLineMgr> mgrs[CKLineWnd::kPaneCount];
    CString m_savedUser;
    int m_savedZone = 0;
};

} // namespace

TEST(DrawPropertiesInput, FieldsAreCheckedAndTimesKeptAtThePeriodsPrecision)
{
    struct tagDate
    {
        const char16_t* text;
        bool ok;
    };
    // Blanks around the date, slashes and single digits are accepted; a two-digit year and
    // trailing characters are not. 29 February passes for 2024 and fails for 2023, so the day is
    // checked against the real month length.
    for (const tagDate& c : {tagDate{u"2024-05-13", true}, {u" 2024/2/29 ", true}, {u"2023-02-29", false},
                             {u"2024-13-01", false}, {u"24-05-13", false}, {u"2024-05-13x", false}, {u"", false},
                             {u"2024--13", false}}) {
        int y = 0, m = 0, d = 0;
        EXPECT_EQ(ParseDrawDate(c.text, y, m, d), c.ok) << CString(c.text).ToUtf8();
    }
    int h = 0, mi = 0, s = 0;
    EXPECT_TRUE(ParseDrawTime(u"10:17:42", h, mi, s));
    EXPECT_EQ(h * 10000 + mi * 100 + s, 101742);
    EXPECT_TRUE(ParseDrawTime(u"9:05", h, mi, s));
    // s still held 42 from the parse before, so this proves that missing seconds are written as 0.
    EXPECT_EQ(s, 0);
    EXPECT_FALSE(ParseDrawTime(u"24:00", h, mi, s));
    EXPECT_FALSE(ParseDrawTime(u"10:60:00", h, mi, s));
    EXPECT_FALSE(ParseDrawTime(u"10", h, mi, s));
    double p = 0;
    EXPECT_TRUE(ParseDrawPrice(u" 1234.5 ", p));
    EXPECT_DOUBLE_EQ(p, 1234.5);
    // 1e999 is too large for a double, and nan is refused although standard number parsers accept
    // the word.
    for (const char16_t* bad : {u"", u"12,5", u"abc", u"1e999", u"nan", u"1.2.3"}) EXPECT_FALSE(ParseDrawPrice(bad, p));
    // Digits after the seventh decimal are cut, not rounded: rounding would end in 586. Trailing
    // zeros go too, so 2000 is shown without a point.
    EXPECT_EQ(FormatDrawPrice(1234.56005859375), CString(u"1234.5600585"));
    EXPECT_EQ(FormatDrawPrice(1.25), CString(u"1.25"));
    EXPECT_EQ(FormatDrawPrice(2000), CString(u"2000"));
    // 10:17:42 on a 5-minute chart (code 2), a 4-hour chart (17), a daily one (5).
    EXPECT_EQ(TimeOfDayForPeriod(2, 10, 17, 42), 10 * 3600 + 17 * 60);
    // The 4-hour chart keeps the typed hour, 36000 seconds, and does not go down to a multiple of
    // four hours. The daily chart below keeps all 37062 seconds.
    EXPECT_EQ(TimeOfDayForPeriod(17, 10, 17, 42), 10 * 3600);
    EXPECT_EQ(TimeOfDayForPeriod(5, 10, 17, 42), 10 * 3600 + 17 * 60 + 42);
    EXPECT_TRUE(IsDayPeriod(5));
    EXPECT_FALSE(IsDayPeriod(-1));
}

TEST_F(DrawCommandsTest, TheContextMenuOpensOverAnObjectOnlyWithItsThreeCommands)
{
    std::vector<CString> texts;
    std::vector<UINT> ids;
    int opened = 0;
    // Stands in for showing the popup. The returned 0 is none of the three command ids, so no
    // command is picked.
    SetDrawMenuTracker([&](CPngMenu& menu, POINT) -> UINT {
        ++opened;
        for (int i = 0; i < menu.GetItemCount(); ++i) {
            texts.push_back(menu.GetItem(i)->strText);
            // An entry of kind 1 is not a command and is noted as 0, which makes its place visible
            // in the expected list 727, 729, 0, 728.
            ids.push_back(menu.GetItem(i)->nKind == 1 ? 0 : menu.GetItem(i)->nId);
        }
        return 0;
    });
    Move(W(), QPoint(BarX(30), PlotY(150)));
    // Without an object under the mouse the click is reported as not handled. Over one it counts
    // as handled, even though no command is chosen.
    EXPECT_FALSE(mgrs[0]->OnRButtonUp(CPoint(BarX(30), PlotY(150))));
    EXPECT_EQ(opened, 0);

    DrawFlatSegment(10, 40, 80);
    ASSERT_TRUE(Mgr().IsHovering());
    EXPECT_TRUE(mgrs[0]->OnRButtonUp(CPoint(BarX(25), PlotY(80))));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ids, (std::vector<UINT>{727, 729, 0, 728}));
    ASSERT_EQ(texts.size(), 4u);
    // The menu draws its texts as they stand: no access-key marks in them.
    EXPECT_EQ(texts[0], LoadLangText(50104));
    EXPECT_EQ(texts[1], LoadLangText(50105));
    EXPECT_EQ(texts[3], LoadLangText(50252));
    for (const CString& t : texts) EXPECT_LT(t.Find(u'&'), 0) << t.ToUtf8();
    // Two missing texts would compare equal above, so this makes sure there is one.
    EXPECT_FALSE(LoadLangText(50252).IsEmpty());
}

TEST_F(DrawCommandsTest, PropertiesWriteTheTypedAnchorsAndColourIntoTheObjectAndItsFile)
{
    DrawFlatSegment(10, 40, 80);
    ASSERT_EQ(Mgr().GetList().size(), 1u);
    const uint32_t bar12 = chart.m_bars.buffer[size_t(chart.m_bars.nWindowStart + 12)].time;
    const uint32_t bar30 = chart.m_bars.buffer[size_t(chart.m_bars.nWindowStart + 30)].time;
    CString shownBegin, shownTime;
    bool timeEnabled = true;
    AnswerProperties([&](CDlgDrawlineProprety& d) {
        shownBegin = Text(d, IDC_DRAW_BEGIN_DATE);
        timeEnabled = d.GetDlgItem(IDC_DRAW_BEGIN_TIME)->IsWindowEnabled() != FALSE;
        // Replaces the colour chooser; returning true means a colour was picked.
        d.m_chooseColour = [](COLORREF& c) {
            c = RGB(0, 200, 0);
            return true;
        };
        d.SendMessage(WM_COMMAND, IDC_DRAW_COLOUR, 0);
        tagDateTimeParts p{};
        // The date typed is that of an existing bar, so the anchor must land on that bar exactly,
        // with offset 0.
        SplitTimeInZone(bar12, p);
        CString date;
        date.Format(u"%04d-%02d-%02d", p.nYear, p.nMonth, p.nDay);
        SetText(d, IDC_DRAW_BEGIN_DATE, date.GetString());
        SetText(d, IDC_DRAW_BEGIN_PRICE, u"123.5");
        // An end date long before the visible bars is placed on the first one.
        SetText(d, IDC_DRAW_END_DATE, u"1999-01-01");
        SetText(d, IDC_DRAW_END_PRICE, u"99.25");
        d.OnOK();
    });
    // Returns once the dialog has ended, so the values captured inside it can be checked from here
    // on.
    EXPECT_TRUE(mgrs[0]->ShowProperties());
    // The daily chart shows the date of the first anchor and no time to edit.
    tagDateTimeParts p10{};
    SplitTimeInZone(chart.m_bars.buffer[size_t(chart.m_bars.nWindowStart + 10)].time, p10);
    CString want;
    want.Format(u"%04d-%02d-%02d", p10.nYear, p10.nMonth, p10.nDay);
    EXPECT_EQ(shownBegin, want);
    EXPECT_FALSE(timeEnabled);

    ASSERT_EQ(Mgr().GetList().size(), 1u);
    const tagDrawLine& d = Mgr().GetList()[0];
    EXPECT_EQ(d.begin.nTime, bar12);
    EXPECT_EQ(d.begin.dOffset, 0.0);
    EXPECT_FLOAT_EQ(d.begin.fPrice, 123.5f);
    EXPECT_EQ(d.end.nTime, First().time);
    EXPECT_FLOAT_EQ(d.end.fPrice, 99.25f);
    EXPECT_EQ(d.crStored, RGB(0, 200, 0));
    EXPECT_EQ(d.crDisplay, RGB(0, 200, 0));
    EXPECT_EQ(d.x1, BarX(12));
    std::vector<tagDrawLine> saved;
    // Reading the file back shows that OK also saved the object and did not just change it in
    // memory.
    LoadDrawingFile(MainFile(), saved);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].begin.nTime, bar12);
    EXPECT_EQ(saved[0].crStored, RGB(0, 200, 0));

    // A time between two bars goes forward onto the next bar.
    CKlineDrawChart adapter(chart);
    // The bars here are a day apart, so one hour past bar 12 moves on to 86400 seconds after it.
    // The next line goes 40 years of 365 days beyond bar 30, past the data, and gets the last bar.
    EXPECT_EQ(adapter.ClampTimeToData(int64_t(bar12) + 3600), int64_t(bar12) + 86400);
    EXPECT_EQ(adapter.ClampTimeToData(int64_t(bar30) + 40 * 86400 * 365LL), int64_t(Last().time));
}

TEST_F(DrawCommandsTest, RefusedInputKeepsTheDialogOpenAndCancelLeavesTheObjectAsItWas)
{
    DrawFlatSegment(10, 40, 80);
    // A copy, not a reference, since the comparison at the end needs the values from before the
    // dialog.
    const tagDrawLine before = Mgr().GetList()[0];
    std::vector<CString> refusals;
    bool stillOpen = false;
    AnswerProperties([&](CDlgDrawlineProprety& d) {
        d.m_onError = [&](const CString& text) { refusals.push_back(text); };
        SetText(d, IDC_DRAW_BEGIN_PRICE, u"12,5");
        d.OnOK();
        // The price is put right first, so the second refusal can come from the date alone:
        // February has no 30th.
        SetText(d, IDC_DRAW_BEGIN_PRICE, u"12.5");
        SetText(d, IDC_DRAW_END_DATE, u"2023-02-30");
        d.OnOK();
        stillOpen = d.IsWindowVisible() != FALSE;
        d.m_chooseColour = [](COLORREF& c) {
            c = RGB(1, 2, 3);
            return true;
        };
        // The colour is changed before Cancel to show that a choice made in the dialog stays there
        // until OK.
        d.SendMessage(WM_COMMAND, IDC_DRAW_COLOUR, 0);
        d.OnCancel();
    });
    EXPECT_FALSE(mgrs[0]->ShowProperties());
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_EQ(refusals[0], LoadLangText(56303));
    EXPECT_EQ(refusals[1], LoadLangText(56301));
    EXPECT_TRUE(stillOpen);
    const tagDrawLine& after = Mgr().GetList()[0];
    EXPECT_EQ(after.begin.nTime, before.begin.nTime);
    EXPECT_EQ(after.begin.dOffset, before.begin.dOffset);
    EXPECT_EQ(after.begin.fPrice, before.begin.fPrice);
    EXPECT_EQ(after.crStored, before.crStored);

    // Nothing selected on this pane: no dialog at all.
    int runs = 0;
    // Counts the calls, so a dialog opened for the pane without an object would show up in runs.
    SetChartDialogRunner([&](CDialog&) -> INT_PTR { return ++runs, IDOK; });
    EXPECT_FALSE(mgrs[1]->ShowProperties());
    EXPECT_EQ(runs, 0);
}

// A press on the object begins a move; the properties dialog opened then and
// cancelled ends it: no preview stays, and the next click moves nothing.
TEST_F(DrawCommandsTest, CancellingThePropertiesEndsAMoveBegunBeforeThem)
{
    DrawFlatSegment(10, 40, 80);
    const tagDrawLine before = Mgr().GetList()[0];
    // The release inside ClickAt does not end the move: the object follows the pointer until
    // another click, which is why the manager is still busy below.
    ClickAt(BarX(25), PlotY(80));
    Move(W(), QPoint(BarX(50), PlotY(140)));
    ASSERT_TRUE(Mgr().IsBusy()) << "the press began a move";
    AnswerProperties([](CDlgDrawlineProprety& d) { d.OnCancel(); });
    EXPECT_FALSE(mgrs[0]->ShowProperties());
    EXPECT_FALSE(Mgr().IsBusy());
    // Had the move survived the Cancel, this click would put the line down at bar 50.
    ClickAt(BarX(50), PlotY(140));
    ASSERT_EQ(Mgr().GetList().size(), 1u);
    EXPECT_EQ(Mgr().GetList()[0].begin.nTime, before.begin.nTime);
    EXPECT_EQ(Mgr().GetList()[0].begin.fPrice, before.begin.fPrice);
}

TEST_F(DrawCommandsTest, AOneAnchorObjectShowsOnlyItsFirstAnchor)
{
    SetChartDrawTool(0, 1); // horizontal line
    ClickAt(BarX(20), PlotY(90));
    Move(W(), QPoint(BarX(30), PlotY(90)));
    ASSERT_TRUE(Mgr().IsHovering());
    bool endShown = true;
    int beginBottom = 0, okTop = 0;
    AnswerProperties([&](CDlgDrawlineProprety& d) {
        endShown = d.GetDlgItem(IDC_DRAW_END_DATE)->IsWindowVisible() != FALSE;
        CRect price, ok;
        d.GetDlgItem(IDC_DRAW_BEGIN_PRICE)->GetWindowRect(&price);
        d.GetDlgItem(IDOK)->GetWindowRect(&ok);
        beginBottom = price.bottom;
        okTop = ok.top;
        d.OnCancel();
    });
    EXPECT_FALSE(mgrs[0]->ShowProperties());
    EXPECT_FALSE(endShown);
    // With the end fields hidden, OK must still lie below the begin price, yet less than 60 pixels
    // away, so their space is not left empty.
    EXPECT_GT(okTop, beginBottom);
    EXPECT_LT(okTop - beginBottom, 60);
}

TEST_F(DrawCommandsTest, TheSnailCalendarIsToggledPaintedOnTheMainPaneAndClearedByDeleteAll)
{
    mgrs[0]->ToggleSnailCalendar();
    EXPECT_TRUE(GetChartDatePanel().bShown);
    EXPECT_EQ(GetChartDatePanel().nTime, 0);
    host.PaintLayers();
    const QImage img = Grab(W());
    const CRect plot = CKlineDrawChart(chart).GetPlotRect(0);
    // The frame's top edge, in the calendar's yellow.
    int yellow = 0;
    // Each match adds 1 over 195 columns. More than 150 are required, so up to 44 may have another
    // colour.
    for (int x = plot.left + 5; x < plot.left + 200; ++x) yellow += Pixel(img, x, plot.top) == kSnailCalendarColour;
    EXPECT_GT(yellow, 150);
    mgrs[0]->ToggleSnailCalendar();
    EXPECT_FALSE(GetChartDatePanel().bShown);

    // Shown again so that DeleteAll has both a calendar and an object to clear.
    mgrs[0]->ToggleSnailCalendar();
    DrawFlatSegment(10, 40, 80);
    mgrs[0]->DeleteAll();
    EXPECT_FALSE(GetChartDatePanel().bShown);
    EXPECT_TRUE(Mgr().GetList().empty());
}

TEST_F(DrawCommandsTest, ThePropertiesDialogsLabelsStandOutOfItsBackgroundInBothSkins)
{
    DrawFlatSegment(10, 40, 80);
    CColorManager* cm = CColorManager::GetInstance();
    const int savedSkin = CUserUsageHabit::GetInstance()->GetTheme();
    for (int skin : {0, 1}) {
        CUserUsageHabit::GetInstance()->SetTheme(skin);
        QImage shot;
        CRect labels[6];
        AnswerProperties([&](CDlgDrawlineProprety& d) {
            // The picture and label rectangles are taken while the dialog is open and copied out
            // for the checks that follow it.
            shot = Grab(d.GetWidget());
            std::copy(std::begin(d.m_rcLabels), std::end(d.m_rcLabels), std::begin(labels));
            d.OnCancel();
        });
        mgrs[0]->ShowProperties();
        ASSERT_FALSE(shot.isNull()) << skin;
        // Looked up inside the loop, after the theme was set, so that it belongs to the skin being
        // tested.
        const COLORREF back = cm->GetColor(48);
        // The dialog's own background, where no control stands.
        EXPECT_EQ(Pixel(shot, 3, shot.height() / 2), back) << skin;
        auto luma = [](COLORREF c) { return (GetRValue(c) * 3 + GetGValue(c) * 6 + GetBValue(c)) / 10; };
        for (int i = 0; i < 6; ++i) {
            int ink = 0;
            // Counts the pixels in the label's rectangle whose brightness is more than 100 away
            // from the background. The left side is held at 0 so that no pixel outside the picture
            // is read there.
            for (int y = labels[i].top; y < labels[i].bottom; ++y)
                for (int x = std::max(0, int(labels[i].left)); x < labels[i].right; ++x)
                    if (std::abs(luma(Pixel(shot, x, y)) - luma(back)) > 100) ++ink;
            EXPECT_GT(ink, 10) << "skin " << skin << " label " << i;
        }
    }
    CUserUsageHabit::GetInstance()->SetTheme(savedSkin);
}
