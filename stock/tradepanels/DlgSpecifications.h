// The contract specification of one product: a two-column table of label and
// value built from the trade store's specification document (JSON), with
// the margin tiers that fold open and shut under the initial-margin row.
//
// GUI thread only; built per request and run modally.
#pragma once

#include "grid/GridCtrl.h"
#include "win/Dialog.h"
#include "win/Gdi.h"

#include <string>

constexpr UINT IDD_SPECIFICATIONS = 33800;
constexpr UINT IDC_SPEC_NAME = 33801;
constexpr UINT IDC_SPEC_NOTE = 2062;
constexpr UINT IDC_SPEC_GRID = 10001;
constexpr int kSpecRowHeight = 26;

class CDlgSpecifications : public CDialog
{
public:
    explicit CDlgSpecifications(CWnd* pParent = nullptr);
    ~CDlgSpecifications() override;

    // Takes the document; the dialog owns the buffer from the call on.
    void SetSpecText(char* text, size_t length);
    void SetSpecText(const std::string& text) { m_strSpecJson = text; }
    BOOL OnInitDialog() override;
    // (Re)builds the table from the document.
    void BuildTable();
    // A click on the fold button of row r.
    void ToggleFold(int row);

    CGridCtrl m_grid;
    std::string m_strSpecJson;
    int m_nCodeId = 0;
    CBitmap m_bmpCellBtn;
    CString m_strShowName; // what static 33801 shows

protected:
    LRESULT OnNotifyMsg(WPARAM, LPARAM);
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    int AddRow(const CString& label, const CString& value);
    void AddMarginRows(const std::string& marginCurrency, unsigned initial, unsigned holiday, unsigned symbolId,
                       int& hedged, bool& tierMode);
};

// Opens the specification of the product code id from the trade store's
// document; false (nothing opened) for an unknown product.
bool ShowSpecificationDialog(DWORD codeId, const std::string& json);
