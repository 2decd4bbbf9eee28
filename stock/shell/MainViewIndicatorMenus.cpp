// The indicator menus that the chart pages put into their context menus:
// the user's formulas by category, the sub-chart and type-1 formulas, and
// the plain list. Built from the formula list of CData each time, so that a
// formula added or removed in the formula manager shows at the next menu.
#include "shell/MainView.h"

#include "core/LangPublic.h"
#include "formula/FormulaLibrary.h"
#include "formula/FormulaRecord.h"
#include "marketdata/Data.h"

#include <algorithm>
#include <map>

namespace {

constexpr UINT IDS_IM_INDICATOR_LIST = 4172, IDS_IM_OTHER_CATEGORY = 4660;

// What the menus read of a formula record.
struct tagFormulaMenuTraits
{
    int nType; // 0 a sub-pane indicator, 1 drawn on the main chart
    bool bSubChart; // offered among the sub-chart formulas
    bool bRestricted; // offered only where a filter names it
};

// A locked (password) formula is the restricted kind: the built-in formulas
// all carry the system flag and must stay in the plain list.
tagFormulaMenuTraits MenuTraitsOf(const CFormularContent& f)
{
    return {static_cast<int>(f.m_block.mainChart), f.m_block.commonFlag != 0, f.m_block.passwordFlag != 0};
}

// The formula index: name to record, in name order; rebuilt for each menu.
std::map<CString, CFormularContent*> BuildFormulaIndex()
{
    std::map<CString, CFormularContent*> index;
    for (CFormularContent* f : CData::GetInstance()->m_kline.GetFormulaList())
        if (f) index.emplace(f->m_name, f);
    return index;
}

bool PassesFilter(const CFormularContent& f, const tagFormulaMenuTraits& t, const std::vector<CString>* pFilter)
{
    if (!pFilter || !t.bRestricted) return true;
    return std::find(pFilter->begin(), pFilter->end(), f.m_name) != pFilter->end();
}

tagMenuItem FormulaItem(UINT id, const CFormularContent& f)
{
    tagMenuItem item;
    item.nId = id;
    item.strText = f.m_name + u"    " + f.m_description;
    return item;
}

// Puts a popup in place of the item at nPos (appended when nPos is past the end).
tagMenuItem& ReplaceWithPopup(MenuItems& menu, int nPos, const CString& title)
{
    tagMenuItem popup;
    popup.strText = title;
    if (nPos >= 0 && nPos < static_cast<int>(menu.size())) {
        menu[static_cast<size_t>(nPos)] = std::move(popup);
        return menu[static_cast<size_t>(nPos)];
    }
    menu.push_back(std::move(popup));
    return menu.back();
}

bool IsSupportCategory(const CString& name) { return name == u"压力支撑指标" || name == u"壓力支撐指標"; }

} // namespace

void CMainView::BuildIndicatorCategoryMenu(MenuItems& menu, int nPos, const uint8_t mode[2], const CString& strTitle,
                                           const std::vector<CString>* pFilter)
{
    const std::map<CString, CFormularContent*> index = BuildFormulaIndex();
    tagMenuItem& popup = ReplaceWithPopup(menu, nPos, strTitle);
    UINT n = 0;
    if (mode[0] == 0 && mode[1] == 0) {
        // One submenu per category of the library, in the library's order.
        const std::vector<CString> categories = CategoryList::Get(0);
        for (const CString& name : categories) {
            tagMenuItem sub;
            sub.strText = name;
            sub.bEnabled = !IsSupportCategory(name);
            popup.subItems.push_back(std::move(sub));
        }
        for (const auto& [name, f] : index) {
            const tagFormulaMenuTraits t = MenuTraitsOf(*f);
            if (t.nType != 0 || !PassesFilter(*f, t, pFilter)) continue;
            CString category = f->m_category;
            if (category.IsEmpty()) category = LoadLangText(IDS_IM_OTHER_CATEGORY);
            if (popup.subItems.empty()) {
                tagMenuItem sub;
                sub.strText = category;
                popup.subItems.push_back(std::move(sub));
            }
            auto it = std::find_if(popup.subItems.begin(), popup.subItems.end(),
                                   [&](const tagMenuItem& s) { return s.strText == category; });
            tagMenuItem& target = it != popup.subItems.end() ? *it : popup.subItems.back();
            target.subItems.push_back(FormulaItem(ID_INDICATOR_CATEGORY_FIRST + n++, *f));
        }
        return;
    }
    for (const auto& [name, f] : index) {
        const tagFormulaMenuTraits t = MenuTraitsOf(*f);
        if (!PassesFilter(*f, t, pFilter)) continue;
        if (mode[0] == 0 && mode[1] == 1 && t.bSubChart && t.nType != 0)
            popup.subItems.push_back(FormulaItem(ID_INDICATOR_SUBCHART_FIRST + n++, *f));
        else if (mode[0] == 1 && mode[1] == 0 && t.nType == 1)
            popup.subItems.push_back(FormulaItem(ID_INDICATOR_TYPE1_FIRST + n++, *f));
    }
}

void CMainView::BuildIndicatorListMenu(MenuItems& menu, int nPos, const std::vector<CString>* pFilter)
{
    (void)pFilter; // the list offers no restricted formula, named or not
    const std::map<CString, CFormularContent*> index = BuildFormulaIndex();
    tagMenuItem& popup = ReplaceWithPopup(menu, nPos, LoadLangText(IDS_IM_INDICATOR_LIST));
    UINT n = 0;
    for (const auto& [name, f] : index) {
        const tagFormulaMenuTraits t = MenuTraitsOf(*f);
        // Restricted formulas never appear in the plain list.
        if (t.bRestricted) continue;
        popup.subItems.push_back(FormulaItem(ID_INDICATOR_LIST_FIRST + n++, *f));
    }
    popup.bEnabled = !popup.subItems.empty();
}
