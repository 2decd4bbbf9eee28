/*
 * Drives the private-profile (ini) calls against real files in a temporary folder and checks two
 * things: what the calls return and which bytes end up on disk. The fixture writes one sample file
 * before each test; the reading tests query it, and the writing tests make files of their own
 * beside it. Lists come back as zero-separated buffers and are split by a helper before comparing.
 * Encodings, line ends and damaged input are built byte by byte, so a change in what is kept or
 * refused shows up directly. The last test asks the same questions of a text in memory and of a
 * file holding the same bytes.
 */
#include "win/Profile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

CString W(const std::string& utf8) { return CString(utf8); }

// Splits a zero-separated, double-zero-ended list.
std::vector<std::string> ListItems(const char16_t* buf)
{
    std::vector<std::string> out;
    // Each step skips an item and its zero, and the loop stops at an empty item, the second zero.
    // For "General\0Other\0\0" p moves by 8, then by 6, and lands on the final zero. An empty list
    // gives an empty vector. The buffer must end in two zeros or this reads past it.
    for (const char16_t* p = buf; *p; p += std::char_traits<char16_t>::length(p) + 1)
        out.push_back(CString(p).ToUtf8());
    return out;
}

// Puts the low byte first whatever the host's byte order, after the FF FE marker: u"[" becomes 5B
// 00 and u"黄" becomes C4 9E.
std::string Utf16Bytes(const std::u16string& s)
{
    std::string out = "\xFF\xFE";
    for (char16_t c : s) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

// Other tests count on this content: two sections give a name list of 14 characters, [General]
// holds ten keys and [Other] two. Name stands in both sections so that a lookup that ignored the
// section would return the wrong person. Adding a key or section here changes those expectations.
const char kSample[] = "; settings of the test\r\n"
                       "[General]\r\n"
                       "  Name =  Alice  \r\n"
                       "Quoted=\"  spaced  \"\r\n"
                       "Single='x'\r\n"
                       "Empty=\r\n"
                       "Number=12abc\r\n"
                       "Neg=-5\r\n"
                       "Plus=+7\r\n"
                       "Hex=0x1F\r\n"
                       "Letters=abc\r\n"
                       "QuotedNum=\"15\"\r\n"
                       "not a key line\r\n"
                       ";Commented=1\r\n"
                       "\r\n"
                       "[ Other ]\r\n"
                       "Key=v2\r\n"
                       "Name=Bob\r\n";

// googletest makes a new fixture object for each test, so a test gets its own m_dir and cannot see
// files written by another. Names such as missing.ini rely on that.
class ProfileTest : public ::testing::Test
{
protected:
    // Runs for the tests that never read the sample too, so it counts when a test counts the
    // entries of the folder.
    void SetUp() override { WriteFile(m_dir.file("sample.ini"), kSample); }
    CString Sample() const { return W(m_dir.file("sample.ini")); }
    CString File(const std::string& name) const { return W(m_dir.file(name)); }

    TempDir m_dir;
};

} // namespace

TEST_F(ProfileTest, ReadsValuesWithWindowsRules)
{
    struct Case
    {
        const char16_t* section;
        const char16_t* key;
        const char16_t* def;
        // Room told to the call, closing zero included; it must not exceed the 64 characters of
        // the buffer below.
        DWORD size;
        std::u16string expect;
        DWORD ret;
    };
    const Case cases[] = {
        {u"general", u"NAME", u"d", 64, u"Alice", 5}, // case-insensitive, trimmed
        {u"OTHER", u"name", u"d", 64, u"Bob", 3}, // blanks inside the brackets too
        {u"General", u"Quoted", u"d", 64, u"  spaced  ", 10}, // one pair of quotes off, inside kept
        {u"General", u"Single", u"d", 64, u"'x'", 3}, // single quotes stay
        {u"General", u"Empty", u"d", 64, u"", 0}, // present but empty: not the default
        {u"General", u"Missing", u"dflt  ", 64, u"dflt", 4}, // default loses trailing blanks
        {u"General", u"Missing", nullptr, 64, u"", 0}, // null default
        {u"Nowhere", u"Name", u"d", 64, u"d", 1}, // missing section
        {u"General", u"Key", u"d", 64, u"d", 1}, // key of another section
        {u"General", u"Commented", u"d", 64, u"d", 1}, // comment is no key
        {u"General", u"not a key line", u"d", 64, u"d", 1}, // line without '='
        {u"General", u"Name", u"d", 3, u"Al", 2}, // cut to size-1
        {u"General", u"Missing", u"default", 4, u"def", 3}, // default cut too
        {u"General", u"Name", u"d", 1, u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.key).ToUtf8() + " size " + std::to_string(c.size));
        char16_t buf[64];
        // With '#' everywhere, a call that writes nothing or forgets the closing zero cannot pass
        // by finding zeros already there. The size 1 case needs this: its expected empty text
        // means that buf[0] was written.
        std::fill(std::begin(buf), std::end(buf), u'#');
        DWORD n = GetPrivateProfileStringW(c.section, c.key, c.def, buf, c.size, Sample());
        // The count leaves out the closing zero: Alice in a room of 3 gives "Al" and 2.
        EXPECT_EQ(n, c.ret);
        EXPECT_EQ(std::u16string(buf), c.expect);
    }
    char16_t buf[8] = {u'#'};
    // A file that is not there behaves like a missing key: the default is copied and its length
    // returned.
    EXPECT_EQ(GetPrivateProfileString(u"General", u"Name", u"none", buf, 8, File("missing.ini")), 4u);
    EXPECT_EQ(std::u16string(buf), u"none");
    EXPECT_EQ(GetPrivateProfileCString(u"GENERAL", u"name", u"", Sample()), CString(u"Alice"));
    // The last argument is room with the closing zero counted, so 4 leaves three characters.
    EXPECT_EQ(GetPrivateProfileCString(u"General", u"Name", u"", Sample(), 4), CString(u"Ali"));
}

TEST_F(ProfileTest, ReadsIntegersAsWindowsDoes)
{
    struct Case
    {
        const char16_t* key;
        int def;
        int expect;
    };
    // Digits are read up to the first character that is none: 12abc gives 12, and 0x1F gives 0
    // because it stops at the x. Text without leading digits is 0, not the default; the default
    // answers for a missing key and for an empty value.
    const Case cases[] = {
        {u"Number", 9, 12}, {u"Neg", 9, -5},       {u"Plus", 9, 7},      {u"Hex", 9, 0},
        {u"Letters", 9, 0}, {u"QuotedNum", 9, 15}, {u"Missing", 42, 42}, {u"Empty", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.key).ToUtf8());
        // The call returns an unsigned number, so -5 arrives as 4294967291; the cast brings the
        // sign back.
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(u"general", c.key, c.def, Sample())), c.expect);
    }
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt(u"General", u"Number", -1, File("missing.ini"))), -1);
    EXPECT_EQ(GetPrivateProfileIntA("General", "Plus", 0, m_dir.file("sample.ini").c_str()), 7u);
}

TEST_F(ProfileTest, ListsSectionsKeysAndLines)
{
    char16_t buf[256];
    DWORD n = GetPrivateProfileSectionNamesW(buf, 256, Sample());
    EXPECT_EQ(ListItems(buf), (std::vector<std::string>{"General", "Other"}));
    EXPECT_EQ(n, 14u); // "General\0Other\0", the final zero not counted

    // A null section asks for the section names, whatever the key, so the count matches the call
    // above.
    n = GetPrivateProfileStringW(nullptr, nullptr, u"d", buf, 256, Sample());
    EXPECT_EQ(n, 14u);

    // A null key asks for the key names of the section, in file order and in the file's spelling.
    // The comment lines and the line without '=' are left out.
    n = GetPrivateProfileStringW(u"GENERAL", nullptr, u"d", buf, 256, Sample());
    EXPECT_EQ(ListItems(buf),
              (std::vector<std::string>{"Name", "Quoted", "Single", "Empty", "Number", "Neg", "Plus", "Hex", "Letters",
                                        "QuotedNum"}));

    n = GetPrivateProfileSectionW(u"other", buf, 256, Sample());
    EXPECT_EQ(ListItems(buf), (std::vector<std::string>{"Key=v2", "Name=Bob"}));
    // "Key=v2" and its zero take 7 characters, "Name=Bob" and its zero 9; the final zero is not
    // counted.
    EXPECT_EQ(n, 16u);

    // A list that does not fit: the last name cut, two zeros, size-2.
    std::fill(std::begin(buf), std::end(buf), u'#');
    n = GetPrivateProfileSectionNamesW(buf, 11, Sample());
    // "General" with its zero takes 8 of the 11 places and the two closing zeros take 2, which
    // leaves one for the "O" of Other: 8 + 1 = 9.
    EXPECT_EQ(n, 9u);
    // Both strings are built with an explicit length because the zeros inside would otherwise end
    // the comparison after General.
    EXPECT_EQ(std::u16string(buf, 11), std::u16string(u"General\0O\0\0", 11));

    // Missing section or file: an empty list.
    std::fill(std::begin(buf), std::end(buf), u'#');
    // The default is not used for a list: "d" does not appear, and the result is a lone zero over
    // the '#' fill.
    EXPECT_EQ(GetPrivateProfileStringW(u"Nowhere", nullptr, u"d", buf, 256, Sample()), 0u);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(GetPrivateProfileSectionNamesW(buf, 256, File("missing.ini")), 0u);
    EXPECT_EQ(buf[0], 0);
}

TEST_F(ProfileTest, CreatesFileAsWindowsWritesIt)
{
    CString file = File("new.ini");
    EXPECT_TRUE(WritePrivateProfileStringW(u"Sec", u"Key", u"Value", file));
    EXPECT_TRUE(WritePrivateProfileStringW(u"Sec", u"Two", u"中文", file));
    EXPECT_TRUE(WritePrivateProfileString(u"Next", u"A", u"1", file));
    // A new file gets CRLF line ends and UTF-8 without a marker. A second key joins its section,
    // and a new section follows directly, with no blank line between.
    EXPECT_EQ(ReadFile(m_dir.file("new.ini")), "[Sec]\r\nKey=Value\r\nTwo=中文\r\n[Next]\r\nA=1\r\n");
    EXPECT_EQ(GetPrivateProfileCString(u"sec", u"two", u"", file), CString(u"中文"));

    // The folder is not created.
    EXPECT_FALSE(WritePrivateProfileStringW(u"Sec", u"Key", u"V", File("nofolder/x.ini")));
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("nofolder")));
    // Deleting from a file that is not there changes nothing and creates nothing.
    EXPECT_TRUE(WritePrivateProfileStringW(u"Sec", nullptr, nullptr, File("none.ini")));
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("none.ini")));
}

TEST_F(ProfileTest, EditsKeepTheRestOfTheFile)
{
    const std::string path = m_dir.file("edit.ini");
    WriteFile(path,
              "; head comment\n"
              "[A]\n"
              "x = 1\n"
              "; about y\n"
              "y=2\n"
              "\n"
              "[B]\n"
              "z=3\n"
              "[C]\n"
              "gone=1\n"
              "\n"
              "; tail comment\n");
    CString file = W(path);
    EXPECT_TRUE(WritePrivateProfileStringW(u"a", u"X", u"10", file)); // replaced, spelling of the file kept
    EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"new", u"n", file)); // appended to its section
    EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"y", nullptr, file)); // key deleted
    EXPECT_TRUE(WritePrivateProfileStringW(u"B", nullptr, nullptr, file)); // section deleted
    EXPECT_TRUE(WritePrivateProfileStringW(u"D", u"d", u"4", file)); // new section at the end
    // The rewritten x line loses the blanks around its '='. The new key goes before the blank line
    // that closes section A, not after it. Deleting y leaves the comment about it, deleting B
    // stops at the next header, and D lands after the tail comment. The line ends stay LF.
    EXPECT_EQ(ReadFile(path),
              "; head comment\n"
              "[A]\n"
              "x=10\n"
              "; about y\n"
              "new=n\n"
              "\n"
              "[C]\n"
              "gone=1\n"
              "\n"
              "; tail comment\n"
              "[D]\n"
              "d=4\n");

    // The written zero and the literal's own terminator together make the double zero that ends
    // the list. The call replaces the content of the section, so gone=1 disappears.
    EXPECT_TRUE(WritePrivateProfileSectionW(u"c", u"k1=v1\0k2=v2\0", file));
    char16_t buf[128];
    GetPrivateProfileSectionW(u"C", buf, 128, file);
    EXPECT_EQ(ListItems(buf), (std::vector<std::string>{"k1=v1", "k2=v2"}));
    EXPECT_EQ(GetPrivateProfileCString(u"D", u"d", u"", file), CString(u"4")); // other sections untouched
    // A null list removes the section with its header, so C is missing from the names below.
    EXPECT_TRUE(WritePrivateProfileSectionW(u"C", nullptr, file));
    GetPrivateProfileSectionNamesW(buf, 128, file);
    EXPECT_EQ(ListItems(buf), (std::vector<std::string>{"A", "D"}));

    // Nothing but the file itself is left in the folder (temporary files are renamed or removed).
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2); // sample.ini and edit.ini
}

TEST_F(ProfileTest, LineBreaksInWrittenTextCannotForgeLines)
{
    CString file = File("inject.ini");
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"host", u"evil\r\n[Other]\r\nkey=1", file));
    char16_t buf[128];
    GetPrivateProfileSectionNamesW(buf, 128, file);
    EXPECT_EQ(ListItems(buf), (std::vector<std::string>{"S"}));
    // The four line-break characters become four blanks, one for one, so the value stays on a
    // single line. Kept as they were, they would have made [Other] a section and key=1 a key in
    // it.
    EXPECT_EQ(GetPrivateProfileCString(u"S", u"host", u"", file), CString(u"evil  [Other]  key=1"));
}

TEST_F(ProfileTest, Utf16FileStaysUtf16)
{
    CString file = File("OrderInfo.ini");
    // Has to succeed before the rest makes sense: the marker it writes is what makes the later
    // writes UTF-16 instead of UTF-8.
    ASSERT_TRUE(CreateUnicodeProfile(file));
    EXPECT_EQ(ReadFile(m_dir.file("OrderInfo.ini")), "\xFF\xFE");
    EXPECT_TRUE(WritePrivateProfileStringW(u"XAUUSD", u"Band", u"30", file));
    EXPECT_TRUE(WritePrivateProfileStringW(u"黄金", u"Hands", u"0.10", file));
    // Replaces the 30 written above, so Band stands once in the file and XAUUSD stays ahead of the
    // section added after it.
    EXPECT_TRUE(WritePrivateProfileStringW(u"XAUUSD", u"Band", u"40", file));
    EXPECT_EQ(ReadFile(m_dir.file("OrderInfo.ini")), Utf16Bytes(u"[XAUUSD]\r\nBand=40\r\n[黄金]\r\nHands=0.10\r\n"));
    EXPECT_EQ(GetPrivateProfileIntW(u"xauusd", u"band", -1, file), 40u);
    EXPECT_EQ(GetPrivateProfileCString(u"黄金", u"Hands", u"0", file), CString(u"0.10"));
    // An existing file with content is left as it is.
    EXPECT_TRUE(CreateUnicodeProfile(file));
    EXPECT_EQ(GetPrivateProfileCString(u"黄金", u"Hands", u"0", file), CString(u"0.10"));

    // A UTF-16 file with LF line ends, written elsewhere, keeps both.
    const std::string lf = m_dir.file("lf16.ini");
    WriteFile(lf, Utf16Bytes(u"[S]\na=1\n"));
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"b", u"2", W(lf)));
    EXPECT_EQ(ReadFile(lf), Utf16Bytes(u"[S]\na=1\nb=2\n"));
}

TEST_F(ProfileTest, KeepsLineEndsAndUtf8Bom)
{
    const std::string crlf = m_dir.file("crlf.ini");
    WriteFile(crlf, "\xEF\xBB\xBF[S]\r\na=1\r\n");
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"a", 0, W(crlf)), 1u); // the BOM is not part of the first line
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"b", u"2", W(crlf)));
    EXPECT_EQ(ReadFile(crlf), "\xEF\xBB\xBF[S]\r\na=1\r\nb=2\r\n");

    const std::string lf = m_dir.file("lf.ini");
    WriteFile(lf, "[S]\na=1"); // no final line end
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"a", u"5", W(lf)));
    // The missing line end is added in the style the file already uses, LF here, not the CRLF of a
    // new file.
    EXPECT_EQ(ReadFile(lf), "[S]\na=5\n");
}

TEST_F(ProfileTest, PathsAreWindowsStyle)
{
    std::filesystem::create_directories(m_dir.file("Config/Real"));
    WriteFile(m_dir.file("Config/Real/zqsvrReal.ini"), "[URL]\r\nhome=x\r\n");
    // Backslashes, and letter case that differs from the disk in both folders and in the file
    // name; the lookup has to match each part without regard to case.
    CString windowsPath = W(m_dir.path()) + u"\\config\\real\\ZQSVRreal.ini";
    EXPECT_EQ(GetPrivateProfileCString(u"URL", u"home", u"", windowsPath), CString(u"x"));
    EXPECT_TRUE(WritePrivateProfileStringW(u"URL", u"news", u"y", windowsPath));
    // The write must find the same file as the read, not make a second one spelled as asked.
    EXPECT_EQ(ReadFile(m_dir.file("Config/Real/zqsvrReal.ini")), "[URL]\r\nhome=x\r\nnews=y\r\n");
    // Tells something on a file system that keeps Config and config apart.
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("config")));
}

TEST_F(ProfileTest, AFileLargerThanTheCapIsSetAsideByAWrite)
{
    // Read as empty and left alone by reads; the first write keeps it aside
    // under a name of its own and starts a new file, read from then on.
    const std::string big = m_dir.file("big.ini");
    // Ten bytes of good section and key, then 4 MiB of semicolons. The key stands at the very
    // front, so reading 7 below shows that the whole file is refused, not just its tail.
    const std::string bytes = "[S]\r\na=1\r\n" + std::string(4u << 20, ';');
    WriteFile(big, bytes);
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"a", 7, W(big)), 7u);
    EXPECT_EQ(ReadFile(big).size(), bytes.size());
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"b", u"2", W(big)));
    // Nothing of the old content is carried over; a is gone, and so the read below still gives the
    // default.
    EXPECT_EQ(ReadFile(big), "[S]\r\nb=2\r\n");
    EXPECT_EQ(ReadFile(big + ".damaged").size(), bytes.size());
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"a", 7, W(big)), 7u);

    // One set aside earlier is never replaced by a later one.
    WriteFile(big, bytes);
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"c", u"3", W(big)));
    EXPECT_EQ(ReadFile(big), "[S]\r\nc=3\r\n");
    EXPECT_TRUE(std::filesystem::exists(big + ".damaged"));
    EXPECT_TRUE(std::filesystem::exists(big + ".damaged.2"));
}

TEST_F(ProfileTest, BadFilesReadAsEmptyAndAreNotOverwritten)
{
    // Not UTF-8 (a GBK text).
    const std::string gbk = m_dir.file("gbk.ini");
    // The byte BB cannot start a UTF-8 character. One bad value makes the whole file unreadable,
    // the plain b=1 line included.
    WriteFile(gbk, "[S]\r\na=\xBB\xC6\xBD\xF0\r\nb=1\r\n");
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"b", 7, W(gbk)), 7u);
    // Refused, unlike a file that is too large, which is set aside to make way for a new one.
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"b", u"2", W(gbk)));

    // UTF-16 with an odd number of bytes.
    const std::string odd = m_dir.file("odd.ini");
    WriteFile(odd, Utf16Bytes(u"[S]\r\nb=1\r\n") + "x");
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"b", 7, W(odd)), 7u);

    // A line past 64 KiB is skipped but kept; the keys around it still count.
    const std::string longLine = m_dir.file("long.ini");
    // 5 + 70000 characters, above the 65536 of 64 KiB.
    const std::string huge = "junk=" + std::string(70000, 'x');
    WriteFile(longLine, "[S]\r\n" + huge + "\r\nb=1\r\n");
    EXPECT_EQ(GetPrivateProfileCString(u"S", u"junk", u"none", W(longLine)), CString(u"none"));
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"b", 7, W(longLine)), 1u);
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"c", u"3", W(longLine)));
    EXPECT_EQ(ReadFile(longLine), "[S]\r\n" + huge + "\r\nb=1\r\nc=3\r\n");

    // A folder in place of the file.
    std::filesystem::create_directories(m_dir.file("dir.ini"));
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"b", 7, File("dir.ini")), 7u);
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"b", u"1", File("dir.ini")));
}

TEST_F(ProfileTest, NarrowFormsAreUtf8)
{
    const std::string file = m_dir.file("narrow.ini");
    EXPECT_TRUE(WritePrivateProfileStringA("source", "LoginEnable", "1", file.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("TEXT", "title", "黄金", file.c_str()));
    EXPECT_EQ(GetPrivateProfileIntA("SOURCE", "loginenable", 0, file.c_str()), 1u);
    char buf[16];
    // The count is in bytes: two characters of three bytes each.
    EXPECT_EQ(GetPrivateProfileStringA("TEXT", "title", "", buf, 16, file.c_str()), 6u);
    EXPECT_EQ(std::string(buf), "黄金");
    // A cut never leaves half a character: 5 bytes of room hold one.
    EXPECT_EQ(GetPrivateProfileStringA("TEXT", "title", "", buf, 6, file.c_str()), 3u);
    EXPECT_EQ(std::string(buf), "黄");
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buf, 16, file.c_str()), 12u);
    // Names take 7 and 5 bytes with their zeros, 12 in all; the thirteenth is the closing zero,
    // matched by the literal's own terminator.
    EXPECT_EQ(std::string(buf, 13), std::string("source\0TEXT\0", 13));
}

// Four threads write 100 different keys into one file. A write that put back an older state of the
// file would lose another thread's key, which then reads as -1, a value no thread writes.
TEST_F(ProfileTest, ConcurrentWritersAllLand)
{
    CString file = File("threads.ini");
    constexpr int kThreads = 4;
    constexpr int kKeys = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([t, file] {
            for (int k = 0; k < kKeys; ++k) {
                CString key;
                key.Format(u"t%d_k%d", t, k);
                CString value;
                value.Format(u"%d", t * 1000 + k);
                // Threads 0 and 2 share one section, 1 and 3 the other, so writers meet within a
                // section as well as within the file. The value names its writer: thread 3, key 7
                // writes 3007.
                WritePrivateProfileStringW(t % 2 ? u"Odd" : u"Even", key, value, file);
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k) {
            CString key;
            key.Format(u"t%d_k%d", t, k);
            EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(t % 2 ? u"Odd" : u"Even", key, -1, file)), t * 1000 + k)
                << key.ToUtf8();
        }
    }
}

// The file calls serve as the reference: equal return values and equal buffers are what is asked,
// not fixed texts. Unreadable inputs go through the same comparisons, so both sides must also
// agree on how they fail.
TEST_F(ProfileTest, TextInMemoryAnswersAsItsFileDoes)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool readable;
    };
    const Case cases[] = {
        {"sample", kSample, true},
        {"utf16", Utf16Bytes(u"[General]\r\nName=\u00e9t\u00e9\r\nNumber=-3\r\n[B]\r\nk=v\r\n"), true},
        {"bom, LF ends", "\xEF\xBB\xBF[General]\nName = x \nNumber=4\n", true},
        {"empty", "", true},
        {"not UTF-8", "[General]\r\nName=\xBB\xC6\r\nNumber=1\r\n", false},
        {"odd UTF-16", Utf16Bytes(u"[General]\r\nNumber=1\r\n") + "x", false},
        {"over 4 MiB", "[General]\r\nNumber=1\r\n" + std::string(4u << 20, ';'), false},
        // The first section of a name and the first key of a name count.
        {"repeats", "[General]\r\nname=first\r\n NAME =second\r\n[general]\r\nNumber=9\r\n[GENERAL]\r\nName=x\r\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(m_dir.file("case.ini"), c.bytes);
        const CString file = File("case.ini");
        const CProfileText text(c.bytes);
        EXPECT_EQ(text.IsReadable(), c.readable);

        char16_t a[64], b[64];
        // Both buffers start alike, so the full-length comparison below also covers places that
        // neither side writes.
        std::fill(std::begin(a), std::end(a), u'#');
        std::fill(std::begin(b), std::end(b), u'#');
        EXPECT_EQ(text.GetSectionNames(a, 64), GetPrivateProfileSectionNamesW(b, 64, file));
        EXPECT_EQ(ListItems(a), ListItems(b));
        EXPECT_EQ(text.GetSection(u"general", a, 64), GetPrivateProfileSectionW(u"general", b, 64, file));
        EXPECT_EQ(ListItems(a), ListItems(b));
        // The sample's ten key names take 63 characters with their zeros and exactly fill 64 with
        // the final one; a room of 3 forces a cut for texts and lists.
        for (DWORD size : {64u, 3u}) {
            EXPECT_EQ(text.GetString(u"General", u"Name", u"none", a, size),
                      GetPrivateProfileStringW(u"General", u"Name", u"none", b, size, file));
            EXPECT_EQ(std::u16string(a), std::u16string(b));
            EXPECT_EQ(text.GetString(u"General", nullptr, u"", a, size),
                      GetPrivateProfileStringW(u"General", nullptr, u"", b, size, file));
            // Compared over the whole room, since a key list has zeros between its items and a
            // plain string would stop at the first.
            EXPECT_EQ(std::u16string(a, size), std::u16string(b, size));
        }
        EXPECT_EQ(text.GetInt(u"GENERAL", u"number", 99), GetPrivateProfileIntW(u"GENERAL", u"number", 99, file));
        EXPECT_EQ(text.GetCString(u"General", u"Name", u"none", 3),
                  GetPrivateProfileCString(u"General", u"Name", u"none", file, 3));
    }
}
