// The editable drop-down box for a lot size or a price. In numeric mode every
// change of the edit text is checked against a number format (digits, one
// decimal point, a maximum number of decimals, a leading-zero rule and a value
// range); a change that breaks the rules puts the last valid text back.
// Accepted changes, selections and focus loss go to the owner through
// ITradeComboboxMessageHandler or a posted message. With the skin flag the box
// paints itself flat in its colours.
#pragma once

#include "win/ComboBox.h"

class ITradeComboboxMessageHandler
{
public:
    virtual ~ITradeComboboxMessageHandler() = default;
    virtual void OnTradeComboboxValueChanged(UINT nCtrlId) = 0;
    virtual void OnTradeComboboxKillFocus(UINT nCtrlId) = 0;
};

class CTradeCombobox : public CComboBox
{
public:
    CTradeCombobox();
    ~CTradeCombobox() override;

    void SetColors(COLORREF crBack, COLORREF crText, COLORREF crFrame, COLORREF crOther);
    // Whether a typed character may stand in the text (the character rule).
    bool IsCharAllowed(char16_t c) const;
    const CString& GetLastValidText() const { return m_strLastValid; }

    int m_bNumeric = 0;
    int m_bDecimals = 0;
    int m_bCheckMin = 0;
    double m_dMax = 0;
    double m_dMin = 0;
    int m_nMaxDecimals = 0;
    UINT m_nNotifyMsg = 0;
    int m_bAlphaNumeric = 0;
    int m_bClickable = 1;
    COLORREF m_crFrame = 0x4C4C4C;
    COLORREF m_crOther = 0;
    COLORREF m_crText = 0xFFFFFF;
    COLORREF m_crBack = 0x2B2A2A;
    CBrush m_brBack;
    CBrush m_brFrame;
    ITradeComboboxMessageHandler* m_pHandler = nullptr; // not owned
    CString m_strLastValid;
    int m_bUpdating = 0;
    int m_bSkin = 0;

protected:
    BOOL OnNotifyReflect(UINT code) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PaintBox(CDC& dc, const CRect& rc) override;

private:
    void OnEditChange();
    void OnSelChange();
    void ReportChange();
    // The edit text written by the box itself (no check follows).
    void WriteText(const CString& text);
    void Reject();
    void Flicker();
};
