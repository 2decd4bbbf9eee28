// The chart page's title bar: which tools fit at which width, the overflow
// menu, the bar-style and price-line drop-downs, the period selector with
// its "MinuteType" in setting.ini, and the product blocks from the client
// ini and the dictionary.
#include "support/TestChartViewHooks.h"
#include "KLineTestUtil.h"

#include "../widgets/WidgetTestUtil.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "platform/TextRes.h"
#include "kline/ChartDialogs.h"
#include "kline/ChartViewHooks.h"
#include "kline/KLineView.h"
#include "kline/TitleWnd.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/State.h"
#include "tradesession/FakeTradeEnvironment.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeLinks.h"
#include "widgets/PngMenu.h"

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstring>

using namespace klinetest;

namespace {

class TitleTestHooks : public TestChartViewHooks
{
public:
    int GetUserKind() override { return userKind; }
    std::vector<DWORD> GetFavouriteCodes(const CString&) override { return favourites; }
    int userKind = 1;
    std::vector<DWORD> favourites;
};

// The items of a menu: command id (0xFFFFFFFF for a popup), text, checked.
struct TitleMenuRow
{
    UINT id;
    CString text;
    bool checked;
    CPngMenu* sub;
};

std::vector<TitleMenuRow> TitleRows(const CPngMenu& menu)
{
    std::vector<TitleMenuRow> rows;
    for (int i = 0; i < menu.GetItemCount(); ++i) {
        const tagPNGMENUITEM* it = menu.GetItem(i);
        rows.push_back({it->nKind == 2 ? 0xFFFFFFFFu : it->nId, it->strText, it->bChecked != 0, it->pSubMenu});
    }
    return rows;
}

std::vector<UINT> TitleIds(const CPngMenu& menu)
{
    std::vector<UINT> ids;
    for (const TitleMenuRow& r : TitleRows(menu)) ids.push_back(r.id);
    return ids;
}

class TitleWndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLangPublic::GetInstance()->Init();
        CKLineView::ResetLastClosed();
        CKLineWnd::ClearLastLayoutBlob();
        CState::GetInstance()->m_bDataReady = true;
        CConfig::GetInstance()->m_bChartTitleBar = 1;
        CConfig::GetInstance()->m_strUserName = u"trader01"; // setting.ini lives in the user folder
        source.series[kCode] = MakeBars(300);
        SetChartViewHooks(&hooks);
        SetTradeEnvironment(&env);
        ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 800, 600), u"", true));
        view = std::make_unique<CKLineView>();
        view->m_kline.m_pSource = &source;
        ASSERT_TRUE(view->CreateView(&parent, CRect(0, 0, 800, 600), IDC_BUSINESS_VIEW));
        view->ChangeSymbol(int(kCode), 0, CHART_MODE_KLINE, 0);
    }
    void TearDown() override
    {
        SetTitleMenuTracker(nullptr);
        SetChartDialogRunner(nullptr);
        view.reset();
        SetChartViewHooks(nullptr);
        SetTradeEnvironment(nullptr);
        CData::GetInstance()->m_dict.Clear();
        CData::GetInstance()->m_fenLei.Clear();
        CTradeData::GetInstance()->ClearProducts();
    }
    CTitleWnd& Title() { return view->m_title; }
    // A tool's place within the bar; empty when the host hides it.
    CRect ToolRect(int mode, size_t i)
    {
        CVirtualButton* b = Title().m_tools[mode][i].get();
        if (!view->m_host.IsWndVisible(b)) return CRect();
        CRect rc = view->m_host.GetWndRect(b);
        const CRect bar = view->m_host.GetWndRect(&Title());
        rc.OffsetRect(-bar.left, -bar.top);
        return rc;
    }
    int ShownTools(int mode)
    {
        int n = 0;
        for (auto& b : Title().m_tools[mode]) n += view->m_host.IsWndVisible(b.get()) ? 1 : 0;
        return n;
    }
    void SetBar(int mode, int width)
    {
        view->SetChartMode(mode);
        Title().OnSize(width, 24);
    }
    // Answers every title menu with `choice` and keeps the last menu's rows.
    void Answer(UINT choice)
    {
        SetTitleMenuTracker([this, choice](CPngMenu& menu, CPoint) {
            lastMenu = TitleRows(menu);
            lastIds = TitleIds(menu);
            return choice;
        });
    }
    bool Checked(UINT id) const
    {
        for (const TitleMenuRow& r : lastMenu)
            if (r.id == id) return r.checked;
        return false;
    }

    testsupport::TempAppFolder folder;
    FakeSource source;
    TitleTestHooks hooks;
    FakeTradeEnvironment env;
    CWnd parent;
    std::unique_ptr<CKLineView> view;
    std::vector<TitleMenuRow> lastMenu;
    std::vector<UINT> lastIds;
};

// ---- overflow ----

struct OverflowCase
{
    int mode;
    int width;
    int overflow;
    int tools; // tools shown
    bool link, list, collapse;
};

TEST_F(TitleWndTest, OverflowHidesToolsFromTheRightAndOffersThemInTheListMenu)
{
    const OverflowCase cases[] = {
        {0, 600, 4, 6, false, true, false},  {0, 800, 0, 7, true, false, true},
        {0, 649, 2, 7, true, true, false},   {1, 460, 2, 2, true, true, false},
        {1, 600, 0, 2, true, false, true},   {2, 500, 6, 4, false, true, false},
        {2, 300, 13, 0, false, true, false},
    };
    for (const OverflowCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " width " << c.width);
        SetBar(c.mode, c.width);
        EXPECT_EQ(Title().GetOverflowCount(), c.overflow);
        EXPECT_EQ(Title().m_nOverflow, c.overflow);
        EXPECT_EQ(ShownTools(c.mode), c.tools);
        EXPECT_EQ(Title().IsButtonShown(TITLE_BTN_LINK), c.link);
        EXPECT_EQ(Title().IsButtonShown(TITLE_BTN_LIST), c.list);
        EXPECT_EQ(Title().IsButtonShown(TITLE_BTN_COLLAPSE_LEFT), c.collapse);
        EXPECT_EQ(Title().IsButtonShown(TITLE_BTN_COLLAPSE_RIGHT), c.collapse);
        EXPECT_EQ(Title().IsButtonShown(TITLE_BTN_BARSTYLE), c.mode == 0);
        for (int other = 0; other < 3; ++other) {
            if (other != c.mode) {
                EXPECT_EQ(ShownTools(other), 0);
            }
        }
    }
}

TEST_F(TitleWndTest, NarrowKLineBarPlacesToolsThenTheListButton)
{
    SetBar(0, 600);
    // The tools follow the price-line button (x 400 while its label fits 60 px).
    const int start = Title().GetButtonRect(TITLE_BTN_PRICELINE).right + 3;
    EXPECT_EQ(Title().GetButtonRect(TITLE_BTN_PRICELINE).left, 337);
    EXPECT_GE(start, 400);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(ToolRect(0, i), CRect(start + 25 * int(i), 0, start + 24 + 25 * int(i), 20));
    EXPECT_TRUE(ToolRect(0, 6).IsRectEmpty());
    EXPECT_EQ(Title().GetButtonRect(TITLE_BTN_LIST), CRect(start + 150, 0, start + 174, 20));
    EXPECT_EQ(Title().GetButtonRect(TITLE_BTN_INDICATOR), CRect(274, 2, 334, 22));

    std::unique_ptr<CPngMenu> menu = Title().BuildOverflowMenu();
    EXPECT_EQ(TitleIds(*menu), (std::vector<UINT>{27, 26, 38, 39}));

    // Wide: everything fits, the collapse buttons sit at the right end.
    SetBar(0, 800);
    EXPECT_EQ(Title().GetButtonRect(TITLE_BTN_COLLAPSE_LEFT), CRect(730, 0, 752, 22));
    EXPECT_EQ(Title().GetButtonRect(TITLE_BTN_COLLAPSE_RIGHT), CRect(753, 0, 775, 22));
    EXPECT_TRUE(TitleIds(*Title().BuildOverflowMenu()).empty());

    // Time-sharing: the indicator and price-line buttons move one place left.
    // (The period button, now labelled for the time-sharing chart, may have grown.)
    SetBar(1, 460);
    const CRect period = Title().GetButtonRect(TITLE_BTN_PERIOD);
    const CRect indicator = Title().GetButtonRect(TITLE_BTN_INDICATOR);
    EXPECT_EQ(indicator, CRect(period.right + 3, 2, period.right + 63, 22));
    EXPECT_GE(Title().GetButtonRect(TITLE_BTN_PRICELINE).left, std::max(274, int(indicator.right) + 3));
    EXPECT_EQ(TitleIds(*Title().BuildOverflowMenu()), (std::vector<UINT>{38, 39}));

    SetBar(2, 500);
    EXPECT_EQ(TitleIds(*Title().BuildOverflowMenu()), (std::vector<UINT>{31, 27, 37, 26, 38, 39}));
}

// The host as it paints itself, without the real button windows on top.
QImage TitleHostAlone(QWidget* host)
{
    QImage img(host->size(), QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    host->render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    p.end();
    return img;
}

// The chart's own title row (bar style, indicator names and values) stays
// readable at every width, with the bar shown and with it hidden: no button
// window lies over it, and the picture there is the chart's own.
TEST_F(TitleWndTest, ButtonsNeverCoverTheChartTitleRow)
{
    const UINT ids[] = {TITLE_BTN_PRODUCT,     TITLE_BTN_PERIOD,  TITLE_BTN_BARSTYLE,       TITLE_BTN_INDICATOR,
                        TITLE_BTN_PRICELINE,   TITLE_BTN_LIST,    TITLE_BTN_LINK,           TITLE_BTN_COLLAPSE_LEFT,
                        TITLE_BTN_COLLAPSE_RIGHT};
    QWidget* host = view->m_host.GetWidget();
    for (bool shown : {true, false}) {
        if (!shown) view->OnChartCommand(33351); // the context menu's "hide title bar"
        for (int width : {420, 600, 800}) {
            SCOPED_TRACE(testing::Message() << (shown ? "bar shown" : "bar hidden") << ", width " << width);
            view->MoveWindow(CRect(0, 0, width, 400));
            Title().RefreshButtons(); // what a product or mode change runs
            const CRect chart = view->m_host.GetWndRect(&view->m_kline);
            EXPECT_EQ(chart.top, shown ? 25 : 0);
            const int top = chart.top + view->m_kline.GetPaneTop(0);
            const CRect band(chart.left + view->m_kline.GetLeftAxisWidth(), top,
                             chart.left + view->m_kline.GetPlotRight(), top + 13);
            for (UINT id : ids) {
                CWnd* w = Title().ButtonById(id);
                ASSERT_NE(w, nullptr);
                if (!shown) {
                    EXPECT_FALSE(w->IsWindowVisible()) << "button " << id;
                    continue;
                }
                if (!w->IsWindowVisible()) continue;
                const QRect g = w->GetWidget()->geometry(); // the host is the button's parent
                const CRect rc(g.left(), g.top(), g.right() + 1, g.bottom() + 1);
                CRect overlap;
                EXPECT_FALSE(overlap.IntersectRect(rc, band)) << "button " << id;
            }
            const QImage all = widgettest::Grab(host);
            const QImage alone = TitleHostAlone(host);
            int covered = 0;
            for (int y = band.top; y < band.bottom; ++y)
                for (int x = band.left; x < band.right; ++x) covered += all.pixel(x, y) != alone.pixel(x, y);
            EXPECT_EQ(covered, 0);
        }
    }
}

// Bright (label or arrow) pixels of a drop-down button in its arrow's
// columns, away from the arrow's own rows: a label that runs under the arrow.
int TitleLabelUnderArrow(const QImage& img, const CRect& rc)
{
    const int mid = (rc.top + rc.bottom) / 2;
    int n = 0;
    for (int y = rc.top + 1; y < rc.bottom - 1; ++y) {
        if (y >= mid - 3 && y <= mid + 3) continue;
        for (int x = rc.right - 13; x < rc.right - 1; ++x) {
            const QRgb c = img.pixel(x, y);
            n += std::min({qRed(c), qGreen(c), qBlue(c)}) > 110;
        }
    }
    return n;
}

// Every drop-down label stays clear of its arrow and of the next button, in
// each chart mode and in the longer English labels; the tools start after
// the last drop-down button.
TEST_F(TitleWndTest, DropDownLabelsFitTheirButtons)
{
    const int before = CTextRes::GetInstance()->GetLangType();
    QWidget* host = view->m_host.GetWidget();
    for (int lang : {before, 2}) {
        CTextRes::GetInstance()->SetLangType(lang);
        Title().UpdateLang();
        for (int mode : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "language " << lang << ", mode " << mode);
            view->MoveWindow(CRect(0, 0, 800, 400));
            SetBar(mode, 798);
            const QImage img = widgettest::Grab(host);
            std::vector<CRect> shown;
            for (UINT id : {TITLE_BTN_PRODUCT, TITLE_BTN_PERIOD, TITLE_BTN_BARSTYLE, TITLE_BTN_INDICATOR,
                            TITLE_BTN_PRICELINE}) {
                if (!Title().ButtonById(id)->IsWindowVisible()) continue;
                const CRect rc = Title().GetButtonRect(id);
                const CString label = Title().GetButtonText(id);
                EXPECT_EQ(TitleLabelUnderArrow(img, rc), 0) << "button " << id << " '" << label.ToUtf8() << "'";
                // The whole label, not an elided one, while the bar has room.
                CDC dc;
                dc.CreateCompatibleDC(nullptr);
                CFont* old = dc.SelectObject(&Title().m_titleFont);
                const int text = dc.GetTextExtent(label).cx;
                dc.SelectObject(old);
                EXPECT_LE(text + 12 + (id == TITLE_BTN_PRODUCT ? 10 : 0), rc.Width())
                    << "button " << id << " '" << label.ToUtf8() << "'";
                if (!shown.empty()) {
                    EXPECT_GE(rc.left, shown.back().right) << "button " << id;
                }
                shown.push_back(rc);
            }
            ASSERT_FALSE(shown.empty());
            EXPECT_GT(ToolRect(mode, 0).left, shown.back().right);
        }
    }
    CTextRes::GetInstance()->SetLangType(before);
    Title().UpdateLang();
}

// A bar narrower than its row of drop-downs (four charts, English labels):
// the product button gives up the room its label does not use, and a
// button that still does not fit whole stays away instead of showing a cut
// label ("Indic"). Each shown button ends inside the bar.
TEST_F(TitleWndTest, NarrowBarsShowOnlyWholeDropDowns)
{
    const int before = CTextRes::GetInstance()->GetLangType();
    struct Case
    {
        int lang, mode, width;
    };
    for (const Case& c : {Case{before, 0, 283}, Case{2, 0, 283}, Case{2, 0, 430}, Case{2, 1, 283}, Case{2, 2, 330},
                          Case{2, 0, 798}}) {
        SCOPED_TRACE(testing::Message() << "language " << c.lang << ", mode " << c.mode << ", width " << c.width);
        CTextRes::GetInstance()->SetLangType(c.lang);
        Title().UpdateLang();
        view->MoveWindow(CRect(0, 0, c.width + 2, 400));
        SetBar(c.mode, c.width);
        int shown = 0;
        for (UINT id : {TITLE_BTN_PRODUCT, TITLE_BTN_PERIOD, TITLE_BTN_BARSTYLE, TITLE_BTN_INDICATOR,
                        TITLE_BTN_PRICELINE}) {
            if (id == TITLE_BTN_BARSTYLE && c.mode != 0) continue;
            const CRect rc = Title().GetButtonRect(id);
            const bool visible = Title().ButtonById(id)->IsWindowVisible();
            EXPECT_EQ(visible, rc.right <= c.width) << "button " << id << " at " << rc.left << ".." << rc.right;
            shown += visible ? 1 : 0;
        }
        // The product's label stays whole in its narrowed button.
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CFont* old = dc.SelectObject(&Title().m_titleFont);
        const int text = dc.GetTextExtent(Title().GetButtonText(TITLE_BTN_PRODUCT)).cx;
        dc.SelectObject(old);
        EXPECT_LE(text + 12 + 10, Title().GetButtonRect(TITLE_BTN_PRODUCT).Width());
        EXPECT_GE(shown, 2);
        if (c.width >= 798) {
            EXPECT_EQ(shown, c.mode == 0 ? 5 : 4);
        }
    }
    CTextRes::GetInstance()->SetLangType(before);
    Title().UpdateLang();
}

TEST_F(TitleWndTest, OverflowChoicesActLikeTheirButtons)
{
    SetBar(0, 600);
    const int linked = view->m_bLinkage;
    Answer(26); // the link entry
    Title().OnButtonDown(TITLE_BTN_LIST);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return view->m_bLinkage != linked; }));

    // The cross-hair tool toggles the K-line chart's cross-hair.
    const int cross = view->m_kline.m_bCrossHair;
    Answer(22);
    Title().OnButtonDown(TITLE_BTN_LIST);
    EXPECT_NE(view->m_kline.m_bCrossHair, cross);

    // Dismissing changes nothing; an unknown id does nothing.
    Answer(0);
    Title().OnButtonDown(TITLE_BTN_LIST);
    Title().OnButtonDown(4242);
    EXPECT_NE(view->m_kline.m_bCrossHair, cross);
}

TEST_F(TitleWndTest, ButtonMessagesPostedToTheHostReachTheirDropDowns)
{
    // Each drop-down button posts its message to the host; the page routes it.
    struct Case
    {
        UINT message;
        UINT firstItem;
    };
    const Case cases[] = {{WM_TITLE_PERIOD, 1},
                          {WM_TITLE_BARSTYLE, 33471},
                          {WM_TITLE_PRICELINE, 40012},
                          {WM_TITLE_LIST, 0}};
    SetBar(0, 600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        lastIds.clear();
        int shown = 0;
        SetTitleMenuTracker([&](CPngMenu& menu, CPoint) {
            ++shown;
            lastIds = TitleIds(menu);
            return 0u;
        });
        view->m_host.PostMessage(c.message, 0, 0);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return shown == 1; }));
        ASSERT_FALSE(lastIds.empty());
        if (c.firstItem) {
            EXPECT_EQ(lastIds.front(), c.firstItem);
        }
    }
    // A real click on the period button does the same.
    int shown = 0;
    SetTitleMenuTracker([&](CPngMenu&, CPoint) {
        ++shown;
        return 0u;
    });
    CPngButtonEx* period = Title().ButtonById(TITLE_BTN_PERIOD);
    ASSERT_NE(period->GetSafeHwnd(), nullptr);
    period->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    period->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return shown == 1; }));
}

TEST_F(TitleWndTest, LanguageChangeRelabelsButtonsAndTooltips)
{
    CVirtualButton* zoom = Title().m_tools[0][4].get();
    ASSERT_EQ(zoom->m_nId, 17u);
    EXPECT_EQ(zoom->m_strTip, LoadTextResText(33472));
    const int before = CTextRes::GetInstance()->GetLangType();
    CTextRes::GetInstance()->SetLangType(2);
    Title().UpdateLang();
    EXPECT_EQ(Title().GetButtonText(TITLE_BTN_INDICATOR), CString(u"Indicators"));
    EXPECT_EQ(Title().GetButtonText(TITLE_BTN_PRICELINE), CString(u"Price lines"));
    EXPECT_EQ(zoom->m_strTip, CString(u"Zoom out"));
    CTextRes::GetInstance()->SetLangType(before);
    Title().UpdateLang();
    EXPECT_EQ(Title().GetButtonText(TITLE_BTN_INDICATOR), LoadTextResText(33478));
}

// ---- bar style and price lines ----

TEST_F(TitleWndTest, BarStyleFollowsTheChartAndTheMenu)
{
    Title().SetBarStyle(3);
    EXPECT_EQ(Title().GetButtonText(TITLE_BTN_BARSTYLE), LoadTextResText(63520));
    Answer(0);
    Title().ShowBarStyleMenu(false);
    EXPECT_TRUE(Checked(33480));
    EXPECT_FALSE(Checked(33471));
    EXPECT_EQ(lastIds, (std::vector<UINT>{33471, 33472, 33473, 33480, 33474, 33478, 33477}));

    // A choice applies the style and relabels the button.
    Answer(33474);
    Title().ShowBarStyleMenu(false);
    EXPECT_EQ(view->m_kline.KlineType, 4);
    EXPECT_EQ(Title().GetButtonText(TITLE_BTN_BARSTYLE), LoadTextResText(63523));
    EXPECT_EQ(Title().m_barStyle.nPrevious, 33480);

    // Out of range changes nothing.
    Title().SetBarStyle(7);
    EXPECT_EQ(Title().m_barStyle.nCurrent, 33474);
}

TEST_F(TitleWndTest, PriceLineMenuDropsKLineOnlyLinesInIntradayModes)
{
    std::vector<UINT> ids = TitleIds(*Title().BuildPriceLineMenu());
    EXPECT_EQ(ids, (std::vector<UINT>{40012, 40013, 40023, 40015, 40016, 40017}));
    view->SetChartMode(CHART_MODE_FENSHI);
    ids = TitleIds(*Title().BuildPriceLineMenu());
    EXPECT_EQ(ids, (std::vector<UINT>{40012, 40013, 40017}));
    for (const TitleMenuRow& r : TitleRows(*Title().BuildPriceLineMenu())) EXPECT_FALSE(r.text.IsEmpty());
}

// ---- the period selector ----

TEST_F(TitleWndTest, ChoosingPeriodsSwitchesModeAndPeriodAndPersistsTheEntry)
{
    const int n = view->m_nChartNumber;
    view->SetChartMode(CHART_MODE_FENSHI);
    Answer(3);
    Title().ShowPeriodMenu(false);
    EXPECT_EQ(view->m_nChartMode, CHART_MODE_KLINE);
    EXPECT_EQ(view->m_kline.m_nPeriod, KP_MIN5);
    EXPECT_EQ(GetChartValue(n, u"MinuteType", 0), 3);
    EXPECT_EQ(Title().GetButtonText(TITLE_BTN_PERIOD), CString(u"5") + LoadTextResText(7485));
    Answer(0);
    Title().ShowPeriodMenu(false);
    EXPECT_TRUE(Checked(3));
    EXPECT_EQ(lastIds.size(), 14u);
    EXPECT_EQ(GetChartValue(n, u"MinuteType", 0), 3); // a dismissed menu writes nothing

    Answer(12);
    Title().ShowPeriodMenu(false);
    EXPECT_EQ(view->m_nChartMode, CHART_MODE_FENSHI);
    EXPECT_EQ(view->m_kline.m_nPeriod, KP_MIN5);
    EXPECT_EQ(GetChartValue(n, u"MinuteType", 0), 12);
    EXPECT_EQ(Title().GetButtonText(TITLE_BTN_PERIOD), LoadTextResText(33427));
    EXPECT_EQ(Title().GetPeriodEntry(), 12);
}

TEST_F(TitleWndTest, CustomPeriodLabelsAndTheCancelledDialog)
{
    view->SetChartMode(CHART_MODE_FENSHI);
    view->SetChartMode(CHART_MODE_KLINE); // builds the labels
    view->m_kline.SetPeriod(KP_DAY, TRUE);
    ASSERT_EQ(Title().GetPeriodEntry(), 9);

    // Entry 14 opens the custom dialog; a cancel restores the day.
    SetChartDialogRunner([](CDialog&) -> INT_PTR { return IDCANCEL; });
    Answer(14);
    Title().ShowPeriodMenu(false);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Title().GetPeriodEntry() == 9; }));
    EXPECT_EQ(Title().m_period.nPrevious, 9);
    EXPECT_EQ(Title().GetButtonText(TITLE_BTN_PERIOD), LoadLangText(2028));

    // A report of a custom period while entry 14 is current.
    Title().m_period.SetCurrent(14);
    Title().SetKLinePeriod(KP_NMIN, 20);
    EXPECT_EQ(Title().GetButtonText(TITLE_BTN_PERIOD), CString(u"20") + LoadTextResText(7485));
    EXPECT_EQ(Title().GetPeriodEntry(), 0);
    EXPECT_EQ(Title().m_period.nPrevious, 14);

    // Year is no entry: empty label, entry 0.
    Title().SetKLinePeriod(KP_YEAR, 0);
    EXPECT_TRUE(Title().GetButtonText(TITLE_BTN_PERIOD).IsEmpty());
    EXPECT_EQ(Title().GetPeriodEntry(), 0);

    // A cancel whose previous entry is 14 shows the stored custom period.
    struct Case
    {
        int code, n;
        CString label;
    };
    const Case cases[] = {{KP_NMIN, 7, CString(u"7") + LoadLangText(78020)},
                          {KP_NHOUR, 3, CString(u"3") + LoadLangText(78021)},
                          {KP_NDAY, 12, CString(u"12") + LoadLangText(78022)},
                          {KP_MIN5, 0, LoadLangText(78023)}};
    for (const Case& c : cases) {
        Title().m_nPeriodCode = c.code;
        Title().m_nCustomMultiple = c.n;
        Title().m_period.nCurrent = 14;
        Title().m_period.nPrevious = 14;
        Title().RestorePeriodAfterCustom();
        EXPECT_EQ(Title().GetButtonText(TITLE_BTN_PERIOD), c.label);
        EXPECT_FALSE(c.label.IsEmpty());
        EXPECT_EQ(Title().GetPeriodEntry(), 0);
    }
}

TEST_F(TitleWndTest, ConfirmedCustomPeriodReachesTheChartAndTheLabel)
{
    view->SetChartMode(CHART_MODE_FENSHI);
    SetChartDialogRunner([](CDialog& d) -> INT_PTR {
        auto* dlg = dynamic_cast<CRenYiZhouqi*>(&d);
        if (!dlg) return IDCANCEL;
        dlg->m_nPeriod = KP_NHOUR;
        CConfig::GetInstance()->m_nCustomPeriod[2] = 3;
        return IDOK;
    });
    Title().OnButtonDown(14);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return view->m_kline.m_nPeriod == KP_NHOUR; }));
    EXPECT_EQ(view->m_nChartMode, CHART_MODE_KLINE);
    EXPECT_EQ(Title().GetButtonText(TITLE_BTN_PERIOD), CString(u"3") + LoadTextResText(7488));
    EXPECT_EQ(Title().GetPeriodEntry(), 0);
}

TEST_F(TitleWndTest, RestoringSavedEntries)
{
    Title().SelectPeriodEntry(14);
    EXPECT_EQ(view->m_nChartMode, CHART_MODE_KLINE);
    Title().SelectPeriodEntry(0);
    Title().SelectPeriodEntry(13);
    EXPECT_EQ(view->m_nChartMode, CHART_MODE_TICK);
    EXPECT_EQ(Title().GetPeriodEntry(), 13);
    EXPECT_EQ(Title().GetButtonText(TITLE_BTN_PERIOD), LoadTextResText(33430));
    Title().SelectPeriodEntry(4);
    EXPECT_EQ(view->m_nChartMode, CHART_MODE_KLINE);
    EXPECT_EQ(view->m_kline.m_nPeriod, KP_MIN15);
    EXPECT_EQ(Title().GetPeriodEntry(), 4);
}

TEST(TitlePeriodTest, BeforeTheLabelsAreBuiltOnlyTheEntryMoves)
{
    // The labels are texts of a program folder: this test's own, read afresh
    // in the first language.
    testsupport::TempAppFolder app;
    CTextRes::DestroyInstance();
    CLangPublic::GetInstance()->Release();
    ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
    CTitleWnd bar;
    bar.SetKLinePeriod(KP_MIN5, 0);
    EXPECT_EQ(bar.GetPeriodEntry(), 3);
    EXPECT_TRUE(bar.m_periodLabels.empty());
    for (int e = 1; e <= 14; ++e) EXPECT_FALSE(CTitleWnd::PeriodEntryLabel(e).IsEmpty()) << e;
}

// ---- the product selector ----

// Product codes are their symbol's characters packed into an int.
DWORD TitleCode(const char* text) { return CodeStringToInt(text); }

class TitleProductTest : public TitleWndTest
{
protected:
    void SetUp() override
    {
        TitleWndTest::SetUp();
        InstallTradeSessionLinks(); // installs the program's environment
        SetTradeEnvironment(&env);
    }
    void TearDown() override
    {
        SetTradeStoreLink(nullptr);
        TitleWndTest::TearDown();
    }
    // A tradable product of a classification with its names.
    void AddProduct(DWORD code, DWORD cls, const char16_t* name, BYTE company = 1, bool tradable = true)
    {
        tagKDictRecord rec{};
        rec.nCodeId = code;
        rec.cls[0] = BYTE(cls & 0xFF);
        rec.cls[1] = BYTE((cls >> 8) & 0xFF);
        rec.cls[2] = BYTE((cls >> 16) & 0xFF);
        rec.attr1 = company;
        std::u16string n(name);
        std::memcpy(rec.szNameGB, n.data(), n.size() * 2);
        std::memcpy(rec.szNameBig5, n.data(), n.size() * 2);
        std::memcpy(rec.szNameEn, n.data(), n.size() * 2);
        CData::GetInstance()->m_dict.SaveDictItem(code, rec);
        CData::GetInstance()->m_fenLei.SaveOneStock(cls, CString(name), code);
        auto sym = std::make_shared<RAVN5_DATA_SYMBOL>();
        sym->id = code;
        sym->Name = CodeIntToCString(code);
        sym->Source = CodeIntToCString(code);
        sym->DipName = CString(name);
        env.registry[code] = sym;
        tagTradeDictInfo e;
        e.nCodeId = code;
        e.nPermission = tradable ? ~0ull : 0;
        e.strSymbolName = CodeIntToCString(code);
        env.dict[code] = e;
        CTradeData::GetInstance()->AddProductFromSymbol(*sym);
    }
    // Block names go under both keys, so the names hold in every language.
    void WriteIni(const std::string& blocks)
    {
        std::string text = "[BLOCK]\n" + blocks;
        for (size_t at = blocks.find("blockname"); at != std::string::npos; at = blocks.find("blockname", at + 1))
            text += "blocknamew" + blocks.substr(at + 9, blocks.find('\n', at) - at - 9) + "\n";
        testsupport::WriteFile(folder.file("config/zqclt.ini"), text);
    }
    std::vector<CString> BlockNames(const CPngMenu& menu)
    {
        std::vector<CString> names;
        for (const TitleMenuRow& r : TitleRows(menu)) names.push_back(r.text);
        return names;
    }
};

TEST_F(TitleProductTest, BlocksComeFromTheIniAndHoldTradableProductsOfTheCompany)
{
    WriteIni("blockid1=255\nblockid2=525057\nblockid4=525058\nblockname1=Fav\nblockname2=FX\n");
    AddProduct(TitleCode("E01"), 0x080301, u"EURUSD");
    AddProduct(TitleCode("G02"), 0x080301, u"GBPUSD", 2); // another company
    AddProduct(TitleCode("J03"), 0x080301, u"USDJPY", 1, false); // not tradable
    AddProduct(TitleCode("X04"), 0x080302, u"XAUUSD"); // a block the ini does not reach
    hooks.favourites = {TitleCode("E01")};
    CTitleWnd& t = Title();
    t.m_blocksByOrder.clear();
    t.m_blocksByCode.clear();
    t.LoadBlocks();
    t.RebuildBlockProducts();
    EXPECT_EQ(t.m_blocksByOrder.size(), 2u);
    ASSERT_EQ(t.m_blocksByCode.count(0x080301), 1u);
    EXPECT_EQ(t.m_blocksByCode[0x080301].size(), 1u);
    EXPECT_EQ(t.m_blocksByCode[0x080301].count(int(TitleCode("E01"))), 1u);
    EXPECT_EQ(t.m_blocksByCode[kFavouriteBlock].count(int(TitleCode("E01"))), 1u);

    std::unique_ptr<CPngMenu> menu = t.BuildProductMenu();
    // The favourites close the menu.
    EXPECT_EQ(BlockNames(*menu), (std::vector<CString>{u"FX", u"Fav"}));

    // A favourite is labelled from its block; a name AB.C is cut at the point.
    t.SetSymbol(TitleCode("E01"));
    EXPECT_EQ(t.GetButtonText(TITLE_BTN_PRODUCT), CString(u"EURUSD"));
    EXPECT_EQ(t.GetSymbol(), TitleCode("E01"));

    // Choosing a product changes the page's product.
    Answer(TitleCode("E01"));
    t.ShowProductMenu(false);
    EXPECT_EQ(view->m_nCode, int(TitleCode("E01")));
}

TEST_F(TitleProductTest, LabelsCutAtAPointFromTheThirdCharacter)
{
    WriteIni("blockid1=525057\nblockname1=FX\n");
    AddProduct(TitleCode("D06"), 0x080301, u"AB.C");
    AddProduct(TitleCode("D07"), 0x080301, u"A.B");
    AddProduct(TitleCode("D08"), 0x080302, u"OUT.X"); // in no block: the dictionary's name
    Title().LoadBlocks();
    Title().RebuildBlockProducts();
    const std::pair<const char*, CString> cases[] = {{"D06", u"AB"}, {"D07", u"A.B"}, {"D08", u"OUT.X"}};
    for (const auto& [code, label] : cases) {
        Title().SetSymbol(TitleCode(code));
        EXPECT_EQ(Title().GetButtonText(TITLE_BTN_PRODUCT), label) << code;
    }
    // An unknown code leaves the label as it was.
    Title().SetSymbol(TitleCode("ZZZ"));
    EXPECT_EQ(Title().GetButtonText(TITLE_BTN_PRODUCT), CString(u"OUT.X"));
}

TEST_F(TitleProductTest, UserKindsFilterTheClassifications)
{
    WriteIni("blockid1=255\nblockid2=525057\nblockid3=525058\nblockid4=525059\nblockname2=A\nblockname3=B\n"
             "blockname4=C\n");
    AddProduct(TitleCode("E01"), 0x080301, u"EURUSD");
    AddProduct(TitleCode("X04"), 0x080302, u"XAUUSD");
    AddProduct(TitleCode("H05"), 0x080303, u"HK50");
    struct Case
    {
        int kind;
        std::vector<int> blocks;
    };
    const Case cases[] = {{1, {255, 0x080301, 0x080302, 0x080303}},
                          {2, {255, 0x080301, 0x080303}},
                          {3, {255}},
                          {4, {255, 0x080301, 0x080302, 0x080303}},
                          {9, {255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        hooks.userKind = c.kind;
        Title().m_blocksByOrder.clear();
        Title().m_blocksByCode.clear();
        Title().LoadBlocks();
        std::vector<int> ids;
        for (const auto& [id, list] : Title().m_blocksByOrder) ids.push_back(id);
        EXPECT_EQ(ids, c.blocks);
    }
    // Blocks loaded earlier stay: kind 3 then still offers 0x080301 and
    // 0x080303 but not 0x080302.
    hooks.userKind = 1;
    Title().LoadBlocks();
    hooks.userKind = 3;
    std::unique_ptr<CPngMenu> menu = Title().BuildProductMenu();
    EXPECT_EQ(BlockNames(*menu), (std::vector<CString>{u"A", u"C"}));
}

TEST_F(TitleProductTest, PagedBlockOffersEveryProduct)
{
    WriteIni("blockid1=525063\nblockname1=Paged\n");
    for (DWORD i = 0; i < 620; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "P%03u", unsigned(i));
        AddProduct(TitleCode(text), kPagedBlock, CodeIntToCString(TitleCode(text)).GetString());
    }
    Title().LoadBlocks();
    std::unique_ptr<CPngMenu> menu = Title().BuildProductMenu();
    ASSERT_GE(menu->GetItemCount(), 1);
    CPngMenu* page = menu->GetItem(0)->pSubMenu;
    int products = 0, pages = 0;
    std::vector<int> sizes;
    while (page) {
        ++pages;
        CPngMenu* next = nullptr;
        int here = 0;
        for (const TitleMenuRow& r : TitleRows(*page)) {
            if (r.sub) {
                EXPECT_EQ(r.text, LoadLangText(78024));
                next = r.sub;
            } else {
                ++here;
            }
        }
        sizes.push_back(here);
        products += here;
        page = next;
    }
    // Products past the 500th are kept too.
    EXPECT_EQ(products, 620);
    EXPECT_EQ(pages, 13);
    EXPECT_EQ(sizes.front(), 50);
    EXPECT_EQ(sizes.back(), 20);
}

} // namespace
