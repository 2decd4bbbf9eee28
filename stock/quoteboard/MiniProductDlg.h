// The mini mode's product picker: one tab per product block of the client
// ini, the candidates of the selected block, and the chosen products of the
// default favourites block. Nothing is written until the user confirms; then
// the block is brought in line with the chosen list and the store is saved.
// Run modally from the mini window and from the quote board.
#pragma once

#include "grid/GridCtrl.h"
#include "widgets/PngButtons.h"
#include "widgets/TabCtlBarEx.h"
#include "win/Dialog.h"

#include <vector>

constexpr UINT IDD_MINI_PRODUCT = 633;
constexpr UINT IDC_MINI_PRODUCT_TABS = 4080, IDC_MINI_CANDIDATES = 4081, IDC_MINI_CHOSEN = 4082;
constexpr UINT IDC_MINI_ADD = 981, IDC_MINI_REMOVE = 978;
constexpr UINT WM_MINI_PRODUCT_TAB = 0x464, WM_MINI_PRODUCT_CONFIRM = 0x46F, WM_MINI_PRODUCT_CANCEL = 0x470,
               WM_MINI_PRODUCT_ADD = 0x471, WM_MINI_PRODUCT_REMOVE = 0x472;
// The tab table's size: blocks beyond it get no tab.
constexpr int kMiniProductMaxBlocks = 11;
// Positions of a block that are offered.
constexpr int kMiniProductMaxOffered = 100;

class CDlgMiniProduct : public CDialog
{
public:
    CDlgMiniProduct();
    ~CDlgMiniProduct() override;

    BOOL OnInitDialog() override;
    void OnOK() override {} // Enter neither confirms nor closes

    void FillChosen();
    void FillCandidates();
    // Appends a product to the chosen grid; false when it is there already
    // or the favourites are full.
    bool AddChosen(DWORD code);
    bool RemoveChosen(DWORD code);
    // The add and remove paths of the buttons and double clicks.
    void AddCode(DWORD code);
    void RemoveCode(DWORD code);
    void OnConfirm();
    void SelectTab(int tab);
    // How many products a person may choose for the favourites block.
    static int GetChosenLimit();

    CTabCtlBarEx m_tabs;
    CGridCtrl m_candidates;
    CGridCtrl m_chosenGrid;
    int m_nCurrentTab = 0;
    DWORD m_blockKeys[kMiniProductMaxBlocks] = {};
    int m_nBlockCount = 0;
    std::vector<DWORD> m_chosen;
    // Products of the block that the chosen grid does not show (not tradable
    // or without a quote): they stay in the block.
    std::vector<DWORD> m_kept;
    // The chosen products as the dialog opened.
    std::vector<DWORD> m_initial;

protected:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnTabMessage(WPARAM, LPARAM);
    LRESULT OnConfirmButton(WPARAM, LPARAM);
    LRESULT OnCancelButton(WPARAM, LPARAM);
    LRESULT OnAddButton(WPARAM, LPARAM);
    LRESULT OnRemoveButton(WPARAM, LPARAM);
    LRESULT OnNotify(WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()

private:
    void SetupGrid(CGridCtrl& grid);
    void LoadBlocks();
    void AppendChosenRow(DWORD code);
    void StyleRow(CGridCtrl& grid, int row, DWORD code);
    DWORD FocusCode(CGridCtrl& grid) const;
    bool ChosenFull() const;
    void ShowFullMessage();

    CPngButtonEx m_btnConfirm, m_btnCancel, m_btnAdd, m_btnRemove;
    CFont m_font;
    LOGFONTW m_lf{};
    CRect m_rcCandidates, m_rcChosen;
};
