/*
 * Draws one product's quote tile with its buy and sell boxes and lot box, and turns clicks on it
 * into order requests. A quote arrives through OnMessage; ApplyQuote keeps the last snapshot in
 * m_prev, fills m_cur and invalidates the rectangles whose shown value changed, and OnDraw then
 * repaints what the clip area touches. RecalcLayout sets the rectangles that painting, hit tests
 * and the two buttons share. Button clicks reach TradeAction, which opens the order ticket or
 * sends a flash order according to the trade mode. The tile has to be created on a host window
 * before its buttons and lot box can work.
 */
#include "tradepanels/TradeCell.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/PriceHelpers.h"
#include "core/PublicDraw.h"
#include "core/UserUsageHabit.h"
#include "marketdata/MarketFormat.h"
#include "orders/OrderRules.h"
#include "orders/OrderTicketEntry.h"
#include "orders/TradeEntry.h"
#include "quoteboard/GridManager.h"
#include "platform/TextRes.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeSettings.h"
#include "tradesession/TradeEnvironment.h"
#include "tradesession/TradeStartParam.h"
#include "win/Input.h"
#include "win/PopupWindow.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>

namespace {

constexpr COLORREF kGreyText = 0x777777;
// The box size equals the button rectangles set in RecalcLayout: 97 - 3 = 94 wide and 106 - 44 =
// 62 high. Change them together.
constexpr int kBoxWidth = 94;
constexpr int kBoxHeight = 62;

// The box pictures: one four-state strip (normal, hover, pressed, disabled)
// per side, tick direction and skin. They never change once drawn, so one
// set serves every tile of the process.
CBitmap* BoxStrip(bool buy, int direction, bool white)
{
    static std::map<std::tuple<bool, int, bool>, std::unique_ptr<CBitmap>> strips;
    // The map owns the bitmaps and is never emptied, so the raw pointer returned stays valid for
    // every button that uses it. A first request for a key creates an empty slot, which is filled
    // below.
    auto& slot = strips[{buy, direction, white}];
    if (slot) return slot.get();
    const int mode = CUserUsageHabit::GetInstance()->GetUpDownColorMode();
    CColorManager* cm = CColorManager::GetInstance();
    // COLORREF holds blue in the high byte: 0xC08040 is red 0x40, green 0x80, blue 0xC0. These
    // neutral colours last only while the direction is 0; a rise or fall replaces them below.
    COLORREF base = white ? (buy ? 0xC08040 : 0x4080C0) : 0x3C3C3C;
    if (direction > 0) base = cm->GetUpColor(mode);
    if (direction < 0) base = cm->GetDownColor(mode);
    // Shifts each channel by the same amount and stops at 0 and 255, so no channel wraps round.
    // The dark base 0x3C (60) becomes 84 with +24 and 36 with -24.
    auto shade = [](COLORREF c, int delta) {
        auto ch = [&](int v) { return std::clamp(v + delta, 0, 255); };
        return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
    };
    const COLORREF fills[4] = {base, shade(base, 24), shade(base, -24),
                               white ? COLORREF(0xE6E6E6) : COLORREF(0x505050)};
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    slot = std::make_unique<CBitmap>();
    slot->CreateCompatibleBitmap(&dc, kBoxWidth, kBoxHeight * 4);
    CBitmap* old = dc.SelectObject(slot.get());
    for (int s = 0; s < 4; ++s) {
        const CRect r(0, s * kBoxHeight, kBoxWidth, (s + 1) * kBoxHeight);
        // The key colour is laid first and stays visible in the corners that the rounded rectangle
        // leaves free.
        dc.FillSolidRect(&r, SKIN_TRANSPARENT_COLOR);
        CBrush brush(fills[s]);
        CPen pen(PS_SOLID, 1, shade(fills[s], 40));
        CBrush* ob = dc.SelectObject(&brush);
        CPen* op = dc.SelectObject(&pen);
        dc.RoundRect(r.left, r.top, r.right, r.bottom, 6, 6);
        // The brush and pen are locals of this loop pass; the old objects go back into the DC
        // first so that neither is destroyed while still selected.
        if (op) dc.SelectObject(op);
        if (ob) dc.SelectObject(ob);
    }
    if (old) dc.SelectObject(old);
    return slot.get();
}

// The box colour of a side, tick direction, skin and button state (0
// normal, 1 hover or pressed, 2 hover and pressed, 3 disabled), as the strips have it.
COLORREF BoxColour(bool buy, int direction, bool white, int state)
{
    const int mode = CUserUsageHabit::GetInstance()->GetUpDownColorMode();
    CColorManager* cm = CColorManager::GetInstance();
    COLORREF base = white ? (buy ? 0xC08040 : 0x4080C0) : 0x3C3C3C;
    if (direction > 0) base = cm->GetUpColor(mode);
    if (direction < 0) base = cm->GetDownColor(mode);
    auto shade = [](COLORREF c, int delta) {
        auto ch = [&](int v) { return std::clamp(v + delta, 0, 255); };
        return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
    };
    // The states follow the order of the fills array in BoxStrip, and the base colours and shades
    // repeat those used there. A change to one function needs the same change in the other, or the
    // drawn boxes and the strips differ.
    switch (state) {
    case 1: return shade(base, 24);
    case 2: return shade(base, -24);
    case 3: return white ? COLORREF(0xE6E6E6) : COLORREF(0x505050);
    default: return base;
    }
}

// A box drawn straight (a flat fill with its corners cut): the same picture
// as the strip's frame without a keyed copy of the bitmap on every paint.
void DrawBox(CDC* pDC, const CRect& r, COLORREF fill, COLORREF around)
{
    // A few rows at a time: the layer writes fills up to 64 x 64 pixels
    // straight into the picture and hands larger ones to its painter, whose
    // set-up costs more than a box's pixels.
    constexpr int kDirectPixels = 64 * 64;
    // For a box 94 wide this gives 4096 / 94 = 43 rows, so a height of 62 is filled in two steps
    // of 43 and 19 rows. The inner max avoids a division by zero for an empty rectangle, the outer
    // one keeps the loop moving when a row is wider than 4096 pixels.
    const int rows = std::max(1, kDirectPixels / std::max(1, int(r.Width())));
    for (int top = r.top; top < r.bottom; top += rows)
        pDC->FillSolidRect(r.left, top, r.Width(), std::min(rows, int(r.bottom) - top), fill);
    // Right and bottom are exclusive, hence the - 1 to reach the last pixel inside.
    for (const CPoint& c : {CPoint(r.left, r.top), CPoint(r.right - 1, r.top), CPoint(r.left, r.bottom - 1),
                            CPoint(r.right - 1, r.bottom - 1)})
        pDC->FillSolidRect(c.x, c.y, 1, 1, around);
}

// Byte 0 is the lowest. The cast to int8_t gives the sign: from 0x0000FF01, byte 0 reads as 1 and
// byte 1 as -1.
int SignedByte(uint32_t word, int byte) { return static_cast<int8_t>((word >> (8 * byte)) & 0xFF); }

double Pow10(int n) { return std::pow(10.0, n); }

// Direction of a against b at the digits, with the tile's tolerance.
int Compare(double a, double b, int digits)
{
    // The tolerance is a tenth of the last shown digit, 0.001 for 2 digits. Both prices are
    // rounded first, so a real step of 0.01 passes it while floating-point residue does not:
    // 2350.12 against 2350.11 gives 1, two prices that round alike give 0.
    const double t = digits > 0 ? Pow10(-(digits + 1)) : 0.1;
    const double d = RoundPrice(digits, a) - RoundPrice(digits, b);
    if (d > t) return 1;
    if (d < -t) return -1;
    return 0;
}

COLORREF DirectionColour(int d)
{
    const int mode = CUserUsageHabit::GetInstance()->GetUpDownColorMode();
    CColorManager* cm = CColorManager::GetInstance();
    if (d > 0) return cm->GetUpColor(mode);
    if (d < 0) return cm->GetDownColor(mode);
    return cm->IsWhiteSkin() ? 0x333333 : 0xD6D6D6;
}

std::shared_ptr<tagTradeProduct> ProductOf(DWORD code)
{
    // Code 0 marks a tile without a product. Callers must expect null here, and test pSymbol as
    // well before they read the trading rules.
    if (!code) return nullptr;
    return CTradeData::GetInstance()->FindProductByName(CodeIntToString(code));
}

} // namespace

// ---- construction and layout ---------------------------------------------------------

CTradeCell::CTradeCell() { ResetState(); }

CTradeCell::~CTradeCell()
{
    // The lot box is a real window, unlike the two virtual buttons, so it is destroyed explicitly
    // while the tile still exists.
    if (m_combo.GetSafeHwnd()) m_combo.DestroyWindow();
    // The buttons are members: they must not look for this tile as parent.
    m_children.clear();
    m_btnBuy.m_pParent = m_btnSell.m_pParent = nullptr;
}

BOOL CTradeCell::Create(CWnd* host, int width, int height)
{
    // The layout is computed from m_rect, so it is set before anything else. The buttons and the
    // lot box are created with empty rectangles and get their places from RecalcLayout near the
    // end.
    m_rect = CRect(0, 0, width, height);
    CreateBase(host, width, height, nullptr);
    RefreshColours();
    m_btnSell.Create(CRect(), host, this, BTN_SELL, this);
    m_btnBuy.Create(CRect(), host, this, BTN_BUY, this);
    CPublicDraw* kit = CPublicDraw::GetInstance();
    for (CVirtualSkinButton* b : {&m_btnSell, &m_btnBuy}) {
        SetButtonImage(*b, b == &m_btnBuy, 0);
        b->m_crText = kit->GetColor(6);
        b->m_crTextDisabled = 0x969696;
        b->m_pTextFont = kit->GetFont(nullptr, 2);
    }
    // The boxes react inside their picture less the corner the label of the
    // other side's spread takes.
    CRgn whole, corner, sell, buy;
    // Coordinates are relative to each button. The sell region loses its bottom right corner (x 76
    // to 96, y 62 to 81), the buy region the mirrored bottom left one (x 0 to 20).
    whole.CreateRectRgn(0, 0, 96, 81);
    corner.CreateRectRgn(76, 62, 96, 81);
    // CombineRgn needs an existing region as its target, so an empty one is created first.
    sell.CreateRectRgn(0, 0, 0, 0);
    sell.CombineRgn(&whole, &corner, RGN_DIFF);
    m_btnSell.SetClickRegion(&sell);
    corner.SetRectRgn(0, 62, 20, 81);
    buy.CreateRectRgn(0, 0, 0, 0);
    buy.CombineRgn(&whole, &corner, RGN_DIFF);
    m_btnBuy.SetClickRegion(&buy);
    UpdateTradeButtons(FALSE);
    UpdateTradableState();
    // The buy button is the first child.
    m_children.clear();
    // These rectangles are provisional; RecalcLayout below overwrites both buttons' m_rect.
    AddChild(&m_btnBuy, CRect(0, 0, 21, 82));
    AddChild(&m_btnSell, CRect(0, 0, 21, 82));

    // If the box cannot be created the tile goes on without it, which is why later code tests
    // GetSafeHwnd before using it. The limit of 9999 is a starting value that FillLotCombo and
    // SetLotText replace with the product's own maximum.
    if (m_combo.Create(CBS_DROPDOWN, CRect(0, 0, 0, 0), host, IDC_VIRTUAL_CONTROL)) {
        m_combo.ShowWindow(SW_HIDE);
        AddControl(&m_combo, CRect());
        m_combo.m_bNumeric = 1;
        m_combo.m_bDecimals = 1;
        m_combo.m_dMax = 9999.0;
        m_combo.m_dMin = 0.0;
        m_combo.m_nMaxDecimals = 2;
        m_combo.m_bAlphaNumeric = 0;
        m_combo.m_bSkin = 1;
        m_combo.m_pHandler = this;
    }
    RecalcLayout();
    Invalidate(TRUE);
    if (m_combo.GetSafeHwnd()) m_combo.SetEditSel(-1, -1);
    return TRUE;
}

void CTradeCell::RecalcLayout()
{
    // M splits the upper text row and N is the width of the low and high fields. With W = 200, M
    // is 99 and N is 97: low runs from 3 to 100, high from 100 to 197, and the spread from 86 to
    // 114. The spread field therefore shares columns with both boxes and both lower fields, and
    // the painting and hit tests have to allow for that.
    const int W = m_rect.Width(), H = m_rect.Height();
    const int M = (W - 2) / 2, N = (W - 6) / 2;
    for (CRect& r : m_rects) r.SetRectEmpty();
    m_rects[R_TITLE] = CRect(1, 1, W - 1, 23);
    m_rects[R_LOTS_LABEL] = CRect(W - 82, 0, W - 54, 22);
    m_rects[R_LOT_BOX] = CRect(W - 54, 2, W - 2, 24);
    m_rects[R_LAST] = CRect(1, 24, M, 44);
    m_rects[R_TIME] = CRect(M, 24, W - 1, 44);
    m_rects[R_SELL_AREA] = CRect(3, 44, 97, 106);
    m_rects[R_BUY_AREA] = CRect(W - 97, 44, W - 3, 106);
    m_rects[R_SELL_LABEL] = CRect(13, 82, 43, 102);
    m_rects[R_BUY_LABEL] = CRect(W - 35, 82, W - 5, 102);
    m_rects[R_BID] = CRect(3, 44, 97, 79);
    m_rects[R_ASK] = CRect(W - 97, 44, W - 3, 79);
    m_rects[R_SELL_BUTTON] = CRect(3, 44, 97, 106);
    m_rects[R_BUY_BUTTON] = CRect(W - 97, 44, W - 3, 106);
    m_rects[R_LOW] = CRect(3, 108, 3 + N, H - 3);
    m_rects[R_HIGH] = CRect(W - 3 - N, 108, W - 3, H - 3);
    m_rects[R_SPREAD] = CRect(M - 13, H - 37, M + 15, H - 21);
    m_btnSell.m_rect = m_rects[R_SELL_BUTTON];
    m_btnBuy.m_rect = m_rects[R_BUY_BUTTON];
    for (CVirtualSkinButton* b : {&m_btnSell, &m_btnBuy}) {
        b->OnSize(b->m_rect.Width(), b->m_rect.Height());
        b->SetVisible(TRUE, TRUE);
    }
    // This changes the rectangle in the control's record; the window itself is not moved here.
    if (m_combo.GetSafeHwnd())
        if (tagVirtualControl* c = FindControl(&m_combo)) c->rect = m_rects[R_LOT_BOX];
}

void CTradeCell::OnSize(int nWidth, int nHeight)
{
    // RecalcLayout measures m_rect and not these arguments, so m_rect must already hold the new
    // size when this is called.
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    for (CVirtualWndBase* child : m_children) child->OnSize(child->m_rect.Width(), child->m_rect.Height());
    RecalcLayout();
}

void CTradeCell::ResetState()
{
    // A bound tile keeps its product, prices and selection; only an unbound one is emptied.
    if (IsBound()) return;
    ClearBinding();
    m_bSelected = FALSE;
}

void CTradeCell::ClearBinding()
{
    // Returns the tile to the state before any quote. With m_bFirstQuote set again, the next quote
    // reads the digits and pip factor anew and refills the lot box, even for the same product.
    m_cur.Reset();
    m_bFirstQuote = TRUE;
    m_nAskTick = m_nBidTick = 0;
    m_bBuyImagePending = m_bSellImagePending = FALSE;
    m_nPriceDigits = 3;
    m_dLots = 0.0;
    m_bTradable = FALSE;
    m_nLastDirection = 0;
    m_dReference = 0;
    if (m_combo.GetSafeHwnd()) {
        m_combo.ResetContent();
        // Text set by code is bracketed by m_bUpdating, here as in FillLotCombo and SetLotText.
        // m_strLastValid is kept equal to the text shown.
        m_combo.m_bUpdating = 1;
        m_combo.SetWindowText(u"---");
        m_combo.m_bUpdating = 0;
        m_combo.m_strLastValid = u"---";
        m_combo.EnableWindow(FALSE);
    }
    // The constructor reaches this through ResetState before Create has supplied a host, so the
    // buttons are touched only once there is one.
    if (m_pHostWnd) {
        m_btnBuy.SetEnabled(FALSE);
        m_btnSell.SetEnabled(FALSE);
        if (m_btnBuy.m_pStrip) {
            SetButtonImage(m_btnBuy, true, 0);
            SetButtonImage(m_btnSell, false, 0);
        }
        Invalidate(FALSE);
    }
}

std::string CTradeCell::CodeText() const { return m_cur.nCode ? CodeIntToString(m_cur.nCode) : std::string(); }

bool CTradeCell::IsTradableNow() const
{
    // Asks the store on each call, whereas m_bTradable keeps the answer of the last
    // UpdateTradableState. Clicks rely on this fresh check; the title mark, tip and cursor use the
    // stored flag.
    if (!m_cur.nCode) return false;
    int err = 0;
    return CTradeData::GetInstance()->IsProductTradable(CodeText(), &err);
}

// ---- quotes ----------------------------------------------------------------------------

void CTradeCell::SetButtonImage(CVirtualSkinButton& button, bool buy, int direction)
{
    const bool white = CColorManager::GetInstance()->IsWhiteSkin();
    button.SetImage(BoxStrip(buy, direction, white), 8, 8);
}

void CTradeCell::ApplyQuote(const tagQuote& q)
{
    // The old snapshot must be saved before any field is overwritten: the tick directions and the
    // choice of areas to repaint come from comparing m_cur with m_prev.
    m_prev = m_cur;
    auto product = ProductOf(q.nCodeId);
    int r = 3;
    if (product && product->pSymbol) r = product->pSymbol->Digits;
    // An empty or NaN slot becomes 0, which the later code treats as no price; DrawSplitPrice
    // shows dashes for it.
    auto value = [&](int slot) {
        const float f = q.F(slot);
        return IsEmptyValue(f) || std::isnan(f) ? 0.0 : double(f);
    };
    m_cur.nCode = q.nCodeId;
    m_cur.strSymbol = m_cur.strSymbolCopy = q.strSymbol;
    // Slot 10 is the customer's buying price (the ask), slot 11 the selling price (the bid).
    m_cur.dAsk = value(10);
    m_cur.dBid = value(11);
    // All bits set means the slot has no time. It is stored as 0, which OnDraw shows as dashes.
    m_cur.nTime = q.U(14) == 0xFFFFFFFFu ? 0 : int64_t(q.U(14));
    m_cur.dHigh = RoundPrice(r, value(3));
    m_cur.dLow = RoundPrice(r, value(4));
    m_cur.dPreClose = RoundPrice(r, value(1));
    m_cur.nDirection = q.U(12) == 0xFFFFFFFFu ? 0 : q.U(12);

    if (m_bFirstQuote || m_cur.nCode != m_prev.nCode) {
        m_nPriceDigits = 2;
        m_cur.strTitle = q.strName.IsEmpty() ? q.strSymbol : q.strName;
        if (product && product->pSymbol) {
            m_nPriceDigits = product->pSymbol->Digits;
            // LargePipsRatio takes precedence when it is not 0; otherwise PipsRatio applies.
            m_nPipFactor =
                int(product->pSymbol->LargePipsRatio ? product->pSymbol->LargePipsRatio : product->pSymbol->PipsRatio);
        } else {
            // Without a product record, digits and pip factor are chosen from the symbol. A symbol
            // that matches no case gets 5 digits and factor 10, so a pip is 10 x 0.00001 = 0.0001;
            // a JPY symbol gets 3 digits, so a pip is 0.01.
            m_nPipFactor = 10;
            ITradeEnvironment* env = GetTradeEnvironment();
            const CString& s = m_cur.strSymbol;
            if ((env && s == env->GetXagUsdCode()) || s == u"LLS") {
                m_nPriceDigits = 3;
                m_nPipFactor = 1;
            } else if ((env && s == env->GetXauUsdCode()) || s == u"LLG" || s == u"CLWTI" || s == u"USDX") {
                m_nPriceDigits = 2;
                m_nPipFactor = 1;
            } else if (s.Find(u"JPY") >= 0) {
                m_nPriceDigits = 3;
            } else {
                m_nPriceDigits = 5;
            }
        }
    } else {
        // The name follows the dictionary, which renames products when the
        // language changes.
        m_cur.strTitle = q.strName.IsEmpty() ? m_prev.strTitle : q.strName;
    }
    // m_bFirstQuote is cleared only here, after the digits block above has tested it too. These
    // calls look the product up through m_cur.nCode, so they must follow its assignment.
    // FillLotCombo replaces what the lot box holds, hence it runs on a change of symbol and not on
    // each quote.
    if (m_bFirstQuote || m_cur.strSymbol != m_prev.strSymbol) {
        m_bFirstQuote = FALSE;
        UpdateTradeButtons(TRUE);
        UpdateTradableState();
        FillLotCombo();
        RefreshColours();
    }
    const double last = value(5);
    const int d = m_nPriceDigits;
    const int lastDirection = m_nLastDirection;
    const double t = d > 0 ? Pow10(-(d + 1)) : 0.1;
    // The first last price becomes the reference. The reference moves only with a change beyond
    // the tolerance, so the colour survives repeated quotes: at 2 digits, 2350.10 then 2350.12
    // gives direction 1, and another 2350.12 leaves it at 1.
    if (m_dReference == 0) m_dReference = last;
    // A rise (last above the reference) is direction 1, the rise colour.
    const double moved = RoundPrice(d, last) - RoundPrice(d, m_dReference);
    if (moved > t) {
        m_nLastDirection = 1;
        m_dReference = last;
    } else if (moved < -t) {
        m_nLastDirection = -1;
        m_dReference = last;
    }
    m_cur.dLast = last;
    double divisor = m_nPipFactor * Pow10(-d);
    // Written as a negated test so that NaN is caught as well as 0. Normally the divisor is one
    // pip: ask 1.08512 and bid 1.08500 at 5 digits and factor 10 give 0.00012 / 0.0001 = 1.2.
    if (!(divisor > 0)) divisor = 1.0;
    m_cur.dSpread = (RoundPrice(d, m_cur.dAsk) - RoundPrice(d, m_cur.dBid)) / divisor;

    if (m_cur.strTitle != m_prev.strTitle) InvalidateRect(m_rects[R_TITLE], TRUE);
    if (m_cur.nTime != m_prev.nTime) InvalidateRect(m_rects[R_TIME], TRUE);
    auto tick = [&](double now, double before, int byte, int& dir, BOOL& pending, CVirtualSkinButton& b, bool buy) {
        // With an earlier price the direction comes from comparing the two; without one, it comes
        // from the quote's own direction word, byte 1 for the bid and byte 0 for the ask. A result
        // of 0 returns early, so an unchanged price keeps the box in its last colour.
        const int dd = std::fabs(before) > 1e-6 ? Compare(now, before, d) : SignedByte(m_cur.nDirection, byte);
        if (dd == 0) return;
        const bool changed = dd != dir;
        dir = dd;
        pending = TRUE;
        // The pending flag is set on each move, but the picture is exchanged only when the
        // direction turns.
        if (changed) {
            SetButtonImage(b, buy, dd);
            b.Invalidate(TRUE);
        }
    };
    tick(m_cur.dBid, m_prev.dBid, 1, m_nBidTick, m_bSellImagePending, m_btnSell, false);
    tick(m_cur.dAsk, m_prev.dAsk, 0, m_nAskTick, m_bBuyImagePending, m_btnBuy, true);
    // The prices inside the boxes change with every quote.
    if (Compare(m_cur.dBid, m_prev.dBid, d) != 0) InvalidateRect(m_rects[R_BID], TRUE);
    if (Compare(m_cur.dAsk, m_prev.dAsk, d) != 0) InvalidateRect(m_rects[R_ASK], TRUE);
    // The last price shows a new text or a new colour (a product's first
    // quote replaces the dashes before any direction is known).
    if (m_cur.nCode != m_prev.nCode || m_nLastDirection != lastDirection || Compare(m_cur.dLast, m_prev.dLast, d) != 0)
        InvalidateRect(m_rects[R_LAST], TRUE);
    if (ComparePrice(d, m_cur.dHigh, m_prev.dHigh) != 0) InvalidateRect(m_rects[R_HIGH], TRUE);
    if (ComparePrice(d, m_cur.dLow, m_prev.dLow) != 0) InvalidateRect(m_rects[R_LOW], TRUE);
    // The spread is shown with one decimal; a change must exceed half a step of it, 0.05, to cause
    // a repaint.
    if (std::fabs(m_cur.dSpread - m_prev.dSpread) > 0.05) InvalidateRect(m_rects[R_SPREAD], TRUE);
}

void CTradeCell::ReloadTexts()
{
    // Fresh look records discard the cached text widths, so the next paint measures the price
    // parts again.
    m_bidLook = tagSplitPriceLook();
    m_askLook = tagSplitPriceLook();
    Invalidate(FALSE);
}

void CTradeCell::ApplySkin()
{
    m_bidLook = tagSplitPriceLook();
    m_askLook = tagSplitPriceLook();
    // The strips are chosen by skin, so both buttons need new ones. The current tick directions
    // are passed along to keep each box in its rise or fall colour.
    SetButtonImage(m_btnSell, false, m_nBidTick);
    SetButtonImage(m_btnBuy, true, m_nAskTick);
    m_btnSell.Invalidate(TRUE);
    m_btnBuy.Invalidate(TRUE);
    Invalidate(FALSE);
}

void CTradeCell::RestoreFlashImages()
{
    // Clears the pending flag and sets the picture again for the current tick. The tick itself is
    // not reset, so a box stays in the colour of its last move.
    if (m_bSellImagePending) {
        m_bSellImagePending = FALSE;
        SetButtonImage(m_btnSell, false, m_nBidTick);
        m_btnSell.Invalidate(TRUE);
    }
    if (m_bBuyImagePending) {
        m_bBuyImagePending = FALSE;
        SetButtonImage(m_btnBuy, true, m_nAskTick);
        m_btnBuy.Invalidate(TRUE);
    }
}

void CTradeCell::RefreshColours() { InvalidateRect(m_rects[R_TITLE], TRUE); }

LRESULT CTradeCell::OnMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_USER + 1 && wParam == 13) {
        RefreshColours();
    } else if (message == WM_TILE_QUOTE && wParam && IsVisibleAll()) {
        // wParam carries the address of a quote that is read during this call; ApplyQuote copies
        // the values it needs and keeps no pointer to it. A tile that is not visible skips quotes,
        // so its prices stay as they were when it was last shown.
        ApplyQuote(*reinterpret_cast<const tagQuote*>(wParam));
    }
    return 0;
}

// ---- painting --------------------------------------------------------------------------

CString CTradeCell::FormatPrice(double value, int digits)
{
    char text[64];
    // A hundredth of the last digit is added before printing, so a value stored just below a half
    // still rounds up: 1.005 is held as slightly less, but at 2 digits 1.005 + 0.0001 prints as
    // 1.01. A failed or overlong conversion gives dashes instead of a cut number.
    const int n = std::snprintf(text, sizeof(text), "%.*f", std::clamp(digits, 0, 8), value + Pow10(-(digits + 2)));
    if (n <= 0 || n >= int(sizeof(text))) return CString(u"---");
    return CString(text);
}

tagSplitPrice CTradeCell::SplitPrice(const CString& text, int pipFactor)
{
    // k is the number of small digits after the big pair: factor 1 gives 0, 10 gives 1, 100 gives
    // 2. "1.08512" with factor 10 has start 7 - 1 - 2 = 4 and splits into "1.08", "51" and "2".
    int k = 0;
    for (int f = std::abs(pipFactor); f >= 10; f /= 10) ++k;
    const int len = text.GetLength();
    int start = len - k - 2;
    int n = 2;
    tagSplitPrice out;
    // The text is too short for a big pair, so all of it goes into the small tail.
    if (start < 0) {
        out.strTail = text;
        return out;
    }
    // A decimal point does not count as a digit. Inside the tail it lengthens the tail by one
    // character: "2350.1" with factor 100 gives "2", "35" and "0.1". Inside the big part it widens
    // that part to three: "2350.12" with factor 10 gives "235", "0.1" and "2". Head, big part and
    // tail joined always restore the text.
    if (text.Right(k).Find(u'.') >= 0) {
        ++k;
        --start;
    } else if (text.Mid(std::max(0, len - k - 2), 2).Find(u'.') >= 0) {
        --start;
        n = 3;
    }
    start = std::max(start, 0);
    out.strBig = text.Mid(start, n);
    out.strHead = text.Left(start);
    out.strTail = k > 0 ? text.Right(k) : CString();
    return out;
}

// Draws a price as small head, large middle and small tail, centred in rect. The under and known
// arguments are passed on to DrawTextOver, so the caller must already have filled known with the
// colour under. The look record belongs to one price field; sharing it between bid and ask would
// defeat the cached widths.
void CTradeCell::DrawSplitPrice(CDC* pDC, double price, const CRect& rect, COLORREF under, const CRect& known,
                                tagSplitPriceLook& look)
{
    CPublicDraw* kit = CPublicDraw::GetInstance();
    tagSplitPrice parts;
    if (price < 1e-6) {
        parts = {u"-", u"--", u"-"};
    } else {
        parts = SplitPrice(FormatPrice(price, m_nPriceDigits), m_nPipFactor);
    }
    CFont* small = kit->GetFont(nullptr, 4);
    CFont* big = kit->GetFont(nullptr, 5);
    CFont* old = pDC->SelectObject(small);
    // The parts' widths are measured again only when their texts change:
    // a new quote mostly changes the last digits alone.
    if (!look.bMeasured || parts.strHead != look.parts.strHead)
        look.sHead = parts.strHead.IsEmpty() ? CSize(0, 0) : pDC->GetTextExtent(parts.strHead);
    if (!look.bMeasured || parts.strTail != look.parts.strTail)
        look.sTail = parts.strTail.IsEmpty() ? CSize(0, 0) : pDC->GetTextExtent(parts.strTail);
    if (!look.bMeasured || parts.strBig != look.parts.strBig) {
        // The head and tail are measured above while the small font is still selected; the large
        // font comes in only for this part, and the small one is selected again before drawing.
        pDC->SelectObject(big);
        look.sBig = pDC->GetTextExtent(parts.strBig);
    }
    look.bMeasured = true;
    look.parts = parts;
    const CSize sH = look.sHead, sT = look.sTail, sB = look.sBig;
    const int w = sH.cx + sB.cx + sT.cx + 2;
    const int h = std::max<int>(sB.cy, (sT.cy ? sT.cy : sH.cy) + 16);
    int x = rect.left + rect.Width() / 2 - w / 2;
    const int y = rect.top + rect.Height() / 2;
    // Moves the price left when it would come too close to the right edge. In a field from 3 to 97
    // with widths 40, 32 and 8, w is 82 and x starts at 9; 9 - 8 + 17 + 82 = 100 exceeds 97, so x
    // becomes 3 + 3 / 2 = 4. The second condition skips the move when no room is left.
    if (x - sT.cx + 17 + w > rect.right && rect.Width() - w - 17 + sT.cx > 0)
        x = rect.left + (rect.Width() - w - 17 + sT.cx) / 2;
    CRect box(x, y - h / 2, x + w, y + h / 2);
    pDC->SelectObject(small);
    pDC->DrawTextOver(parts.strHead.GetString(), -1, &box, DT_LEFT | DT_BOTTOM | DT_SINGLELINE, under, known);
    CRect tail(x + sH.cx + sB.cx + 2, box.top, box.right + 4, box.bottom);
    pDC->DrawTextOver(parts.strTail.GetString(), -1, &tail, DT_LEFT | DT_BOTTOM | DT_SINGLELINE, under, known);
    pDC->SelectObject(kit->GetFont(nullptr, 23));
    CRect mid(x + sH.cx + 3, box.top + 1, x + sH.cx + 3 + sB.cx + 4, box.bottom + 4);
    pDC->DrawTextOver(parts.strBig.GetString(), -1, &mid, DT_LEFT | DT_BOTTOM | DT_SINGLELINE, under, known);
    if (old) pDC->SelectObject(old);
}

void CTradeCell::OnDraw(CDC* pDC)
{
    CPublicDraw* kit = CPublicDraw::GetInstance();
    CColorManager* cm = CColorManager::GetInstance();
    CTradeData* store = CTradeData::GetInstance();
    const bool white = cm->IsWhiteSkin();
    // A part outside the area being drawn again is left as it is.
    auto need = [pDC](const CRect& r) { return pDC->RectVisible(&r) != FALSE; };
    // Every text goes over a ground of one colour that this paint has just
    // laid, and says so: the layer then copies a text it has drawn before,
    // and a number glyph by glyph, instead of laying it out again.
    auto text = [pDC](const CString& s, CRect r, UINT format, COLORREF under, const CRect& known) {
        pDC->DrawTextOver(s.GetString(), -1, &r, format, under, known);
    };
    const tagBoardColors board = GetBoardColors();
    const COLORREF ground = board.altBack;
    const CRect all(0, 0, m_rect.Width(), m_rect.Height());
    // The ground under the area being drawn; none where a box covers it
    // all (a price change redraws just its box).
    CRect clip;
    if (pDC->GetClipBox(&clip) == NULLREGION || !clip.IntersectRect(clip, all)) return;
    CRect inBox;
    // The clip lies wholly inside a box when its intersection with the box equals the clip itself.
    const bool boxOnly = (inBox.IntersectRect(clip, m_btnSell.m_rect) && inBox == clip) ||
        (inBox.IntersectRect(clip, m_btnBuy.m_rect) && inBox == clip);
    if (!boxOnly) pDC->FillSolidRect(&clip, ground);
    pDC->SetBkMode(TRANSPARENT);
    // Font 2 is the one the sections below expect on entry. A section that selects another font
    // puts this one back or the next section selects its own, and the font found in the DC is
    // restored at the end.
    CFont* old = pDC->SelectObject(kit->GetFont(nullptr, 2));

    // Title: the state mark (green while the product trades) and the name.
    const CRect& title = m_rects[R_TITLE];
    const COLORREF titleBack = white ? 0xE6E3DE : 0x2A2A2A;
    if (need(title)) {
        // The trade state greys the name: 1 no trade name, 2 not tradable now.
        int state = 0;
        const CString& sym = m_cur.strSymbolCopy;
        if (sym.IsEmpty() || sym == u"CLWTI" || sym == u"USDX" || sym == u"USDCNY" || sym == u"USDHKD") {
            state = 0;
        } else if (!m_cur.nCode) {
            state = 1;
        } else if (!IsTradableNow()) {
            state = 2;
        }
        pDC->FillSolidRect(&title, titleBack);
        const CRect mark(title.left + 8, title.top + title.Height() / 2 - 5, title.left + 18,
                         title.top + title.Height() / 2 + 5);
        pDC->FillSolidRect(&mark, m_bTradable ? 0x38BC6A : 0x7D7D7D);
        const bool quoteOnly = m_cur.nCode && store->IsQuoteOnlySymbol(m_cur.nCode);
        // Any one of these conditions greys the name. A symbol listed above keeps state 0, yet its
        // name is still grey while m_bTradable is false.
        pDC->SetTextColor(state > 0 || quoteOnly || !m_bTradable ? kGreyText : board.text);
        CRect titleText = title;
        titleText.left += 24;
        titleText.right = m_rects[R_LOTS_LABEL].left - 2;
        text(m_cur.strTitle, titleText, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS, titleBack, titleText);
    }

    const CRect& lastRect = m_rects[R_LAST];
    if (need(lastRect)) {
        pDC->SetTextColor(kGreyText);
        CRect lastLabel = lastRect;
        lastLabel.left += 8;
        text(LoadLangText(301), lastLabel, DT_LEFT | DT_VCENTER | DT_SINGLELINE, ground, lastRect);
        pDC->SelectObject(kit->GetFont(nullptr, 8));
        pDC->SetTextColor(DirectionColour(m_nLastDirection));
        CRect lastValue = lastRect;
        lastValue.left += 38;
        text(m_cur.nCode ? FormatPrice(m_cur.dLast, m_nPriceDigits) : CString(u"---"), lastValue,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE, ground, lastRect);
        pDC->SelectObject(kit->GetFont(nullptr, 2));
    }

    const CRect& timeRect = m_rects[R_TIME];
    if (need(timeRect)) {
        CString time = u"---";
        // Time 0 and times beyond 2147483648 keep the dashes.
        if (m_cur.nTime != 0 && m_cur.nTime <= 2147483648LL) {
            tagDateTimeParts parts{};
            SplitTimeInZone(m_cur.nTime, parts);
            time.Format(u"%02d:%02d:%02d", parts.nHour, parts.nMinute, parts.nSecond);
        }
        pDC->SetTextColor(kGreyText);
        CRect timeText = timeRect;
        timeText.right -= 8;
        text(time, timeText, DT_RIGHT | DT_VCENTER | DT_SINGLELINE, ground, timeRect);
    }

    // The lots label belongs to the modes that send an order straight from the tile; in mode 0 a
    // click opens the order ticket instead.
    if (GetTradeMode() != 0 && need(m_rects[R_LOTS_LABEL])) {
        pDC->SetTextColor(kGreyText);
        // The label stands on the title's ground where the two meet.
        CRect onTitle;
        onTitle.IntersectRect(m_rects[R_LOTS_LABEL], title);
        text(LoadLangText(50285), m_rects[R_LOTS_LABEL], DT_LEFT | DT_VCENTER | DT_SINGLELINE, titleBack, onTitle);
        if (m_combo.GetSafeHwnd())
            m_combo.SetColors(cm->GetColor(42), cm->GetColor(43), cm->GetColor(44), cm->GetColor(45));
    }

    // The boxes: a flat fill whose corner pixels take the tile's ground.
    auto drawBox = [&](CVirtualSkinButton& button, bool buy, int tick, int label, const CRect& labelRect, UINT place,
                       double price, const CRect& priceRect, tagSplitPriceLook& look) {
        const COLORREF fill = BoxColour(buy, tick, white, button.CurrentState());
        DrawBox(pDC, button.m_rect, fill, ground);
        CRect inside = button.m_rect;
        // The cut corner pixels carry the tile's ground, so the area declared as plain box colour
        // is taken one pixel smaller on each side.
        inside.DeflateRect(1, 1);
        pDC->SelectObject(kit->GetFont(nullptr, 2));
        pDC->SetTextColor(white ? 0xD1E9D6 : 0xE0E0E0);
        text(LoadLangText(UINT(label)), labelRect, place | DT_VCENTER | DT_SINGLELINE, fill, inside);
        pDC->SetTextColor(0xFFFFFF);
        // A tile without a product passes price 0, which DrawSplitPrice turns into dashes.
        DrawSplitPrice(pDC, m_cur.nCode ? price : 0, priceRect, fill, inside, look);
    };
    if (need(m_rects[R_BUY_BUTTON]))
        drawBox(m_btnBuy, true, m_nAskTick, 338, m_rects[R_BUY_LABEL], DT_RIGHT, m_cur.dAsk, m_rects[R_ASK], m_askLook);
    if (need(m_rects[R_SELL_BUTTON]))
        drawBox(m_btnSell, false, m_nBidTick, 339, m_rects[R_SELL_LABEL], DT_LEFT, m_cur.dBid, m_rects[R_BID],
                m_bidLook);

    const int d = m_nPriceDigits;
    pDC->SelectObject(kit->GetFont(nullptr, 2));
    // The spread first: the low and high texts then claim a plain ground
    // only beside it.
    const CRect& spreadRect = m_rects[R_SPREAD];
    if (need(spreadRect)) {
        pDC->SetTextColor(kGreyText);
        CString spread;
        spread.Format(u"%.1f", m_cur.dSpread);
        text(spread, spreadRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE, ground, spreadRect);
    }
    if (need(m_rects[R_LOW])) {
        CRect plain = m_rects[R_LOW];
        plain.right = std::min(plain.right, spreadRect.left);
        plain.bottom = all.bottom - 1;
        pDC->SetTextColor(kGreyText);
        CRect low = m_rects[R_LOW];
        low.left += 8;
        low.bottom += 2;
        text(LoadLangText(311), low, DT_LEFT | DT_VCENTER | DT_SINGLELINE, ground, plain);
        pDC->SelectObject(kit->GetFont(nullptr, 8));
        // Low and high are coloured by their position against the previous close, not by their
        // last movement.
        pDC->SetTextColor(DirectionColour(Compare(m_cur.dLow, m_cur.dPreClose, d)));
        low.left += 28;
        text(m_cur.nCode ? FormatPrice(m_cur.dLow, d) : CString(u"---"), low, DT_LEFT | DT_VCENTER | DT_SINGLELINE,
             ground, plain);
        pDC->SelectObject(kit->GetFont(nullptr, 2));
    }
    if (need(m_rects[R_HIGH])) {
        CRect plain = m_rects[R_HIGH];
        plain.left = std::max(plain.left, spreadRect.right);
        plain.bottom = all.bottom - 1;
        CRect high = m_rects[R_HIGH];
        high.left += 8;
        high.right -= 8;
        high.bottom += 2;
        // The label at the right edge, the value right before it: clear of the spread.
        const CString label = LoadLangText(310);
        pDC->SelectObject(kit->GetFont(nullptr, 2));
        const int labelWidth = pDC->GetTextExtent(label).cx;
        pDC->SetTextColor(kGreyText);
        CRect highLabel = m_rects[R_HIGH];
        highLabel.right -= 8;
        highLabel.bottom += 2;
        text(label, highLabel, DT_RIGHT | DT_VCENTER | DT_SINGLELINE, ground, plain);
        // The value ends 4 pixels before the measured label. With the field's right edge at 197
        // and a label 24 wide, that is 197 - 8 - 24 - 4 = 161.
        high.right = highLabel.right - labelWidth - 4;
        pDC->SelectObject(kit->GetFont(nullptr, 8));
        pDC->SetTextColor(DirectionColour(Compare(m_cur.dHigh, m_cur.dPreClose, d)));
        text(m_cur.nCode ? FormatPrice(m_cur.dHigh, d) : CString(u"---"), high, DT_RIGHT | DT_VCENTER | DT_SINGLELINE,
             ground, plain);
        pDC->SelectObject(kit->GetFont(nullptr, 2));
    }

    // The frame is drawn last so that the fills and texts above cannot cover it.
    DrawSolidFrame(pDC, m_bSelected ? COLORREF(0xF5A32B) : board.line, all);
    if (old) pDC->SelectObject(old);
}

// ---- trading state and lots --------------------------------------------------------------

void CTradeCell::UpdateTradeButtons(BOOL enable)
{
    // The argument counts only while the product trades; otherwise both buttons are disabled
    // whatever the caller asked for. A button being enabled checks the cursor again, since the
    // mouse may already rest on it.
    if (IsTradableNow()) {
        for (CVirtualSkinButton* b : {&m_btnBuy, &m_btnSell}) {
            b->SetEnabled(enable);
            if (enable)
                b->UpdateHoverFromCursor();
            else
                b->Invalidate(FALSE);
        }
    } else {
        for (CVirtualSkinButton* b : {&m_btnBuy, &m_btnSell}) {
            b->SetEnabled(FALSE);
            b->Invalidate(FALSE);
        }
    }
}

void CTradeCell::UpdateTradableState()
{
    m_bTradable = FALSE;
    // A missing product or symbol record leaves the flag FALSE, which also locks the lot box
    // below.
    if (auto product = ProductOf(m_cur.nCode); product && product->pSymbol)
        m_bTradable = product->pSymbol->Enable != 0 && product->pSymbol->uTradeState == 1;
    if (m_combo.GetSafeHwnd()) {
        m_combo.EnableWindow(m_bTradable);
        m_combo.SetEditSel(-1, -1);
    }
    InvalidateRect(m_rects[R_TITLE], TRUE);
}

int CTradeCell::GetTradeMode() const { return CTradeSettings::GetInstance()->GetTradeMode(); }

BOOL CTradeCell::ApplyTradeSettings()
{
    RecalcLayout();
    UpdateTradableState();
    const BOOL now = IsTradableNow();
    m_btnBuy.SetEnabled(now);
    m_btnSell.SetEnabled(now);
    // A box the person is typing a size into keeps its text and the
    // keyboard while the tiles are laid out again (a trade login that ends
    // after the person clicked into it): hidden, it gave the keys to the main
    // window, where they opened the keyboard wizard.
    if (m_combo.GetSafeHwnd() && GetFocus() == &m_combo && GetTradeMode() != 0) {
        InvalidateRect(m_rects[R_TITLE], TRUE);
        InvalidateRect(m_rects[R_LOTS_LABEL], TRUE);
        return TRUE;
    }
    // The lot box is hidden here and stays so until SetLotBoxAllowed sets bShow again and
    // repositions the controls.
    if (tagVirtualControl* c = FindControl(&m_combo)) c->bShow = 0;
    if (m_combo.GetSafeHwnd()) m_combo.ShowWindow(SW_HIDE);
    InvalidateRect(m_rects[R_TITLE], TRUE);
    InvalidateRect(m_rects[R_LOTS_LABEL], TRUE);
    if (m_combo.GetSafeHwnd()) {
        m_combo.SetEditSel(-1, -1);
        if (m_bVisible && GetTradeMode() != 0) SetLotText();
    }
    return TRUE;
}

void CTradeCell::SetLotBoxAllowed(bool allowed)
{
    if (tagVirtualControl* c = FindControl(&m_combo)) c->bShow = allowed ? 1 : 0;
    RepositionControls();
}

void CTradeCell::FillLotCombo()
{
    if (!m_combo.GetSafeHwnd()) return;
    m_combo.ResetContent();
    m_combo.m_bUpdating = 1;
    // The maximum stays 1.0 when no product record is found. SetLotText, called after the list is
    // filled, picks the size to show.
    double maximum = 1.0;
    if (auto product = ProductOf(m_cur.nCode); product && product->pSymbol) {
        maximum = product->pSymbol->MaxVolume;
        for (double v : product->pSymbol->PresetVolumes) {
            CString s;
            s.Format(u"%.2f", v);
            m_combo.AddString(s);
        }
    }
    m_combo.m_dMax = maximum;
    m_combo.m_bUpdating = 0;
    SetLotText();
    // atof reads the dashes of an untradable product as 0.
    m_dLots = std::atof(m_combo.GetWindowTextString().ToUtf8().c_str());
}

void CTradeCell::SetLotText()
{
    if (!m_combo.GetSafeHwnd()) return;
    CString text = u"---";
    auto product = ProductOf(m_cur.nCode);
    // The product's offered size is shown only while it trades; otherwise the dashes stay and
    // m_dLots becomes 0.
    if (product && IsTradableNow()) {
        text.Format(u"%.2f", CTradeSettings::GetInstance()->LotsToOffer(*product));
    }
    if (product && product->pSymbol) m_combo.m_dMax = product->pSymbol->MaxVolume;
    m_combo.m_bUpdating = 1;
    m_combo.SetWindowText(text);
    m_combo.m_bUpdating = 0;
    m_combo.m_strLastValid = text;
    m_dLots = text == u"---" ? 0.0 : std::atof(text.ToUtf8().c_str());
    m_combo.SetEditSel(-1, -1);
    m_combo.Invalidate(FALSE);
}

void CTradeCell::ShowRememberedLots()
{
    // Written back in the shown form, the text would lose the caret and
    // turn "0.3" into "0.30" under the person's next digit.
    if (m_combo.GetSafeHwnd() && GetFocus() == &m_combo) return;
    SetLotText();
}

std::optional<double> CTradeCell::ReadLotsForOrder(CString* reason) const
{
    auto product = ProductOf(m_cur.nCode);
    // These early returns leave reason untouched; only CheckLotsValue may fill it. TradeAction
    // therefore supplies a general text when reason comes back empty.
    if (!product || !product->pSymbol || !m_combo.GetSafeHwnd()) return std::nullopt;
    // The whole text must be a number: no sign, no letters, no trailing rest.
    const std::string text = m_combo.GetWindowTextString().Trim().ToUtf8();
    if (text.empty() || text.size() > 16) return std::nullopt;
    int dots = 0;
    // The order does not use m_dLots as typed, because atof accepts a valid beginning: "1.2x"
    // would read as 1.2, while this loop refuses it. A lone "." passes with one dot and becomes 0,
    // which is left to CheckLotsValue to judge.
    for (char c : text) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return std::nullopt;
    }
    if (dots > 1) return std::nullopt;
    const double lots = std::atof(text.c_str());
    tagOddProductParams params;
    LoadProductParams(*product->pSymbol, params);
    if (CheckLotsValue(lots, params, reason) != LOTS_OK) return std::nullopt;
    return lots;
}

void CTradeCell::OnTradeComboboxValueChanged(UINT nCtrlId)
{
    // The size in the box is this tile's own until an order with it is
    // accepted; only then does the product remember it.
    if (nCtrlId != IDC_VIRTUAL_CONTROL || !m_combo.GetSafeHwnd()) return;
    m_dLots = std::atof(m_combo.GetWindowTextString().ToUtf8().c_str());
}

// ---- input -------------------------------------------------------------------------------

void CTradeCell::OnSkinBtnClick(UINT nId)
{
    // The store is asked again at the moment of the click, as trading may have stopped since the
    // buttons were last updated. Side 0 is buy and 1 is sell.
    if (!IsTradableNow()) return;
    if (nId == BTN_BUY || nId == BTN_SELL) TradeAction(TRADE_CLICK, nId == BTN_BUY ? 0 : 1);
}

void CTradeCell::OnSkinBtnDblClick(UINT nId)
{
    if (!IsTradableNow()) return;
    if (nId == BTN_BUY || nId == BTN_SELL) TradeAction(TRADE_DBLCLICK, nId == BTN_BUY ? 0 : 1);
}

CPoint CTradeCell::CursorPoint() const
{
    // Takes the cursor's position at the time of the call, not that of the message, and converts
    // it from screen to host and then to tile coordinates.
    POINT cur{};
    ::GetCursorPos(&cur);
    CPoint pt(cur.x, cur.y);
    if (m_pHostWnd && m_pHostWnd->GetSafeHwnd()) m_pHostWnd->ScreenToClient(&pt);
    return HostToWnd(pt);
}

void CTradeCell::TradeAction(ETradeKind kind, int side)
{
    // The spread field can reach into the boxes, so a click on it must not trade.
    if (m_rects[R_SPREAD].PtInRect(CursorPoint())) return;
    const DWORD code = m_cur.nCode;
    if (!code) return;
    switch (GetTradeMode()) {
    case 0:
        GetTradeStartParam();
        // The second click of a double click finds the ticket open: it
        // comes to the front instead of being opened again.
        if (kind == TRADE_DBLCLICK && OrderTicketIsVisible()) {
            OrderTicketBringToTop();
            return;
        }
        OpenOrderDialogForSymbol(code, side, 0);
        return;
    case 1:
    case 2: {
        // Mode 1 acts on a single click and mode 2 on a double click; the other pairing returns
        // here. Without this, a double click in mode 1 would send an additional order after the
        // one its first click sent.
        if ((GetTradeMode() == 1) != (kind == TRADE_CLICK)) return;
        GetTradeStartParam();
        CString reason;
        const std::optional<double> lots = ReadLotsForOrder(&reason);
        if (!lots) {
            // Refused lots send no order; the reason is posted through the trading dialog when it
            // has a window, and otherwise the refusal stays silent.
            if (CGoldTraderDlg* c = GetGoldTraderDlg(); c && c->GetSafeHwnd()) {
                if (reason.IsEmpty()) reason = CTextRes::GetInstance()->LoadStringW(46175);
                c->PostErrorText(reason);
            }
            return;
        }
        m_dLots = *lots;
        PlaceFlashOrderForSymbol(code, side, 0, *lots);
        return;
    }
    default: return;
    }
}

bool CTradeCell::InPriceArea(CPoint pt) const
{
    return (m_rects[R_SELL_AREA].PtInRect(pt) || m_rects[R_BUY_AREA].PtInRect(pt)) && !m_rects[R_SPREAD].PtInRect(pt);
}

void CTradeCell::HideTip()
{
    if (!m_bTipShown) return;
    m_bTipShown = FALSE;
    if (auto* host = dynamic_cast<CTradeVirtualWnd*>(m_pHostWnd)) host->ShowTipAt(FALSE, CString(), CRect());
}

void CTradeCell::OnMouseMove(CPoint pt)
{
    auto* host = dynamic_cast<CTradeVirtualWnd*>(m_pHostWnd);
    if (InPriceArea(pt) && host) {
        if (!m_bTradable) {
            HideTip();
        } else if (GetTradeMode() == 1 || GetTradeMode() == 2) {
            // The whole text: a cut to four characters suits only the
            // Chinese wordings.
            const CString text = CTextRes::GetInstance()->LoadStringW(GetTradeMode() == 1 ? 46129 : 46132);
            const CPoint c = LocalToHost(pt.x, pt.y);
            // Allows 7 pixels a character plus 12, but at least 60: ten characters give 82, six
            // would give 54 and get 60. The tip lies 20 pixels below the cursor.
            const int width = std::max(60, text.GetLength() * 7 + 12);
            host->ShowTipAt(TRUE, text, CRect(c.x, c.y + 20, c.x + width, c.y + 40));
            m_bTipShown = TRUE;
        }
    } else {
        HideTip();
    }
    // The base call comes after the tip handling on each path, so the base class still sees each
    // mouse move.
    CVirtualWndBase::OnMouseMove(pt);
}

void CTradeCell::OnLButtonDown(CPoint pt)
{
    // The buttons are brought up to date before the base class handles the press, so a product
    // that has started or stopped trading is treated by its present state.
    UpdateTradeButtons(TRUE);
    CVirtualWndBase::OnLButtonDown(pt);
}

BOOL CTradeCell::OnSelect()
{
    m_bSelected = TRUE;
    Invalidate(TRUE);
    return TRUE;
}

BOOL CTradeCell::OnUnselect()
{
    m_bSelected = FALSE;
    Invalidate(TRUE);
    return TRUE;
}

BOOL CTradeCell::IsOnButtonRegion(int x, int y)
{
    for (CVirtualSkinButton* b : {&m_btnBuy, &m_btnSell}) {
        // The click regions are relative to the button: tile point (10, 50) on the sell button at
        // (3, 44) is tested as (7, 6).
        const CPoint local(x - b->m_rect.left, y - b->m_rect.top);
        if (b->m_bHasRegion && b->m_rgnClick.PtInRegion(local.x, local.y)) return TRUE;
    }
    return FALSE;
}

BOOL CTradeCell::OnSetCursor(CWnd* host, UINT, UINT)
{
    // The hand appears only where a click or double click can send an order directly: modes 1 and
    // 2, a tradable product, and the boxes without the spread field.
    if (!host || !m_bTradable || (GetTradeMode() != 1 && GetTradeMode() != 2)) return FALSE;
    if (!InPriceArea(CursorPoint())) return FALSE;
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    return TRUE;
}

// ---- registration --------------------------------------------------------------------------

void RegisterTradeTiles()
{
    // The factory makes a new unbound tile on each call and passes its ownership to the caller,
    // who still has to call Create on it.
    SetBoardTileFactory([]() -> std::unique_ptr<IBoardTile> { return std::make_unique<CTradeCell>(); });
}
