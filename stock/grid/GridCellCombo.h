// A cell edited through a drop-down list of options.
#pragma once

#include "grid/GridCell.h"

#include <vector>

class CInPlaceList;

class CGridCellCombo : public CGridCell
{
public:
    CGridCellCombo();
    ~CGridCellCombo() override;
    static CGridCellBase* CreateObject();

    void SetOptions(const std::vector<CString>& options) { m_Strings = options; }
    const std::vector<CString>& GetOptions() const { return m_Strings; }
    // 2: a drop-down with an edit field; 3: a drop-down list without one.
    void SetStyle(DWORD style) { m_dwStyle = style; }
    DWORD GetStyle() const { return m_dwStyle; }

    BOOL Draw(CDC* pDC, int row, int col, CRect rect, BOOL erase = TRUE) override;
    CSize MeasureCellSize(CDC* pDC) override;
    BOOL Edit(int row, int col, CRect rect, CPoint point, UINT id, UINT firstChar, UINT spinId) override;
    void EndEdit() override;
    // The edit field of the open list, or null.
    CWnd* GetEditWnd() const override;
    CInPlaceList* GetList() const;

private:
    std::vector<CString> m_Strings;
    DWORD m_dwStyle = 2;
};
