// Formulas through a file as a person moves them: ticked in the manager's
// export dialog, written to a file the person names, and read back by the
// manager's import, which asks before it replaces a formula of that name.
#include "driver/WindowSteps.h"

#include <filesystem>

using namespace outside;

namespace {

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
