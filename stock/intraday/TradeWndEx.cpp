/*
 * Draws and runs a quick-trade panel for one product: quote, sell and buy buttons, trade mode,
 * lots entry with presets, and a small grid of figures. SetSymbol loads the quote, the trade
 * record and the lot settings; later quotes come in through OnQuoteChanged, which refreshes
 * m_quote and the two price buttons. The trade mode is kept in CTradeSettings: a click changes it
 * there, and the listener set up in OnCreate brings it back to the texts and enables. In mode 0 a
 * click on a price opens the ticket, in mode 1 it places an order, and in mode 2 a double-click
 * does.
 */
#include "intraday/TradeWndEx.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "kline/KLinePaintUtil.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/ProfitCalc.h"
#include "marketdata/State.h"
#include "orders/DlgTradeMZSM.h"
#include "orders/OrderRules.h"
#include "orders/TradeEntry.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeSettings.h"
#include "widgets/VirtualScreen.h"
#include "win/ControlMessages.h"
#include "win/GdiplusImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// One set of replacement actions shared by the panels. Where a member is empty, the real ticket or
// order call runs.
tagQuickTradeActions& QuickTestActions()
{
    static tagQuickTradeActions s_actions;
    return s_actions;
}

void InitQuickFont(CFont& font, int height, bool bold)
{
    LOGFONTW lf{};
    // A negative height asks Windows for the character height rather than the cell height, so 25
    // gives larger letters than a positive 25 would.
    lf.lfHeight = -height;
    lf.lfWeight = bold ? 700 : 400;
    lf.lfCharSet = 136;
    lf.lfQuality = 2;
    lf.lfPitchAndFamily = 0x20;
    const char16_t face[] = u"宋体";
    // The size of the array counts its terminator, so the copied name ends properly.
    std::memcpy(lf.lfFaceName, face, sizeof face);
    font.CreateFontIndirect(&lf);
}

// The lookup goes by the text form of the code. The result can be null, and so can its pSymbol, so
// the callers test both before reading the record.
std::shared_ptr<tagTradeProduct> QuickProductOf(DWORD code)
{
    return CTradeData::GetInstance()->FindProductByName(CodeIntToString(code));
}

// Zero counts as set here. Where a zero must not be compared with or divided by, the caller tests
// for it separately.
bool QuickIsSet(float v) { return !IsEmptyValue(v) && !std::isnan(v); }

// Scheme roles of the panel.
constexpr int kRoleBackground = 84;
// The band of the trade mode and lots stands on the ground of the grids'
// headers, with their text: it then reads as a strip of the panel in either
// skin (a text colour as its ground made it light in the black skin and dark
// in the white one, with the lots label barely readable there).
constexpr int kRoleBand = 95;
constexpr int kRoleBandText = 96;
constexpr int kRoleFrame = 166;
constexpr int kRoleTitle = 85;
constexpr int kRoleLabel = 86;
constexpr int kRoleText = 89;
// The trade-mode button's picture is blue in both skins: its text is white.
constexpr COLORREF kModeText = RGB(255, 255, 255);

} // namespace

void SetQuickTradeActionsForTest(tagQuickTradeActions actions) { QuickTestActions() = std::move(actions); }

// Accepts digits and at most one point; a sign, a blank or a comma fails, and lots is then 0. With
// 2 decimals "1.25" is read as 1 + 2 * 0.1 + 5 * 0.01, while "1.255" fails at its third decimal.
// "5." and ".5" pass, but a lone "." has no digit and fails.
bool ParseLotsText(const CString& text, int decimals, double& lots)
{
    lots = 0;
    const int n = text.GetLength();
    if (n == 0 || n > 16) return false;
    int point = -1, digits = 0;
    double whole = 0, frac = 0, scale = 1;
    for (int i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (c == u'.') {
            if (point >= 0) return false;
            point = i;
            continue;
        }
        if (c < u'0' || c > u'9') return false;
        ++digits;
        if (point < 0) {
            whole = whole * 10 + (c - u'0');
        } else {
            if (i - point > decimals) return false;
            scale /= 10;
            frac += (c - u'0') * scale;
        }
    }
    if (digits == 0) return false;
    lots = whole + frac;
    return true;
}

// Drops the decimals of whole lots only: 1 becomes "1.00" and then "1", while 0.5 stays "0.50".
CString FormatPresetLots(double lots)
{
    CString s;
    s.Format(u"%.2f", lots);
    if (s.GetLength() >= 3 && s.Right(2) == u"00") s = s.Left(s.GetLength() - 3);
    return s;
}

CTradeWndEx::CTradeWndEx()
{
    InitQuickFont(m_fontName, 25, true);
    InitQuickFont(m_fontLast, 22, true);
    InitQuickFont(m_fontPrice, 16, false);
    InitQuickFont(m_fontEntry, 13, false);
    InitQuickFont(m_fontSmall, 12, false);
    InitQuickFont(m_fontBold, 12, true);
    LoadBitmapResource(m_spinUp, 690);
    LoadBitmapResource(m_spinDown, 689);
    // The order matters, as OnDraw computes an index into these pictures from theme, colour mode
    // and direction.
    const UINT arrows[8] = {5644, 5646, 588, 587, 709, 710, 707, 708};
    for (int i = 0; i < 8; ++i) LoadPngResource(arrows[i], &m_arrowImages[i]);
    m_sell.m_nId = ID_QUICK_SELL;
    m_buy.m_nId = ID_QUICK_BUY;
    m_mode.m_nId = ID_QUICK_MODE;
    // The ids run on from ID_QUICK_LOT_FIRST, so the click handler gets a button's index by
    // subtraction.
    for (int i = 0; i < 8; ++i) m_lotButtons[i].m_nId = ID_QUICK_LOT_FIRST + UINT(i);
}

CTradeWndEx::~CTradeWndEx()
{
    // The panel owns these images through raw pointers. Deleting a null entry does nothing, so a
    // picture that was not loaded needs no test.
    for (Gdiplus::Image*& img : m_arrowImages) {
        delete img;
        img = nullptr;
    }
    if (m_lotsEdit.GetSafeHwnd()) m_lotsEdit.DestroyWindow();
}

void CTradeWndEx::Repaint()
{
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

void CTradeWndEx::OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight)
{
    m_pScreen = pScreen;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    if (!m_pScreen) return;
    const COLORREF text = CColorManager::GetInstance()->GetColor(kRoleText);
    m_pScreen->AddWnd(&m_sep1, this, TRUE, CRect());
    m_pScreen->AddWnd(&m_sep2, this, TRUE, CRect());
    for (CPriceButtonEx* b : {&m_sell, &m_buy}) {
        // The button reports its clicks to this panel and points at a font that is a member of it,
        // so that font must live as long as the button uses it.
        b->m_pHandler = this;
        b->m_pOwnerFont = &m_fontPrice;
        b->m_bPriceMode = TRUE;
        m_pScreen->AddWnd(b, this, FALSE, CRect());
    }
    m_sell.m_bLabelRight = FALSE;
    m_buy.m_bLabelRight = TRUE;
    m_mode.m_pHandler = this;
    m_mode.m_pOwnerFont = &m_fontSmall;
    m_mode.SetImageResource(585, 2);
    m_pScreen->AddWnd(&m_mode, this, FALSE, CRect());
    // Starting texts only: LoadLotSettings clears them and puts in the presets from the product's
    // trade record.
    const char16_t* presets[8] = {u"0.05", u"0.1", u"0.5", u"1", u"2", u"5", u"10", u"20"};
    for (int i = 0; i < 8; ++i) {
        CPriceButtonEx& b = m_lotButtons[i];
        b.m_pHandler = this;
        b.m_pOwnerFont = &m_fontSmall;
        b.m_strText = presets[i];
        b.m_crText = text;
        m_pScreen->AddWnd(&b, this, FALSE, CRect());
    }
    ReloadLotButtonImages();
    // The entry has to exist before the two calls at the end of this method, which enable and
    // place it. If it cannot be created, those steps are skipped and EnteredLots gives 0.
    if (m_lotsEdit.Create(ES_CENTER, CRect(0, 0, 10, 10), m_pScreen, ID_QUICK_LOTS)) {
        m_lotsEdit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_fontEntry.GetSafeHandle()), TRUE);
        m_lotsEdit.SetWindowText(u"0.05");
        m_pScreen->AddWndControl(this, &m_lotsEdit, ID_QUICK_LOTS, TRUE, u"0.05", CRect());
    }
    // The callback captures this panel, and what Listen returns is kept in a member. Changes of
    // other settings are ignored.
    m_tradeSettingsNotice = CTradeSettings::GetInstance()->Listen([this](const tagTradeSettingChange& change) {
        if (change.kind == TS_TRADE_MODE) UpdateTradeModeTexts();
    });
    // Shows the mode in force now; the listener above takes care of later changes.
    UpdateTradeModeTexts();
    RecalcLayout();
}

void CTradeWndEx::OnSize(int nWidth, int nHeight)
{
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    RecalcLayout();
}

void CTradeWndEx::RecalcLayout()
{
    if (!m_pScreen) return;
    const int cx = m_nWidth, cy = m_nHeight;
    m_pScreen->MoveWnd(&m_sep1, CRect(0, 165, cx, 166));
    m_pScreen->MoveWnd(&m_sep2, CRect(0, cy - 1, cx, cy));
    // For a width of 300 the last price spans 10 to 122, the arrow 124 to 137, the change 150 to
    // 210 and the rate 215 to 265.
    m_rcLast = CRect(10, 40, 10 + (cx - 25) / 2 - 25, 65);
    m_rcArrow = CRect(m_rcLast.right + 2, 42, m_rcLast.right + 15, 62);
    m_rcChange = CRect(cx / 2, 40, cx / 2 + 60, 65);
    m_rcRate = CRect(m_rcChange.right + 5, 40, m_rcChange.right + 55, 65);
    // A width of 300 gives 142 for each button: sell from 5 to 147, buy from 153 to 295. Buy is
    // measured from the right edge, so an odd pixel ends up in the gap between them.
    const int half = (cx - 15) / 2;
    m_pScreen->MoveWnd(&m_sell, CRect(5, 70, 5 + half, 108));
    m_pScreen->MoveWnd(&m_buy, CRect(cx - half - 5, 70, cx - 5, 108));
    const CRect mode(6, 117, 72, 137);
    m_pScreen->MoveWnd(&m_mode, mode);
    for (CPriceButtonEx* b : {&m_sell, &m_buy, &m_mode}) m_pScreen->ShowWnd(b, TRUE);
    m_rcLotsLabel = CRect(mode.right + 5, 117, mode.right + 35, 137);
    m_rcLots = CRect(m_rcLotsLabel.right + 3, 120, m_rcLotsLabel.right + 53, 136);
    m_rcSpinUp = CRect(m_rcLots.right, 120, m_rcLots.right + 12, 120 + m_rcLots.Height() / 2);
    // The lower arrow starts where the upper one ends, so an odd entry height leaves no gap
    // between them.
    m_rcSpinDown = CRect(m_rcLots.right, m_rcSpinUp.bottom, m_rcLots.right + 12, m_rcLots.bottom);
    int x = 5;
    // Eight equal slots with 3 pixels of space in each: a width of 300 gives buttons of 33 pixels
    // at a step of 36, the last one from 257 to 290.
    const int w = (cx - 10) / 8 - 3;
    for (int i = 0; i < 8; ++i) {
        m_pScreen->MoveWnd(&m_lotButtons[i], CRect(x, 145, x + w, 159));
        // Buttons beyond the product's number of presets stay hidden after a resize too.
        m_pScreen->ShowWnd(&m_lotButtons[i], i < m_nLotCount);
        x += w + 3;
    }
    // Two columns by three rows at 168, 188 and 208. Even indexes are the left column and odd ones
    // the right, and OnDraw lists its labels and values in this order.
    for (int r = 0; r < 3; ++r) {
        const int y = 168 + 20 * r;
        m_rcGridLabel[2 * r] = CRect(5, y, 55, y + 20);
        m_rcGridLabel[2 * r + 1] = CRect(150, y, 200, y + 20);
        m_rcGridValue[2 * r] = CRect(60, y, 150, y + 20);
        m_rcGridValue[2 * r + 1] = CRect(200, y, 290, y + 20);
    }
    m_rcExpiryLabel = CRect(5, 228, 55, 248);
    m_rcExpiryValue = CRect(60, 228, cx - 10, 248);
    if (m_lotsEdit.GetSafeHwnd()) m_pScreen->MoveWndControl(this, &m_lotsEdit, m_rcLots);
}

// ---- data ----------------------------------------------------------------------

void CTradeWndEx::Activate()
{
    // Set even when there is no product yet, because LoadQuote reads no quote until this flag is
    // on.
    m_bActive = TRUE;
    if (!m_bHasCode) return;
    LoadQuote();
    UpdatePriceButtons();
    Repaint();
}

void CTradeWndEx::SetSymbol(DWORD nCodeId)
{
    // Runs while the old code is still in place. For the first product there is no code, so it
    // only sets the flag that LoadQuote needs.
    Activate();
    m_nCode = nCodeId;
    m_bHasCode = TRUE;
    m_nDigits = DetailProductDigits(nCodeId);
    // The previous product's prices never colour the new product's buttons.
    m_quote.nFilled = 0;
    m_fPrevBuy = m_fPrevSell = 0;
    UpdateTradeModeTexts();
    // The filled mark was cleared above, so LoadQuote takes over no earlier price and the first
    // quote of the product counts as no move.
    LoadQuote();
    LoadTradeSymbolInfo();
    LoadLotSettings();
    UpdatePriceButtons();
    ApplyTradeModeEnables();
    // Comes after the lot settings, since the number of visible preset buttons may have changed
    // with them.
    RecalcLayout();
    Repaint();
}

void CTradeWndEx::OnQuoteChanged(int nId)
{
    // An id of -1 concerns this panel whatever its product is; any other id must match its code.
    if (!m_bHasCode || (nId != -1 && DWORD(nId) != m_nCode)) return;
    LoadQuote();
    UpdatePriceButtons();
    Repaint();
}

bool CTradeWndEx::LoadQuote()
{
    if (m_bActive) {
        // The prices on show become the previous ones before the new quote overwrites them. After
        // a failed read nothing is on show, so the previous prices stay, and the next quote is
        // compared with the last one seen before the gap.
        if (m_quote.nFilled) {
            m_fPrevBuy = m_quote.F(10);
            m_fPrevSell = m_quote.F(11);
        }
        if (CData::GetInstance()->m_marketData.GetOneMarket(m_nCode, m_quote, nullptr, false)) {
            m_quote.nFilled = 1;
            return true;
        }
    }
    m_quote.nFilled = 0;
    return false;
}

int CTradeWndEx::GetMoveColor(double newValue, double oldValue) const
{
    return DetailMoveOf(m_nCode, newValue, oldValue);
}

void CTradeWndEx::UpdatePriceButtons()
{
    const bool theme1 = CUserUsageHabit::GetInstance()->GetTheme() == 1;
    const bool swapped = CUserUsageHabit::GetInstance()->GetUpDownColorMode() != 0;
    auto apply = [&](CPriceButtonEx& b, UINT label, float price, float prev) {
        // Without a quote only the text is cleared; the button keeps its picture.
        if (!m_quote.nFilled) {
            b.m_strText.Empty();
            b.Repaint();
            return;
        }
        CString p;
        FormatFloatPrice(p, m_nDigits, price, false);
        b.m_strText.Format(u"%s%s", LoadLangText(label), p);
        b.m_crText = CColorManager::GetInstance()->GetColor(kRoleText);
        // A previous price of 0 means there is none yet. When a reload brings the same price the
        // move is 0 as well, and the picture of the last move stays.
        const int move = QuickIsSet(prev) && prev != 0 ? GetMoveColor(price, prev) : 0;
        if (move != 0) {
            // The swapped colour mode exchanges the two pictures: a rise in normal mode and a fall
            // in swapped mode both give true, and so share one picture.
            const bool rose = (move == 1) != swapped;
            const UINT id = rose ? (theme1 ? 683 : 703) : (theme1 ? 682 : 702);
            b.m_bitmap.DeleteObject();
            LoadBitmapResource(b.m_bitmap, id);
        }
        b.Repaint();
    };
    apply(m_sell, 23561, m_quote.F(11), m_fPrevSell);
    apply(m_buy, 23558, m_quote.F(10), m_fPrevBuy);
}

void CTradeWndEx::LoadTradeSymbolInfo()
{
    tagDictItem item;
    // The dictionary has to know the product before its trade record is looked up. Without either,
    // the two swap texts are blank.
    auto product = CData::GetInstance()->m_dict.GetItem(m_nCode, item) ? QuickProductOf(m_nCode) : nullptr;
    if (!product || !product->pSymbol) {
        m_strSwapBuy.Empty();
        m_strSwapSell.Empty();
        return;
    }
    const RAVN5_DATA_SYMBOL& s = *product->pSymbol;
    m_strSwapBuy.Format(u"%.2f%%", s.BuyRate);
    m_strSwapSell.Format(u"%.2f%%", s.SellRate);
    // A step of zero or less would leave the spin arrows without effect, so 0.01 is used, the
    // smallest amount two decimals can show.
    m_dLotStep = s.VolumeStep > 0 ? s.VolumeStep : 0.01;
    m_dLotMin = s.MinVolume;
}

void CTradeWndEx::UpdateExpiryText(BOOL bShow)
{
    // OnDraw reads this flag and leaves out both the label and the value of the expiry row while
    // it is off.
    m_bShowExpiry = bShow;
    auto product = QuickProductOf(m_nCode);
    if (!product || !product->pSymbol) {
        m_strExpiry.Empty();
    } else if (product->pSymbol->starttime != 0 && product->pSymbol->endtime != 0) {
        FormatTimeInZone(product->pSymbol->endtime, m_strExpiry);
    }
    Repaint();
}

void CTradeWndEx::LoadLotSettings()
{
    auto product = QuickProductOf(m_nCode);
    if (!product || !product->pSymbol) return;
    const RAVN5_DATA_SYMBOL& s = *product->pSymbol;
    int band = 0, pips = 0;
    double hands = 0;
    // The stored order settings are looked up by the last part of the symbol's name, not by the
    // full path.
    const CString shortName = GetTextAfterLastSlash(s.Name);
    CConfig::GetInstance()->ReadOrderInfoIni(shortName, band, hands, pips);
    const int own = s.uRange_ ? s.uRange_ : 1;
    m_nRangeMax = own;
    // A stored band of 0 means none was chosen, and the product's own range applies. Otherwise the
    // smaller one wins: with a range of 30, a band of 50 gives 30 and a band of 20 stays 20. As an
    // unsigned number a negative band becomes huge, so the product's range wins there too.
    m_nRangeEntry = band == 0 ? own : int(std::min<unsigned>(unsigned(band), unsigned(s.uRange_)));
    // The entry holds no more than the product allows (typed or stepped).
    m_lotsEdit.SetBounds(s.MaxVolume, 2);
    // The lots the tiles and the ticket offer for the product, so that it
    // shows one size wherever it is traded.
    const double offered = CTradeSettings::GetInstance()->LotsToOffer(*product);
    // With a minimum of 0.1 and a maximum of 50, an offer of 0.05 becomes 0.1 and one of 80
    // becomes 50. A maximum of 0 counts as no upper limit.
    const double lots =
        s.MaxVolume > 0 ? std::min(std::max(offered, s.MinVolume), s.MaxVolume) : std::max(offered, s.MinVolume);
    CString text;
    text.Format(u"%.2f", lots);
    SetLotsText(text);
    m_nLotCount = 0;
    for (CPriceButtonEx& b : m_lotButtons) {
        b.m_strText.Empty();
        b.m_crText = CColorManager::GetInstance()->GetColor(kRoleText);
    }
    for (double v : s.PresetVolumes) {
        // There are eight buttons, so further presets of the product are dropped.
        if (m_nLotCount >= 8) break;
        m_dLots[m_nLotCount] = v;
        m_lotButtons[m_nLotCount].m_strText = FormatPresetLots(v);
        ++m_nLotCount;
    }
    if (m_pScreen)
        for (int i = 0; i < 8; ++i) m_pScreen->ShowWnd(&m_lotButtons[i], i < m_nLotCount);
}

void CTradeWndEx::CapRangeToSymbol(DWORD nSymbolId)
{
    auto product = QuickProductOf(m_nCode);
    // The notice may concern another product: it counts only when its id is that of this panel's
    // trade record.
    if (!product || !product->pSymbol || product->pSymbol->id != nSymbolId) return;
    // Lowers the range but never raises it: an entry of 30 drops to 20 under a new limit of 20 and
    // stays 30 under one of 50.
    if (m_nRangeEntry > int(product->pSymbol->uRange_)) m_nRangeEntry = product->pSymbol->uRange_;
}

// ---- trade modes ------------------------------------------------------------------

void CTradeWndEx::SetModeTexts(int nMode)
{
    const UINT text = nMode == 1 ? 64006 : nMode == 2 ? 64003 : 64000;
    m_mode.m_strText = LoadLangText(text);
    m_mode.m_crText = kModeText;
    // In mode 0 the price buttons carry no tip; in the other two their tip is the name of the
    // mode.
    const CString tip = nMode == 0 ? CString() : m_mode.m_strText;
    m_sell.m_strTip = m_buy.m_strTip = tip;
    m_mode.Repaint();
}

void CTradeWndEx::UpdateTradeModeTexts()
{
    SetModeTexts(CTradeSettings::GetInstance()->GetTradeMode());
    ApplyTradeModeEnables();
    Repaint();
}

// Sets the mode button's text and colour again but leaves the price buttons' tips and the enabled
// states alone, which is enough after a change of skin.
void CTradeWndEx::RefreshModeButtonText()
{
    const int mode = CTradeSettings::GetInstance()->GetTradeMode();
    m_mode.m_strText = LoadLangText(mode == 1 ? 64006 : mode == 2 ? 64003 : 64000);
    m_mode.m_crText = kModeText;
    m_mode.Repaint();
}

void CTradeWndEx::ApplyTradeModeEnables()
{
    // In mode 0 a click opens the ticket without passing on the lots entered here, so the entry
    // and the preset buttons are switched off.
    const bool on = CTradeSettings::GetInstance()->GetTradeMode() != 0;
    m_bLotsEnabled = on;
    if (m_lotsEdit.GetSafeHwnd()) m_lotsEdit.EnableWindow(on ? TRUE : FALSE);
    for (CPriceButtonEx& b : m_lotButtons) {
        b.m_bEnabled = on ? TRUE : FALSE;
        b.Repaint();
    }
    Repaint();
}

void CTradeWndEx::CycleTradeMode()
{
    // The settings' notice shows the new mode here and in every other window.
    CTradeSettings* ts = CTradeSettings::GetInstance();
    const int mode = ts->GetTradeMode();
    // The modes go round as 0, 2, 1 and back to 0. The click handler deals with mode 1 itself, so
    // from there this method is reached in modes 0 and 2 only.
    ts->SetTradeMode(mode == 0 ? 2 : mode == 2 ? 1 : 0);
}

// ---- clicks --------------------------------------------------------------------------

void CTradeWndEx::PlaceFlash(int nDirection, int nRange)
{
    // The lots are read when the order is placed, so a typed size counts without any confirming
    // key.
    const double lots = EnteredLots();
    if (QuickTestActions().placeFlash)
        QuickTestActions().placeFlash(m_nCode, nDirection, nRange, lots);
    else
        PlaceFlashOrderForSymbol(m_nCode, nDirection, nRange, lots);
}

void CTradeWndEx::OnPriceButtonClick(UINT nId)
{
    if (nId == ID_QUICK_MODE) {
        // A guest cannot change the trade mode.
        if (CState::s_bGuestLogin.load()) return;
        const int mode = CTradeSettings::GetInstance()->GetTradeMode();
        // Going back from mode 1 to the ticket asks for no disclaimer; that is kept for the steps
        // towards quicker orders.
        if (mode == 1) {
            CTradeSettings::GetInstance()->SetTradeMode(0);
            return;
        }
        // Leaving the ticket or double-click orders passes the trade
        // disclaimer, unless the person told it not to ask again this run.
        if (AgreeToTradeDisclaimer(false)) CycleTradeMode();
        return;
    }
    if (nId >= ID_QUICK_LOT_FIRST && nId < ID_QUICK_LOT_FIRST + 8) {
        CPriceButtonEx& b = m_lotButtons[nId - ID_QUICK_LOT_FIRST];
        // A hidden or unused button has an empty text and sets nothing.
        if (!b.m_bEnabled || b.m_strText.IsEmpty()) return;
        double v = 0;
        if (!ParseLotsText(b.m_strText, 2, v)) return;
        CString text;
        // The entry takes the two-decimal form, so a preset shown as "1" arrives there as "1.00".
        text.Format(u"%.2f", v);
        SetLotsText(text);
        return;
    }
    if (nId != ID_QUICK_SELL && nId != ID_QUICK_BUY) return;
    // Direction 1 is sell and 0 is buy, for the ticket and for direct orders alike.
    const int direction = nId == ID_QUICK_SELL ? 1 : 0;
    // Mode 2 is left to the default branch on purpose: a double-click begins with a single press,
    // which must not place an order of its own.
    switch (CTradeSettings::GetInstance()->GetTradeMode()) {
    case 0:
        if (QuickTestActions().openTicket)
            QuickTestActions().openTicket(m_nCode, direction);
        else
            OpenOrderDialogForSymbol(m_nCode, direction, 0);
        break;
    case 1: {
        auto product = QuickProductOf(m_nCode);
        if (!product || !product->pSymbol) return; // no trade record: no order
        tagOddProductParams p;
        LoadProductParams(*product->pSymbol, p);
        // The range comes from the product's parameters and the account's status, not from
        // m_nRangeEntry, which serves the double-click orders.
        PlaceFlash(direction, MarketOrderRange(p, CTradeData::GetInstance()->GetCurrentAccount().Status));
        break;
    }
    default: break;
    }
}

void CTradeWndEx::OnPriceButtonDblClick(UINT nId)
{
    if (nId != ID_QUICK_SELL && nId != ID_QUICK_BUY) return;
    // In the other modes the single click has already done its work, so a double-click adds
    // nothing to it.
    if (CTradeSettings::GetInstance()->GetTradeMode() != 2) return;
    // Only the low 16 bits of the range are passed on; a range of 30 stays 30.
    PlaceFlash(nId == ID_QUICK_SELL ? 1 : 0, m_nRangeEntry & 0xFFFF);
}

CString CTradeWndEx::GetLotsText() const
{
    CString text;
    if (m_lotsEdit.GetSafeHwnd()) m_lotsEdit.GetWindowText(text);
    return text;
}

void CTradeWndEx::SetLotsText(const CString& text)
{
    if (m_lotsEdit.GetSafeHwnd()) m_lotsEdit.SetWindowText(text.GetString());
}

double CTradeWndEx::EnteredLots() const
{
    CString text = GetLotsText();
    // ParseLotsText refuses blanks, so " 0.5 " has to be trimmed before it reads as 0.5. Text that
    // still cannot be read gives 0.
    text.Trim();
    double lots = 0;
    return ParseLotsText(text, 2, lots) ? lots : 0;
}

void CTradeWndEx::StepLotsDown()
{
    if (!m_bLotsEnabled) return;
    const double value = EnteredLots();
    // Already at the minimum, give or take the error of binary fractions.
    if (std::fabs(value - m_dLotMin) < 0.001) return;
    // A full step would end below the minimum, so the entry goes to the minimum instead: with a
    // step of 0.1 and a minimum of 0.05, 0.1 becomes 0.05. An empty entry counts as 0 and is
    // raised to the minimum. The 0.0001 keeps a step that lands exactly on the minimum, such as
    // 0.15 to 0.05, an ordinary one.
    if (m_dLotMin > value - m_dLotStep + 0.0001) {
        CString text;
        text.Format(u"%.2f", m_dLotMin);
        SetLotsText(text);
        return;
    }
    m_lotsEdit.MinusValue(m_dLotStep, 2);
}

void CTradeWndEx::OnLButtonDown(CPoint pt)
{
    // The enabled state is tested here for the upper arrow only; StepLotsDown tests it for the
    // lower one.
    if (m_rcSpinUp.PtInRect(pt) && m_bLotsEnabled) {
        m_lotsEdit.AddValue(m_dLotStep, 2);
        return;
    }
    if (m_rcSpinDown.PtInRect(pt)) StepLotsDown();
}

// A second press on a spin arrow soon after the first arrives as a double
// click: it steps again, as a person clicking an arrow twice means two steps.
void CTradeWndEx::OnLButtonDblClk(CPoint pt)
{
    if (m_rcSpinUp.PtInRect(pt) || m_rcSpinDown.PtInRect(pt)) OnLButtonDown(pt);
}

// ---- looks ------------------------------------------------------------------------------

void CTradeWndEx::ReloadLotButtonImages()
{
    // The skin in force, however it was chosen (the display settings' theme
    // or the Tools menu's colour scheme, which leaves the theme as it was).
    const UINT id = CConfig::GetInstance()->IsWhiteSkin() ? 586 : 637;
    for (CPriceButtonEx& b : m_lotButtons) b.SetImageResource(id, 3);
}

void CTradeWndEx::ApplySkin()
{
    ReloadLotButtonImages();
    // The lot buttons' text follows their pictures, dark on the white skin's
    // light buttons, light on the black skin's dark ones.
    for (CPriceButtonEx& b : m_lotButtons) b.m_crText = CColorManager::GetInstance()->GetColor(kRoleText);
    RefreshModeButtonText();
    Repaint();
}

void CTradeWndEx::OnDraw(int nLayer, CDC* pDC)
{
    // The panel paints on layer 0 only; calls for other layers add nothing.
    if (nLayer != 0 || !pDC) return;
    klinepaint::CDcScope scope(pDC);
    const CColorManager* cm = CColorManager::GetInstance();
    const int cx = m_nWidth;
    CPen frame(PS_SOLID, 1, cm->GetColor(kRoleFrame));
    scope.Pen(&frame);
    pDC->FillSolidRect(0, 0, cx, m_nHeight, cm->GetColor(kRoleBackground));
    // The band runs from 4 pixels below the price buttons to 6 below the preset buttons, 112 to
    // 165, and so ends where the first separator begins.
    const int bandTop = 108 + 4, bandBottom = 159 + 6;
    pDC->FillSolidRect(0, bandTop, cx, bandBottom - bandTop, cm->GetColor(kRoleBand));
    pDC->MoveTo(0, bandTop);
    pDC->LineTo(cx, bandTop);
    const UINT one = DT_SINGLELINE | DT_VCENTER;

    if (m_bHasCode) {
        tagDictItem item;
        CString name;
        if (CData::GetInstance()->m_dict.GetItem(m_nCode, item)) {
            const int lang = CLangPublic::GetInstance()->m_nLangType;
            name = lang == 1 ? item.strNameBig5 : lang == 2 ? item.strNameEn : item.strNameGB;
            // A product without a name in the user's language is shown under its general name.
            if (name.IsEmpty()) name = item.strName;
        }
        scope.Font(&m_fontName);
        pDC->SetTextColor(cm->GetColor(kRoleTitle));
        CRect rc(0, 0, cx, 40);
        // A name wider than the panel is drawn from the left, so its beginning stays readable;
        // centring would cut off both ends.
        const bool fits = pDC->GetTextExtent(name).cx <= cx;
        pDC->DrawText(name, &rc, one | (fits ? DT_CENTER : DT_LEFT));
    }

    const float last = m_quote.F(5), pre = m_quote.F(1);
    // The move stays 0 unless there is a quote and both prices are set; the text then has the
    // neutral colour and no arrow is drawn.
    const int move = m_quote.nFilled && QuickIsSet(last) && QuickIsSet(pre) ? GetMoveColor(last, pre) : 0;
    const bool swapped = CUserUsageHabit::GetInstance()->GetUpDownColorMode() != 0;
    const COLORREF moveColour = move == 1 ? cm->GetUpColor(swapped)
        : move == 2                       ? cm->GetDownColor(swapped)
                                          : cm->GetColor(174);
    CString text;
    FormatFloatPrice(text, m_nDigits, m_quote.nFilled ? last : EmptyFloat(), false);
    pDC->SelectObject(&m_fontLast);
    pDC->SetTextColor(moveColour);
    CRect rc = m_rcLast;
    pDC->DrawText(text, &rc, one | DT_CENTER);
    if (move != 0) {
        const int theme = CUserUsageHabit::GetInstance()->GetTheme() == 1 ? 0 : 4;
        // The first four pictures belong to theme 1, the last four to the others; within each four
        // the swapped pair comes first, and within a pair the rise. A fall in theme 1 with normal
        // colours gives 0 + 2 + 1 = 3, the fourth picture.
        const int pair = theme + (swapped ? 0 : 2);
        if (Gdiplus::Image* img = m_arrowImages[pair + (move == 1 ? 0 : 1)])
            DrawImageStretched(pDC, img, m_rcArrow.left, m_rcArrow.top, m_rcArrow.right, m_rcArrow.bottom);
    }
    const float change = m_quote.F(9);
    CString fmt, changeText, rateText;
    if (!m_quote.nFilled || !QuickIsSet(change)) {
        changeText = u"---";
        rateText = u"---";
    } else {
        // Builds the format from the product's digits: 5 digits give "%0.5f".
        fmt.Format(u"%%0.%df", m_nDigits);
        // A tiny or negative zero is replaced by a plain 0, so no minus sign appears before zeros.
        changeText.Format(fmt.GetString(), std::fabs(change) < 1e-8 ? 0.0 : double(change));
        // Field 2 stands in as the base when field 1 is unset or zero. If that does not serve
        // either, the rate is 0 and nothing is divided by zero.
        const float base = QuickIsSet(pre) && !IsZeroQuoteValue(pre) ? pre : m_quote.F(2);
        const double rate = QuickIsSet(base) && !IsZeroQuoteValue(base) ? double(change) / base : 0.0;
        fmt.Format(u"%%0.%df", 2);
        // The small addition tips values just under a rounding edge upwards: 0.12499 becomes
        // 0.12509 and prints as 0.13. Others print as before, so a change of 0.5 on 200 gives
        // 0.25.
        rateText.Format(fmt.GetString(), rate * 100 + 0.0001);
        rateText += u"%";
    }
    pDC->SelectObject(&m_fontSmall);
    rc = m_rcChange;
    pDC->DrawText(changeText, &rc, one | DT_CENTER);
    rc = m_rcRate;
    pDC->DrawText(rateText, &rc, one | DT_CENTER);

    pDC->SetTextColor(cm->GetColor(kRoleBandText));
    rc = m_rcLotsLabel;
    pDC->DrawText(LoadLangText(64009), &rc, one | DT_LEFT);

    pDC->SelectObject(&m_fontBold);
    const UINT labels[6] = {7135, 7132, 7138, 7141, 315, 314};
    const float values[4] = {m_quote.F(3), m_quote.F(2), m_quote.F(4), pre};
    // A value starts after the widest label of its column, so longer labels
    // (English "Prev close") never run into it.
    int valueLeft[2] = {0, 0};
    for (int i = 0; i < 6; ++i) {
        const int col = i % 2;
        // A label 70 pixels wide that starts at 5 pushes its values to 79; one of 40 pixels would
        // reach only 49, so they stay at 60. The widest of the three rows decides, which keeps a
        // column's values aligned.
        const int right = m_rcGridLabel[i].left + pDC->GetTextExtent(LoadLangText(labels[i])).cx + 4;
        valueLeft[col] = std::max({valueLeft[col], right, int(m_rcGridValue[i].left)});
    }
    for (int i = 0; i < 6; ++i) {
        pDC->SetTextColor(cm->GetColor(kRoleLabel));
        rc = m_rcGridLabel[i];
        // DrawText clips to its rectangle, so a long label gets room up to 2 pixels before the
        // values.
        rc.right = std::max(rc.right, valueLeft[i % 2] - 2);
        pDC->DrawText(LoadLangText(labels[i]), &rc, one | DT_LEFT);
        CString v;
        COLORREF c = cm->GetColor(174);
        if (i < 4) {
            FormatFloatPrice(v, m_nDigits, m_quote.nFilled ? values[i] : EmptyFloat(), false);
            // The fourth value is itself the reference of the comparison, so it keeps the neutral
            // colour.
            if (i < 3 && m_quote.nFilled && QuickIsSet(values[i]) && QuickIsSet(pre)) {
                const int mv = GetMoveColor(values[i], pre);
                c = mv == 1 ? cm->GetUpColor(swapped) : mv == 2 ? cm->GetDownColor(swapped) : c;
            }
        } else {
            v = i == 4 ? m_strSwapBuy : m_strSwapSell;
        }
        pDC->SetTextColor(c);
        rc = m_rcGridValue[i];
        rc.left = valueLeft[i % 2];
        // Widened to the text's own width where needed, so that a long price is not clipped.
        rc.right = std::max(rc.right, rc.left + pDC->GetTextExtent(v).cx);
        pDC->DrawText(v, &rc, one | DT_LEFT);
    }
    if (m_bShowExpiry) {
        pDC->SetTextColor(cm->GetColor(kRoleLabel));
        rc = m_rcExpiryLabel;
        pDC->DrawText(LoadLangText(6115), &rc, one | DT_LEFT);
        rc = m_rcExpiryValue;
        pDC->DrawText(m_strExpiry, &rc, one | DT_LEFT);
    }

    if (m_lotsEdit.GetSafeHwnd() && m_pScreen && m_pScreen->IsWndShown(this)) {
        // One pixel round the entry, and on the right 12 more for the spin arrows: an entry from
        // 110 to 160 gives a frame from 109 to 173.
        CRect box(m_rcLots.left - 1, m_rcLots.top - 1, m_rcLots.right + 13, m_rcLots.bottom + 1);
        pDC->FillSolidRect(&box, m_bLotsEnabled ? RGB(255, 255, 255) : RGB(212, 208, 200));
        CPen pen(PS_SOLID, 1, RGB(1, 65, 153));
        pDC->SelectObject(&pen);
        pDC->MoveTo(box.left, box.top);
        // A rectangle's right and bottom edges lie just outside it, hence the 1 taken off so that
        // the lines fall on the filled ground.
        pDC->LineTo(box.right - 1, box.top);
        pDC->LineTo(box.right - 1, box.bottom - 1);
        pDC->LineTo(box.left, box.bottom - 1);
        pDC->LineTo(box.left, box.top);
        // The blue pen ends with this block, and GDI cannot delete a pen that is still selected,
        // so the frame pen is put back first.
        pDC->SelectObject(&frame);
        auto spin = [&](CBitmap& bmp, const CRect& r) {
            if (!bmp.GetSafeHandle()) return;
            BITMAP bm{};
            bmp.GetBitmap(&bm);
            const int half = bm.bmWidth / 2;
            CDC mem;
            mem.CreateCompatibleDC(pDC);
            CBitmap* old = mem.SelectObject(&bmp);
            // The bitmap holds two pictures side by side, the disabled one on the left. With a
            // width of 24 the enabled arrow is copied from x = 12, and white pixels are left out.
            pDC->TransparentBlt(r.left, r.top, r.Width(), r.Height(), &mem, m_bLotsEnabled ? half : 0, 0, half,
                                bm.bmHeight, RGB(255, 255, 255));
            // A bitmap can be selected into only one device context at a time, so it is released
            // here for the next paint.
            if (old) mem.SelectObject(old);
        };
        spin(m_spinUp, m_rcSpinUp);
        spin(m_spinDown, m_rcSpinDown);
    }
}
