// The main menu bar under a drop-down that a person has open: a refresh of
// the commands' states (it can come just after the click that opened it)
// leaves that drop-down alone, and the bar shows the refreshed items once it
// has closed.
#include "support/TestSupport.h"
#include "toolkit/CommandBars.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

using namespace testsupport;

TEST(MenuBar, ARefreshWhileADropDownIsOpenWaitsUntilItCloses)
{
    CWnd frame;
    ASSERT_TRUE(frame.CreateWnd(nullptr, CRect(0, 0, 400, 300), u"frame"));
    CMenuBar bar(&frame, u"Menu Bar");
    ASSERT_TRUE(bar.CreateBar(&frame));
    std::vector<tagMenuItem> items(1);
    items[0].strText = u"Tools";
    items[0].subItems.resize(1);
    items[0].subItems[0].nId = 100;
    items[0].subItems[0].strText = u"Skin";
    bar.LoadMenu(items);
    auto* qbar = qobject_cast<QMenuBar*>(bar.GetWidget());
    ASSERT_TRUE(qbar);
    ASSERT_EQ(qbar->actions().size(), 1);
    QMenu* tools = qbar->actions()[0]->menu();
    ASSERT_TRUE(tools);

    qbar->setActiveAction(qbar->actions()[0]);
    ASSERT_TRUE(WaitUntil([&] { return tools->isVisible(); }));
    items[0].subItems[0].strText = u"Colours";
    bar.LoadMenu(items);
    PumpMessages(0);
    EXPECT_TRUE(tools->isVisible()) << "the refresh closed the drop-down";
    ASSERT_EQ(qbar->actions().size(), 1);
    EXPECT_EQ(qbar->actions()[0]->menu(), tools) << "the refresh took the open drop-down off the bar";
    EXPECT_EQ(qbar->activeAction(), qbar->actions()[0]);

    tools->hide();
    ASSERT_TRUE(WaitUntil([&] {
        const QList<QAction*> now = qbar->actions();
        return now.size() == 1 && now[0]->menu() && now[0]->menu() != tools;
    })) << "the bar was not built again after the drop-down closed";
    const QList<QAction*> rebuilt = qbar->actions()[0]->menu()->actions();
    ASSERT_EQ(rebuilt.size(), 1);
    EXPECT_EQ(rebuilt[0]->text().toStdString(), "Colours");
}
