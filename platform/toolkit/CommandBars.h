// The frame toolkit's command bars: one menu bar (a window that can be moved
// into another window, such as a custom title bar), the shortcut manager that
// turns key chords into commands of the frame, and the paint manager with its
// options. A frame owns one CCommandBars (CCommandBarsFrame::InitCommandBars).
#pragma once

#include "win/Window.h"

#include <memory>
#include <string>
#include <vector>

class CMenuBar;
class QObject;
class QString;
class QWidget;

// Bar alignment and floating flags (removed from the menu bar with SetFlags).
constexpr DWORD xtpFlagAlignTop = 0x01, xtpFlagAlignBottom = 0x02, xtpFlagAlignLeft = 0x04,
                xtpFlagAlignRight = 0x08, xtpFlagFloating = 0x10;
constexpr DWORD xtpFlagAlignAny = 0x1F;

// One item of a menu: a command (id, text) or a sub-menu (id 0, items).
struct tagMenuItem
{
    UINT nId = 0;
    CString strText;
    std::vector<tagMenuItem> subItems;
    bool bChecked = false;
    bool bEnabled = true;
};

// Shows the items as a pop-up menu at the screen point, in the colours of the
// current skin, until the user chose or dismissed it; a chosen command is
// posted to the target as WM_COMMAND.
void PopupMenuItems(const std::vector<tagMenuItem>& items, POINT screenPt, HWND target);

// Whether the keyboard is in a menu bar: after Escape has closed one of its
// menus, the bar keeps the keys for walking its titles.
bool MenuBarHasKeyboard();

// Menu resources are tables the program registers by number.
void RegisterMenuResource(UINT nId, std::vector<tagMenuItem> items);
const std::vector<tagMenuItem>* FindMenuResource(UINT nId);

// Accelerator entries: virtual key, modifier flags, command.
constexpr BYTE FCONTROL = 0x08, FSHIFT = 0x04, FALT = 0x10;
struct tagAccelEntry
{
    BYTE fVirt = 0; // FCONTROL | FSHIFT | FALT
    WORD key = 0; // virtual key
    WORD cmd = 0;
};
void RegisterAcceleratorTable(UINT nId, std::vector<tagAccelEntry> entries);

class CShortcutManager
{
public:
    explicit CShortcutManager(CWnd* pFrame) : m_pFrame(pFrame) {}
    ~CShortcutManager();
    // Replaces the shortcuts with the accelerator table of that number: each
    // chord becomes a key row of the command registry whose command posts
    // WM_COMMAND to the frame. False when the table is unknown.
    BOOL LoadAcceleratorTable(UINT nId);
    // The command of a chord (0 when none).
    WORD FindCommand(BYTE fVirt, WORD key) const;
    const std::vector<tagAccelEntry>& GetEntries() const { return m_entries; }
    // The name of an accelerator's command in the registry.
    static std::string CommandName(WORD cmd);

private:
    void ClearShortcuts();
    CWnd* m_pFrame;
    std::vector<tagAccelEntry> m_entries;
};

class CPaintManager
{
public:
    // Two boolean options of the bars' painting (shadows, flat look).
    BOOL m_bShowShadow = TRUE;
    BOOL m_bThickCheckMark = TRUE;
    int m_nRefreshCount = 0;
    void RefreshMetrics() { ++m_nRefreshCount; }
};

// The toolkit's paint theme (process-wide).
void SetPaintTheme(int theme);
int GetPaintTheme();

class CCommandBars
{
public:
    explicit CCommandBars(CWnd* pFrame);
    ~CCommandBars();

    // Creates the menu bar from menu resource nMenuId; null when the resource
    // is unknown or the bar cannot be made.
    CMenuBar* SetMenu(const CString& name, UINT nMenuId);
    CMenuBar* GetMenuBar() const { return m_pMenuBar.get(); }
    CShortcutManager* GetShortcutManager() { return &m_shortcuts; }
    CPaintManager* GetPaintManager() { return &m_paint; }
    void RedrawCommandBars();

private:
    CWnd* m_pFrame;
    std::unique_ptr<CMenuBar> m_pMenuBar;
    CShortcutManager m_shortcuts;
    CPaintManager m_paint;
};

// The menu bar: a window showing the top-level items; choosing an item sends
// WM_COMMAND with its id to the frame.
class CMenuBar : public CWnd
{
public:
    CMenuBar(CWnd* pFrame, const CString& name);
    ~CMenuBar() override;
    BOOL CreateBar(CWnd* parent);
    // Replaces the items.
    void LoadMenu(const std::vector<tagMenuItem>& items);
    const std::vector<tagMenuItem>& GetItems() const { return m_items; }
    // Removes the given flags (xtpFlag*).
    void SetFlags(DWORD add, DWORD remove) { m_dwFlags = (m_dwFlags | add) & ~remove; }
    DWORD GetFlags() const { return m_dwFlags; }
    void ShowGripper(BOOL show) { m_bGripper = show; }
    BOOL IsGripperShown() const { return m_bGripper; }
    // Moves the bar's window into another window (placed at its left edge).
    void SetParentWnd(CWnd* parent);
    CWnd* GetParentWnd() const { return m_pParentWnd; }
    // Sends the command of a top-level item as a click does.
    void ChooseItem(int index);
    // The width the items need.
    int GetNeededWidth() const;
    // The drop-down menus take the current skin's colours.
    void ApplySkin();
    // The style the drop-downs draw with (empty without items).
    QString GetDropDownStyle() const;

private:
    void Rebuild();
    CWnd* m_pFrame;
    CWnd* m_pParentWnd = nullptr;
    CString m_strName;
    std::vector<tagMenuItem> m_items;
    DWORD m_dwFlags = xtpFlagAlignAny;
    BOOL m_bGripper = TRUE;
    QWidget* m_pBar = nullptr;
    bool m_bRebuildDue = false; // built again once the open drop-down closes
};
