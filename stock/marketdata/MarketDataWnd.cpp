/*
 * Carries market data work over to the GUI thread: a post queues a message, and the window's
 * handlers then call the dictionary, the trade store link or the trade info cache. The window
 * object belongs to the current context, with its handle kept beside it in an atomic so that
 * posting never touches the object. Posts are dropped until EnsureMarketDataWnd has succeeded.
 */
#include "marketdata/MarketDataWnd.h"
#include "win/AppContext.h"

#include "marketdata/Data.h"
#include "marketdata/TradeInfoCache.h"
#include "marketdata/TradeStoreLink.h"
#include "win/Window.h"

#include <atomic>
#include <memory>

namespace {

class CMarketDataWnd : public CWnd
{
public:
    LRESULT OnDictStored(WPARAM generation, LPARAM)
    {
        CData::GetInstance()->m_dict.AfterDictStored(static_cast<int>(generation));
        return 0;
    }
    LRESULT OnSessionTime(WPARAM, LPARAM time)
    {
        GetTradeStoreLink()->SetSessionTime(static_cast<int64_t>(time));
        return 0;
    }
    // A change of the trade data store: its products, symbols, account or
    // group may have changed what the market stores read of it.
    LRESULT OnTradeDataChanged(WPARAM, LPARAM)
    {
        CTradeInfoCache::GetInstance()->Refresh(CData::GetInstance()->m_dict.GetCodes());
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMarketDataWnd, CWnd)
ON_MESSAGE(WM_MD_DICT_STORED, OnDictStored)
ON_MESSAGE(WM_MD_SESSION_TIME, OnSessionTime)
ON_MESSAGE(WM_USER + 1, OnTradeDataChanged)
END_MESSAGE_MAP()

// The window of the current context; the context's end destroys it.
struct tagMarketDataWndState
{
    std::unique_ptr<CMarketDataWnd> pWnd;
    std::atomic<HWND> hWnd{nullptr};
    ~tagMarketDataWndState()
    {
        hWnd = nullptr;
        if (pWnd) pWnd->DestroyWindow();
    }
};
constinit CContextSlot<tagMarketDataWndState> kMarketDataWndSlot;
#define g_wnd (kMarketDataWndSlot.State().pWnd)
#define g_hWnd (kMarketDataWndSlot.State().hWnd)

} // namespace

void EnsureMarketDataWnd()
{
    // Off the GUI thread this returns without creating anything, so the caller gets no window and
    // no error.
    if (g_wnd || !IsGuiThread()) return;
    g_wnd = std::make_unique<CMarketDataWnd>();
    if (!g_wnd->CreateMessageWindow()) {
        g_wnd.reset();
        return;
    }
    // Published only after creation succeeded; a failed attempt leaves both slots empty and a
    // later call can try again.
    g_hWnd = g_wnd->GetSafeHwnd();
    GetTradeStoreLink()->AddObserver(g_wnd->GetSafeHwnd());
}

void DestroyMarketDataWnd()
{
    // Cleared before the window goes, so later posts return false instead of aiming at a destroyed
    // handle.
    g_hWnd = nullptr;
    if (g_wnd) g_wnd->DestroyWindow();
    g_wnd.reset();
}

bool PostToMarketDataWnd(UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND h = g_hWnd.load();
    return h && PostMessageW(h, message, wParam, lParam);
}
