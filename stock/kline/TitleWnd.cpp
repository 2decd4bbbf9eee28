#include "kline/TitleWnd.h"

#include "core/Config.h"
#include "core/HotKeys.h"
#include "core/LangPublic.h"
#include "kline/KLineWnd.h"
#include "marketdata/Data.h"
#include "widgets/VirtualScreen.h"

void CTitleWnd::OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight)
{
    m_pScreen = pScreen;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    ApplySkinColors();
}

void CTitleWnd::OnSize(int nWidth, int nHeight)
{
    m_nWidth = nWidth;
    m_nHeight = nHeight;
}

void CTitleWnd::SetCharts(CKLineWnd* pKLine, IIntradayChart* pFenShi, IIntradayChart* pTick)
{
    m_pKLine = pKLine;
    m_pFenShi = pFenShi;
    m_pTick = pTick;
}

CString CTitleWnd::GetText() const
{
    CString text;
    tagDictItem item;
    if (m_nCode != 0 && CData::GetInstance()->m_dict.GetItem(m_nCode, item))
        text = item.strName.IsEmpty() ? item.strSymbol : item.strName;
    CString mode;
    if (m_nMode == 0 && m_pKLine)
        mode = GetPeriodName(m_pKLine->m_nPeriod);
    else if (m_nMode == 1)
        mode = LoadLangText(77001);
    else if (m_nMode == 2)
        mode = LoadLangText(77002);
    else if (m_nMode == 4)
        mode = LoadLangText(77003);
    if (!mode.IsEmpty()) text += text.IsEmpty() ? mode : CString(u"  ") + mode;
    return text;
}

void CTitleWnd::OnDraw(int nLayer, CDC* pDC)
{
    if (nLayer != 0 || !pDC) return;
    pDC->FillSolidRect(0, 0, m_nWidth, m_nHeight, m_crBack);
    CFont font;
    font.CreateFontIndirect(&CConfig::GetInstance()->m_fonts[1]);
    CFont* old = pDC->SelectObject(&font);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(m_crText);
    CRect rc(6, 0, m_nWidth, m_nHeight);
    pDC->DrawText(GetText(), rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    pDC->SelectObject(old);
}

void CTitleWnd::Repaint()
{
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

void CTitleWnd::SetSymbol(DWORD nCodeId)
{
    m_nCode = nCodeId;
    Repaint();
}

void CTitleWnd::SyncChartMode(int nMode)
{
    m_nMode = nMode;
    Repaint();
}

void CTitleWnd::RefreshButtons() { Repaint(); }

void CTitleWnd::SelectPeriodEntry(int nEntry)
{
    if (nEntry < 1 || nEntry > 14) return;
    m_nPeriodEntry = nEntry;
    Repaint();
}

void CTitleWnd::RestorePeriodAfterCustom() { Repaint(); }
void CTitleWnd::LoadBlocks() {}
void CTitleWnd::RebuildBlockProducts() {}
void CTitleWnd::UpdateLang() { Repaint(); }

void CTitleWnd::ApplySkinColors()
{
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    m_crBack = white ? RGB(244, 246, 248) : RGB(26, 26, 26);
    m_crText = white ? RGB(40, 40, 40) : RGB(214, 214, 214);
    Repaint();
}

void CTitleWnd::OnButtonDown(int) {}

CRect CTitleWnd::GetLinkButtonRect() const
{
    if (!m_pScreen) return CRect();
    CRect rc = m_pScreen->GetWndRect(const_cast<CTitleWnd*>(this));
    POINT corner{rc.right - 24, rc.top};
    m_pScreen->ClientToScreen(&corner);
    return CRect(corner.x, corner.y, corner.x + 24, corner.y + rc.Height());
}
