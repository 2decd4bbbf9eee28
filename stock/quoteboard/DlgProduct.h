// The product picker: the products of the configured blocks, a tab per
// block and a hundred rows a page, with a code and pinyin search. Opened as
// a plain code table (mode -1) or by a chart to change its product (2) or to
// add an overlay (3).
#pragma once

#include "marketdata/Dict.h"
#include "quoteboard/PickerList.h"
#include "widgets/PngButtons.h"
#include "widgets/TabCtlBarEx.h"
#include "win/Dialog.h"

#include <memory>
#include <vector>

constexpr UINT IDD_PRODUCT_PICKER = 181;
constexpr UINT IDC_PRODUCT_TABS = 1025;
constexpr UINT IDC_PRODUCT_GRID = 1026;
constexpr UINT IDC_PRODUCT_LABEL = 1046;
constexpr UINT IDC_PRODUCT_SEARCH = 1047;
constexpr UINT IDC_PRODUCT_QUERY = 1048;
constexpr UINT IDC_PRODUCT_NEXT = 2002;
constexpr UINT IDC_PRODUCT_PREV = 2003;
constexpr UINT WM_PRODUCT_TAB = 1124;
constexpr UINT WM_PRODUCT_OK = 1135;
constexpr UINT WM_PRODUCT_PREV = 1136;
constexpr UINT WM_PRODUCT_NEXT = 1137;
constexpr UINT WM_PRODUCT_QUERY = 1138;
constexpr int kProductPageRows = 100;
constexpr int kProductMaxTabs = 11;

class CDlgProduct : public CDialog
{
public:
    explicit CDlgProduct(CWnd* pParent = nullptr);
    ~CDlgProduct() override;

    // -1 code table, 2 change a chart's product, 3 add an overlay.
    int m_nMode = -1;
    // The chosen entry after IDOK in modes 2 and 3 (owned by the dialog).
    const tagDictItem* GetResult() const { return m_pResult; }

    BOOL OnInitDialog() override;

    // ---- actions ----
    void ReadBlockList();
    void ShowBlockPage();
    void OnTabChanged(int nTab);
    void OnNextPage();
    void OnPrevPage();
    void OnSearch();
    void OnConfirm();
    void AddProductRow(const tagDictItem& item, const CString& pinyin);
    // Whether the list offers the product: it has a dictionary entry, is
    // inside the company mode and is offered by the trade data.
    static bool AcceptProduct(DWORD code, tagDictItem& item);

    const std::vector<DWORD>& GetTabKeys() const { return m_tabKeys; }
    int GetCurrentTab() const { return m_nCurTab; }
    int GetPageOffset() const { return m_nPageOffset; }
    CPickerList& GetGrid() { return m_grid; }
    CTabCtlBarEx& GetTabBar() { return m_tabs; }
    CPngButtonEx& GetNextButton() { return m_btnNext; }
    CPngButtonEx& GetPrevButton() { return m_btnPrev; }
    const CString& GetCaption() const { return m_strCaption; }

protected:
    LRESULT OnTabMsg(WPARAM wParam, LPARAM) { OnTabChanged(static_cast<int>(wParam)); return 0; }
    LRESULT OnOkMsg(WPARAM, LPARAM) { OnConfirm(); return 0; }
    LRESULT OnPrevMsg(WPARAM, LPARAM) { OnPrevPage(); return 0; }
    LRESULT OnNextMsg(WPARAM, LPARAM) { OnNextPage(); return 0; }
    LRESULT OnQueryMsg(WPARAM, LPARAM) { OnSearch(); return 0; }
    LRESULT OnNotifyMsg(WPARAM wParam, LPARAM lParam);
    void OnOK() override { OnConfirm(); }
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void FillPage();
    void Layout();

    CPickerList m_grid;
    CTabCtlBarEx m_tabs;
    CPngButtonEx m_btnOk;
    CPngButtonEx m_btnQuery;
    CPngButtonEx m_btnPrev;
    CPngButtonEx m_btnNext;
    CFont m_font;
    int m_nPageOffset = 0;
    std::vector<DWORD> m_tabKeys;
    int m_nCurTab = 0;
    const tagDictItem* m_pResult = nullptr;
    std::vector<std::unique_ptr<tagDictItem>> m_rows;
    CString m_strCaption;
};

// The product picker, modal, in a mode (2 change product, 3 overlay): true
// with the picked code and its classification key.
bool RunProductPicker(int nMode, CWnd* pOwner, DWORD& nCode, DWORD& nClassKey);
