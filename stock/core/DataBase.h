// Base of every data store and settings singleton: a list of observer windows
// and the change announcement by posted WM_USER+1 (no data in the message; the
// receiver re-reads the store).
#pragma once

#include "win/Window.h"

#include <atomic>
#include <mutex>
#include <vector>

constexpr UINT WM_DATA_CHANGED = WM_USER + 1;

// Change codes carried in wParam of WM_USER+1.
enum EDataChangeCode : WPARAM
{
    DC_QUOTE = 1,
    DC_MARKET_PAGE = 2,
    DC_SNAPSHOT = 5,
    DC_KLINE = 6,
    DC_KLINE_LAST = 7,
    DC_TREND = 8,
    DC_TREND_UPDATE = 9,
    DC_DETAIL = 10,
    DC_DETAIL_LIST = 11,
    DC_BUYSELL = 12,
    DC_ZIXUAN_CODES = 13,
    DC_ZIXUAN_ORDER = 14,
    DC_ZIXUAN_BLOCKS = 15,
    DC_USER_CONFIG = 16,
    DC_COLUMNS = 17,
    DC_SERVER_STATE = 18,
    DC_NET_FLOW = 19,
    DC_PACKAGE_COUNT = 20,
    DC_TRADE_SERVER_STATE = 21,
    DC_LOGIN_REFUSED = 22,
    DC_LANGUAGE = 23,
    DC_FORMULA = 24,
    DC_DICT = 25,
    DC_DICT_2 = 26,
    DC_DICT_3 = 27,
    DC_MARKET_RESET = 29,
    DC_REFRESH_ALL = 30,
    DC_SOURCE_DISCONNECTED = 33,
    DC_KLINE_REQUEST = 34,
    DC_DEEP_REPORT = 36,
    DC_KLINE_TRADE = 37,
    DC_SERVER_STATE_REPORT = 39,
    DC_TIME_ZONE = 40,
    // The user's hot-key table was read (menus show its keys).
    DC_HOT_KEYS = 41,
    DC_DISPLAY_MODE = 181,
};

class CDataBase
{
public:
    CDataBase() = default;
    virtual ~CDataBase() = default;
    virtual bool Init() { return true; }
    virtual void Clear() {}

    // Appends the window; no duplicate check (a window registered twice gets
    // every code twice). Posting to a gone window is dropped.
    void AddObserver(HWND hWnd);
    // Takes every registration of the window out (a window that closes
    // before the store ends).
    void RemoveObserver(HWND hWnd);
    // Posts WM_USER+1 (code, lParam) to every observer in registration order.
    void NotifyObservers(WPARAM code, LPARAM lParam) const;
    // The form with an ignored first argument that some callers use.
    void NotifyObservers(int /*unused*/, WPARAM code, LPARAM lParam) const { NotifyObservers(code, lParam); }
    std::vector<HWND> GetObservers() const;

private:
    // Windows may register while a data source already announces changes on
    // its own thread, so the list has a small lock of its own.
    mutable std::mutex m_observerLock;
    std::vector<HWND> m_observers;
    // Whether the list holds a window, written under the lock: a store that
    // nobody watches (most of them, most of the time) announces each quote
    // without taking the lock.
    std::atomic<bool> m_anyObserver{false};
};
