/*
 * Reads the quote of one product, shows its prices on ten buttons and opens an order ticket when
 * one is clicked. LoadData takes the quote into m_quote and m_levels, and UpdatePrices then turns
 * the levels into button texts and colours, so they run in that order. The panel itself paints the
 * name and the volume rows, while the prices are separate child windows that can repaint alone.
 * Loading needs both a product and an active panel; until then the quote stays marked as not
 * filled and no prices show.
 */
#include "intraday/PriceWnd.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "kline/KLinePaintUtil.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/MarketFormat.h"
#include "orders/TradeEntry.h"
#include "tradesession/TradeStartParam.h"
#include "widgets/VirtualScreen.h"

#include <cmath>
#include <cstring>

namespace {

OrderTicketOpener& PriceTestOpener()
{
    // Built on first use, so it does not depend on the start-up order of other static objects.
    // While it is empty, tickets go to the order dialog.
    static OrderTicketOpener s_opener;
    return s_opener;
}

void PriceOpenTicket(DWORD code, int direction)
{
    if (PriceTestOpener()) {
        PriceTestOpener()(code, direction);
        return;
    }
    OpenOrderDialogForSymbol(code, direction, 0);
}

// Zero passes this test, so SetButton rules it out separately.
bool PriceIsSet(float v) { return !IsEmptyValue(v) && !std::isnan(v); }

} // namespace

void SetPriceTicketOpenerForTest(OrderTicketOpener opener) { PriceTestOpener() = std::move(opener); }

CPriceWnd::CPriceWnd()
{
    for (int i = 0; i < 5; ++i) {
        // Ids 0 to 4 are the first side and 5 to 9 the second. OnPriceButtonClick takes the
        // direction from this split alone: id 7 gives direction 1.
        m_firstSide[i].m_nId = UINT(i);
        m_secondSide[i].m_nId = UINT(i + 5);
        m_firstSide[i].m_pHandler = m_secondSide[i].m_pHandler = this;
    }
}

CPriceWnd::~CPriceWnd()
{
    // The id stays 0 until an active panel has loaded with a new request, so there is nothing to
    // cancel before that. A product missing from the dictionary has no class key to send, and is
    // skipped too.
    if (!m_bHasSymbol || m_nRequestId == 0) return;
    tagDictItem item;
    if (CData::GetInstance()->m_dict.GetItem(m_nCode, item))
        if (CDataInterface* di = CDataInterface::GetInstance())
            di->SendCancelRequest(m_nRequestId, int32_t(item.ClassKey()), int32_t(m_nCode));
}

void CPriceWnd::OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight)
{
    m_pScreen = pScreen;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_bActive = FALSE;
    for (int i = 0; i < 5; ++i)
        for (CPriceButton* b : {&m_firstSide[i], &m_secondSide[i]}) {
            b->m_nFontIndex = 3;
            b->m_nColourIndex = 36;
            b->m_strText.Empty();
            // The rectangle is a placeholder of a button's size; LayoutButtons gives the real
            // position once a product is known.
            if (m_pScreen) m_pScreen->AddWnd(b, this, FALSE, CRect(0, 0, 54, 20));
        }
    ReloadButtonBitmaps();
    // A product set before the panel joined its host shows its levels now.
    if (m_bHasSymbol) {
        ShowButtons();
        LayoutButtons();
        UpdatePrices();
    }
}

void CPriceWnd::OnSize(int nWidth, int nHeight)
{
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    if (m_bHasSymbol) LayoutButtons();
}

void CPriceWnd::ReloadButtonBitmaps()
{
    const UINT id = CConfig::GetInstance()->IsWhiteSkin() ? 580 : 442;
    for (int i = 0; i < 5; ++i)
        for (CPriceButton* b : {&m_firstSide[i], &m_secondSide[i]}) {
            // The old bitmap is released first, so the method can be called again after a change
            // of skin.
            b->m_bitmap.DeleteObject();
            LoadBitmapResource(b->m_bitmap, id);
        }
}

int CPriceWnd::GetPriceLevelCount() const
{
    // ShowButtons, LayoutButtons, UpdatePrices and OnDraw all use this count, which keeps the
    // buttons level with the painted rows.
    return IsSpotKind(m_nKind) ? 1 : 5;
}

void CPriceWnd::ShowButtons()
{
    if (!m_pScreen) return;
    const int n = GetPriceLevelCount();
    // Runs over all five levels, because a change from a five-level product to a spot one must
    // hide the other four.
    for (int i = 0; i < 5; ++i) {
        m_pScreen->ShowWnd(&m_secondSide[i], i < n);
        m_pScreen->ShowWnd(&m_firstSide[i], i < n);
    }
}

void CPriceWnd::LayoutButtons()
{
    if (!m_pScreen) return;
    const int n = GetPriceLevelCount(), x = m_nWidth / 2;
    int y = 40;
    // The second side runs down to its level 0 and the first side goes on from its own, so the two
    // meet in the middle. With five levels these rows start at 120 and 140. At a width of 200 the
    // buttons span 40 to 94.
    for (int k = n - 1; k >= 0; --k, y += 20) m_pScreen->MoveWnd(&m_secondSide[k], CRect(x - 60, y, x - 6, y + 20));
    for (int k = 0; k < n; ++k, y += 20) m_pScreen->MoveWnd(&m_firstSide[k], CRect(x - 60, y, x - 6, y + 20));
}

void CPriceWnd::RepaintAll()
{
    if (!m_pScreen) return;
    for (int i = 0; i < 5; ++i) {
        m_pScreen->InvalidateWnd(0, &m_firstSide[i]);
        m_pScreen->InvalidateWnd(0, &m_secondSide[i]);
    }
    if (m_pScreen->IsWndShown(this)) m_pScreen->InvalidateWnd(0, this);
}

void CPriceWnd::SetActive(BOOL)
{
    // Set before LoadData, which reads no quote while the flag is off.
    m_bActive = TRUE;
    if (!m_bHasSymbol) return;
    LoadData(TRUE);
    UpdatePrices();
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

void CPriceWnd::SetSymbol(DWORD nCodeId)
{
    m_bHasSymbol = TRUE;
    m_nCode = nCodeId;
    // The kind must be known before the buttons are shown and laid out, since it decides the level
    // count; digits and tolerance are needed by UpdatePrices.
    m_nDigits = DetailProductDigits(nCodeId);
    m_nKind = DetailMarketKind(nCodeId);
    m_dTolerance = DetailPriceTolerance(nCodeId);
    ShowButtons();
    LayoutButtons();
    LoadData(TRUE);
    UpdatePrices();
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

void CPriceWnd::OnDataUpdate(int nId, BOOL bNewRequest)
{
    // An id of -1 applies to whichever product is shown; another id must match it.
    if (!m_bHasSymbol || (nId != -1 && DWORD(nId) != m_nCode)) return;
    // A quote mostly moves a price or two: the buttons whose text or colour
    // changed repaint themselves, the panel's own rows only when what they
    // show (the volumes, or whether there is a quote at all) changed.
    const BYTE wasFilled = m_quote.nFilled;
    float volumes[2][5];
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 5; ++k) volumes[side][k] = m_levels[side][k][1];
    LoadData(bNewRequest);
    UpdatePrices();
    // Bytes are compared, not values: an unchanged NaN differs from itself under == and would
    // force a repaint on each update.
    bool same = wasFilled == m_quote.nFilled;
    for (int side = 0; same && side < 2; ++side)
        for (int k = 0; same && k < 5; ++k)
            same = std::memcmp(&volumes[side][k], &m_levels[side][k][1], sizeof(float)) == 0;
    if (!same && m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

bool CPriceWnd::LoadData(BOOL bNewRequest)
{
    if (m_bActive) {
        if (bNewRequest) m_nRequestId = NextRequestId();
        if (CData::GetInstance()->m_marketData.GetOneMarket(m_nCode, m_quote, nullptr, false)) {
            m_quote.nFilled = 1;
            m_levels[0][0][0] = m_quote.F(10); // offset 36
            m_levels[1][0][0] = m_quote.F(11); // offset 40
            return true;
        }
    }
    // The levels keep their old values; clearing this flag is what blanks the button texts and the
    // volumes.
    m_quote.nFilled = 0;
    return false;
}

void CPriceWnd::SetButton(CPriceButton& b, float v, bool bFirstSide)
{
    const CString wasText = b.m_strText;
    const int wasColour = b.m_nColourIndex;
    b.m_nColourIndex = 36;
    b.m_strText.Empty();
    if (m_quote.nFilled) {
        const int kind = m_nKind;
        // A value of 1e9 is a marker shown as a text instead of a price, on both sides for kind 2
        // but on the first side alone for kind 3. Floats near 1e9 lie 64 apart, so the tolerance
        // accepts just the exact value.
        const bool marketMark = std::fabs(double(v) - 1e9) < 1e-8 && (kind == 2 || (bFirstSide && kind == 3));
        if (marketMark) {
            b.m_strText = LoadLangText(6114);
        } else {
            FormatFloatPrice(b.m_strText, m_nDigits, v, false);
            const float pre = m_quote.F(1);
            // The button stays neutral unless both the price and the reference are set and not
            // zero.
            if (PriceIsSet(v) && !IsZeroQuoteValue(v) && PriceIsSet(pre) && !IsZeroQuoteValue(pre)) {
                const int move = DetailMoveWith(m_dTolerance, v, pre);
                b.m_nColourIndex = move == 1 ? 35 : move == 2 ? 37 : 36;
            }
        }
    }
    if (b.m_strText != wasText || b.m_nColourIndex != wasColour) b.Repaint();
}

void CPriceWnd::UpdatePrices()
{
    const int n = GetPriceLevelCount();
    for (int k = 0; k < n; ++k) {
        SetButton(m_secondSide[k], m_levels[1][k][0], false);
        SetButton(m_firstSide[k], m_levels[0][k][0], true);
    }
}

void CPriceWnd::OnPriceButtonClick(UINT nId)
{
    if (nId > 9) return;
    // The trade start parameters are made ready before the ticket opens.
    GetTradeStartParam();
    PriceOpenTicket(m_nCode, nId < 5 ? 0 : 1);
}

void CPriceWnd::OnDraw(int nLayer, CDC* pDC)
{
    if (nLayer != 0 || !pDC) return;
    klinepaint::CDcScope scope(pDC);
    const CColorManager* cm = CColorManager::GetInstance();
    pDC->FillSolidRect(0, 0, m_nWidth, m_nHeight, cm->GetColor(84));
    pDC->FillSolidRect(0, 40, m_nWidth, 1, RGB(0x47, 0x47, 0x47));
    pDC->FillSolidRect(0, 140, m_nWidth, 1, RGB(0x47, 0x47, 0x47));
    if (!m_bHasSymbol) return;
    tagDictItem item;
    const bool known = CData::GetInstance()->m_dict.GetItem(m_nCode, item);
    scope.Font(m_titleFont.Get());
    pDC->SetTextColor(cm->GetColor(85));
    const CRect title(0, 0, m_nWidth, 40);
    if (known && pDC->RectVisible(&title)) {
        CRect rc = title;
        const int w = pDC->GetTextExtent(item.strName).cx;
        // A name wider than the panel is aligned left, so its beginning stays readable; centring
        // would cut both ends.
        pDC->DrawText(item.strName, &rc, DT_SINGLELINE | DT_VCENTER | (w <= m_nWidth ? DT_CENTER : DT_LEFT));
    }
    const int n = GetPriceLevelCount();
    const bool volumes = m_quote.nFilled && !IsSpotKind(m_nKind);
    int y = 40;
    auto row = [&](UINT text, float volume) {
        // A button repainting alone clips the panel to its own row.
        const CRect line(0, y, m_nWidth, y + 20);
        if (!pDC->RectVisible(&line)) {
            // The row must advance even when it is skipped, or the rows after it would be painted
            // too high.
            y += 20;
            return;
        }
        // Selected anew for each row, because the previous row may have left the value font
        // selected.
        pDC->SelectObject(m_labelFont.Get());
        pDC->SetTextColor(cm->GetColor(86));
        CRect rc(6, y, m_nWidth / 2 - 6, y + 20);
        pDC->DrawText(LoadLangText(text), &rc, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        const CRect value(m_nWidth / 2 + 6, y, m_nWidth - 6, y + 20);
        if (volumes && pDC->RectVisible(&value)) {
            CString v;
            FormatSignedVolume(v, volume);
            pDC->SelectObject(m_valueFont.Get());
            rc = CRect(m_nWidth / 2 + 6, y, m_nWidth - 6, y + 20);
            pDC->DrawText(v, &rc, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
        }
        y += 20;
    };
    // The same order as in LayoutButtons, so each volume stands beside its price.
    for (int k = n - 1; k >= 0; --k) row(6029, m_levels[1][k][1]);
    for (int k = 0; k < n; ++k) row(6030, m_levels[0][k][1]);
}
