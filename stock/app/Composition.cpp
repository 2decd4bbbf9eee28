#include "app/Composition.h"

#include "app/AppChartViewHooks.h"
#include "app/AppTradeWindows.h"
#include "app/AppWebPages.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "drawtools/FenShiDrawChart.h"
#include "drawtools/KlineDrawLineMgr.h"
#include "drawtools/TickDrawChart.h"
#include "formula/FormulaText.h"
#include "formuladlg/FormulaManager.h"
#include "intraday/FenShiWnd.h"
#include "intraday/FenbiView.h"
#include "intraday/TickWnd.h"
#include "kline/ChartViewHooks.h"
#include "kline/KLineView.h"
#include "login/LoginDisclaimer.h"
#include "login/LoginWnd.h"
#include "login/RealDemoSite.h"
#include "orders/DlgFlashTradeShow.h"
#include "orders/DlgOdd.h"
#include "orders/DlgPingCang.h"
#include "orders/DlgSettingStopLoseWin.h"
#include "quoteboard/DlgKeyAngel.h"
#include "quoteboard/DlgProduct.h"
#include "quoteboard/ReportView.h"
#include "shell/AppHotKeys.h"
#include "shell/DialogCommands.h"
#include "toolkit/CommandRegistry.h"
#include "shell/LoginDialogLink.h"
#include "shell/ToolDrawPalette.h"
#include "shell/TradePaneContainer.h"
#include "tradepanels/DlgAccount.h"
#include "tradepanels/DlgIndent.h"
#include "tradepanels/DlgIntrest.h"
#include "shell/MainFrm.h"
#include "tradepanels/IndentPane.h"
#include "tradepanels/TradeCell.h"
#include "tradepanels/TradeDraw.h"
#include "tradesession/AccountSwitchFlows.h"
#include "tradesession/GoldTraderDlg.h"
#include "win/AppContext.h"

#include <cassert>
#include <memory>

namespace {

// The providers live as long as the process: the composition owns them.
struct tagProgramParts
{
    CAppTradeDialogs dialogs;
    CAppTradePanes panes;
    CAppTradeReportWindows reports;
    CAppTradeChartLines chartLines;
    CAppTradeNotices notices;
    CAppTradeMiniMode miniMode;
    CAppChartViewHooks chartView;
    // The real and demo switching of the top bar and the registration command.
    CRealDemoSite realDemo;
};

std::unique_ptr<tagProgramParts>& Parts()
{
    static std::unique_ptr<tagProgramParts> parts;
    return parts;
}

} // namespace

void ComposeProgram()
{
    CAppContext::Current();
    if (!Parts()) Parts() = std::make_unique<tagProgramParts>();
    tagProgramParts& p = *Parts();
    // The trade panels' shared fonts exist before the main frame makes its
    // bars and before any dialog drawn in their style asks for one.
    CTradeDraw::GetInstance();

    RegisterHotKeyCommands();
    RegisterLoginWindow();
    RegisterDisclaimerPage();
    RegisterKLineViews();
    // Each intraday chart kind of the chart page, its panes drawing with the
    // drawing tools' managers.
    RegisterIntradayChartKind<CFenShiWnd, CFenShiDrawLineMgr>();
    RegisterIntradayChartKind<CTickWnd, CTickDrawLineMgr>();
    RegisterDrawTools();
    RegisterQuoteBoard();
    RegisterFormulaManagerCommands();
    RegisterTradeTiles();
    RegisterTradeDetailViews();
    SetChartViewHooks(&p.chartView);
    // The formula engine's error texts, which the editor's test shows, in the user's language.
    SetFormulaTextLoader([](int number) { return LoadLangText(static_cast<UINT>(number)); });

    tagTradeWindowSlots slots;
    slots.dialogs = &p.dialogs;
    slots.ticket = &p.dialogs;
    slots.closeDialogs = &p.dialogs;
    slots.panes = &p.panes;
    slots.reports = &p.reports;
    slots.chartLines = &p.chartLines;
    slots.notices = &p.notices;
    slots.miniMode = &p.miniMode;
    SetTradeWindowSlots(slots);

    // The main view's trade pane hosts the positions panel.
    SetTradePaneFactory([](CWnd* container) -> CWnd* {
        CWnd* panel = CreatePositionsPanel(container);
        SetIndentPaneManager(container->GetSafeHwnd());
        return panel;
    });
    // A drag of the positions panel starts from its header bar.
    SetTradePaneHeaderProbe([]() -> CWnd* {
        CDlgIndent* panel = GetPositionsPanel();
        return panel && GetGoldTraderDlg() && panel->m_top.GetSafeHwnd() ? &panel->m_top : nullptr;
    });
    SetAccountSwitchFlows(&p.realDemo);
    // The positions panel's go-front button and deposit cell: the customer
    // page of the account menu, or the real-account registration.
    SetIndentPageOpeners([](const CString& menuText) { OpenAccountMenuPage(menuText); },
                         [] {
                             if (IAccountSwitchFlows* flows = GetAccountSwitchFlows()) flows->RegisterRealAccount();
                         });
    ComposeWebPages();
}

std::vector<std::string> ListEmptySlots()
{
    std::vector<std::string> empty = CheckTradeWindowSlots();
    auto need = [&](bool provided, const char* name) {
        if (!provided) empty.emplace_back(name);
    };
    need(CCommandRegistry::GetInstance()->Has(HotKeyCommandName(53)), "HotKeyCommands");
    need(HasLoginWindowFactory(), "LoginWindowFactory");
    need(HasLoginDisclaimerFactory(), "LoginDisclaimerFactory");
    need(HasTradePaneFactory(), "TradePaneFactory");
    need(HasTradePaneHeaderProbe(), "TradePaneHeaderProbe");
    need(GetAccountSwitchFlows() != nullptr, "AccountSwitchFlows");
    need(HasChartViewHooks(), "ChartViewHooks");
    need(HasDialogCommand(33333) && HasDialogCommand(33265) && HasDialogCommand(33266), "FormulaManagerCommands");
    need(HasKLineDrawingManagerFactory(), "KLineDrawingManagerFactory");
    need(HasKLineDealLinesFactory(), "KLineDealLinesFactory");
    need(HasIntradayChart(INTRADAY_FENSHI), "FenShiChartKind");
    need(HasChartDrawPaletteFactory(), "ChartDrawPaletteFactory");
    need(GetDrawToolFaces() != nullptr, "DrawToolFaces");
    need(HasBoardTileFactory(), "BoardTileFactory");
    need(HasIntradayChart(INTRADAY_TICK), "TickChartKind");
    need(HasWebPagesComposed(), "WebLoginSite");
    need(HasRegisteredBusinessView(VIEW_KIND_BOARD), "QuoteBoardView");
    need(HasRegisteredBusinessView(VIEW_KIND_CHART), "ChartPageView");
    need(HasRegisteredBusinessView(VIEW_KIND_TRADE_DETAIL), "TradeDetailView");
    need(HasRegisteredBusinessView(VIEW_KIND_TOOLS), "ChartToolsView");
    need(HasFullDetailList(), "FullDetailListFactory");
    need(HasChartTradeStrip(), "ChartTradeStripFactory");
    return empty;
}

bool CheckCompositionAtStartup()
{
    const std::vector<std::string> empty = ListEmptySlots();
    for (const std::string& name : empty) WriteLog(1, u"Composition: no provider for %S", name);
    if (empty.empty()) WriteLog(1, u"Composition: every slot is provided");
    assert(empty.empty() && "a slot of the program's composition is empty (see the log)");
    return empty.empty();
}

void DecomposeProgram()
{
    if (!Parts()) return;
    SetTradeWindowSlots({});
    SetTradePaneFactory(nullptr);
    SetTradePaneHeaderProbe(nullptr);
    SetBoardTileFactory(nullptr);
    SetIndentPageOpeners(nullptr, nullptr);
    SetChartViewHooks(nullptr);
    SetKLineDrawingManagerFactory(nullptr);
    SetKLineDealLinesFactory(nullptr);
    DecomposeWebPages();
    Parts().reset(); // the real/demo site takes itself out of its slot
    SetLoginWindowFactory(nullptr);
    SetLoginDisclaimerFactory(nullptr);
}

void EndProgramContext() { CAppContext::End(); }

void ReleaseProgramWindows()
{
    DestroyOrderTicket();
    DestroyFlashTradePanel();
    DestroyCloseDialog();
    DestroyStopsDialog();
    DestroyAccountSummaryWindow();
    DestroySwapTable();
    // The positions panel (and the account summary with it) goes with the
    // frame it lives in: a frame made anew gets a panel of its own.
    DestroyPositionsPanel();
    // The keyboard wizard's window goes while the toolkit is still there.
    CDLGKeyAngel::DestroyInstance();
    ReleaseWebPages();
}
