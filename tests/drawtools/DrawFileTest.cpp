// The drawing file: its exact text, reading it back, refusing damage and
// keeping a damaged file aside.
#include "drawtools/DrawFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// Fixture that serves as both the object written and the value expected after reading, so each
// call must build the same thing. Its fields are set to non-zero values, so one that is dropped on
// the way does not pass for a default.
tagDrawLine TextObject()
{
    tagDrawLine d;
    d.nType = 22;
    // Holds the five characters XML reserves, a line break and a non-ASCII character. A raw line
    // break inside an attribute is read back as a space by XML rules, so this text survives only
    // if the break is escaped.
    d.strText = u"a<b & \"c\" 'd'>\n金";
    LOGFONTW& f = d.font;
    f.lfHeight = -12, f.lfWidth = 1, f.lfEscapement = 2, f.lfOrientation = 3, f.lfWeight = 700;
    f.lfItalic = 1, f.lfUnderline = 2, f.lfStrikeOut = 3, f.lfCharSet = 134, f.lfOutPrecision = 5;
    f.lfClipPrecision = 6, f.lfQuality = 7, f.lfPitchAndFamily = 255;
    // The size is in bytes and includes the terminating zero: 16 units of 2 bytes, 32 in all. The
    // later memcmp also covers the rest of the array after the name.
    std::memcpy(f.lfFaceName, u"Microsoft YaHei", sizeof(u"Microsoft YaHei"));
    // Three different channel values, so swapping red and blue changes the result.
    d.crStored = d.crDisplay = RGB(0x12, 0x34, 0x56);
    d.begin = {1577836800u, 2.0, 1234.567f};
    // 4000000000 does not fit a signed 32-bit number: 4000000000 - 4294967296 = -294967296, the
    // text expected below.
    d.end = {4000000000u, -1.5, 0.1f};
    return d;
}

} // namespace

TEST(DrawFile, AnEmptyPaneIsTheHeaderLineOnlyAndReadsBackEmpty)
{
    const std::string text = FormatDrawingFile({});
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    std::vector<tagDrawLine> list;
    // The header has no root element after it, yet this counts as an empty drawing, not as damage.
    EXPECT_EQ(ParseDrawingFile(text, list), EDrawFileRead::Ok);
    EXPECT_TRUE(list.empty());
}

TEST(DrawFile, AnObjectIsWrittenInTheFileFormAndReadBackByteForByte)
{
    tagDrawLine seg;
    seg.nType = 0;
    seg.crStored = RGB(255, 0, 0);
    seg.begin = {100u, 0.0, 1.25f};
    seg.end = {200u, 3.0, 2.5f};
    const std::string text = FormatDrawingFile({seg, TextObject()});
    // An untouched font is written as thirteen zeros and an empty face name after the last comma.
    EXPECT_NE(text.find("<DrawLine type=\"0\" text=\"\" font=\"0,0,0,0,0,0,0,0,0,0,0,0,0,\" color=\"FF0000\" "
                        "begin_time=\"100\" begin_offset=\"0.000000\" begin_price=\"1.250000\" end_time=\"200\" "
                        "end_offset=\"3.000000\" end_price=\"2.500000\"/>\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("font=\"-12,1,2,3,700,1,2,3,134,5,6,7,255,Microsoft YaHei\""), std::string::npos);
    // A time above 2^31 is printed as the signed number.
    EXPECT_NE(text.find("end_time=\"-294967296\""), std::string::npos);

    std::vector<tagDrawLine> list;
    ASSERT_EQ(ParseDrawingFile(text, list), EDrawFileRead::Ok);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].crStored, COLORREF(0x000000FF)); // FF0000 is red, not blue
    const tagDrawLine& t = list[1];
    const tagDrawLine want = TextObject();
    EXPECT_EQ(t.nType, 22);
    EXPECT_EQ(t.strText, want.strText);
    EXPECT_EQ(std::memcmp(&t.font, &want.font, sizeof want.font), 0);
    EXPECT_EQ(t.crStored, want.crStored);
    // The file carries one colour per object, so reading fills the display colour from the stored
    // one.
    EXPECT_EQ(t.crDisplay, want.crStored);
    EXPECT_EQ(t.end.nTime, 4000000000u);
    EXPECT_FLOAT_EQ(t.begin.fPrice, 1234.567f);
    // Writing the read list again also covers the fields not compared one by one above.
    EXPECT_EQ(FormatDrawingFile(list), text);
}

TEST(DrawFile, OneClickObjectsCarryTheirEndAndUnknownTypesAreKept)
{
    tagDrawLine h;
    h.nType = 1;
    tagDrawLine odd;
    odd.nType = 77;
    const std::string text = FormatDrawingFile({h, odd});
    EXPECT_NE(text.find("type=\"1\""), std::string::npos);
    EXPECT_NE(text.find("end_time=\"0\" end_offset=\"0.000000\" end_price=\"0.000000\""), std::string::npos);
    std::vector<tagDrawLine> list;
    ASSERT_EQ(ParseDrawingFile(text, list), EDrawFileRead::Ok);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].nType, 77);
    EXPECT_EQ(FormatDrawingFile(list), text);
}

TEST(DrawFile, ValuesOutOfRangeLeaveTheirObjectOutAndDamageIsRefused)
{
    const std::string head = kDrawFileHeader;
    // The element has no font attribute, and the first case below shows that it is still accepted.
    auto element = [](const char* offset, const char* price, const char* time) {
        return std::string("<DrawLine type=\"0\" text=\"\" color=\"00FF00\" begin_time=\"") + time +
               "\" begin_offset=\"" + offset + "\" begin_price=\"" + price +
               "\" end_time=\"5\" end_offset=\"0\" end_price=\"1\"/>\r\n";
    };
    struct
    {
        const char* offset;
        const char* price;
        const char* time;
        bool kept;
    } cases[] = {
        {"1.5", "2", "10", true},   {"nan", "2", "10", false},  {"inf", "2", "10", false},
        {"1e300", "2", "10", false}, {"1", "-inf", "10", false}, {"1", "1e40", "10", false},
        {"1", "2", "x", false},      {"1", "2", "99999999999", false}, {"", "2", "10", false},
    };
    // Each refused row spoils one value of the begin point: 1e40 exceeds a float (about 3.4e38),
    // 99999999999 exceeds 32 bits, and an empty offset is not taken as zero.
    for (const auto& c : cases) {
        std::vector<tagDrawLine> list;
        int skipped = 0;
        // A bad value costs only its own object: the result stays Ok and the loss shows in the
        // skipped count.
        ASSERT_EQ(ParseDrawingFile(head + element(c.offset, c.price, c.time), list, &skipped), EDrawFileRead::Ok);
        EXPECT_EQ(list.size(), c.kept ? 1u : 0u) << c.offset << " " << c.price << " " << c.time;
        EXPECT_EQ(skipped, c.kept ? 0 : 1);
    }
    // An unclosed element, text that is not markup, and mismatched tags: here the structure is
    // broken, so the whole input is refused.
    for (const char* bad : {"<DrawLine type=\"0\"", "not xml at all <<", "<?xml version=\"1.0\"?>\r\n<a><b></a>"}) {
        std::vector<tagDrawLine> list;
        EXPECT_EQ(ParseDrawingFile(bad, list), EDrawFileRead::Damaged) << bad;
        EXPECT_TRUE(list.empty());
    }
}

TEST(DrawFile, SavingReplacesTheFileAndADamagedOneIsKeptAside)
{
    testsupport::TempDir dir;
    const CString path(dir.file("DrawLineData/1_5.xml"));
    tagDrawLine d;
    d.begin = {7u, 0, 3.5f};
    // The same object twice, to show that duplicates are both kept.
    ASSERT_TRUE(SaveDrawingFile(path, {d, d}));
    EXPECT_FALSE(std::filesystem::exists(dir.file("DrawLineData/1_5.xml.new")));
    std::vector<tagDrawLine> list;
    ASSERT_EQ(LoadDrawingFile(path, list), EDrawFileLoad::Loaded);
    EXPECT_EQ(list.size(), 2u);
    // Saving an empty list writes the bare header instead of removing the file, so the next load
    // reports Loaded, not Missing.
    ASSERT_TRUE(SaveDrawingFile(path, {}));
    EXPECT_EQ(testsupport::ReadFile(dir.file("DrawLineData/1_5.xml")), kDrawFileHeader);
    list.clear();
    EXPECT_EQ(LoadDrawingFile(path, list), EDrawFileLoad::Loaded);
    EXPECT_TRUE(list.empty());

    const std::string damaged = std::string(kDrawFileHeader) + "<DrawLine type=\"0\" text=\"unfinished";
    testsupport::WriteFile(dir.file("DrawLineData/1_5.xml"), damaged);
    // The damaged file is moved, not copied: the old path is gone and the bytes under the new name
    // are unchanged.
    EXPECT_EQ(LoadDrawingFile(path, list), EDrawFileLoad::SetAside);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("DrawLineData/1_5.xml")));
    EXPECT_EQ(testsupport::ReadFile(dir.file("DrawLineData/1_5.xml.damaged")), damaged);
    // The next save writes a new file and leaves the damaged one alone.
    ASSERT_TRUE(SaveDrawingFile(path, {d}));
    EXPECT_EQ(testsupport::ReadFile(dir.file("DrawLineData/1_5.xml.damaged")), damaged);
    EXPECT_EQ(LoadDrawingFile(CString(dir.file("none.xml")), list), EDrawFileLoad::Missing);
}
