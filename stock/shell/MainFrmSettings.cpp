// The main frame's settings commands: the system settings dialog and the
// hot-key settings, after which the menus show the keys again.
#include "shell/MainFrm.h"

#include "shell/DlgSysSetting.h"
#include "shell/DlgHotKey.h"
#include "shell/MainView.h"

bool CMainFrame::OnSettingsCommand(UINT nId)
{
    switch (nId) {
    case 32933:
    case 33773:
    case 51062: {
        CDlgSysSetting dlg(nId == 32933 ? this : nullptr);
        dlg.DoModal();
        return true;
    }
    case 32936: {
        HotKeyDialogFn run = GetHotKeyDialogRunner();
        if (!run) run = &RunHotKeyDialog;
        run(this);
        // Whatever the result, the menus follow the table.
        if (CMainView* view = GetMainView()) view->ApplyHotKeyTexts(view->GetMainMenu());
        RefreshCommandBars();
        return true;
    }
    default: return false;
    }
}
