// Global hot keys: key texts, the dispatch table and the pre-translation of
// real key presses while the main window is in front.
#include "core/Config.h"
#include "platform/ClientStore.h"
#include "shell/AppHotKeys.h"
#include "shell/BusinessViews.h"
#include "support/TestSupport.h"
#include "win/AppMessageFilter.h"
#include "win/Dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QWidget>

#include <tuple>
#include <vector>

namespace {

using Msgs = std::vector<std::tuple<UINT, WPARAM, LPARAM>>;

// A window that records the commands, keys, closes and pane requests it gets.
class HkRecorderWnd : public CWnd
{
public:
    Msgs got;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_COMMAND || m == WM_KEYDOWN || m == WM_CLOSE || m == WM_PANE_REQUEST) {
            got.emplace_back(m, w, l);
            return 0;
        }
        return CWnd::WindowProc(m, w, l);
    }
};

class HkView : public CBusinessWnd
{
public:
    explicit HkView(int kind) : m_kind(kind) {}
    int GetViewType() override { return m_kind; }
    Msgs got;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_COMMAND || m == WM_KEYDOWN || m == WM_PANE_REQUEST) {
            got.emplace_back(m, w, l);
            return 0;
        }
        return CBusinessWnd::WindowProc(m, w, l);
    }
    int m_kind;
};

class HkChart : public CChartPageBase
{
public:
    void SetChartNumber(int) override {}
    int GetChartNumber() const override { return 1; }
    void ChangeSymbol(DWORD, const uint8_t*, int) override {}
    void SetChartMode(int n) override { mode = n; }
    int GetChartMode() const override { return mode; }
    int GetPrevChartMode() const override { return -1; }
    int GetActivePaneCount() override { return 0; }
    void HideDrawPalette() override {}
    bool IsSeveralMainOn() override { return false; }
    DWORD GetProductCodeId() const override { return 0; }
    void GetClassKey(uint8_t c[3]) const override { c[0] = c[1] = c[2] = 0; }
    void SetShowBidLine(bool) override {}
    void SetShowAskLine(bool) override {}
    void SetKLinePeriod(int) override {}
    int GetKLinePeriod() const override { return -1; }
    void OnTradeEvent(DWORD, DWORD, int, int) override {}
    void RefreshTradeLines() override {}
    int mode = 0;
};

class HkTargets : public IHotKeyTargets
{
public:
    bool IsGridWindow(HWND h) override { return h && h == grid; }
    bool HasKeyWizard() override { return wizard; }
    void CreateKeyWizard() override { wizard = true; }
    bool TakeWizardJustChosen() override { return std::exchange(justChosen, false); }
    void OpenKeyWizard(char16_t c) override { opened += c; }
    HWND grid = nullptr;
    bool wizard = true, justChosen = false;
    std::u16string opened;
};

// A visible, active main window with an active view of a kind, and the
// default hot-key table of a new user.
class HotKeyFixture
{
public:
    explicit HotKeyFixture(int kind = VIEW_KIND_CHART) : view(kind)
    {
        CClientStore::GetInstance()->OpenDb(u"hotkeys");
        CConfig::GetInstance()->LoadHotKeys();
        RegisterHotKeyCommands();
        main.CreateWnd(nullptr, CRect(0, 0, 400, 300), u"", true);
        view.CreateView(&main, CRect(0, 0, 200, 200), IDC_BUSINESS_VIEW);
        CBusinessWnd::SetActive(&view);
        SetHotKeyTargets(&targets);
        InstallAppPreTranslate(&main);
        main.GetWidget()->activateWindow();
        active = testsupport::WaitUntil([&] { return QApplication::activeWindow() == main.GetWidget(); });
    }
    ~HotKeyFixture()
    {
        InstallAppPreTranslate(nullptr);
        SetHotKeyTargets(nullptr);
        CBusinessWnd::SetActive(nullptr);
        NoteKeyModifiers(0);
        view.DestroyWindow();
        main.DestroyWindow();
        CClientStore::ReleaseInstance();
    }
    // A real key press at the view's window, as the keyboard gives it.
    bool Press(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, qtKey, mods);
        QApplication::sendEvent(view.GetWidget(), &e);
        PumpMessages(20);
        return e.isAccepted();
    }
    void Pump() { PumpMessages(20); }
    testsupport::TempAppFolder app;
    HkRecorderWnd main;
    HkView view;
    HkTargets targets;
    bool active = false;
};

TEST(AppHotKeys, KeyTextsOfModifiersAndKeys)
{
    struct Case
    {
        Qt::KeyboardModifiers mods;
        UINT vk;
        bool keypad;
        const char16_t* text;
    } cases[] = {
        {Qt::NoModifier, VK_RETURN, false, u""},
        {Qt::ControlModifier, VK_RETURN, false, u"CTRL+ENTER"},
        {Qt::ControlModifier, VK_RETURN, true, u"CTRL"}, // the keypad's Enter is "Num Enter"
        {Qt::ControlModifier, '1', false, u"CTRL+1"},
        {Qt::AltModifier, VK_F4, false, u"ALT+F4"},
        {Qt::ControlModifier | Qt::ShiftModifier, VK_PRIOR, false, u"CTRL+SHIFT+PAGE UP"},
        {Qt::AltModifier, VK_NEXT, false, u"ALT+PAGE DOWN"},
        {Qt::NoModifier, VK_PRIOR, false, u""},
        {Qt::NoModifier, VK_NUMPAD0 + 6, true, u"6"},
        {Qt::NoModifier, VK_F1 + 4, false, u"F5"},
        {Qt::NoModifier, VK_ESCAPE, false, u"ESC"},
        {Qt::ShiftModifier, VK_F1 + 7, false, u"SHIFT+F8"},
        {Qt::ShiftModifier, VK_DELETE, false, u"SHIFT"},
    };
    for (const Case& c : cases) {
        NoteKeyModifiers(static_cast<unsigned>(c.mods));
        EXPECT_EQ(BuildHotKeyText(c.vk, KeyMessageLParam(c.vk, c.keypad)), CString(c.text)) << c.vk;
    }
    NoteKeyModifiers(0);
}

TEST(AppHotKeys, DispatchTable)
{
    HotKeyFixture f;
    HkView board(VIEW_KIND_BOARD);
    board.CreateView(&f.main, CRect(200, 0, 400, 200), IDC_BUSINESS_VIEW);
    struct Case
    {
        int number;
        bool onChart; // the chart is active, else the board
        Msgs frame;
        Msgs view; // of the active view
    } cases[] = {
        {1, true, {}, {{WM_COMMAND, 33231, 0}}},
        {1, false, {}, {}}, // "view" actions want a chart
        {19, true, {}, {{WM_COMMAND, 33326, 0}}},
        {57, true, {}, {{WM_COMMAND, 32971, 0}}},
        {16, false, {{WM_COMMAND, 32933, 0}}, {}},
        {40, true, {{WM_COMMAND, 33226, 0}}, {}},
        {54, true, {{WM_COMMAND, 32974, 0}}, {}},
        {30, false, {}, {{WM_KEYDOWN, VK_RETURN, KeyMessageLParam(VK_RETURN, false)}}},
        {33, false, {}, {{WM_PANE_REQUEST, 0, 0}}},
        {53, true, {{WM_CLOSE, 0, 0}}, {}},
        {14, true, {}, {}},
        {26, true, {}, {}},
        {58, true, {}, {}},
    };
    for (const Case& c : cases) {
        HkView& active = c.onChart ? f.view : board;
        CBusinessWnd::SetActive(&active);
        f.main.got.clear();
        active.got.clear();
        DispatchHotKey(c.number);
        f.Pump();
        EXPECT_EQ(f.main.got, c.frame) << c.number;
        EXPECT_EQ(active.got, c.view) << c.number;
    }
    CBusinessWnd::SetActive(nullptr);
    board.DestroyWindow();
}

TEST(AppHotKeys, TradeDetailHotKeySwitchesOnlyACharts)
{
    HotKeyFixture f;
    HkChart chart;
    chart.CreateView(&f.main, CRect(0, 0, 100, 100), IDC_BUSINESS_VIEW);
    CBusinessWnd::SetActive(&chart);
    DispatchHotKey(51);
    EXPECT_EQ(chart.mode, 4);
    chart.mode = 2;
    CBusinessWnd::SetActive(&f.view); // not a chart page
    DispatchHotKey(51);
    EXPECT_EQ(chart.mode, 2);
    CBusinessWnd::SetActive(nullptr);
    chart.DestroyWindow();
}

TEST(AppHotKeys, RealKeysRunTheirCommandOrReachTheViewOnce)
{
    HotKeyFixture f;
    ASSERT_TRUE(f.active);
    const LPARAM enter = KeyMessageLParam(VK_RETURN, false), pageDown = KeyMessageLParam(VK_NEXT, false);
    struct Case
    {
        int key;
        Qt::KeyboardModifiers mods;
        bool focusInView; // else the main window has the focus
        Msgs view;
        Msgs main;
    } cases[] = {
        // F5 is hot key 30: Enter goes to the active view, the F5 itself is consumed.
        {Qt::Key_F5, Qt::NoModifier, true, {{WM_KEYDOWN, VK_RETURN, enter}}, {}},
        {Qt::Key_F5, Qt::NoModifier, false, {{WM_KEYDOWN, VK_RETURN, enter}}, {}},
        // Ctrl+1 is hot key 50: the time-sharing chart, and nothing else.
        {Qt::Key_1, Qt::ControlModifier, true, {{WM_COMMAND, 33232, 0}}, {}},
        // A key that is no hot key reaches the view once, as the keyboard
        // gave it, wherever the focus is.
        {Qt::Key_PageDown, Qt::NoModifier, true, {{WM_KEYDOWN, VK_NEXT, pageDown}}, {}},
        {Qt::Key_PageDown, Qt::NoModifier, false, {{WM_KEYDOWN, VK_NEXT, pageDown}}, {}},
        // F10 and Alt+R never reach a window.
        {Qt::Key_F10, Qt::NoModifier, false, {}, {}},
        {Qt::Key_R, Qt::AltModifier, true, {}, {}},
        // Alt+F4 closes through the hot key only, once.
        {Qt::Key_F4, Qt::AltModifier, true, {}, {{WM_CLOSE, 0, 0}}},
    };
    for (const Case& c : cases) {
        CWnd* focus = c.focusInView ? static_cast<CWnd*>(&f.view) : &f.main;
        focus->SetFocus();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return QApplication::focusWidget() == focus->GetWidget(); }));
        f.view.got.clear();
        f.main.got.clear();
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods);
        QApplication::sendEvent(focus->GetWidget(), &e);
        f.Pump();
        EXPECT_EQ(f.view.got, c.view) << c.key << " focus in view " << c.focusInView;
        EXPECT_EQ(f.main.got, c.main) << c.key << " focus in view " << c.focusInView;
    }
}

// A window inside a view (a board's list): notes which view was active when
// a press reached it.
class HkInnerWnd : public HkRecorderWnd
{
public:
    CBusinessWnd* activeAtPress = nullptr;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_LBUTTONDOWN) activeAtPress = CBusinessWnd::GetActive();
        if (m == WM_GETDLGCODE) return DLGC_WANTTAB; // as a grid, which moves by Tab
        return HkRecorderWnd::WindowProc(m, w, l);
    }
};

TEST(AppHotKeys, APressInsideAViewMakesItActiveAndItsKeysReachTheWindowAndTheView)
{
    HotKeyFixture f; // a chart is the active view
    ASSERT_TRUE(f.active);
    HkView board(VIEW_KIND_BOARD);
    ASSERT_TRUE(board.CreateView(&f.main, CRect(200, 0, 400, 200), IDC_BUSINESS_VIEW));
    HkInnerWnd list;
    ASSERT_TRUE(list.CreateWnd(&board, CRect(10, 10, 150, 150), u"", true));
    f.Pump();

    // The toolkit gives a clicked window the keyboard before the press reaches it.
    list.SetFocus();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return QApplication::focusWidget() == list.GetWidget(); }));
    const QPointF at(20, 20);
    QMouseEvent press(QEvent::MouseButtonPress, at, list.GetWidget()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(list.GetWidget(), &press);
    f.Pump();
    EXPECT_EQ(list.activeAtPress, &board) << "the press was handled before its view became active";
    EXPECT_EQ(CBusinessWnd::GetActive(), &board);
    EXPECT_EQ(QApplication::focusWidget(), list.GetWidget()) << "activating the view took the keyboard from the list";

    f.targets.grid = list.GetSafeHwnd();
    struct Case
    {
        int key;
        UINT vk;
        bool toView; // the view hears it besides the list
    } cases[] = {
        {Qt::Key_Return, VK_RETURN, true},  {Qt::Key_PageDown, VK_NEXT, true}, {Qt::Key_Tab, VK_TAB, true},
        {Qt::Key_Escape, VK_ESCAPE, false}, {Qt::Key_Up, VK_UP, false}, // a grid's own arrow
    };
    for (const Case& c : cases) {
        list.got.clear();
        board.got.clear();
        f.view.got.clear();
        QKeyEvent e(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(list.GetWidget(), &e);
        f.Pump();
        const Msgs once{{WM_KEYDOWN, c.vk, KeyMessageLParam(c.vk, false)}};
        EXPECT_EQ(list.got, once) << c.key;
        EXPECT_EQ(board.got, c.toView ? once : Msgs{}) << c.key;
        EXPECT_TRUE(f.view.got.empty()) << c.key;
    }
    list.DestroyWindow();
    board.DestroyWindow();
}

TEST(AppHotKeys, ATextInputKeepsItsEditingKeys)
{
    HotKeyFixture f;
    ASSERT_TRUE(f.active);
    CEdit edit;
    ASSERT_TRUE(edit.Create(0, CRect(0, 250, 200, 270), &f.main, 300));
    edit.SetFocus();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return QApplication::focusWidget() == edit.GetWidget(); }));
    auto* line = static_cast<QLineEdit*>(edit.GetWidget());
    struct Case
    {
        int key;
        Qt::KeyboardModifiers mods;
        const char* after; // the edit's text after the key
        Msgs view;
    } cases[] = {
        // Typed letters and F5 stay with the edit: no wizard, no hot key.
        {Qt::Key_D, Qt::NoModifier, "d", {}},
        {Qt::Key_F5, Qt::NoModifier, "d", {}},
        // Ctrl+A and Ctrl+X (hot key 29) are editing: the text is cut, the
        // drawing palette stays shut.
        {Qt::Key_A, Qt::ControlModifier, "d", {}},
        {Qt::Key_X, Qt::ControlModifier, "", {}},
        // Ctrl+1 is no editing key: its command runs, the edit sees nothing.
        {Qt::Key_1, Qt::ControlModifier, "", {{WM_COMMAND, 33232, 0}}},
    };
    for (const Case& c : cases) {
        f.view.got.clear();
        const QString text = c.key == Qt::Key_D ? QStringLiteral("d") : QString();
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods, text);
        QApplication::sendEvent(edit.GetWidget(), &e);
        f.Pump();
        EXPECT_EQ(line->text().toStdString(), c.after) << c.key;
        EXPECT_EQ(f.view.got, c.view) << c.key;
    }
    EXPECT_EQ(f.targets.opened, u"");
    edit.DestroyWindow();
}

TEST(AppHotKeys, AltWithWParam82SwallowsOnlyTheRKey)
{
    HotKeyFixture f;
    ASSERT_TRUE(f.active);
    NoteKeyModifiers(Qt::AltModifier);
    MSG mouse{f.view.GetSafeHwnd(), WM_LBUTTONDOWN, 82, 0, 0, {0, 0}};
    EXPECT_FALSE(PreTranslateAppMessage(&mouse));
    MSG command{f.view.GetSafeHwnd(), WM_COMMAND, 82, 0, 0, {0, 0}};
    EXPECT_FALSE(PreTranslateAppMessage(&command));
    MSG key{f.view.GetSafeHwnd(), WM_SYSKEYDOWN, 82, KeyMessageLParam(82, false), 0, {0, 0}};
    EXPECT_TRUE(PreTranslateAppMessage(&key));
}

TEST(AppHotKeys, KeyboardWizardStartsOnPlainLettersAndDigits)
{
    HotKeyFixture f;
    ASSERT_TRUE(f.active);
    f.Press(Qt::Key_6, Qt::KeypadModifier); // Num Lock on
    f.Press(Qt::Key_Right, Qt::KeypadModifier); // the same key with Num Lock off
    NoteNumLock(false);
    MSG pad{f.view.GetSafeHwnd(), WM_KEYDOWN, VK_NUMPAD0 + 6, KeyMessageLParam(VK_NUMPAD0 + 6, true), 0, {0, 0}};
    PreTranslateAppMessage(&pad);
    NoteNumLock(true);
    f.Press(Qt::Key_Exclam, Qt::ShiftModifier); // Shift+1 arrives as "!"
    MSG shift1{f.view.GetSafeHwnd(), WM_KEYDOWN, '1', KeyMessageLParam('1', false), 0, {0, 0}};
    NoteKeyModifiers(Qt::ShiftModifier);
    PreTranslateAppMessage(&shift1);
    f.Press(Qt::Key_A, Qt::ShiftModifier);
    f.Press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(f.targets.opened, u"6A");
    // The Enter of a just chosen entry is swallowed once.
    f.targets.justChosen = true;
    f.view.got.clear();
    f.Press(Qt::Key_Return);
    EXPECT_TRUE(f.view.got.empty());
    f.Press(Qt::Key_Return);
    EXPECT_FALSE(f.view.got.empty());
}

TEST(AppHotKeys, NothingWhileAnotherWindowIsInFront)
{
    HotKeyFixture f;
    ASSERT_TRUE(f.active);
    CWnd other;
    other.CreateWnd(nullptr, CRect(0, 0, 100, 100), u"", true);
    other.GetWidget()->activateWindow();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return QApplication::activeWindow() == other.GetWidget(); }));
    MSG f5{f.view.GetSafeHwnd(), WM_KEYDOWN, VK_F1 + 4, KeyMessageLParam(VK_F1 + 4, false), 0, {0, 0}};
    EXPECT_FALSE(PreTranslateAppMessage(&f5));
    MSG f10{f.view.GetSafeHwnd(), WM_SYSKEYDOWN, VK_F10, KeyMessageLParam(VK_F10, false), 0, {0, 0}};
    EXPECT_FALSE(PreTranslateAppMessage(&f10));
    f.Pump();
    EXPECT_TRUE(f.view.got.empty());
    other.DestroyWindow();
}

} // namespace
