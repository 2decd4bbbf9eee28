/*
 * Runs a modal message box whose look follows the bits of m_nStyle: 0x30 picks the image, 0x05
 * decides between one and two buttons. The constructor loads images and texts, and OnInitDialog
 * creates the buttons, splits and measures m_strText and sizes the window, so text and style must
 * be set before the dialog is shown. A posted WM_SIZE then lets OnSize place and label the
 * buttons. OnPaint draws the ground and frame and leaves the lines and image to DrawContent, which
 * uses the m_lines that MeasureText filled.
 */
#include "widgets/DlgMessage.h"

#include "core/ColorManager.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "widgets/MemDCLy.h"
#include "win/GdiplusImage.h"

#include <QWidget>

#include <algorithm>

namespace {

// A pop-up with caption, system menu and modal frame, 186 x 93 dialog units, no controls.
const DialogTemplate kMessageTemplate{IDD_DLG_MESSAGE, 186, 93, u"", 8, true, {}};
RAVN5_DIALOG_TEMPLATE(kMessageTemplate);

constexpr int kButtonWidth = 73;
constexpr int kButtonHeight = 22;

// The caller owns the returned image; the constructor puts it straight into a unique_ptr. Null
// when the resource cannot be loaded, and DrawContent then draws the text without an image.
Gdiplus::Image* LoadPng(UINT id)
{
    Gdiplus::Image* img = nullptr;
    if (!LoadPngResource(id, &img)) return nullptr;
    return img;
}

} // namespace

// WM_ERASEBKGND is answered with 1 and nothing is drawn, because OnPaint fills the whole client
// area itself; a separate erase would only flicker.
BEGIN_MESSAGE_MAP(CDlgMessage, CDialog)
ON_MESSAGE(WM_CREATE, OnCreate)
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_SYSCOMMAND, OnSysCommand)
ON_MESSAGE(WM_MSGBOX_FIRST, OnFirstButton)
ON_MESSAGE(WM_MSGBOX_SECOND, OnSecondButton){WM_ERASEBKGND, 0, 0,
                                             [](CCmdTarget*, WPARAM, LPARAM) -> LRESULT { return 1; }},
    END_MESSAGE_MAP()

        CDlgMessage::CDlgMessage(CWnd* pParent, LPCTSTR firstText, LPCTSTR secondText)
    : CDialog(IDD_DLG_MESSAGE, pParent)
{
    m_pErrorImage.reset(LoadPng(501));
    m_pQuestionImage.reset(LoadPng(502));
    m_pWarningImage.reset(LoadPng(499));
    m_strTitle = LoadLangText(IDS_MSGBOX_TITLE);
    m_font.CreateFont(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, CHINESEBIG5_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      PROOF_QUALITY, FF_SWISS, u"宋体");
    m_strFirst = LoadLangText(IDS_MSGBOX_OK);
    m_strSecond = LoadLangText(IDS_MSGBOX_CANCEL);
    // Custom texts count only as a pair. The flag keeps OnSize from replacing them with Yes and No
    // when the style has bit 0x04.
    if (firstText && secondText) {
        m_strFirst = firstText;
        m_strSecond = secondText;
        m_bCustomTexts = 1;
    }
}

CDlgMessage::~CDlgMessage() = default;

COLORREF CDlgMessage::BackColor() const { return CColorManager::GetInstance()->GetColor(48); }
COLORREF CDlgMessage::TextColor() const { return CColorManager::GetInstance()->GetColor(89); }

UINT CDlgMessage::ImageResourceId() const
{
    switch (m_nStyle & 0x30) {
    case 0x10: return 501;
    case 0x20: return 502;
    case 0x30: return 499;
    default: return 0;
    }
}

Gdiplus::Image* CDlgMessage::CurrentImage() const
{
    switch (ImageResourceId()) {
    case 501: return m_pErrorImage.get();
    case 502: return m_pQuestionImage.get();
    case 499: return m_pWarningImage.get();
    default: return nullptr;
    }
}

LRESULT CDlgMessage::OnCreate(WPARAM, LPARAM)
{
    // A provisional size; OnInitDialog sets the real one once the text has been measured.
    if (QWidget* w = GetWidget()) w->resize(400, m_nHeight);
    return 0;
}

BOOL CDlgMessage::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_btnFirst.Create(LoadLangText(IDS_MSGBOX_OK), CRect(), this, 1, static_cast<int>(WM_MSGBOX_FIRST));
    m_btnSecond.Create(LoadLangText(IDS_MSGBOX_CANCEL), CRect(), this, 2011, static_cast<int>(WM_MSGBOX_SECOND));
    const UINT skin = CUserUsageHabit::GetInstance()->GetTheme() == 1 ? 640 : 645;
    // The buttons point at the box's own font but take copies of the colours, so a skin change
    // while the box is open reaches the ground in OnPaint and not the buttons.
    for (CPngButtonEx* b : {&m_btnFirst, &m_btnSecond}) {
        b->m_image.SetImage(GetPngResourcePath(skin), 3, 1, u"png");
        b->m_pTextFont = &m_font;
        b->m_crBack = BackColor();
        b->m_crText = TextColor();
        b->m_crTextDisabled = TextColor();
    }
    if (!m_strFirst.IsEmpty()) {
        m_btnFirst.SetWindowText(m_strFirst);
        m_btnFirst.Invalidate(FALSE);
        m_btnFirst.Invalidate(TRUE);
    }
    if (!m_strSecond.IsEmpty()) {
        m_btnSecond.SetWindowText(m_strSecond);
        m_btnSecond.Invalidate(FALSE);
        m_btnSecond.Invalidate(TRUE);
    }
    MeasureText();
    if (QWidget* w = GetWidget()) w->resize(m_nWidth, m_nHeight);
    SetWindowText(m_strTitle);
    // The layout must run once more now that both buttons exist, since OnSize returns early
    // without them. The zero size does no harm: OnSize ignores its arguments and asks for the
    // client rectangle.
    PostMessage(WM_SIZE, SIZE_RESTORED, 0);
    return TRUE;
}

// Splits the text into m_lines and derives the window size from them. A single line widens the box
// to its extent plus 30 if that exceeds m_nWidth; the width never shrinks here.
void CDlgMessage::MeasureText()
{
    m_lines.clear();
    if (m_strText.Find(u'\n') < 0) {
        m_lines.push_back(m_strText);
        CClientDC dc(this);
        const int w = dc.GetTextExtent(m_strText).cx;
        if (w + 30 > m_nWidth) m_nWidth = w + 30;
    } else {
        int start = 0;
        const int n = m_strText.GetLength();
        // The loop runs one step past the end so that the last line is closed like the others.
        // Empty lines are dropped: "a\n\nb" gives two lines.
        for (int i = 0; i <= n; ++i) {
            if (i < n && m_strText.GetAt(i) != u'\n') continue;
            if (i > start) m_lines.push_back(m_strText.Mid(start, i - start));
            start = i + 1;
        }
    }
    const int count = static_cast<int>(m_lines.size());
    // One line beside an image gets a fixed 140; otherwise three lines give 20 * 3 + 100 = 160.
    m_nHeight = count == 1 && HasImage() ? 140 : 20 * count + 100;
    if (m_hWnd && GetWidget()) GetWidget()->resize(m_nWidth, m_nHeight);
}

void CDlgMessage::OnSize(UINT, int, int)
{
    if (!m_btnFirst.GetSafeHwnd() || !m_btnSecond.GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    const int half = rc.Width() / 2;
    const int top = rc.Height() - 32;
    // Neither the Cancel bit (0x01) nor the Yes/No bit (0x04) is set: one centred button.
    if ((m_nStyle & 0x05) == 0) {
        m_btnSecond.ShowWindow(SW_HIDE);
        m_btnFirst.MoveWindow(half - 37, top, kButtonWidth, kButtonHeight, TRUE);
        return;
    }
    m_btnSecond.ShowWindow(SW_SHOW);
    if (m_nStyle & 0x04) {
        m_btnFirst.SetWindowText(m_bCustomTexts ? m_strFirst : LoadLangText(IDS_MSGBOX_YES));
        m_btnSecond.SetWindowText(m_bCustomTexts ? m_strSecond : LoadLangText(IDS_MSGBOX_NO));
        m_btnFirst.Invalidate(FALSE);
        m_btnSecond.Invalidate(FALSE);
    }
    // The pair is centred with a gap of 10: at a client width of 400 the first button spans 122 to
    // 195 and the second 205 to 278.
    m_btnFirst.MoveWindow(half - 78, top, kButtonWidth, kButtonHeight, TRUE);
    m_btnSecond.MoveWindow(half + 5, top, kButtonWidth, kButtonHeight, TRUE);
}

void CDlgMessage::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, BackColor());
    // A frame line of the skinned dialogs' border colour: the box stands
    // apart from a window of the same ground behind it.
    const COLORREF frame = CColorManager::GetInstance()->GetColor(166);
    mem.FillSolidRect(rc.left, rc.top, rc.Width(), 1, frame);
    mem.FillSolidRect(rc.left, rc.bottom - 1, rc.Width(), 1, frame);
    mem.FillSolidRect(rc.left, rc.top, 1, rc.Height(), frame);
    mem.FillSolidRect(rc.right - 1, rc.top, 1, rc.Height(), frame);
    CRect content = rc;
    // The top 30 pixels stay free; DrawContent takes its positions from the rectangle passed here.
    content.top += 30;
    DrawContent(&mem, content);
}

int CDlgMessage::GetMaxLineWidth(CDC* dc) const
{
    int w = 0;
    for (const CString& line : m_lines) w = std::max(w, static_cast<int>(dc->GetTextExtent(line).cx));
    return w;
}

void CDlgMessage::DrawContent(CDC* dc, const CRect& rect)
{
    CFont* old = dc->SelectObject(&m_font);
    dc->SetTextColor(TextColor());
    dc->SetBkMode(TRANSPARENT);
    const int w = GetMaxLineWidth(dc);
    // The lines are centred as a block by the widest one and share a left edge. In a width of 400
    // a widest line of 80 starts at 160, and an image 32 wide goes to 126, 2 pixels before the
    // text.
    const int textLeft = rect.left + (rect.Width() - w) / 2;
    Gdiplus::Image* img = HasImage() ? CurrentImage() : nullptr;
    if (img) DrawImageAt(dc, img, textLeft - static_cast<int>(img->GetWidth()) - 2, rect.top);
    const int count = static_cast<int>(m_lines.size());
    // A text made only of line breaks leaves no lines, and the division below would then be by
    // zero.
    if (count > 0) {
        const int slot = rect.Height() / count;
        if (count == 1 && HasImage()) {
            CRect r(textLeft, rect.top + 8, rect.right, rect.top + 8 + slot);
            dc->DrawText(m_lines[0], &r, DT_VCENTER);
        } else {
            for (int i = 0; i < count; ++i) {
                CRect r(textLeft, rect.top + 20 * i, rect.right, rect.top + 20 * i + slot);
                dc->DrawText(m_lines[static_cast<size_t>(i)], &r, DT_VCENTER);
            }
        }
    }
    if (old) dc->SelectObject(old);
}

LRESULT CDlgMessage::OnSysCommand(WPARAM wParam, LPARAM lParam)
{
    // Windows uses the low four bits of the command itself, so they are masked off before
    // comparing. The separate result lets a caller tell closing from the second button.
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        EndDialog(kMessageBoxClosed);
        return 0;
    }
    return CDialog::DefWindowProc(WM_SYSCOMMAND, wParam, lParam);
}

LRESULT CDlgMessage::OnFirstButton(WPARAM, LPARAM)
{
    OnOK();
    return 1;
}

LRESULT CDlgMessage::OnSecondButton(WPARAM, LPARAM)
{
    OnCancel();
    return 1;
}
