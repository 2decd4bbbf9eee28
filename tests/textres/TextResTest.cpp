/*
 * Checks the text library through its single instance: the shipped tables, language switches, Qt's
 * own texts, missing ids, the rules for table lines, the size limit and a change of program
 * folder. The fixture gives each of its cases a temporary program folder and destroys the instance
 * around it, so tables are read afresh. The language in force outlives the instance, so it has to
 * be set back explicitly. A case that changes a table writes the file, destroys the instance and
 * only then asks for texts.
 */
#include "platform/TextRes.h"

#include "win/PlatformLog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The sink is a plain function with no state of its own, so its lines are kept here; a case clears
// them before it installs the sink.
std::vector<std::string> g_logLines;
void CaptureLog(int, const char16_t* text) { g_logLines.push_back(CString(text).ToUtf8()); }

int LogCount(const std::string& part)
{
    // Each line adds 0 or 1, even if it holds the part twice.
    int n = 0;
    for (const std::string& l : g_logLines) n += l.find(part) != std::string::npos;
    return n;
}

// The index is the language type given to SetLangType, so the order matters: 0 simplified Chinese,
// 1 traditional Chinese, 2 English.
const char* const kTables[] = {"lang/langGB.txt", "lang/langBig5.txt", "lang/langEn.txt"};

class TextResTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // m_app already exists here, so the new instance finds this case's folder. An instance
        // left from before could still hold other tables.
        CTextRes::DestroyInstance();
        CTextRes::GetInstance()->SetLangType(0);
    }
    void TearDown() override
    {
        // Language 0 is set on a new instance because the choice survives destruction; the last
        // call leaves no instance behind that read from m_app, which is removed after this.
        CTextRes::DestroyInstance();
        CTextRes::GetInstance()->SetLangType(0);
        CTextRes::DestroyInstance();
    }

    static CString Text(unsigned id) { return CTextRes::GetInstance()->LoadStringW(id, 1); }

    // Replaces a table of the temporary program folder; the next instance reads it.
    void WriteTable(int lang, const std::string& bytes)
    {
        testsupport::WriteFile(m_app.file(kTables[lang]), bytes);
        CTextRes::DestroyInstance();
    }

    testsupport::TempAppFolder m_app;
};

// The texts come from the copy in m_app, which holds tables only if RAVN5_RUNTIME names the
// program folder.
TEST_F(TextResTest, ShippedTablesHoldTheNamedTextsInEveryLanguage)
{
    struct Row
    {
        unsigned id;
        const char16_t* text[3];
    };
    const Row rows[] = {
        {23711, {u"确定", u"確定", u"OK"}},
        {23714, {u"取消", u"取消", u"Cancel"}},
    };
    for (int lang = 0; lang < 3; ++lang) {
        SCOPED_TRACE(kTables[lang]);
        CTextRes::GetInstance()->SetLangType(lang);
        // Stops here if the switch failed; otherwise the rows below would be compared with another
        // language's table.
        ASSERT_EQ(CTextRes::GetInstance()->GetLangType(), lang);
        for (const Row& r : rows) {
            EXPECT_EQ(Text(r.id), CString(r.text[lang]));
            EXPECT_EQ(CTextRes::GetInstance()->LoadStringEx(r.id), CString(r.text[lang]));
        }
        for (unsigned id : {60736u, 60739u, 60742u}) EXPECT_FALSE(Text(id).IsEmpty()) << id;
    }
}

// Every number one table holds, all three hold, and each table parses whole.
TEST_F(TextResTest, ShippedTablesAgreeOnTheirIds)
{
    // The files are read directly with a small parser, not through CTextRes, which skips malformed
    // lines and would hide them.
    const char* runtime = std::getenv("RAVN5_RUNTIME");
    ASSERT_TRUE(runtime);
    // Maps each id to the languages that hold it: an id in all three tables ends as {0, 1, 2}, one
    // found only in the first as {0}, which the last loop reports.
    std::map<unsigned, std::set<int>> seen;
    for (int lang = 0; lang < 3; ++lang) {
        std::istringstream in(testsupport::ReadFile(std::string(runtime) + "/" + kTables[lang]));
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            const size_t tab = line.find('\t');
            ASSERT_NE(tab, std::string::npos) << kTables[lang] << ": " << line;
            const unsigned id = static_cast<unsigned>(std::stoul(line.substr(0, tab)));
            // insert reports false when this language already had the id, that is, when one table
            // repeats it.
            EXPECT_TRUE(seen[id].insert(lang).second) << kTables[lang] << " repeats " << id;
        }
    }
    for (const auto& [id, langs] : seen) EXPECT_EQ(langs.size(), 3u) << "text " << id << " is not in every table";
}

TEST_F(TextResTest, LanguageSwitchKeepsTheLastValidType)
{
    CTextRes* res = CTextRes::GetInstance();
    res->SetLangType(2);
    EXPECT_EQ(Text(23714), CString(u"Cancel"));
    // 3 is the first value past the last language and -1 the one before the first; each must leave
    // 2 in force.
    for (int bad : {3, -1, 9999}) {
        res->SetLangType(bad);
        EXPECT_EQ(res->GetLangType(), 2) << bad;
    }
    EXPECT_EQ(Text(23714), CString(u"Cancel"));
    res->SetLangType(1);
    EXPECT_EQ(Text(23711), CString(u"確定"));
    res->SetLangType(0);
    EXPECT_EQ(Text(23711), CString(u"确定"));

    // The trade side destroys the library; the language in force stays.
    res->SetLangType(2);
    CTextRes::DestroyInstance();
    EXPECT_EQ(CTextRes::GetInstance()->GetLangType(), 2);
    EXPECT_EQ(Text(23711), CString(u"OK"));
}

// Qt's own texts (a file dialog's labels, the standard buttons) follow the
// language: Chinese in both Chinese interfaces, Qt's English in English.
TEST_F(TextResTest, QtsOwnTextsFollowTheLanguage)
{
    struct Case
    {
        int type;
        const char16_t* cancel;
        const char16_t* fileName;
    };
    // Language 0 comes again after English to show that Qt's Chinese texts return once they have
    // been switched off. A null fileName asks only for some Chinese character, not for exact
    // wording.
    const Case cases[] = {{0, u"取消", nullptr}, {1, u"取消", nullptr}, {2, u"Cancel", u"File &name:"}, {0, u"取消", nullptr}};
    for (const Case& c : cases) {
        CTextRes::GetInstance()->SetLangType(c.type);
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf16(c.cancel)) << c.type;
        const QString fileName = QCoreApplication::translate("QFileDialog", "File &name:");
        // U+4E00 begins the main block of Chinese characters, so the untranslated English label
        // fails this test.
        if (c.fileName)
            EXPECT_EQ(fileName, QString::fromUtf16(c.fileName));
        else
            EXPECT_TRUE(std::any_of(fileName.begin(), fileName.end(), [](QChar ch) { return ch.unicode() >= 0x4E00; }))
                << c.type << " " << fileName.toStdString();
    }
}

TEST_F(TextResTest, MissingIdsAndTablesGiveEmptyTexts)
{
    g_logLines.clear();
    SetPlatformLogSink(CaptureLog);
    // The first of two requests for id 1, which together may log one line. 0 and 4294967295 below
    // are the ends of the id range.
    EXPECT_TRUE(Text(1).IsEmpty());
    EXPECT_TRUE(Text(0).IsEmpty());
    EXPECT_TRUE(Text(4294967295u).IsEmpty());
    EXPECT_TRUE(CTextRes::GetInstance()->LoadStringEx(99999).IsEmpty());
    EXPECT_TRUE(Text(1).IsEmpty()); // asked again: logged only once
    SetPlatformLogSink(nullptr);
    EXPECT_EQ(LogCount("text 1 missing"), 1);

    // The instance is destroyed after the file goes, so English cannot be served from a table read
    // earlier; language 0 must still work without it.
    std::remove(m_app.file(kTables[2]).c_str());
    CTextRes::DestroyInstance();
    CTextRes::GetInstance()->SetLangType(2);
    EXPECT_TRUE(Text(23711).IsEmpty());
    CTextRes::GetInstance()->SetLangType(0);
    EXPECT_EQ(Text(23711), CString(u"确定"));
}

TEST_F(TextResTest, MalformedLinesAreSkippedAndGoodOnesKept)
{
    // The two texts sit on either side of the line limit, which counts id and tab but not the
    // newline: 4097 bytes lose the line, 4096 keep it whole.
    const std::string longText(4096 - 4, 'y'); // "1000" + tab + text = 4097 bytes
    const std::string fitText(4096 - 5, 'z'); // "1001" + tab + text = 4096 bytes
    // The table mixes good and bad lines, so a bad one must not end the reading. A doubled
    // backslash here is a single one in the file: "\\n" reaches the parser as two characters,
    // which it turns into a line break.
    WriteTable(2,
               "\xEF\xBB\xBF"
               "# comment\n"
               "\n"
               "10\tTen\r\n"
               "11\tLine one\\nLine two\\tTabbed \\\\ back\n"
               "12\tC:\\temp\\x kept\n"
               "13\t\n"
               "14\tfirst\n"
               "14\tsecond (duplicate)\n"
               "no tab at all\n"
               "15 missing tab\n"
               "1a\tbad number\n"
               "-5\tnegative\n"
               "0\tzero\n"
               " 16\tleading space\n"
               "4294967296\ttoo big\n"
               "99999999999\ttoo many digits\n"
               "4294967295\tlargest\n"
               "00017\tleading zeros\n"
               "18\ttab\tinside\n"
               "#19\tcommented out\n"
               "1000\t" +
                   longText +
                   "\n"
                   "1001\t" +
                   fitText +
                   "\n"
                   "20\t中文 and trailing backslash \\\n"
                   "21\tlast line without newline");
    CTextRes::GetInstance()->SetLangType(2);

    // Neither the byte-order mark at the start nor the carriage return at the end of this line
    // gets into the text.
    EXPECT_EQ(Text(10), CString(u"Ten"));
    EXPECT_EQ(Text(11), CString(u"Line one\nLine two\tTabbed \\ back"));
    EXPECT_EQ(Text(12), CString(u"C:\temp\\x kept")); // \t is an escape, \x is not
    EXPECT_TRUE(Text(13).IsEmpty());
    // For a repeated id the first line wins.
    EXPECT_EQ(Text(14), CString(u"first"));
    EXPECT_TRUE(Text(15).IsEmpty());
    // A space before the number spoils the line, just as a missing tab does for 15.
    EXPECT_TRUE(Text(16).IsEmpty());
    // The largest 32-bit number is still a valid id.
    EXPECT_EQ(Text(4294967295u), CString(u"largest"));
    // Leading zeros do not make the number octal: 00017 is 17, while octal would give 15, checked
    // empty above.
    EXPECT_EQ(Text(17), CString(u"leading zeros"));
    // Only the first tab separates id and text; later ones belong to the text.
    EXPECT_EQ(Text(18), CString(u"tab\tinside"));
    EXPECT_TRUE(Text(19).IsEmpty());
    EXPECT_TRUE(Text(1000).IsEmpty());
    EXPECT_EQ(Text(1001).GetLength(), static_cast<int>(fitText.size()));
    // A backslash with nothing after it stays as it is.
    EXPECT_EQ(Text(20), CString(u"中文 and trailing backslash \\"));
    EXPECT_EQ(Text(21), CString(u"last line without newline"));
    // The numbers of the bad lines did not become texts either.
    EXPECT_TRUE(Text(5).IsEmpty());
    // "1a" must not count as 1, which a parser that stops at the first non-digit would make of it.
    EXPECT_TRUE(Text(1).IsEmpty());

    // The other languages still read their own tables.
    CTextRes::GetInstance()->SetLangType(1);
    EXPECT_EQ(Text(23714), CString(u"取消"));
    // Id 10 was written to the English table only, so finding it here would mean that languages
    // share entries.
    EXPECT_TRUE(Text(10).IsEmpty());
}

TEST_F(TextResTest, OversizedTableIsRefused)
{
    std::string big = "30\tsmall table text\n";
    // One byte over 8 MiB (8,388,609 bytes). The first line is well formed, so an empty text 30
    // comes from the size, not from the line.
    big.resize(8u * 1024u * 1024u + 1, '#');
    WriteTable(0, big);
    EXPECT_TRUE(Text(30).IsEmpty());
    // The oversized file replaced the shipped table, and nothing falls back to another language's.
    EXPECT_TRUE(Text(23711).IsEmpty());

    std::string fits = "30\tat the limit\n";
    // Blank lines fill the file to exactly 8,388,608 bytes, the largest size accepted.
    fits.append(8u * 1024u * 1024u - fits.size(), '\n');
    WriteTable(0, fits);
    EXPECT_EQ(Text(30), CString(u"at the limit"));
}

} // namespace

namespace {

// A table belongs to the program folder it was read from: once the folder
// changes, texts come from the new folder's tables, not from the cache.
TEST(TextResFolder, TablesFollowTheProgramFolder)
{
    // Works without the fixture because it needs two program folders, one after the other.
    CTextRes::DestroyInstance();
    CTextRes::GetInstance()->SetLangType(0);
    {
        testsupport::TempAppFolder first;
        testsupport::WriteFile(first.file("lang/langGB.txt"), "900001\tfirst folder\n");
        EXPECT_EQ(CTextRes::GetInstance()->LoadStringW(900001).ToUtf8(), "first folder");
    }
    // The first folder is gone by now. The instance is deliberately not destroyed in between: the
    // same object has to notice the new folder by itself.
    testsupport::TempAppFolder second;
    testsupport::WriteFile(second.file("lang/langGB.txt"), "900001\tsecond folder\n");
    EXPECT_EQ(CTextRes::GetInstance()->LoadStringW(900001).ToUtf8(), "second folder");
    // Destroyed while the second folder still exists, so no later test meets its texts.
    CTextRes::DestroyInstance();
}

} // namespace
