// What the command censuses share: the program's picture before and after
// an action (visible windows, page layout, menu marks, look, chart modes and
// indicators, favourites), what the action did as a person sees it, a right
// click as the mouse gives it, and a driver that chooses a context menu's
// items with the keys.
#pragma once

#include "LoggedInProgram.h"
#include "core/UserUsageHabit.h"

#include "core/Config.h"
#include "core/Log.h"
#include "kline/KLineView.h"
#include "marketdata/Data.h"
#include "shell/BusinessViews.h"
#include "shell/BusinessWnd.h"
#include "shell/LayoutManager.h"
#include "shell/MainView.h"
#include "shell/PageLayout.h"
#include "shell/StatusBar.h"
#include "support/TestSupport.h"
#include "toolkit/SkinManager.h"
#include "widgets/PngMenu.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace census {

using testsupport::WaitUntil;

inline std::vector<CString> g_opened;
inline void RecordOpen(const CString& target) { g_opened.push_back(target); }

// Lets the posted messages of a command and of what it posts in turn run.
inline void Settle() { LoggedInProgram::Settle(4); }

// What the frame shows, apart from painted content that moves with the
// quotes: the visible windows and controls, the page's layout and the
// active view.
struct Picture
{
    std::set<const QWidget*> visible;
    std::vector<uint8_t> page;
    const void* active = nullptr;
    QRect frame;
    // The menu as it shows (texts, marks, enabled items) and the look.
    std::string menu;
    std::string look;
    // The K-line charts' indicators and the favourites blocks: what a person
    // reads off the chart's titles and the board's favourites tab.
    std::string content;
    // The status bar's event line (its time and text).
    std::string status;
    bool operator==(const Picture& o) const
    {
        return visible == o.visible && page == o.page && active == o.active && frame == o.frame &&
               menu == o.menu && look == o.look && content == o.content && status == o.status;
    }
};

inline void DescribeMenu(const std::vector<tagMenuItem>& items, std::string& out)
{
    for (const tagMenuItem& item : items) {
        out += std::to_string(item.nId) + item.strText.ToUtf8() + (item.bChecked ? "+" : "-") +
               (item.bEnabled ? "e" : "d") + "|";
        DescribeMenu(item.subItems, out);
    }
}

inline Picture TakePicture(CMainFrame* frame)
{
    Picture p;
    for (const QWidget* w : QApplication::allWidgets())
        if (w->isVisible()) p.visible.insert(w);
    if (CMainView* view = frame->GetMainView()) {
        p.page = SerializePage(view->GetRoot());
        DescribeMenu(view->GetMainMenu(), p.menu);
    }
    p.active = CBusinessWnd::GetActive();
    if (frame->GetWidget()) p.frame = frame->GetWidget()->geometry();
    if (CMainView* view = frame->GetMainView()) {
        std::vector<CBusinessWnd*> charts;
        view->CollectViewsByType(view->GetRoot(), VIEW_KIND_CHART, charts);
        for (CBusinessWnd* c : charts)
            if (auto* k = dynamic_cast<CKLineView*>(c)) {
                // The chart's mode, period and price axis, as its title and axis show them.
                p.content += std::to_string(k->GetChartMode()) + "/" + std::to_string(k->GetKLinePeriod()) + "/" +
                             std::to_string(k->m_kline.CoordinateType) + std::to_string(k->m_kline.CoordinateReverse) +
                             ":";
                for (const CString& name : k->m_kline.GetMainIndicatorNames()) p.content += name.ToUtf8() + ",";
                for (const auto& sub : k->m_kline.m_subIndicators)
                    if (sub) p.content += sub->strName.ToUtf8() + ";";
                // The intraday charts' indicators, as their titles show them.
                for (IIntradayChart* intraday : {k->m_pFenShi.get(), k->m_pTick.get()}) {
                    if (!intraday) continue;
                    std::vector<CString> overlays;
                    intraday->GetMainOverlayNames(overlays);
                    p.content += "/" + intraday->GetSelectedIndicatorName().ToUtf8() + "+";
                    for (const CString& name : overlays) p.content += name.ToUtf8() + ",";
                }
                p.content += "|";
            }
    }
    CZiXuan& favourites = CData::GetInstance()->m_ziXuan;
    std::vector<CString> blocks;
    favourites.GetBlockNames(blocks);
    for (const CString& block : blocks) {
        std::vector<int32_t> codes;
        favourites.GetBlockCodes(block, codes);
        p.content += block.ToUtf8() + ":";
        for (int32_t code : codes) p.content += std::to_string(code) + ",";
    }
    if (CZQStatusBar* bar = CZQStatusBar::GetInstance())
        p.status = bar->GetEventTime().ToUtf8() + " " + bar->GetEventText().ToUtf8();
    p.look = std::to_string(CUserUsageHabit::GetInstance()->GetTheme()) + "/" +
             CSkinManager::GetInstance()->GetSkinPath().ToUtf8() + "/" +
             std::to_string(CLangPublic::GetInstance()->m_nLangType);
    return p;
}

inline std::uintmax_t LogSize()
{
    std::error_code ec;
    const std::uintmax_t n = std::filesystem::file_size(GetLogFileName().ToUtf8(), ec);
    return ec ? 0 : n;
}

// Whether a line written after the offset came from this (the windows')
// thread: the network threads log on their own time, not for the command.
inline bool LoggedHereSince(std::uintmax_t offset)
{
    std::ifstream in(GetLogFileName().ToUtf8(), std::ios::binary);
    if (!in) return false;
    in.seekg(std::streamoff(offset));
    char tag[32];
    std::snprintf(tag, sizeof tag, ":0x%x] ", unsigned(GetCurrentThreadId()));
    std::string line;
    while (std::getline(in, line))
        if (line.find(tag) != std::string::npos) return true;
    return false;
}


// What one action did, seen as a person sees it.
inline std::string Observe(LoggedInProgram& program, CMainFrame* frame, const std::function<void()>& act)
{
    program.Reset();
    g_opened.clear();
    const Picture before = TakePicture(frame);
    const std::uintmax_t logBefore = LogSize();
    act();
    Settle();
    const LoggedInProgram::Seen& seen = program.seen();
    if (!seen.boxes.empty()) return "message box: " + seen.boxes.front().ToUtf8();
    if (seen.modals > 0) return "dialog";
    if (seen.popups > 0) return "pop-up menu";
    if (!g_opened.empty()) return "opens " + g_opened.front().ToUtf8();
    if (!(TakePicture(frame) == before)) return "view, window or look changed";
    if (LoggedHereSince(logBefore)) return "LOG LINE ONLY";
    return "NOTHING";
}

inline bool Failed(const std::string& effect) { return effect == "LOG LINE ONLY" || effect.rfind("NOTHING", 0) == 0; }

inline void ReportFailures(const std::map<std::string, std::vector<std::string>>& failures)
{
    std::fflush(stdout);
    for (const auto& [what, names] : failures) {
        std::string list;
        for (const std::string& n : names) list += n + " ";
        ADD_FAILURE() << what << ": " << list;
    }
}

// A click as the mouse gives it, at a point of a window: the mouse comes to
// the point, and the press and the release reach the innermost window there.
inline void Click(QWidget* top, QPoint at, Qt::MouseButton button)
{
    QWidget* target = top->childAt(at);
    if (!target) target = top;
    const QPoint local = target->mapFrom(top, at);
    const QPoint global = target->mapToGlobal(local);
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}
inline void RightClick(QWidget* top, QPoint at) { Click(top, at, Qt::RightButton); }
inline void LeftClick(QWidget* top, QPoint at) { Click(top, at, Qt::LeftButton); }

// One command of a context menu: the positions of the items to choose, menu
// by menu (a pop-up item first, then its item), and the command's id.
struct MenuPath
{
    std::vector<int> positions;
    UINT nId = 0;
    std::string text;
};

// The commands of a menu and its pop-ups. A pop-up lists many commands of
// one kind (indicators, drawing tools, periods): its first two stand for it.
inline void CollectMenuPaths(const CPngMenu& menu, std::vector<int> prefix, const std::string& textPrefix,
                      std::vector<MenuPath>& out)
{
    int taken = 0;
    for (int i = 0; i < menu.GetItemCount(); ++i) {
        const tagPNGMENUITEM* item = menu.GetItem(i);
        if (!item || item->nKind == 1 || !item->bEnabled) continue;
        std::vector<int> path = prefix;
        path.push_back(i);
        const std::string text = textPrefix + item->strText.ToUtf8();
        if (item->nKind == 2 && item->pSubMenu) {
            CollectMenuPaths(*item->pSubMenu, path, text + " > ", out);
        } else if (prefix.empty() || taken < 2) {
            out.push_back(MenuPath{path, item->nId, text});
            ++taken;
        }
    }
}

// Drives the context menu a right click opens with the keys a person uses:
// Down to each item in turn, Enter on it (a pop-up item opens its menu,
// which is driven the same way). Used as the watchdog's first handler; it
// answers true while a menu of its path is being driven.
class MenuDriver
{
public:
    // Reads the menu's commands and closes it with Esc.
    void Survey(std::vector<MenuPath>* out)
    {
        m_survey = out;
        m_path.clear();
        m_level = 0;
        m_lastMenu = nullptr;
        m_active = true;
    }
    void Choose(const MenuPath& path)
    {
        m_survey = nullptr;
        m_path = path.positions;
        m_level = 0;
        m_lastMenu = nullptr;
        m_active = true;
    }
    bool Drive()
    {
        if (!m_active) return false;
        CPngMenu* menu = CPngMenu::GetTrackingMenu();
        CWnd* wnd = CPngMenu::GetTrackingWindow();
        if (!menu || !wnd) return false;
        if (menu == m_lastMenu) return true; // its keys are on their way
        m_lastMenu = menu;
        if (m_survey) {
            CollectMenuPaths(*menu, {}, "", *m_survey);
            wnd->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
            m_active = false;
            return true;
        }
        if (m_level >= m_path.size()) {
            m_active = false;
            return false;
        }
        // From no item, each Down moves to the next item that can be chosen.
        const int target = m_path[m_level++];
        for (int i = 0; i <= target; ++i) {
            const tagPNGMENUITEM* item = menu->GetItem(i);
            if (item && item->nKind != 1 && item->bEnabled) wnd->PostMessage(WM_KEYDOWN, VK_DOWN, 0);
        }
        wnd->PostMessage(WM_KEYDOWN, VK_RETURN, 0);
        if (m_level >= m_path.size()) m_active = false;
        return true;
    }
    bool Done() const { return !m_active; }

private:
    std::vector<MenuPath>* m_survey = nullptr;
    std::vector<int> m_path;
    size_t m_level = 0;
    CPngMenu* m_lastMenu = nullptr;
    bool m_active = false;
};


// A view of the system page, chosen by kind; null when the page has none.
inline CBusinessWnd* PageView(CMainView* view, int kind)
{
    std::vector<CBusinessWnd*> views;
    view->CollectViewsByType(view->GetRoot(), kind, views);
    return views.empty() ? nullptr : views.front();
}

// Back to the system page with its chart active, and what a source needs
// before its menu opens.
inline void StartFromSystemPage(CMainFrame* frame, const std::vector<UINT>& before)
{
    frame->SendMessage(WM_COMMAND, 32980, 0);
    Settle();
    if (CBusinessWnd* chart = PageView(frame->GetMainView(), VIEW_KIND_CHART)) CBusinessWnd::SetActive(chart);
    for (UINT id : before) {
        frame->SendMessage(WM_COMMAND, id, 0);
        Settle();
    }
}

} // namespace census
