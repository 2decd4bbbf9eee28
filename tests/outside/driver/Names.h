// The person's names of the program's windows, and how the census finds each
// (the class it reports): journeys speak of "the order ticket", not of the
// class that draws it, and a class renamed in the program is renamed here once.
#pragma once

namespace outside {

// The About box (Help > About).
inline constexpr const char* kAboutBox = "CAboutDlg";
// A chart's drawing: its panes, axes and titles.
inline constexpr const char* kChart = "CChartHost";
// A drop-down list of a dialog.
inline constexpr const char* kDropDown = "CComboBox";
// The open list of a drop-down box.
inline constexpr const char* kDropDownList = "CComboBox::CListWnd";
// The text tool's dialog, where a drawn text is typed.
inline constexpr const char* kDrawnTextDialog = "CInputText";
// The keyboard wizard that opens when a person types over a view.
inline constexpr const char* kKeyboardWizard = "CDLGKeyAngel";
// The display defaults asked at the first login.
inline constexpr const char* kFirstUseSettings = "CDlgDefaultSettingFirst";
// A drawn line's properties.
inline constexpr const char* kLineProperties = "CDlgDrawlineProprety";
// The hot-key settings.
inline constexpr const char* kHotKeySettings = "CDlgHotKey";
// Tools → the period cycle's settings.
inline constexpr const char* kPeriodCycleSettings = "CDlgZhouQiCiXu";
// The trade panel under the views: account, positions, orders, deals.
inline constexpr const char* kPositionsPanel = "CDlgIndent";
// The trade panel's header with its tear-off and close buttons.
inline constexpr const char* kPositionsPanelHeader = "CDlgIndentTop";
// The login window.
inline constexpr const char* kLoginWindow = "CDlgLogin";
// The login window's language menu, under its language button.
inline constexpr const char* kLoginLanguageMenu = "CPopMenuWnd";
// The disclaimer asked at a login.
inline constexpr const char* kLoginDisclaimer = "CDlgLoginSM";
// The program's message box.
inline constexpr const char* kMessageBox = "CDlgMessage";
// The mini window.
inline constexpr const char* kMiniWindow = "CDlgMiniMode";
// The mini window's product list.
inline constexpr const char* kMiniProductList = "CDlgMiniProduct";
// The disclaimer that the status bar's link opens.
inline constexpr const char* kStatusDisclaimer = "CDialogMZSM";
// The status bar's network tip.
inline constexpr const char* kNetworkTip = "CDlgNetTip";
// The order ticket.
inline constexpr const char* kOrderTicket = "CDlgOdd";
// The account summary window (交易 > 账户窗口).
inline constexpr const char* kAccountSummary = "CDlgAccount";
// The trading controller's panel, which another program of the user may
// have the program show.
inline constexpr const char* kTradeController = "CGoldTraderDlg";
// The panel's trade window: the quote server's clock and the product tiles.
inline constexpr const char* kTradeWindow = "CGoldTradeWnd";
// The close dialog of a position.
inline constexpr const char* kCloseDialog = "CDlgPingCang";
// The live room that announces the dealer's broadcasts (lower left).
inline constexpr const char* kLiveRoom = "CDlgLiveRoom";
// The proxy settings of the login window.
inline constexpr const char* kProxyDialog = "CDlgSetWeb";
// The small box with the turning picture while the account centre is asked.
inline constexpr const char* kWaitBox = "CDlgWaiting";
// The stop-loss and take-profit dialog of a position.
inline constexpr const char* kStopDialog = "CDlgSettingStopLoseWin";
// The system settings.
inline constexpr const char* kSystemSettings = "CDlgSysSetting";
// The indicator bar's settings (the 设置 at the bar's end).
inline constexpr const char* kIndicatorBarSettings = "CDlgZhibiaoSetting";
// The chart's custom period dialog (the title's period entry 自定义).
inline constexpr const char* kCustomPeriod = "CRenYiZhouqi";
// The chart's reference-line dialog (its menu's 参考线).
inline constexpr const char* kReferenceLines = "CReferenceLineDlg";
// The formula manager (Tools → 指标管理).
inline constexpr const char* kFormulaManager = "Watched<CKlineIndicatorsManage>";
// The formula editor (the manager's 新增公式 or 修改公式).
inline constexpr const char* kFormulaEditor = "Watched<CKlineDlgEditIndecator>";
// The formula manager's export dialog (its 公式导出 button).
inline constexpr const char* kFormulaExport = "Watched<CExportFormular>";
// The import's question before it replaces a formula of the same name.
inline constexpr const char* kFormulaOverwrite = "Watched<CDlgFormularFugai>";
// The formula editor's list of functions (its 插入函数 button).
inline constexpr const char* kFunctionHelp = "CDialogEDITZBGSHS";
// The dialog of an indicator's parameters (double click on its title).
inline constexpr const char* kIndicatorParams = "CKlineDlgChangeIndexParam";
// The disclaimer asked before a fast trade mode.
inline constexpr const char* kTradeDisclaimer = "CDlgTradeMZSM";
// The trade preferences.
inline constexpr const char* kTradePreferences = "CDlgTradeSetting";
// The preview of where a torn-off panel docks.
inline constexpr const char* kDockingPreview = "CDragShadowWnd";
// A window being dragged: a torn-off panel.
inline constexpr const char* kDragWindow = "CDragWnd";
// The picture of a quote-list row or a tile dragged out of the board, which
// glides onto the chart it is let go over, or back to where it came from.
inline constexpr const char* kDragPicture = "CDragCellMoveWnd";
// The favourites editor.
inline constexpr const char* kFavouritesEditor = "CEditBlockStock";
// The quote list's column editor.
inline constexpr const char* kColumnEditor = "CEditColumn";
// The column editor's two lists, the columns chosen and those on offer.
inline constexpr const char* kColumnLists = "CPickerList";
// The box that asks before the program quits.
inline constexpr const char* kQuitBox = "CExitMarket";
// The quote panel at the right: prices, quick trade, ticks.
inline constexpr const char* kQuotePanel = "CFenbiView";
// The prompt before full screen.
inline constexpr const char* kFullScreenPrompt = "CFullScreenTishi";
// The toolbar that hangs at the top edge in full screen.
inline constexpr const char* kFloatingToolbar = "CFloatingToolbar";
// A grid: the quote list, the hot-key list.
inline constexpr const char* kGrid = "CGridCtrl";
// A grid of the trade panel: positions, orders, deals.
inline constexpr const char* kPanelGrid = "CGridCtrl2";
// The hot-key settings' list.
inline constexpr const char* kHotKeyList = "CHotKeyList";
// The keyboard wizard's input line.
inline constexpr const char* kWizardInputLine = "CKBInputLine";
// A chart view of the page.
inline constexpr const char* kChartView = "CKLineView";
// The main window.
inline constexpr const char* kMainWindow = "CMainFrame";
// The main window's page of views.
inline constexpr const char* kMainView = "CMainView";
// The login window's account box.
inline constexpr const char* kAccountBox = "CNewComboBox";
// The dealer's notice in the screen's corner.
inline constexpr const char* kNoticePopup = "CNewPopDlg";
// The page manager's list of pages.
inline constexpr const char* kPageList = "CPageListBox";
// The page manager.
inline constexpr const char* kPageManager = "CPageManage";
// The board's bar of blocks.
inline constexpr const char* kBlockBar = "CPageWnd";
// The pane that holds the trade panel.
inline constexpr const char* kTradePane = "CPaneManager";
// The product picker's list.
inline constexpr const char* kProductPickerList = "CPickerList";
// A picture button.
inline constexpr const char* kPictureButton = "CPngButtonEx";
// A menu the program draws itself (charts, tiles).
inline constexpr const char* kDrawnMenu = "CPngMenuWnd";
// A pop-up menu of the program's own.
inline constexpr const char* kPopupMenu = "CPopMenuWnd";
// The quote board: tiles or list.
inline constexpr const char* kQuoteBoard = "CReportView";
// The region screenshot's frozen screen.
inline constexpr const char* kRegionCapture = "CScreenCaptureWnd";
// The quote board's tabs.
inline constexpr const char* kBoardTabs = "CTabCtlBarEx";
// The main window's title bar.
inline constexpr const char* kTitleBar = "CTitlBar";
// The main window's drawing palette, opened by a tool of the chart menu.
inline constexpr const char* kDrawingPalette = "CToolDrawPalette";
// A chart page's own drawing palette (the chart's drawing-tool key).
inline constexpr const char* kChartDrawingPalette = "CDlgDrawTool";
// The tools view beside the page.
inline constexpr const char* kToolsView = "CToolsView";
// The chart's auto-hiding toolbar, shown while the pointer is over the tools view's strip.
inline constexpr const char* kChartToolbar = "CToolsWnd";
// The bar at the main window's top with the logo and the mini-mode button.
inline constexpr const char* kTopBar = "CTopLogoWnd";
// A tile's lot box.
inline constexpr const char* kLotBox = "CTradeCombobox";
// The quote board's tiles.
inline constexpr const char* kTileBoard = "CTradeVirtualWnd";
// The pop-up that shows a cut cell's whole text over the cell.
inline constexpr const char* kTitleTip = "CTitleTip";
// The tiles' small trade tip over a price box.
inline constexpr const char* kTileTip = "CDlgTips";
// A product's contract specification (合约规格).
inline constexpr const char* kContractDialog = "CDlgSpecifications";
// A date picker.
inline constexpr const char* kDatePicker = "QDateTimeEdit";
// The table of swap rates, shown at a companion program's command.
inline constexpr const char* kSwapTable = "CDlgIntrest";
// The message centre.
inline constexpr const char* kMessageCentre = "CWebPageDlg1";
// The trade side's web pages: news and video (交易 menu), and the trade
// report's page that F3 opens after the web back office's login.
inline constexpr const char* kWebPagesWindow = "CDlgReportHtml";
inline constexpr const char* kTradeReport = "CDlgWkeReport";
// The password asked for before a phone user's accounts are bound (账户关联).
inline constexpr const char* kConfirmPassword = "CDlgConfirmPwd";
// The real account offered to a demo customer for binding, with its password box.
inline constexpr const char* kBindRealAccount = "CDlgBindRealAccount";
// The demo accounts offered to a real customer for binding, one choice each.
inline constexpr const char* kBindDemoAccount = "CDLgBindDemoAccount";
// A one-line text box of the toolkit (a dialog's edit box).
inline constexpr const char* kTextBox = "QLineEdit";
// The server speed test, opened by a click on the status bar's connection picture.
inline constexpr const char* kSpeedTest = "CDlgTestServerSpeed";
// The status bar.
inline constexpr const char* kStatusBar = "CZQStatusBar";
// The tool bar.
inline constexpr const char* kToolBar = "CZQToolBar";

// A control of a window, as the census tells it: the window's name and
// the control's id there.
struct ControlName
{
    const char* window;
    int id;
};

// The order ticket's 确定, which sends the order.
inline constexpr ControlName kTicketSend{kOrderTicket, 1362};
// The order ticket's one 确定 of its time-out page, which closes it (the
// progress button in the send button's place).
inline constexpr ControlName kTicketTimeoutClose{kOrderTicket, 1362};
// The order ticket's 继续下单 after an accepted order, which brings its form
// back (the send button's place).
inline constexpr ControlName kTicketContinue{kOrderTicket, 1362};
// The order ticket's 确定查看持仓 after a result.
inline constexpr ControlName kTicketToPositions{kOrderTicket, 1363};
// The order ticket's 买入限价 on its pending tab.
inline constexpr ControlName kTicketBuyLimit{kOrderTicket, 2206};
// The order ticket's third lots preset (the product's third lots choice).
inline constexpr ControlName kTicketThirdLotPreset{kOrderTicket, 9003};
// The order ticket's 止损/止盈 button, which opens and folds its stops.
inline constexpr ControlName kTicketStopSection{kOrderTicket, 3001};
// The order ticket's stop-loss tick.
inline constexpr ControlName kTicketStopLossTick{kOrderTicket, 8001};
// The order ticket's market 卖出 and 买入 (the market tab's direction).
inline constexpr ControlName kTicketMarketSell{kOrderTicket, 2201};
inline constexpr ControlName kTicketMarketBuy{kOrderTicket, 2202};
// The close dialog's button that sends the close.
inline constexpr ControlName kCloseSend{kCloseDialog, 1364};
// The close dialog's button after a result.
inline constexpr ControlName kCloseDone{kCloseDialog, 1365};
// The stop dialog's stop-loss tick.
inline constexpr ControlName kStopLossTick{kStopDialog, 1005};
// The stop dialog's 确定, which sends the stops.
inline constexpr ControlName kStopSend{kStopDialog, 1001};
// The stop dialog's close button.
inline constexpr ControlName kStopClose{kStopDialog, 1002};
// The message box's first button (确定, 是).
// The login window's login button.
inline constexpr ControlName kLoginButton{kLoginWindow, 1001};
inline constexpr ControlName kConfirmPasswordOk{kConfirmPassword, 1};
// The real-account binding's 确定.
inline constexpr ControlName kBindRealOk{kBindRealAccount, 1};
// The demo-account binding's 确定.
inline constexpr ControlName kBindDemoOk{kBindDemoAccount, 1};
inline constexpr ControlName kMessageBoxFirst{kMessageBox, 1};
// The About box's 确定.
inline constexpr ControlName kAboutOk{kAboutBox, 1};
// The product picker's 确定.
inline constexpr ControlName kPickerConfirm{kMiniProductList, 1};
// The display defaults' 确定.
inline constexpr ControlName kFirstUseOk{kFirstUseSettings, 4100};
// The display defaults' layout of four charts.
inline constexpr ControlName kFirstUseFourCharts{kFirstUseSettings, 4005};
// The login disclaimer's "do not show again".
inline constexpr ControlName kLoginDisclaimerNotAgain{kLoginDisclaimer, 2001};
// The login disclaimer's 同意.
inline constexpr ControlName kLoginDisclaimerAgree{kLoginDisclaimer, 1001};
// The trade disclaimer's 同意.
inline constexpr ControlName kTradeDisclaimerAgree{kTradeDisclaimer, 1001};
// The trade disclaimer's 不同意.
inline constexpr ControlName kTradeDisclaimerRefuse{kTradeDisclaimer, 1002};
// The trade disclaimer's "do not show again".
inline constexpr ControlName kTradeDisclaimerNotAgain{kTradeDisclaimer, 1003};
// The trade preferences' one-click mode.
inline constexpr ControlName kPreferencesOneClick{kTradePreferences, 4054};
// The trade preferences' 确定.
inline constexpr ControlName kPreferencesOk{kTradePreferences, 4058};
// The trade preferences' close through the close dialog.
inline constexpr ControlName kPreferencesDialogClose{kTradePreferences, 891};
// The trade preferences' fast close.
inline constexpr ControlName kPreferencesFastClose{kTradePreferences, 892};
// The top bar's button to the mini window.
inline constexpr ControlName kMiniModeButton{kTopBar, 10004};
// The mini window's positions button.
inline constexpr ControlName kMiniPositions{kMiniWindow, 6507};
// The mini window's close button.
inline constexpr ControlName kMiniClose{kMiniWindow, 6500};
// The mini window's button back to the main window.
inline constexpr ControlName kMiniLeave{kMiniWindow, 6502};
// The positions panel header's button that floats the panel.
inline constexpr ControlName kPanelFloatButton{kPositionsPanelHeader, 20002};
// A torn-off panel's close button.
inline constexpr ControlName kPanelCloseButton{kDragWindow, 20003};
// The docked trade pane's close button (its header's ×).
inline constexpr ControlName kTradePaneClose{kPositionsPanelHeader, 20003};
// A torn-off panel's button that docks it again.
inline constexpr ControlName kPanelDockButton{kDragWindow, 20002};
// The network tip's close box.
inline constexpr ControlName kNetworkTipClose{kNetworkTip, 20001};
// A chart title's product button.
inline constexpr ControlName kTitleProduct{kChart, 5103};
// A chart title's period button.
inline constexpr ControlName kTitlePeriod{kChart, 5105};
// A chart title's bar-style button.
inline constexpr ControlName kTitleBarStyle{kChart, 5104};
// A chart title's indicator button.
inline constexpr ControlName kTitleIndicator{kChart, 5101};
// A chart title's price-line button.
inline constexpr ControlName kTitlePriceLine{kChart, 5106};
// The swap table's query button.
inline constexpr ControlName kSwapQuery{kSwapTable, 46931};
// The trade panel's close-mode button.
inline constexpr ControlName kCloseModeButton{kPositionsPanel, 5005};
// The trade panel's button that opens the positions' summary.
inline constexpr ControlName kSummaryButton{kPositionsPanel, 6001};
// The system settings' layout of one chart.
inline constexpr ControlName kOneChart{kSystemSettings, 4003};
// The system settings' layout of two charts.
inline constexpr ControlName kTwoCharts{kSystemSettings, 4004};
// The system settings' layout of four charts.
inline constexpr ControlName kFourCharts{kSystemSettings, 4005};
// The system settings' 确定.
inline constexpr ControlName kSettingsOk{kSystemSettings, 1};
// The formula manager's close button.
inline constexpr ControlName kFormulaManagerClose{kFormulaManager, 1};
// The export dialog's confirm button.
inline constexpr ControlName kFormulaExportOk{kFormulaExport, 1};
// The formula editor's confirm button.
inline constexpr ControlName kFormulaEditorOk{kFormulaEditor, 1};
// The formula editor's insert-function button.
inline constexpr ControlName kFormulaEditorInsertFunction{kFormulaEditor, 4};
// The formula editor's test button.
inline constexpr ControlName kFormulaEditorTest{kFormulaEditor, 1126};
// The indicator parameters' confirm button.
inline constexpr ControlName kParamOk{kIndicatorParams, 1};
// The live room's button that switches its small and large look.
inline constexpr ControlName kLiveRoomMode{kLiveRoom, 2001};
// The live room's close button.
inline constexpr ControlName kLiveRoomClose{kLiveRoom, 2002};

} // namespace outside
