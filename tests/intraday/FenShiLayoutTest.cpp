// The time-sharing chart's layout blob: its size, what a round trip keeps,
// the process-wide last layout, and damaged blobs refused as a whole.
#include "FenShiTestUtil.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace fenshitest;

namespace {

// Serialises a chart's layout into a byte vector and feeds it to other charts to see what comes
// back. A blob is a run of records, each opening with its own total length, so the tests find a
// record by adding up lengths and can damage one field at a known offset. Applying a blob also
// sets the process-wide last layout, which a chart made later starts from, so the fixture resets
// it around each test.
class LayoutBlob : public ChartFixture
{
protected:
    std::vector<uint8_t> Write()
    {
        // WriteLayoutBlob gets only a pointer, so the buffer must already have the full size. TRUE
        // counts the drawn objects here, and a size taken without them would be too small for a
        // chart that holds any.
        std::vector<uint8_t> blob(size_t(chart.CalcLayoutBlobSize(TRUE)));
        chart.WriteLayoutBlob(blob.data());
        return blob;
    }
    // Callers pass as pane the index of the m_keptDrawings list the object goes into. The head is
    // cleared first, so that fields not set here hold zeros when the object is written out.
    static IKLineDrawingManager::tagObject Object(const char16_t* text, int pane)
    {
        IKLineDrawingManager::tagObject o;
        std::memset(&o.head, 0, sizeof o.head);
        o.head.nType = 3;
        o.head.nPane = pane;
        o.head.fBeginPrice = 3.01f;
        o.head.fEndPrice = 3.05f;
        o.head.nBeginTime = kDay;
        o.head.crColor = RGB(1, 2, 3);
        o.strText = text;
        return o;
    }
    void AddMain(const char16_t* name)
    {
        auto ind = std::make_unique<tagChartIndicator>();
        ind->strName = name;
        chart.m_mainIndicators.push_back(std::move(ind));
    }
};

// The offset of record n (counting from 0) in a blob.
size_t RecordAt(const std::vector<uint8_t>& blob, int n)
{
    // Each total covers the whole record, its own four bytes included, so adding the first n
    // totals lands on record n. There is no bounds check: n must lie within an undamaged blob.
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        int32_t total = 0;
        std::memcpy(&total, blob.data() + at, 4);
        at += size_t(total);
    }
    return at;
}

// The type argument fixes how many bytes are overwritten. It copies bytes because fields need not
// be aligned: the double at byte 20 is not on an 8-byte boundary.
template <class T> void Poke(std::vector<uint8_t>& blob, size_t at, T v) { std::memcpy(blob.data() + at, &v, sizeof v); }

} // namespace

TEST_F(LayoutBlob, SizesFollowTheRecords)
{
    Start();
    EXPECT_EQ(chart.CalcLayoutBlobSize(FALSE), 248) << "no main-pane indicators, four empty sub-pane names";
    AddMain(u"MA");
    // The 22 bytes are 12 of record header, 4 of name length and 6 for the two characters and the
    // closing zero.
    EXPECT_EQ(chart.CalcLayoutBlobSize(FALSE), 248 + 22);
    chart.m_keptDrawings[0].push_back(Object(u"ab", 0));
    EXPECT_EQ(chart.CalcLayoutBlobSize(TRUE), 248 + 22 + 162);
    EXPECT_EQ(Write().size(), size_t(248 + 22 + 162));
}

TEST_F(LayoutBlob, ARoundTripKeepsSwitchesMainIndicatorsAndDrawnObjectsButResetsThePanes)
{
    Start();
    chart.m_bCrossHair = 1;
    chart.m_bSeveralMain = 0; // the stored order comes back even with the overlay off
    AddMain(u"MA");
    AddMain(u"BOLL");
    chart.m_keptDrawings[2].push_back(Object(u"note", 2));
    chart.m_keptDrawings[0].push_back(Object(u"", 0));
    chart.m_panes[1].nVisible = chart.m_panes[2].nVisible = 1; // three visible panes
    // Differs from the default 3.0, so the check after the restore can tell a reset pane from a
    // restored one.
    chart.m_panes[0].dWeight = 2.2;
    const std::vector<uint8_t> blob = Write();

    // A separate chart in its own host, so that what it shows afterwards cannot be left over from
    // the chart that wrote the blob.
    CFenShiWnd other;
    CVirtualScreen host2;
    ASSERT_TRUE(host2.CreateWnd(nullptr, CRect(0, 0, 600, 400), u"", true));
    host2.AddWnd(&other, nullptr, TRUE, CRect(0, 0, 600, 400));
    ASSERT_TRUE(other.ApplyLayoutBlob(blob.data(), blob.size()));
    EXPECT_EQ(other.m_bCrossHair, 1);
    EXPECT_EQ(other.m_bSeveralMain, 0);
    std::vector<CString> names;
    other.GetMainOverlayNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], u"MA");
    EXPECT_EQ(names[1], u"BOLL");
    ASSERT_EQ(other.m_keptDrawings[2].size(), 1u);
    EXPECT_EQ(other.m_keptDrawings[2][0].strText, u"note");
    EXPECT_FLOAT_EQ(other.m_keptDrawings[2][0].head.fEndPrice, 3.05f);
    EXPECT_EQ(other.m_keptDrawings[2][0].head.crColor, RGB(1, 2, 3));
    ASSERT_EQ(other.m_keptDrawings[0].size(), 1u);
    EXPECT_EQ(other.m_keptDrawings[0][0].strText, u"");
    // The panes come back as the default set (the page sets their count).
    EXPECT_EQ(other.GetVisiblePaneCount(), 1);
    EXPECT_DOUBLE_EQ(other.m_panes[0].dWeight, 3.0);
    EXPECT_DOUBLE_EQ(other.m_panes[1].dWeight, 0.8);
    // What the restore brought is what the next chart starts from.
    CFenShiWnd third;
    host2.AddWnd(&third, nullptr, TRUE, CRect(0, 0, 600, 400));
    EXPECT_EQ(third.m_bCrossHair, 1);
    EXPECT_EQ(third.m_mainIndicators.size(), 2u);
    EXPECT_TRUE(third.m_keptDrawings[2].empty()) << "the last layout has no drawn objects";
}

// Each case starts from a good blob and spoils one thing. Some damage sits behind records that are
// still valid, such as the object's pane behind the main indicator's name, so a chart that applied
// records as it read them would keep a part and fail.
TEST_F(LayoutBlob, DamagedBlobsAreRefusedAndTheDefaultsStay)
{
    Start();
    AddMain(u"MA");
    chart.m_bCrossHair = 1;
    chart.m_keptDrawings[1].push_back(Object(u"x", 1));
    const std::vector<uint8_t> good = Write();
    // Five records come before the general one. The main indicator follows as record 6, the four
    // sub-pane names are 7 to 10, and the drawn object is 11. The object added above is what makes
    // record 11 exist.
    const size_t general = RecordAt(good, 5), main = RecordAt(good, 6), drawn = RecordAt(good, 11);
    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Offsets count from the start of a record: the tag is at 8 and the body starts at 12. A name
    // record has its length at 12 and its text at 16, so the closing zero of u"MA" is at 16 + 4.
    const Case cases[] = {
        {"a total length of 0", [](auto& b) { Poke<int32_t>(b, 0, 0); }},
        {"a length beyond the bytes left", [&](auto& b) { Poke<int32_t>(b, general, 100000); }},
        {"a length below 12 + its head", [&](auto& b) { Poke<int32_t>(b, general, 12); }},
        {"an unknown tag", [&](auto& b) { Poke<int32_t>(b, general + 8, 9); }},
        {"a pane index of 7", [](auto& b) { Poke<int32_t>(b, 12, 7); }},
        {"a weight that is not a number", [](auto& b) { Poke<double>(b, 20, std::numeric_limits<double>::quiet_NaN()); }},
        {"an odd name length", [&](auto& b) { Poke<int32_t>(b, main + 12, 5); }},
        {"a name longer than its record", [&](auto& b) { Poke<int32_t>(b, main + 12, 400); }},
        {"a name without its zero", [&](auto& b) { Poke<char16_t>(b, main + 16 + 4, u'X'); }},
        {"an object in pane 9", [&](auto& b) { Poke<int32_t>(b, drawn + 12 + 132, 9); }},
        {"an object price at infinity",
         [&](auto& b) { Poke<float>(b, drawn + 12 + 112, std::numeric_limits<float>::infinity()); }},
        {"a cut blob", [](auto& b) { b.resize(b.size() - 3); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> blob = good;
        c.damage(blob);
        CFenShiWnd other;
        CVirtualScreen h;
        ASSERT_TRUE(h.CreateWnd(nullptr, CRect(0, 0, 600, 400), u"", true));
        h.AddWnd(&other, nullptr, TRUE, CRect(0, 0, 600, 400));
        // The good blob also carries 1 here, so the 0 expected below can only come from the
        // refusal putting the defaults back, not from leaving the chart as it was.
        other.m_bCrossHair = 1;
        EXPECT_FALSE(other.ApplyLayoutBlob(blob.data(), blob.size())) << c.what;
        EXPECT_EQ(other.m_bCrossHair, 0) << c.what;
        EXPECT_TRUE(other.m_mainIndicators.empty()) << c.what;
        EXPECT_TRUE(other.m_keptDrawings[1].empty()) << c.what;
        EXPECT_EQ(other.GetVisiblePaneCount(), 1) << c.what;
    }
}
