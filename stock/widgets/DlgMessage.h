// The program's own modal message box: a title (the window caption), one or
// more lines of text, an optional error, question or warning image and one
// or two PNG buttons, in the colours of the current skin. Ends with 1 (first
// button or Enter), 2 (second button or Esc) or 8 (the close command).
#pragma once

#include "widgets/PngButtons.h"
#include "win/Dialog.h"

#include <memory>
#include <vector>

namespace Gdiplus {
class Image;
}

constexpr UINT IDD_DLG_MESSAGE = 700;
constexpr UINT WM_MSGBOX_FIRST = 1252;
constexpr UINT WM_MSGBOX_SECOND = 1253;
constexpr int kMessageBoxClosed = 8;

// Language texts of the box.
constexpr UINT IDS_MSGBOX_TITLE = 43126;
constexpr UINT IDS_MSGBOX_OK = 23711;
constexpr UINT IDS_MSGBOX_CANCEL = 23714;
constexpr UINT IDS_MSGBOX_YES = 43127;
constexpr UINT IDS_MSGBOX_NO = 43128;

class CDlgMessage : public CDialog
{
public:
    explicit CDlgMessage(CWnd* pParent = nullptr, LPCTSTR firstText = nullptr, LPCTSTR secondText = nullptr);
    ~CDlgMessage() override;

    BOOL OnInitDialog() override;
    void MeasureText();
    int GetMaxLineWidth(CDC* dc) const;
    void DrawContent(CDC* dc, const CRect& rect);
    // The image the style shows: 501 error, 502 question, 499 warning; 0 none.
    UINT ImageResourceId() const;

    std::unique_ptr<Gdiplus::Image> m_pErrorImage;
    std::unique_ptr<Gdiplus::Image> m_pQuestionImage;
    std::unique_ptr<Gdiplus::Image> m_pWarningImage;
    CString m_strTitle;
    CString m_strText;
    CPngButtonEx m_btnFirst;
    CPngButtonEx m_btnSecond;
    UINT m_nStyle = 0;
    CFont m_font;
    int m_nHeight = 180;
    int m_nWidth = 400;
    std::vector<CString> m_lines;
    CString m_strFirst;
    CString m_strSecond;
    int m_bCustomTexts = 0;

protected:
    LRESULT OnCreate(WPARAM, LPARAM);
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnSysCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnFirstButton(WPARAM, LPARAM);
    LRESULT OnSecondButton(WPARAM, LPARAM);
    Gdiplus::Image* CurrentImage() const;
    bool HasImage() const { return (m_nStyle & 0x30) != 0; }
    COLORREF BackColor() const;
    COLORREF TextColor() const;
    DECLARE_MESSAGE_MAP()
};
