// The name of a new favourites block, or the new name of one: at most 12
// bytes, made of ASCII letters and digits and characters above code 128, and
// neither an existing block nor a page of the board (a rename may keep its
// own name).
#pragma once

#include "win/Dialog.h"

#include <vector>

constexpr UINT IDD_EDIT_BLOCK_NAME = 371;
constexpr UINT IDC_BLOCK_NAME_EDIT = 1052;
constexpr int kBlockNameMaxBytes = 12;

class CDlgEditBlockName : public CDialog
{
public:
    // Mode 0 new name, 1 rename (the old name is shown first).
    CDlgEditBlockName(CWnd* pParent, int nMode, const CString& oldName = CString());

    // Names the new one must not take besides the store's blocks (the
    // board's pages).
    void SetTakenNames(std::vector<CString> names) { m_taken = std::move(names); }
    const CString& GetName() const { return m_strName; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    // The check of OK: 0 accepted, else the refusing text's number. The
    // name is cut to 12 bytes first.
    UINT CheckName(CString& name) const;

private:
    int m_nMode;
    CString m_strOld;
    CString m_strName;
    std::vector<CString> m_taken;
};

// The text cut to at most that many bytes of the narrow encoding, never in
// the middle of a character.
CString CutToBytes(const CString& text, int maxBytes);
