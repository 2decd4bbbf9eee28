// The archive format, the formula record's two forms and the library file.
#include "formula/FormulaArchive.h"
#include "formula/FormulaLibrary.h"
#include "formula/FormulaRecord.h"
#include "formula/FormulaText.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

namespace {

// Checks how formulas are stored: the coding of strings in the archive, the current and the legacy
// form of a record, the library file with its load and save, and the category lists. Records from
// FullRecord go through WriteFormulaLibraryBytes and ReadFormulaLibraryBytes and are compared by
// ExpectSameRecord. The fixture works through SerializeFormularLibrary, where 1 loads and 0 saves,
// on files in a temporary folder. The language, the form switch, the version and the categories
// live outside the objects, so the order of calls in a test matters.
std::vector<uint8_t> Bytes(std::initializer_list<int> v)
{
    std::vector<uint8_t> out;
    for (int b : v) out.push_back(static_cast<uint8_t>(b));
    return out;
}

// Gives the texts distinct values, so that one lost or swapped with its neighbour shows up in a
// comparison.
std::unique_ptr<CFormularContent> FullRecord(const CString& name)
{
    auto r = std::make_unique<CFormularContent>();
    r->m_name = name;
    r->m_password = u"pw";
    r->m_description = u"描述";
    r->m_guide = u"guide";
    r->m_source = u"DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);";
    r->m_explanation = u"explanation";
    r->m_lockedText = u"";
    r->m_readOnlyText = u"ro";
    r->m_text1 = u"t1";
    r->m_text2 = u"t2";
    r->m_category = u"趋势";
    r->m_term = u"中期";
    r->m_text3 = u"t3";
    r->m_block.paramCount = 2;
    r->m_paramNames[0] = u"short";
    r->m_paramNames[1] = u"long";
    r->m_block.paramDefault[0] = 12;
    r->m_block.paramDefault[1] = 26;
    r->m_block.paramMax[0] = 200;
    r->m_block.paramMax[1] = 200;
    r->m_block.paramMin[0] = 2;
    r->m_block.paramMin[1] = 2;
    r->m_block.paramGroup4[3] = 4.5f;
    r->m_block.hLines[0] = 0;
    for (int i = 1; i < 7; ++i) r->m_block.hLines[i] = UnsetLineValue();
    // Non-zero reserved bytes show that the block is carried whole and not just its named fields.
    r->m_block.reserved156[3] = 7;
    r->m_block.reserved216[23] = 9;
    // Off here, so the legacy test can see the field come back as 1 when that form does not carry
    // it.
    r->m_block.usablePeriods[4] = 0;
    r->m_block.formulaId = 4711;
    r->m_block.commonFlag = 1;
    r->m_settings = std::make_unique<CFormularContent::SettingsBlock>(CFormularContent::DefaultSettings());
    r->m_block.hasSettings = 1;
    // Builds the per-period table from the parameter count and defaults, so both must be set
    // before it. The one differing value comes after it, since a reset would wipe it out.
    r->ResetPeriodValues();
    r->m_periodValues[1].value[8] = 30;
    for (int i = 0; i < 3; ++i) {
        r->m_descriptionByLang[i] = CString(FormatW(u"desc%d", i));
        r->m_guideByLang[i] = CString(FormatW(u"guide%d", i));
        r->m_explanationByLang[i] = CString(FormatW(u"expl%d", i));
        r->m_categoryByLang[i] = CString(FormatW(u"cat%d", i));
    }
    return r;
}

// byLang is false after CopyFrom, which leaves the language copies out. Unlike the export's
// comparison this one includes commonFlag, since a library keeps it.
void ExpectSameRecord(const CFormularContent& a, const CFormularContent& b, bool byLang)
{
    EXPECT_EQ(std::memcmp(&a.m_block, &b.m_block, sizeof a.m_block), 0);
    ASSERT_EQ(a.m_settings != nullptr, b.m_settings != nullptr);
    if (a.m_settings) {
        EXPECT_EQ(*a.m_settings, *b.m_settings);
    }
    ASSERT_EQ(a.m_periodValues.size(), b.m_periodValues.size());
    for (size_t i = 0; i < a.m_periodValues.size(); ++i)
        EXPECT_EQ(std::memcmp(&a.m_periodValues[i], &b.m_periodValues[i], sizeof(FLOAT11)), 0);
    EXPECT_EQ(a.m_name, b.m_name);
    EXPECT_EQ(a.m_password, b.m_password);
    EXPECT_EQ(a.m_description, b.m_description);
    EXPECT_EQ(a.m_guide, b.m_guide);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a.m_paramNames[i], b.m_paramNames[i]);
    EXPECT_EQ(a.m_source, b.m_source);
    EXPECT_EQ(a.m_explanation, b.m_explanation);
    EXPECT_EQ(a.m_readOnlyText, b.m_readOnlyText);
    EXPECT_EQ(a.m_text1, b.m_text1);
    EXPECT_EQ(a.m_text2, b.m_text2);
    EXPECT_EQ(a.m_category, b.m_category);
    EXPECT_EQ(a.m_term, b.m_term);
    EXPECT_EQ(a.m_text3, b.m_text3);
    if (byLang) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(a.m_descriptionByLang[i], b.m_descriptionByLang[i]);
            EXPECT_EQ(a.m_guideByLang[i], b.m_guideByLang[i]);
            EXPECT_EQ(a.m_explanationByLang[i], b.m_explanationByLang[i]);
            EXPECT_EQ(a.m_categoryByLang[i], b.m_categoryByLang[i]);
        }
    }
}

class FormulaLibraryFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetFormulaLibraryStateForTest();
        SetFormulaUserFolderName(u"alice");
        SetFormulaLanguage(0);
    }
    void TearDown() override { ResetFormulaLibraryStateForTest(); }
    std::string UserLibrary() const { return m_home.file("UserData/alice/formular.dat"); }
    // Writes the file that the load falls back on when the user has no library yet; the version in
    // its head is 0.
    void WriteStartingLibrary(const std::vector<CFormularContent*>& records)
    {
        std::filesystem::create_directories(m_home.file("DATA"));
        const auto bytes = WriteFormulaLibraryBytes(records, 0);
        testsupport::WriteFile(m_home.file("DATA/Formular"), std::string(bytes.begin(), bytes.end()));
    }
    // Reads one 32-bit integer of the head: the version at 0, the -1 of the current form at 4, the
    // record count at 8. A file too short for the read gives 0 as well. memcpy is used because the
    // position need not be aligned.
    int32_t FileInt(const std::string& path, size_t at)
    {
        const std::string s = testsupport::ReadFile(path);
        int32_t v = 0;
        if (s.size() >= at + 4) std::memcpy(&v, s.data() + at, 4);
        return v;
    }

    testsupport::TempAppFolder m_home;
};

} // namespace

TEST(FormulaArchive, StringLengthForms)
{
    std::vector<uint8_t> out;
    CArchive ar(out);
    // The mark FF FE FF announces UTF-16 text. One length byte follows, counting characters and
    // not bytes, so the second string has a 2 and then four bytes.
    ar << CString() << CString(u"ab");
    EXPECT_EQ(out, Bytes({0xFF, 0xFE, 0xFF, 0x00, 0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b', 0}));

    const CString s300(u'x', 300), s70k(u'y', 70000);
    std::vector<uint8_t> big;
    CArchive bar(big);
    bar << s300 << s70k;
    // 300 does not fit the length byte, so FF there passes on to a 16-bit length: 2C 01 is 0x012C
    // = 300.
    EXPECT_EQ(std::vector<uint8_t>(big.begin(), big.begin() + 6), Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}));
    const size_t second = 6 + 600;
    // 70000 is past 16 bits as well: FF, then FF FF, then the 32-bit length 70 11 01 00, which is
    // 0x00011170.
    EXPECT_EQ(std::vector<uint8_t>(big.begin() + second, big.begin() + second + 10),
              Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}));
    CArchive in(big.data(), big.size());
    CString a, b;
    in >> a >> b;
    EXPECT_EQ(a, s300);
    EXPECT_EQ(b, s70k);

    // The narrow forms of older files.
    const auto narrow = Bytes({3, 'a', 'b', 'c', 0xFF, 0x04, 0x00, 'w', 'x', 'y', 'z'});
    CArchive n(narrow.data(), narrow.size());
    CString c, d;
    n >> c >> d;
    EXPECT_EQ(c, u"abc");
    EXPECT_EQ(d, u"wxyz");

    // A length beyond the data is an archive error, not a huge allocation.
    const auto broken = Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0});
    CArchive bad(broken.data(), broken.size());
    CString e;
    EXPECT_THROW(bad >> e, CArchiveException);
}

TEST(FormulaRecord, CurrentFormRoundTripAndObjectTags)
{
    auto r1 = FullRecord(u"MACD");
    auto r2 = FullRecord(u"KDJ");
    r2->m_settings.reset();
    r2->m_block.hasSettings = 0;
    const auto bytes = WriteFormulaLibraryBytes({r1.get(), r2.get()}, 2);
    // version 2, -1, count 2, then the new-class tag with schema 1 and the class name.
    ASSERT_GT(bytes.size(), 40u);
    // Three integers take 12 bytes, and the tag, schema and name length take 6, so the name starts
    // at 18 and the block at 18 + 16 = 34. The offsets here and in the damage test rest on this.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 18),
              Bytes({2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0xFF, 0xFF, 1, 0, 16, 0}));
    EXPECT_EQ(std::string(bytes.begin() + 18, bytes.begin() + 34), "CFormularContent");
    // The block, then the current-form mark.
    int32_t mark;
    std::memcpy(&mark, bytes.data() + 34 + 240, 4);
    EXPECT_EQ(mark, 0x03B71E1A);

    std::vector<std::unique_ptr<CFormularContent>> back;
    ASSERT_TRUE(ReadFormulaLibraryBytes(bytes, back));
    ASSERT_EQ(back.size(), 2u);
    ExpectSameRecord(*r1, *back[0], true);
    ExpectSameRecord(*r2, *back[1], true);
    EXPECT_EQ(back[0]->GetParamValue(1, 5), 30); // day is slot 8
    EXPECT_EQ(back[0]->GetParamValue(1, 35), 26); // one minute: the default
    // The second record carries the class's reference tag 0x8001.
    const auto again = WriteFormulaLibraryBytes({back[0].get(), back[1].get()}, 2);
    EXPECT_EQ(again, bytes);
}

TEST(FormulaRecord, PerPeriodTableAndSettingsRules)
{
    auto r = FullRecord(u"A");
    r->m_block.paramCount = 3;
    // Five rows do not fit three parameters, so the table is not kept: the record comes back with
    // three rows filled with the defaults, and the 30 that FullRecord put in for the day is gone.
    r->m_periodValues.resize(5);
    r->m_block.paramDefault[2] = 9;
    r->m_block.hasSettings = 0; // the block exists: it is written with flag 1
    std::vector<std::unique_ptr<CFormularContent>> back;
    ASSERT_TRUE(ReadFormulaLibraryBytes(WriteFormulaLibraryBytes({r.get()}, 0), back));
    ASSERT_EQ(back.size(), 1u);
    ASSERT_EQ(back[0]->m_periodValues.size(), 3u);
    for (int p = 0; p < 3; ++p)
        for (float v : back[0]->m_periodValues[static_cast<size_t>(p)].value)
            EXPECT_EQ(v, back[0]->m_block.paramDefault[p]);
    EXPECT_EQ(back[0]->m_block.hasSettings, 1);
    ASSERT_NE(back[0]->m_settings, nullptr);

    CFormularContent g;
    g.m_block.paramCount = 2;
    g.m_block.paramDefault[1] = 7;
    EXPECT_EQ(g.GetParamValue(1, 5), 7);
    g.ResetPeriodValues();
    g.m_periodValues[1].value[14] = 77;
    EXPECT_EQ(g.GetParamValue(1, 8), 77); // year is slot 14
    g.m_periodValues[1].value[0] = 55;
    EXPECT_EQ(g.GetParamValue(1, 999), 55); // not in the list: slot 0
    // fixedValues puts m_currentValues before the table: the day's slot still holds 7, yet 3 is
    // returned.
    g.m_block.fixedValues = 1;
    g.m_currentValues[1] = 3;
    EXPECT_EQ(g.GetParamValue(1, 5), 3);
}

TEST(FormulaRecord, LegacyFormKeepsFourParameters)
{
    auto r = FullRecord(u"OLD");
    r->m_block.paramCount = 6;
    r->m_paramNames[4] = u"p5";
    r->m_block.paramMax[4] = 50;
    std::vector<uint8_t> bytes;
    {
        CArchive ar(bytes);
        // The switch decides which form WriteFormulaObject writes, so it must be set before the
        // records go out. The legacy head has the version and the count, without the -1 that
        // stands between them in the current form.
        SetFormulaCurrentForm(false);
        ar << int32_t(0) << int32_t(2);
        WriteFormulaObject(ar, *r);
        WriteFormulaObject(ar, *r);
    }
    std::vector<std::unique_ptr<CFormularContent>> back;
    ASSERT_TRUE(ReadFormulaLibraryBytes(bytes, back));
    ASSERT_EQ(back.size(), 2u);
    // The second record is the one checked, because it comes out right only if the reader took
    // exactly the bytes of the first.
    const CFormularContent& o = *back[1];
    EXPECT_EQ(o.m_name, u"OLD");
    EXPECT_EQ(o.m_source, r->m_source);
    // The count stays 6 although names and limits past the fourth parameter are not carried; those
    // come back empty or 0.
    EXPECT_EQ(o.m_block.paramCount, 6);
    EXPECT_EQ(o.m_paramNames[1], u"long");
    EXPECT_TRUE(o.m_paramNames[4].IsEmpty());
    EXPECT_EQ(o.m_block.paramMax[4], 0);
    EXPECT_EQ(o.m_block.paramMax[0], 200);
    EXPECT_EQ(o.m_block.paramGroup4[3], 4.5f);
    EXPECT_TRUE(IsUnsetLine(o.m_block.hLines[3]));
    EXPECT_TRUE(o.m_periodValues.empty());
    EXPECT_EQ(o.m_settings, nullptr);
    EXPECT_EQ(o.m_block.usablePeriods[4], 1);
    // A legacy record written again in the legacy form gives the same bytes.
    std::vector<uint8_t> rewritten;
    {
        // The switch is not set again: after the legacy read it must still stand at legacy, or
        // these records would go out in the current form.
        CArchive ar(rewritten);
        ar << int32_t(0) << int32_t(2);
        WriteFormulaObject(ar, *back[0]);
        WriteFormulaObject(ar, *back[1]);
    }
    EXPECT_EQ(rewritten, bytes);
}

TEST(FormulaRecord, DamagedDataIsAnArchiveError)
{
    auto r = FullRecord(u"X");
    auto bytes = WriteFormulaLibraryBytes({r.get()}, 0);
    std::vector<std::unique_ptr<CFormularContent>> back;
    auto cut = bytes;
    cut.resize(bytes.size() - 7);
    EXPECT_FALSE(ReadFormulaLibraryBytes(cut, back));
    // The cut falls in the sole record, and a record read in part is not handed over.
    EXPECT_TRUE(back.empty());
    auto wrongClass = bytes;
    wrongClass[18] = 'D';
    EXPECT_FALSE(ReadFormulaLibraryBytes(wrongClass, back));
    auto badRef = bytes;
    // Bytes 12 and 13 hold the first object's tag. 05 80 reads as 0x8005, where the high bit marks
    // a class reference and the rest is index 5.
    badRef[12] = 0x05; // a class reference to an index never stored
    badRef[13] = 0x80;
    EXPECT_FALSE(ReadFormulaLibraryBytes(badRef, back));
    // A parameter count above 8 is cut to 8.
    auto many = bytes;
    // 197 is the place of the parameter count inside the block. A record has eight parameter
    // names, so a count of 200 left as it is would lead a loop past their end.
    many[34 + 197] = 200;
    back.clear();
    ASSERT_TRUE(ReadFormulaLibraryBytes(many, back));
    EXPECT_EQ(back[0]->m_block.paramCount, 8);
}

TEST(FormulaRecord, CopyFromLeavesLanguageCopies)
{
    auto r = FullRecord(u"C");
    CFormularContent c;
    c.CopyFrom(r.get());
    ExpectSameRecord(*r, c, false);
    EXPECT_TRUE(c.m_descriptionByLang[0].IsEmpty());
}

TEST_F(FormulaLibraryFile, AFormulaWithoutACategoryIsFiledUnderTheCatchAll)
{
    CFormulaList store;
    auto named = FullRecord(u"MACD");
    auto plain = FullRecord(u"NEWB1"); // as an import brings it back
    // m_category keeps its text, yet the language copy is what counts: applying the language fills
    // m_category from it, and an empty copy gives the catch-all.
    for (CString& c : plain->m_categoryByLang) c.Empty();
    store.ReplaceFormula(std::move(named));
    store.ReplaceFormula(std::move(plain));
    for (int lang : {0, 2}) {
        SetFormulaLanguage(lang);
        ApplyLanguageToFormulas(store);
        EXPECT_EQ(store.FindFormula(u"NEWB1")->m_category, FormulaText(kTextCatchAllCategory)) << lang;
        EXPECT_EQ(store.FindFormula(u"MACD")->m_category, lang == 2 ? CString(u"cat2") : CString(u"cat0")) << lang;
    }
    SetFormulaLanguage(0);
}

TEST_F(FormulaLibraryFile, FirstStartReadsTheStartingLibraryThenTheUsersOwn)
{
    auto a = FullRecord(u"MACD");
    auto b = FullRecord(u"KDJ");
    auto hidden = FullRecord(u"HIDDEN");
    hidden->m_block.formulaId = kUnsavedFormulaId;
    b->m_categoryByLang[0] = u"Alpha";
    WriteStartingLibrary({a.get(), b.get()});

    CFormulaList store;
    ASSERT_EQ(SerializeFormularLibrary(1, store), 1);
    ASSERT_EQ(store.GetFormulas().size(), 2u);
    EXPECT_EQ(store.GetLoadedFormulas().size(), 2u);
    // Added after the load, so the store holds three formulas at the save, of which two may reach
    // the file.
    store.ReplaceFormula(std::move(hidden));
    EXPECT_EQ(store.FindFormula(u"KDJ")->m_category, u"Alpha"); // the language's copy
    const auto cats = CategoryList::Get(0);
    // Alpha comes from KDJ and cat0 from MACD; the catch-all is there although no loaded formula
    // is filed under it.
    ASSERT_EQ(cats.size(), 3u);
    EXPECT_TRUE(std::is_sorted(cats.begin(), cats.end()));
    EXPECT_NE(std::find(cats.begin(), cats.end(), FormulaText(kTextCatchAllCategory)), cats.end());

    SetFormulaLanguage(2);
    ApplyLanguageToFormulas(store);
    EXPECT_EQ(store.FindFormula(u"MACD")->m_description, u"desc2");
    EXPECT_EQ(store.FindFormula(u"MACD")->m_category, u"cat2");
    SetFormulaLanguage(0);

    ASSERT_EQ(SerializeFormularLibrary(0, store), 1);
    EXPECT_EQ(FileInt(UserLibrary(), 0), 0); // version 0: no user library was found
    EXPECT_EQ(FileInt(UserLibrary(), 4), -1);
    EXPECT_EQ(FileInt(UserLibrary(), 8), 2); // the unsaved id is left out
    EXPECT_FALSE(std::filesystem::exists(UserLibrary() + "备份"));
    // The user's own file, whatever the umask: saved for the user alone,
    // also over a file an older version left open.
    struct stat st{};
    ASSERT_EQ(::stat(UserLibrary().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::chmod(UserLibrary().c_str(), 0644);

    CFormulaList second;
    ASSERT_EQ(SerializeFormularLibrary(1, second), 1);
    EXPECT_EQ(second.GetFormulas().size(), 2u);
    // The file says 0, but loading it as the user's own library makes the version 2, and the next
    // save writes that.
    EXPECT_EQ(GetFormulaLibraryVersion(), 2);
    ASSERT_EQ(SerializeFormularLibrary(0, second), 1);
    EXPECT_EQ(FileInt(UserLibrary(), 0), 2);
    ASSERT_EQ(::stat(UserLibrary().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FormulaLibraryFile, DuplicateNamesKeepTheLastAndLegacyFilesConvert)
{
    auto a = FullRecord(u"SAME");
    auto b = FullRecord(u"SAME");
    b->m_source = u"second";
    std::vector<uint8_t> bytes;
    {
        CArchive ar(bytes);
        SetFormulaCurrentForm(false);
        ar << int32_t(0) << int32_t(2);
        WriteFormulaObject(ar, *a);
        WriteFormulaObject(ar, *b);
    }
    std::filesystem::create_directories(m_home.file("UserData/alice"));
    testsupport::WriteFile(UserLibrary(), std::string(bytes.begin(), bytes.end()));
    CFormulaList store;
    ASSERT_EQ(SerializeFormularLibrary(1, store), 1);
    ASSERT_EQ(store.GetFormulas().size(), 1u);
    EXPECT_EQ(store.GetFormulas()[0]->m_source, u"second");
    ASSERT_EQ(SerializeFormularLibrary(0, store), 1);
    // In the legacy head offset 4 held the count, 2. The current form has -1 there, so the save
    // has converted the file.
    EXPECT_EQ(FileInt(UserLibrary(), 4), -1); // now the current form
}

TEST_F(FormulaLibraryFile, ADamagedLibraryIsNeverSavedBack)
{
    auto a = FullRecord(u"A");
    auto b = FullRecord(u"B");
    auto bytes = WriteFormulaLibraryBytes({a.get(), b.get()}, 2);
    bytes.resize(bytes.size() - 20);
    std::filesystem::create_directories(m_home.file("UserData/alice"));
    const std::string damaged(bytes.begin(), bytes.end());
    testsupport::WriteFile(UserLibrary(), damaged);

    CFormulaList store;
    EXPECT_EQ(SerializeFormularLibrary(1, store), 0);
    EXPECT_EQ(store.GetFormulas().size(), 1u); // what was read stays for the session
    // The failed load is remembered and blocks the save, which would otherwise overwrite the
    // user's file with a library short of B.
    EXPECT_EQ(SerializeFormularLibrary(0, store), 0);
    EXPECT_EQ(testsupport::ReadFile(UserLibrary()), damaged);
}

TEST_F(FormulaLibraryFile, AFailedSaveLeavesTheOldLibrary)
{
    auto a = FullRecord(u"A");
    WriteStartingLibrary({a.get()});
    CFormulaList store;
    ASSERT_EQ(SerializeFormularLibrary(1, store), 1);
    ASSERT_EQ(SerializeFormularLibrary(0, store), 1);
    const std::string before = testsupport::ReadFile(UserLibrary());
    // The backup name is taken by a folder: the backup cannot be created.
    std::filesystem::create_directories(UserLibrary() + "备份");
    store.FindFormula(u"A")->m_source = u"changed";
    // The backup is made before the old library is touched, so when it fails the save stops and
    // the file keeps its bytes.
    EXPECT_EQ(SerializeFormularLibrary(0, store), 0);
    EXPECT_EQ(testsupport::ReadFile(UserLibrary()), before);
}

// A user library past the bound is not read: it is set aside whole, the
// starting library serves, and the next save writes a new library.
TEST_F(FormulaLibraryFile, AnOversizedLibraryIsSetAsideUnread)
{
    auto a = FullRecord(u"A");
    WriteStartingLibrary({a.get()});
    std::filesystem::create_directories(m_home.file("UserData/alice"));
    testsupport::WriteFile(UserLibrary(), "");
    std::filesystem::resize_file(UserLibrary(), kMaxFormulaLibraryBytes + 1); // sparse: no disk taken

    CFormulaList store;
    // The load still succeeds, because the starting library takes the place of the one set aside;
    // that is also why the later save is allowed.
    ASSERT_EQ(SerializeFormularLibrary(1, store), 1);
    ASSERT_EQ(store.GetFormulas().size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(UserLibrary() + ".damaged"), kMaxFormulaLibraryBytes + 1);
    EXPECT_FALSE(std::filesystem::exists(UserLibrary()));
    ASSERT_EQ(SerializeFormularLibrary(0, store), 1);
    EXPECT_EQ(FileInt(UserLibrary(), 8), 1);
}

TEST(FormulaCategories, SortedWithoutDuplicates)
{
    // List 1 outlives the test, so it is emptied at the start and again at the end.
    CategoryList::Clear(1);
    for (const char16_t* c : {u"b", u"a", u"b", u"C", u"", u"趋势"}) CategoryList::Add(c, 1);
    // The order is by character code: C is 0x43 and comes before a at 0x61, and the Chinese text
    // comes last. The empty string and the second b are not taken in.
    EXPECT_EQ(CategoryList::Get(1), (std::vector<CString>{u"C", u"a", u"b", u"趋势"}));
    CategoryList::Remove(u"a", 1);
    CategoryList::Remove(u"", 1);
    EXPECT_EQ(CategoryList::Get(1), (std::vector<CString>{u"C", u"b", u"趋势"}));
    CategoryList::Clear(1);
}
