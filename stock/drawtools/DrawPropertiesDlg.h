// The properties dialog of a drawn object: the date, time and price of its
// anchors and its colour. Dates and times are shown and read in the chart's
// display time zone, at the precision of the chart's period; every field is
// checked on OK, and a refused field keeps the dialog open with a message.
// The caller reads the fields back only after IDOK, so Cancel changes
// nothing.
#pragma once

#include "widgets/PngButtons.h"
#include "win/Dialog.h"
#include "win/Gdi.h"

#include <cstdint>
#include <functional>

constexpr UINT IDD_DRAW_PROPERTIES = 448;
constexpr UINT IDC_DRAW_BEGIN_DATE = 1350;
constexpr UINT IDC_DRAW_BEGIN_TIME = 1351;
constexpr UINT IDC_DRAW_END_DATE = 1352;
constexpr UINT IDC_DRAW_END_TIME = 1353;
constexpr UINT IDC_DRAW_BEGIN_PRICE = 1000;
constexpr UINT IDC_DRAW_END_PRICE = 1001;
constexpr UINT IDC_DRAW_COLOUR = 2069;

// "2024-05-13" (also with '/' or '.'), a real calendar date from 1970 to 2100.
bool ParseDrawDate(const CString& text, int& nYear, int& nMonth, int& nDay);
// "10:17", "10:17:42"; hours 0-23, minutes and seconds 0-59.
bool ParseDrawTime(const CString& text, int& nHour, int& nMinute, int& nSecond);
// A finite decimal number, blanks around it allowed, nothing else.
bool ParseDrawPrice(const CString& text, double& price);
// A price as the edit shows it: at most 7 decimals, cut (not rounded).
CString FormatDrawPrice(double price);
// The time of day kept for a chart period: minutes for the minute periods
// (1-4, 16, 35, 36), whole hours for the hour periods (17, 37, 38), seconds
// for the others.
int64_t TimeOfDayForPeriod(int nPeriod, int nHour, int nMinute, int nSecond);
// The periods whose bars have no time of day (day, week, month, year and
// the day multiple): the time fields are disabled.
bool IsDayPeriod(int nPeriod);

class CDlgDrawlineProprety : public CDialog
{
public:
    explicit CDlgDrawlineProprety(CWnd* pParent = nullptr);
    ~CDlgDrawlineProprety() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void ChooseColour();

    // The interface with the caller.
    int64_t m_tBegin = 0;
    int64_t m_tEnd = 0;
    double m_dBeginPrice = 0;
    double m_dEndPrice = 0;
    COLORREF m_crColour = 0xFF00FF;
    int m_nType = 0;
    // The chart's period code (16 time-sharing, -1 tick, 0 none).
    int m_nPeriod = 0;

    bool IsSingleAnchor() const;
    // The colour chooser (tests answer it): true with the new colour.
    std::function<bool(COLORREF& colour)> m_chooseColour;
    // Shows a refusal (the skinned message box unless set).
    std::function<void(const CString&)> m_onError;

    // The labels' rectangles: title, date and price of each anchor.
    CRect m_rcLabels[6];

private:
    CRect ControlRect(UINT id) const;
    // The skin's OK, Cancel and colour buttons over the template's.
    void PlaceSkinButtons();
    void OnPaint();
    void FillAnchor(UINT dateId, UINT timeId, UINT priceId, int64_t t, double price);
    bool ReadAnchor(UINT dateId, UINT timeId, UINT priceId, int64_t& t, double& price);
    void Refuse(UINT nText, UINT nControl);

    CFont m_fontLabel;
    CFont m_fontButton;
    CPngButtonEx m_btnOk;
    CPngButtonEx m_btnCancel;
    CPngButtonEx m_btnColour;
};
