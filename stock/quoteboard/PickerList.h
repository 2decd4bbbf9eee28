// The report-style lists of the pickers and editors: rows of one or two text
// columns with a value per row, whole-row selection of one or many rows
// (Shift and Ctrl), drawn in the skin's list colours. It is a grid in list
// mode; row numbers here count data rows only, from 0.
#pragma once

#include "grid/GridCtrl.h"

#include <vector>

struct tagPickerColumn
{
    CString strHeading;
    int nWidth;
};

class CPickerList : public CGridCtrl
{
public:
    // A child of the parent; with a heading row when bHeadings. Every row
    // has the given columns.
    BOOL CreateList(const RECT& rect, CWnd* parent, UINT nId, const std::vector<tagPickerColumn>& columns,
                    BOOL bHeadings, BOOL bMultiSelect);

    int GetItemCount() const { return GetRowCount() - GetFixedRowCount(); }
    // Inserts before item nItem (-1 or beyond the end: appends); the index.
    int InsertItem(int nItem, const CString& col0, const CString& col1 = CString(), LPARAM data = 0);
    BOOL DeleteItem(int nItem);
    void DeleteAllRows();
    CString GetItemText(int nItem, int nCol = 0) const;
    LPARAM GetItemData(int nItem) const;
    // The first item at or after nStart whose first column equals the text
    // exactly; -1 when none.
    int FindItem(const CString& text, int nStart = 0) const;

    // Selected items in ascending order.
    std::vector<int> GetSelectedItems() const;
    int GetFirstSelected() const;
    void SelectItem(int nItem, BOOL bSelect = TRUE);
    void ClearSelection();
    void EnsureItemVisible(int nItem);
    // Every row's text of column 0, in order.
    std::vector<CString> GetAllTexts() const;

private:
    int Row(int nItem) const { return nItem + GetFixedRowCount(); }
};
