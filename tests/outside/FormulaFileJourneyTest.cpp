// Formulas through a file as a person moves them: ticked in the manager's
// export dialog, written to a file the person names, and read back by the
// manager's import, which asks before it replaces a formula of that name.
// The person's formula library across restarts: damaged, it is read as far
// as it goes and never written over; gone, the program starts from the
// library it ships and writes the person's library again.
#include "driver/WindowSteps.h"

#include <filesystem>

using namespace outside;

namespace {

// The person's formula library: the one "formular.dat" under UserData.
std::string LibraryIn(const std::string& userData)
{
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(userData, ec))
        if (e.path().filename() == "formular.dat") return e.path().string();
    return {};
}

// The export tree's row of a formula group ("停损型").
std::optional<CensusItem> ExportRow(const Census& c, const std::string& group)
{
    const CensusWindow* dialog = c.Find(kFormulaExport);
    if (!dialog) return std::nullopt;
    for (const CensusWindow& w : c.Windows())
        if (w.cls == "QTreeWidget" && c.Within(w, *dialog))
            for (const CensusItem& it : w.items)
                if (it.text == group) return it;
    return std::nullopt;
}

} // namespace

// The group 停损型 (SAR alone) ticked and exported to walk.xj in the program's
// folder; the import of that file asks about SAR by name and replaces it.
TEST_F(WindowJourney, AFormulaExportedToAFileComesBackThroughTheImportAfterAsking)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(ChartWithData());
    ASSERT_TRUE(ChooseMenu({"工具(O)", "指标管理"}));
    ASSERT_TRUE(WaitText("公式导出"));
    ASSERT_TRUE(ClickText("公式导出"));
    ASSERT_TRUE(WaitWindow(kFormulaExport));
    std::optional<CensusItem> row;
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return (row = ExportRow(c, "停损型")).has_value(); }));
    ClickAt(row->rect);
    screen.Key("space");
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return (row = ExportRow(c, "停损型")) && row->checked; }))
        << "the group is not ticked";
    ASSERT_TRUE(ClickControl(kFormulaExportOk));
    ASSERT_TRUE(WaitWindow("QFileDialog"));
    ASSERT_TRUE(NameFile("walk.xj"));
    ASSERT_TRUE(WaitGone("QFileDialog"));
    EXPECT_TRUE(WaitText("已导出 1 个公式。", kMessageBox)) << "the export does not report one formula";
    ASSERT_TRUE(ClickControl(kMessageBoxFirst));
    ASSERT_TRUE(WaitGone(kMessageBox));
    const std::string file = program->File("walk.xj");
    ASSERT_TRUE(std::filesystem::exists(file)) << "no file " << file;
    EXPECT_GT(std::filesystem::file_size(file), 8u);

    ASSERT_TRUE(WaitGone(kFormulaExport));
    ASSERT_TRUE(ClickText("公式导入"));
    ASSERT_TRUE(WaitWindow("QFileDialog"));
    ASSERT_TRUE(NameFile("walk.xj"));
    ASSERT_TRUE(WaitWindow(kFormulaOverwrite)) << "the import replaced SAR without asking";
    EXPECT_TRUE(WaitText("公式“SAR”已存在，是否覆盖？", kFormulaOverwrite));
    SavePicture("import-asks");
    ASSERT_TRUE(ClickButton("覆盖"));
    ASSERT_TRUE(WaitGone(kFormulaOverwrite));
    std::string told;
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        const auto t = c.TextsContaining("已导入", kMessageBox);
        told = t.empty() ? std::string() : t.front().text;
        return told.find('1') != std::string::npos;
    })) << "the import reports '"
        << told << "'";
    SavePicture("imported");
    ASSERT_TRUE(ClickControl(kMessageBoxFirst));
    // The manager stays for the next step.
    EXPECT_TRUE(WaitUntil([](const Census& c) { return c.Find(kFormulaManager) && !c.Find(kMessageBox); }));
}

TEST_F(WindowJourney, AFormulaLibraryDamagedIsNeverWrittenOverAndOneGoneIsWrittenAgain)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(ChartWithData());
    ASSERT_TRUE(QuitThroughMenu());
    // The library the first quit wrote, from the one the program ships.
    const std::string library = LibraryIn(program->File("UserData"));
    ASSERT_FALSE(library.empty()) << "the quit wrote no formula library";
    const std::string whole = ReadText(library);
    ASSERT_GT(whole.size(), 1000u);

    // Cut short, as a full disk leaves it.
    const std::string damaged = whole.substr(0, whole.size() / 2);
    ASSERT_TRUE(WriteText(library, damaged));
    ASSERT_TRUE(StartAgainAndLogIn());
    EXPECT_TRUE(ChartWithData()) << "no chart after a start with a damaged library";
    ASSERT_TRUE(QuitThroughMenu());
    EXPECT_TRUE(ReadText(library) == damaged) << "the damaged library was written over: what it held after the "
                                                 "damage is lost";

    // Gone: the program starts from its own library and writes the
    // person's again at the quit.
    std::filesystem::remove(library);
    ASSERT_TRUE(StartAgainAndLogIn());
    ASSERT_TRUE(ChartWithData());
    EXPECT_TRUE(WaitUntil([](const Census& c) { return !c.TextsContaining("MACD", kChart).empty(); }))
        << "the sub-pane lacks its MACD";
    ASSERT_TRUE(QuitThroughMenu());
    EXPECT_EQ(ReadText(library).size(), whole.size());
}
