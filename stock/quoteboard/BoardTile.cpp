#include "quoteboard/BoardTile.h"

#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "marketdata/MarketFormat.h"
#include "quoteboard/GridManager.h"
#include "widgets/MemDCLy.h"
#include "win/ControlMessages.h"

#include <cmath>

namespace {

BoardTileFactory& TileFactory()
{
    static BoardTileFactory factory;
    return factory;
}

} // namespace

void SetBoardTileFactory(BoardTileFactory factory) { TileFactory() = std::move(factory); }

std::unique_ptr<IBoardTile> NewBoardTile()
{
    if (TileFactory()) return TileFactory()();
    return std::make_unique<CBoardTile>();
}

// ---- least tile ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBoardTile, CWnd)
ON_WM_PAINT()
ON_MESSAGE(WM_TILE_QUOTE, OnQuote)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

BOOL CBoardTile::Create(CWnd* host, int width, int height)
{
    return CreateWnd(host, CRect(0, 0, width, height), u"", false);
}

void CBoardTile::ResetState()
{
    InitMarketRecord(m_quote);
    m_fPrevBuy = 0;
    m_nMove = 0;
    m_bFlash = false;
    Invalidate(FALSE);
}

LRESULT CBoardTile::OnQuote(WPARAM, LPARAM lParam)
{
    const auto* q = reinterpret_cast<const tagQuote*>(lParam);
    if (!q) return 0;
    const bool same = q->nCodeId == m_quote.nCodeId;
    const float buy = q->F(10);
    if (same && !IsEmptyValue(buy) && m_fPrevBuy != 0 && std::fabs(buy - m_fPrevBuy) > 1e-6f) {
        m_nMove = buy > m_fPrevBuy ? 1 : 2;
        m_bFlash = true;
    } else if (!same) {
        m_nMove = 0;
        m_bFlash = false;
    }
    m_fPrevBuy = IsEmptyValue(buy) ? 0 : buy;
    m_quote = *q;
    Invalidate(FALSE);
    return 1;
}

void CBoardTile::OnTimerTick()
{
    if (!m_bFlash) return;
    m_bFlash = false;
    Invalidate(FALSE);
}

void CBoardTile::Activate(bool active)
{
    m_bActive = active;
    Invalidate(FALSE);
}

bool CBoardTile::HitTradeButton(CPoint pt) const
{
    CRect rc;
    GetClientRect(&rc);
    return pt.y >= rc.Height() / 2 && pt.y < rc.bottom;
}

void CBoardTile::PaintTo(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    const tagBoardColors c = GetBoardColors();
    pDC->FillSolidRect(&rc, m_bActive ? c.selection : c.altBack);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(c.text);
    CRect top(rc.left + 6, rc.top + 4, rc.right - 6, rc.top + rc.Height() / 2);
    pDC->DrawText(m_quote.strName.IsEmpty() ? m_quote.strSymbol : m_quote.strName, &top,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    const int mode = CUserUsageHabit::GetInstance()->m_nUpDownColorMode;
    const COLORREF move = m_nMove == 1 ? CColorManager::GetInstance()->GetUpColor(mode)
                                       : (m_nMove == 2 ? CColorManager::GetInstance()->GetDownColor(mode) : 0x7F7F7F);
    const int digits = m_quote.nCodeId ? BoardDigitsOf(m_quote.nCodeId) : 2;
    const int half = rc.Width() / 2;
    for (int side = 0; side < 2; ++side) {
        CRect box(rc.left + 4 + side * half, rc.top + rc.Height() / 2, rc.left + (side + 1) * half - 4, rc.bottom - 6);
        pDC->FillSolidRect(&box, m_bButtons ? move : 0x505050);
        CString text;
        FormatPriceOrDash(text, false, digits, double(m_quote.F(side == 0 ? 10 : 11)));
        if (m_quote.nCodeId == 0) text = u"---";
        pDC->SetTextColor(0xFFFFFF);
        pDC->DrawText(text, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void CBoardTile::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    PaintTo(&mem);
}

void CBoardTile::OnLButtonDown(UINT, CPoint)
{
    if (auto* host = dynamic_cast<CTileHostWnd*>(GetParent())) {
        const auto& tiles = host->GetTiles();
        for (size_t i = 0; i < tiles.size(); ++i)
            if (tiles[i] == this) host->SelectTile(int(i));
    }
}

void CBoardTile::OnLButtonDblClk(UINT, CPoint)
{
    if (auto* host = dynamic_cast<CTileHostWnd*>(GetParent())) host->OnTileDoubleClick(this);
}

void CBoardTile::OnRButtonUp(UINT, CPoint point)
{
    ClientToScreen(&point);
    if (auto* host = dynamic_cast<CTileHostWnd*>(GetParent())) host->OnTileRightClick(this, point);
}

// ---- tile host ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTileHostWnd, CWnd)
ON_WM_SIZE()
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CTileHostWnd::Create(const RECT& rect, CWnd* parent)
{
    if (!CreateWnd(parent, rect, u"", true)) return FALSE;
    SetDlgCtrlID(IDC_TILE_HOST);
    return TRUE;
}

int CTileHostWnd::RecalcLayout()
{
    CRect rc;
    GetClientRect(&rc);
    const int cols = std::max(1, (rc.Width() - 6) / (m_nTileWidth + 6));
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        const int r = int(i) / cols, c = int(i) % cols;
        if (CWnd* w = m_tiles[i]->GetWnd())
            w->MoveWindow(6 + c * (m_nTileWidth + 6), m_nTopInset + 6 + r * (m_nTileHeight + 6), m_nTileWidth,
                          m_nTileHeight, FALSE);
    }
    Invalidate(FALSE);
    return cols;
}

void CTileHostWnd::SelectTile(int index)
{
    if (IBoardTile* old = GetSelectedTile()) old->Activate(false);
    m_nSelected = (index >= 0 && index < int(m_tiles.size())) ? index : -1;
    if (IBoardTile* now = GetSelectedTile()) now->Activate(true);
}

IBoardTile* CTileHostWnd::GetSelectedTile() const
{
    return (m_nSelected >= 0 && m_nSelected < int(m_tiles.size())) ? m_tiles[size_t(m_nSelected)] : nullptr;
}

void CTileHostWnd::OnTileDoubleClick(IBoardTile* tile)
{
    m_pDoubleClicked = tile;
    if (m_pReceiver) m_pReceiver->SendMessage(WM_TILE_HOST_NOTIFY, 0, reinterpret_cast<LPARAM>(&m_pDoubleClicked));
}

void CTileHostWnd::OnTileRightClick(IBoardTile* tile, CPoint screenPt)
{
    const auto& tiles = m_tiles;
    for (size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i] == tile) SelectTile(int(i));
    m_ptRClick = screenPt;
    if (CWnd* parent = GetParent()) {
        NMHDR hdr{GetSafeHwnd(), IDC_TILE_HOST, NM_RCLICK};
        parent->SendMessage(WM_NOTIFY, IDC_TILE_HOST, reinterpret_cast<LPARAM>(&hdr));
    }
}

void CTileHostWnd::OnSize(UINT, int, int)
{
    RecalcLayout();
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_BOARD_CHILD_RESIZED, IDC_TILE_HOST, 0);
}

void CTileHostWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, GetBoardColors().back);
}
