// The favourites editor as the main menu opens it, modal over the main
// window: its category drop-down picks a category with the mouse and with
// the keys, and Escape with the list open closes the list only.
#include "JourneySupport.h"

#include "marketdata/Data.h"
#include "quoteboard/EditBlockStock.h"
#include "shell/MainFrm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <functional>
#include <typeinfo>
#include <string>
#include <vector>

using namespace journey;

namespace favourites {

constexpr UINT kCmdFavouritesEditor = 33334;

// A person's steps inside a modal window: each waits until what it needs is
// on the screen, then acts. Run as the watchdog's block handler, so that the
// watchdog leaves the dialog and its drop-down open while a step waits.
class Script
{
public:
    Script& Step(const char* what, std::function<bool()> ready, std::function<void()> act)
    {
        m_steps.push_back({what, std::move(ready), std::move(act)});
        return *this;
    }
    bool Drive()
    {
        if (Done()) return false;
        Entry& s = m_steps[m_next];
        if (s.ready()) {
            s.act();
            ++m_next;
            m_idle = 0;
            return true;
        }
        return ++m_idle < 1500;
    }
    bool Done() const { return m_next >= m_steps.size(); }
    // The step that never found what it waited for.
    std::string Stuck() const { return Done() ? "none" : m_steps[m_next].what; }

private:
    struct Entry
    {
        const char* what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    std::vector<Entry> m_steps;
    size_t m_next = 0;
    int m_idle = 0;
};

// A key as the keyboard gives it: to the window the platform has in focus,
// which hands it to an open pop-up first, else to its focused widget.
void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    if (QWindow* w = QGuiApplication::focusWindow())
        QTest::keyClick(w, key, mods);
    else
        ADD_FAILURE() << "no window has the keyboard";
}

CEditBlockStock* Editor() { return FindShownWindow<CEditBlockStock>(); }

bool ListOpen()
{
    CEditBlockStock* e = Editor();
    return e && e->GetCategoryCombo().GetDroppedState();
}

// The editor lists the products of the category that its drop-down shows,
// by its name, and no longer what was searched for.
bool ShowsCategory(int category)
{
    CEditBlockStock* e = Editor();
    if (!e || e->GetCategoryCombo().GetCurSel() != category) return false;
    const std::vector<tagFavCategory> categories = ReadFavCategories();
    if (category >= int(categories.size())) return false;
    if (e->GetCategoryCombo().GetWindowTextString() != categories[size_t(category)].strName) return false;
    if (!e->GetSearchEdit().GetWindowTextString().IsEmpty()) return false;
    size_t known = 0;
    for (DWORD code : GetFavCategoryCodes(categories[size_t(category)].nKey)) {
        tagDictItem item;
        if (code != 0 && CData::GetInstance()->m_dict.GetItem(code, item)) ++known;
    }
    return size_t(e->GetAvailableList().GetRowCount() - e->GetAvailableList().GetFixedRowCount()) == known;
}

class JourneyFavourites : public Journey
{
};

} // namespace favourites

using namespace favourites;

TEST_F(JourneyFavourites, TheCategoryDropDownTakesTheMouseAndTheKeysAndEscapeClosesOnlyIt)
{
    CMainFrame* frame = program.Frame();
    // A search fills the list first, so that a category picked shows as the
    // search line emptied and the list refilled from the category. The mouse
    // picks the last category, the keys go up one from there.
    ASSERT_TRUE(WaitUntil([] { return CData::GetInstance()->m_dict.GetCodes().size() > 0; }, kEventWaitMs));
    const int last = int(ReadFavCategories().size()) - 1;
    ASSERT_GE(last, 1) << "the client ini offers fewer than two categories";
    bool closedOnlyTheList = false;
    int shownAfterMouse = -1, shownAfterKeys = -1;
    std::string seenInFront;
    Script person;
    person
        .Step("the editor in front with the keyboard",
              [&] {
                  CEditBlockStock* e = Editor();
                  QWidget* a = QApplication::activeWindow();
                  CWnd* aw = a ? WndFromWidget(a) : nullptr;
                  seenInFront = aw ? typeid(*aw).name() : a ? "a widget" : "nothing";
                  if (e) seenInFront += e->GetWidget()->isActiveWindow() ? " (editor active)" : " (editor not active)";
                  return e && QApplication::activeWindow() == e->GetWidget()->window();
              },
              [] {
                  QWidget* search = Editor()->GetSearchEdit().GetWidget();
                  QTest::mouseClick(search, Qt::LeftButton, Qt::NoModifier, QPoint(5, search->height() / 2));
                  QTest::keyClicks(search, "XAU");
              })
        .Step("the products found", [] { return Editor() && Editor()->GetAvailableList().GetRowCount() > Editor()->GetAvailableList().GetFixedRowCount(); },
              [] {
                  // A click on the drop-down's arrow.
                  QWidget* box = Editor()->GetCategoryCombo().GetWidget();
                  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() - 6, box->height() / 2));
              })
        .Step("the list open under the mouse", ListOpen,
              [&] {
                  // A click on the last category.
                  QWidget* list = Editor()->GetCategoryCombo().GetDropDownWnd()->GetWidget();
                  const QPoint at(10, last * CComboBox::kListItemHeight + CComboBox::kListItemHeight / 2);
                  QTest::mouseMove(list, at);
                  QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, at);
              })
        .Step("the list closed on the mouse's pick", [&] { return Editor() && !ListOpen() && ShowsCategory(last); },
              [&] {
                  shownAfterMouse = Editor()->GetCategoryCombo().GetCurSel();
                  // The keyboard opens the list (Alt+Down) ...
                  Key(Qt::Key_Down, Qt::AltModifier);
              })
        .Step("the list open from the keys", ListOpen,
              [] {
                  // ... and the arrows go up one category, Enter takes it.
                  Key(Qt::Key_Up);
                  Key(Qt::Key_Return);
              })
        .Step("the keys' pick shown", [&] { return Editor() && !ListOpen() && ShowsCategory(last - 1); },
              [&] {
                  shownAfterKeys = Editor()->GetCategoryCombo().GetCurSel();
                  Key(Qt::Key_F4);
              })
        .Step("the list open again (F4)", ListOpen, [] { Key(Qt::Key_Escape); })
        .Step("Escape took the list away", [] { return !ListOpen(); },
              [&] {
                  CEditBlockStock* e = Editor();
                  closedOnlyTheList = e && e->IsWindowVisible() && e->GetCategoryCombo().GetCurSel() == last - 1;
                  // The next Escape is the dialog's.
                  Key(Qt::Key_Escape);
              });
    program.SetBlockHandler([&] { return person.Drive(); });
    frame->PostMessage(WM_COMMAND, kCmdFavouritesEditor, 0);
    const bool ended = WaitUntil([&] { return person.Done() && !Editor(); }, kEventWaitMs);
    program.SetBlockHandler(nullptr);
    ASSERT_TRUE(person.Done()) << "stuck at: " << person.Stuck() << "; in front: "
                               << seenInFront;
    EXPECT_EQ(shownAfterMouse, last) << "the mouse's pick";
    EXPECT_EQ(shownAfterKeys, last - 1) << "the keys' pick";
    EXPECT_TRUE(closedOnlyTheList) << "Escape on the open list closed the editor or changed the category";
    EXPECT_TRUE(ended) << "the second Escape left the editor open";
    EXPECT_EQ(program.seen().modals, 0) << "the watchdog had to close a window";
}
