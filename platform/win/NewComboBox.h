// The in-house library's combo box: the framework's combo box with its own
// pictures (a drop-down button bitmap, or an arrow picture) and, on every
// entry of the drop-down list, a delete picture (a drawn cross while the box
// has a delete callback and no picture). A click on an entry's delete mark
// closes the list and calls the owner's callback instead of choosing the
// entry; the owner removes the entry with DeleteOneItem when it agrees.
#pragma once

#include "win/ComboBox.h"
#include "win/ImageObj.h"

class CNewComboBox;

// (owner window, combo box, entry index, entry text, entry data) -> any value.
using NewComboDeleteCallback = int (*)(HWND owner, CNewComboBox* combo, int index, const CString& text, DWORD_PTR data);

class CNewComboBox : public CComboBox
{
public:
    CNewComboBox();
    ~CNewComboBox() override;

    // The drop-down button's picture (copied; null restores the arrow).
    void SetBmp(CBitmap* bitmap);
    // The arrow picture and the per-entry delete picture (files). False when
    // the file cannot be read (the box keeps what it had).
    BOOL SetCustomArrowPng(const CString& path);
    BOOL SetItemClosePng(const CString& path);
    void SetDeleteItemCallback(CWnd* owner, NewComboDeleteCallback callback);
    // Removes the entry (as DeleteString); the edit text is cleared when the
    // entry shown there goes.
    int DeleteOneItem(int index);

    // The delete picture's square on an entry of the given rectangle.
    static CRect ItemCloseRect(const CRect& item);

protected:
    void PaintBox(CDC& dc, const CRect& rc) override;
    void PaintListItem(CDC& dc, int index, const CRect& rc, bool selected) override;
    bool IsListItemButton(int index, const CPoint& point, const CRect& rc) const override;
    void OnListItemButton(int index) override;

private:
    CBitmap m_bmpButton;
    bool m_bHasBmp = false;
    CImageObj m_imgArrow;
    CImageObj m_imgClose;
    HWND m_hOwner = nullptr;
    NewComboDeleteCallback m_pfnDelete = nullptr;
};
