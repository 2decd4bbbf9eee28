// What every journey shares: the program composed and logged in to its own
// dealer (one per test), and small readers of what a person sees in the
// positions panel and the message boxes.
#pragma once

#include "../app/LoggedInProgram.h"

#include "marketdata/MarketFormat.h"
#include "support/DealerMarket.h"
#include "tradepanels/DlgIndent.h"
#include "tradesession/ProductGroup.h"
#include "tradesession/TradeData.h"

#include <gtest/gtest.h>

#include <string>

namespace journey {

using testsupport::MoveDealerPrice;
using testsupport::WaitUntil;

inline DWORD QuoteCodeOf(const char* code) { return TradeCodeStringToInt(code); }

// The trade side holds both prices of the product (a tile shows them before
// a person can click it).
inline bool HasTradePrices(const char* code)
{
    auto product = CTradeData::GetInstance()->FindProductByName(CodeIntToString(QuoteCodeOf(code)));
    return product && product->dBuyPrice > 0 && product->dSellPrice > 0;
}

inline size_t PanelPositionRows()
{
    CDlgIndent* panel = GetPositionsPanel();
    return panel ? static_cast<size_t>(panel->m_gridChiCang.GetDataRowCount()) : 0;
}

inline bool SawBox(const LoggedInProgram::Seen& seen, const CString& text)
{
    for (const CString& box : seen.boxes)
        if (box.Find(text) >= 0) return true;
    return false;
}

// The row of a grid whose column holds the text; 0 when none.
inline int FindGridRow(CGridCtrl2& grid, int column, const CString& text)
{
    for (int row = grid.GetFixedRowCount(); row < grid.GetRowCount(); ++row)
        if (grid.GetItemText(row, column) == text) return row;
    return 0;
}

class Journey : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(program.LogIn()); }
    LoggedInProgram program;
};

} // namespace journey

#include "win/WidgetOwner.h"

#include <QApplication>
#include <QWidget>

namespace journey {

// A person's click in the middle of a button of the program (the pointer
// comes over it first, as skinned buttons take a click only under it).
inline void ClickButton(CWnd& button)
{
    CRect rc;
    button.GetClientRect(&rc);
    const LPARAM at = MAKELPARAM(rc.Width() / 2, rc.Height() / 2);
    button.SendMessage(WM_MOUSEMOVE, 0, at);
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    button.SendMessage(WM_LBUTTONUP, 0, at);
}

// The shown top-level window of the program of that class (a modal dialog a
// command opened); null when none is shown.
template <class T> T* FindShownWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        if (T* wnd = dynamic_cast<T*>(WndFromWidget(w))) return wnd;
    }
    return nullptr;
}

} // namespace journey

namespace journey {

// A person's click on a cell of a grid; false when the cell is not shown.
inline bool ClickGridCell(CGridCtrl& grid, int row, int col)
{
    CRect rc;
    if (!grid.GetCellRect(row, col, &rc) || rc.IsRectEmpty()) return false;
    const LPARAM at = MAKELPARAM(rc.CenterPoint().x, rc.CenterPoint().y);
    grid.SendMessage(WM_MOUSEMOVE, 0, at);
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    grid.SendMessage(WM_LBUTTONUP, 0, at);
    return true;
}

} // namespace journey

#include "win/Dialog.h"

#include <functional>
#include <vector>

namespace journey {

// A person's answers to the modal windows a command opens, given in order:
// each step waits for a shown window of its class and acts on it through its
// controls. Installed as the watchdog's block handler, it keeps the watchdog
// from cancelling a modal window while a step waits for it; a step that finds
// no window for 10 s gives up (the watchdog then cancels what is open).
class ModalSteps
{
public:
    template <class T> ModalSteps& Then(std::function<void(T&)> act)
    {
        m_steps.push_back([act] {
            T* w = FindShownWindow<T>();
            if (!w) return false;
            act(*w);
            return true;
        });
        return *this;
    }
    // The watchdog's round (every 20 ms, inside the modal loops).
    bool Drive()
    {
        if (m_next >= m_steps.size()) return false;
        if (m_steps[m_next]()) {
            ++m_next;
            m_idle = 0;
            return true;
        }
        return ++m_idle < 500;
    }
    bool Done() const { return m_next >= m_steps.size(); }

private:
    std::vector<std::function<bool()>> m_steps;
    size_t m_next = 0;
    int m_idle = 0;
};

} // namespace journey
