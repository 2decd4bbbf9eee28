// The server speed test dialog: one grid of the quote servers and one of the
// trade servers of the current environment, each server with its latency,
// the share of probes it answered and a rating, measured by the speed-test
// library; the user may reconnect with a chosen quote and/or trade server.
// Opened modally by the main frame's command and by the status bar.
#pragma once

#include "grid/GridCtrl.h"
#include "speedtest/VandrelTester.h"
#include "widgets/PngButtons.h"
#include "win/Dialog.h"
#include "win/Gdi.h"

#include <vector>

constexpr UINT IDD_TEST_SERVER_SPEED = 451;
constexpr UINT IDC_SPEED_QUOTE_GRID = 12001;
constexpr UINT IDC_SPEED_TRADE_GRID = 12002;
constexpr UINT IDC_SPEED_START = 1227;
constexpr UINT IDC_SPEED_OK = 1228;
constexpr UINT IDC_SPEED_BACK = 1229;
constexpr UINT IDC_SPEED_RECONNECT = 1230;
constexpr UINT IDC_SPEED_SET_DEFAULT = 1231;
constexpr UINT IDC_SPEED_CLEAR_DEFAULT = 1232;
constexpr UINT IDC_SPEED_AUTO = 1086;
// The buttons' click messages and the tester's announcement.
constexpr UINT WM_SPEED_START = 0x464;
constexpr UINT WM_SPEED_RECONNECT = 0x46F;
constexpr UINT WM_SPEED_BACK = 0x470;
constexpr UINT WM_SPEED_RESULT = 0x178D;

class CDlgTestServerSpeed : public CDialog
{
public:
    struct TestSvrSpeed_Server
    {
        CString strAddress;
        uint16_t nPort = 0;
        int nLatency = -1; // -1 not measured
        int nCountA = -1;
        int nCountB = -1;
    };
    // Group 0 the quote servers, 1 the trade servers.
    struct tagServerGroup
    {
        CGridCtrl grid;
        std::vector<TestSvrSpeed_Server> servers;
        CString strDefault;
        uint16_t nDefaultPort = 0;
        int bTesting = 0;
    };

    explicit CDlgTestServerSpeed(CWnd* pParent = nullptr);
    ~CDlgTestServerSpeed() override;

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void LoadServerLists();
    void StartGroupTest(int group);
    void OnStartTest();
    void OnReconnectChosen();
    LRESULT OnTestResult(WPARAM, LPARAM kind);
    // Shows a result list in a group's grid (the second half of OnTestResult).
    void ApplyResults(int group, const std::vector<tagSpeedTestResult>& results);
    void OnGridClick(int group, int row, int col);
    void OnGridDblClk(int group, int row);
    // Sorts a group's rows by a column (CompareServerRows).
    void SortGroup(int group, int col, BOOL ascending);
    // Orders two rows of a group; below 0 when a comes first ascending.
    int CompareServerRows(int group, int rowA, int rowB, int col) const;
    int GetChosenRow(int group) const;

    // The dialog's parts (tests).
    CGridCtrl& GetGrid(int group) { return m_groups[group == 0 ? 0 : 1].grid; }
    const tagServerGroup& GetGroup(int group) const { return m_groups[group == 0 ? 0 : 1]; }
    CPngButtonEx& GetStartButton() { return m_btnStart; }
    const CRect& GetLayoutRect(int index) const { return m_rcLayout[index]; }

    // Texts of a result.
    static CString FormatPercent(unsigned countA, unsigned countB);
    // The rating's language text for a latency, 0 when not usable.
    static UINT RatingTextId(unsigned latency);
    DECLARE_MESSAGE_MAP()

private:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void Layout();
    void SetupGrid(int group);
    void FillGroup(int group, const std::vector<tagSpeedTestServer>& servers);
    void UpdateStartButton();
    void ShowDashes(int group, int row);
    // The server a row of a group shows, null when none.
    const TestSvrSpeed_Server* ServerOfRow(int group, int row) const;
    TestSvrSpeed_Server* ServerOfRow(int group, int row);

    tagServerGroup m_groups[2];
    // 0 caption band, 1 quote grid, 2 trade grid, 3 start, 4 reconnect,
    // 5 back; 6..10 unused.
    CRect m_rcLayout[11];
    IVandrelTester* m_pTester = nullptr;
    CPngButtonEx m_btnStart, m_btnReconnect, m_btnBack;
    CFont m_font;
    // The sort of each grid: column and order.
    int m_nSortColumn[2] = {2, 2};
    BOOL m_bSortAscending[2] = {TRUE, TRUE};
};

// Runs the dialog modally (the main frame's command 33738 and the status bar).
INT_PTR RunServerSpeedTest(CWnd* pParent);
