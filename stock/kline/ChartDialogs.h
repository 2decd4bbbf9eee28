// The chart's small modal dialogs: the custom analysis period (a number and
// a unit), the reference-line prices of one product and the text of a text
// annotation with its font and colour.
#pragma once

#include "widgets/PngButtons.h"
#include "win/ComboBox.h"
#include "win/Dialog.h"
#include "win/Gdi.h"
#include "win/NumSpinCtrl.h"

#include <functional>
#include <vector>

// Runs a chart dialog modally (DoModal unless a test installs its own
// runner, which may fill the dialog's members and answer for the user).
using ChartDialogRunner = std::function<INT_PTR(CDialog& dlg)>;
void SetChartDialogRunner(ChartDialogRunner runner);
INT_PTR RunChartDialog(CDialog& dlg);

// ---- custom period ----

constexpr UINT IDD_CUSTOM_PERIOD = 220;
constexpr UINT IDC_CUSTOM_NUMBER = 1000;
constexpr UINT IDC_CUSTOM_UNIT = 993;
constexpr UINT IDC_CUSTOM_SPIN = 1079;

// A unit of the custom period: its accepted range, the number it presets and
// the period code it yields.
struct tagCustomPeriodUnit
{
    UINT nTextId;
    int nMin, nMax, nPreset;
    int nPeriod;
};
const tagCustomPeriodUnit& GetCustomPeriodUnit(int nUnit);
// The configuration's custom multiple of a custom period code (15, 16, 17);
// null for another code.
int32_t* CustomMultipleOf(int nPeriod);

class CRenYiZhouqi : public CDialog
{
public:
    explicit CRenYiZhouqi(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Picks a unit as the combo box does: range and preset follow.
    void SelectUnit(int nUnit);
    int GetUnit() const { return m_unit.GetCurSel(); }

    int m_nNumber = 10;
    int m_nPeriod = 0;
    CComboBox m_unit;
    CNumSpinCtrl m_spin;
    CPngButtonEx m_btnOK;
    CFont m_font;
    // Shows the refusal of an out-of-range number (a message box unless set).
    std::function<void(const CString&)> m_onRangeError;

private:
    void LayOkButton();
};

// ---- reference lines ----

constexpr UINT IDD_REFERENCE_LINES = 360;
constexpr UINT IDC_REFERENCE_FIRST = 33703;
constexpr int kReferenceLineEdits = 8;

// A price as the user typed it: blanks around it are dropped; one leading
// minus is allowed; anything else but digits and points makes it invalid
// (false); the leading decimal number is taken (a second point ends it, a
// lone point is 0).
bool ParseReferencePrice(const CString& text, float& price);

class CReferenceLineDlg : public CDialog
{
public:
    explicit CReferenceLineDlg(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_nCodeId = 0;
    std::vector<float> m_prices;
};

// ---- text annotation ----

constexpr UINT IDD_INPUT_TEXT = 271;
constexpr UINT IDC_INPUT_TEXT = 1000;
constexpr UINT IDC_INPUT_FONT = 2068;

class CInputText : public CDialog
{
public:
    explicit CInputText(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The font button: the system font chooser on the current font; a
    // confirmed choice replaces font and colour, a cancelled one keeps them.
    void ChooseFont();

    CString m_strText;
    LOGFONTW m_font{};
    COLORREF m_crText = RGB(255, 0, 0);
    // The chooser (tests answer it): true with the new font and colour.
    std::function<bool(LOGFONTW& font, COLORREF& color)> m_chooseFont;
};
