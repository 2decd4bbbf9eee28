#include "toolkit/CommandBars.h"
#include "toolkit/CommandRegistry.h"

#include "toolkit/SkinManager.h"
#include "win/Messages.h"
#include "win/QtString.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <map>
#include <mutex>

namespace {

// Stays: the menu resources, read once from the shipped tables.
std::mutex g_resLock;
std::map<UINT, std::vector<tagMenuItem>>& MenuResources()
{
    static std::map<UINT, std::vector<tagMenuItem>> t;
    return t;
}
std::map<UINT, std::vector<tagAccelEntry>>& AccelTable()
{
    static std::map<UINT, std::vector<tagAccelEntry>> t;
    return t;
}
// Stays: the toolkit's paint theme, set once by the frame at start-up.
int g_nPaintTheme = 0;

QString Rgb(int id)
{
    const COLORREF c = CSkinManager::GetInstance()->GetThemeSysColor(id);
    return QStringLiteral("rgb(%1,%2,%3)").arg(GetRValue(c)).arg(GetGValue(c)).arg(GetBValue(c));
}

// The drop-down menus in the colours of the current skin.
QString SkinMenuStyle()
{
    return QStringLiteral("QMenu { background-color: %1; color: %2; border: 1px solid %3; }"
                          "QMenu::item { padding: 4px 24px 4px 22px; background-color: transparent; }"
                          "QMenu::item:selected { background-color: %4; color: %5; }"
                          "QMenu::item:disabled { color: %6; }"
                          "QMenu::separator { height: 1px; background: %7; margin: 3px 6px; }")
        .arg(Rgb(TMT_MENU), Rgb(TMT_MENUTEXT), Rgb(TMT_DKSHADOW3D), Rgb(TMT_MENUHILIGHT), Rgb(TMT_HIGHLIGHTTEXT),
             Rgb(TMT_GRAYTEXT), Rgb(TMT_BTNSHADOW));
}

void FillMenu(QMenu* menu, const std::vector<tagMenuItem>& items, HWND target)
{
    for (const tagMenuItem& item : items) {
        if (!item.subItems.empty()) {
            FillMenu(menu->addMenu(ToQString(item.strText)), item.subItems, target);
            continue;
        }
        if (item.nId == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(ToQString(item.strText));
        a->setCheckable(item.bChecked);
        a->setChecked(item.bChecked);
        a->setEnabled(item.bEnabled);
        const UINT id = item.nId;
        QObject::connect(a, &QAction::triggered, [target, id] { PostMessageW(target, WM_COMMAND, id, 0); });
    }
}

} // namespace

void PopupMenuItems(const std::vector<tagMenuItem>& items, POINT screenPt, HWND target)
{
    QMenu menu;
    menu.setStyleSheet(SkinMenuStyle());
    FillMenu(&menu, items, target);
    menu.exec(QPoint(screenPt.x, screenPt.y));
}

void RegisterMenuResource(UINT nId, std::vector<tagMenuItem> items)
{
    std::lock_guard<std::mutex> g(g_resLock);
    MenuResources()[nId] = std::move(items);
}

const std::vector<tagMenuItem>* FindMenuResource(UINT nId)
{
    std::lock_guard<std::mutex> g(g_resLock);
    auto it = MenuResources().find(nId);
    return it == MenuResources().end() ? nullptr : &it->second;
}

void RegisterAcceleratorTable(UINT nId, std::vector<tagAccelEntry> entries)
{
    std::lock_guard<std::mutex> g(g_resLock);
    AccelTable()[nId] = std::move(entries);
}

void SetPaintTheme(int theme) { g_nPaintTheme = theme; }
int GetPaintTheme() { return g_nPaintTheme; }

// ---- shortcuts ---------------------------------------------------------------

CShortcutManager::~CShortcutManager() { ClearShortcuts(); }

std::string CShortcutManager::CommandName(WORD cmd) { return "frame." + std::to_string(cmd); }

void CShortcutManager::ClearShortcuts()
{
    CCommandRegistry* registry = CCommandRegistry::GetInstance();
    for (const tagAccelEntry& e : m_entries) {
        if (registry->FindKey(e.key, e.fVirt) == CommandName(e.cmd)) registry->BindKey(e.key, e.fVirt, {});
        registry->Unregister(CommandName(e.cmd));
    }
}

BOOL CShortcutManager::LoadAcceleratorTable(UINT nId)
{
    std::vector<tagAccelEntry> entries;
    {
        std::lock_guard<std::mutex> g(g_resLock);
        auto it = AccelTable().find(nId);
        if (it == AccelTable().end()) return FALSE;
        entries = it->second;
    }
    ClearShortcuts();
    m_entries = std::move(entries);
    if (!m_pFrame || !m_pFrame->GetSafeHwnd()) return TRUE;
    // Each chord becomes a row of the key table naming a command that posts
    // the accelerator's command to the frame; the key route runs it.
    CCommandRegistry* registry = CCommandRegistry::GetInstance();
    const HWND target = m_pFrame->GetSafeHwnd();
    for (const tagAccelEntry& e : m_entries) {
        const WORD cmd = e.cmd;
        registry->Register(CommandName(cmd), [target, cmd] { PostMessageW(target, WM_COMMAND, cmd, 0); });
        registry->BindKey(e.key, e.fVirt, CommandName(cmd));
    }
    return TRUE;
}

WORD CShortcutManager::FindCommand(BYTE fVirt, WORD key) const
{
    for (const tagAccelEntry& e : m_entries)
        if (e.key == key && (e.fVirt & (FCONTROL | FSHIFT | FALT)) == (fVirt & (FCONTROL | FSHIFT | FALT)))
            return e.cmd;
    return 0;
}

// ---- command bars --------------------------------------------------------------

CCommandBars::CCommandBars(CWnd* pFrame) : m_pFrame(pFrame), m_shortcuts(pFrame) {}

CCommandBars::~CCommandBars() = default;

CMenuBar* CCommandBars::SetMenu(const CString& name, UINT nMenuId)
{
    const std::vector<tagMenuItem>* items = FindMenuResource(nMenuId);
    if (!items || !m_pFrame || !m_pFrame->GetWidget()) return nullptr;
    auto bar = std::make_unique<CMenuBar>(m_pFrame, name);
    if (!bar->CreateBar(m_pFrame)) return nullptr;
    bar->LoadMenu(*items);
    m_pMenuBar = std::move(bar);
    return m_pMenuBar.get();
}

void CCommandBars::RedrawCommandBars()
{
    if (!m_pMenuBar) return;
    m_pMenuBar->ApplySkin();
    m_pMenuBar->Invalidate();
}

// ---- menu bar ----------------------------------------------------------------------

CMenuBar::CMenuBar(CWnd* pFrame, const CString& name) : m_pFrame(pFrame), m_strName(name) {}

CMenuBar::~CMenuBar() { DestroyWindow(); }

BOOL CMenuBar::CreateBar(CWnd* parent)
{
    auto* bar = new QMenuBar();
    bar->setNativeMenuBar(false);
    m_pBar = bar;
    m_pParentWnd = parent;
    return CreateOverWidget(parent, bar, CRect(0, 0, 10, 22), 0, true);
}

void CMenuBar::LoadMenu(const std::vector<tagMenuItem>& items)
{
    m_items = items;
    Rebuild();
}

void CMenuBar::Rebuild()
{
    auto* bar = static_cast<QMenuBar*>(m_pBar);
    if (!bar) return;
    // A drop-down the person has open stays the bar's own: clearing the bar
    // under it took it off the bar while it was still on the screen (a
    // refresh of the commands' states can come at any time). The bar is
    // built again, from the items as they are then, once it closes.
    if (QAction* open = bar->activeAction())
        if (QMenu* menu = open->menu(); menu && menu->isVisible()) {
            if (!m_bRebuildDue) {
                m_bRebuildDue = true;
                QObject::connect(
                    menu, &QMenu::aboutToHide, bar,
                    [this, bar] {
                        // After the bar has finished with the closing menu.
                        QTimer::singleShot(0, bar, [this] {
                            m_bRebuildDue = false;
                            Rebuild();
                        });
                    },
                    Qt::SingleShotConnection);
            }
            return;
        }
    // The drop-downs go with the entries: the bar made them its children,
    // and clearing it only takes the entries off (a long session kept every
    // menu of every change of the active view and of every page).
    std::vector<QMenu*> made;
    for (QAction* item : bar->actions())
        if (QMenu* menu = item->menu()) made.push_back(menu);
    bar->clear();
    for (QMenu* menu : made) menu->deleteLater();
    const HWND target = m_pFrame ? m_pFrame->GetSafeHwnd() : nullptr;
    for (const tagMenuItem& item : m_items) {
        if (item.subItems.empty()) {
            QAction* a = bar->addAction(ToQString(item.strText));
            const UINT id = item.nId;
            QObject::connect(a, &QAction::triggered, [target, id] { PostMessageW(target, WM_COMMAND, id, 0); });
        } else {
            FillMenu(bar->addMenu(ToQString(item.strText)), item.subItems, target);
        }
    }
    ApplySkin();
    bar->adjustSize();
}

void CMenuBar::ApplySkin()
{
    auto* bar = static_cast<QMenuBar*>(m_pBar);
    if (!bar) return;
    // Only the drop-downs: the bar itself sits on its host's colours.
    const QString style = SkinMenuStyle();
    for (QAction* item : bar->actions())
        if (QMenu* menu = item->menu()) {
            menu->setStyleSheet(style);
            for (QMenu* sub : menu->findChildren<QMenu*>()) sub->setStyleSheet(style);
        }
}

QString CMenuBar::GetDropDownStyle() const
{
    auto* bar = static_cast<QMenuBar*>(m_pBar);
    if (bar)
        for (QAction* item : bar->actions())
            if (const QMenu* menu = item->menu()) return menu->styleSheet();
    return QString();
}

void CMenuBar::SetParentWnd(CWnd* parent)
{
    if (!parent || !parent->GetWidget() || !m_pBar) return;
    m_pParentWnd = parent;
    m_pBar->setParent(parent->GetWidget());
    m_pBar->move(0, 0);
    m_pBar->show();
}

void CMenuBar::ChooseItem(int index)
{
    if (index < 0 || index >= static_cast<int>(m_items.size()) || !m_pFrame) return;
    if (m_items[index].nId) m_pFrame->PostMessage(WM_COMMAND, m_items[index].nId, 0);
}

bool MenuBarHasKeyboard() { return qobject_cast<QMenuBar*>(QApplication::focusWidget()) != nullptr; }

int CMenuBar::GetNeededWidth() const { return m_pBar ? m_pBar->sizeHint().width() : 0; }
