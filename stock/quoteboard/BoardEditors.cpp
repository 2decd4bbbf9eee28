// The board's two editors: the column sets of its pages (50009) and the
// favourites manager (50008).
#include "quoteboard/ReportView.h"

#include "core/Config.h"
#include "quoteboard/EditBlockStock.h"
#include "quoteboard/EditColumn.h"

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
    std::vector<CString> pages;
    for (const auto& [index, page] : m_pageInfos) {
        (void)index;
        pages.push_back(page.strName);
    }
    OpenFavouritesManager(std::move(pages));
}

void OpenFavouritesManager(std::vector<CString> takenNames)
{
    CEditBlockStock editor(nullptr);
    editor.SetTakenNames(std::move(takenNames));
    editor.DoModal();
}
