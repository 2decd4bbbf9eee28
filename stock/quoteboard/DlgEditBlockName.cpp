/*
 * Asks for a favourites block's name and stays open until the name passes. OK reads the edit,
 * CheckName cuts and tests the text, and only an accepted name reaches m_strName and closes the
 * dialog with IDOK. Names given through SetTakenNames have to be there before OK is pressed, since
 * CheckName compares with them as well as with the store's blocks.
 */
#include "quoteboard/DlgEditBlockName.h"

#include "core/LangPublic.h"
#include "core/StringConv.h"
#include "marketdata/Data.h"
#include "shell/MessageBoxes.h"

namespace {

const DialogTemplate kBlockNameTemplate{IDD_EDIT_BLOCK_NAME,
                                        160,
                                        62,
                                        u"",
                                        8,
                                        true,
                                        {
                                            {1051, u"STATIC", 8, 12, 50, 8, 50116, nullptr},
                                            {IDC_BLOCK_NAME_EDIT, u"EDIT", 60, 10, 90, 12, 0, nullptr},
                                            {IDOK, u"DEFBUTTON", 40, 38, 50, 14, 4649, nullptr},
                                            {IDCANCEL, u"BUTTON", 100, 38, 50, 14, 50118, nullptr},
                                        }};
RAVN5_DIALOG_TEMPLATE(kBlockNameTemplate);

constexpr UINT kBlockNameBadChars = 50032;
constexpr UINT kBlockNameTaken = 50033;

} // namespace

// Takes the text character by character, measures each in the narrow encoding and stops at the
// first that would pass maxBytes. With a limit of 12 and 11 bytes used, a two-byte character is
// left out and 11 bytes come back; shorter characters after it are not tried.
CString CutToBytes(const CString& text, int maxBytes)
{
    CString out;
    int used = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        // A surrogate pair stays whole.
        const int len = (i + 1 < text.GetLength() && text[i] >= 0xD800 && text[i] <= 0xDBFF) ? 2 : 1;
        const CString piece = text.Mid(i, len);
        const int bytes = static_cast<int>(CStringToAnsi(piece).size());
        if (used + bytes > maxBytes) break;
        used += bytes;
        out += piece;
        // The loop's own ++i covers one unit, so a pair adds one more here.
        i += len - 1;
    }
    return out;
}

CDlgEditBlockName::CDlgEditBlockName(CWnd* pParent, int nMode, const CString& oldName)
    : CDialog(IDD_EDIT_BLOCK_NAME, pParent), m_nMode(nMode), m_strOld(oldName)
{
}

BOOL CDlgEditBlockName::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(LoadLangText(m_nMode == 0 ? 50034 : 50035));
    if (m_nMode == 1)
        if (CWnd* e = GetDlgItem(IDC_BLOCK_NAME_EDIT)) e->SetWindowText(m_strOld);
    return TRUE;
}

UINT CDlgEditBlockName::CheckName(CString& name) const
{
    name = CutToBytes(name, kBlockNameMaxBytes);
    for (int i = 0; i < name.GetLength(); ++i) {
        const char16_t c = name[i];
        const bool ok = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c > 128;
        if (!ok) return kBlockNameBadChars;
    }
    // Comes before the store lookup, which would find the block being renamed and refuse its
    // unchanged name.
    if (m_nMode == 1 && name == m_strOld) return 0;
    if (CData::GetInstance()->m_ziXuan.HasBlock(name)) return kBlockNameTaken;
    for (const CString& t : m_taken)
        if (t == name) return kBlockNameTaken;
    return 0;
}

void CDlgEditBlockName::OnOK()
{
    CString name;
    if (CWnd* e = GetDlgItem(IDC_BLOCK_NAME_EDIT)) e->GetWindowText(name);
    if (const UINT refused = CheckName(name)) {
        ShowMessageBoxOwned(LoadLangText(refused), 0, nullptr);
        // The edit gets the name as cut, so the user sees the text that was tested.
        if (CWnd* e = GetDlgItem(IDC_BLOCK_NAME_EDIT)) e->SetWindowText(name);
        return;
    }
    m_strName = name;
    EndDialog(IDOK);
}
