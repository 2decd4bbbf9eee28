// The account's trade settings, owned in one place: the trade mode (ticket,
// one click, double click), the close mode, the fixed lots and the lots each
// product last traded. Every window that trades or shows a mode reads them
// here and follows the change notice; none keeps a copy, so a mode switched
// off in one window is off in all of them before the next click.
//
// Stored in "TradeSetting.ini" of the account's folder: [TradeSet] TradeMode,
// CloseMode; [VOLSet] IsConstVol, ConstVol, LastVol (the lots of the last
// accepted order of any product). The lots of each product's last accepted
// market order are kept across a restart as "Hands" of the product's trade
// symbol in the account's "OrderInfo.ini" (the file the order ticket keeps
// its other inputs in), written here alone. The lots each product offers
// come from here alone, so a tile, the board, the ticket and the quick-trade
// panel never show one product two sizes: a size typed into a box stays that
// box's own until an order with it is accepted. GUI thread only.
#pragma once

#include "platform/TradeRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct tagTradeProduct;
class CProfileText;

enum ETradeSetting
{
    TS_TRADE_MODE = 1, // 0 ticket, 1 one click, 2 double click
    TS_CLOSE_MODE = 2, // 0 dialog, 1 fast close, 2 fast close by double click
    TS_FIXED_LOTS = 3, // the fixed-lots switch and its lots
    TS_LAST_LOTS = 4, // the lots a product offers (strProduct names it)
};

struct tagTradeSettingChange
{
    ETradeSetting kind = TS_TRADE_MODE;
    std::string strProduct; // the product's source name, for TS_LAST_LOTS
};

// The lots a product starts from before it has traded: its first preset
// size, else its minimum volume, else 1; never 0.
double InitialLotsOf(const RAVN5_DATA_SYMBOL& symbol);

class CTradeSettings
{
public:
    using Listener = std::function<void(const tagTradeSettingChange&)>;

    // Stops the notice when it goes (a window's member ends with the window).
    class CSubscription
    {
    public:
        CSubscription() = default;
        CSubscription(CSubscription&& other) noexcept;
        CSubscription& operator=(CSubscription&& other) noexcept;
        CSubscription(const CSubscription&) = delete;
        CSubscription& operator=(const CSubscription&) = delete;
        ~CSubscription();
        void Reset();

    private:
        friend class CTradeSettings;
        explicit CSubscription(int id) : m_nId(id) {}
        int m_nId = 0;
    };

    CTradeSettings();
    ~CTradeSettings();
    CTradeSettings(const CTradeSettings&) = delete;
    CTradeSettings& operator=(const CTradeSettings&) = delete;

    static CTradeSettings* GetInstance();
    // Forgets the settings held in memory (a new process starts from the file).
    static void DestroyInstance();

    // Reads the account's file; a missing file is written with the defaults
    // (ticket mode, dialog close, no fixed lots). Forgets every product's
    // lots (a new account, or the same one logged in again) and announces
    // each setting the file changed. True when the file was there.
    bool Load();

    int GetTradeMode() const { return m_nTradeMode; }
    int GetCloseMode() const { return m_nCloseMode; }
    bool IsFixedLots() const { return m_bIsConstVol != 0; }
    double GetFixedLots() const { return m_dConstVol; }
    double GetLastVol() const { return m_dLastVol; }
    // Whether a click or a double click on a price trades at once.
    bool IsOneClickMode() const { return m_nTradeMode == 1 || m_nTradeMode == 2; }

    // Each setter refuses a value out of range (false), else stores it,
    // writes the file and, when the value changed, announces it once.
    bool SetTradeMode(int mode);
    bool SetCloseMode(int mode);
    bool SetFixedLots(bool on, double lots);
    // The lots of an order the dealer accepted: the product offers them next,
    // and a restart starts from them (its "Hands" in "OrderInfo.ini").
    bool RememberLots(const tagTradeProduct& product, double lots);
    // The one-click lots a person set for a product (the board's lots
    // column): the product offers them for the rest of this login.
    bool SetProductLots(const std::string& product, double lots);

    // The lots the product offers from this login (its last accepted order
    // or the lots set for it); 0 when none.
    double GetLastLots(const std::string& product) const;
    // The lots a window offers for the product: the fixed lots when that
    // switch is on, else its lots of this login, else the lots of its last
    // accepted order before (raised to its minimum), else the product's own
    // default; capped at the product's maximum. Another product's lots are
    // never offered.
    double LotsToOffer(const tagTradeProduct& product) const;

    CSubscription Listen(Listener listener);

private:
    void Save() const;
    // The product's "Hands" kept from an earlier login, 0 when none.
    double StoredLotsOf(const tagTradeProduct& product) const;
    void Announce(const tagTradeSettingChange& change);

    int m_nTradeMode = 0;
    int m_nCloseMode = 0;
    int m_bIsConstVol = 0;
    double m_dConstVol = 1.0;
    double m_dLastVol = 0;
    std::map<std::string, double> m_lastLots;
    // "OrderInfo.ini" as last read, kept while no profile file was written
    // (the board asks for every row's lots at each refresh).
    mutable std::unique_ptr<CProfileText> m_pStoredLots;
    mutable uint64_t m_nStoredLotsGeneration = 0;
    std::map<int, Listener> m_listeners;
    int m_nNextListener = 1;
};
