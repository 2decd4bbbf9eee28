// The grid's cells: the abstract cell, the ordinary cell and the default cell
// that holds the defaults of a group of cells. A cell keeps what one grid
// position shows and draws and measures itself.
#pragma once

#include "grid/GridDefs.h"

#include <memory>

// Only pointers to these types appear before their definitions, so forward declarations are enough
// here.
class CGridCtrl;
class CGridDefaultCell;
class CWnd;

// The numeric spin range of a cell's editor.
struct GV_SPINRANGE
{
    double dMin = 1.0;
    double dMax = 99999.0;
    double dStep = 1.0;
};

// How a cell's in-place editor takes input.
struct GV_EDITSETTINGS
{
    BYTE bNumeric = 0;
    BYTE bLetters = 0;
    BYTE bNumberStyle = 0;
    BYTE bDecimalPoint = 0;
    BYTE bKeepAtMinimum = 0;
    BYTE bValidate = 0;
    // Thirteen nines: too large for a 32-bit int, yet a double still holds it exactly.
    double dMax = 9999999999999.0;
    // The lower bound starts at zero, so an editor meant to take negative numbers needs its own
    // dMin.
    double dMin = 0.0;
    int nDecimals = 0;
};

// Storage is split in two. Text, image, data, format, colours, font and position are virtual here
// and stored by the derived class, while state bits, bitmaps, split text, button flags and mouse
// state live in this class and have plain setters.
class CGridCellBase
{
public:
    CGridCellBase();
    // Factories hand cells out as CGridCellBase pointers, so deleting one through that pointer
    // needs a virtual destructor to release the derived members.
    virtual ~CGridCellBase();
    // Copying by construction or assignment is shut off; one cell takes over another's content
    // through the virtual CopyFrom, which a derived class can extend.
    CGridCellBase(const CGridCellBase&) = delete;
    CGridCellBase& operator=(const CGridCellBase&) = delete;

    // Values every cell class keeps itself.
    virtual void SetText(LPCTSTR text) = 0;
    virtual void SetImage(int image) = 0;
    virtual void SetData(LPARAM data) = 0;
    // Replaces the whole state word. To change one flag and keep the others, use SetStateBit.
    virtual void SetState(UINT state) { m_nState = state; }
    virtual void SetFormat(UINT format) = 0;
    virtual void SetTextClr(COLORREF clr) = 0;
    virtual void SetBackClr(COLORREF clr) = 0;
    virtual void SetSelBackClr(COLORREF clr) = 0;
    virtual void SetFont(const LOGFONT* plf) = 0;
    virtual void SetMargin(UINT margin) = 0;
    virtual void SetGrid(CGridCtrl* grid) = 0;
    virtual void SetCoords(int row, int col) = 0;
    // -1 stands for no position; a class that knows its place overrides both getters.
    virtual int GetRow() const { return -1; }
    virtual int GetCol() const { return -1; }

    // Reads and writes through the virtual GetState and SetState, so an override of either takes
    // effect here. With a state of 5, switching bits 4 off gives 1, and switching bits 2 on gives
    // 7. Several bits may be passed at once.
    void SetStateBit(UINT bits, BOOL on) { SetState(on ? (GetState() | bits) : (GetState() & ~bits)); }

    // Right-edge two-state image.
    void SetRightImage(int tag, CBitmap* bitmap, int frames, BOOL vertical);
    int GetRightImageFrames() const { return m_nRightFrames; }
    BOOL IsRightImageVertical() const { return m_bRightVertical; }
    // Goes by the frame count and not by the bitmap pointer, so a bitmap set with 0 frames counts
    // as no image.
    BOOL HasRightImageFrames() const { return m_nRightFrames > 0; }
    int GetRightImageTag() const { return m_nRightTag; }
    CBitmap* GetRightImageBitmap() const { return m_pRightBitmap; }
    int GetRightImageState() const { return m_nRightState; }

    // Two-part text.
    void SetSplitText(const CString& separator, COLORREF left, COLORREF right, UINT leftFormat, UINT rightFormat);
    // Returns a reference to the member, so a later SetSplitText changes what the caller sees;
    // copy it to keep the old value.
    const CString& GetSplitSeparator() const { return m_strSplitSep; }
    void GetSplitColours(COLORREF& left, COLORREF& right) const
    {
        left = m_crSplit[0];
        right = m_crSplit[1];
    }
    void GetSplitFormats(UINT& left, UINT& right) const
    {
        left = m_nSplitFormat[0];
        right = m_nSplitFormat[1];
    }
    BOOL IsSplitText() const { return m_bSplit; }

    void SetButton(BOOL on) { m_bButton = on; }
    BOOL IsButton() const { return m_bButton; }
    void SetFlash(BOOL on) { m_bFlash = on; }
    BOOL IsFlashing() const { return m_bFlash; }
    void SetCheckBox(BOOL on) { m_bCheckBox = on; }
    BOOL HasCheckBox() const { return m_bCheckBox; }
    void SetCheckDisabled(BOOL on) { m_bCheckDisabled = on; }
    BOOL IsCheckDisabled() const { return m_bCheckDisabled; }
    void SetHandCursor(BOOL on) { m_bHandCursor = on; }
    BOOL HasHandCursor() const { return m_bHandCursor; }
    // Stores the pointer without copying the bitmap. The flag is reduced to 1 or 0 because the
    // field is a BYTE: a BOOL of 256 stored directly would be cut to 0.
    void SetIconBitmap(CBitmap* bitmap, BOOL iconFirst)
    {
        m_pIconBitmap = bitmap;
        m_bIconFirst = iconFirst ? 1 : 0;
    }
    CBitmap* GetIconBitmap() const { return m_pIconBitmap; }
    void SetBackBitmap(CBitmap* bitmap, BOOL centred)
    {
        m_pBackBitmap = bitmap;
        m_bBackCentred = centred;
    }
    CBitmap* GetBackBitmap() const { return m_pBackBitmap; }
    // The frame layout is kept as a state bit and not as a field, so a later SetState that leaves
    // out GVIS_FOURFRAMES also loses the layout chosen here.
    void SetButtonBitmap(CBitmap* bitmap, BOOL fourFrames)
    {
        m_pButtonBitmap = bitmap;
        SetStateBit(GVIS_FOURFRAMES, fourFrames);
    }
    CBitmap* GetButtonBitmap() const { return m_pButtonBitmap; }
    void SetMarker(int colourIndex) { m_nMarker = colourIndex; }
    int GetMarker() const { return m_nMarker; }
    void SetShowSelection(BOOL on) { m_bShowSelection = on; }
    BOOL GetShowSelection() const { return m_bShowSelection; }
    int GetMouseState() const { return m_nMouseState; }

    // Default arguments are bound by the static type of the call, so an override must repeat the
    // same defaults or the result would depend on the pointer type used. Null settings or spin
    // means the caller gives none.
    virtual void SetEditable(BOOL editable, BOOL withSpin = FALSE, const GV_EDITSETTINGS* settings = nullptr,
                             const GV_SPINRANGE* spin = nullptr);
    virtual BOOL IsEditable() const { return FALSE; }

    BOOL IsFourFrameButton() const { return (GetState() & GVIS_FOURFRAMES) != 0; }
    void SetFourFrameButton(BOOL on) { SetStateBit(GVIS_FOURFRAMES, on); }
    BOOL IsButtonDisabled() const { return (GetState() & GVIS_BTNDISABLED) != 0; }
    void SetButtonDisabled(BOOL on) { SetStateBit(GVIS_BTNDISABLED, on); }
    BOOL HasHoverTip() const { return (GetState() & GVIS_HOVERTIP) != 0; }
    void SetHasHoverTip(BOOL on) { SetStateBit(GVIS_HOVERTIP, on); }
    void SetHoverTip(const CString& tip) { m_strHoverTip = tip; }
    const CString& GetHoverTip() const { return m_strHoverTip; }
    // The tip belongs to the whole cell unless a derived class narrows the rectangle.
    virtual CRect GetHoverTipRect(const CRect& rect) const { return rect; }

    // Gives an empty string and never null, so a class without text can still be read like the
    // others.
    virtual LPCTSTR GetText() const { return u""; }
    // Calls the virtual GetText, so a class that overrides only GetText gets a matching title tip.
    virtual LPCTSTR GetTitleTipText() const { return GetText(); }
    virtual int GetImage() const = 0;
    virtual LPARAM GetData() const = 0;
    virtual UINT GetState() const { return m_nState; }
    virtual UINT GetFormat() const = 0;
    virtual COLORREF GetTextClr() const = 0;
    virtual COLORREF GetBackClr() const = 0;
    virtual COLORREF GetSelBackClr() const = 0;
    virtual UINT GetMargin() const = 0;
    virtual const LOGFONT* GetFont() const = 0;
    virtual CFont* GetFontObject() const = 0;
    virtual CGridCtrl* GetGrid() const = 0;
    virtual CWnd* GetEditWnd() const { return nullptr; }

    CGridDefaultCell* GetDefaultCell() const;
    // True while the cell has no LOGFONT of its own, even if GetFont returns one. Since GetOwnFont
    // returns null here, a class that doesn't override it reports the default font.
    BOOL IsDefaultFont() const { return GetFont() == nullptr || GetOwnFont() == nullptr; }
    virtual const LOGFONT* GetOwnFont() const { return nullptr; }

    virtual BOOL IsEditing() const { return FALSE; }
    BOOL IsFocused() const { return (GetState() & GVIS_FOCUSED) != 0; }
    // Tests GVIS_FIXED alone. The column and row variants below are separate bits, so setting one
    // of those doesn't make this true.
    BOOL IsFixed() const { return (GetState() & GVIS_FIXED) != 0; }
    BOOL IsFixedCol() const { return (GetState() & GVIS_FIXEDCOL) != 0; }
    BOOL IsFixedRow() const { return (GetState() & GVIS_FIXEDROW) != 0; }
    BOOL IsSelected() const { return (GetState() & GVIS_SELECTED) != 0; }
    BOOL IsReadOnly() const { return (GetState() & GVIS_READONLY) != 0; }
    BOOL IsModified() const { return (GetState() & GVIS_MODIFIED) != 0; }
    BOOL IsDropHighlighted() const { return (GetState() & GVIS_DROPHILITED) != 0; }
    // Mouse state 2 is the pressed state. The optional out value is set to 0 whatever the result,
    // so it carries no information about the press.
    BOOL IsPressed(int* out = nullptr) const
    {
        if (out) *out = 0;
        return m_nMouseState == 2;
    }

    virtual void CopyFrom(const CGridCellBase* src);
    virtual void Reset();

    virtual BOOL Draw(CDC* pDC, int row, int col, CRect rect, BOOL erase = TRUE);
    virtual BOOL GetTextRect(LPRECT rect);
    virtual BOOL GetTipTextRect(LPRECT rect) { return GetTextRect(rect); }
    virtual CSize MeasureTextSize(CDC* pDC, LPCTSTR text);
    virtual CSize MeasureCellSize(CDC* pDC);

    virtual BOOL Edit(int row, int col, CRect rect, CPoint point, UINT id, UINT firstChar, UINT spinId);
    // Accepts any text; a class with rules for its input overrides this to refuse it.
    virtual BOOL ValidateEdit(LPCTSTR) { return TRUE; }
    // Does nothing here, so the end of an edit can be requested on any cell without first asking
    // whether it has an editor.
    virtual void EndEdit() {}
    virtual void OnEndEdit() {}

    virtual void OnMouseEnter(CWnd* grid, const CRect* rect, CPoint pt);
    virtual void OnMouseLeave(CWnd* grid, const CRect* rect, CPoint pt);
    virtual void OnClick(CWnd* grid, CPoint pt, const CRect* rect);
    virtual void OnPressed(CWnd* grid, CPoint pt, const CRect* rect);
    virtual void OnRClick(CPoint) {}
    virtual void OnDblClick(CPoint) {}
    virtual BOOL OnSetCursor();

    virtual void DrawMarker(CDC* pDC, CRect textRect);
    // True when Draw paints only inside the cell's own rectangle: a plain
    // text cell, clipped to its rectangle. A repaint of another cell's area
    // then has no need to draw it.
    bool DrawsOnlyInside() const;

protected:
    // The layout of the text last drawn, kept for the next paint.
    CTextLayoutHold m_textHold;
    // Fields of every cell, as the reset leaves them.
    UINT m_nState = 0;
    BOOL m_bButton = FALSE;
    BOOL m_bFlash = FALSE;
    int m_nMouseState = 0;
    BOOL m_bCheckBox = FALSE;
    BOOL m_bCheckDisabled = FALSE;
    BOOL m_bHandCursor = FALSE;
    int m_nMarker = -1;
    CBitmap* m_pBackBitmap = nullptr;
    BOOL m_bShowSelection = TRUE;
    BOOL m_bBackCentred = FALSE;
    CBitmap* m_pIconBitmap = nullptr;
    BYTE m_bIconFirst = 1;
    CBitmap* m_pButtonBitmap = nullptr;
    CString m_strHoverTip;
    int m_nRightTag = 0;
    CBitmap* m_pRightBitmap = nullptr;
    int m_nRightFrames = 0;
    BOOL m_bRightVertical = TRUE;
    int m_nRightState = 0;
    BOOL m_bSplit = FALSE;
    CString m_strSplitSep;
    COLORREF m_crSplit[2] = {0, 0};
    UINT m_nSplitFormat[2] = {0x8024, 0x8024};

    // Member initializers run only at construction, so a field added above also needs its starting
    // value put back here, or a reused cell would keep the old one.
    void ResetBase();
};

// Adds the storage that the base class leaves open, plus the editor window and its settings. The
// getters for format, margin and font are defined out of line, and CGridDefaultCell overrides the
// first two to return its fields directly.
class CGridCell : public CGridCellBase
{
public:
    CGridCell();
    ~CGridCell() override;
    // Has the signature of GridCellFactory, so its address can be passed wherever a cell class is
    // chosen at run time.
    static CGridCellBase* CreateObject();

    // Null is stored as an empty string. The text is copied into a temporary before the
    // assignment, so passing the cell's own GetText pointer works too.
    void SetText(LPCTSTR text) override { m_strText = text ? CString(text) : CString(); }
    void SetImage(int image) override { m_nImage = image; }
    void SetData(LPARAM data) override { m_lParam = data; }
    void SetFormat(UINT format) override { m_nFormat = format; }
    void SetTextClr(COLORREF clr) override { m_crFgClr = clr; }
    void SetBackClr(COLORREF clr) override { m_crBkClr = clr; }
    void SetSelBackClr(COLORREF clr) override { m_crSelBkClr = clr; }
    void SetFont(const LOGFONT* plf) override;
    void SetMargin(UINT margin) override { m_nMargin = margin; }
    void SetGrid(CGridCtrl* grid) override { m_pGrid = grid; }
    void SetCoords(int row, int col) override
    {
        m_nRow = row;
        m_nCol = col;
    }
    // The row the cell is in now: rows inserted or deleted above it are
    // counted when it is asked, not when they come and go.
    int GetRow() const override;
    // Returned as stored, unlike the row, so code that shifts columns has to call SetCoords again.
    int GetCol() const override { return m_nCol; }

    void SetEditable(BOOL editable, BOOL withSpin = FALSE, const GV_EDITSETTINGS* settings = nullptr,
                     const GV_SPINRANGE* spin = nullptr) override;
    BOOL IsEditable() const override { return m_bEditable; }
    BOOL HasSpin() const { return m_bWithSpin; }
    // The cell keeps ownership; the pointer is null when no settings are held and must not be kept
    // past the next change of them.
    const GV_EDITSETTINGS* GetEditSettings() const { return m_pEditSettings.get(); }
    const GV_SPINRANGE* GetSpinRange() const { return m_pSpinRange.get(); }

    // Points into m_strText, so the pointer can go stale as soon as the text is changed.
    LPCTSTR GetText() const override { return m_strText.GetString(); }
    int GetImage() const override { return m_nImage; }
    LPARAM GetData() const override { return m_lParam; }
    UINT GetFormat() const override;
    COLORREF GetTextClr() const override { return m_crFgClr; }
    COLORREF GetBackClr() const override { return m_crBkClr; }
    COLORREF GetSelBackClr() const override { return m_crSelBkClr; }
    UINT GetMargin() const override;
    const LOGFONT* GetFont() const override;
    const LOGFONT* GetOwnFont() const override { return m_plfFont.get(); }
    CFont* GetFontObject() const override;
    CGridCtrl* GetGrid() const override { return m_pGrid; }
    CWnd* GetEditWnd() const override { return m_pEditWnd; }
    BOOL IsEditing() const override { return m_bEditing; }

    void SetNotSortable(BOOL on) { m_bNotSortable = on; }
    BOOL IsNotSortable() const { return m_bNotSortable; }

    void OnEndEdit() override;
    void Reset() override;

    // Editing in place (the editors' file builds these).
    BOOL Edit(int row, int col, CRect rect, CPoint point, UINT id, UINT firstChar, UINT spinId) override;
    void EndEdit() override;

    // For the editors of the later parts: the editor window the cell keeps.
    void SetEditWnd(CWnd* wnd, BOOL editing)
    {
        m_pEditWnd = wnd;
        m_bEditing = editing;
    }

protected:
    BOOL m_bNotSortable = FALSE;
    CString m_strText;
    LPARAM m_lParam = 0;
    int m_nImage = -1;
    // All bits set serves as the starting mark for a format not yet chosen; 0 couldn't do that,
    // being a valid format value. The margin below starts the same way.
    UINT m_nFormat = static_cast<UINT>(-1);
    COLORREF m_crFgClr = CLR_DEFAULT;
    COLORREF m_crBkClr = CLR_DEFAULT;
    COLORREF m_crSelBkClr = 0x202020;
    // Null means the cell has no font of its own, which is what IsDefaultFont checks.
    std::unique_ptr<LOGFONT> m_plfFont;
    UINT m_nMargin = static_cast<UINT>(-1);
    // The row as last given to SetCoords. Rows inserted or deleted since then are not counted in
    // it, so ask GetRow for the current one.
    int m_nRow = -1;
    int m_nCol = -1;
    BOOL m_bEditing = FALSE;
    CGridCtrl* m_pGrid = nullptr;
    CWnd* m_pEditWnd = nullptr;
    BYTE m_bEditable = 0;
    BYTE m_bWithSpin = 0;
    std::unique_ptr<GV_SPINRANGE> m_pSpinRange;
    std::unique_ptr<GV_EDITSETTINGS> m_pEditSettings;
};

// Being shared by a group of cells, it has no position, data or changeable state: those setters
// are overridden to do nothing. What it does take are the defaults, such as colours, format,
// margin, font and size.
class CGridDefaultCell : public CGridCell
{
public:
    CGridDefaultCell();
    ~CGridDefaultCell() override;
    static CGridCellBase* CreateObject();

    void SetData(LPARAM) override {}
    // SetStateBit ends here as well, so flag setters such as SetButtonDisabled leave this cell's
    // state as it was.
    void SetState(UINT) override {}
    // The read-only bit is added on every read, so IsReadOnly is true here whatever m_nState
    // holds.
    UINT GetState() const override { return CGridCell::GetState() | GVIS_READONLY; }
    void SetCoords(int, int) override {}
    // Goes to a separate field, read back with GetOwnSelBackClr; the inherited GetSelBackClr still
    // returns m_crSelBkClr.
    void SetSelBackClr(COLORREF clr) override { m_crOwnSelBkClr = clr; }
    void SetFont(const LOGFONT* plf) override;
    CFont* GetFontObject() const override;
    // Returns the field unresolved, since there is no further cell to take a default from.
    UINT GetFormat() const override { return m_nFormat; }
    UINT GetMargin() const override { return m_nMargin; }

    int GetDefaultWidth() const { return m_nWidth; }
    int GetDefaultHeight() const { return m_nHeight; }
    void SetDefaultWidth(int w) { m_nWidth = w; }
    void SetDefaultHeight(int h) { m_nHeight = h; }
    COLORREF GetOwnSelBackClr() const { return m_crOwnSelBkClr; }

private:
    int m_nWidth = 30;
    int m_nHeight = 10;
    // Held by value, so the font object ends with this cell, and so does any pointer to it.
    CFont m_font;
    COLORREF m_crOwnSelBkClr = 0x202020;
};

using GridCellFactory = CGridCellBase* (*)();
