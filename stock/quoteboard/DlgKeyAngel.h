// The keyboard wizard's host: a small pop-up at the lower right of the main
// window that shows the wizard when the user types a letter or digit, and
// carries out the wizard's choice (a product into every view, an indicator
// on the active chart, a hot-key command).
#pragma once

#include "widgets/KBWizard.h"
#include "win/Dialog.h"

#include <functional>

constexpr UINT IDD_KEY_ANGEL = 172;
constexpr UINT WM_KEY_WIZARD_CHOICE = 1724;
// Activation change (wParam 0 inactive).
constexpr UINT WM_KEY_ANGEL_ACTIVATE = WM_ACTIVATE;
constexpr int kKeyAngelWidth = 170;
constexpr int kKeyAngelHeight = 230;

class CDLGKeyAngel : public CDialog
{
public:
    CDLGKeyAngel();
    ~CDLGKeyAngel() override;

    // The one host of the process (created hidden after login, null before).
    static CDLGKeyAngel* GetInstance();
    static CDLGKeyAngel* CreateInstance(CWnd* pMainWnd);
    static void DestroyInstance();

    BOOL OnInitDialog() override;
    // Shows the wizard with that character as its input, at the lower right
    // of the main window's client area.
    void ShowKeyWizard(char16_t c);
    // Carries out the selected row of the wizard.
    void CarryOutChoice();
    void OnActivate(bool bActive);

    CKBWizard& GetWizard() { return m_wizard; }
    void SetMainWindow(CWnd* pMain) { m_pMainWnd = pMain; }

    // How hot-key commands run (the application's dispatcher); until one is
    // installed, a command is logged only.
    using HotKeyDispatcher = std::function<void(int nCommand)>;
    static void SetHotKeyDispatcher(HotKeyDispatcher dispatcher);
    // Reads and clears the mark that a choice was just carried out (the Enter
    // that chose it goes no further).
    static bool TakeJustChosen();

protected:
    LRESULT OnChoice(WPARAM, LPARAM);
    LRESULT OnActivateMsg(WPARAM wParam, LPARAM) { OnActivate(LOWORD(wParam) != 0); return 0; }
    void OnSize(UINT nType, int cx, int cy);
    void OnCancel() override { ShowWindow(SW_HIDE); }
    DECLARE_MESSAGE_MAP()

private:
    CKBWizard m_wizard;
    CWnd* m_pMainWnd = nullptr;
};

// The application's key pre-translation: a key-down that names a wizard
// character shows the host (modifiers as the key's message has them); true
// when it did.
bool OfferKeyToWizard(UINT nVirtKey, bool bNumLock);

// The character a key-down shows the wizard with, or 0: letters A to Z and
// digits (the keypad's with Num Lock on), never with Ctrl or Alt, a digit
// not with Shift.
char16_t KeyWizardCharFor(UINT nVirtKey, bool bCtrl, bool bAlt, bool bShift, bool bNumLock);

// The key pre-translation's view of this library's windows and the wizard;
// installed once at start-up.
void InstallKeyWizard();
