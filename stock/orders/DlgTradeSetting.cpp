/*
 * Edits an account's trade preferences in a modal window and writes them to the settings store
 * only on OK. ReloadTradeSetting loads the store from its file, and SetModes and SetLots copy it
 * into the radios and the lots box. OnOkMsg reads the controls back, asks for the disclaimer where
 * a fast mode is being switched on, and then stores. The controls of both pages live on the one
 * dialog; ShowPage hides the half not in use and OnPaint draws the labels. The setters do nothing
 * until the radios have windows, so OnInitDialog creates the controls first.
 */
#include "orders/DlgTradeSetting.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/PublicDraw.h"
#include "orders/DlgTradeMZSM.h"
#include "orders/TradeDialogHolder.h"
#include "shell/MessageBoxes.h"
#include "tradesession/TradeSettings.h"
#include "widgets/MemDCLy.h"
#include "platform/TextRes.h"

#include <cstdlib>

// The first range runs from 4053 to 4056 and so takes the three trade mode radios and the fixed
// lots radio. The last-traded radio has an id far outside it and needs an entry of its own.
BEGIN_MESSAGE_MAP(CDlgTradeSetting, CDialog)
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_TS_TAB, OnTab)
ON_MESSAGE(WM_TS_OK, OnOkMsg)
ON_MESSAGE(WM_TS_CANCEL, OnCancelMsg)
ON_MESSAGE(WM_TS_DEFAULTS, OnDefaultsMsg)
ON_MESSAGE(WM_TS_PAGE1, OnPage1)
ON_MESSAGE(WM_TS_PAGE2, OnPage2)
ON_COMMAND_RANGE(IDC_TS_MODE0, IDC_TS_LOTS_FIXED, OnRadio)
ON_COMMAND_RANGE(IDC_TS_CLOSE0, IDC_TS_CLOSE1, OnRadio)
ON_COMMAND_RANGE(IDC_TS_LOTS_LAST, IDC_TS_LOTS_LAST, OnRadio)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()

namespace {

const DialogTemplate kTradeSettingTemplate{IDD_TRADE_SETTING, 306, 194, u"", 8, true, {}};
RAVN5_DIALOG_TEMPLATE(kTradeSettingTemplate);

CString TsText(UINT id) { return CTextRes::GetInstance()->LoadStringW(id); }

constexpr UINT kTsTextLotsNotPositive = 70004;
// The radios' mark: bitmap 84 of the shared drawing kit, its upper half
// unchecked and its lower half checked.
constexpr int kTsRadioMark = 84;

// The page's colours by skin: ground, titles, labels.
struct TsColours
{
    COLORREF back, title, label;
};
TsColours TsSkinColours()
{
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    return white ? TsColours{0xFFFFFF, 0x1E1E1E, 0x404040} : TsColours{0x2B2A2A, 0xE6E6E6, 0xD6D6D6};
}
// OnSize and OnPaint both offset the page by this height, so the controls and the painted texts
// move together.
constexpr int kTsTabHeight = 28;

} // namespace

CDlgTradeSetting::CDlgTradeSetting(CWnd* pParent) : CDialog(IDD_TRADE_SETTING, pParent) {}

BOOL CDlgTradeSetting::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_tabBar.m_nNotifyMsg = WM_TS_TAB;
    m_tabBar.Create(CRect(0, 0, 44, 30), this, IDC_TS_TABBAR);
    // The tab bar's colours from the colour scheme, as the other settings
    // windows take them (the bar's own defaults draw the chosen tab black).
    CColorManager* cm = CColorManager::GetInstance();
    m_tabBar.m_crBack = cm->GetColor(90);
    m_tabBar.m_crSelFill = cm->GetColor(91);
    m_tabBar.m_crText = cm->GetColor(148);
    m_tabBar.m_crSelText = cm->GetColor(151);
    m_tabBar.m_crOtherText = cm->GetColor(152);
    m_tabBar.m_crFrame = cm->GetColor(166);
    // The order of the tabs is the order of the pages: OnTab turns tab 0 into page 1.
    m_tabBar.AddTab(TsText(40861));
    m_tabBar.AddTab(TsText(40867));
    m_btnOK.Create(TsText(23711), CRect(), this, IDC_TS_OK, static_cast<int>(WM_TS_OK));
    m_btnCancel.Create(TsText(23714), CRect(), this, IDC_TS_CANCEL, static_cast<int>(WM_TS_CANCEL));
    m_btnDefaults.Create(TsText(70003), CRect(), this, IDC_TS_DEFAULTS, static_cast<int>(WM_TS_DEFAULTS));
    const UINT modeIds[3] = {IDC_TS_MODE0, IDC_TS_MODE1, IDC_TS_MODE2};
    for (int i = 0; i < 3; ++i) {
        StyleRadio(m_radioMode[i]);
        m_radioMode[i].Create(u"", CRect(), this, modeIds[i]);
    }
    StyleRadio(m_radioClose[0]);
    m_radioClose[0].Create(u"", CRect(), this, IDC_TS_CLOSE0);
    StyleRadio(m_radioClose[1]);
    m_radioClose[1].Create(u"", CRect(), this, IDC_TS_CLOSE1);
    StyleRadio(m_radioFixed);
    m_radioFixed.Create(u"", CRect(), this, IDC_TS_LOTS_FIXED);
    StyleRadio(m_radioLast);
    m_radioLast.Create(u"", CRect(), this, IDC_TS_LOTS_LAST);
    m_comboLots.Create(CBS_DROPDOWN, CRect(), this, IDC_TS_LOTS);
    // Filled before the first SetLots, which looks for its number in this list.
    FillLotChoices();
    // Sized only now because OnSize skips its layout while the OK button has no window.
    MoveWindow(0, 0, 800, 400, FALSE);
    SetModes(0, 0);
    SetLots(false, 1.0);
    m_nCurPage = 1;
    ReloadTradeSetting();
    ShowPage(m_nCurPage);
    SetWindowText(TsText(62110));
    return TRUE;
}

void CDlgTradeSetting::StyleRadio(CRadioEx& radio)
{
    // No text of its own: the page paints each radio's text beside it.
    const TsColours colours = TsSkinColours();
    radio.m_crBack = colours.back;
    radio.m_crText = colours.label;
    radio.m_pMark = CPublicDraw::GetInstance()->GetBitmap(nullptr, kTsRadioMark);
    radio.m_bChecked = 0;
}

void CDlgTradeSetting::CheckOnly(CRadioEx* group, int count, int index)
{
    // An index outside the group leaves it with nothing checked, so the callers pass only valid
    // ones.
    for (int i = 0; i < count; ++i) group[i].SetCheck(i == index ? TRUE : FALSE);
}

void CDlgTradeSetting::SetModes(int tradeMode, int closeMode)
{
    if (!m_radioMode[0].GetSafeHwnd()) return;
    CheckOnly(m_radioMode, 3, tradeMode == 1 || tradeMode == 2 ? tradeMode : 0);
    // Close mode 2 (set by the positions panel) is fast close as well, with
    // the double click on a price besides: it shows as fast close.
    CheckOnly(m_radioClose, 2, closeMode == 1 || closeMode == 2 ? 1 : 0);
}

int CDlgTradeSetting::GetTradeModeChoice() const
{
    if (m_radioMode[1].GetCheck()) return 1;
    if (m_radioMode[2].GetCheck()) return 2;
    return 0;
}

// Tells only 0 from 1: close mode 2 comes back as 1 here, and OnOkMsg puts the stored kind back.
int CDlgTradeSetting::GetCloseModeChoice() const { return m_radioClose[1].GetCheck() ? 1 : 0; }

void CDlgTradeSetting::SetLots(bool fixedOn, double lots)
{
    if (!m_radioLast.GetSafeHwnd()) return;
    m_radioLast.SetCheck(fixedOn ? FALSE : TRUE);
    m_radioFixed.SetCheck(fixedOn ? TRUE : FALSE);
    // With the last traded lots chosen the box keeps whatever text it has; GetLots does not read
    // it then.
    if (!fixedOn) return;
    m_comboLots.EnableWindow(TRUE);
    CString text;
    // The same format as in FillLotChoices, or the comparison would fail: 0.1 becomes "0.10" and
    // finds the second entry, while 3 becomes "3.00", finds none and goes in as free text.
    text.Format(u"%.2f", lots);
    for (int i = 0; i < m_comboLots.GetCount(); ++i) {
        CString item;
        m_comboLots.GetLBText(i, item);
        if (item == text) {
            m_comboLots.SetCurSel(i);
            m_comboLots.SetWindowText(item);
            return;
        }
    }
    // Dropping the selection clears the edit field, so the text has to be set after it.
    m_comboLots.SetCurSel(-1);
    m_comboLots.SetWindowText(text);
}

bool CDlgTradeSetting::GetLots(bool& fixedOn, double& lots)
{
    fixedOn = m_radioFixed.GetSafeHwnd() && m_radioFixed.GetCheck();
    lots = 1.0;
    if (!fixedOn) return true;
    CString text = m_comboLots.GetWindowTextString();
    text.Trim();
    if (text.IsEmpty()) {
        ShowMessageBoxOwned(TsText(46228), 0, nullptr);
        return false;
    }
    const std::string utf8 = text.ToUtf8();
    char* end = nullptr;
    // end shows how far the number reached: "abc" leaves it at the start and "1.5x" at the x, and
    // both are refused. Writing the test as !(v > 0) also catches a NaN, for which v <= 0 would be
    // false.
    const double v = std::strtod(utf8.c_str(), &end);
    // Fixed lots of 0 (or text that is no number) would propose orders no
    // product accepts.
    if (end == utf8.c_str() || *end != '\0' || !(v > 0) || v > 9999.0) {
        ShowMessageBoxOwned(TsText(kTsTextLotsNotPositive), 0, nullptr);
        return false;
    }
    lots = v;
    return true;
}

void CDlgTradeSetting::FillLotChoices()
{
    if (!m_comboLots.GetSafeHwnd()) return;
    m_comboLots.ResetContent();
    static const double kChoices[] = {0.01, 0.1, 0.5, 1.0, 2.0, 5.0, 10.0};
    for (double c : kChoices) {
        CString t;
        t.Format(u"%.2f", c);
        m_comboLots.AddString(t);
    }
    // Index 2 is "0.50", a starting choice until SetLots puts a fixed number in.
    m_comboLots.SetCurSel(2);
}

void CDlgTradeSetting::ShowPage(int page)
{
    if (!m_radioLast.GetSafeHwnd()) return;
    m_nCurPage = page == 2 ? 2 : 1;
    const int show1 = m_nCurPage == 1 ? SW_SHOW : SW_HIDE;
    const int show2 = m_nCurPage == 2 ? SW_SHOW : SW_HIDE;
    for (auto& r : m_radioMode) r.ShowWindow(show1);
    for (auto& r : m_radioClose) r.ShowWindow(show1);
    m_radioFixed.ShowWindow(show2);
    m_radioLast.ShowWindow(show2);
    m_comboLots.ShowWindow(show2);
    if (m_tabBar.GetSafeHwnd() && m_tabBar.GetCurSel() != m_nCurPage - 1) m_tabBar.SetCurSel(m_nCurPage - 1);
    // The labels are painted by the dialog, so hiding the radios alone would leave the old page's
    // texts on screen.
    Invalidate(TRUE);
}

void CDlgTradeSetting::ReloadTradeSetting()
{
    CTradeSettings* ts = CTradeSettings::GetInstance();
    ts->Load();
    SetModes(ts->GetTradeMode(), ts->GetCloseMode());
    SetLots(ts->IsFixedLots(), ts->GetFixedLots());
}

void ReloadTradeSettingAtReset()
{
    // The window runs modally, so none is open at a reset: only the owner
    // of the settings takes the file.
    CTradeSettings::GetInstance()->Load();
}

void RunTradeSettingDialog()
{
    CDlgTradeSetting dlg(TradeDialogOwner());
    dlg.DoModal();
}

LRESULT CDlgTradeSetting::OnOkMsg(WPARAM, LPARAM)
{
    bool fixedOn = false;
    double lots = 1.0;
    // Every refusal comes before the first write, so a return here or at the disclaimer leaves the
    // window open and the store as it was.
    if (!GetLots(fixedOn, lots)) return 0;
    CTradeSettings* ts = CTradeSettings::GetInstance();
    const int mode = GetTradeModeChoice();
    int close = GetCloseModeChoice();
    // Fast close left on keeps its kind (the positions panel's double click
    // on a price among them); only switching it on asks.
    const bool fastCloseBefore = ts->GetCloseMode() != 0;
    // A stored close mode of 2 shows as fast close and is read back as 1; without this line a
    // plain OK would turn it into 1.
    if (close == 1 && fastCloseBefore) close = ts->GetCloseMode();
    // Going from one fast trade mode to the other, 1 to 2 say, asks again; leaving the mode as it
    // was does not.
    const bool fastMode = (mode == 1 || mode == 2) && mode != ts->GetTradeMode();
    const bool fastClose = close != 0 && !fastCloseBefore;
    if ((fastMode || fastClose) && !AgreeToTradeDisclaimer(true)) return 0;
    ts->SetFixedLots(fixedOn, lots);
    ts->SetCloseMode(close);
    ts->SetTradeMode(mode);
    FillLotChoices();
    SetLots(ts->IsFixedLots(), ts->GetFixedLots());
    EndDialog(IDOK);
    return 0;
}

void CDlgTradeSetting::OnCancel()
{
    CTradeSettings* ts = CTradeSettings::GetInstance();
    // The controls go back to the stored values; nothing was written while editing, so the store
    // needs no undoing.
    SetModes(ts->GetTradeMode(), ts->GetCloseMode());
    SetLots(ts->IsFixedLots(), ts->GetFixedLots());
    EndDialog(IDCANCEL);
}

LRESULT CDlgTradeSetting::OnCancelMsg(WPARAM, LPARAM)
{
    OnCancel();
    return 0;
}

LRESULT CDlgTradeSetting::OnDefaultsMsg(WPARAM, LPARAM)
{
    // Only the visible page goes back to its defaults, and only in its controls: the store waits
    // for OK.
    if (m_nCurPage == 1)
        SetModes(0, 0);
    else
        SetLots(false, 1.0);
    return 0;
}

LRESULT CDlgTradeSetting::OnTab(WPARAM w, LPARAM)
{
    ShowPage(static_cast<int>(w) + 1);
    return 0;
}

LRESULT CDlgTradeSetting::OnPage1(WPARAM, LPARAM)
{
    ShowPage(1);
    return 0;
}

LRESULT CDlgTradeSetting::OnPage2(WPARAM, LPARAM)
{
    ShowPage(2);
    return 0;
}

void CDlgTradeSetting::OnRadio(UINT id)
{
    switch (id) {
    case IDC_TS_MODE0:
    case IDC_TS_MODE1:
    // The index is the distance between the ids, 4055 - 4053 = 2, so the ids of this group must
    // stay consecutive and in order.
    case IDC_TS_MODE2: CheckOnly(m_radioMode, 3, static_cast<int>(id - IDC_TS_MODE0)); break;
    case IDC_TS_CLOSE0:
    case IDC_TS_CLOSE1: CheckOnly(m_radioClose, 2, static_cast<int>(id - IDC_TS_CLOSE0)); break;
    case IDC_TS_LOTS_FIXED:
    case IDC_TS_LOTS_LAST:
        m_radioFixed.SetCheck(id == IDC_TS_LOTS_FIXED ? TRUE : FALSE);
        m_radioLast.SetCheck(id == IDC_TS_LOTS_LAST ? TRUE : FALSE);
        break;
    default: break;
    }
}

void CDlgTradeSetting::OnSize(UINT, int cx, int cy)
{
    if (!m_btnOK.GetSafeHwnd()) return;
    m_tabBar.MoveWindow(0, 0, cx, kTsTabHeight);
    m_btnDefaults.MoveWindow(cx - 105, cy - 78, 90, 28);
    const int x = cx / 3 - 40;
    m_btnOK.MoveWindow(x, cy - 38, 90, 28);
    m_btnCancel.MoveWindow(x + 170, cy - 38, 90, 28);
    const int top = kTsTabHeight;
    const int modeY[3] = {42, 69, 96};
    for (int i = 0; i < 3; ++i) m_radioMode[i].MoveWindow(43, top + modeY[i], 32, 20);
    m_radioClose[0].MoveWindow(43, top + 180, 32, 20);
    m_radioClose[1].MoveWindow(43, top + 210, 32, 20);
    m_radioLast.MoveWindow(48, top + 46, 32, 20);
    m_radioFixed.MoveWindow(48, top + 81, 32, 20);
    // The fixed radio ends at 48 + 32 = 80 and its label starts 4 further on, which leaves 51 for
    // the text before the box at 135.
    m_comboLots.MoveWindow(135, top + 78, 70, 22);
}

void CDlgTradeSetting::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    const TsColours colours = TsSkinColours();
    const COLORREF title = colours.title;
    const COLORREF label = colours.label;
    mem.FillSolidRect(&rc, colours.back);
    mem.SetBkMode(TRANSPARENT);
    const int top = kTsTabHeight;
    // Places a text by its control's actual window, so the labels follow whatever OnSize sets. The
    // window's screen corners are turned into client ones first; a radio from 43 to 75 gets its
    // label at 79.
    auto beside = [&](const CWnd& w, const CString& text) {
        CRect r;
        w.GetWindowRect(&r);
        CPoint tl(r.left, r.top), br(r.right, r.bottom);
        ScreenToClient(&tl);
        ScreenToClient(&br);
        r = CRect(tl.x, tl.y, br.x, br.y);
        CRect t(r.right + 4, r.top, r.right + 704, r.bottom);
        mem.DrawText(text, &t, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    };
    if (m_nCurPage == 1) {
        mem.SetTextColor(title);
        mem.TextOut(7, top + 12, TsText(46120));
        mem.TextOut(9, top + 145, TsText(46123));
        mem.SetTextColor(label);
        const UINT modeTexts[3] = {46126, 46129, 46132};
        for (int i = 0; i < 3; ++i) beside(m_radioMode[i], TsText(modeTexts[i]));
        beside(m_radioClose[0], TsText(46135));
        beside(m_radioClose[1], TsText(46138));
    } else {
        mem.SetTextColor(title);
        mem.TextOut(6, top + 12, TsText(40071) + TsText(40867) + u"：");
        beside(m_radioFixed, CString(u"固定") + TsText(40621) + u"：");
        beside(m_radioLast, CString(u"上次交易的") + TsText(40621));
    }
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, white ? 0xD0D0D0 : 0x4A4A4A);
    CPen* old = mem.SelectObject(&pen);
    // This comes to 88 above the bottom, 10 above the defaults button, which OnSize puts at 78.
    const int lineY = rc.bottom - 108 + top - 8;
    mem.MoveTo(12, lineY);
    mem.LineTo(rc.right - 12, lineY);
    // The pen must not be selected any more when it is destroyed at the end of the method.
    mem.SelectObject(old);
}

void OpenTradePreferences(CWnd* pParent)
{
    CDlgTradeSetting dlg(pParent);
    dlg.DoModal();
}
