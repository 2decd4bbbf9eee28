/*
 * Measures the quote and the trade servers side by side and lets the user reconnect to the ones
 * picked. Opening the dialog fills two grids and starts a test for each; WM_SPEED_RESULT then
 * makes it fetch that group's results, match them to rows by address and port, and sort the grid.
 * Group 0 is the quote servers and group 1 the trade servers throughout. Sorting reorders the rows
 * but not the server lists, so each row carries the index of its server in the item data of column
 * 0. The data of column 4 tells whether the row's server may be used for reconnecting.
 */
#include "login/DlgTestServerSpeed.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/GridPublic.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "grid/GridAdapters.h"
#include "grid/GridDefs.h"
#include "login/LoginServers.h"
#include "login/LoginSpeedTest.h"
#include "shell/LoginDialogLink.h"
#include "shell/MessageBoxes.h"
#include "widgets/MemDCLy.h"
#include "win/Profile.h"
#include "tradepanels/TradeDraw.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace {

constexpr UINT IDS_SPD_CAPTION = 50328, IDS_SPD_BAND = 50321, IDS_SPD_TESTING = 50323, IDS_SPD_START = 50324;
constexpr UINT IDS_SPD_BACK = 50330, IDS_SPD_RECONNECT = 50334, IDS_SPD_QUOTE_NAME = 50325,
               IDS_SPD_TRADE_NAME = 50326;
constexpr UINT IDS_SPD_FAILED = 50327, IDS_SPD_BEST = 50335, IDS_SPD_NO_CHOICE = 50343,
               IDS_SPD_NOT_USABLE = 50345;
// "数据源断开": a quote server the data source could not be connected to.
constexpr UINT IDS_SPD_SOURCE_DOWN = 71800;
// Column 0 holds the check box and the server index, 1 the name, 2 the latency, 3 the percentage,
// 4 the rating text with the usable flag as its data. SortGroup, ShowDashes and ApplyResults rely
// on these positions.
constexpr int kSpdColumns = 5;
constexpr int kSpdRowHeight = 25;
const int kSpdWidths[kSpdColumns] = {25, 120, 120, 120, 118};

// The template's buttons are hidden when the dialog opens; three of them are replaced by skinned
// buttons with the same ids.
const DialogTemplate kSpeedTemplate = {IDD_TEST_SERVER_SPEED,
                                       340,
                                       270,
                                       u"系统测速",
                                       9,
                                       true,
                                       {{IDC_SPEED_START, u"BUTTON", 7, 250, 50, 14, 0, u"开始测速"},
                                        {IDC_SPEED_OK, u"BUTTON", 60, 250, 50, 14, 0, u"确定"},
                                        {IDC_SPEED_BACK, u"BUTTON", 283, 250, 50, 14, 0, u"返回"},
                                        {IDC_SPEED_RECONNECT, u"BUTTON", 113, 250, 60, 14, 0, u"使用所选重连"},
                                        {IDC_SPEED_SET_DEFAULT, u"BUTTON", 176, 250, 50, 14, 0, u"设为默认"},
                                        {IDC_SPEED_CLEAR_DEFAULT, u"BUTTON", 229, 250, 50, 14, 0, u"取消默认"},
                                        {IDC_SPEED_AUTO, u"BUTTON", 7, 235, 80, 10, 0, u"系统自动选择"}}};
RAVN5_DIALOG_TEMPLATE(kSpeedTemplate);

// One row of a grid, as sorting moves it.
struct tagSpdRow
{
    CString text[kSpdColumns];
    // Has to travel with the text: column 0 ties the row to its server and column 4 holds the
    // usable flag, so a row moved without them would reconnect to another server than the one it
    // names.
    LPARAM data[kSpdColumns] = {};
    // The state of column 0 alone, which holds the check mark; the user's choice thus follows its
    // server when the rows are sorted.
    UINT state0 = 0;
};

// The percentage as a number for sorting. The counts of -1 that mark a server without a result
// give 0 here, as does a zero divisor.
double SpdPercent(int a, int b) { return b > 0 && a > 0 ? static_cast<double>(a) / b * 100.0 : 0.0; }

} // namespace

BEGIN_MESSAGE_MAP(CDlgTestServerSpeed, CDialog)
ON_WM_PAINT()
ON_WM_SIZE()
END_MESSAGE_MAP()

CDlgTestServerSpeed::CDlgTestServerSpeed(CWnd* pParent) : CDialog(IDD_TEST_SERVER_SPEED, pParent)
{
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
}

CDlgTestServerSpeed::~CDlgTestServerSpeed()
{
    // The tester's threads end before the windows they report to.
    if (m_pTester) {
        m_pTester->Uninitialise();
        ReleaseVandrelInterface(m_pTester);
        m_pTester = nullptr;
    }
    DestroyWindow();
}

// The dialog lives on the stack, so its destructor shuts the tester down as soon as the modal loop
// has returned.
INT_PTR RunServerSpeedTest(CWnd* pParent)
{
    CDlgTestServerSpeed dlg(pParent);
    return dlg.DoModal();
}

BOOL CDlgTestServerSpeed::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(LoadLangText(IDS_SPD_CAPTION));
    // Done before the skinned buttons exist, since they take over ids from this list and could
    // otherwise be found and hidden here.
    for (UINT id : {IDC_SPEED_START, IDC_SPEED_OK, IDC_SPEED_BACK, IDC_SPEED_RECONNECT, IDC_SPEED_SET_DEFAULT,
                    IDC_SPEED_CLEAR_DEFAULT, IDC_SPEED_AUTO})
        if (CWnd* item = GetDlgItem(static_cast<int>(id))) item->ShowWindow(SW_HIDE);
    // The rectangles are needed already for creating the buttons and grids below. The second call,
    // after SetupGrid, places the finished windows.
    Layout();

    const bool white = CUserUsageHabit::GetInstance()->GetTheme() == 1;
    struct Face
    {
        CPngButtonEx* button;
        UINT id, text, message;
        int rect;
    } faces[3] = {{&m_btnBack, IDC_SPEED_BACK, IDS_SPD_BACK, WM_SPEED_BACK, 5},
                  {&m_btnReconnect, IDC_SPEED_RECONNECT, IDS_SPD_RECONNECT, WM_SPEED_RECONNECT, 4},
                  {&m_btnStart, IDC_SPEED_START, IDS_SPD_START, WM_SPEED_START, 3}};
    for (Face& f : faces) {
        f.button->Create(LoadLangText(f.text), m_rcLayout[f.rect], this, f.id, static_cast<int>(f.message));
        f.button->UseDialogLook(white ? 640 : 645, &m_font);
    }
    SetupGrid(0);
    SetupGrid(1);
    Layout();

    m_pTester = GetVandrelInterface();
    m_pTester->Initialise();
    // The window is registered before the first test is started, because a test's end is learned
    // only from this message.
    m_pTester->RegisterWindow(GetSafeHwnd(), WM_SPEED_RESULT);
    m_pTester->Prepare();
    m_pTester->SetOption(SPEEDTEST_OPTION_PROTOCOL);
    // The grids must exist and be filled before the tests start: StartGroupTest resets the rows it
    // finds, and the results are matched against them.
    LoadServerLists();
    StartGroupTest(0);
    StartGroupTest(1);
    return TRUE;
}

void CDlgTestServerSpeed::SetupGrid(int group)
{
    CGridCtrl& grid = GetGrid(group);
    grid.Create(m_rcLayout[group == 0 ? 1 : 2], this, group == 0 ? IDC_SPEED_QUOTE_GRID : IDC_SPEED_TRADE_GRID);
    CGridPublicAdapter adapter(grid);
    const std::vector<CString> titles = {CString(), LoadLangText(50318), LoadLangText(50320), LoadLangText(50319),
                                         LoadLangText(50332)};
    CGridPublic::GetInstance()->FillGrid(titles, &adapter);
    CColorManager* cm = CColorManager::GetInstance();
    grid.SetGridBkColor(cm->GetColor(48));
    grid.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(&m_font), 1);
    grid.SetRowHeight(0, kSpdRowHeight);
    grid.ExpandColumnsToFit();
    // Set after the columns have been fitted, so that the fixed widths are the ones that remain.
    for (int c = 0; c < kSpdColumns; ++c) grid.SetColumnWidth(c, kSpdWidths[c]);
    // Sorting goes through CompareServerRows, not the grid's own compare.
    grid.SetHeaderSort(FALSE);
    grid.SetEditable(FALSE);
    grid.SetSortColumn(2);
}

// Computes the areas from the client size: 0 is the notice band, 1 and 2 the quote and trade
// grids, 3 to 5 the start, reconnect and back buttons. With a height of 405 the quote grid ends at
// 180 - 5 = 175, the trade grid runs from 190 to 360 and the buttons from 371 to 395. Windows not
// yet created are passed over, so it can run before the controls exist and on an early WM_SIZE.
void CDlgTestServerSpeed::Layout()
{
    CRect rc;
    GetClientRect(&rc);
    const int W = rc.Width(), H = rc.Height();
    m_rcLayout[0] = CRect(6, 3, W - 6, 28);
    m_rcLayout[1] = CRect(6, 28, W - 6, (H - 45) / 2 - 5);
    m_rcLayout[2] = CRect(6, (H - 45) / 2 + 10, W - 6, H - 45);
    m_rcLayout[3] = CRect(10, H - 34, 85, H - 10);
    m_rcLayout[4] = CRect(107, H - 34, 197, H - 10);
    m_rcLayout[5] = CRect(W - 85, H - 34, W - 10, H - 10);
    if (GetGrid(0).GetSafeHwnd()) GetGrid(0).MoveWindow(m_rcLayout[1]);
    if (GetGrid(1).GetSafeHwnd()) GetGrid(1).MoveWindow(m_rcLayout[2]);
    if (m_btnStart.GetSafeHwnd()) m_btnStart.MoveWindow(m_rcLayout[3]);
    if (m_btnReconnect.GetSafeHwnd()) m_btnReconnect.MoveWindow(m_rcLayout[4]);
    if (m_btnBack.GetSafeHwnd()) m_btnBack.MoveWindow(m_rcLayout[5]);
}

void CDlgTestServerSpeed::OnSize(UINT, int, int)
{
    Layout();
    Invalidate();
}

// Empties grids and server lists together, leaving only the header row. FillGroup appends to the
// list and numbers its rows from 0, so a list that was not cleared would make the row indices
// point at old entries.
void CDlgTestServerSpeed::LoadServerLists()
{
    for (int g = 0; g < 2; ++g) {
        GetGrid(g).SetRowCount(1);
        m_groups[g].servers.clear();
    }
    if (m_pTester) m_pTester->SetServerListUser(CString());
    CString tradeIni = GetUserServerIniPath();
    std::error_code ec;
    // The user's own trade server file is preferred, and the environment's file is used when there
    // is none. The overload with an error code reports a failed lookup as false instead of
    // throwing.
    if (tradeIni.IsEmpty() || !std::filesystem::exists(tradeIni.ToUtf8(), ec))
        tradeIni = CConfig::GetInstance()->GetEnvServerIniPath();
    FillGroup(0, ToSpeedTestServers(GetEnvQuoteServers()));
    FillGroup(1, ToSpeedTestServers(ReadTradeServerFile(tradeIni)));
}

// Clearing the data of column 4 also bars the row from reconnecting until a new result arrives.
// The server's stored latency is left alone, so sorting during a test still uses the previous
// measurement.
void CDlgTestServerSpeed::ShowDashes(int group, int row)
{
    CGridCtrl& grid = GetGrid(group);
    for (int c = 2; c < kSpdColumns; ++c) grid.SetItemText(row, c, u"---");
    grid.SetItemData(row, 4, 0);
}

// Goes through the index in column 0 rather than the row number: after a sort, row 1 may hold
// index 3 and so stand for servers[3]. An index outside the list gives null, a negative one
// included, since the cast to size_t makes it huge.
const CDlgTestServerSpeed::TestSvrSpeed_Server* CDlgTestServerSpeed::ServerOfRow(int group, int row) const
{
    const tagServerGroup& g = GetGroup(group);
    const auto index = static_cast<size_t>(g.grid.GetItemData(row, 0));
    return index < g.servers.size() ? &g.servers[index] : nullptr;
}

// The pointer goes into the group's vector and holds only until LoadServerLists clears or refills
// it.
CDlgTestServerSpeed::TestSvrSpeed_Server* CDlgTestServerSpeed::ServerOfRow(int group, int row)
{
    return const_cast<TestSvrSpeed_Server*>(std::as_const(*this).ServerOfRow(group, row));
}

void CDlgTestServerSpeed::FillGroup(int group, const std::vector<tagSpeedTestServer>& servers)
{
    CGridCtrl& grid = GetGrid(group);
    tagServerGroup& g = m_groups[group == 0 ? 0 : 1];
    CColorManager* cm = CColorManager::GetInstance();
    grid.SetRowCount(1 + static_cast<int>(servers.size()));
    const CString prefix = LoadLangText(group == 0 ? IDS_SPD_QUOTE_NAME : IDS_SPD_TRADE_NAME);
    for (size_t i = 0; i < servers.size(); ++i) {
        TestSvrSpeed_Server s;
        s.strAddress = servers[i].strHost;
        s.nPort = static_cast<uint16_t>(servers[i].nPort);
        g.servers.push_back(s);
        const int row = static_cast<int>(i) + 1;
        if (CGridCellBase* cell = grid.GetCell(row, 0)) cell->SetCheckBox(TRUE);
        grid.SetItemState(row, 0, grid.GetItemState(row, 0) & ~GVIS_CHECKED);
        // Row i + 1 gets index i, as row 0 is the header. The number in the name is fixed here too
        // and stays with the server when rows are sorted.
        grid.SetItemData(row, 0, static_cast<LPARAM>(i));
        CString name;
        name.Format(u"%s%d", prefix, row);
        grid.SetItemText(row, 1, name);
        ShowDashes(group, row);
        for (int c = 0; c < kSpdColumns; ++c) {
            grid.SetItemBkColour(row, c, cm->GetColor(48));
            grid.SetItemFgColour(row, c, cm->GetColor(89));
        }
        grid.SetRowHeight(row, kSpdRowHeight);
    }
    grid.Invalidate();
}

// The two groups share one button, which stays disabled until neither of them is testing.
void CDlgTestServerSpeed::UpdateStartButton()
{
    const bool testing = m_groups[0].bTesting || m_groups[1].bTesting;
    m_btnStart.SetWindowText(LoadLangText(testing ? IDS_SPD_TESTING : IDS_SPD_START));
    m_btnStart.EnableAndRefresh(testing ? FALSE : TRUE);
}

void CDlgTestServerSpeed::StartGroupTest(int group)
{
    CGridCtrl& grid = GetGrid(group);
    for (int r = 1; r < grid.GetRowCount(); ++r) ShowDashes(group, r);
    grid.Invalidate();
    m_groups[group == 0 ? 0 : 1].bTesting = 1;
    UpdateStartButton();
    if (!m_pTester) return;
    m_pTester->SetTestMode(SPEEDTEST_MODE_FULL);
    m_pTester->SetEnvironment(CConfig::GetInstance()->IsDemo() ? 1 : 0);
    // The starting call needs a result vector but its content is not used; OnTestResult fetches
    // the results with a second call whose first argument is 0.
    std::vector<tagSpeedTestResult> discarded;
    // The tester's kinds run opposite to the group numbers: kind 1 is group 0 and kind 0 is group
    // 1. OnTestResult turns them back.
    m_pTester->Test(1, group == 0 ? 1 : 0, discarded);
}

void CDlgTestServerSpeed::OnStartTest()
{
    for (int g = 0; g < 2; ++g)
        if (!m_groups[g].bTesting) StartGroupTest(g);
}

LRESULT CDlgTestServerSpeed::OnTestResult(WPARAM, LPARAM kind)
{
    const int group = kind == 1 ? 0 : 1;
    m_groups[group].bTesting = 0;
    UpdateStartButton();
    std::vector<tagSpeedTestResult> results;
    if (m_pTester) m_pTester->Test(0, static_cast<int>(kind), results);
    ApplyResults(group, results);
    return 0;
}

// A percentage in whole numbers, cut off rather than rounded: 2 of 3 gives "66". A share above
// zero but under one percent, such as 1 of 200, is shown as "1" so that it differs from a true
// zero.
CString CDlgTestServerSpeed::FormatPercent(unsigned countA, unsigned countB)
{
    if (countA == 0 || countB == 0) return u"0";
    const double v = static_cast<double>(countA) / countB * 100.0;
    if (v < 1.0) return u"1";
    CString s;
    s.Format(u"%d", static_cast<int>(v));
    return s;
}

// Each bound belongs to the next band: 49 gives 50336 and 50 gives 50337. The answer 0 means
// unreachable, which ApplyResults shows as failed and treats as not usable.
UINT CDlgTestServerSpeed::RatingTextId(unsigned latency)
{
    if (latency < 50) return 50336;
    if (latency < 150) return 50337;
    if (latency < 300) return 50338;
    if (latency < 500) return 50339;
    if (latency < SPEEDTEST_UNREACHABLE) return 50340;
    return 0;
}

void CDlgTestServerSpeed::ApplyResults(int group, const std::vector<tagSpeedTestResult>& results)
{
    group = group == 0 ? 0 : 1;
    CGridCtrl& grid = GetGrid(group);
    const tagSpeedTestResult* best = nullptr;
    for (const tagSpeedTestResult& r : results)
        if (r.bBest) {
            // Points into the results, which the caller keeps alive for the whole call. The first
            // one marked is taken.
            best = &r;
            break;
        }
    for (int row = 1; row < grid.GetRowCount(); ++row) {
        TestSvrSpeed_Server* server = ServerOfRow(group, row);
        if (!server) continue;
        const tagSpeedTestResult* found = nullptr;
        for (const tagSpeedTestResult& r : results)
            if (r.strAddress == server->strAddress && r.nPort == server->nPort) {
                found = &r;
                break;
            }
        if (!found) {
            grid.SetItemText(row, 2, u"---");
            grid.SetItemText(row, 3, u"---");
            grid.SetItemText(row, 4, LoadLangText(IDS_SPD_FAILED));
            grid.SetItemData(row, 4, 0);
            // A latency of -1 marks the server as unmeasured, which CompareServerRows and
            // SortGroup use to put it at the bottom. This also wipes the values of an earlier
            // successful test.
            server->nLatency = server->nCountA = server->nCountB = -1;
            continue;
        }
        CString latency;
        latency.Format(u"%d", static_cast<int>(found->nLatency));
        grid.SetItemText(row, 2, latency);
        grid.SetItemText(row, 3, FormatPercent(found->nCountA, found->nCountB));
        const UINT rating = RatingTextId(found->nLatency);
        int usable = rating != 0 ? 1 : 0;
        CString text = LoadLangText(rating != 0 ? rating : IDS_SPD_FAILED);
        // A quote server that answers but whose data source is not connected
        // says so; an unreachable one stays "failed".
        if (group == 0 && usable && found->nStatus != 1) {
            text = LoadLangText(IDS_SPD_SOURCE_DOWN);
            usable = 0;
        }
        // The mark goes only to a usable row, so a quote server whose data source is down does not
        // get it even when the tester calls it best.
        if (usable && best && best->strAddress == server->strAddress && best->nPort == server->nPort)
            text += u"(" + LoadLangText(IDS_SPD_BEST) + u")";
        grid.SetItemText(row, 4, text);
        grid.SetItemData(row, 4, usable);
        // Clamped because a larger unsigned value would turn negative as an int; 0xFFFFFFFF would
        // become -1 and pass for an unmeasured server.
        server->nLatency = static_cast<int>(std::min<unsigned>(found->nLatency, 0x7FFFFFFF));
        server->nCountA = static_cast<int>(std::min<unsigned>(found->nCountA, 0x7FFFFFFF));
        server->nCountB = static_cast<int>(std::min<unsigned>(found->nCountB, 0x7FFFFFFF));
    }
    // Every new result puts the group back to ascending latency, whatever column the user had
    // sorted by.
    SortGroup(group, 2, TRUE);
}

// Gives a negative, zero or positive order for two rows. For latency the tie is broken by the
// percentage: at 40 each, 2 of 10 comes before 5 of 10. Other columns, and rows still equal, are
// compared by the grid's function for the column's kind.
int CDlgTestServerSpeed::CompareServerRows(int group, int rowA, int rowB, int col) const
{
    const tagServerGroup& g = GetGroup(group);
    const TestSvrSpeed_Server* a = ServerOfRow(group, rowA);
    const TestSvrSpeed_Server* b = ServerOfRow(group, rowB);
    const int la = a ? a->nLatency : -1, lb = b ? b->nLatency : -1;
    // Settled before the counts are read, so a and b cannot be null further down: a missing server
    // counts as -1 and returns here.
    if (la == -1 && lb == -1) return 0;
    if (la == -1) return 1;
    if (lb == -1) return -1;
    if (col == 2) {
        if (la != lb) return la < lb ? -1 : 1;
        const double pa = SpdPercent(a->nCountA, a->nCountB), pb = SpdPercent(b->nCountA, b->nCountB);
        if (pa != pb) return pa < pb ? -1 : 1;
    }
    const CGridCellBase* ca = g.grid.GetCell(rowA, col);
    const CGridCellBase* cb = g.grid.GetCell(rowB, col);
    switch (g.grid.GetColumnKind(col)) {
    case 2: return CGridCtrl::pfnCellNumericCompare(ca, cb, 0);
    case 3: return CGridCtrl::pfnCellDecimalCompare(ca, cb, 0);
    case 4: return CGridCtrl::pfnCellDataCompare(ca, cb, 0);
    default: return CGridCtrl::pfnCellTextCompare(ca, cb, 0);
    }
}

// Sorts a list of row numbers first, then copies the rows out in that order and writes them back
// from row 1. The copy is needed because writing directly would overwrite rows not yet read. Text,
// data and the check state move; colours and heights need not, since FillGroup gives all rows the
// same.
void CDlgTestServerSpeed::SortGroup(int group, int col, BOOL ascending)
{
    group = group == 0 ? 0 : 1;
    CGridCtrl& grid = GetGrid(group);
    if (col < 0 || col >= kSpdColumns) return;
    const int rows = grid.GetRowCount();
    std::vector<int> order;
    for (int r = 1; r < rows; ++r) order.push_back(r);
    auto unmeasured = [&](int row) {
        const TestSvrSpeed_Server* s = ServerOfRow(group, row);
        return !s || s->nLatency == -1;
    };
    // Unmeasured servers stay below the measured ones in either order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const bool ua = unmeasured(a), ub = unmeasured(b);
        // Decided here and not left to CompareServerRows, whose answer is reversed for a
        // descending sort and would bring the unmeasured rows to the top.
        if (ua != ub) return ub;
        const int c = CompareServerRows(group, a, b, col);
        // Strict in both directions, as std::stable_sort requires; equal rows keep their present
        // order.
        return ascending ? c < 0 : c > 0;
    });
    std::vector<tagSpdRow> snapshot;
    for (int r : order) {
        tagSpdRow row;
        for (int c = 0; c < kSpdColumns; ++c) {
            row.text[c] = grid.GetItemText(r, c);
            row.data[c] = grid.GetItemData(r, c);
        }
        row.state0 = grid.GetItemState(r, 0);
        snapshot.push_back(row);
    }
    for (size_t i = 0; i < snapshot.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        for (int c = 0; c < kSpdColumns; ++c) {
            grid.SetItemText(r, c, snapshot[i].text[c]);
            grid.SetItemData(r, c, snapshot[i].data[c]);
        }
        grid.SetItemState(r, 0, snapshot[i].state0);
    }
    m_nSortColumn[group] = col;
    m_bSortAscending[group] = ascending;
    grid.SetSortColumn(col);
    grid.SetSortAscending(ascending);
    grid.Invalidate();
}

void CDlgTestServerSpeed::OnGridClick(int group, int row, int col)
{
    CGridCtrl& grid = GetGrid(group);
    // SortGroup stores the column and direction, and the next header click compares with these.
    if (row == 0 && col >= 0) {
        // A header click sorts by that column, again in the other order.
        const BOOL ascending = m_nSortColumn[group == 0 ? 0 : 1] == col ? !m_bSortAscending[group == 0 ? 0 : 1] : TRUE;
        SortGroup(group, col, ascending);
        return;
    }
    // Clicks below the last row or in the check box column are not handled here.
    if (row < 1 || row >= grid.GetRowCount() || col < 1) return;
    // A row already chosen stays chosen; clicking it only moves the focus cell.
    if (grid.GetItemState(row, 0) & GVIS_CHECKED) {
        grid.SetFocusCell(row, col);
        return;
    }
    // All marks of this grid are removed before the new one is set, so a click leaves one chosen
    // row per group. The other grid keeps its own choice.
    for (int r = 1; r < grid.GetRowCount(); ++r) grid.SetItemState(r, 0, grid.GetItemState(r, 0) & ~GVIS_CHECKED);
    grid.SetItemState(row, 0, grid.GetItemState(row, 0) | GVIS_CHECKED);
    grid.Invalidate();
}

// Repeats the current sort without turning its direction; double clicks on server rows do nothing.
void CDlgTestServerSpeed::OnGridDblClk(int group, int row)
{
    if (row == 0) SortGroup(group, m_nSortColumn[group == 0 ? 0 : 1], m_bSortAscending[group == 0 ? 0 : 1]);
}

// Returns the row as currently displayed, or -1 when none is checked. It is good only until the
// next sort; ServerOfRow turns it into a server.
int CDlgTestServerSpeed::GetChosenRow(int group) const
{
    const CGridCtrl& grid = GetGroup(group).grid;
    for (int r = 1; r < grid.GetRowCount(); ++r)
        if (grid.IsItemChecked(r, 0)) return r;
    return -1;
}

void CDlgTestServerSpeed::OnReconnectChosen()
{
    CLoginDialogManager* holder = CLoginDialogManager::GetInstance();
    ILoginWindow* login = holder ? holder->GetLoginDlg() : nullptr;
    const int chosen[2] = {GetChosenRow(0), GetChosenRow(1)};
    if (chosen[0] < 0 && chosen[1] < 0) {
        ShowMessageBoxOwned(LoadLangText(IDS_SPD_NO_CHOICE), 0, nullptr);
        return;
    }
    // Both choices are checked before either is applied, so an unusable trade server also keeps
    // the quote connection from being restarted. Rows whose test is still running are refused here
    // as well, because ShowDashes has cleared their flag.
    for (int g = 0; g < 2; ++g)
        if (chosen[g] >= 0 && GetGrid(g).GetItemData(chosen[g], 4) == 0) {
            ShowMessageBoxOwned(LoadLangText(IDS_SPD_NOT_USABLE), 0, nullptr);
            return;
        }
    for (int g = 0; g < 2; ++g) {
        const TestSvrSpeed_Server* s = chosen[g] < 0 || !login ? nullptr : ServerOfRow(g, chosen[g]);
        // One group may be left without a choice; its connection is then not touched.
        if (!s) continue;
        if (g == 0)
            login->RestartDataSources(s->strAddress, s->nPort);
        else
            login->SetChosenTradeServer(s->strAddress, s->nPort);
    }
    EndDialog(IDOK);
}

void CDlgTestServerSpeed::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, CColorManager::GetInstance()->GetColor(48));
    CBrush fill(RGB(255, 245, 237));
    CPen frame(PS_SOLID, 1, RGB(225, 163, 168));
    CBrush* oldBrush = mem.SelectObject(&fill);
    CPen* oldPen = mem.SelectObject(&frame);
    mem.RoundRect(&m_rcLayout[0], CPoint(3, 3));
    // The old pen and brush go back before fill and frame are destroyed at the end of the
    // function, since GDI does not delete a pen or brush that is still selected.
    mem.SelectObject(oldPen);
    mem.SelectObject(oldBrush);
    // The notice in the trade panels' shared small font, not a font of its own.
    CFont* noticeFont = CTradeDraw::GetInstance() ? CTradeDraw::GetInstance()->GetFont(2) : nullptr;
    CFont* oldFont = mem.SelectObject(noticeFont ? noticeFont : &m_font);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(RGB(255, 100, 112));
    CRect band = m_rcLayout[0];
    mem.DrawText(LoadLangText(IDS_SPD_BAND), &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    mem.SelectObject(oldFont);
}

// The skinned buttons' own messages and the WM_COMMAND of the same ids lead to the same handlers.
// Notifications are taken only from the two grids, whose id gives the group; anything else goes on
// to CDialog.
LRESULT CDlgTestServerSpeed::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SPEED_START: OnStartTest(); return 0;
    case WM_SPEED_RECONNECT: OnReconnectChosen(); return 0;
    case WM_SPEED_BACK: OnCancel(); return 0;
    case WM_SPEED_RESULT: return OnTestResult(wParam, lParam);
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SPEED_START: OnStartTest(); return 0;
        case IDC_SPEED_RECONNECT: OnReconnectChosen(); return 0;
        case IDC_SPEED_BACK: OnCancel(); return 0;
        default: break;
        }
        break;
    case WM_NOTIFY: {
        const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
        if (!nm) break;
        const UINT id = static_cast<UINT>(nm->hdr.idFrom);
        if (id != IDC_SPEED_QUOTE_GRID && id != IDC_SPEED_TRADE_GRID) break;
        const int group = id == IDC_SPEED_QUOTE_GRID ? 0 : 1;
        if (nm->hdr.code == NM_CLICK) OnGridClick(group, nm->iRow, nm->iColumn);
        if (nm->hdr.code == NM_DBLCLK) OnGridDblClk(group, nm->iRow);
        return 0;
    }
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
