// What the application's key pre-translation needs to know of the windows of
// this library: which windows are grids (their arrow keys stay theirs), and
// the keyboard wizard it opens with a typed letter or digit. The wizard's
// host is made on first need, with the application's main window.
#include "quoteboard/DlgKeyAngel.h"

#include "grid/GridCtrl.h"
#include "shell/AppHotKeys.h"
#include "tradesession/TradeData.h"
#include "widgets/KBWizardSearch.h"

namespace {

class CBoardHotKeyTargets : public IHotKeyTargets
{
public:
    bool IsGridWindow(HWND hWnd) override { return dynamic_cast<CGridCtrl*>(CWnd::FromHandle(hWnd)) != nullptr; }
    bool HasKeyWizard() override { return CDLGKeyAngel::GetInstance() != nullptr; }
    // Made once the person has logged in, never at a key press: making it
    // gives the keyboard back to the main window, which would take it from
    // the list or box the key was meant for.
    void CreateKeyWizard() override
    {
        if (!CDLGKeyAngel::GetInstance() && GetHotKeyMainWindow()) CDLGKeyAngel::CreateInstance(GetHotKeyMainWindow());
    }
    bool TakeWizardJustChosen() override { return CDLGKeyAngel::TakeJustChosen(); }
    void OpenKeyWizard(char16_t first) override
    {
        if (CDLGKeyAngel* host = CDLGKeyAngel::GetInstance()) host->ShowKeyWizard(first);
    }
};

} // namespace

void InstallKeyWizard()
{
    static CBoardHotKeyTargets targets;
    SetHotKeyTargets(&targets);
    CDLGKeyAngel::SetHotKeyDispatcher([](int command) { DispatchHotKey(command); });
    // Products the trade side reports as not tradable are left out.
    SetKBWizardTradeQuery([](const std::string& symbol, bool& tradable) {
        tagSymbolTradeInfo info;
        if (!CTradeData::GetInstance()->GetSymbolTradeInfoByName(info, nullptr, symbol)) return false;
        tradable = info.nTradable != 0;
        return true;
    });
}
