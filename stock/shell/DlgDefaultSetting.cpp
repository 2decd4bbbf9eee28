/*
 * Shows seven boxes in three radio groups and writes the chosen ones to CUserUsageHabit. A row's
 * position in kBoxes is also its box's index in m_box and m_rcControls, and the groups are cut by
 * that index. OnInitDialog builds the controls and checks one box per group, OnBox moves the check
 * within a group, and the dialog stores nothing until ApplySettings runs. One class serves as
 * embedded page and as frameless pop-up: m_bPopup decides, and must be set before the window is
 * initialised. The footer and the confirm button show in the pop-up alone.
 */
#include "shell/DlgDefaultSetting.h"

#include "core/Log.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/PublicDraw.h"
#include "core/UserUsageHabit.h"
#include "platform/TextRes.h"
#include "widgets/MemDCLy.h"

#include <QWidget>

namespace {
const DialogTemplate kDefaultSettingPageTemplate = {IDD_DEFAULT_SETTING_PAGE, 255, 147, u"", 9, false, {}};
const DialogTemplate kDefaultSettingFirstTemplate = {IDD_DEFAULT_SETTING_FIRST, 256, 147, u"", 9, false, {}};
RAVN5_DIALOG_TEMPLATE(kDefaultSettingPageTemplate);
RAVN5_DIALOG_TEMPLATE(kDefaultSettingFirstTemplate);

constexpr UINT IDS_DS_CONFIRM = 4649, IDS_DS_NOTE_HEAD = 60772, IDS_DS_NOTE_PAGE = 63511, IDS_DS_NOTE_TAIL = 60775;

// Places are client pixels. A box's notification carries nId in wParam, and OnBox finds the row by
// it, so ids must be unique in the table.
struct tagDefaultBox
{
    UINT nId;
    const char16_t* image;
    UINT nCaption; // text library, 0 none
    int x, y, cx, cy;
};
// The red-falls box stands to the left of the red-rises box.
const tagDefaultBox kBoxes[7] = {{IDC_DS_WHITE, u"white-skin-setting.png", 0, 22, 16, 169, 84},
                                 {IDC_DS_BLACK, u"black-skin-setting.png", 0, 212, 16, 169, 84},
                                 {IDC_DS_CHART1, u"chart1.png", 60757, 10, 132, 62, 62},
                                 {IDC_DS_CHART2, u"chart2.png", 60760, 72, 132, 62, 62},
                                 {IDC_DS_CHART4, u"chart4.png", 60763, 134, 132, 62, 62},
                                 {IDC_DS_RED_UP, u"redup.png", 60766, 322, 132, 62, 62},
                                 {IDC_DS_RED_DOWN, u"reddown.png", 60769, 260, 132, 62, 62}};

// The boxes' pictures are dark in either skin: their captions are light in
// both. A box without its picture draws on the lower band, whose contrasting
// colour (the footer's) its caption takes.
constexpr COLORREF kCaptionOnPicture = RGB(185, 196, 203);
COLORREF CaptionColour(const CDefaultSettingBox& box)
{
    return box.m_image.IsEmpty() ? CColorManager::GetInstance()->GetColor(170) : kCaptionOnPicture;
}

// The boxes of each radio group, by box index.
int GroupFirst(int i) { return i < 2 ? 0 : i < 5 ? 2 : 5; }
// One past the group's last box: index 3 gives the range 2 to 5, which covers boxes 2, 3 and 4.
int GroupEnd(int i) { return i < 2 ? 2 : i < 5 ? 5 : 7; }
} // namespace

// Qt hides a widget when its parent changes, so showing it again is left to the caller. A child
// without a parent widget cannot be embedded and takes the pop-up branch instead.
void SetDialogChildStyle(CDialog& dlg, bool bChild)
{
    QWidget* w = dlg.GetWidget();
    if (!w) return;
    // Read before the parent changes; only the size is put back afterwards, not the position.
    const QRect geometry = w->geometry();
    QWidget* parent = dlg.m_pParentWnd ? dlg.m_pParentWnd->GetWidget() : nullptr;
    if (bChild && parent) {
        w->setParent(parent, Qt::Widget);
    } else {
        w->setParent(parent ? parent->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    }
    w->resize(geometry.size());
}

int ShowFirstUseDefaultSetting(CWnd* pParent)
{
    if (!NeedFirstUseDefaultSetting()) return 0;
    CDlgDefaultSettingFirst dlg(pParent);
    // Has to come before DoModal: OnInitDialog reads it for the window style and for showing the
    // confirm button.
    dlg.m_bPopup = 1;
    WriteLog(1, u"first use: asking for the display defaults");
    return static_cast<int>(dlg.DoModal());
}

BEGIN_MESSAGE_MAP(CDefaultSettingBox, CPngCheckBox)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CDefaultSettingBox::OnPaint()
{
    if (!m_image.IsEmpty()) {
        CPngCheckBox::OnPaint();
        return;
    }
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, m_crBack);
    // Frame and caption share this colour when the box is checked; otherwise both use m_crText.
    const COLORREF frame = m_bChecked ? RGB(37, 154, 233) : m_crText;
    CRect edge = rc;
    edge.DeflateRect(4, 4);
    // The skin boxes show their skin's face.
    if (GetDlgCtrlID() == static_cast<int>(IDC_DS_WHITE) || GetDlgCtrlID() == static_cast<int>(IDC_DS_BLACK)) {
        CRect face = edge;
        face.DeflateRect(6, 6);
        mem.FillSolidRect(&face, GetDlgCtrlID() == static_cast<int>(IDC_DS_WHITE) ? RGB(242, 242, 242) : RGB(28, 28, 28));
    }
    // A checked box gets three frames, each one pixel further in; an unchecked box gets one.
    for (int i = 0; i < (m_bChecked ? 3 : 1); ++i, edge.DeflateRect(1, 1)) DrawSolidFrame(&mem, frame, edge);
    CString text;
    GetWindowText(text);
    if (text.IsEmpty()) return;
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(m_bChecked ? frame : m_crText);
    CFont* old = mem.SelectObject(TextFont());
    CRect r = rc;
    // A text offset inside the box puts the caption in a strip 23 pixels high: offset 37 in a box
    // 62 high gives rows 37 to 59. Any other offset leaves the caption centred in the whole box.
    if (m_nTextOffset >= 0 && m_nTextOffset < rc.Height()) r = CRect(1, m_nTextOffset, rc.right - 1, m_nTextOffset + 23);
    mem.DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    if (old) mem.SelectObject(old);
}

BEGIN_MESSAGE_MAP(CDlgDefaultSetting, CDialog)
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_DS_APPLY, ApplySettings)
ON_MESSAGE(WM_DS_BOX_FIRST + 0, OnBox)
ON_MESSAGE(WM_DS_BOX_FIRST + 1, OnBox)
ON_MESSAGE(WM_DS_BOX_FIRST + 2, OnBox)
ON_MESSAGE(WM_DS_BOX_FIRST + 3, OnBox)
ON_MESSAGE(WM_DS_BOX_FIRST + 4, OnBox)
ON_MESSAGE(WM_DS_BOX_FIRST + 5, OnBox)
ON_MESSAGE(WM_DS_BOX_FIRST + 6, OnBox)
ON_MESSAGE(WM_USER + 1, OnConfigChange)
ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
END_MESSAGE_MAP()

CDlgDefaultSetting::CDlgDefaultSetting(CWnd* pParent, UINT nTemplate) : CDialog(nTemplate, pParent)
{
    m_font.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
}

// The window goes here, while the boxes, the button and the font are still alive; members are
// destroyed only after this body.
CDlgDefaultSetting::~CDlgDefaultSetting() { DestroyWindow(); }

// The pointer leads into m_box, so it is valid only as long as the dialog object.
CDefaultSettingBox* CDlgDefaultSetting::Box(UINT nId)
{
    for (int i = 0; i < 7; ++i)
        if (kBoxes[i].nId == nId) return &m_box[i];
    return nullptr;
}

// Runs at start and again from OnConfigChange, because picture, ground and text colour all depend
// on the skin.
void CDlgDefaultSetting::LoadConfirmImage()
{
    const bool white = CUserUsageHabit::GetInstance()->GetTheme() != 0;
    m_btnConfirm.m_image.SetImage(GetImageFolder(0) + (white ? u"white/" : u"black/") + u"default-setting-ok.png", 3, 1,
                                  u"png");
    m_btnConfirm.SetWindowText(LoadLangText(IDS_DS_CONFIRM).GetString());
    CColorManager* cm = CColorManager::GetInstance();
    m_btnConfirm.m_crBack = cm->GetColor(170);
    // The button's picture is light in the white skin and dark in the black:
    // its text takes the footer's dark grey there and the skinned dialogs'
    // light text here.
    m_btnConfirm.m_crText = cm->GetColor(white ? 170 : 89);
}

BOOL CDlgDefaultSetting::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Comes before the window handle is handed to the observer list and before the boxes are
    // created.
    SetDialogChildStyle(*this, !m_bPopup);
    CConfig::GetInstance()->AddObserver(GetSafeHwnd());
    CColorManager* cm = CColorManager::GetInstance();
    CTextRes* texts = CTextRes::GetInstance();
    for (int i = 0; i < 7; ++i) {
        const tagDefaultBox& b = kBoxes[i];
        m_rcControls[i] = CRect(b.x, b.y, b.x + b.cx, b.y + b.cy);
        m_box[i].Create(u"", m_rcControls[i], this, b.nId, static_cast<int>(WM_DS_BOX_FIRST) + i);
        m_box[i].m_image.SetImage(GetImageFolder(0) + b.image, 2, 0, u"png");
        if (b.nCaption) {
            m_box[i].SetWindowText(texts->LoadStringW(b.nCaption, 1).GetString());
            m_box[i].m_nTextOffset = 37;
            m_box[i].m_pTextFont = &m_font;
        }
        m_box[i].m_crBack = cm->GetColor(i < 2 ? 168 : 169);
        // CaptionColour looks at whether the picture is loaded, so this has to follow SetImage.
        m_box[i].m_crText = CaptionColour(m_box[i]);
    }
    CRect rc;
    GetClientRect(&rc);
    m_rcControls[7] = CRect(rc.right - 104, rc.bottom - 32, rc.right - 14, rc.bottom - 6);
    m_btnConfirm.Create(u"", m_rcControls[7], this, IDC_DS_CONFIRM, static_cast<int>(WM_DS_APPLY));
    m_btnConfirm.m_pTextFont = &m_font;
    LoadConfirmImage();

    int theme = 0, chart = 0, colour = 0;
    GetDefaultModeSettings(theme, chart, colour);
    // A theme other than 0 checks the white box. The chart value must be 0, 1 or 2, as it is added
    // to the first chart index: 2 checks box 4, four charts. A colour mode other than 0 checks red
    // rises, box 5.
    m_box[theme ? 0 : 1].m_bChecked = 1;
    m_box[2 + chart].m_bChecked = 1;
    m_box[colour ? 5 : 6].m_bChecked = 1;

    m_btnConfirm.ShowWindow(m_bPopup ? SW_SHOW : SW_HIDE);
    GetWindowRect(&rc);
    // Fixes the outer size at 400 by 240 whatever the template gave, and keeps the top left
    // corner.
    MoveWindow(rc.left, rc.top, 400, 240);
    return TRUE;
}

// The seven boxes keep their table places at any size; only the confirm button follows the bottom
// right corner. The handle checks are there because a size message can come before the controls
// exist.
void CDlgDefaultSetting::OnSize(UINT, int cx, int cy)
{
    for (int i = 0; i < 7; ++i)
        if (m_box[i].GetSafeHwnd()) m_box[i].MoveWindow(m_rcControls[i]);
    // The same formula as in OnInitDialog; change both together. A client area of 400 by 240 puts
    // the button at 296 to 386 across and 208 to 234 down.
    m_rcControls[7] = CRect(cx - 104, cy - 32, cx - 14, cy - 6);
    if (m_btnConfirm.GetSafeHwnd()) m_btnConfirm.MoveWindow(m_rcControls[7]);
}

// Sets the whole group from the clicked index rather than toggling, so a click on the checked box
// leaves it checked. A click on box 3 clears 2 and 4 and leaves the other groups alone. Boxes
// already in the wanted state are not repainted.
LRESULT CDlgDefaultSetting::OnBox(WPARAM wParam, LPARAM)
{
    int index = -1;
    for (int i = 0; i < 7; ++i)
        if (kBoxes[i].nId == static_cast<UINT>(wParam)) index = i;
    if (index < 0) return 0;
    for (int i = GroupFirst(index); i < GroupEnd(index); ++i) {
        const int want = i == index ? 1 : 0;
        if (m_box[i].m_bChecked == want) continue;
        m_box[i].m_bChecked = want;
        m_box[i].Invalidate(FALSE);
    }
    return 0;
}

LRESULT CDlgDefaultSetting::ApplySettings(WPARAM, LPARAM)
{
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    const int theme = m_box[0].m_bChecked ? 1 : 0;
    habit->SetTheme(theme);
    // Starts from the stored mode, so it is written back unchanged if no chart box is checked.
    int layout = habit->GetChartMode();
    if (m_box[2].m_bChecked)
        layout = 0;
    else if (m_box[3].m_bChecked)
        layout = 1;
    else if (m_box[4].m_bChecked)
        layout = 2;
    habit->SetChartMode(layout);
    // Box 5 alone decides: with red falls checked it is clear and the mode becomes 0.
    habit->SetUpDownColorMode(m_box[5].m_bChecked ? 1 : 0);
    // The windows follow the owner's notices of what changed.
    EndDialog(IDOK);
    return 0;
}

LRESULT CDlgDefaultSetting::OnConfigChange(WPARAM, LPARAM)
{
    if (m_btnConfirm.GetSafeHwnd()) LoadConfirmImage();
    // Starts at 2 because the two skin boxes have no caption. A caption on a box without a picture
    // takes a palette colour, which changes with the skin.
    for (int i = 2; i < 7; ++i)
        if (m_box[i].GetSafeHwnd()) m_box[i].m_crText = CaptionColour(m_box[i]);
    Invalidate(FALSE);
    return 0;
}

// The pop-up has no title bar, so each point outside the controls' rectangles counts as caption
// and drags the window. The test needs client coordinates, as m_rcControls holds those, while the
// message brings screen ones.
LRESULT CDlgDefaultSetting::OnNcHitTest(WPARAM wParam, LPARAM lParam)
{
    if (!m_bPopup) return DefWindowProc(WM_NCHITTEST, wParam, lParam);
    CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    ScreenToClient(&pt);
    for (const CRect& rc : m_rcControls)
        if (rc.PtInRect(pt)) return HTCLIENT;
    return HTCAPTION;
}

// Measures with the font selected in dc, so the caller must select m_font first, as OnPaint does;
// otherwise the places do not fit the drawn text.
void CDlgDefaultSetting::LayoutNote(CDC& dc, const CRect& content, CString (&pieces)[3], CRect (&places)[3]) const
{
    CTextRes* texts = CTextRes::GetInstance();
    const UINT ids[3] = {IDS_DS_NOTE_HEAD, IDS_DS_NOTE_PAGE, IDS_DS_NOTE_TAIL};
    int widths[3] = {}, height = 0;
    for (int i = 0; i < 3; ++i) {
        pieces[i] = texts->LoadStringW(ids[i], 1);
        CRect measure(0, 0, 0, 0);
        dc.DrawText(pieces[i], &measure, DT_SINGLELINE | DT_CALCRECT);
        widths[i] = measure.Width();
        height = std::max(height, int(measure.Height()));
    }
    constexpr int kLeft = 10, kGap = 5;
    const int room = (m_btnConfirm.GetSafeHwnd() ? m_rcControls[7].left : content.right) - kGap - kLeft;
    // With the button's left edge at 296 the room is 296 - 5 - 10 = 281. Pieces of 100, 80 and 90
    // need 280 with their two gaps and stay on one line; 10 pixels more breaks the note in two.
    const bool oneLine = widths[0] + widths[1] + widths[2] + 2 * kGap <= room;
    // Two lines share the footer's 30 pixels, with a little leading each.
    const int line = std::min(15, height + 3);
    // Two lines are centred in the 30 pixels: a text height of 10 gives lines of 13 and 2 pixels
    // above them; a height of 12 or more gives lines of 15 and none.
    int x = kLeft, top = oneLine ? content.bottom - 23 : content.bottom - 31 + (30 - 2 * line) / 2;
    int bottom = oneLine ? content.bottom - 2 : top + line;
    for (int i = 0; i < 3; ++i) {
        // The break falls after the head: the page's name and the tail share the second line.
        if (!oneLine && i == 1) {
            x = kLeft;
            top = bottom;
            bottom = top + line;
        }
        places[i] = CRect(x, top, x + widths[i], bottom);
        x = places[i].right + kGap;
    }
}

void CDlgDefaultSetting::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    CColorManager* cm = CColorManager::GetInstance();
    CRect content = rc;
    if (m_bPopup) {
        mem.FillSolidRect(&rc, RGB(187, 198, 204));
        content.DeflateRect(2, 2);
    } else {
        // As a page, the lower band's colour is its ground: the edge around
        // the upper band and the line between the bands are painted too.
        mem.FillSolidRect(&rc, cm->GetColor(169));
    }
    // Ends before row 115 and the lower band starts at 116, so one row of the ground colour stays
    // visible as the dividing line. The footer is set off from the lower band in the same way.
    CRect upper(content.left + 1, content.top + 1, content.right - 1, 115);
    mem.FillSolidRect(&upper, cm->GetColor(168));
    CRect lower(content.left, 116, content.right, content.bottom - (m_bPopup ? 33 : 0));
    mem.FillSolidRect(&lower, cm->GetColor(169));
    if (!m_bPopup) return;
    CRect footer(content.left, content.bottom - 32, content.right, content.bottom - 1);
    mem.FillSolidRect(&footer, cm->GetColor(170));
    // The link to the page: a light blue on the white skin's dark footer, a
    // deep one on the black skin's light footer.
    const COLORREF link = cm->IsWhiteSkin() ? RGB(37, 154, 233) : RGB(0, 90, 170);
    const COLORREF colours[3] = {cm->GetColor(171), link, cm->GetColor(171)};
    CFont* old = mem.SelectObject(&m_font);
    mem.SetBkMode(TRANSPARENT);
    CString pieces[3];
    CRect places[3];
    LayoutNote(mem, content, pieces, places);
    for (int i = 0; i < 3; ++i) {
        mem.SetTextColor(colours[i]);
        mem.DrawText(pieces[i], &places[i], DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    }
    if (old) mem.SelectObject(old);
}
