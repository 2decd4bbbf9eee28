/*
 * Runs the chart's custom-period, reference-line and text-annotation dialogs, through a runner
 * that can stand in for DoModal. A caller sets a dialog's public members, passes it to
 * RunChartDialog and reads the members back after IDOK. OnInitDialog fills the controls and OnOK
 * reads them back before EndDialog. The custom-period dialog also writes the accepted number
 * straight into the configuration, while the other two leave their results in members. Font and
 * colour of a text annotation change as soon as the chooser is confirmed, before the dialog itself
 * is closed.
 */
#include "kline/ChartDialogs.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "marketdata/Dict.h"
#include "marketdata/KLineData.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/TradeStoreLink.h"
#include "shell/MessageBoxes.h"
#include "win/Messages.h"
#include "win/QtString.h"

#include <QFontDialog>

namespace {

// The gap between the edit (ending at x 90) and the button (starting at 166) is filled at run
// time: OnInitDialog creates the spin control and the unit combo box there. The OK button here
// ends up hidden and lends its rectangle to the drawn one.
const DialogTemplate kCustomPeriodTemplate = {IDD_CUSTOM_PERIOD,
                                              225,
                                              61,
                                              u"自定义分析周期",
                                              8,
                                              true,
                                              {{2045, u"STATIC", 9, 25, 45, 10, 4969, nullptr},
                                               {IDC_CUSTOM_NUMBER, u"EDIT", 56, 23, 34, 12, 0, u""},
                                               {IDOK, u"DEFBUTTON", 166, 23, 50, 14, 33976, nullptr}}};
RAVN5_DIALOG_TEMPLATE(kCustomPeriodTemplate);

// The eight edit ids must stay consecutive from IDC_REFERENCE_FIRST (33703 to 33710), because the
// dialog reaches them as first id plus index.
const DialogTemplate kReferenceTemplate = {IDD_REFERENCE_LINES,
                                           124,
                                           199,
                                           u"参考线",
                                           8,
                                           true,
                                           {{33703, u"EDIT", 34, 7, 83, 14, 0, u""},
                                            {33704, u"EDIT", 34, 26, 83, 14, 0, u""},
                                            {33705, u"EDIT", 34, 45, 83, 14, 0, u""},
                                            {33706, u"EDIT", 34, 64, 83, 14, 0, u""},
                                            {33707, u"EDIT", 34, 83, 83, 14, 0, u""},
                                            {33708, u"EDIT", 34, 102, 83, 14, 0, u""},
                                            {33709, u"EDIT", 34, 121, 83, 14, 0, u""},
                                            {33710, u"EDIT", 34, 140, 83, 14, 0, u""},
                                            {0xFFFF, u"STATIC", 7, 9, 20, 10, 0, u"1"},
                                            {0xFFFF, u"STATIC", 7, 28, 20, 10, 0, u"2"},
                                            {0xFFFF, u"STATIC", 7, 47, 20, 10, 0, u"3"},
                                            {0xFFFF, u"STATIC", 7, 66, 20, 10, 0, u"4"},
                                            {0xFFFF, u"STATIC", 7, 85, 20, 10, 0, u"5"},
                                            {0xFFFF, u"STATIC", 7, 104, 20, 10, 0, u"6"},
                                            {0xFFFF, u"STATIC", 7, 123, 20, 10, 0, u"7"},
                                            {0xFFFF, u"STATIC", 7, 142, 20, 10, 0, u"8"},
                                            {IDOK, u"DEFBUTTON", 7, 178, 50, 14, 4649, nullptr},
                                            {IDCANCEL, u"BUTTON", 67, 178, 50, 14, 2062, nullptr}}};
RAVN5_DIALOG_TEMPLATE(kReferenceTemplate);

const DialogTemplate kInputTextTemplate = {IDD_INPUT_TEXT,
                                           219,
                                           62,
                                           u"请输入文字",
                                           8,
                                           true,
                                           {{IDC_INPUT_TEXT, u"EDIT", 7, 15, 205, 16, 0, u""},
                                            {IDOK, u"DEFBUTTON", 94, 42, 50, 14, 4649, nullptr},
                                            {IDCANCEL, u"BUTTON", 162, 42, 50, 14, 2062, nullptr},
                                            {IDC_INPUT_FONT, u"BUTTON", 7, 42, 50, 14, 50277, nullptr}}};
RAVN5_DIALOG_TEMPLATE(kInputTextTemplate);

// The row number is also the index in the unit combo box, so the order matters. It is not the
// order of the configuration's slots: the KP_NHOUR row is 1 here but its multiple lies in slot 2,
// which is why OnOK goes through CustomMultipleOf.
constexpr tagCustomPeriodUnit kCustomUnits[3] = {
    {4970, 1, 60, 10, KP_NMIN}, {4696, 1, 4, 2, KP_NHOUR}, {4971, 1, 120, 5, KP_NDAY}};

// Given to the drawn OK button at creation and caught in CRenYiZhouqi::WindowProc; both places
// must use the same number.
constexpr UINT kPngOkMessage = 0x46F;

} // namespace

namespace {
ChartDialogRunner& ChartRunner()
{
    static ChartDialogRunner runner;
    return runner;
}
} // namespace

void SetChartDialogRunner(ChartDialogRunner runner) { ChartRunner() = std::move(runner); }

INT_PTR RunChartDialog(CDialog& dlg) { return ChartRunner() ? ChartRunner()(dlg) : dlg.DoModal(); }

// A bad index falls back to row 0; that includes the -1 a combo box reports when nothing is
// selected.
const tagCustomPeriodUnit& GetCustomPeriodUnit(int nUnit)
{
    return kCustomUnits[nUnit >= 0 && nUnit < 3 ? nUnit : 0];
}

int32_t* CustomMultipleOf(int nPeriod)
{
    CConfig* cfg = CConfig::GetInstance();
    switch (nPeriod) {
    case KP_NMIN: return &cfg->m_nCustomPeriod[0];
    case KP_NDAY: return &cfg->m_nCustomPeriod[1];
    case KP_NHOUR: return &cfg->m_nCustomPeriod[2];
    default: return nullptr;
    }
}

// ---- custom period ----

CRenYiZhouqi::CRenYiZhouqi(CWnd* pParent) : CDialog(IDD_CUSTOM_PERIOD, pParent)
{
    m_font.CreateFont(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, CHINESEBIG5_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      PROOF_QUALITY, FF_SWISS, u"宋体");
}

// Opens with the first unit and the number 10, whatever m_nNumber or the configuration held
// before. The literals 1, 60 and 10 repeat row 0 of kCustomUnits and must change with it, as
// SelectUnit is not called here.
BOOL CRenYiZhouqi::OnInitDialog()
{
    CDialog::OnInitDialog();
    CWnd* edit = GetDlgItem(IDC_CUSTOM_NUMBER);
    const CRect rcSpin = MapDialogUnits(CRect(90, 23, 100, 35));
    m_spin.Create(0, rcSpin, this, IDC_CUSTOM_SPIN);
    if (edit) m_spin.SetBuddy(edit);
    m_spin.SetRangeAndDelta(1, 60, 1);
    m_nNumber = 10;
    m_unit.Create(0, MapDialogUnits(CRect(103, 23, 160, 35)), this, IDC_CUSTOM_UNIT);
    m_unit.ResetContent();
    for (const tagCustomPeriodUnit& u : kCustomUnits) m_unit.AddString(LoadLangText(u.nTextId));
    m_unit.SetCurSel(0);

    // Created with an empty rectangle, which LayOkButton then sets. The id is shifted by 0x1000 so
    // that GetDlgItem(IDOK) still finds the template's button.
    m_btnOK.Create(LoadTextResText(23711).GetString(), CRect(), this, IDOK + 0x1000, int(kPngOkMessage));
    m_btnOK.UseDialogLook(CUserUsageHabit::GetInstance()->GetTheme() == 1 ? 640 : 645, &m_font);
    LayOkButton();
    SetWindowText(LoadLangText(4968).GetString());
    if (edit) {
        CString text;
        text.Format(u"%d", m_nNumber);
        edit->SetWindowText(text.GetString());
    }
    return TRUE;
}

// Puts the drawn button over the template's OK button, which is hidden but kept because its
// rectangle is the source of the position. Returns early when a WM_SIZE arrives before m_btnOK has
// a window.
void CRenYiZhouqi::LayOkButton()
{
    CWnd* tmpl = GetDlgItem(IDOK);
    if (!tmpl || !m_btnOK.GetSafeHwnd()) return;
    CRect rc;
    tmpl->GetWindowRect(&rc);
    POINT tl{rc.left, rc.top};
    ScreenToClient(&tl);
    tmpl->ShowWindow(SW_HIDE);
    m_btnOK.MoveWindow(tl.x, tl.y, rc.Width(), rc.Height());
}

// A typed number is replaced by the unit's preset, as it may not fit the new range: 45 under row 0
// becomes 2 under row 1, whose range is 1 to 4.
void CRenYiZhouqi::SelectUnit(int nUnit)
{
    if (nUnit < 0 || nUnit > 2) return;
    if (m_unit.GetCurSel() != nUnit) m_unit.SetCurSel(nUnit);
    const tagCustomPeriodUnit& u = kCustomUnits[nUnit];
    m_spin.SetRangeAndDelta(u.nMin, u.nMax, 1);
    m_nNumber = u.nPreset;
    if (CWnd* edit = GetDlgItem(IDC_CUSTOM_NUMBER)) {
        CString text;
        text.Format(u"%d", m_nNumber);
        edit->SetWindowText(text.GetString());
    }
}

// A refused number leaves the dialog open with configuration and members untouched.
void CRenYiZhouqi::OnOK()
{
    const tagCustomPeriodUnit& u = GetCustomPeriodUnit(m_unit.GetCurSel());
    CString text;
    if (CWnd* edit = GetDlgItem(IDC_CUSTOM_NUMBER)) edit->GetWindowText(text);
    text.Trim();
    // Nine digits at most keep the value within a 32-bit int (999999999). Signs, points and inner
    // blanks fail the digit test; leading zeros pass, so 007 is 7.
    bool digits = !text.IsEmpty() && text.GetLength() <= 9;
    for (int i = 0; digits && i < text.GetLength(); ++i) digits = text[i] >= u'0' && text[i] <= u'9';
    const int n = digits ? WToI(text) : 0;
    if (!digits || n < u.nMin || n > u.nMax) {
        CString msg;
        msg.Format(LoadLangText(78030).GetString(), u.nMin, u.nMax);
        if (m_onRangeError)
            m_onRangeError(msg);
        else
            ShowMessageBoxOwned(msg, MB_OK | MB_ICONEXCLAMATION, GetSafeHwnd());
        return;
    }
    m_nNumber = n;
    if (int32_t* multiple = CustomMultipleOf(u.nPeriod)) *multiple = n;
    m_nPeriod = u.nPeriod;
    EndDialog(IDOK);
}

LRESULT CRenYiZhouqi::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPngOkMessage) {
        OnOK();
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_CUSTOM_UNIT && HIWORD(wParam) == CBN_SELCHANGE) {
        SelectUnit(m_unit.GetCurSel());
        return 0;
    }
    const LRESULT r = CDialog::WindowProc(message, wParam, lParam);
    // After the base handling, so that a template button it has moved is read at its new place.
    if (message == WM_SIZE) LayOkButton();
    return r;
}

// ---- reference lines ----

bool ParseReferencePrice(const CString& raw, float& price)
{
    CString text = raw;
    text.Trim();
    if (text.IsEmpty()) return false;
    // A product may trade below zero, so one leading minus is part of a price.
    const bool negative = text[0] == u'-';
    if (negative) text = text.Mid(1);
    if (text.IsEmpty()) return false;
    bool digit = false;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        if (c != u'.' && (c < u'0' || c > u'9')) return false;
        digit = digit || c != u'.';
    }
    // "-" or "-." alone is no number.
    if (negative && !digit) return false;
    // The leading number: digits, then at most one point and its digits.
    double value = 0, scale = 0.1;
    bool point = false;
    // Example: 12.5.7 builds 1, 12, then 12 + 5 * 0.1 = 12.5, and the second point ends it. The
    // rest has still passed the character check above, so 12.5.x was refused before this loop.
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        if (c == u'.') {
            if (point) break;
            point = true;
            continue;
        }
        if (!point) {
            value = value * 10 + (c - u'0');
        } else {
            value += (c - u'0') * scale;
            scale /= 10;
        }
    }
    price = float(negative ? -value : value);
    return true;
}

CReferenceLineDlg::CReferenceLineDlg(CWnd* pParent) : CDialog(IDD_REFERENCE_LINES, pParent) {}

BOOL CReferenceLineDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    tagSymbolTradeInfo info;
    const int digits = GetTradeStoreLink()->GetSymbolTradeInfo(DWORD(m_nCodeId), info) ? info.nDigits : 3;
    for (int i = 0; i < kReferenceLineEdits && i < int(m_prices.size()); ++i) {
        CString text;
        FormatFloatPrice(text, digits, m_prices[size_t(i)], false);
        if (CWnd* edit = GetDlgItem(int(IDC_REFERENCE_FIRST) + i)) edit->SetWindowText(text.GetString());
    }
    SetWindowText(LoadLangText(6130).GetString());
    return TRUE;
}

// Rebuilds the list from the edits, so clearing an edit removes its line. Gaps close up: with just
// edits 1 and 3 filled, the list holds two prices, which fill edits 1 and 2 if it is passed in
// again.
void CReferenceLineDlg::OnOK()
{
    m_prices.clear();
    for (int i = 0; i < kReferenceLineEdits; ++i) {
        CString text;
        if (CWnd* edit = GetDlgItem(int(IDC_REFERENCE_FIRST) + i)) edit->GetWindowText(text);
        float price = 0;
        // Invalid entries are dropped without a message.
        if (ParseReferencePrice(text, price)) m_prices.push_back(price);
    }
    EndDialog(IDOK);
}

// ---- text annotation ----

CInputText::CInputText(CWnd* pParent) : CDialog(IDD_INPUT_TEXT, pParent) {}

BOOL CInputText::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (CWnd* edit = GetDlgItem(IDC_INPUT_TEXT)) edit->SetWindowText(m_strText.GetString());
    SetWindowText(LoadLangText(5009).GetString());
    return TRUE;
}

void CInputText::OnOK()
{
    if (CWnd* edit = GetDlgItem(IDC_INPUT_TEXT)) edit->GetWindowText(m_strText);
    EndDialog(IDOK);
}

void CInputText::ChooseFont()
{
    LOGFONTW font = m_font;
    COLORREF color = m_crText;
    bool chosen = false;
    if (m_chooseFont) {
        chosen = m_chooseFont(font, color);
    } else {
        QFont initial(ToQString(CString(font.lfFaceName)));
        // A height of 0 asks for the default size and is not a usable pixel size, so Qt's own
        // default stays. Either sign is accepted, and the magnitude is taken as the pixel size.
        if (font.lfHeight != 0) initial.setPixelSize(font.lfHeight < 0 ? -font.lfHeight : font.lfHeight);
        initial.setBold(font.lfWeight >= FW_BOLD);
        initial.setItalic(font.lfItalic != 0);
        initial.setUnderline(font.lfUnderline != 0);
        initial.setStrikeOut(font.lfStrikeOut != 0);
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, initial, GetWidget());
        if (ok) {
            chosen = true;
            const CString face = FromQString(f.family());
            // lfFaceName holds LF_FACESIZE (32) characters with its terminator, so a longer family
            // name is cut to 31.
            const int n = std::min(face.GetLength(), int(LF_FACESIZE) - 1);
            for (int i = 0; i < n; ++i) font.lfFaceName[i] = face[i];
            font.lfFaceName[n] = 0;
            // pixelSize is -1 for a font sized in points; the old height is then kept.
            if (f.pixelSize() > 0) font.lfHeight = -f.pixelSize();
            // Just two weights survive a confirmed choice: a weight of 600 opens as not bold and,
            // left so, comes back as 400.
            font.lfWeight = f.bold() ? FW_BOLD : FW_NORMAL;
            font.lfItalic = f.italic() ? 1 : 0;
            font.lfUnderline = f.underline() ? 1 : 0;
            font.lfStrikeOut = f.strikeOut() ? 1 : 0;
        }
    }
    if (!chosen) return;
    m_font = font;
    m_crText = color;
}

LRESULT CInputText::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_INPUT_FONT) {
        ChooseFont();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
