// The board's editors: the column sets of its pages (50009) and the
// favourites picker (50008); the favourites editor and the code table that
// the main view and the frame open (33334, 32967).
#include "quoteboard/ReportView.h"

#include "core/Config.h"
#include "quoteboard/DlgProduct.h"
#include "quoteboard/EditBlockStock.h"
#include "quoteboard/EditColumn.h"
#include "quoteboard/MiniProductDlg.h"
#include "shell/DialogCommands.h"

void CReportView::OpenColumnEditor()
{
    if (!m_pPageBar) return;
    CEditColumn editor(this, m_pPageBar->GetActivePage());
    editor.SetPages(m_pageInfos);
    if (editor.DoModal() != IDOK) return;
    editor.ApplyColumns();
    CConfig::GetInstance()->NotifyColumnsChanged();
}

void CReportView::OpenFavouritesEditor()
{
    const int type = CConfig::GetInstance()->m_nPrdType;
    if (type == 3 || type == 5) return;
    // The result does not matter: the store's change codes refresh the views.
    CDlgMiniProduct picker;
    picker.DoModal();
}

void RegisterBoardDialogCommands()
{
    RegisterDialogCommand(33334, [](CWnd*) { OpenFavouritesManager(); });
    RegisterDialogCommand(32967, [](CWnd* parent) {
        CDlgProduct picker(parent);
        picker.m_nMode = -1;
        picker.DoModal();
    });
}

void OpenFavouritesManager(std::vector<CString> takenNames)
{
    CEditBlockStock editor(nullptr);
    editor.SetTakenNames(std::move(takenNames));
    editor.DoModal();
}
