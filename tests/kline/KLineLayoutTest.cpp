// The layout blob: sizes, byte-for-byte round trips, the process-wide last
// blob, older heads, value limits, and damaged blobs refused.
#include "KLineTestUtil.h"

#include "core/Config.h"

#include <cstring>

using namespace klinetest;

namespace {

// Values go in and out through memcpy, in the machine's own byte order, because a record can start
// at an offset that is not a multiple of 4: after the 244 bytes of fixed records, a 22-byte one
// puts the next at 266. Neither helper checks bounds, so at + 4 must not pass the end of the
// vector.
void Put32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }
int32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// A drawing manager that keeps its objects.
class FakeDrawings : public IKLineDrawingManager
{
public:
    // Input and painting do nothing here; the state lies in the objects vector, reached through
    // GetObjects, ClearObjects and AddObject.
    BOOL OnSetCursor(CPoint) override { return FALSE; }
    void OnMouseEnter() override {}
    void OnMouseMove(CPoint) override {}
    BOOL OnLButtonDown(CPoint) override { return FALSE; }
    BOOL OnLButtonUp(CPoint) override { return FALSE; }
    BOOL OnRButtonUp(CPoint) override { return FALSE; }
    void DeleteSelected() override {}
    void OnKeyDelete() override {}
    void DeleteAll() override {}
    BOOL ShowProperties() override { return FALSE; }
    void ToggleSnailCalendar() override {}
    void SetDrawColour(COLORREF) override {}
    void LoadDrawings(DWORD, int) override {}
    void RecalcPositions() override {}
    void OnDraw(int, CDC*) override {}
    void OnTextInput() override {}
    std::vector<tagObject> GetObjects() override { return objects; }
    void ClearObjects() override { objects.clear(); }
    void AddObject(const tagObject& o) override { objects.push_back(o); }
    std::vector<tagObject> objects;
};

// WriteLayoutBlob is given no buffer length, so the vector must first be sized by
// GetLayoutBlobSize(TRUE). The 0xCD filling keeps a byte left unwritten from passing as a written
// zero.
std::vector<uint8_t> Fuller(CKLineWnd& chart)
{
    std::vector<uint8_t> b(size_t(chart.GetLayoutBlobSize(TRUE)), 0xCD);
    chart.WriteLayoutBlob(b.data());
    return b;
}

} // namespace

TEST_F(ChartTest, TheBlobOfTwoMainAndTwoSubIndicatorsHasTheStatedSize)
{
    chart.SetIndicatorOverlay(TRUE);
    chart.SetIndicator(u"MA");
    chart.SetIndicator(u"BOLL");
    chart.SetVisiblePaneCount(3); // MACD, KDJ
    // A sub-indicator with an empty name still has its record, as the four 3 tags below show;
    // clearing the names takes their lengths out of the sum.
    chart.m_subIndicators[2]->strName = u"";
    chart.m_subIndicators[3]->strName = u"";
    // 244 is the general record of 64 bytes plus five pane records of 36. MA takes 22 bytes and
    // BOLL 26, two more characters at two bytes each. The four sub-indicator records take 22 bytes
    // each (2 * 44 together) plus 2 * 4 for MACD and 2 * 3 for KDJ, giving 394.
    EXPECT_EQ(chart.GetLayoutBlobSize(TRUE), 244 + 22 + 26 + 2 * (4 + 3 + 0 + 0 + 44));
    const std::vector<uint8_t> b = Fuller(chart);
    EXPECT_EQ(b.size(), 394u);
    // The records in order: general, five panes, two main, four sub.
    size_t at = 0;
    std::vector<int> tags;
    // Each record begins with its whole length, then its head length at +4 and its tag at +8. The
    // length counts from the record's own start, so adding it lands on the next record, and the
    // last one must end exactly at the blob's end.
    while (at < b.size()) {
        tags.push_back(Get32(b, at + 8));
        at += size_t(Get32(b, at));
    }
    EXPECT_EQ(at, b.size());
    EXPECT_EQ(tags, (std::vector<int>{0, 1, 1, 1, 1, 1, 2, 2, 3, 3, 3, 3}));
    // The last written settings blob has the same records without the
    // overlay and drawings.
    EXPECT_EQ(CKLineWnd::GetLastLayoutBlob(), b);
}

TEST_F(ChartTest, TheFullerBlobRoundTripsByteForByte)
{
    FakeDrawings drawings[5];
    for (int i = 0; i < 5; ++i) chart.m_pDrawMgr[i] = &drawings[i];
    IKLineDrawingManager::tagObject line{};
    line.head.nType = 3;
    line.head.nBeginTime = kFirstDay;
    line.head.fBeginPrice = 101.5f;
    line.head.dEndOffset = 0.25;
    line.head.nPane = 1;
    line.head.crColor = RGB(1, 2, 3);
    line.strText = u"breakout";
    // Eight characters and a terminator, at two bytes each, make 18. The whole head is compared
    // bytewise below, so this count has to match too.
    line.head.nTextBytes = 18;
    drawings[1].objects.push_back(line);
    source.series[kOtherCode] = MakeBars(300, 9, 50);
    chart.SetPeriod(KP_NMIN, TRUE);
    chart.m_nCustomMinutes = 7;
    chart.SetKlineType(3);
    chart.SetCoordinateReverse(TRUE);
    chart.SetIndicator(u"MA");
    chart.AddOverlay(kOtherCode);
    chart.m_bCrossHair = 1;
    chart.m_bLink = 1;
    const std::vector<uint8_t> blob = Fuller(chart);

    CKLineWnd copy;
    FakeDrawings copied[5];
    for (int i = 0; i < 5; ++i) copy.m_pDrawMgr[i] = &copied[i];
    copy.m_pSource = &source;
    host.AddWnd(&copy, nullptr, TRUE, CRect(0, 0, 768, 600));
    copy.ApplyLayout(blob.data(), blob.size());
    EXPECT_EQ(copy.m_nPeriod, KP_NMIN);
    EXPECT_EQ(copy.m_nCustomMinutes, 7);
    EXPECT_EQ(copy.KlineType, 3);
    EXPECT_EQ(copy.CoordinateReverse, 1);
    // Not set directly above: adding the overlay brings the chart to type 1, whose axis labels are
    // percentages.
    EXPECT_EQ(copy.CoordinateType, 1);
    EXPECT_EQ(copy.m_bCrossHair, 1);
    EXPECT_EQ(copy.m_bLink, 1);
    ASSERT_EQ(copy.m_overlays.size(), 1u);
    EXPECT_EQ(copy.m_overlays[0]->nCodeId, kOtherCode);
    ASSERT_EQ(copied[1].objects.size(), 1u);
    EXPECT_EQ(copied[1].objects[0].strText, u"breakout");
    EXPECT_EQ(std::memcmp(&copied[1].objects[0].head, &line.head, sizeof line.head), 0);
    // The main indicators are put in by hand from the original's names, so the byte comparison
    // needs nothing of them from ApplyLayout.
    copy.m_mainIndicators.clear();
    for (const CString& n : chart.GetMainIndicatorNames()) {
        auto ind = std::make_unique<tagChartIndicator>();
        ind->strName = n;
        copy.m_mainIndicators.push_back(std::move(ind));
    }
    EXPECT_EQ(Fuller(copy), blob);
    // The managers are locals while the fixture's chart outlives this body, and copied is
    // destroyed before copy, so neither chart may keep its pointers.
    for (int i = 0; i < 5; ++i) chart.m_pDrawMgr[i] = copy.m_pDrawMgr[i] = nullptr;
}

// No blob is written explicitly: the period change and the zooms must store it themselves, and
// adding the fresh window to the host must pick it up.
TEST_F(ChartTest, ANewChartStartsFromTheLastWrittenBlob)
{
    chart.SetPeriod(KP_WEEK, FALSE);
    chart.ZoomIn();
    chart.ZoomIn();
    ASSERT_EQ(chart.m_nBarWidth, 9);
    CKLineWnd fresh;
    fresh.m_pSource = &source;
    host.AddWnd(&fresh, nullptr, TRUE, CRect(0, 0, 768, 600));
    EXPECT_EQ(fresh.m_nPeriod, KP_WEEK);
    EXPECT_EQ(fresh.m_nBarWidth, 9);
    EXPECT_EQ(fresh.m_nBarGap, 4);
    EXPECT_EQ(fresh.Pane(1).nVisible, 1);
    EXPECT_EQ(fresh.m_subIndicators[0]->strName, u"MACD");
}

TEST_F(ChartTest, HeadsOfOtherLengthsAndOutOfRangeValues)
{
    const std::vector<uint8_t> good = Fuller(chart);
    struct Case
    {
        const char* name;
        int32_t barWidth;
        int32_t headLength; // of the general record
        int wantWidth;
        bool defaultsForTheTail;
    };
    const Case cases[] = {
        {"even width", 8, 52, 9, false},
        {"zero width", 0, 52, 1, false},
        {"too wide", 100, 52, 65, false},
        {"older head", 5, 40, 5, true},
    };
    // The cases share one chart, so values carry over. By the older head's turn the chart holds 11
    // hours, 12 days and link 1, which shows that fields absent from a short head are reset, not
    // left as they were.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b = good;
        // The general head starts at 12, with the period first and the bar width at 16. An even
        // width becomes the next odd one (8 gives 9), the range is 1 to 65, and the gap is half
        // the width rounded down, so 9 gives 4.
        Put32(b, 16, c.barWidth);
        Put32(b, 12 + 40, 11); // custom hours
        Put32(b, 12 + 44, 12); // custom days
        Put32(b, 12 + 48, 1); // link
        // With a head of 40 the bytes from 52 up to 64 go, which are the hours, days and link just
        // written. Both lengths must be lowered to match, to 52 and 40, or the next record would
        // not be found.
        if (c.headLength != 52) {
            // Cut the head: the record shrinks, the rest follows at once.
            b.erase(b.begin() + 12 + c.headLength, b.begin() + 64);
            Put32(b, 0, 12 + c.headLength);
            Put32(b, 4, c.headLength);
        }
        ASSERT_TRUE(chart.ReadLayoutBlob(b.data(), b.size()));
        EXPECT_EQ(chart.m_nBarWidth, c.wantWidth);
        EXPECT_EQ(chart.m_nBarGap, c.wantWidth / 2);
        if (c.defaultsForTheTail) {
            EXPECT_EQ(chart.m_nCustomHours, CConfig::GetInstance()->m_nCustomPeriod[2]);
            EXPECT_EQ(chart.m_nCustomDays, CConfig::GetInstance()->m_nCustomPeriod[1]);
            EXPECT_EQ(chart.m_bLink, 0);
        } else {
            EXPECT_EQ(chart.m_nCustomHours, 11);
            EXPECT_EQ(chart.m_nCustomDays, 12);
            EXPECT_EQ(chart.m_bLink, 1);
        }
    }
}

TEST_F(ChartTest, DamagedBlobsAreRefusedAndTheDefaultsApply)
{
    // Without a main indicator, offset 244 would not hold the record that the two string cases
    // damage.
    chart.SetIndicator(u"MA");
    // A period other than the default day, so that a layout taken over by mistake shows up.
    chart.SetPeriod(KP_WEEK, FALSE);
    const std::vector<uint8_t> good = Fuller(chart);
    // This has to stay a compile-time constant: the lambdas below use it without capturing it, and
    // a capturing lambda would not convert to the Damage pointer.
    const size_t main = 64 + 5 * 36; // the first main-indicator record
    using Damage = void (*)(std::vector<uint8_t>&);
    struct Case
    {
        const char* name;
        Damage damage;
    };
    // Each case breaks one rule. For example, the general record's 64 bytes leave 52 for its head
    // after the 12 leading bytes, so 60 is too long, and a string length of 3 cannot be a whole
    // number of two-byte characters.
    const Case cases[] = {
        {"cut inside a record", [](std::vector<uint8_t>& b) { b.resize(b.size() - 5); }},
        {"a tail shorter than a record head", [](std::vector<uint8_t>& b) { b.insert(b.end(), {1, 2, 3}); }},
        {"length beyond the blob", [](std::vector<uint8_t>& b) { Put32(b, 0, int32_t(b.size()) + 4); }},
        {"length below a record head", [](std::vector<uint8_t>& b) { Put32(b, 0, 8); }},
        {"head longer than its record", [](std::vector<uint8_t>& b) { Put32(b, 4, 60); }},
        {"negative head length", [](std::vector<uint8_t>& b) { Put32(b, 4, -4); }},
        {"unknown tag", [](std::vector<uint8_t>& b) { Put32(b, 64 + 8, 9); }},
        {"string longer than its record", [](std::vector<uint8_t>& b) { Put32(b, main + 12, 400); }},
        {"odd string length", [](std::vector<uint8_t>& b) { Put32(b, main + 12, 3); }},
        {"unknown period", [](std::vector<uint8_t>& b) { Put32(b, 12, 99); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b = good;
        c.damage(b);
        CKLineWnd copy;
        copy.m_pSource = &source;
        EXPECT_FALSE(copy.ReadLayoutBlob(b.data(), b.size()));
        // Applied as a whole: nothing of it, the default layout instead.
        CKLineWnd::ClearLastLayoutBlob();
        host.AddWnd(&copy, nullptr, TRUE, CRect(0, 0, 768, 600));
        copy.ApplyLayout(b.data(), b.size());
        EXPECT_EQ(copy.m_nPeriod, KP_DAY);
        EXPECT_EQ(copy.m_nBarWidth, 5);
    }
    // The good blob itself reads.
    CKLineWnd copy;
    copy.m_pSource = &source;
    EXPECT_TRUE(copy.ReadLayoutBlob(good.data(), good.size()));
    EXPECT_EQ(copy.m_nPeriod, KP_WEEK);
    // Zero length is refused even with a valid pointer, and a null pointer even with a length.
    EXPECT_FALSE(copy.ReadLayoutBlob(good.data(), 0));
    EXPECT_FALSE(copy.ReadLayoutBlob(nullptr, 100));
}
