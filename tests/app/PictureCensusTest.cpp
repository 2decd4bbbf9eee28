// Every picture the program asks for while a person walks its main windows in
// both skins is shipped: the board and chart page in its three chart modes,
// the positions panel's tabs, the order ticket, the close and stop dialogs and
// the display-defaults page. A missing file would show as an empty or black
// button; the loaders report each one to the picture census, which also
// holds what earlier programs of this test process asked for.
#include "LoggedInProgram.h"

#include "core/UserUsageHabit.h"
#include "shell/BusinessWnd.h"
#include "shell/DlgDefaultSetting.h"
#include "support/TestSupport.h"
#include "tradesession/TradeWindows.h"
#include "win/PictureCensus.h"

using namespace testsupport;

TEST(PictureCensus, EveryPictureTheMainWindowsAskForIsShipped)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();

    for (int theme : {0, 1}) {
        CUserUsageHabit::GetInstance()->SetTheme(theme);
        frame->ApplyUserTheme();
        frame->SendMessage(WM_COMMAND, 32980, 0);
        LoggedInProgram::Settle();
        for (UINT mode : {ID_PANE_CHART_FENSHI, ID_PANE_CHART_TICK, ID_PANE_CHART_KLINE}) {
            frame->SendMessage(WM_COMMAND, mode, 0);
            LoggedInProgram::Settle();
        }
        TradePanes().ShowPositionsPane(1);
        for (int tab = 0; tab < 5; ++tab) {
            TradePanes().SetPositionsTab(tab);
            LoggedInProgram::Settle();
        }
        TradePanes().SetPositionsTab(0);

        tagOddOpenParam param;
        param.strSymbol = "XAUUSD";
        OrderTicketWindow().OpenOrderTicket(param);
        LoggedInProgram::Settle();

        // The close and stop dialogs of a position as the positions list hands it over.
        RAVN5_CHICANG_INDENT row;
        row.strID = u"1";
        row.strSymbol = "XAUUSD";
        CloseDialogs().OpenCloseDialog(row, false);
        LoggedInProgram::Settle();
        CloseDialogs().OpenStopsDialog(row, 0);
        LoggedInProgram::Settle();

        CDlgDefaultSettingFirst defaults(frame);
        defaults.Create(IDD_DEFAULT_SETTING_FIRST, frame);
        LoggedInProgram::Settle();
        defaults.DestroyWindow();
    }

    const std::vector<CString> missing = MissingPictures();
    std::string list;
    for (const CString& path : missing) list += "\n  " + path.ToUtf8();
    EXPECT_TRUE(missing.empty()) << missing.size() << " pictures asked for and not shipped:" << list;
}
