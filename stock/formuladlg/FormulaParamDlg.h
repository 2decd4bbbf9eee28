// The usable-period dialog (in which periods a formula may be used) and the
// indicator parameter dialog (an indicator's parameter values for the
// chart's period, for all periods or, on the time-sharing and tick charts,
// its defaults).
#pragma once

#include "formuladlg/FormulaControls.h"
#include "widgets/PngButtons.h"
#include "win/Dialog.h"
#include "win/Gdi.h"

#include <memory>

class CFormularContent;

constexpr UINT IDD_USABLE_PERIODS = 142;
constexpr UINT IDD_INDICATOR_PARAMS = 158;
constexpr int kUsablePeriodCount = 14;
// The check boxes of the usable periods, in the order of the record's bytes.
extern const UINT kUsablePeriodIds[kUsablePeriodCount];

class CKlineDlgCanUsedPeriod : public CDialog
{
public:
    explicit CKlineDlgCanUsedPeriod(CWnd* pParent = nullptr);
    ~CKlineDlgCanUsedPeriod() override;
    void SetPeriods(const BYTE* periods);
    void GetPeriods(BYTE* periods) const;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int m_nCheck[kUsablePeriodCount] = {};

private:
    CWnd m_boxes[kUsablePeriodCount];
};

// The per-period slot of a chart period code for the parameter dialog; -1
// when the period has none (the year among them).
int ParamPeriodSlot(int periodCode);

// Parameter rows: labels, value edits and spin controls by row.
extern const UINT kParamLabelIds[8];
extern const UINT kParamEditIds[8];
extern const UINT kParamSpinIds[8];
constexpr UINT IDC_PARAM_DEFAULTS = 959;
constexpr UINT IDC_PARAM_ALL_PERIODS = 1086;

class CKlineDlgChangeIndexParam : public CDialog
{
public:
    explicit CKlineDlgChangeIndexParam(CWnd* pParent = nullptr);
    ~CKlineDlgChangeIndexParam() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* pDX) override;

    // The restore-defaults command.
    void RestoreDefaults();
    // Ticks or clears the all-periods check box as a click does.
    void SetAllPeriods(bool on);
    bool IsAllPeriodsShown() const;

    BYTE m_bOpened = 0;
    CFormularContent* m_pFormula = nullptr; // found by name, belongs to the store
    float m_fValues[8] = {};
    int m_nPane = 0;
    CString m_strName; // set by the caller
    // Set by the caller: the chart's period code and mode (0 K-line chart,
    // else the time-sharing or tick chart, whose parameters are the defaults).
    int m_nPeriodCode = 0;
    int m_nDefaultsMode = 0;
    int m_bAllPeriods = 0;

    CPngButtonEx m_btnOk;
    CPngButtonEx m_btnCancel;
    CPngButtonEx m_btnDefaults;
    CFloatEdit m_edits[8];
    CFont m_font;

private:
    void LoadValues();
    void Layout();
    void StepValue(int row, int delta);
    void OnPaint();
    CWnd m_check;
    CWnd m_spins[8];
    int m_nRows = 0;
};
