/*
 * Runs two dialogs: one ticks usable periods, the other edits up to eight parameters of a formula.
 * The period dialog works on its own array of flags, filled and read through SetPeriods and
 * GetPeriods. The parameter dialog looks its formula up by name and writes into that shared
 * record: the defaults, the value of one period slot, or the values of all slots. Its check box
 * and arrows send private messages to the dialog window, where WindowProc hands them on.
 * LoadValues has to run before Layout, which places the buttons by the number of rows found. OK
 * stores nothing until every row has passed its check, then reports the change through CConfig.
 */
#include "formuladlg/FormulaParamDlg.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "formula/FormulaRecord.h"
#include "marketdata/Data.h"
#include "shell/MessageBoxes.h"
#include "widgets/MemDCLy.h"
#include "formuladlg/FormulaDlgLook.h"
#include "win/QtString.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// The position in this list is the period's index throughout the dialog: the texts, the text ids,
// m_boxes and m_nCheck follow the same order, so an entry can only be moved in all of them
// together.
const UINT kUsablePeriodIds[kUsablePeriodCount] = {1031, 892,  1087, 895,  893, 887, 884,
                                                   871,  1115, 873,  1136, 881, 862, 1137};
// Label, edit and spin ids run in parallel: entry i of each belongs to parameter row i.
const UINT kParamLabelIds[8] = {1133, 1134, 979, 970, 860, 1135, 946, 943};
const UINT kParamEditIds[8] = {995, 989, 987, 982, 1015, 976, 972, 953};
const UINT kParamSpinIds[8] = {1079, 1080, 965, 967, 898, 897, 955, 950};

using formuladlg::ChildRect;
using formuladlg::SkinTextStyle;

namespace {

// Private messages handled in CKlineDlgChangeIndexParam::WindowProc; each needs a value of its
// own, or two controls would trigger the same action.
constexpr UINT WM_PARAM_OK = 0x46F;
constexpr UINT WM_PARAM_CANCEL = 0x470;
constexpr UINT WM_PARAM_DEFAULTS = 0x471;
constexpr UINT WM_PARAM_ALL_PERIODS = 0x472;
constexpr UINT WM_PARAM_SPIN = WM_USER + 0x310; // wParam row, lParam +1 or -1

// Fallback captions, used where the language text of the same index comes back empty.
const char16_t* const kPeriodTexts[kUsablePeriodCount] = {u"闪电图",   u"分时图",  u"1分钟线", u"5分钟线", u"15分钟线",
                                                          u"30分钟线", u"1小时线", u"2小时线", u"4小时线", u"日线",
                                                          u"周线",     u"月线",    u"任意分",  u"任意天"};
// The language texts of the period check boxes.
const UINT kPeriodTextIds[kUsablePeriodCount] = {49010, 49011, 49012, 49013, 49014, 49015, 49016,
                                                 49017, 49018, 49019, 49020, 49021, 49022, 49023};

const DialogTemplate kUsablePeriodsTemplate = {
    IDD_USABLE_PERIODS,
    170,
    136,
    u"可用周期",
    8,
    true,
    {{IDOK, u"DEFBUTTON", 30, 114, 50, 14, 4649, nullptr}, {IDCANCEL, u"BUTTON", 90, 114, 50, 14, 2062, nullptr}}};
RAVN5_DIALOG_TEMPLATE(kUsablePeriodsTemplate);

DialogTemplate MakeParamTemplate()
{
    // Rows are 15 dialog units apart, so the last one starts at 8 + 15 * 7 = 113 and its edit ends
    // at 125, just above the buttons at 130. The buttons give OnInitDialog the rectangles for the
    // skinned ones; Layout sets the final places.
    DialogTemplate t{IDD_INDICATOR_PARAMS, 176, 170, u"修改指标参数", 8, true, {}};
    for (int i = 0; i < 8; ++i) {
        const int y = 8 + 15 * i;
        t.items.push_back({kParamLabelIds[i], u"STATIC", 8, y + 2, 76, 10, 0, u""});
        t.items.push_back({kParamEditIds[i], u"EDIT", 88, y, 60, 12, 0, u""});
    }
    t.items.push_back({IDOK, u"BUTTON", 8, 130, 50, 14, 0, u"OK"});
    t.items.push_back({IDC_PARAM_DEFAULTS, u"BUTTON", 62, 130, 52, 14, 0, u"Defaults"});
    t.items.push_back({IDCANCEL, u"BUTTON", 118, 130, 50, 14, 0, u"Cancel"});
    return t;
}
const DialogTemplate kParamTemplate = MakeParamTemplate();
RAVN5_DIALOG_TEMPLATE(kParamTemplate);

// "%f" with trailing zeros and then a trailing point cut off.
CString FormatParamValue(float v)
{
    CString s;
    s.Format(u"%f", static_cast<double>(v));
    // Zeros go first and the point second: 12 gives "12.000000", then "12.", then "12", while 0.5
    // keeps "0.5". The test for a point matters because trimming zeros from a plain "10" would
    // leave "1".
    if (s.Find(u'.') >= 0) {
        s.TrimRight(u'0');
        s.TrimRight(u'.');
    }
    return s;
}

} // namespace

// ---- the usable-period dialog ------------------------------------------------------------

CKlineDlgCanUsedPeriod::CKlineDlgCanUsedPeriod(CWnd* pParent) : CDialog(IDD_USABLE_PERIODS, pParent) {}

// The window is destroyed here, while the members that its child controls use still exist.
CKlineDlgCanUsedPeriod::~CKlineDlgCanUsedPeriod() { DestroyWindow(); }

void CKlineDlgCanUsedPeriod::SetPeriods(const BYTE* periods)
{
    // The caller's array must hold kUsablePeriodCount bytes; GetPeriods writes the same number
    // back.
    for (int i = 0; i < kUsablePeriodCount; ++i) m_nCheck[i] = periods[i];
}

void CKlineDlgCanUsedPeriod::GetPeriods(BYTE* periods) const
{
    for (int i = 0; i < kUsablePeriodCount; ++i) periods[i] = static_cast<BYTE>(m_nCheck[i]);
}

void CKlineDlgCanUsedPeriod::DoDataExchange(CDataExchange* pDX)
{
    for (int i = 0; i < kUsablePeriodCount; ++i) {
        // A box without its widget is skipped, so an exchange that runs before the boxes are made
        // leaves m_nCheck alone.
        auto* box = qobject_cast<QCheckBox*>(m_boxes[i].GetWidget());
        if (!box) continue;
        if (pDX->m_bSaveAndValidate)
            m_nCheck[i] = box->isChecked() ? 1 : 0;
        else
            box->setChecked(m_nCheck[i] != 0);
    }
}

BOOL CKlineDlgCanUsedPeriod::OnInitDialog()
{
    // Two columns of seven boxes.
    for (int i = 0; i < kUsablePeriodCount; ++i) {
        // The boxes are made before the base class call below, whose data exchange then ticks them
        // from m_nCheck.
        CString text = LoadLangText(kPeriodTextIds[i]);
        if (text.IsEmpty()) text = kPeriodTexts[i];
        auto* box = new QCheckBox(ToQString(text));
        formuladlg::ApplySkinCheckLook(box);
        // Column from i / 7, row from i % 7: box 9 lands at x 92, y 8 + 14 * 2 = 36. The last row
        // ends at 104, above the buttons at 114.
        const int x = i < 7 ? 14 : 92, y = 8 + 14 * (i % 7);
        m_boxes[i].CreateOverWidget(this, box, MapDialogUnits(CRect(x, y, x + 74, y + 12)), kUsablePeriodIds[i]);
    }
    CDialog::OnInitDialog();
    SetWindowText(LoadLangText(4075));
    return TRUE;
}

void CKlineDlgCanUsedPeriod::OnOK()
{
    UpdateData(TRUE);
    // At least one period has to stay ticked; otherwise a message is shown and the dialog stays
    // open.
    if (std::all_of(std::begin(m_nCheck), std::end(m_nCheck), [](int v) { return v == 0; })) {
        ShowMessageBoxOwned(LoadLangText(4709), MB_OK, nullptr);
        return;
    }
    EndDialog(IDOK);
}

LRESULT CKlineDlgCanUsedPeriod::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        CMemDCLy mem(&dc, rc);
        mem.FillSolidRect(&rc, CColorManager::GetInstance()->GetColor(48));
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---- the parameter dialog ------------------------------------------------------------

int ParamPeriodSlot(int periodCode)
{
    // The position of a code is its column in a parameter's table of period values: code 35 gives
    // 0, code 5 gives 8. The order must match the stored tables. An unknown code gives -1, which
    // callers have to test before they index.
    static const int codes[14] = {35, 36, 1, 2, 3, 4, 37, 38, 5, 6, 7, 16, 17, 15};
    for (int i = 0; i < 14; ++i)
        if (codes[i] == periodCode) return i;
    return -1;
}

CKlineDlgChangeIndexParam::CKlineDlgChangeIndexParam(CWnd* pParent) : CDialog(IDD_INDICATOR_PARAMS, pParent)
{
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
}

CKlineDlgChangeIndexParam::~CKlineDlgChangeIndexParam() { DestroyWindow(); }

void CKlineDlgChangeIndexParam::DoDataExchange(CDataExchange* pDX)
{
    // Only the edit controls are bound here. Their texts are set and read directly, since a number
    // needs the range check in OnOK.
    for (int i = 0; i < 8; ++i) DDX_Control(pDX, static_cast<int>(kParamEditIds[i]), m_edits[i]);
}

BOOL CKlineDlgChangeIndexParam::OnInitDialog()
{
    // The base class call comes first because its data exchange binds m_edits, which the loop
    // below uses.
    CDialog::OnInitDialog();
    const bool white = CUserUsageHabit::GetInstance()->GetTheme() == 1;
    // The field place names the template control whose rectangle the new button takes over; id is
    // the new button's own and message is what it reports to WindowProc.
    struct
    {
        CPngButtonEx* button;
        UINT text, id, message, place;
    } buttons[] = {{&m_btnOk, 23711, IDOK, WM_PARAM_OK, IDOK},
                   {&m_btnCancel, 23714, IDCANCEL, WM_PARAM_CANCEL, IDCANCEL},
                   {&m_btnDefaults, 4089, 738, WM_PARAM_DEFAULTS, IDC_PARAM_DEFAULTS}};
    for (auto& b : buttons) {
        b.button->Create(LoadLangText(b.text), ChildRect(*this, b.place), this, b.id, static_cast<int>(b.message));
        b.button->UseDialogLook(white ? 640 : 645, &m_font);
        if (CWnd* t = GetDlgItem(static_cast<int>(b.place))) t->ShowWindow(SW_HIDE);
    }
    auto* box = new QCheckBox(ToQString(LoadLangText(50228)));
    formuladlg::ApplySkinCheckLook(box);
    m_check.CreateOverWidget(this, box, CRect(10, 0, 100, 15), IDC_PARAM_ALL_PERIODS, false);
    m_check.ShowWindow(SW_HIDE); // shown below the rows outside the defaults mode
    // The lambdas capture the window handle by value and reach the dialog through its message
    // handling, not through a pointer to the object.
    const HWND h = m_hWnd;
    QObject::connect(box, &QCheckBox::clicked, [h] { ::SendMessageW(h, WM_PARAM_ALL_PERIODS, 0, 0); });
    for (int i = 0; i < 8; ++i) {
        // A spin control: one step up or down within the parameter's range.
        auto* spin = new QWidget;
        auto* col = new QVBoxLayout(spin);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        // Up is added first and so stands on top; d travels as the step in lParam and the row in
        // wParam.
        for (int d : {1, -1}) {
            auto* b = new QToolButton;
            b->setArrowType(d > 0 ? Qt::UpArrow : Qt::DownArrow);
            b->setFixedSize(14, 10);
            b->setFocusPolicy(Qt::NoFocus);
            col->addWidget(b);
            QObject::connect(b, &QToolButton::clicked,
                             [h, i, d] { ::SendMessageW(h, WM_PARAM_SPIN, static_cast<WPARAM>(i), d); });
        }
        const CRect e = ChildRect(*this, kParamEditIds[i]);
        m_spins[i].CreateOverWidget(this, spin, CRect(e.right + 2, e.top, e.right + 16, e.top + 20), kParamSpinIds[i],
                                    false);
        // All eight rows start hidden; LoadValues shows those the formula has.
        m_spins[i].ShowWindow(SW_HIDE);
        if (CWnd* l = GetDlgItem(static_cast<int>(kParamLabelIds[i]))) {
            if (l->GetWidget()) l->GetWidget()->setStyleSheet(SkinTextStyle());
            l->ShowWindow(SW_HIDE);
        }
        m_edits[i].ShowWindow(SW_HIDE);
    }
    LoadValues();
    if (GetModalResult() == 0) return TRUE; // a formula without parameters ended the dialog
    // Set only once the values are loaded and the dialog is going to stay open.
    m_bOpened = 1;
    CString suffix;
    const int slot = ParamPeriodSlot(m_nPeriodCode);
    // Slots 0 to 5 take their text as it is, the later ones in parentheses: slot 2 uses text
    // 49005, slot 7 text 2027, slot 12 text 50226. A code without a slot gets the same suffix as
    // the defaults mode.
    auto paren = [](UINT text) { return CString(u"(") + LoadLangText(text) + u")"; };
    if (m_nDefaultsMode)
        suffix = paren(50229);
    else if (slot >= 0 && slot <= 5)
        suffix = LoadLangText(static_cast<UINT>(49003 + slot));
    else if (slot >= 6 && slot <= 10)
        suffix = paren(static_cast<UINT>(2026 + slot - 6));
    else if (slot >= 11 && slot <= 13)
        suffix = paren(static_cast<UINT>(50225 + slot - 11));
    else
        suffix = paren(50229);
    SetWindowText(m_strName + LoadLangText(4747) + suffix);
    Layout();
    return TRUE;
}

void CKlineDlgChangeIndexParam::LoadValues()
{
    // Cleared first, so that after an early return OnOK, StepValue and RestoreDefaults find no
    // formula and do nothing.
    m_pFormula = nullptr;
    if (m_nPane < 0 || m_nPane > 4) return;
    m_pFormula = CData::GetInstance()->m_kline.FindFormula(m_strName);
    if (!m_pFormula) return;
    CFormularContent& f = *m_pFormula;
    // Result 0 is the sign by which OnInitDialog stops before it sets the title and the layout.
    if (f.m_block.paramCount == 0) {
        ShowMessageBoxOwned(m_strName + LoadLangText(4710), MB_OK, nullptr);
        EndDialog(0);
        return;
    }
    const int slot = ParamPeriodSlot(m_nPeriodCode);
    // The dialog has eight rows, so parameters past the eighth are neither shown nor changed.
    m_nRows = std::min<int>(f.m_block.paramCount, 8);
    for (int i = 0; i < m_nRows; ++i) {
        // Stays 0 when the period has no slot or the formula's table has no entry for this
        // parameter.
        float v = 0;
        if (m_nDefaultsMode) {
            v = f.m_block.paramDefault[i];
            m_fValues[i] = v;
        } else if (slot >= 0 && i < static_cast<int>(f.m_periodValues.size())) {
            v = f.m_periodValues[static_cast<size_t>(i)].value[slot];
        }
        if (CWnd* l = GetDlgItem(static_cast<int>(kParamLabelIds[i]))) {
            l->SetWindowText(f.m_paramNames[i]);
            l->ShowWindow(SW_SHOW);
        }
        m_edits[i].SetWindowText(FormatParamValue(v));
        m_edits[i].ShowWindow(SW_SHOW);
        m_spins[i].ShowWindow(SW_SHOW);
    }
}

void CKlineDlgChangeIndexParam::Layout()
{
    // The buttons under the last row, the check box under them.
    const int rowsBottom = m_nRows > 0 ? ChildRect(*this, kParamEditIds[m_nRows - 1]).bottom : 10;
    const int y = rowsBottom + 12;
    CRect client;
    GetClientRect(&client);
    const int w = client.Width();
    // Three buttons with 10 pixels around and between them: a client width of 340 gives (340 - 40)
    // / 3 = 100, at x 10, 120 and 230. Below a width of 220 the minimum of 60 applies.
    const int bw = std::max(60, (w - 40) / 3);
    CPngButtonEx* order[3] = {&m_btnOk, &m_btnDefaults, &m_btnCancel};
    for (int i = 0; i < 3; ++i) order[i]->MoveWindow(10 + i * (bw + 10), y, bw, 24);
    int bottom = y + 24 + 14;
    // The defaults mode has no period to choose, so the check box stays hidden and the dialog is
    // 22 pixels shorter.
    if (!m_nDefaultsMode) {
        m_check.MoveWindow(10, bottom - 4, w - 10, 18);
        m_check.ShowWindow(SW_SHOW);
        bottom += 22;
    }
    CRect wr;
    GetWindowRect(&wr);
    // Window size minus client size is the frame, which is added to the wanted client height; the
    // width does not change.
    MoveWindow(wr.left, wr.top, wr.Width() - client.Width() + w, wr.Height() - client.Height() + bottom);
}

void CKlineDlgChangeIndexParam::SetAllPeriods(bool on)
{
    auto* box = qobject_cast<QCheckBox*>(m_check.GetWidget());
    // A click is used because setChecked does not emit clicked, and it is that signal which
    // updates m_bAllPeriods.
    if (box && box->isChecked() != on) box->click();
}

bool CKlineDlgChangeIndexParam::IsAllPeriodsShown() const { return m_check.GetSafeHwnd() && m_check.IsWindowVisible(); }

void CKlineDlgChangeIndexParam::StepValue(int row, int delta)
{
    if (!m_pFormula || row < 0 || row >= m_nRows) return;
    CString text;
    m_edits[row].GetWindowText(text);
    float v = 0;
    // Text that is no number steps from the parameter's default.
    if (!ParseFormulaNumber(text, v)) v = m_pFormula->m_block.paramDefault[row];
    // Fractions are dropped before the step: 2.7 goes up to 3 and down to 1.
    v = std::floor(v) + static_cast<float>(delta);
    // std::clamp needs a lower bound not above the upper one; if a record has its maximum below
    // its minimum, the minimum serves as both.
    v = std::clamp(v, m_pFormula->m_block.paramMin[row],
                   std::max(m_pFormula->m_block.paramMin[row], m_pFormula->m_block.paramMax[row]));
    m_edits[row].SetWindowText(FormatParamValue(v));
}

void CKlineDlgChangeIndexParam::OnOK()
{
    if (!m_pFormula) return;
    UpdateData(TRUE);
    CFormularContent& f = *m_pFormula;
    const int count = std::min<int>(f.m_block.paramCount, 8);
    const int slot = ParamPeriodSlot(m_nPeriodCode);
    float values[8] = {};
    // Every row is checked before anything is stored: a refused row leaves
    // the record as it was.
    for (int d = 0; d < count; ++d) {
        CString text;
        m_edits[d].GetWindowText(text);
        text.Trim();
        float v = 0;
        if (!ParseFormulaNumber(text, v)) {
            ShowMessageBoxOwned(LoadLangText(4912), MB_OK, nullptr);
            m_edits[d].SetFocus();
            m_edits[d].SetSel(0, -1);
            return;
        }
        const float hi = f.m_block.paramMax[d], lo = f.m_block.paramMin[d];
        // Yes returns to the field for another entry; any other answer takes the nearest bound.
        // With a range of 1 to 100, an entry of 250 becomes 100, and the check goes on with the
        // next row. The question counts rows from 1.
        if (v > hi || v < lo) {
            CString ask;
            ask.Format(u"%s%d%s", LoadLangText(4758).GetString(), d + 1, LoadLangText(4759).GetString());
            if (ShowMessageBoxOwned(ask, MB_YESNO, nullptr) == IDYES) {
                m_edits[d].SetFocus();
                m_edits[d].SetSel(0, -1);
                return;
            }
            v = v > hi ? hi : lo;
            m_edits[d].SetWindowText(FormatParamValue(v));
        }
        values[d] = v;
    }
    if ((m_bAllPeriods || slot >= 0) && !m_nDefaultsMode && static_cast<int>(f.m_periodValues.size()) < count)
        f.ResetPeriodValues(); // a table out of step with the count is rebuilt, never written past
    // Exactly one target is chosen: the defaults mode comes before the all-periods box, and that
    // box before the single slot of the current period.
    for (int d = 0; d < count; ++d) {
        if (m_nDefaultsMode) {
            f.m_block.paramDefault[d] = values[d];
            m_fValues[d] = values[d];
        } else if (m_bAllPeriods) {
            std::fill(std::begin(f.m_periodValues[static_cast<size_t>(d)].value),
                      std::end(f.m_periodValues[static_cast<size_t>(d)].value), values[d]);
        } else if (slot >= 0) {
            f.m_periodValues[static_cast<size_t>(d)].value[slot] = values[d];
        }
    }
    // Sent after all rows are stored, so whoever reacts to it finds the complete set of new
    // values.
    CConfig::GetInstance()->NotifyFormulasChanged();
    EndDialog(IDOK);
}

void CKlineDlgChangeIndexParam::RestoreDefaults()
{
    if (!m_pFormula) return;
    CFormularContent& f = *m_pFormula;
    const int count = std::min<int>(f.m_block.paramCount, 8);
    for (int d = 0; d < count; ++d) {
        // With all periods ticked the defaults go into the record at once, without waiting for OK.
        // Otherwise only the edit texts change and OnOK stores them. Parameters beyond the end of
        // the table are passed over here; the table is not rebuilt as in OnOK.
        if (!m_nDefaultsMode && m_bAllPeriods && d < static_cast<int>(f.m_periodValues.size()))
            std::fill(std::begin(f.m_periodValues[static_cast<size_t>(d)].value),
                      std::end(f.m_periodValues[static_cast<size_t>(d)].value), f.m_block.paramDefault[d]);
        m_edits[d].SetWindowText(FormatParamValue(f.m_block.paramDefault[d]));
    }
    CConfig::GetInstance()->NotifyFormulasChanged();
}

void CKlineDlgChangeIndexParam::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, CColorManager::GetInstance()->GetColor(48));
}

LRESULT CKlineDlgChangeIndexParam::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The private messages end here and do not reach the base class.
    switch (message) {
    case WM_PARAM_OK: OnOK(); return 0;
    case WM_PARAM_CANCEL: OnCancel(); return 0;
    case WM_PARAM_DEFAULTS: RestoreDefaults(); return 0;
    case WM_PARAM_ALL_PERIODS:
        // m_bAllPeriods mirrors the box from this message alone, as the data exchange does not
        // carry it; OnOK and RestoreDefaults read the member, not the box.
        if (auto* box = qobject_cast<QCheckBox*>(m_check.GetWidget())) m_bAllPeriods = box->isChecked() ? 1 : 0;
        return 0;
    case WM_PARAM_SPIN: StepValue(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    case WM_PAINT: OnPaint(); return 0;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
