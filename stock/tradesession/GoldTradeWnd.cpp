/*
 * Draws a clock strip above a grid of product tiles and turns a click on a tile into a message to
 * the parent. SortAllTradeWnd builds the tile list from the trade data store, and ChangeLange
 * renames and reorders the tiles already there. Tiles hold names alone: prices are looked up in
 * the store during each paint. Painting and hit testing both take their rectangles from
 * GetTileRect, which works from the current client area and mode, so a click lands on the tile
 * that is drawn there.
 */
#include "tradesession/GoldTradeWnd.h"

#include "core/Config.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/TradeStoreLink.h"
#include "platform/TextRes.h"
#include "platform/TradeRecords.h"
#include "tradesession/ControllerTypes.h"
#include "tradesession/TradeData.h"
#include "widgets/MemDCLy.h"
#include "win/Gdi.h"

#include <algorithm>
#include <cstring>

BEGIN_MESSAGE_MAP(CGoldTradeWnd, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

namespace {

constexpr COLORREF kBack = RGB(255, 255, 255);
// COLORREF keeps red in the low byte, so this literal is red 0xEA, green 0xEE, blue 0xF3.
constexpr COLORREF kTileBack = 0xF3EEEA;
constexpr COLORREF kTileFrame = 0xC7D0D4;
constexpr COLORREF kNameText = RGB(0, 0, 0);
constexpr COLORREF kSellText = RGB(0, 128, 0);
constexpr COLORREF kBuyText = RGB(200, 0, 0);
constexpr COLORREF kClockText = RGB(64, 64, 64);

// A product as the board and the order ticket name it: by the naming mode
// the person chose.
CString ShownName(const std::string& tradeName)
{
    return CTradeData::GetInstance()->GetShowNameByLang(tradeName, CConfig::GetInstance()->m_nDisplayMode);
}

} // namespace

// Constructor and destructor are defined here because the header only forward-declares CFont, and
// the unique_ptr members need the complete type to delete it.
CGoldTradeWnd::CGoldTradeWnd() = default;
CGoldTradeWnd::~CGoldTradeWnd() = default;

BOOL CGoldTradeWnd::Create(const CString& title, const CRect& rect, CWnd* parent, UINT id, UINT clickMessage)
{
    m_nClickMessage = clickMessage;
    return CreateWnd(parent, rect, title, false, id);
}

CString CGoldTradeWnd::FormatPrice(double value, int digits)
{
    // Digits are held to 0..8, so -1 gives 0 and 12 gives 8. The leading :: selects the global
    // function, which this member's name would otherwise hide.
    CString text;
    ::FormatPrice(text, std::clamp(digits, 0, 8), value);
    return text;
}

void CGoldTradeWnd::SetWndMode(int mode)
{
    m_nMode = mode == 0 ? 0 : 1;
    if (m_hWnd) Invalidate(FALSE);
}

void CGoldTradeWnd::SetSvrTime(int64_t ms)
{
    // Updates within the same second are dropped, since the clock shows whole seconds: after 5000,
    // a value of 5900 changes nothing and 6000 does.
    if (ms / 1000 == m_nServerMs / 1000) return;
    m_nServerMs = ms;
    // The time is already stored, so a hidden window shows it at its next paint. Just the clock
    // strip is invalidated, leaving the tiles alone.
    if (m_hWnd && IsWindowVisible()) {
        CRect rc;
        GetClientRect(&rc);
        rc.bottom = rc.top + kClockHeight;
        InvalidateRect(&rc, FALSE);
    }
}

CString CGoldTradeWnd::GetClockText() const
{
    if (m_nServerMs <= 0) return {};
    tagDateTimeParts parts{};
    SplitTimeInZone(m_nServerMs / 1000, parts);
    CString text;
    text.Format(u"%02d:%02d:%02d", parts.nHour, parts.nMinute, parts.nSecond);
    return text;
}

void CGoldTradeWnd::ChangeLange()
{
    // The order follows the names.
    for (tagTile& tile : m_tiles) tile.strShown = ShownName(tile.strTradeName);
    SortByName();
}

void CGoldTradeWnd::SortAllTradeWnd()
{
    CTradeData* store = CTradeData::GetInstance();
    m_tiles.clear();
    for (const auto& [source, product] : store->GetProductsCopy()) {
        if (!product || !product->pSymbol) continue;
        m_tiles.push_back({product->strTradeName, ShownName(product->strTradeName)});
    }
    SortByName();
}

void CGoldTradeWnd::SortByName()
{
    // Stable, so products with equal shown names keep the order in which they stood before.
    std::stable_sort(m_tiles.begin(), m_tiles.end(),
                     [](const tagTile& a, const tagTile& b) { return a.strShown.Compare(b.strShown) < 0; });
    if (m_hWnd) Invalidate(FALSE);
}

void CGoldTradeWnd::RemoveAllTradeWnd()
{
    m_tiles.clear();
    if (m_hWnd) Invalidate(FALSE);
}

int CGoldTradeWnd::TilesPerRow() const
{
    if (!m_hWnd) return 0;
    CRect rc;
    GetClientRect(&rc);
    // One gap precedes the first tile and one follows each tile. A client width of 300 gives (300
    // - 2) / 98 = 3 tiles.
    return std::max(0, (rc.Width() - kTileGap) / (kTileWidth + kTileGap));
}

int CGoldTradeWnd::GetShownTileCount() const
{
    return std::min(GetTileCount(), TilesPerRow() * RowsOfMode());
}

CRect CGoldTradeWnd::GetTileRect(int index) const
{
    const int perRow = TilesPerRow();
    // The perRow test also guards the division and remainder below.
    if (index < 0 || index >= GetShownTileCount() || perRow <= 0) return {};
    CRect rc;
    GetClientRect(&rc);
    const int rows = RowsOfMode();
    // The rows share what the clock and the gaps leave. With a client height of 100, two rows get
    // (100 - 16 - 6) / 2 = 39 each, and one row gets 80.
    const int height = (rc.Height() - kClockHeight - kTileGap * (rows + 1)) / rows;
    // Tiles fill row by row: with 3 per row, index 4 is row 1, column 1.
    const int row = index / perRow, column = index % perRow;
    const int left = rc.left + kTileGap + column * (kTileWidth + kTileGap);
    const int top = rc.top + kClockHeight + kTileGap + row * (height + kTileGap);
    return CRect(left, top, left + kTileWidth, top + height);
}

int CGoldTradeWnd::TileAt(const CPoint& pt) const
{
    // A point on the clock or in a gap matches no tile and gives -1.
    for (int i = 0; i < GetShownTileCount(); ++i)
        if (GetTileRect(i).PtInRect(pt)) return i;
    return -1;
}

void CGoldTradeWnd::OnLButtonUp(UINT, CPoint pt)
{
    const int tile = TileAt(pt);
    CWnd* parent = GetParent();
    if (tile < 0 || !parent || !m_nClickMessage) return;
    // The record lives for the call: the controller reads it at once.
    tagTradeButtonRecord record;
    // The trade name is sent, not the shown one, because the shown name changes with the naming
    // mode.
    const std::string& name = m_tiles[tile].strTradeName;
    // At most 31 bytes are copied. The record starts zeroed, so the text stays terminated even
    // when a longer name is cut.
    std::memcpy(record.szSymbol, name.c_str(), std::min(name.size(), sizeof(record.szSymbol) - 1));
    parent->SendMessage(m_nClickMessage, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&record));
}

void CGoldTradeWnd::EnsureFonts()
{
    // The name font stands for both: the two are created together, once.
    if (m_fontName) return;
    m_fontName = std::make_unique<CFont>();
    m_fontName->CreateFont(13, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, PROOF_QUALITY, FF_SWISS,
                           u"宋体");
    m_fontPrice = std::make_unique<CFont>();
    m_fontPrice->CreateFont(12, 0, 0, 0, 400, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, PROOF_QUALITY, FF_SWISS,
                            u"宋体");
}

void CGoldTradeWnd::OnPaint()
{
    // Constructed before the size check, so that an empty window still has its update region
    // validated and is not sent WM_PAINT again and again.
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    if (rc.Width() <= 0 || rc.Height() <= 0) return;
    EnsureFonts();
    CMemDCLy dc(&paint, rc);
    dc.FillSolidRect(&rc, kBack);
    dc.SetBkMode(TRANSPARENT);
    CFont* oldFont = dc.SelectObject(m_fontPrice.get());

    dc.SetTextColor(kClockText);
    CRect clock(rc.left + 4, rc.top, rc.right - 4, rc.top + kClockHeight);
    dc.DrawText(GetClockText(), &clock, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);

    CTextRes* texts = CTextRes::GetInstance();
    const CString sellLabel = texts->LoadStringW(23561, 1), buyLabel = texts->LoadStringW(23558, 1);
    CTradeData* store = CTradeData::GetInstance();
    for (int i = 0; i < GetShownTileCount(); ++i) {
        const CRect tile = GetTileRect(i);
        dc.FillSolidRect(&tile, kTileBack);
        dc.FillSolidRect(tile.left, tile.top, tile.Width(), 1, kTileFrame);
        dc.FillSolidRect(tile.left, tile.bottom - 1, tile.Width(), 1, kTileFrame);
        dc.FillSolidRect(tile.left, tile.top, 1, tile.Height(), kTileFrame);
        dc.FillSolidRect(tile.right - 1, tile.top, 1, tile.Height(), kTileFrame);
        CRect name(tile.left + 2, tile.top + 2, tile.right - 2, tile.top + 2 + tile.Height() / 3);
        dc.SelectObject(m_fontName.get());
        dc.SetTextColor(kNameText);
        dc.DrawText(m_tiles[i].strShown, &name, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);

        // The prices the controller last copied from the product's quote;
        // "---" until one came.
        const auto product = store->ProductOfTradeName(m_tiles[i].strTradeName);
        // Two decimals are the fallback when the store has no product or symbol for the name.
        const int digits = product && product->pSymbol ? product->pSymbol->Digits : 2;
        auto price = [&](double v) { return product && v > 0 ? FormatPrice(v, digits) : CString(u"---"); };
        dc.SelectObject(m_fontPrice.get());
        const int half = tile.left + tile.Width() / 2;
        // The name takes about the top third, and labels and prices halve the rest. In a tile 39
        // high, the name ends at 15 and the prices start at 27.
        const int labelsTop = name.bottom, pricesTop = name.bottom + (tile.bottom - name.bottom) / 2;
        CRect sell(tile.left + 2, labelsTop, half, pricesTop), buy(half, labelsTop, tile.right - 2, pricesTop);
        dc.SetTextColor(kSellText);
        dc.DrawText(sellLabel, &sell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc.SetTextColor(kBuyText);
        dc.DrawText(buyLabel, &buy, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        sell = CRect(tile.left + 2, pricesTop, half, tile.bottom - 2);
        buy = CRect(half, pricesTop, tile.right - 2, tile.bottom - 2);
        dc.SetTextColor(kSellText);
        dc.DrawText(price(product ? product->dSellPrice : 0), &sell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc.SetTextColor(kBuyText);
        dc.DrawText(price(product ? product->dBuyPrice : 0), &buy, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The original font goes back in, so neither member font stays selected in the context.
    if (oldFont) dc.SelectObject(oldFont);
}
