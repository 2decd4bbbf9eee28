// The shell's state in the application context: the frame's windows as they
// register themselves, the windows the shell owns, and the flags of its
// running commands. A new program (or test case) starts with none of them.
// Each file keeps its old name for its entry (a macro over ShellState()).
#pragma once

#include "win/CString.h"

#include <memory>

class CDlgNetTip;
class CExitMarket;
class CFloatingToolbar;
class CMainFrame;
class CMainView;
class CPageManage;
class CPaneManager;
class CScreenshot;
class CSorvandApp;
class CWnd;
class CZQStatusBar;
class CZQToolBar;
class CBusinessWnd;

struct tagShellState
{
    tagShellState();
    ~tagShellState();
    tagShellState(const tagShellState&) = delete;
    tagShellState& operator=(const tagShellState&) = delete;

    // Windows that register themselves while they live.
    CSorvandApp* pApp = nullptr;
    CMainFrame* pMainFrame = nullptr;
    CMainView* pMainView = nullptr;
    CZQToolBar* pToolBar = nullptr;
    CZQStatusBar* pStatusBar = nullptr;
    CPaneManager* pPaneManager = nullptr;
    CBusinessWnd* pActiveView = nullptr;
    CWnd* pHotKeyFloating = nullptr;
    CWnd* pHotKeyMain = nullptr;
    // Commands while they run.
    CExitMarket* pRunningExit = nullptr;
    CPageManage* pRunningPageManage = nullptr;
    // The window class name read from the client configuration at start.
    CString strWndClassName;
    bool bPaletteBuilt = false;
    int nTrayMenuEnv = -1;
    // Windows the shell owns: they end with the context, while the toolkit runs.
    std::unique_ptr<CDlgNetTip> pNetTip;
    std::unique_ptr<CFloatingToolbar> pFloatingToolbar;
    std::unique_ptr<CScreenshot> pRegionShot;
};

tagShellState& ShellState();
