/*
 * Turns a typed letter or digit into a pop-up wizard and applies what the user picks there.
 * OfferKeyToWizard filters the key and has the single host show itself with the character; the
 * choice comes back as WM_KEY_WIZARD_CHOICE, and CarryOutChoice sends it to the active view, the
 * layout manager or the hot-key dispatcher. Until CreateInstance has succeeded, keys are passed
 * over. The host and the just-chosen mark live in the quote board state, not in the dialog.
 */
#include "quoteboard/DlgKeyAngel.h"
#include "quoteboard/QuoteBoardState.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "kline/KLineView.h"
#include "marketdata/Data.h"
#include "shell/BusinessWnd.h"
#include "shell/LayoutManager.h"
#include "shell/LayoutRecord.h"
#include "shell/MainView.h"

#include "win/KeyState.h"

#include <memory>

namespace {

const DialogTemplate kKeyAngelTemplate{IDD_KEY_ANGEL, 128, 132, u"", 8, true, {}};
RAVN5_DIALOG_TEMPLATE(kKeyAngelTemplate);

// A window of the frame, ended with the frame's windows or the context.
#define g_keyAngel (QuoteBoardState().pKeyAngel)
// Stays: a provider the composition installs once (InstallKeyWizard).
CDLGKeyAngel::HotKeyDispatcher g_hotKeyDispatcher;

} // namespace

char16_t KeyWizardCharFor(UINT nVirtKey, bool bCtrl, bool bAlt, bool bShift, bool bNumLock)
{
    if (bCtrl || bAlt) return 0;
    // Virtual-key codes of letters equal their capitals, so the A key gives 'A' with or without
    // Shift.
    if (nVirtKey >= 'A' && nVirtKey <= 'Z') return char16_t(nVirtKey);
    if (nVirtKey >= '0' && nVirtKey <= '9') return bShift ? 0 : char16_t(nVirtKey);
    // Keypad digits have the codes 0x60 to 0x69: 0x65 less 0x60 is 5, which gives '5'.
    if (nVirtKey >= 0x60 && nVirtKey <= 0x69) return bNumLock && !bShift ? char16_t(u'0' + (nVirtKey - 0x60)) : 0;
    return 0;
}

bool OfferKeyToWizard(UINT nVirtKey, bool bNumLock)
{
    CDLGKeyAngel* host = CDLGKeyAngel::GetInstance();
    if (!host) return false;
    // GetKeyState sets the high bit of its 16-bit result while a key is down, which makes the
    // value negative.
    const char16_t c = KeyWizardCharFor(nVirtKey, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0,
                                        GetKeyState(VK_SHIFT) < 0, bNumLock);
    if (c == 0) return false;
    host->ShowKeyWizard(c);
    return true;
}

BEGIN_MESSAGE_MAP(CDLGKeyAngel, CDialog)
ON_MESSAGE(WM_KEY_WIZARD_CHOICE, OnChoice)
ON_MESSAGE(WM_KEY_ANGEL_ACTIVATE, OnActivateMsg)
ON_WM_SIZE()
END_MESSAGE_MAP()

CDLGKeyAngel::CDLGKeyAngel() : CDialog(IDD_KEY_ANGEL, nullptr) {}
CDLGKeyAngel::~CDLGKeyAngel() = default;

CDLGKeyAngel* CDLGKeyAngel::GetInstance() { return g_keyAngel.get(); }

CDLGKeyAngel* CDLGKeyAngel::CreateInstance(CWnd* pMainWnd)
{
    // pMainWnd counts only on the call that creates the host; later calls return the existing one
    // unchanged. The host is stored after Create has succeeded, so a failure frees it and the next
    // call can try again.
    if (!g_keyAngel) {
        auto host = std::make_unique<CDLGKeyAngel>();
        host->m_pMainWnd = pMainWnd;
        if (!host->Create(IDD_KEY_ANGEL, nullptr)) return nullptr;
        host->ShowWindow(SW_HIDE);
        g_keyAngel = std::move(host);
        if (pMainWnd && pMainWnd->GetSafeHwnd()) pMainWnd->SetFocus();
    }
    return g_keyAngel.get();
}

void CDLGKeyAngel::DestroyInstance() { g_keyAngel.reset(); }

void CDLGKeyAngel::SetHotKeyDispatcher(HotKeyDispatcher dispatcher) { g_hotKeyDispatcher = std::move(dispatcher); }

BOOL CDLGKeyAngel::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(LoadLangText(4935));
    CRect rc;
    GetClientRect(&rc);
    m_wizard.Create(rc, this);
    return TRUE;
}

void CDLGKeyAngel::OnSize(UINT, int cx, int cy)
{
    // A size message can arrive during Create, before OnInitDialog has made the wizard's window.
    if (m_wizard.GetSafeHwnd()) m_wizard.MoveWindow(0, 0, cx, cy);
}

void CDLGKeyAngel::ShowKeyWizard(char16_t c)
{
    m_wizard.SetInputText(CString(c));
    CRect client;
    if (m_pMainWnd && m_pMainWnd->GetSafeHwnd()) m_pMainWnd->GetClientRect(&client);
    MoveWindow(client.Width() - kKeyAngelWidth, client.Height() - kKeyAngelHeight, kKeyAngelWidth, kKeyAngelHeight);
    ShowWindow(SW_SHOW);
}

LRESULT CDLGKeyAngel::OnChoice(WPARAM, LPARAM)
{
    CarryOutChoice();
    // The wizard leaves the Enter that chose to the dialog, as its OK: this
    // modeless host ends hidden and the keyboard goes back to the window it
    // came from (the view the command or product went to). A double click
    // has hidden the host before it chose; ending it again changes nothing.
    OnOK();
    return 0;
}

void CDLGKeyAngel::OnActivate(bool bActive)
{
    if (bActive) return;
    ShowWindow(SW_HIDE);
    if (CBusinessWnd* active = CBusinessWnd::GetActive()) active->SetFocus();
}

namespace {
#define g_bKeyAngelJustChosen (QuoteBoardState().bKeyAngelJustChosen)
} // namespace

bool CDLGKeyAngel::TakeJustChosen()
{
    const bool chosen = g_bKeyAngelJustChosen;
    g_bKeyAngelJustChosen = false;
    return chosen;
}

void CDLGKeyAngel::CarryOutChoice()
{
    // Set before any branch, so the mark stands even when the choice then finds no view, text or
    // command to act on.
    g_bKeyAngelJustChosen = true;
    switch (m_wizard.GetSelectedItemKind()) {
    case 1: {
        const DWORD code = static_cast<DWORD>(m_wizard.GetSelectedItemData());
        CBusinessWnd* active = CBusinessWnd::GetActive();
        // Without an active view the product goes nowhere, and the record is
        // released here with it.
        if (!active) return;
        // The record is just the fixed part of a chart page, so the offset of its blocks equals
        // its own size. c points into rec's memory and is valid only while rec is.
        LayoutRecord rec = NewLayoutRecord(VIEW_KIND_CHART, kChartFixedSize);
        auto* c = reinterpret_cast<tagChartPageLayout*>(rec.get());
        c->base.nBaseSize = kLayoutBaseSize;
        c->base.bMaximised = active->m_bMaximised;
        c->base.bLinkage = active->m_bLinkage;
        c->nBlockOffset = kChartFixedSize;
        c->nCodeId = int32_t(code);
        tagDictItem item;
        if (CData::GetInstance()->m_dict.GetItem(code, item)) std::copy_n(item.cls, 3, c->cls);
        c->nSwitch1 = c->nSwitch2 = c->nSwitch3 = -1;
        CMainView* mv = CMainView::GetMainView();
        if (!mv) return;
        CLayoutManager& layout = mv->GetLayoutManager();
        bool registered = false;
        // The product is spread only from a view registered as a chart; from another view the
        // choice ends here.
        for (const auto& [id, view] : layout.m_registeredCharts)
            if (view == active) registered = true;
        if (registered) layout.ApplyProductToAll(rec, active);
        return;
    }
    case 0: {
        CBusinessWnd* active = CBusinessWnd::GetActive();
        if (active && active->GetViewType() == VIEW_KIND_CHART)
            if (auto* chart = dynamic_cast<CKLineView*>(active)) chart->SetIndicatorByName(m_wizard.GetSelectedItemText());
        return;
    }
    default: {
        const CString text = m_wizard.GetSelectedItemText();
        if (text.IsEmpty()) return;
        // The row's text is the key of the lookup; 0 means that no command was found, and nothing
        // runs.
        const int command = CConfig::GetInstance()->FindHotKeyCommand(text);
        if (command == 0) return;
        if (g_hotKeyDispatcher)
            g_hotKeyDispatcher(command);
        else
            WriteLog(3, u"hot-key command %d chosen in the keyboard wizard", command);
        return;
    }
    }
}
