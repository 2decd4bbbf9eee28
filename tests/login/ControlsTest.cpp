// The controls library offscreen: the combo box's delete pictures and its
// callback, and the image object's state frames from a file or a resource.
#include "support/TestSupport.h"
#include "win/Gdi.h"
#include "win/ImageObj.h"
#include "win/NewComboBox.h"
#include "win/Window.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

void WritePng(const std::string& path, int w, int h, QRgb top, QRgb bottom)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, y < h / 2 ? top : bottom);
    ASSERT_TRUE(img.save(QString::fromStdString(path), "PNG"));
}

COLORREF PixelOf(CWnd* w, int x, int y)
{
    const QImage img = w->GetWidget()->grab().toImage();
    const QRgb c = img.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

struct DeleteCall
{
    HWND owner = nullptr;
    CNewComboBox* combo = nullptr;
    int index = -1;
    CString text;
    DWORD_PTR data = 0;
    int calls = 0;
};
DeleteCall g_delete;

TEST(NewComboBox, DeletePictureCallsTheOwnerInsteadOfChoosing)
{
    testsupport::TempDir dir;
    WritePng(dir.file("close.png"), 12, 12, qRgb(255, 0, 0), qRgb(255, 0, 0));
    WritePng(dir.file("arrow.png"), 18, 18, qRgb(0, 0, 255), qRgb(0, 0, 255));

    CWnd owner;
    ASSERT_TRUE(owner.CreateWnd(nullptr, CRect(0, 0, 300, 200)));
    CNewComboBox combo;
    ASSERT_TRUE(combo.Create(CBS_DROPDOWN, CRect(10, 10, 210, 32), &owner, 890));
    // Empty, it opens no list (an empty white strip would stay on screen).
    combo.ShowDropDown();
    EXPECT_FALSE(combo.GetDroppedState());
    for (const char16_t* s : {u"51000001", u"51000002", u"51000003"}) combo.AddString(s);
    ASSERT_EQ(combo.SetItemData(1, 42), 0);
    EXPECT_FALSE(combo.SetItemClosePng(CString(dir.file("missing.png").c_str())));
    ASSERT_TRUE(combo.SetItemClosePng(CString(dir.file("close.png").c_str())));
    ASSERT_TRUE(combo.SetCustomArrowPng(CString(dir.file("arrow.png").c_str())));
    g_delete = DeleteCall();
    combo.SetDeleteItemCallback(&owner, [](HWND o, CNewComboBox* c, int i, const CString& t, DWORD_PTR d) {
        g_delete = {o, c, i, t, d, g_delete.calls + 1};
        return 0;
    });

    // The arrow picture fills the drop-down button.
    EXPECT_EQ(PixelOf(&combo, 200 - 9, 11), RGB(0, 0, 255));

    combo.ShowDropDown();
    CWnd* list = combo.GetDropDownWnd();
    ASSERT_TRUE(list);
    CRect rc;
    list->GetClientRect(&rc);
    const CRect item1(2, CComboBox::kListItemHeight, rc.right - 2, 2 * CComboBox::kListItemHeight);
    const CRect close = CNewComboBox::ItemCloseRect(item1);
    const CPoint c = close.CenterPoint();
    EXPECT_EQ(PixelOf(list, c.x, c.y), RGB(255, 0, 0));

    ::SendMessage(list->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
    ASSERT_TRUE(testsupport::WaitUntil([] { return g_delete.calls == 1; }));
    EXPECT_EQ(g_delete.owner, owner.GetSafeHwnd());
    EXPECT_EQ(g_delete.combo, &combo);
    EXPECT_EQ(g_delete.index, 1);
    EXPECT_EQ(g_delete.text, CString(u"51000002"));
    EXPECT_EQ(g_delete.data, 42u);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR); // not chosen
    EXPECT_FALSE(combo.GetDroppedState());

    // A click beside the picture chooses the entry.
    combo.ShowDropDown();
    ::SendMessage(combo.GetDropDownWnd()->GetSafeHwnd(), WM_LBUTTONUP, 0,
                  MAKELPARAM(10, 2 * CComboBox::kListItemHeight + 5));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return combo.GetCurSel() == 2; }));
    EXPECT_EQ(g_delete.calls, 1);

    // Deleting the shown entry clears the edit text; the others keep their data.
    EXPECT_EQ(combo.DeleteOneItem(2), 2);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    CString text;
    combo.GetWindowText(text);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(combo.DeleteOneItem(0), 1);
    EXPECT_EQ(combo.GetItemData(0), 42u);
    EXPECT_EQ(combo.DeleteOneItem(5), CB_ERR);
}

TEST(NewComboBox, ThePressThatOpensTheListLetsGoOverTheBoxAndADrawnMarkDeletes)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateWnd(nullptr, CRect(0, 0, 300, 200)));
    CNewComboBox combo;
    ASSERT_TRUE(combo.Create(CBS_DROPDOWN, CRect(10, 10, 210, 32), &owner, 890));
    for (const char16_t* s : {u"demo01", u"demo02"}) combo.AddString(s);
    g_delete = DeleteCall();
    combo.SetDeleteItemCallback(&owner, [](HWND o, CNewComboBox* c, int i, const CString& t, DWORD_PTR d) {
        g_delete = {o, c, i, t, d, g_delete.calls + 1};
        return 0;
    });

    // A press on the arrow opens the list; its release, over the box above
    // the list, chooses nothing and leaves the list open.
    combo.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200 - 8, 11));
    CWnd* list = combo.GetDropDownWnd();
    ASSERT_TRUE(list);
    ::SendMessage(list->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(190, -12));
    PumpMessages(20);
    EXPECT_TRUE(combo.GetDroppedState());
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);

    // Without a delete picture the box draws its own mark, which deletes.
    CRect rc;
    list->GetClientRect(&rc);
    const CRect close = CNewComboBox::ItemCloseRect(CRect(2, 0, rc.right - 2, CComboBox::kListItemHeight));
    const CPoint c = close.CenterPoint();
    EXPECT_NE(PixelOf(list, c.x, c.y), PixelOf(list, close.left - 6, c.y)) << "no mark drawn";
    ::SendMessage(list->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
    ASSERT_TRUE(testsupport::WaitUntil([] { return g_delete.calls == 1; }));
    EXPECT_EQ(g_delete.index, 0);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
}

TEST(ImageObj, StateFramesFromAResourceNumber)
{
    testsupport::TempAppFolder app;
    // Two frames stacked: green (state 0) over magenta (state 1).
    WritePng(app.file("img/png/64999.png"), 10, 20, qRgb(0, 255, 0), qRgb(255, 0, 255));
    CImageObj img;
    EXPECT_FALSE(img.SetImage(64998u, 2, 1, u"png"));
    ASSERT_TRUE(img.SetImage(64999u, 2, 1, u"png"));

    CDC dc;
    CBitmap bmp;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(&dc, 40, 20));
    dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, 40, 20, RGB(255, 255, 255));
    img.DrawPng(&dc, CRect(0, 0, 20, 20), 1);
    img.DrawPng(&dc, CRect(20, 0, 40, 20), 0);
    EXPECT_EQ(dc.GetPixel(10, 10), RGB(255, 0, 255));
    EXPECT_EQ(dc.GetPixel(30, 10), RGB(0, 255, 0));

    img.Release();
    EXPECT_TRUE(img.IsEmpty());
    dc.FillSolidRect(0, 0, 40, 20, RGB(255, 255, 255));
    img.DrawPng(&dc, CRect(0, 0, 20, 20), 1);
    EXPECT_EQ(dc.GetPixel(10, 10), RGB(255, 255, 255));
}

} // namespace
