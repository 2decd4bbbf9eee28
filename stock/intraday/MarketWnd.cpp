/*
 * Turns the current quote of one product into label and value pairs and paints them in two
 * columns. SetSymbol, SetActive and OnDataUpdate each go through LoadData, which fills m_quote,
 * and BuildRows, which formats it into m_rows; OnDraw paints from m_rows and reads no quote
 * itself. LoadData fetches nothing until SetActive has run, so a product set earlier shows labels
 * without values. The id of the last successful new request is kept for the next request and for
 * the cancel in the destructor.
 */
#include "intraday/MarketWnd.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "kline/KLinePaintUtil.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/MarketFormat.h"
#include "widgets/VirtualScreen.h"

#include <cmath>
#include <cstring>

namespace {

// The tables never change after start-up: process-wide constants.
const std::vector<tagMarketRowSpec> kKind1 = {
    {6039, MROW_PRICE, 16},         {6040, MROW_PRICE, 84},  {6041, MROW_CHANGE, 32},
    {6042, MROW_REFERENCE, 0},      {6043, MROW_PERCENT, 76}, {6044, MROW_PRICE, 4},
    {6045, MROW_SIGNED_VOLUME, 24}, {6046, MROW_PRICE, 8},   {6047, MROW_SIGNED_VOLUME, 20},
    {6048, MROW_PRICE, 12},         {6049, MROW_AMOUNT, 28}, {6050, MROW_FIXED2, 68},
    {6051, MROW_FIXED1, 112},       {6052, MROW_QUOTA, 72},
};
const std::vector<tagMarketRowSpec> kKind2 = {
    {6053, MROW_PRICE, 16},         {6054, MROW_SIGNED_VOLUME, 20}, {6055, MROW_PRICE, 92},
    {6056, MROW_CHANGE, 32},        {6057, MROW_REFERENCE, 0},      {6058, MROW_PERCENT, 84},
    {6059, MROW_PRICE, 4},          {6060, MROW_PRICE, 8},          {6061, MROW_PRICE, 12},
    {6062, MROW_SIGNED_VOLUME, 24}, {6063, MROW_SIGNED_VOLUME, 72}, {6064, MROW_SIGNED_VOLUME, 76},
};
// Table order is screen order: entries 0 and 1 share the first line, 2 and 3 the second. With
// eleven entries the last line has only its left cell filled.
const std::vector<tagMarketRowSpec> kKind3 = {
    {6053, MROW_PRICE, 16},         {6054, MROW_SIGNED_VOLUME, 20}, {6055, MROW_PRICE, 84},
    {6056, MROW_CHANGE, 32},        {6057, MROW_REFERENCE, 0},      {6058, MROW_PERCENT, 76},
    {6059, MROW_PRICE, 4},          {6060, MROW_PRICE, 8},          {6061, MROW_PRICE, 12},
    {6062, MROW_SIGNED_VOLUME, 24}, {6063, MROW_SIGNED_VOLUME, 72},
};
const std::vector<tagMarketRowSpec> kKind4 = {
    {6031, MROW_PRICE, 16},   {6032, MROW_CHANGE, 32}, {6033, MROW_REFERENCE, 0}, {6034, MROW_PERCENT, 64},
    {6035, MROW_QUOTA100, 68}, {6036, MROW_PRICE, 4},   {6037, MROW_PRICE, 8},     {6038, MROW_PRICE, 12},
};
const std::vector<tagMarketRowSpec> kNone;

// Fields are four bytes wide and F() counts one ahead of the offset: offset 0 reads F(1), offset
// 16 reads F(5). Offsets in the tables must therefore be multiples of 4.
float MarketFieldAt(const tagQuote& q, int offset) { return q.F(offset / 4 + 1); }

// Zero counts as set here; callers for which zero means no figure also test IsZeroQuoteValue.
bool MarketIsSet(float v) { return !IsEmptyValue(v) && !std::isnan(v); }

} // namespace

const std::vector<tagMarketRowSpec>& MarketRowsOfKind(int nKind)
{
    switch (nKind) {
    case 1: return kKind1;
    case 2: return kKind2;
    case 3: return kKind3;
    case 4:
    case 8: return kKind4;
    default: return kNone;
    }
}

// The cancel needs the product's class key, so it is sent only if the dictionary still knows the
// product.
CMarketWnd::~CMarketWnd()
{
    if (!m_bHasSymbol || m_nRequestId == 0) return;
    tagDictItem item;
    if (CData::GetInstance()->m_dict.GetItem(m_nCode, item))
        if (CDataInterface* di = CDataInterface::GetInstance())
            di->SendCancelRequest(m_nRequestId, int32_t(item.ClassKey()), int32_t(m_nCode));
}

void CMarketWnd::OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight)
{
    m_pScreen = pScreen;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
}

void CMarketWnd::OnSize(int nWidth, int nHeight)
{
    m_nWidth = nWidth;
    m_nHeight = nHeight;
}

void CMarketWnd::Repaint()
{
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

void CMarketWnd::SetActive(BOOL)
{
    m_bActive = TRUE;
    if (!m_bHasSymbol) return;
    if (LoadData(TRUE)) BuildRows();
    Repaint();
}

// Does not repaint, unlike SetActive and OnDataUpdate; the caller has to see to that.
void CMarketWnd::SetSymbol(DWORD nCodeId)
{
    m_bHasSymbol = TRUE;
    m_nCode = nCodeId;
    m_nDigits = DetailProductDigits(nCodeId);
    // A quote that cannot be read leaves the labels with empty values.
    LoadData(TRUE);
    BuildRows();
}

// An id of -1 concerns whatever product is shown; another product's id is ignored.
void CMarketWnd::OnDataUpdate(int nId, BOOL bNewRequest)
{
    if (!m_bHasSymbol || (nId != -1 && DWORD(nId) != m_nCode)) return;
    // Taken from the quote already held, before LoadData overwrites it. A value of 7200 divides by
    // 3600 and forces a new request, 7260 does not; zero and all ones are excluded.
    const uint32_t t = m_quote.U(14);
    const bool hourly = m_quote.nFilled && t != 0xFFFFFFFFu && t % 3600 == 0;
    // When the load fails the rows keep their previous text, although nFilled is now 0.
    if (LoadData(bNewRequest || hourly)) BuildRows();
    Repaint();
}

bool CMarketWnd::LoadData(BOOL bNewRequest)
{
    if (m_bActive) {
        tagRequester req;
        if (bNewRequest) {
            // The request carries both the previous id and a fresh one; m_nRequestId changes only
            // when the call succeeds, so after a failure the earlier id remains the one to cancel.
            req.nReqId = m_nRequestId;
            req.nNextId = NextRequestId();
        }
        if (CData::GetInstance()->m_marketData.GetOneMarket(m_nCode, m_quote, bNewRequest ? &req : nullptr,
                                                           bNewRequest != 0)) {
            if (bNewRequest) m_nRequestId = req.nReqId;
            m_quote.nFilled = 1;
            return true;
        }
    }
    m_quote.nFilled = 0;
    return false;
}

COLORREF CMarketWnd::ValueColour(float v, float reference) const
{
    return DetailMoveColour(DetailMoveOf(m_nCode, v, reference));
}

void CMarketWnd::BuildRows()
{
    m_rows.clear();
    const std::vector<tagMarketRowSpec>& specs = MarketRowsOfKind(DetailMarketKind(m_nCode));
    const COLORREF D = DetailMoveColour(0);
    // Figures without a direction in the scheme's list text colour.
    const COLORREF neutral = CColorManager::GetInstance()->GetColor(88);
    const float price = MarketFieldAt(m_quote, 16);
    // Change and percent rows show dashes unless there is a nonzero current price, even if their
    // own field is set.
    const bool priceSet = MarketIsSet(price) && !IsZeroQuoteValue(price);
    for (const tagMarketRowSpec& s : specs) {
        tagMarketRow row;
        row.strLabel = LoadLangText(s.nText);
        const bool plain = s.eKind == MROW_PRICE || s.eKind == MROW_CHANGE || s.eKind == MROW_REFERENCE ||
            s.eKind == MROW_PERCENT;
        // Must come before any field is read, because m_quote may still hold figures from an
        // earlier load. The row keeps its label and an empty value, not dashes.
        if (!m_quote.nFilled) {
            row.crColour = plain ? D : neutral;
            m_rows.push_back(row);
            continue;
        }
        const float v = MarketFieldAt(m_quote, s.nOffset);
        switch (s.eKind) {
        case MROW_PRICE: {
            FormatFloatPrice(row.strValue, m_nDigits, v, false);
            const float ref = MarketFieldAt(m_quote, 0);
            // A price is coloured by its move against the reference at offset 0; if either is
            // unset or zero, it takes the no-move colour.
            row.crColour = (MarketIsSet(v) && !IsZeroQuoteValue(v) && MarketIsSet(ref) && !IsZeroQuoteValue(ref))
                ? ValueColour(v, ref)
                : D;
            break;
        }
        case MROW_CHANGE:
            if (priceSet && MarketIsSet(v)) {
                FormatFloatPrice(row.strValue, m_nDigits, v, true);
                // The field is already a difference, so it is compared with 0 and not with the
                // reference.
                row.crColour = ValueColour(v, 0);
            } else {
                row.strValue = u"---";
                row.crColour = D;
            }
            break;
        case MROW_REFERENCE:
            FormatFloatPrice(row.strValue, m_nDigits, v, false);
            row.crColour = D;
            break;
        case MROW_PERCENT:
            if (priceSet && MarketIsSet(v)) {
                // The field is a fraction: 0.0123 shows as 1.23%.
                row.strValue.Format(u"%0.2f%%", double(v) * 100);
                row.crColour = v > 0 ? DetailMoveColour(1) : v < 0 ? DetailMoveColour(2) : D;
            } else {
                row.strValue = u"---";
                row.crColour = D;
            }
            break;
        case MROW_SIGNED_VOLUME:
            FormatSignedVolume(row.strValue, v);
            row.crColour = neutral;
            break;
        case MROW_AMOUNT:
            FormatVolume(row.strValue, v);
            row.crColour = neutral;
            break;
        case MROW_FIXED2:
            if (MarketIsSet(v))
                row.strValue.Format(u"%0.2f", double(v));
            else
                row.strValue = u"---";
            row.crColour = neutral;
            break;
        case MROW_FIXED1:
            // Zero shows as dashes here, unlike in the two-decimal rows. Positive values are
            // rounded to one decimal before formatting: 2.37 becomes 24.2, is cut to 24 and shows
            // as 2.4.
            if (MarketIsSet(v) && !IsZeroQuoteValue(v))
                row.strValue.Format(u"%0.1f", std::trunc((double(v) + 0.05) * 10) / 10);
            else
                row.strValue = u"---";
            row.crColour = neutral;
            break;
        case MROW_QUOTA:
        case MROW_QUOTA100:
            // The same field value 0.25 shows as 25.00% for MROW_QUOTA100 and as 0.25% for
            // MROW_QUOTA.
            if (MarketIsSet(v))
                row.strValue.Format(u"%0.2f%%", double(v) * (s.eKind == MROW_QUOTA100 ? 100 : 1));
            else
                row.strValue = u"---";
            row.crColour = neutral;
            break;
        }
        m_rows.push_back(row);
    }
}

// Counts the table and not m_rows, rounding an odd count up: 11 entries give 6 lines and 120
// pixels. The line height of 20 must match the one in OnDraw.
int CMarketWnd::CalcHeight() const
{
    if (!m_bHasSymbol) return 0;
    const int n = int(MarketRowsOfKind(DetailMarketKind(m_nCode)).size());
    return ((n + 1) / 2) * 20;
}

void CMarketWnd::OnDraw(int nLayer, CDC* pDC)
{
    if (nLayer != 0 || !pDC) return;
    klinepaint::CDcScope scope(pDC);
    const CColorManager* cm = CColorManager::GetInstance();
    pDC->FillSolidRect(0, 0, m_nWidth, m_nHeight, cm->GetColor(84));
    if (!m_bHasSymbol) return;
    const int h = m_nWidth / 2;
    const UINT fmt = DT_SINGLELINE | DT_VCENTER;
    scope.Font(m_labelFont.Get());
    for (size_t j = 0; j < m_rows.size(); ++j) {
        // Entry 5 lands in the right column at top 40. Label and value share one rectangle,
        // aligned to opposite edges, so a narrow panel can make them overlap.
        const int c = int(j % 2), top = 20 * int(j / 2);
        CRect rc(c * h + 6, top, c * h + h - 6, top + 20);
        pDC->SelectObject(m_labelFont.Get());
        pDC->SetTextColor(cm->GetColor(86));
        pDC->DrawText(m_rows[j].strLabel, &rc, fmt | DT_LEFT);
        pDC->SelectObject(m_valueFont.Get());
        pDC->SetTextColor(m_rows[j].crColour);
        pDC->DrawText(m_rows[j].strValue, &rc, fmt | DT_RIGHT);
    }
}
