// What the census reads of a window's texts follows the pixels its last
// real paint left: a text drawn on a picture that outlives the paints
// reaches the window when the picture is copied there, stays while lines
// only cross it, and goes once its pixels are written over, with a fill or
// without one.
#include "win/Gdi.h"
#include "win/PlacedTexts.h"
#include "win/Window.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kGround = RGB(255, 255, 255);
const CRect kPriceBox(5, 5, 145, 35); // on the picture
constexpr int kPictureAt = 10;            // where the window shows the picture

// A window that shows a picture kept between its paints (smaller than the
// window, so not its double buffer), as a list keeps its rows.
class PictureWnd : public CWnd
{
public:
    int paints = 0;
    CDC m_picDC;
    CBitmap m_pic;

    // On one colour, or on stripes of three, where no pixel is the ground of
    // more than half a row.
    void MakePicture(bool striped = false)
    {
        m_picDC.CreateCompatibleDC(nullptr);
        m_pic.CreateCompatibleBitmap(nullptr, 150, 40);
        m_picDC.SelectObject(&m_pic);
        m_picDC.FillSolidRect(0, 0, 150, 40, kGround);
        const COLORREF stripes[3] = {kGround, RGB(230, 230, 250), RGB(250, 240, 220)};
        for (int x = 0; striped && x < 150; ++x) m_picDC.FillSolidRect(x, 0, 1, 40, stripes[x % 3]);
        m_picDC.SetBkMode(TRANSPARENT);
        m_picDC.SetTextColor(RGB(0, 0, 0));
    }
    void OnPaint()
    {
        ++paints;
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, kGround);
        dc.BitBlt(kPictureAt, kPictureAt, 150, 40, &m_picDC, 0, 0, SRCCOPY);
    }
    // Painted again now, as the window system asks.
    void Repaint()
    {
        const int before = paints;
        Invalidate();
        UpdateWindow();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return paints > before; }));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PictureWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

// The boxes (on the window) of the window's texts that read `text`.
std::vector<QRect> Shown(PictureWnd& wnd, const QString& text)
{
    std::vector<QRect> out;
    for (const tagPlacedText& t : ShownPlacedTexts())
        if (t.widget == wnd.GetWidget() && t.strText == text) out.push_back(t.rect);
    return out;
}

} // namespace

class PlacedTextsOnGround : public ::testing::TestWithParam<bool>
{
};

TEST_P(PlacedTextsOnGround, APicturesTextShowsUntilItsPixelsAreWrittenOver)
{
    ArmPlacedTexts();
    PictureWnd wnd;
    wnd.MakePicture(GetParam());
    CRect box = kPriceBox;
    wnd.m_picDC.DrawText(CString(u"1.23456"), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ASSERT_TRUE(wnd.CreateWnd(nullptr, CRect(0, 0, 200, 100), u"picture"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return wnd.paints > 0; }));
    const QRect onWindow(kPriceBox.left + kPictureAt, kPriceBox.top + kPictureAt, kPriceBox.Width(),
                         kPriceBox.Height());
    EXPECT_EQ(Shown(wnd, QStringLiteral("1.23456")), std::vector<QRect>{onWindow}) << "the copy did not carry the text";

    // A one-pixel fill and a pen line across the text leave it readable.
    wnd.m_picDC.FillSolidRect(0, 20, 150, 1, RGB(200, 0, 0));
    wnd.m_picDC.MoveTo(0, 15);
    wnd.m_picDC.LineTo(150, 15);
    wnd.Repaint();
    EXPECT_EQ(Shown(wnd, QStringLiteral("1.23456")).size(), 1u) << "a line across the text hid it";

    // Its pixels written over one by one, with no fill the census sees.
    for (int y = kPriceBox.top; y < kPriceBox.bottom; ++y)
        for (int x = kPriceBox.left; x < kPriceBox.right; ++x) wnd.m_picDC.SetPixel(x, y, kGround);
    wnd.Repaint();
    EXPECT_TRUE(Shown(wnd, QStringLiteral("1.23456")).empty()) << "a text erased pixel by pixel still reported";

    // A fill over the whole of a text's box hides it.
    box = kPriceBox;
    wnd.m_picDC.DrawText(CString(u"6.789"), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    wnd.Repaint();
    EXPECT_EQ(Shown(wnd, QStringLiteral("6.789")).size(), 1u);
    wnd.m_picDC.FillSolidRect(&kPriceBox, RGB(0, 0, 128));
    wnd.Repaint();
    EXPECT_TRUE(Shown(wnd, QStringLiteral("6.789")).empty()) << "a text filled over still reported";

    // A paint that does not copy the picture leaves the window without it.
    wnd.m_picDC.DrawText(CString(u"6.789"), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EXPECT_TRUE(Shown(wnd, QStringLiteral("6.789")).empty()) << "a text reported before any copy showed it";
    wnd.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(PlainAndStriped, PlacedTextsOnGround, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Striped" : "Plain"; });
