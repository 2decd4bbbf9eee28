// The swap-rate table: the dealer's history of swap rates between two dates,
// ten rows a page, downloaded as an XML report and shown in a five-column
// grid with the pager strip below it.
//
// Each query has its own request number and its own report file, so an
// answer that arrives after a newer query was started is dropped; the
// report is read with the program's XML reader and every field is checked,
// and a damaged report shows an error row instead of rows.
//
// GUI thread only.
#pragma once

#include "orders/DlgQueryPage.h"
#include "tradepanels/GridCtrl2.h"
#include "widgets/SkinControls.h"
#include "widgets/SkinDialog.h"
#include "win/DateTimeCtrl.h"
#include "win/Gdi.h"

#include <memory>

class CHttpFileDownload;

constexpr UINT IDD_INTREST = 1690;
constexpr UINT IDC_INTREST_BEGIN = 1350;
constexpr UINT IDC_INTREST_END = 1351;
constexpr UINT IDC_INTREST_GRID = 46930;
constexpr UINT IDC_INTREST_QUERY = 46931;
constexpr UINT WM_INTREST_QUERY = 0x46F;
constexpr UINT_PTR kIntrestTimeoutTimer = 133;
constexpr int kIntrestPageRows = 10;
// The first request number of the table's queries.
constexpr int kIntrestFirstRequest = 6;

// What a report file held.
struct tagSwapReport
{
    enum EState
    {
        kRefused,  // well-formed, but the query was not answered with rows (Code not OK)
        kDamaged,  // not XML, or a field missing, too long or not a number
        kRows,     // the rows (possibly none) and the total count
    } state = kDamaged;
    long long nTotalCount = -1; // -1: not given
    struct tagRow
    {
        CString time, code, swapLong, swapShort, interestMode;
    };
    std::vector<tagRow> rows;
};
// Reads a report file.
tagSwapReport ReadSwapReport(const CString& path);

class CDlgIntrest : public IBaseSkinDialog
{
public:
    CDlgIntrest();
    ~CDlgIntrest() override;

    BOOL OnInitDialog() override;
    void OnOK() override { ShowWindow(SW_HIDE); }
    void OnCancel() override { ShowWindow(SW_HIDE); }
    void ChangeLanguage();
    // The address of a query of the given page (the account escaped).
    CString BuildRequestUrl(int page) const;
    // The report file of a request.
    static CString ReportFileOf(int requestNo);

    int m_bQuerying = 0;
    CFont m_fontQuery;
    CBitmap m_bmpQuery;
    CGridCtrl2 m_grid;
    CSkinButton m_btnQuery;
    CDateTimeCtrl m_dtBegin;
    CDateTimeCtrl m_dtEnd;
    CDlgQueryPage m_pager;
    std::unique_ptr<CHttpFileDownload> m_pDownload;
    int m_nTotalPages = 1;
    int m_nRequestedPage = 1;
    // The request number of the query in flight (or of the last one).
    int m_nRequestNo = kIntrestFirstRequest - 1;
    // Whether the grid shows the error row of a damaged report.
    bool m_bErrorRow = false;

protected:
    LRESULT OnQuery(WPARAM, LPARAM);
    LRESULT OnDownloadDone(WPARAM, LPARAM);
    void OnTimer(UINT_PTR id);
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnReturnOne(WPARAM, LPARAM) { return 1; }
    DECLARE_MESSAGE_MAP()

private:
    void EndQuery();
    void ReadReport(const CString& path);
    void Layout();
    void SetInfo(const CString& text);
};

// The controller's one table (created on first use, hidden).
CDlgIntrest* GetSwapTable(bool create);
void DestroySwapTable();
