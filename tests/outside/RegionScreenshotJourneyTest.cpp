// A region of the screen saved as a picture as a person does it: System,
// Region screenshot; the hint on the frozen screen; a rectangle dragged out
// and double-clicked; the file named in the save dialog holds exactly the
// pixels that were inside the rectangle.
#include "driver/WindowSteps.h"

#include <cstdint>
#include <filesystem>

using namespace outside;

namespace {

// The colours the capture frames its selection and lays its hint on.
constexpr Rgb kSelectionFrame = 0x1E90FF;
constexpr Rgb kHintGround = 0x1E1E1E;

// A 24-bit BMP file as the program writes it: its size and its pixels.
struct Bmp
{
    int width = 0, height = 0;
    Picture picture;
};

bool ReadBmp(const std::string& bytes, Bmp& out)
{
    if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return false;
    const auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
            uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    const uint32_t offset = u32(10);
    out.width = int32_t(u32(18));
    const int32_t h = int32_t(u32(22));
    out.height = h < 0 ? -h : h;
    if (uint8_t(bytes[28]) != 24 || out.width <= 0 || out.height <= 0) return false;
    const size_t stride = (size_t(out.width) * 3 + 3) / 4 * 4;
    if (bytes.size() < offset + stride * size_t(out.height)) return false;
    out.picture = Picture(out.width, out.height);
    for (int row = 0; row < out.height; ++row) {
        const int y = h < 0 ? row : out.height - 1 - row; // bottom-up unless the height is negative
        for (int x = 0; x < out.width; ++x) {
            const size_t at = offset + size_t(row) * stride + size_t(x) * 3;
            out.picture.Set(
                x, y, Rgb(uint8_t(bytes[at + 2])) << 16 | Rgb(uint8_t(bytes[at + 1])) << 8 | Rgb(uint8_t(bytes[at])));
        }
    }
    return true;
}

} // namespace

class RegionScreenshotJourney : public WindowJourney
{
protected:
    // A double-click inside the selection, the save dialog, the name typed
    // into it and its accepting button clicked until it goes.
    void SaveAs(const Rect& selection, const std::string& path)
    {
        screen.DoubleClick(selection.CenterX(), selection.CenterY());
        const auto dialog = WaitWindow("QFileDialog");
        ASSERT_TRUE(dialog) << "no save dialog after the double-click";
        EXPECT_FALSE(Look().Find(kRegionCapture)) << "the capture stays after the double-click";
        // Over the main window, whole on the screen.
        EXPECT_TRUE(
            Rect({0, 0, screen.Width(), screen.Height()}).Contains(dialog->rect.Right() - 1, dialog->rect.Bottom() - 1))
            << "the save dialog reaches past the screen: " << census.Summary();
        SavePicture("save-dialog");
        // Typed once the name box has the keyboard, as a person sees its caret.
        ASSERT_TRUE(WaitUntil([](const Census& c) {
            const CensusWindow* box = c.Find("QFileDialog");
            const CensusWindow* focus = c.Focused();
            return box && focus && c.Within(*focus, *box) && focus->cls.find("LineEdit") != std::string::npos;
        })) << "the save dialog's name box never takes the keyboard";
        screen.Type(path);
        // The dialog's accepting button: it reads 保存, or 打开 while the name
        // box held only a folder's path on the way (the label may lag behind the
        // last keys); either way it takes the whole name typed.
        const CensusWindow* save = nullptr;
        ASSERT_TRUE(WaitUntil([&](const Census& c) {
            const CensusWindow* box = c.Find("QFileDialog");
            save = nullptr;
            for (const CensusWindow& w : c.Windows())
                if (box && c.Within(w, *box) && w.cls == "QPushButton" &&
                    (w.text.rfind("保存", 0) == 0 || w.text.rfind("打开", 0) == 0))
                    save = &w;
            return save && save->enabled;
        }));
        // The first click may only close the list of names the box suggests
        // while typing: a person clicks again.
        const Rect saveButton = save->rect;
        bool gone = false;
        for (int click = 0; click < 3 && !gone; ++click) {
            ClickAt(saveButton);
            const Question asking;
            gone = WaitGone("QFileDialog", 10000);
        }
        ASSERT_TRUE(gone || WaitGone("QFileDialog")) << "the file dialog does not take three clicks on its save button";
    }
};

TEST_F(RegionScreenshotJourney, RegionScreenshotSavesTheDraggedRectangleOnADoubleClick)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(ChooseMenu({"系统(S)", "区域截图"}));
    // The frozen screen tells how it is used.
    const auto hint = WaitText("拖动鼠标选择区域，双击保存，Esc 或右键取消", kRegionCapture);
    ASSERT_TRUE(hint);
    Picture shown;
    ASSERT_TRUE(WaitScreen(
        [&](const Picture& p) { return p.Count(hint->rect, kHintGround, 0) > hint->rect.w * hint->rect.h / 2; }, shown))
        << "the hint is not on the screen";
    SavePicture("capture-hint");

    const Rect selection{300, 200, 400, 300};
    screen.Drag(selection.x, selection.y, selection.Right(), selection.Bottom());
    // The selection shows the screen as it was, framed; the rest is dimmed.
    ASSERT_TRUE(WaitScreen(
        [&](const Picture& p) {
            return p.Count(Rect{selection.x, selection.y, selection.w, 1}, kSelectionFrame, 0) > selection.w / 2;
        },
        shown))
        << "no selection framed after the drag";
    // The whole selection once it has reached the screen: a loaded machine
    // shows the frame before the undimmed picture inside it.
    Picture selected = shown.Crop(selection);
    ASSERT_TRUE(WaitScreen(
        [&](const Picture& p) {
            const Picture now = p.Crop(selection);
            const bool still = now.DifferenceShare(selected, 0) == 0;
            selected = now;
            return still;
        },
        shown))
        << "the selection never stood still";
    SavePicture("capture-selected");

    // A double-click inside the selection saves it: the save dialog asks where.
    const std::string path = program->File("region.bmp");
    ASSERT_NO_FATAL_FAILURE(SaveAs(selection, path));
    ASSERT_TRUE(WaitFor([&] { return FileExists(path) && !ReadText(path).empty(); }, kWaitMs));

    Bmp bmp;
    ASSERT_TRUE(WaitFor([&] { return ReadBmp(ReadText(path), bmp); }, kWaitMs)) << "not a 24-bit BMP";
    EXPECT_EQ(bmp.width, selection.w);
    EXPECT_EQ(bmp.height, selection.h);
    // Inside the frame the selection is drawn with, the file holds what the
    // selection showed.
    const Picture inner = bmp.picture.Crop(Rect{2, 2, selection.w - 4, selection.h - 4});
    EXPECT_LT(inner.DifferenceShare(selected.Crop(Rect{2, 2, selection.w - 4, selection.h - 4}), 8), 0.01);
    // The program goes on as before.
    EXPECT_TRUE(WaitMainFrame());
}

TEST_F(RegionScreenshotJourney, AScreenshotThatCannotBeWrittenSaysSo)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(ChooseMenu({"系统(S)", "区域截图"}));
    ASSERT_TRUE(WaitWindow(kRegionCapture));
    const Rect selection{300, 200, 200, 150};
    screen.Drag(selection.x, selection.y, selection.Right(), selection.Bottom());
    Picture shown;
    ASSERT_TRUE(WaitScreen(
        [&](const Picture& p) {
            return p.Count(Rect{selection.x, selection.y, selection.w, 1}, kSelectionFrame, 0) > selection.w / 2;
        },
        shown))
        << "no selection framed after the drag";
    // The name is a link left behind to a folder that is gone: the dialog
    // takes it as a new file, and no file can be made there, whoever runs
    // the program.
    const std::string path = program->File("region.bmp");
    std::error_code ec;
    std::filesystem::create_symlink("/nonexistent-folder/region.bmp", path, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_NO_FATAL_FAILURE(SaveAs(selection, path));
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return !c.TextsContaining(path, kMessageBox).empty(); }))
        << "a failed save said nothing: " << census.Summary();
    SavePicture("save-failed");
    ASSERT_TRUE(ClickControl(kMessageBoxFirst));
    ASSERT_TRUE(WaitGone(kMessageBox));
    EXPECT_TRUE(WaitMainFrame());
}
