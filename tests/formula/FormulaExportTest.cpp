// Formula export files: every field of every built-in formula survives an
// export and its reading; damaged and foreign files are read within their
// bounds, a broken record never half-read.
#include "formula/FormulaArchive.h"
#include "formula/FormulaExport.h"
#include "formula/FormulaLibrary.h"
#include "formula/FormulaRecord.h"
#include "support/TestSupport.h"
#include "win/AppFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes formulas to export bytes, reads them back and compares the two sides field by field. The
// fixture loads the built-in library into m_store inside a temporary application folder, while the
// damage and lock tests build small records of their own with Plain. ExpectSameRecord is the
// common judge of whether a record survived. The library keeps state outside the objects, so it is
// reset before and after a test. The last test leaves records aside and checks how a file on disk
// is replaced and read within a size bound.
class FormulaExportTest : public ::testing::Test
{
protected:
    // The reset comes first so that nothing from an earlier test leaks in. No library file is
    // written here, so the more than 50 formulas come from the built-in set; the round-trip test
    // changes the first four of them.
    void SetUp() override
    {
        ResetFormulaLibraryStateForTest();
        SetFormulaUserFolderName(u"nobody");
        ASSERT_EQ(SerializeFormularLibrary(1, m_store), 1);
        ASSERT_GT(m_store.GetFormulas().size(), 50u);
    }
    void TearDown() override { ResetFormulaLibraryStateForTest(); }

    static std::unique_ptr<CFormularContent> Plain(const char16_t* name)
    {
        auto f = std::make_unique<CFormularContent>();
        f->m_name = name;
        f->m_source = u"a:close;";
        f->m_block.systemFlag = 0;
        return f;
    }
    static std::vector<uint8_t> Export(const std::vector<CFormularContent*>& records)
    {
        int written = 0;
        return WriteFormulaExportBytes(records, written);
    }

    testsupport::TempAppFolder m_home;
    CFormulaList m_store;
};

// An ASSERT in here leaves this helper and not the calling test, so the caller goes on to its next
// record; the trace names the record concerned.
void ExpectSameRecord(const CFormularContent& a, const CFormularContent& b)
{
    SCOPED_TRACE(a.m_name.ToUtf8());
    tagFormulaBlock x = a.m_block, y = b.m_block;
    // The import makes no formula common; the rest of the block is kept byte for byte.
    x.commonFlag = y.commonFlag = 0;
    // Comparing bytes also covers reserved fields, and a NaN matches its own copy, which a
    // comparison of floats would deny.
    EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0);
    ASSERT_EQ(a.m_settings != nullptr, b.m_settings != nullptr);
    if (a.m_settings) {
        EXPECT_EQ(*a.m_settings, *b.m_settings);
    }
    ASSERT_EQ(a.m_periodValues.size(), b.m_periodValues.size());
    for (size_t i = 0; i < a.m_periodValues.size(); ++i)
        EXPECT_EQ(std::memcmp(&a.m_periodValues[i], &b.m_periodValues[i], sizeof(FLOAT11)), 0);
    // Pointers to members let one loop compare the same field on both sides; a new text field
    // needs an entry here to be checked.
    const CString CFormularContent::*texts[] = {
        &CFormularContent::m_name,         &CFormularContent::m_password,     &CFormularContent::m_description,
        &CFormularContent::m_guide,        &CFormularContent::m_source,       &CFormularContent::m_explanation,
        &CFormularContent::m_lockedText,   &CFormularContent::m_readOnlyText, &CFormularContent::m_text1,
        &CFormularContent::m_text2,        &CFormularContent::m_category,     &CFormularContent::m_term,
        &CFormularContent::m_text3};
    for (auto t : texts) EXPECT_EQ(a.*t, b.*t);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a.m_paramNames[i], b.m_paramNames[i]);
    for (int l = 0; l < 3; ++l) {
        EXPECT_EQ(a.m_descriptionByLang[l], b.m_descriptionByLang[l]);
        EXPECT_EQ(a.m_guideByLang[l], b.m_guideByLang[l]);
        EXPECT_EQ(a.m_explanationByLang[l], b.m_explanationByLang[l]);
        EXPECT_EQ(a.m_categoryByLang[l], b.m_categoryByLang[l]);
    }
}

TEST_F(FormulaExportTest, EveryFieldOfEveryBuiltInFormulaRoundTrips)
{
    std::vector<CFormularContent*> all = m_store.GetFormulas();
    // Fields the built-ins leave empty get values, so that they travel too.
    all[0]->m_block.passwordFlag = 1;
    all[0]->m_password = u"s3cret";
    // Set so that the later check for 0 has something to prove: the flag is 1 in the source record
    // and must come back cleared.
    all[1]->m_block.commonFlag = 1;
    all[2]->m_settings = std::make_unique<CFormularContent::SettingsBlock>(CFormularContent::DefaultSettings());
    all[2]->m_block.hasSettings = 1;
    all[3]->m_text1 = u"one";
    all[3]->m_text2 = u"two";
    all[3]->m_text3 = u"three";
    int written = 0;
    const std::vector<uint8_t> bytes = WriteFormulaExportBytes(all, written);
    // Equal counts also show that no built-in formula carries a locked or read-only text, since
    // the writer would have left it out.
    EXPECT_EQ(written, static_cast<int>(all.size()));
    std::vector<std::unique_ptr<CFormularContent>> back;
    ASSERT_EQ(ReadFormulaExportBytes(bytes.data(), bytes.size(), back), FormulaExportRead::kComplete);
    ASSERT_EQ(back.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        ExpectSameRecord(*all[i], *back[i]);
        EXPECT_EQ(back[i]->m_block.commonFlag, 0);
    }
    // The switch of the record form is as it was before.
    EXPECT_FALSE(IsFormulaCurrentForm());
}

TEST_F(FormulaExportTest, LockedAndReadOnlyFormulasStayBehind)
{
    auto a = Plain(u"A1"), b = Plain(u"B1"), c = Plain(u"C1");
    b->m_lockedText = u"locked";
    c->m_readOnlyText = u"read only";
    int written = 0;
    const std::vector<uint8_t> bytes = WriteFormulaExportBytes({a.get(), b.get(), c.get()}, written);
    EXPECT_EQ(written, 1);
    // The file opens with two 32-bit integers. The first is the number of records written, 1 here
    // although three were passed in, and the second is 0.
    int32_t head[2];
    std::memcpy(head, bytes.data(), sizeof head);
    EXPECT_EQ(head[0], 1);
    EXPECT_EQ(head[1], 0);
    std::vector<std::unique_ptr<CFormularContent>> back;
    ASSERT_EQ(ReadFormulaExportBytes(bytes.data(), bytes.size(), back), FormulaExportRead::kComplete);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->m_name, CString(u"A1"));
}

TEST_F(FormulaExportTest, DamagedFilesKeepOnlyWholeRecordsBeforeTheDamage)
{
    auto a = Plain(u"A1"), b = Plain(u"B1"), c3 = Plain(u"C1");
    const CFormularContent* expected[] = {a.get(), b.get(), c3.get()};
    const std::vector<uint8_t> good = Export({a.get(), b.get(), c3.get()});
    const std::vector<uint8_t> one = Export({a.get()});
    auto withCount = [&](int32_t n) {
        std::vector<uint8_t> v = good;
        std::memcpy(v.data(), &n, 4);
        return v;
    };
    auto nanParam = Plain(u"N1");
    nanParam->m_block.paramCount = 1;
    nanParam->m_paramNames[0] = u"n";
    nanParam->m_block.paramDefault[0] = std::numeric_limits<float>::quiet_NaN();
    auto longText = Plain(u"L1");
    // One character over the bound. The writer lets it through, so it is the reader that must
    // refuse it.
    longText->m_source = CString(std::u16string(kMaxExportTextLength + 1, u'x'));
    auto noName = Plain(u"");
    std::vector<uint8_t> foreignClass = good;
    // The class name stands in the bytes as single-byte characters ahead of the first record, so
    // changing its first letter spoils that record and nothing is kept.
    const char* klass = "CFormularContent";
    auto at = std::search(foreignClass.begin(), foreignClass.end(), klass, klass + std::strlen(klass));
    ASSERT_NE(at, foreignClass.end());
    *at = 'X';
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        FormulaExportRead read;
        size_t kept;
    };
    // kForeign means that the head is refused and nothing is kept. kBroken means that reading
    // began and then stopped, with the whole records before the damage kept. So a cut in the third
    // record leaves 2, while a count of 1000 over the data of three records leaves 0.
    const Case cases[] = {
        {"empty", {}, FormulaExportRead::kForeign, 0},
        {"head only", std::vector<uint8_t>(good.begin(), good.begin() + 8), FormulaExportRead::kForeign, 0},
        {"negative count", withCount(-1), FormulaExportRead::kForeign, 0},
        {"count past the bound", withCount(kMaxExportRecords + 1), FormulaExportRead::kForeign, 0},
        {"count the data cannot hold", withCount(1000), FormulaExportRead::kForeign, 0},
        {"a foreign class", foreignClass, FormulaExportRead::kBroken, 0},
        {"cut in the third record", std::vector<uint8_t>(good.begin(), good.end() - 20), FormulaExportRead::kBroken, 2},
        {"one record more announced", [&] {
             // The count says 2 but one record follows. The 400 zero bytes make the data long
             // enough for that count to pass, so the failure comes at the second record and the
             // first is kept.
             std::vector<uint8_t> v = one;
             const int32_t n = 2;
             std::memcpy(v.data(), &n, 4);
             v.resize(v.size() + 400, 0);
             return v;
         }(),
         FormulaExportRead::kBroken, 1},
        {"a parameter that is no number", Export({a.get(), nanParam.get()}), FormulaExportRead::kBroken, 1},
        {"a text past its bound", Export({a.get(), longText.get()}), FormulaExportRead::kBroken, 1},
        {"a formula without a name", Export({a.get(), noName.get()}), FormulaExportRead::kBroken, 1},
        {"whole", good, FormulaExportRead::kComplete, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::unique_ptr<CFormularContent>> back;
        EXPECT_EQ(ReadFormulaExportBytes(k.bytes.data(), k.bytes.size(), back), k.read);
        ASSERT_EQ(back.size(), k.kept);
        // The kept records are a prefix of the input, so both sides share the index; the cases
        // built from other records keep just the first one, a.
        for (size_t i = 0; i < back.size(); ++i) ExpectSameRecord(*expected[i], *back[i]);
    }
}

TEST_F(FormulaExportTest, TheFileIsReplacedWholeOrLeftAsItWas)
{
    const std::string folder = GetAppFolder().ToUtf8() + "exports";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/mine.xj";
    const std::vector<uint8_t> first = {1, 2, 3}, second = {4, 5, 6, 7};
    ASSERT_EQ(ReplaceFileWithBytes(path, first, path + ".part"), kReplaceWritten);
    ASSERT_EQ(ReplaceFileWithBytes(path, second, path + ".part"), kReplaceWritten);
    std::vector<uint8_t> read;
    ASSERT_TRUE(ReadFormulaFile(path, read, 100));
    EXPECT_EQ(read, second);
    // A folder that cannot take the new file keeps the old one and no trace of the attempt.
    ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
    // Root may write whatever the mode bits say, so the failure case runs where the folder really
    // refuses writing.
    if (::access(folder.c_str(), W_OK) != 0) {
        EXPECT_EQ(ReplaceFileWithBytes(path, first, path + ".part"), kReplaceNotCreated);
        ASSERT_TRUE(ReadFormulaFile(path, read, 100));
        EXPECT_EQ(read, second);
    }
    ::chmod(folder.c_str(), 0700);
    EXPECT_NE(::access((path + ".part").c_str(), F_OK), 0);
    // A file above the reader's bound is not read.
    EXPECT_FALSE(ReadFormulaFile(path, read, 3));
}

} // namespace
