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
// The keyboard wizard that opens when a person types over a view.
inline constexpr const char* kKeyboardWizard = "CDLGKeyAngel";
// The display defaults asked at the first login.
inline constexpr const char* kFirstUseSettings = "CDlgDefaultSettingFirst";
// A drawn line's properties.
inline constexpr const char* kLineProperties = "CDlgDrawlineProprety";
// The hot-key settings.
inline constexpr const char* kHotKeySettings = "CDlgHotKey";
// The trade panel under the views: account, positions, orders, deals.
inline constexpr const char* kPositionsPanel = "CDlgIndent";
// The trade panel's header with its tear-off and close buttons.
inline constexpr const char* kPositionsPanelHeader = "CDlgIndentTop";
// The login window.
inline constexpr const char* kLoginWindow = "CDlgLogin";
// The disclaimer asked at a login.
inline constexpr const char* kLoginDisclaimer = "CDlgLoginSM";
// The program's message box.
inline constexpr const char* kMessageBox = "CDlgMessage";
// The mini window.
inline constexpr const char* kMiniWindow = "CDlgMiniMode";
// The mini window's product list.
inline constexpr const char* kMiniProductList = "CDlgMiniProduct";
// The status bar's network tip.
inline constexpr const char* kNetworkTip = "CDlgNetTip";
// The order ticket.
inline constexpr const char* kOrderTicket = "CDlgOdd";
// The close dialog of a position.
inline constexpr const char* kCloseDialog = "CDlgPingCang";
// The proxy settings of the login window.
inline constexpr const char* kProxyDialog = "CDlgSetWeb";
// The stop-loss and take-profit dialog of a position.
inline constexpr const char* kStopDialog = "CDlgSettingStopLoseWin";
// The system settings.
inline constexpr const char* kSystemSettings = "CDlgSysSetting";
// The disclaimer asked before a fast trade mode.
inline constexpr const char* kTradeDisclaimer = "CDlgTradeMZSM";
// The trade preferences.
inline constexpr const char* kTradePreferences = "CDlgTradeSetting";
// The preview of where a torn-off panel docks.
inline constexpr const char* kDockingPreview = "CDragShadowWnd";
// A window being dragged: a torn-off panel.
inline constexpr const char* kDragWindow = "CDragWnd";
// The favourites editor.
inline constexpr const char* kFavouritesEditor = "CEditBlockStock";
// The quote list's column editor.
inline constexpr const char* kColumnEditor = "CEditColumn";
// The box that asks before the program quits.
inline constexpr const char* kQuitBox = "CExitMarket";
// The quote panel at the right: prices, quick trade, ticks.
inline constexpr const char* kQuotePanel = "CFenbiView";
// The prompt before full screen.
inline constexpr const char* kFullScreenPrompt = "CFullScreenTishi";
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
// The bar at the main window's top with the logo and the mini-mode button.
inline constexpr const char* kTopBar = "CTopLogoWnd";
// A tile's lot box.
inline constexpr const char* kLotBox = "CTradeCombobox";
// The quote board's tiles.
inline constexpr const char* kTileBoard = "CTradeVirtualWnd";
// The message centre.
inline constexpr const char* kMessageCentre = "CWebPageDlg1";
// The status bar.
inline constexpr const char* kStatusBar = "CZQStatusBar";
// The tool bar.
inline constexpr const char* kToolBar = "CZQToolBar";

} // namespace outside
