/*
 * Runs the dialogs in which a formula's name, parameters, horizontal lines, source text and
 * options are edited, tested and saved. OnInitDialog lays Qt controls over the template's places
 * and loads the record named by m_strEditName; the controls then send WM_FE_ messages, which
 * WindowProc hands to the methods. Eight parameter rows are kept in m_strParams but share four
 * rows of cells, so StoreVisibleCells must run before m_strParams is read as current. Handlers
 * call UpdateData(TRUE) before UpdateData(FALSE), or typed text would be replaced by older member
 * values. OnOK runs TestFormula, fills a working copy of the record and only then writes it back
 * or adds it to the store.
 */
#include "formuladlg/FormulaEditor.h"
#include "win/AppContext.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/KLineBar.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "formula/FormulaCompute.h"
#include "formula/FormulaLibrary.h"
#include "formula/FormulaRecord.h"
#include "formuladlg/FormulaHelp.h"
#include "formuladlg/FormulaParamDlg.h"
#include "marketdata/Data.h"
#include "shell/MessageBoxes.h"
#include "widgets/MemDCLy.h"
#include "formuladlg/FormulaDlgLook.h"
#include "win/QtString.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>

#include <algorithm>

// Four ids per row in the order name, maximum, minimum, default. The cell of row r and column c,
// both from 0, is at r * 4 + c: the minimum of the third row is index 10, id 951.
const int kFormulaCellIds[16] = {915, 1024, 956, 944, 983, 960, 1028, 940, 980, 968, 951, 938, 971, 963, 947, 1034};

using formuladlg::ChildRect;
using formuladlg::SkinTextStyle;

namespace {

// These numbers share one switch in WindowProc with the standard window messages, so each must
// stay distinct.
constexpr UINT WM_FE_OK = 0x46F;
constexpr UINT WM_FE_CANCEL = 0x470;
constexpr UINT WM_FE_INSERT_FUNCTION = 0x471;
constexpr UINT WM_FE_TEST = 0x472;
constexpr UINT WM_FE_OTHER = 0x473;
constexpr UINT WM_FE_GUIDE = 0x474;
constexpr UINT WM_FE_INSERT_COLOUR = 0x475;
constexpr UINT WM_FE_EXPLAIN = 0x476;
constexpr UINT WM_FE_TAB = 0x464;
constexpr UINT WM_FE_CHECK = WM_USER + 0x320; // wParam: the check box or radio button clicked

// Stays: a guard, off only while one call runs.
bool g_colouringEnabled = true;
// The formula manager's tab in the current context.
struct tagFormulaDialogsState
{
    int nManagerTab = 0;
};
constinit CContextSlot<tagFormulaDialogsState> kFormulaDialogsSlot;
// A macro, so each use asks the slot for its state again and follows a change of context; a
// reference kept in a variable would not.
#define g_managerTab (kFormulaDialogsSlot.State().nManagerTab)

// Template 141: the positions of the controls in dialog units.
DialogTemplate MakeEditorTemplate(UINT id)
{
    DialogTemplate t{id, 358, 226, u"指标公式编辑器", 8, true, {}};
    auto add = [&](UINT nId, const char16_t* kind, int x, int y, int cx, int cy) {
        t.items.push_back({nId, kind, x, y, cx, cy, 0, u""});
    };
    add(1054, u"STATIC", 6, 8, 48, 10);
    add(IDC_FE_NAME, u"EDIT", 56, 6, 96, 12);
    add(IDC_FE_PASSWORD, u"EDIT", 213, 6, 80, 12);
    add(1055, u"STATIC", 6, 24, 48, 10);
    add(IDC_FE_DESCRIPTION, u"EDIT", 56, 22, 237, 12);
    add(1056, u"STATIC", 6, 44, 48, 10);
    add(IDC_FE_CATEGORY, u"EDIT", 56, 42, 70, 12);
    add(1057, u"STATIC", 9, 78, 53, 9);
    add(1058, u"STATIC", 64, 78, 24, 9);
    add(1059, u"STATIC", 89, 78, 24, 9);
    add(1060, u"STATIC", 115, 78, 28, 9);
    static const int rowsY[4] = {88, 103, 116, 130};
    // The order of the ids is not the order on the screen: the minimum stands at x 64, to the left
    // of the maximum at x 89. The captions 1058 and 1059 stand over those two columns.
    static const int colsX[4] = {9, 89, 64, 115}; // name, maximum, minimum, default
    static const int colsW[4] = {53, 24, 24, 24};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            add(static_cast<UINT>(kFormulaCellIds[r * 4 + c]), u"EDIT", colsX[c], rowsY[r], colsW[c], 12);
    add(1061, u"STATIC", 157, 88, 192, 10);
    add(IDC_FE_LINES, u"EDIT", 157, 100, 192, 14);
    add(IDC_FE_RESULT, u"STATIC", 157, 120, 192, 22);
    // Buttons that only give places.
    add(IDOK, u"BUTTON", 300, 6, 52, 14);
    add(IDCANCEL, u"BUTTON", 300, 22, 52, 14);
    // Unlike its neighbours this button stays visible and is used itself: its click arrives in
    // WindowProc as WM_COMMAND.
    add(IDC_FE_PERIODS, u"BUTTON", 254, 42, 44, 14);
    add(1227, u"BUTTON", 300, 42, 52, 14);
    add(919, u"BUTTON", 150, 62, 48, 14);
    add(924, u"BUTTON", 200, 62, 48, 14);
    add(1229, u"BUTTON", 250, 62, 48, 14);
    // 1131 and 1228 give the same place on purpose: the button laid over 1228 is hidden in
    // OnInitDialog, so the one over 1131 is seen there.
    add(1131, u"BUTTON", 300, 62, 52, 14);
    add(1228, u"BUTTON", 300, 62, 52, 14);
    return t;
}
// Both templates have the same controls and differ by id alone, so a change of layout reaches both
// dialogs.
const DialogTemplate kEditorTemplate = MakeEditorTemplate(IDD_FORMULA_EDITOR);
const DialogTemplate kNewTemplate = MakeEditorTemplate(IDD_FORMULA_NEW);
RAVN5_DIALOG_TEMPLATE(kEditorTemplate);
RAVN5_DIALOG_TEMPLATE(kNewTemplate);

// "%.4f" with trailing zeros and then a trailing point cut; -1000 is empty.
CString FormatParam(float v)
{
    // An exact comparison works because -1000 is held exactly in a float; the value marks a cell
    // without a number.
    if (v == -1000.0f) return CString();
    CString s;
    s.Format(u"%.4f", static_cast<double>(v));
    if (s.Find(u'.') >= 0) {
        // The zeros go first and the point second: 10 gives "10.0000", then "10.", then "10", and
        // 2.5 gives "2.5". The point stops the first trim, so the zero of 10 itself stays.
        s.TrimRight(u'0');
        s.TrimRight(u'.');
    }
    return s;
}

// Blanks inside the text go too, not just those at the ends: "M A 1" becomes "MA1".
CString WithoutBlanks(const CString& text)
{
    CString s(text);
    s.Remove(u' ');
    s.Remove(u'\t');
    s.Remove(u'\r');
    s.Remove(u'\n');
    return s;
}

// Text that does not parse gives 0, which a caller cannot tell from a typed 0. TestFormula
// therefore calls ParseFormulaNumber itself where it has to report bad input.
float TextToFloat(const CString& text)
{
    float v = 0;
    return ParseFormulaNumber(text, v) ? v : 0.0f;
}

// Every field of a record, the per-language copies and current values included.
void CopyRecord(CFormularContent& dst, const CFormularContent& src)
{
    // OnOK uses this in both directions, from the stored record to the working copy and back. A
    // record field that neither CopyFrom nor the lines below copy would lose its edit on the way.
    dst.CopyFrom(&src);
    for (int i = 0; i < 3; ++i) {
        dst.m_descriptionByLang[i] = src.m_descriptionByLang[i];
        dst.m_guideByLang[i] = src.m_guideByLang[i];
        dst.m_explanationByLang[i] = src.m_explanationByLang[i];
        dst.m_categoryByLang[i] = src.m_categoryByLang[i];
    }
    std::copy(std::begin(src.m_currentValues), std::end(src.m_currentValues), std::begin(dst.m_currentValues));
}

} // namespace

bool IsFormulaColouringEnabled() { return g_colouringEnabled; }
void SetFormulaManagerTab(int tab) { g_managerTab = tab; }
int GetFormulaManagerTab() { return g_managerTab; }

CKlineDlgEditScreenStock::CKlineDlgEditScreenStock(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent)
{
    // A new formula starts as usable in all periods; opening an existing one replaces these flags
    // with the record's.
    std::fill(std::begin(m_periods), std::end(m_periods), BYTE(1));
    std::copy(std::begin(kFormulaCellIds), std::end(kFormulaCellIds), std::begin(m_nCellIds));
    m_strTerm = LoadLangText(4910);
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
}

CKlineDlgEditScreenStock::~CKlineDlgEditScreenStock()
{
    // The window goes while the control members still exist; they are destroyed only after this
    // body ends.
    DestroyWindow();
    m_strPassword.Empty();
}

void CKlineDlgEditScreenStock::DoDataExchange(CDataExchange* pDX)
{
    for (int i = 0; i < 12; ++i) {
        // The maximum, minimum and default cells of the four visible rows.
        const int row = i / 3, col = 1 + i % 3;
        // The name column is skipped: i = 7 gives row 2 and column 2, the minimum of the third
        // row. Names and values are not exchanged as text here; StoreVisibleCells and ShowRows do
        // that.
        DDX_Control(pDX, m_nCellIds[row * 4 + col], m_paramEdits[i]);
    }
    DDX_Text(pDX, IDC_FE_DESCRIPTION, m_strDescription);
    DDX_Text(pDX, IDC_FE_NAME, m_strName);
    DDX_Text(pDX, IDC_FE_PASSWORD, m_strPassword);
    DDX_Text(pDX, IDC_FE_LINES, m_strLines);
    DDX_Text(pDX, IDC_FE_RESULT, m_strResult);
    DDX_Text(pDX, IDC_FE_CATEGORY, m_strCategory);
    if (pDX->m_bSaveAndValidate) {
        m_bPassword = IsChecked(IDC_FE_PASSWORD_CHECK) ? 1 : 0;
        m_bCommon = IsChecked(IDC_FE_COMMON) ? 1 : 0;
        // Only the member becomes upper-case here; the edit shows it after the next
        // UpdateData(FALSE).
        m_strName.MakeUpper();
    } else {
        SetChecked(IDC_FE_PASSWORD_CHECK, m_bPassword != 0);
        SetChecked(IDC_FE_COMMON, m_bCommon != 0);
    }
}

// The four boxes are reached through their members. An unknown id, or a box whose widget does not
// exist yet, reads as not ticked, so data exchange may run before OnInitDialog has created them.
bool CKlineDlgEditScreenStock::IsChecked(UINT id) const
{
    const CWnd* w = id == IDC_FE_PASSWORD_CHECK ? &m_boxPassword
        : id == IDC_FE_COMMON                   ? &m_boxCommon
        : id == IDC_FE_MAIN                     ? &m_radioMain
        : id == IDC_FE_SUB                      ? &m_radioSub
                                                : nullptr;
    auto* b = w ? qobject_cast<QAbstractButton*>(w->GetWidget()) : nullptr;
    return b && b->isChecked();
}

// Does nothing for an unknown id or a missing widget. Qt does not emit clicked for setChecked, so
// no WM_FE_CHECK follows and dependent controls must be updated by the caller.
void CKlineDlgEditScreenStock::SetChecked(UINT id, bool on)
{
    CWnd* w = id == IDC_FE_PASSWORD_CHECK ? &m_boxPassword
        : id == IDC_FE_COMMON             ? &m_boxCommon
        : id == IDC_FE_MAIN               ? &m_radioMain
        : id == IDC_FE_SUB                ? &m_radioSub
                                          : nullptr;
    if (auto* b = w ? qobject_cast<QAbstractButton*>(w->GetWidget()) : nullptr) b->setChecked(on);
}

// Unlike IsChecked this takes other control ids as well, through GetDlgItem; a control that is
// absent or has no window counts as disabled.
bool CKlineDlgEditScreenStock::IsControlEnabled(UINT id) const
{
    const CWnd* w = id == IDC_FE_PASSWORD_CHECK ? &m_boxPassword
        : id == IDC_FE_COMMON                   ? &m_boxCommon
        : id == IDC_FE_MAIN                     ? &m_radioMain
        : id == IDC_FE_SUB                      ? &m_radioSub
                                                : GetDlgItem(static_cast<int>(id));
    return w && w->GetSafeHwnd() && w->IsWindowEnabled();
}

int CKlineDlgEditScreenStock::GetTabIndex() const
{
    auto* tabs = qobject_cast<QTabBar*>(m_tabs.GetWidget());
    return tabs ? tabs->currentIndex() : 0;
}

// A real change of index emits currentChanged, which sends WM_FE_TAB, so OnTabBarChanged has
// already run when this returns. It may have put the first tab back.
void CKlineDlgEditScreenStock::SelectTab(int index)
{
    if (auto* tabs = qobject_cast<QTabBar*>(m_tabs.GetWidget())) tabs->setCurrentIndex(index);
}

// Returns 0 for a control outside the source, name, lines, password and parameter cells, for
// example the description.
UINT CKlineDlgEditScreenStock::GetFocusId() const
{
    // The dialog's focus child: the control that has the focus while the
    // dialog is the active window.
    QWidget* f = GetWidget() ? GetWidget()->focusWidget() : nullptr;
    if (!f) return 0;
    // The focus may sit on a widget inside the source edit, so its descendants count as the source
    // too.
    if (m_source.GetWidget() && (f == m_source.GetWidget() || m_source.GetWidget()->isAncestorOf(f)))
        return IDC_FE_SOURCE;
    for (UINT id : {UINT(IDC_FE_NAME), UINT(IDC_FE_LINES), UINT(IDC_FE_PASSWORD)})
        if (CWnd* w = GetDlgItem(static_cast<int>(id)))
            if (w->GetWidget() == f) return id;
    for (int id : kFormulaCellIds)
        if (CWnd* w = GetDlgItem(id))
            if (w->GetWidget() == f) return static_cast<UINT>(id);
    return 0;
}

bool CKlineDlgEditScreenStock::IsSourceFocused() const { return GetFocusId() == IDC_FE_SOURCE; }

// Uses m_font, which the constructor creates, so it can be called as soon as a button exists.
void CKlineDlgEditScreenStock::StyleButton(CPngButtonEx& button)
{
    const bool white = CUserUsageHabit::GetInstance()->GetTheme() == 1;
    button.UseDialogLook(white ? 640 : 645, &m_font);
}

BOOL CKlineDlgEditScreenStock::OnInitDialog()
{
    CDialog::OnInitDialog();
    RefreshFunctionHelp();
    // The signal handlers below capture this handle by value and reach the dialog by message, not
    // through a pointer to it.
    const HWND h = m_hWnd;

    // The tab bar over the template's tab control.
    auto* tabs = new QTabBar;
    tabs->addTab(ToQString(LoadLangText(4066)));
    tabs->addTab(ToQString(LoadLangText(4067)));
    tabs->setExpanding(false);
    m_tabs.CreateOverWidget(this, tabs, MapDialogUnits(CRect(7, 63, 7 + 136, 63 + 14)), IDC_FE_TABS);
    // Connected after both tabs are added: adding the first tab makes it current and emits
    // currentChanged, which would otherwise run OnTabBarChanged in the middle of the set-up.
    QObject::connect(tabs, &QTabBar::currentChanged,
                     [h](int i) { ::SendMessageW(h, WM_FE_TAB, static_cast<WPARAM>(i), 0); });

    // Check boxes and radio buttons.
    struct
    {
        CWnd* wnd;
        UINT id;
        bool radio;
        // Left, top, right and bottom in dialog units, unlike the template's items, which give a
        // width and a height.
        CRect dlu;
    } boxes[] = {{&m_boxPassword, IDC_FE_PASSWORD_CHECK, false, CRect(159, 6, 211, 18)},
                 {&m_boxCommon, IDC_FE_COMMON, false, CRect(131, 43, 183, 55)},
                 {&m_radioMain, IDC_FE_MAIN, true, CRect(185, 43, 219, 55)},
                 {&m_radioSub, IDC_FE_SUB, true, CRect(220, 43, 254, 55)}};
    for (auto& b : boxes) {
        QAbstractButton* w =
            b.radio ? static_cast<QAbstractButton*>(new QRadioButton) : static_cast<QAbstractButton*>(new QCheckBox);
        formuladlg::ApplySkinCheckLook(w);
        b.wnd->CreateOverWidget(this, w, MapDialogUnits(b.dlu), b.id);
        const UINT id = b.id;
        QObject::connect(w, &QAbstractButton::clicked, [h, id] { ::SendMessageW(h, WM_FE_CHECK, id, 0); });
    }

    // The eight buttons over their template places.
    struct
    {
        // The place is the template button whose rectangle is taken and which is then hidden; a
        // text of 0 leaves the caption empty. The order fixes the index in m_buttons, which other
        // code relies on, such as index 4 below.
        UINT text, id, message, place;
    } buttons[8] = {{4649, IDOK, WM_FE_OK, IDOK},
                    {2062, IDCANCEL, WM_FE_CANCEL, IDCANCEL},
                    {4076, IDC_FE_INSERT_FUNCTION, WM_FE_INSERT_FUNCTION, 919},
                    {4077, IDC_FE_TEST, WM_FE_TEST, 924},
                    {0, 999, WM_FE_OTHER, 1228},
                    {4074, IDC_FE_GUIDE, WM_FE_GUIDE, 1227},
                    {5126, IDC_FE_INSERT_COLOUR, WM_FE_INSERT_COLOUR, 1229},
                    {4073, IDC_FE_EXPLAIN, WM_FE_EXPLAIN, 1131}};
    for (int i = 0; i < 8; ++i) {
        m_buttons[i].Create(buttons[i].text ? LoadLangText(buttons[i].text) : CString(),
                            ChildRect(*this, buttons[i].place), this, buttons[i].id,
                            static_cast<int>(buttons[i].message));
        StyleButton(m_buttons[i]);
        if (CWnd* t = GetDlgItem(static_cast<int>(buttons[i].place))) t->ShowWindow(SW_HIDE);
    }
    m_buttons[4].ShowWindow(SW_HIDE); // other formulas: never offered
    if (CWnd* b = GetDlgItem(IDC_FE_PERIODS)) b->SetWindowText(LoadLangText(4075));

    // The source edit over its template place.
    m_source.Create(MapDialogUnits(CRect(6, 146, 6 + 343, 146 + 77)), this, IDC_FE_SOURCE);
    formuladlg::ApplySkinBoxLook(m_source.GetWidget());

    // Names are upper-case as they are typed; the category is read-only.
    for (UINT id : {UINT(IDC_FE_NAME), UINT(kFormulaCellIds[0]), UINT(kFormulaCellIds[4]), UINT(kFormulaCellIds[8]),
                    UINT(kFormulaCellIds[12])})
        if (CWnd* w = GetDlgItem(static_cast<int>(id)))
            if (auto* e = qobject_cast<QLineEdit*>(w->GetWidget()))
                QObject::connect(e, &QLineEdit::textEdited, [e](const QString& t) {
                    // Setting the text moves the cursor to the end, so its position is kept and
                    // put back; otherwise typing in the middle of a name would jump. setText emits
                    // no textEdited, so the handler does not call itself.
                    const int pos = e->cursorPosition();
                    if (t != t.toUpper()) {
                        e->setText(t.toUpper());
                        e->setCursorPosition(pos);
                    }
                });
    if (CWnd* w = GetDlgItem(IDC_FE_CATEGORY))
        if (auto* e = qobject_cast<QLineEdit*>(w->GetWidget())) e->setReadOnly(true);
    if (CWnd* w = GetDlgItem(IDC_FE_PASSWORD))
        if (auto* e = qobject_cast<QLineEdit*>(w->GetWidget())) e->setEchoMode(QLineEdit::Password);
    for (UINT id : {1054u, 1055u, 1056u, 1057u, 1058u, 1059u, 1060u, 1061u, UINT(IDC_FE_RESULT)})
        if (CWnd* w = GetDlgItem(static_cast<int>(id)))
            if (w->GetWidget()) w->GetWidget()->setStyleSheet(SkinTextStyle());
    if (CWnd* w = GetDlgItem(IDC_FE_RESULT))
        if (auto* l = w->GetWidget()) l->setStyleSheet(SkinTextStyle() + QStringLiteral("font-weight: bold;"));

    CFormularContent* f = nullptr;
    // A name that is not found leaves f null, and the dialog then opens as for a new formula.
    if (m_nMode == 2 && !m_strEditName.IsEmpty()) f = CData::GetInstance()->m_kline.FindFormula(m_strEditName);
    m_pFormula = f;
    if (f) {
        m_strName = m_strEditName;
        m_bMainAtOpen = f->m_block.mainChart != 0;
        SetChecked(f->m_block.mainChart == 1 ? IDC_FE_MAIN : IDC_FE_SUB, true);
        if (f->m_block.mainChart == 1)
            if (CWnd* w = GetDlgItem(IDC_FE_LINES)) w->EnableWindow(FALSE);
        m_radioMain.EnableWindow(f->m_block.systemFlag == 0);
        m_radioSub.EnableWindow(f->m_block.systemFlag == 0);
        m_strLines.Empty();
        for (float v : f->m_block.hLines) {
            // Unset lines hold a hugely negative value and the first one ends the list. Lines at
            // 20 and 80 are shown as "20.00;80.00;".
            if (v < -1e20f) break;
            CString s;
            s.Format(u"%.2f;", static_cast<double>(v));
            m_strLines += s;
        }
        m_strDescription = f->m_description;
        if (f->m_block.passwordFlag) {
            m_bPassword = 1;
            m_strPassword = f->m_password;
        } else {
            m_bPassword = 0;
        }
        if (f->m_block.systemFlag)
            if (CWnd* w = GetDlgItem(IDC_FE_NAME))
                if (auto* e = qobject_cast<QLineEdit*>(w->GetWidget())) e->setReadOnly(true);
        m_strExplanation = f->m_explanation;
        // Trimmed for the editor only; the record keeps its text until OK.
        CString source(f->m_source);
        source.Trim();
        m_strSourceAtOpen = source;
        m_source.SetText(source);
        m_bCommon = f->m_block.commonFlag;
        // Kept with m_bMainAtOpen so that OnOK can tell whether the formula enters or leaves the
        // group counted in m_nCommonSubCharts.
        m_bCommonAtOpen = f->m_block.commonFlag == 1;
        // With four or fewer common sub-chart formulas the tick is locked, so unticking cannot
        // bring the count below four.
        if (f->m_block.commonFlag && m_nCommonSubCharts <= 4 && f->m_block.mainChart == 0)
            m_boxCommon.EnableWindow(FALSE);
        // Both calls are needed: the first fills the four visible rows, the second all eight rows
        // of m_strParams, from which the second page and the colouring are fed.
        LoadParameters(0);
        LoadParameters(2);
        std::copy(std::begin(f->m_block.usablePeriods), std::end(f->m_block.usablePeriods), std::begin(m_periods));
        m_strTerm = f->m_term;
        m_strCategory = f->m_category;
        m_strGuide = f->m_guide;
        UpdateData(FALSE);
    } else if (m_nMode == 2) {
        m_strExplanation.Empty();
        SetChecked(IDC_FE_SUB, true);
        m_bPassword = 0;
        // A formula made from this manager tab is common from the start and the tick cannot be
        // removed.
        if (g_managerTab == 2) {
            m_bCommon = 1;
            m_boxCommon.EnableWindow(FALSE);
        }
        UpdateData(FALSE);
    }
    // Runs after the boxes have their final state, since setting them from code sends no
    // WM_FE_CHECK.
    OnPasswordCheck();
    // The protected source is never shown.
    if (f && !f->m_readOnlyText.IsEmpty()) {
        m_source.SetText(CString());
        m_strSourceAtOpen.Empty();
    }
    // This direct call is not covered by m_bColouring. With the switch off, a change notice raised
    // by colouring does not start another pass in OnSourceChange.
    g_colouringEnabled = false;
    ColourSource();
    g_colouringEnabled = true;
    m_source.SetFocus();
    OnSize();
    return TRUE;
}

// The base runs first because it creates the boxes and buttons that get their texts here; the
// record is loaded by then too.
BOOL CKlineDlgEditIndecator::OnInitDialog()
{
    CKlineDlgEditScreenStock::OnInitDialog();
    auto label = [&](UINT id, const CString& text) {
        if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->SetWindowText(text);
    };
    const CString colon(u"：");
    label(1054, LoadLangText(4059) + colon);
    label(1055, LoadLangText(4060) + colon);
    label(1056, LoadLangText(4062) + colon);
    auto boxText = [](CWnd& box, UINT text) {
        if (auto* b = qobject_cast<QAbstractButton*>(box.GetWidget())) b->setText(ToQString(LoadLangText(text)));
    };
    boxText(m_boxPassword, 4061);
    boxText(m_boxCommon, 4050);
    boxText(m_radioMain, 4064);
    boxText(m_radioSub, 4065);
    // Ids and texts run in step: 1057 takes text 4068, and so on up to 1061 with 4072.
    for (UINT i = 0; i < 5; ++i) label(1057 + i, LoadLangText(4068 + i));
    label(IDC_FE_PERIODS, LoadLangText(4075));
    // Same order as the button table in the base method; 0 skips the hidden button at index 4.
    const UINT texts[8] = {4649, 2062, 4076, 4077, 0, 4074, 5126, 4073};
    for (int i = 0; i < 8; ++i) {
        if (!texts[i]) continue;
        m_buttons[i].SetWindowText(LoadLangText(texts[i]));
        m_buttons[i].Invalidate();
    }
    SetWindowText(LoadLangText(4058));
    return TRUE;
}

// Target 0 writes four rows to the visible cells, any other value writes eight rows to
// m_strParams. Rows beyond the formula's count are written as empty, which clears what was there.
void CKlineDlgEditScreenStock::LoadParameters(int target)
{
    if (!m_pFormula) return;
    const CFormularContent& f = *m_pFormula;
    // A count above 8 counts as none (the record itself is left alone).
    const int count = f.m_block.paramCount > 8 ? 0 : f.m_block.paramCount;
    const int rows = target == 0 ? 4 : 8;
    for (int r = 0; r < rows; ++r) {
        CString cells[4];
        if (r < count) {
            cells[0] = f.m_paramNames[r];
            // Names are shown in upper case and kept in lower case in the record; OnOK turns them
            // back.
            cells[0].MakeUpper();
            cells[1] = FormatParam(f.m_block.paramMax[r]);
            cells[2] = FormatParam(f.m_block.paramMin[r]);
            // With a period key the last column shows that period's value in place of the default.
            // OnOK for this reason leaves paramDefault alone unless the key is -1.
            cells[3] = FormatParam(m_nPeriodKey == -1 ? f.m_block.paramDefault[r] : f.GetParamValue(r, m_nPeriodKey));
        }
        if (target == 0) {
            for (int c = 0; c < 4; ++c)
                if (CWnd* w = GetDlgItem(m_nCellIds[r * 4 + c])) w->SetWindowText(cells[c]);
        } else {
            for (int c = 0; c < 4; ++c) m_strParams[r][c] = cells[c];
        }
    }
}

// firstRow is 0 for the first page and 4 for the second. A wrong value would write one page's
// cells over the other's rows.
void CKlineDlgEditScreenStock::StoreVisibleCells(int firstRow)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (CWnd* w = GetDlgItem(m_nCellIds[r * 4 + c])) {
                CString t;
                w->GetWindowText(t);
                m_strParams[firstRow + r][c] = t;
            }
}

// Overwrites the cells, so their present texts must have been stored first.
void CKlineDlgEditScreenStock::ShowRows(int firstRow)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (CWnd* w = GetDlgItem(m_nCellIds[r * 4 + c])) w->SetWindowText(m_strParams[firstRow + r][c]);
}

void CKlineDlgEditScreenStock::OnTabBarChanged(int index)
{
    // Takes in what was typed in the other fields, because UpdateData(FALSE) at the end writes all
    // of them back.
    UpdateData(TRUE);
    // m_nPage still names the page whose texts are in the cells; it changes only after they have
    // been swapped.
    if (index == m_nPage) return;
    if (index == 0) {
        StoreVisibleCells(4);
        ShowRows(0);
    } else {
        // Reads the cells, not m_strParams, since the names just typed have not been stored yet.
        for (int r = 0; r < 4; ++r) {
            CString t;
            if (CWnd* w = GetDlgItem(m_nCellIds[r * 4])) w->GetWindowText(t);
            if (t.IsEmpty()) {
                // Parameters 5-8 follow four named ones.
                auto* tabs = qobject_cast<QTabBar*>(m_tabs.GetWidget());
                if (tabs) {
                    // Without the blocker, going back to the first tab would send WM_FE_TAB and
                    // enter this method again.
                    const QSignalBlocker block(tabs);
                    tabs->setCurrentIndex(0);
                }
                m_nPage = 0;
                return;
            }
        }
        // Store before show: both pages use the same sixteen cells, and the other order would lose
        // the first page's edits.
        StoreVisibleCells(0);
        ShowRows(4);
    }
    UpdateData(FALSE);
    m_nPage = index;
}

// Row counts from 1 to 8 and column from 1 to 4, as in TestFormula's error codes. Row 7, column 3
// selects the second tab, then visible row 2 and cell index 10.
void CKlineDlgEditScreenStock::FocusCell(int row, int column)
{
    // Rows 5-8 are on the second page: show it first.
    if (row >= 5 && m_nPage != 1) SelectTab(1);
    // The tab change is handled before SelectTab returns, so unless the page was refused, the
    // cells below already show its rows.
    if (row <= 4 && m_nPage != 0) SelectTab(0);
    const int visibleRow = (row - 1) % 4;
    if (CWnd* w = GetDlgItem(m_nCellIds[visibleRow * 4 + column - 1])) {
        w->SetFocus();
        if (auto* e = qobject_cast<QLineEdit*>(w->GetWidget())) e->selectAll();
    }
}

// Checks characters only: "1.2.3" and an empty text pass, so a caller must test for empty and
// parse the text as well.
bool CKlineDlgEditScreenStock::IsNumberText(const CString& text)
{
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text.GetAt(i);
        if (!(c == u'+' || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9'))) return false;
    }
    return true;
}

// Sets m_strError when it refuses. "MA_1" passes, "1MA" fails on its first character and "MA-1" on
// a later one. Characters above 0x7F, such as Chinese ones, are accepted in any place, and a name
// of blanks alone passes.
bool CKlineDlgEditScreenStock::CheckParameterName(const CString& name)
{
    const CString s = WithoutBlanks(name);
    if (s.IsEmpty()) return true;
    const char16_t first = s.GetAt(0);
    if (!((first >= 0x41 && first <= 0x7A && first != u'_') || first > 0x7F)) {
        m_strError = LoadLangText(4929);
        return false;
    }
    for (int i = 1; i < s.GetLength(); ++i) {
        const char16_t c = s.GetAt(i);
        if (!((c >= u'0' && c <= u'9') || (c >= 0x41 && c <= 0x7A) || c > 0x7F)) {
            m_strError = LoadLangText(4930);
            return false;
        }
    }
    return true;
}

// Cuts the text at semicolons and CR LF pairs, drops empty pieces and stops after seven values.
std::vector<float> CKlineDlgEditScreenStock::ParseLineText(const CString& text)
{
    std::vector<float> out;
    const int n = text.GetLength();
    int start = 0;
    // i runs up to n so that the end of the text closes the last piece: "20;80" gives 20 at i = 2
    // and 80 at i = 5.
    for (int i = 0; i <= n && out.size() < 7; ++i) {
        const bool crlf = i + 1 < n && text.GetAt(i) == u'\r' && text.GetAt(i + 1) == u'\n';
        if (i < n && text.GetAt(i) != u';' && !crlf) continue;
        const CString piece = text.Mid(start, i - start);
        if (IsNotEmptyText(piece)) out.push_back(TextToFloat(WithoutBlanks(piece)));
        // A CR LF pair takes two characters, so the next piece starts after both and i skips the
        // second.
        start = i + (crlf ? 2 : 1);
        if (crlf) ++i;
    }
    return out;
}

// Leaves its verdict in m_nErrorPos: -1 is a pass, 2011 to 2084 a parameter cell, 3000 and up a
// place in the line text. When the compile step sets it, it is an offset into the source. OnOK
// reads it right after the call.
void CKlineDlgEditScreenStock::TestFormula()
{
    UpdateData(TRUE);
    const CString source = m_source.GetText();
    // Edits on the visible page are not in m_strParams until this call; the checks and the engine
    // both read from there.
    StoreVisibleCells(m_nPage == 1 ? 4 : 0);
    int pos = -1;
    m_strError.Empty();
    // Parameter rows.
    for (int r = 1; r <= 8; ++r) {
        const CString* row = m_strParams[r - 1];
        // A row without any value ends the list, even if it has a name; later rows are not checked
        // here.
        if (row[1].IsEmpty() && row[2].IsEmpty() && row[3].IsEmpty()) break;
        if (row[0].IsEmpty()) {
            m_strError = LoadLangText(4692);
            pos = 2000 + 10 * r + 1;
            break;
        }
        if (!CheckParameterName(row[0])) {
            pos = 2000 + 10 * r + 1;
            break;
        }
        bool cellsOk = true;
        float v[4] = {};
        for (int c = 2; c <= 4; ++c) {
            const CString& cell = row[c - 1];
            if (cell.IsEmpty()) {
                m_strError = LoadLangText(4911);
            } else if (!IsNumberText(cell) || !ParseFormulaNumber(cell, v[c - 1])) {
                // Pasted text passes the key filter: "1.2.3" or "+-" are no numbers.
                m_strError = LoadLangText(4912);
            } else {
                continue;
            }
            // Row and column are packed as digits: the minimum of row 3 gives 2033, which
            // FocusCell later gets as 3 and 3.
            pos = 2000 + 10 * r + c;
            cellsOk = false;
            break;
        }
        if (!cellsOk) continue;
        // Needs minimum <= default <= maximum; equal values pass. With maximum 100 and minimum 1,
        // a default of 120 is refused and the default cell is named.
        if (v[3] > v[1] || v[2] > v[3]) {
            m_strError = LoadLangText(4913);
            pos = 2000 + 10 * r + 4;
        }
    }
    // Horizontal lines: pieces of numbers between ";" or line breaks, at most seven.
    if (m_nMode == 2) {
        // Removing blanks first makes the offsets below fit the text that UpdateData(FALSE) puts
        // back into the edit.
        m_strLines.Remove(u' ');
        m_strLines.Remove(u'\t');
        const int n = m_strLines.GetLength();
        int count = 0, start = 0;
        for (int i = 0; i < n; ++i) {
            const char16_t c = m_strLines.GetAt(i);
            const bool crlf = c == u'\r' && i + 1 < n && m_strLines.GetAt(i + 1) == u'\n';
            // -1 means that the piece goes on. A last character that belongs to a number ends it
            // at n: in "10;-5.5" the piece "-5.5" runs from 3 to 7.
            int end = -1;
            if (c == u';' || crlf)
                end = i;
            else if (c == u'.' || c == u'-' || (c >= u'0' && c <= u'9'))
                end = i == n - 1 ? n : -1;
            else {
                m_strError = LoadLangText(4914);
                pos = 3000 + i;
                break;
            }
            if (end < 0) continue;
            // Empty pieces, as between two semicolons, are passed over and do not count.
            if (end > start) {
                float value = 0;
                if (!ParseFormulaNumber(m_strLines.Mid(start, end - start), value)) {
                    m_strError = LoadLangText(4914);
                    pos = 3000 + start;
                    break;
                }
                // Tested before counting, so seven numbers pass and the eighth is refused.
                if (count == 7) {
                    m_strError = LoadLangText(4915);
                    pos = 3000 + i;
                    break;
                }
                ++count;
            }
            if (crlf) ++i;
            start = i + 1;
        }
    }
    // The source.
    if (WithoutBlanks(source).IsEmpty()) {
        m_strError = LoadLangText(4931);
        m_nErrorPos = 0;
        m_strResult = m_strError;
        m_source.SetFocus();
        UpdateData(FALSE);
        return;
    }
    bool paramFailed = pos != -1;
    if (!paramFailed) {
        // Only one closing semicolon is cut and the case changed, so an error offset in the copy
        // is also right in the source edit.
        CString copy(source);
        if (copy.GetLength() > 0 && copy.GetAt(copy.GetLength() - 1) == u';') copy.Delete(copy.GetLength() - 1, 1);
        copy.MakeLower();
        // The test only compiles, so a single zeroed bar serves as data.
        tagKLineBar bar{};
        CFormularCompute engine(copy, &bar);
        engine.RegisterSin2();
        for (int r = 1; r <= 8 && !paramFailed; ++r) {
            CString* row = m_strParams[r - 1];
            if (row[0].IsEmpty() || row[3].IsEmpty()) continue;
            // The name is lowered for the engine and raised again at once, so m_strParams keeps
            // the upper-case form shown in the cells.
            row[0].MakeLower();
            const int res = engine.AddParameter(WithoutBlanks(row[0]), TextToFloat(row[3]));
            row[0].MakeUpper();
            // No room and a name already taken are errors of the name cell, column 1, and keep the
            // source from being compiled.
            if (res == CFormularComputeParent::kParamNoRoom || res == CFormularComputeParent::kParamNameTaken) {
                m_strError = LoadLangText(res == CFormularComputeParent::kParamNoRoom ? 4916 : 4917);
                pos = 2000 + 10 * r + 1;
                paramFailed = true;
            }
        }
        if (!paramFailed) {
            engine.Compile();
            pos = engine.m_errorPos;
            m_strError = engine.m_errorText;
            if (pos == -1) {
                // Mode 2 takes 1 to 64 output lines, the other modes exactly one. These errors
                // belong to no single character, so the position is put at the end of the text.
                if (m_nMode == 2) {
                    if (engine.m_lineCount == 0) {
                        m_strError = LoadLangText(4921);
                        pos = copy.GetLength();
                    } else if (engine.m_lineCount > 64) {
                        m_strError = LoadLangText(4922);
                        pos = copy.GetLength();
                    }
                } else if (engine.m_lineCount == 0) {
                    m_strError = LoadLangText(4919);
                    pos = copy.GetLength();
                } else if (engine.m_lineCount > 1) {
                    m_strError = LoadLangText(4920);
                    pos = copy.GetLength();
                }
            }
            m_nErrorPos = pos;
            if (pos != -1) {
                m_source.SetSel(pos, pos);
                const int line = m_source.LineFromChar(pos);
                const int first = m_source.GetFirstVisibleLine();
                // A line above the view is brought to the top; for one below the first visible
                // line, the line before it is put at the top to keep some context.
                if (line < first)
                    m_source.ScrollToLine(line);
                else if (line > first)
                    m_source.ScrollToLine(line - 1);
            }
            m_strResult = pos == -1 ? LoadLangText(4918) : m_strError;
            m_source.SetFocus();
            UpdateData(FALSE);
            return;
        }
    }
    // Parameter and line errors.
    m_nErrorPos = pos;
    // Positions from 3000 are handled first; the rest is split by FocusCell's digits, so 2033
    // gives 33 and then row 3, column 3.
    const int code = pos - 2000;
    if (pos >= 3000) {
        // A place in the line text.
        if (CWnd* w = GetDlgItem(IDC_FE_LINES)) {
            w->SetFocus();
            if (auto* e = qobject_cast<QLineEdit*>(w->GetWidget())) e->setCursorPosition(pos - 3000);
        }
    } else if (code >= 11 && code <= 84) {
        FocusCell(code / 10, code % 10);
    }
    m_strResult = m_strError;
    UpdateData(FALSE);
}

// Does not read the cells: parameters are known here as last stored in m_strParams, and rows
// without a name or default are left out.
void CKlineDlgEditScreenStock::ColourSource()
{
    const CString text = m_source.GetText();
    if (text.IsEmpty()) return;
    std::vector<tagFormulaParam> params;
    for (auto& row : m_strParams) {
        if (row[0].IsEmpty() || row[3].IsEmpty()) continue;
        CString name = WithoutBlanks(row[0]);
        name.MakeLower();
        params.push_back({name, TextToFloat(row[3])});
    }
    std::vector<tagFormulaSpan> spans;
    int paramError = 0;
    ColourFormulaSource(text, params, spans, &paramError);
    if (paramError) {
        // Shown in the result line: a box per keystroke would stop the typing.
        m_strResult = LoadLangText(paramError);
        // Written straight to the control: UpdateData(FALSE) would put old member values over
        // fields being edited. No colours are applied in this case.
        if (CWnd* w = GetDlgItem(IDC_FE_RESULT)) w->SetWindowText(m_strResult);
        return;
    }
    m_source.ApplyColours(spans);
}

void CKlineDlgEditScreenStock::OnSourceChange()
{
    // Applying colours may raise a change notice of its own; the flag stops that from recursing.
    if (m_bColouring) return;
    m_bColouring = true;
    if (g_colouringEnabled) ColourSource();
    m_bColouring = false;
}

void CKlineDlgEditScreenStock::OnPasswordCheck()
{
    // The password text stays in the disabled edit, but OnOK saves an empty one while the box is
    // not ticked.
    if (CWnd* w = GetDlgItem(IDC_FE_PASSWORD)) w->EnableWindow(IsChecked(IDC_FE_PASSWORD_CHECK));
}

void CKlineDlgEditScreenStock::OnUsablePeriods()
{
    CKlineDlgCanUsedPeriod dlg(this);
    dlg.SetPeriods(m_periods);
    // Cancel leaves m_periods as it was; the record gets the flags only in OnOK.
    if (dlg.DoModal() == IDOK) dlg.GetPeriods(m_periods);
}

void CKlineDlgEditScreenStock::OnInsertFunction()
{
    UpdateData(TRUE);
    CDialogEDITZBGSHS dlg(this);
    if (dlg.DoModal() != IDOK) return;
    m_source.SetFocus();
    // Replaces the selection, or inserts at the cursor when nothing is selected.
    m_source.ReplaceSel(InsertTextOfTitle(dlg.m_strSelected));
}

CString CKlineDlgEditScreenStock::ColourInsertText(COLORREF colour)
{
    CString s;
    // COLORREF keeps red in the lowest byte, so the digits read blue, green, red: RGB(255, 128, 0)
    // gives ",COLOR0080FF". The mask keeps the number to six digits.
    s.Format(u",COLOR%06X", static_cast<unsigned>(colour) & 0xFFFFFFu);
    return s;
}

void CKlineDlgEditScreenStock::OnInsertColour()
{
    const QColor c = QColorDialog::getColor(Qt::black, GetWidget());
    // A cancelled colour dialog returns an invalid colour; nothing is inserted then.
    if (!c.isValid()) return;
    m_source.SetFocus();
    m_source.ReplaceSel(ColourInsertText(RGB(c.red(), c.green(), c.blue())));
}

void CKlineDlgEditScreenStock::OnEditGuideText()
{
    UpdateData(TRUE);
    CDialogLOGGSSM dlg(this);
    dlg.m_bReadOnly = 0;
    dlg.m_nCaptionKind = 0;
    dlg.m_strText = m_strGuide;
    // The text waits in m_strGuide until OnOK, so cancelling the editor drops it too.
    if (dlg.DoModal() == IDOK) m_strGuide = dlg.m_strText;
    UpdateData(FALSE);
}

void CKlineDlgEditScreenStock::OnEditExplanation()
{
    UpdateData(TRUE);
    CDialogLOGGSSM dlg(this);
    dlg.m_bReadOnly = 0;
    dlg.m_nCaptionKind = 1;
    dlg.m_strText = m_strExplanation;
    if (dlg.DoModal() == IDOK) m_strExplanation = dlg.m_strText;
    UpdateData(FALSE);
}

// All refusals come before the record is touched and leave the dialog open. The name is checked
// first, then the formula is tested, then clashes in the store are looked for.
void CKlineDlgEditScreenStock::OnOK()
{
    UpdateData(TRUE);
    if (m_pFormula && !m_pFormula->m_readOnlyText.IsEmpty()) return;
    const CString source = m_source.GetText();
    const CString bare = WithoutBlanks(m_strName);
    auto refuseName = [&](UINT text) {
        ShowMessageBoxOwned(LoadLangText(text), MB_OK, nullptr);
        if (CWnd* w = GetDlgItem(IDC_FE_NAME)) w->SetFocus();
    };
    // Compared without blanks, so a reserved name with spaces in it is refused as well. The length
    // check below counts the name as typed.
    if (bare.IsEmpty() || bare == u"STOCKMODEKLINE" || bare == u"STOCKFILTER") return refuseName(4713);
    if (m_strName.GetLength() > 10) return refuseName(4750);
    TestFormula();
    // A failed test does not forbid saving; the user may confirm it.
    if (m_nErrorPos != -1 && ShowMessageBoxOwned(LoadLangText(4714), MB_OKCANCEL | MB_ICONQUESTION, nullptr) != IDOK)
        return;
    CKLineData& store = CData::GetInstance()->m_kline;
    const bool editing = !m_strEditName.IsEmpty() && m_pFormula;
    if (editing) {
        // The record being edited is passed along so that it does not clash with its own name.
        if (store.IsFormulaNameTaken(m_strName, m_pFormula)) {
            ShowMessageBoxOwned(m_strName + LoadLangText(4715), MB_OK, nullptr);
            return;
        }
        if (m_pFormula->m_block.systemFlag && ShowMessageBoxOwned(LoadLangText(4716), MB_YESNO, nullptr) != IDYES)
            return;
    } else if (m_nMode != 1 && store.FindFormula(m_strName)) {
        ShowMessageBoxOwned(m_strName + LoadLangText(4717), MB_OK, nullptr);
        return;
    }
    // Every change goes to a copy first; the store sees it whole or not at all.
    auto rec = std::make_unique<CFormularContent>();
    if (editing)
        CopyRecord(*rec, *m_pFormula);
    else {
        rec->m_block.systemFlag = 0;
        // Clamped because the per-language arrays have three entries, 0 to 2.
        const int lang = std::clamp(GetFormulaLanguage(), 0, 2);
        rec->m_categoryByLang[lang] = m_strCategory;
    }
    CFormularContent& f = *rec;
    if (m_nMode == 2) {
        // Clearing all lines first keeps old ones from surviving when fewer are entered, and
        // leaves the unset value that ends the list when it is loaded.
        std::fill(std::begin(f.m_block.hLines), std::end(f.m_block.hLines), UnsetLineValue());
        const std::vector<float> lines = ParseLineText(m_strLines);
        for (size_t i = 0; i < lines.size() && i < 7; ++i) f.m_block.hLines[i] = lines[i];
        f.m_block.mainChart = IsChecked(IDC_FE_MAIN) ? 1 : 0;
    }
    StoreVisibleCells(m_nPage == 1 ? 4 : 0);
    // Stops at the first row without a name or default: if row 3 has a gap, rows 1 and 2 are saved
    // and row 4 is not.
    int count = 0;
    while (count < 8 && !m_strParams[count][0].IsEmpty() && !m_strParams[count][3].IsEmpty()) ++count;
    bool renamed = false;
    for (int r = 0; r < count; ++r) {
        CString name = WithoutBlanks(m_strParams[r][0]);
        name.MakeLower();
        CString old = f.m_paramNames[r];
        // paramCount must still be the old count here. With two old parameters, a third row counts
        // as renamed without a look at its old name.
        if (r >= f.m_block.paramCount || old != name) renamed = true;
        f.m_paramNames[r] = name;
        f.m_block.paramMax[r] = TextToFloat(m_strParams[r][1]);
        f.m_block.paramMin[r] = TextToFloat(m_strParams[r][2]);
        if (m_nPeriodKey == -1) f.m_block.paramDefault[r] = TextToFloat(m_strParams[r][3]);
    }
    f.m_block.paramCount = static_cast<uint8_t>(count);
    f.m_source = source;
    f.m_block.passwordFlag = m_bPassword ? 1 : 0;
    // Unticking the box removes the stored password as well.
    f.m_password = m_bPassword ? m_strPassword : CString();
    f.m_description = m_strDescription;
    f.m_name = m_strName;
    f.m_explanation = m_strExplanation;
    // Only these three words are stored; a term text in another language falls back to the middle
    // one.
    f.m_term = (m_strTerm == u"长期" || m_strTerm == u"中期" || m_strTerm == u"短期") ? m_strTerm : CString(u"中期");
    std::copy(std::begin(m_periods), std::end(m_periods), std::begin(f.m_block.usablePeriods));
    f.m_guide = m_strGuide;
    f.m_category = m_strCategory;
    CategoryList::Add(m_strCategory, 0);
    f.m_block.commonFlag = m_bCommon;
    const int lang = std::clamp(GetFormulaLanguage(), 0, 2);
    f.m_descriptionByLang[lang] = m_strDescription;
    f.m_guideByLang[lang] = m_strGuide;
    f.m_explanationByLang[lang] = m_strExplanation;
    // Compares the state at opening with the new one, so the count moves by one only when the
    // formula enters or leaves the group.
    const bool wasCommonSub = m_bCommonAtOpen && !m_bMainAtOpen;
    const bool isCommonSub = f.m_block.commonFlag != 0 && f.m_block.mainChart == 0;
    if (wasCommonSub && !isCommonSub) --m_nCommonSubCharts;
    if (!wasCommonSub && isCommonSub) ++m_nCommonSubCharts;
    // Values kept per period belong to parameters by position, so a changed count or name makes
    // them unusable.
    if (count != static_cast<int>(f.m_periodValues.size()) || renamed) f.ResetPeriodValues();
    f.CheckDeployUse();
    if (editing) {
        // Written into the existing record object, so pointers to it stay valid.
        CopyRecord(*m_pFormula, f);
    } else if (m_nMode != 1) {
        // f refers to the object owned by rec, so it must not be used after this move; the record
        // is looked up again by name.
        store.ReplaceFormula(std::move(rec));
        m_pFormula = store.FindFormula(m_strName);
    }
    // Comes after the store holds the new state, so a listener that reads it gets the saved
    // formula.
    CConfig::GetInstance()->NotifyFormulasChanged();
    EndDialog(IDOK);
}

void CKlineDlgEditScreenStock::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    CColorManager* cm = CColorManager::GetInstance();
    mem.FillSolidRect(&rc, cm->GetColor(48));
    // A frame around the parameter area.
    const CRect area = MapDialogUnits(CRect(5, 75, 146, 145));
    CPen pen(PS_SOLID, 1, cm->GetColor(53));
    CPen* old = mem.SelectObject(&pen);
    mem.MoveTo(area.left, area.top);
    mem.LineTo(area.right, area.top);
    mem.LineTo(area.right, area.bottom);
    mem.LineTo(area.left, area.bottom);
    mem.LineTo(area.left, area.top);
    // The pen is destroyed before mem at the end of the method, so it must be selected out first.
    mem.SelectObject(old);
}

void CKlineDlgEditScreenStock::OnSize()
{
    // WM_SIZE can arrive before OnInitDialog has created the source edit.
    if (!m_source.GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    const CRect cell = ChildRect(*this, static_cast<UINT>(m_nCellIds[12]));
    // Measured from the last visible parameter row, so the edit follows that row if the layout
    // changes. The height never goes below 20, even in a very low window.
    const int y = cell.bottom + 12;
    m_source.MoveWindow(5, y, client.Width() - 10, std::max(20, client.Height() - y - 5));
}

LRESULT CKlineDlgEditScreenStock::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_FE_OK: OnOK(); return 0;
    case WM_FE_CANCEL: OnCancel(); return 0;
    case WM_FE_INSERT_FUNCTION: OnInsertFunction(); return 0;
    case WM_FE_TEST: TestFormula(); return 0;
    case WM_FE_OTHER: return 0;
    case WM_FE_GUIDE: OnEditGuideText(); return 0;
    case WM_FE_INSERT_COLOUR: OnInsertColour(); return 0;
    case WM_FE_EXPLAIN: OnEditExplanation(); return 0;
    case WM_FE_TAB: OnTabBarChanged(static_cast<int>(wParam)); return 0;
    case WM_FE_CHECK:
        if (wParam == IDC_FE_PASSWORD_CHECK) OnPasswordCheck();
        // The other boxes need no action on a click; their state is read when it is needed.
        return 0;
    case WM_COMMAND:
        // The OK button sends WM_FE_OK, so this case does not block saving by mouse. Returning
        // here keeps the base class from closing the dialog.
        if (LOWORD(wParam) == IDOK && lParam == 0) {
            // Enter: a line break in the source; elsewhere it does not save.
            if (IsSourceFocused()) m_source.ReplaceSel(u"\n");
            return 0;
        }
        if (LOWORD(wParam) == IDC_FE_PERIODS && HIWORD(wParam) == 0) {
            OnUsablePeriods();
            return 0;
        }
        if (LOWORD(wParam) == IDC_FE_SOURCE && HIWORD(wParam) == EN_CHANGE) {
            OnSourceChange();
            return 0;
        }
        break;
    case WM_PAINT: OnPaint(); return 0;
    // Unlike the handled messages, this one also goes on to the base class.
    case WM_SIZE: OnSize(); break;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
