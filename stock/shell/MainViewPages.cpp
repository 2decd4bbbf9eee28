// The main view's side of the page manager: the start mark, the order of
// the saved pages and the page bar, and the manager's modal run.
#include "shell/MainView.h"

#include "core/UserUsageHabit.h"
#include "shell/PageLayout.h"
#include "shell/PageManage.h"
#include "shell/ShellHost.h"

#include <algorithm>

namespace {
int (*g_pageManagerHook)(CPageManage&) = nullptr;

void StorePageList(const LayoutInfoList& list)
{
    if (!list.empty()) CClientStore::GetInstance()->SaveUserAllLayoutBlobInfo(DB_CONFIG_PAGE_LAYOUT, &list);
}
} // namespace

void SetPageManagerHook(int (*hook)(CPageManage&)) { g_pageManagerHook = hook; }

bool CMainView::IsPageModified() const
{
    if (m_bPageModified) return true;
    return !m_pageAsBuilt.empty() && ArrangedPage(SerializePage(GetRoot())) != m_pageAsBuilt;
}

void CMainView::MarkPageSaved()
{
    m_bPageModified = 0;
    TakePageAsBuilt();
}

void CMainView::NoteLeftPage() const
{
    SetUserSettingString(kPageSection, kLeftPageKey, m_strPageName.GetString());
    SetUserSettingInt(kPageSection, kLeftPageChangedKey, IsPageModified() ? 1 : 0);
}

int CMainView::SetDefaultPage(const CString& strName)
{
    const int marked = MarkStartPage(strName);
    StorePageList(m_pageList);
    return marked;
}

void CMainView::ApplyPageOrder(const std::vector<_LayoutInfo*>& order)
{
    LayoutInfoList sorted;
    sorted.reserve(m_pageList.size());
    for (const _LayoutInfo* rec : order)
        if (rec) sorted.push_back(*rec);
    // Pages the order does not name keep their place after the named ones.
    for (const _LayoutInfo& info : m_pageList)
        if (std::none_of(order.begin(), order.end(), [&](const _LayoutInfo* rec) { return rec == &info; }))
            sorted.push_back(info);
    m_pageList = std::move(sorted);
    StorePageList(m_pageList);
}

void CMainView::RefreshPageBar()
{
    if (IShellHost* host = GetShellHost()) host->RefreshCommandBars();
}

int CMainView::RunPageManager(bool bSaveMode)
{
    CPageManage dlg(this);
    dlg.m_bSaveMode = bSaveMode;
    if (g_pageManagerHook) return g_pageManagerHook(dlg);
    return static_cast<int>(dlg.DoModal());
}
