/*
 * Loads and paints two lists of single trades for one product: a short one-column list of the
 * newest trades, and a full list in several columns with paging and a volume filter. In both, a
 * product change, activation, timer tick or data notice leads to LoadData, which fills m_buffer
 * from the shared store and sets m_nStart, m_nCount and m_bHasPredecessor; OnDraw then takes its
 * trades from these fields without loading. The window runs from oldest to newest, and m_nCount is
 * -1 when a load gave nothing to show. The trade just before the window is kept aside so that the
 * first shown trade can be compared with it. Trades load only while a list is active and are drawn
 * only once SetSymbol has run.
 */
#include "intraday/FenBiWnd.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "intraday/FenbiView.h"
#include "kline/KLinePaintUtil.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/KLineData.h"
#include "marketdata/MarketFormat.h"
#include "shell/BusinessViews.h"
#include "widgets/VirtualScreen.h"
#include "win/GdiplusImage.h"
#include "win/Input.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The header height and row height serve both RowsThatFit and OnDraw of the short list. The full
// list has its own fixed 40, 60 and 20 pixel measures.
constexpr int kFenBiHeadHeight = 25;
constexpr int kFenBiRowHeight = 24;
constexpr UINT kFenBiReloadTimer = 0;
constexpr UINT kFenBiReloadPeriod = 500;
constexpr COLORREF kFenBiGridLine = RGB(0x47, 0x47, 0x47);
// The full list's title, headers and page buttons: the rows' text colour. The
// configuration's entries 5 and 23 take the list's background (role 84) at
// every scheme switch, and text in them could not be seen.
constexpr int kFullListTextRole = 88;
// The longest volume a filter takes: twelve digits after "K"/"M" expansion.
constexpr int kFenBiMaxFilterDigits = 12;

// Hands the store both the number of the list's last request and a fresh one, then remembers the
// fresh one through the reference. The old number must be copied into nReqId before requestId is
// overwritten.
void FenBiFillRequest(tagKLineRequestIds& ids, int& requestId)
{
    ids.nReqId = requestId;
    ids.nNextId = NextRequestId();
    requestId = ids.nNextId;
}

// Only the success of the read counts; the quote itself is dropped. Both LoadData methods ask this
// after GetOneDetail, so the request for trades goes out even when the quote cannot be read yet,
// and the list merely stays empty.
bool FenBiQuoteReadable(DWORD code)
{
    tagQuote q;
    return CData::GetInstance()->m_marketData.GetOneMarket(code, q, nullptr, false);
}

void FenBiSendCancel(DWORD code, int requestId)
{
    // Zero means that the list has not asked for anything yet, so there is nothing to cancel.
    if (requestId == 0) return;
    tagDictItem item;
    // The cancel message needs the product's class key, which only the dictionary has; for a
    // product it does not know, no cancel is sent.
    if (!CData::GetInstance()->m_dict.GetItem(code, item)) return;
    if (CDataInterface* di = CDataInterface::GetInstance())
        di->SendCancelRequest(requestId, int32_t(item.ClassKey()), int32_t(code));
}

// One trade's texts: time, price with its change colour and arrow, volume.
struct tagTradeCells
{
    CRect time, price, arrow, volume;
    bool bVolume = true;
};

// An arrow to draw once the texts are done: the arrows go in one batch, so
// that the painter's image path is entered once a paint, not once a row.
struct tagPendingArrow
{
    bool bUp;
    CRect box;
};

// Whether the texts were made from this trade as the list shows it now.
bool TradeTextsFit(const tagTradeTexts& texts, const tagTick& t, int digits, int kind)
{
    // The digits, kind and display time zone all shape the texts without being part of the trade,
    // so a change in one of them must make kept texts unfit. The trade is compared byte by byte,
    // so a correction to any of its fields also leads to new texts.
    return texts.nDigits == digits && texts.nKind == kind && texts.nZone == g_nDisplayTimeZone &&
        std::memcmp(&texts.tick, &t, sizeof t) == 0;
}

void MakeTradeTexts(tagTradeTexts& out, const tagTick& t, int digits, int kind)
{
    // The inputs are stored beside the texts because TradeTextsFit later compares them with the
    // trade to be shown.
    out.tick = t;
    out.nDigits = digits;
    out.nKind = kind;
    out.nZone = g_nDisplayTimeZone;
    out.strTime = DetailTimeText(t.time);
    FormatFloatPrice(out.strPrice, digits, t.price, false);
    FormatSignedVolume(out.strVolume, t.volume);
    out.strVolume += u"  ";
    if (kind == 1) {
        // For kind 1 the low byte of field4 is a character shown after the volume. The cast
        // through unsigned char below keeps bytes from 128 up from being widened as negative
        // numbers. When the byte is zero, two blanks take the character's place.
        const char side = char(t.field4 & 0xFF);
        if (side != 0)
            out.strVolume += CString(char16_t(static_cast<unsigned char>(side)));
        else
            out.strVolume += u"  ";
    }
}

// Each text stays in its cell, drawn over the row's plain colour `under`:
// times and prices (digits and a few signs) are then copied glyph by glyph
// instead of being laid out, which a page of new trades would do for each.
void DrawTrade(CDC* dc, const tagTradeTexts& texts, const tagTick* prev, double tolerance, int digits,
               const tagTradeCells& cells, COLORREF under, CDetailFont& timeFont, CDetailFont& valueFont,
               std::vector<tagPendingArrow>& arrows)
{
    const tagTick& t = texts.tick;
    const UINT fmt = DT_SINGLELINE | DT_VCENTER;
    auto draw = [&](const CString& s, const CRect& cell, UINT align) {
        CRect rc = cell;
        // A grid line may run along a row's top (the full list's first row).
        const CRect plain(cell.left, cell.top + 1, cell.right, cell.bottom);
        dc->DrawTextOver(s.GetString(), s.GetLength(), &rc, fmt | align, under, plain);
    };
    // Times and volumes in the scheme's list text colour, readable on both skins.
    const COLORREF text = CColorManager::GetInstance()->GetColor(88);
    dc->SelectObject(timeFont.Get());
    dc->SetTextColor(text);
    draw(texts.strTime, cells.time, DT_LEFT);

    // The first trade without an earlier one has no direction: neutral, no arrow.
    int move = 0;
    // The colour and the arrow are decided apart: DetailMoveWith picks the colour by the product's
    // tolerance, while the sign of the difference in points picks the arrow. A trade may therefore
    // have an arrow and still be drawn in the neutral colour.
    double d = 0;
    if (prev) {
        d = PriceDiffInPoints(digits, t.price, prev->price);
        move = DetailMoveWith(tolerance, t.price, prev->price);
    }
    dc->SelectObject(valueFont.Get());
    dc->SetTextColor(DetailMoveColour(move));
    draw(texts.strPrice, cells.price, DT_RIGHT);
    // Equal prices give no arrow; the small bound keeps a floating-point remainder from counting
    // as a move. The arrow is only queued here, and the caller draws the queue after the last row.
    if (prev && std::fabs(d) >= 1e-8) arrows.push_back({d > 0, cells.arrow});

    // Spot products have no volume column, so their volume cell is never drawn.
    if (!cells.bVolume) return;
    dc->SetTextColor(text);
    draw(texts.strVolume, cells.volume, DT_RIGHT);
}

} // namespace

// ---- arrows ----------------------------------------------------------------

struct tagDetailArrows::tagImages
{
    QImage images[4]; // premultiplied: copied without a conversion per row
};

// The four pictures lie as two pairs, up before down, and Draw counts on this order when it works
// out an index. A picture that fails to load stays a null QImage.
tagDetailArrows::tagDetailArrows() : m_pImages(std::make_unique<tagImages>())
{
    const UINT ids[4] = {589, 590, 5645, 5647};
    for (int i = 0; i < 4; ++i) {
        Gdiplus::Image* img = nullptr;
        if (LoadPngResource(ids[i], &img) && img && !img->GetQImage().isNull())
            m_pImages->images[i] = img->GetQImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The image object is deleted on every pass, loaded or not; deleting a null pointer does
        // nothing.
        delete img;
    }
}

// Defaulted here and not in the class, because the unique_ptr needs the full definition of
// tagImages to delete it.
tagDetailArrows::~tagDetailArrows() = default;

bool tagDetailArrows::IsComplete() const
{
    for (const QImage& img : m_pImages->images)
        if (img.isNull()) return false;
    return true;
}

void tagDetailArrows::Draw(CDC* pDC, bool bUp, const CRect& box) const
{
    // One missing picture suppresses all arrows, so a list never shows the ups without the downs.
    if (!IsComplete()) return;
    // Colour mode 0 takes the pair at 0 and 1, any other mode the pair at 2 and 3. A down arrow in
    // another mode is thus picture 2 + 1 = 3.
    const int base = CUserUsageHabit::GetInstance()->GetUpDownColorMode() == 0 ? 0 : 2;
    const QImage& img = m_pImages->images[base + (bUp ? 0 : 1)];
    QPainter* p = pDC->GetPainter();
    if (!p) return;
    // A picture of the box's own size is copied as it is; only another size pays for scaling. Both
    // lists pass boxes 7 wide and 13 high.
    if (img.width() == box.Width() && img.height() == box.Height())
        p->drawImage(QPoint(box.left, box.top), img);
    else
        p->drawImage(QRect(box.left, box.top, box.Width(), box.Height()), img);
}

// Turns a typed volume into a number by writing out its suffixes as zeros: "10K" becomes "10000"
// and "5M" becomes "5000000". An empty text gives 0 and succeeds. Small letters, signs, points and
// blanks are refused, and value is then left at 0.
bool ParseFilterVolume(const CString& text, double& value)
{
    value = 0;
    CString digits;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9')
            digits += CString(c);
        else if (c == u'K')
            digits += u"000";
        else if (c == u'M')
            digits += u"000000";
        else
            return false;
        // Checked after every character, so the string cannot grow far past the limit. "1000M"
        // makes ten digits and passes; "1000000M" makes thirteen and is refused.
        if (digits.GetLength() > kFenBiMaxFilterDigits) return false;
    }
    double v = 0;
    for (int i = 0; i < digits.GetLength(); ++i) v = v * 10 + double(digits[i] - u'0');
    value = v;
    return true;
}

// ---- the short list ----------------------------------------------------------

CFenBiWnd::CFenBiWnd() = default;

CFenBiWnd::~CFenBiWnd()
{
    // The screen was given a pointer to this window for its timer, so the timer must go before the
    // window does.
    if (m_pScreen) m_pScreen->KillWndTimer(this, kFenBiReloadTimer);
    // The short list holds a subscription for its product from SetSymbol on, so it gives that back
    // here as well as cancelling its last request. The full list never subscribes and only
    // cancels.
    if (m_bHasSymbol) {
        if (CDataInterface* di = CDataInterface::GetInstance()) {
            di->UnsubscribeCode(m_nCode, false);
            di->SendSubscription(true);
        }
        FenBiSendCancel(m_nCode, m_nRequestId);
    }
}

void CFenBiWnd::OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight)
{
    m_pScreen = pScreen;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    // The state starts cleared at construction; a product set before the
    // list joined its host stays.
    if (m_pScreen) m_pScreen->SetWndTimer(this, kFenBiReloadTimer, kFenBiReloadPeriod);
}

void CFenBiWnd::OnSize(int nWidth, int nHeight)
{
    // A new height changes how many rows fit, but the reload is left to the timer. While the user
    // drags the border, the many size calls cost at most one load per 500 ms tick. A change of
    // width alone leaves the row count as it is.
    if (m_bHasSymbol && nHeight != m_nHeight) m_bReloadPending = TRUE;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
}

void CFenBiWnd::OnTimer(UINT nIdEvent)
{
    if (nIdEvent != kFenBiReloadTimer || !m_bReloadPending) return;
    m_bReloadPending = FALSE;
    LoadData(TRUE);
    Repaint();
}

void CFenBiWnd::Repaint()
{
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

void CFenBiWnd::CancelRequest()
{
    FenBiSendCancel(m_nCode, m_nRequestId);
}

void CFenBiWnd::SetActive(BOOL bActive)
{
    // Stored before the load, because LoadData turns away an inactive list. Switching off cancels
    // the request but leaves the loaded trades in place until the next load.
    m_bActive = bActive;
    if (!m_bHasSymbol) return;
    if (bActive) {
        LoadData(TRUE);
        Repaint();
    } else {
        CancelRequest();
    }
}

void CFenBiWnd::SetSymbol(DWORD nCodeId)
{
    // The comparison and the switch need the old code, so both come before m_nCode is overwritten.
    // Setting the same product again reloads the list without touching the subscription.
    if (nCodeId != m_nCode)
        if (CDataInterface* di = CDataInterface::GetInstance()) di->SwitchSubscription(m_nCode, nCodeId, false);
    m_bHasSymbol = TRUE;
    m_nCode = nCodeId;
    // Digits, kind and tolerance are looked up once per product and kept, so that painting needs
    // no lookup for each row.
    m_nDigits = DetailProductDigits(nCodeId);
    m_nKind = DetailMarketKind(nCodeId);
    m_dTolerance = DetailPriceTolerance(nCodeId);
    LoadData(TRUE);
    Repaint();
}

void CFenBiWnd::OnDataUpdate(int nId, BOOL bNewRequest)
{
    // An id of -1 concerns every product; any other id must match this list's own. The repaint
    // follows even a failed load, so that trades no longer held vanish from the screen.
    if (!m_bHasSymbol || (nId != -1 && DWORD(nId) != m_nCode)) return;
    LoadData(bNewRequest);
    if (m_pScreen && m_pScreen->GetSafeHwnd()) Repaint();
}

// Gives at least one row however low the window is. A height of 265 gives (265 - 25) / 24 = 10
// rows; a height of 40 divides to 0 and is raised to 1.
int CFenBiWnd::RowsThatFit() const
{
    if (m_nHeight < kFenBiHeadHeight) return 1;
    const int n = (m_nHeight - kFenBiHeadHeight) / kFenBiRowHeight;
    return n == 0 ? 1 : n;
}

bool CFenBiWnd::LoadData(BOOL bNewRequest)
{
    // An inactive list drops its trades and asks the store for nothing. The count of -1 makes
    // ShownTick return null for every index.
    if (!m_bActive) {
        m_nCount = -1;
        return false;
    }
    ++m_nLoads;
    const int n = RowsThatFit();
    tagKLineRequestIds ids;
    if (bNewRequest) FenBiFillRequest(ids, m_nRequestId);
    // Starting at -1 with a negative count asks for the newest trades, going back. One more than
    // fits is wanted, so that the oldest shown row also has a trade to be compared with.
    const bool ok = CData::GetInstance()->m_detail.GetOneDetail(m_nCode, -1, -(n + 1), m_buffer,
                                                                bNewRequest ? &ids : nullptr, bNewRequest != 0);
    if (!ok || m_buffer.nWindowCount <= 0 || !FenBiQuoteReadable(m_nCode)) {
        m_nCount = -1;
        return false;
    }
    m_nStart = m_buffer.nWindowStart;
    m_nCount = m_buffer.nWindowCount;
    m_bHasPredecessor = FALSE;
    // With 10 rows, 11 trades mean that the first is the extra one: the window moves up by one and
    // 10 remain. With 11 or fewer rows' worth missing, as at the start of a day, all trades are
    // shown and the first has no direction.
    if (m_nCount == n + 1) {
        ++m_nStart;
        --m_nCount;
        m_bHasPredecessor = TRUE;
    }
    return true;
}

const tagTick* CFenBiWnd::ShownTick(int i) const
{
    if (m_nCount <= 0 || i < 0 || i >= m_nCount) return nullptr;
    // The window comes from the store, so the index is also held against the buffer's real size.
    // OnDraw stops at the first null.
    const size_t at = size_t(m_nStart + i);
    return at < m_buffer.buffer.size() ? &m_buffer.buffer[at] : nullptr;
}

const tagTick* CFenBiWnd::PreviousTick(int i) const
{
    // Index 0 has an earlier trade only if LoadData stepped over one; that trade then lies at
    // m_nStart - 1, just outside the window.
    if (i == 0 && !m_bHasPredecessor) return nullptr;
    const int at = m_nStart + i - 1;
    if (at < 0 || size_t(at) >= m_buffer.buffer.size()) return nullptr;
    return &m_buffer.buffer[size_t(at)];
}

void CFenBiWnd::OnDraw(int nLayer, CDC* pDC)
{
    if (nLayer != 0 || !pDC) return;
    klinepaint::CDcScope scope(pDC);
    const CColorManager* cm = CColorManager::GetInstance();
    const COLORREF ground = cm->GetColor(84);
    // The rows below the header, newest at the top, each filled with its
    // band: the ground is laid only where no row and no header goes (a quote
    // repaints the list, and the rows cover nearly all of it).
    int rows = 0;
    while (m_bHasSymbol && rows < m_nCount && ShownTick(rows)) ++rows;
    // rows counts the trades that can really be drawn. If it falls short of m_nCount, the loop
    // below will stop early, so the whole ground is laid. A count of -1 is taken as 0 rows and
    // needs only the header and the ground beneath it.
    if (!m_bHasSymbol || rows != std::max(m_nCount, 0)) {
        pDC->FillSolidRect(0, 0, m_nWidth, m_nHeight, ground);
    } else {
        const int rowsBottom = kFenBiHeadHeight + kFenBiRowHeight * rows;
        if (rows > 0) {
            // The row bands start at x = 1 and end one pixel before the right edge, so these two
            // strips must be filled on their own.
            pDC->FillSolidRect(0, kFenBiHeadHeight, 1, rowsBottom - kFenBiHeadHeight, ground);
            pDC->FillSolidRect(m_nWidth - 1, kFenBiHeadHeight, 1, rowsBottom - kFenBiHeadHeight, ground);
        }
        if (rowsBottom < m_nHeight) pDC->FillSolidRect(0, rowsBottom, m_nWidth, m_nHeight - rowsBottom, ground);
    }
    if (!m_bHasSymbol) return;
    const int kind = m_nKind;
    const bool spot = IsSpotKind(kind);

    // The header stands as the grids' headers do, on their ground with their
    // text, so it is no light bar over the black skin's rows (nor a dark one
    // over the white skin's).
    pDC->FillSolidRect(0, 0, m_nWidth, kFenBiHeadHeight, cm->GetColor(95));
    scope.Font(m_headFont.Get());
    pDC->SetTextColor(cm->GetColor(96));
    const int w = (m_nWidth - 12) / (spot ? 2 : 3);
    const UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOCLIP;
    CRect rc(6, 0, 6 + w, kFenBiHeadHeight);
    pDC->DrawText(DetailTimeTitle(), &rc, fmt | DT_LEFT);
    rc = CRect(6 + w, 0, 6 + 2 * w, kFenBiHeadHeight);
    pDC->DrawText(LoadLangText(6066), &rc, fmt | DT_CENTER);
    if (!spot) {
        rc = CRect(6 + 2 * w, 0, 6 + 3 * w, kFenBiHeadHeight);
        pDC->DrawText(LoadLangText(6067), &rc, fmt | DT_CENTER);
    }
    if (m_nCount <= 0) return;

    // Spot products share the width between two columns, others among three. At a width of 340, c
    // is 100: the time runs from 6 to 106, the price from 106 to 191, and the arrow stands at 201
    // to 208.
    const int c = (m_nWidth - 40) / (spot ? 2 : 3);
    std::vector<tagPendingArrow> pending;
    std::vector<tagTradeTexts> texts(size_t(std::max(m_nCount, 0)));
    size_t kept = 0; // the kept texts before this one are of older trades
    const bool oldestFirst = CConfig::GetInstance()->IsTradesOldestFirst();
    for (int i = 0; i < m_nCount; ++i) {
        const tagTick* t = ShownTick(i);
        if (!t) break;
        // Kept texts and trades both run from old to new, so the search goes on from the last
        // match and never back. With A B C kept and B C D to show, B is found at 1, C at 2, and
        // only D is made anew. A trade that is not found leaves the start where it was.
        size_t j = kept;
        while (j < m_texts.size() && !TradeTextsFit(m_texts[j], *t, m_nDigits, kind)) ++j;
        if (j < m_texts.size()) {
            texts[size_t(i)] = std::move(m_texts[j]);
            kept = j + 1;
        } else {
            MakeTradeTexts(texts[size_t(i)], *t, m_nDigits, kind);
        }
        const int r = oldestFirst ? i : m_nCount - 1 - i; // by default the newest at the top
        const int y = kFenBiHeadHeight + kFenBiRowHeight * r;
        // The band goes by the trade's place in the window and not by its row on the screen, so
        // reversing the order keeps each trade on its band.
        const int k = i + 1;
        // Rows alternate between the list's background and the grid's darker band.
        const COLORREF band = cm->GetColor(k % 2 ? 99 : 84);
        pDC->FillSolidRect(1, y, m_nWidth - 2, kFenBiRowHeight, band);
        tagTradeCells cells;
        cells.time = CRect(6, y, 6 + c, y + kFenBiRowHeight);
        cells.price = CRect(6 + c, y, 6 + 2 * c - 15, y + kFenBiRowHeight);
        const int ax = cells.price.right + 10;
        cells.arrow = CRect(ax, y + 5, ax + 7, y + 18);
        cells.volume = CRect(6 + 2 * c, y, 6 + 3 * c, y + kFenBiRowHeight);
        cells.bVolume = !spot;
        DrawTrade(pDC, texts[size_t(i)], PreviousTick(i), m_dTolerance, m_nDigits, cells, band, m_timeFont,
                  m_valueFont, pending);
    }
    // This paint's texts become the kept ones for the next; those of trades that have left the
    // list go with the old vector.
    m_texts.swap(texts);
    for (const tagPendingArrow& a : pending) m_arrows.Draw(pDC, a.bUp, a.box);
}

void CFenBiWnd::OnLButtonDblClk(CPoint)
{
    // Only the trade-detail view itself switches its arrangement; the chart
    // page and the shell's stand-in answer nothing here.
    if (!m_pScreen) return;
    if (auto* view = dynamic_cast<CFenbiView*>(m_pScreen->GetParent())) view->ToggleListMode();
}

// ---- the full list -------------------------------------------------------------

CFullFenBiWnd::CFullFenBiWnd() = default;

CFullFenBiWnd::~CFullFenBiWnd()
{
    if (m_pScreen) m_pScreen->KillWndTimer(this, kFenBiReloadTimer);
    if (m_bHasSymbol) CancelRequest();
}

void CFullFenBiWnd::Repaint()
{
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

void CFullFenBiWnd::CancelRequest() { FenBiSendCancel(m_nCode, m_nRequestId); }

void CFullFenBiWnd::OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight)
{
    m_pScreen = pScreen;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    // The state starts cleared at construction; a product set before the
    // list joined its host stays.
    m_nTitleWidth = 230;
    m_nShift = 0;
    // The buttons' ids are their places in the array, and OnButtonDown relies on this: 0 pages to
    // newer trades, 1 to older ones, 2 applies the remembered filter again. The third button has
    // no text.
    const UINT texts[3] = {6081, 6082, 0};
    for (int i = 0; i < 3; ++i) {
        CVirtualButton& b = m_buttons[i];
        b.m_nId = UINT(i);
        b.m_pHandler = this;
        b.m_nFontIndex = 2;
        b.m_nColorIndex = 5;
        b.m_nColorRole = kFullListTextRole;
        b.m_strText = texts[i] ? LoadLangText(texts[i]) : CString();
        if (m_pScreen) m_pScreen->AddWnd(&b, this, TRUE, CRect());
    }
    // The buttons were added with empty rectangles and get their places only here.
    PlaceControls();
    if (m_pScreen) m_pScreen->SetWndTimer(this, kFenBiReloadTimer, kFenBiReloadPeriod);
}

void CFullFenBiWnd::PlaceControls()
{
    if (!m_pScreen) return;
    // The shift is what the title needs beyond 230 pixels, so the buttons stay to the right of it.
    // A title of 260 gives a shift of 30 and puts the first button at 270 to 300.
    const int s = m_nShift;
    m_pScreen->MoveWnd(&m_buttons[0], CRect(240 + s, 0, 270 + s, 40));
    m_pScreen->MoveWnd(&m_buttons[1], CRect(272 + s, 0, 302 + s, 40));
    m_pScreen->MoveWnd(&m_buttons[2], CRect(560 + s, 0, 590 + s, 40));
}

void CFullFenBiWnd::ReloadTexts()
{
    // The buttons keep copies of their texts and must be given new ones. The title and column
    // heads are read from the language texts at each paint, so the repaint is enough for them.
    m_buttons[0].m_strText = LoadLangText(6081);
    m_buttons[1].m_strText = LoadLangText(6082);
    m_buttons[2].m_strText.Empty();
    for (CVirtualButton& b : m_buttons) {
        b.m_nFontIndex = 2;
        b.m_nColorIndex = 5;
        b.m_nColorRole = kFullListTextRole;
        if (m_pScreen) m_pScreen->InvalidateWnd(0, &b);
    }
    Repaint();
}

void CFullFenBiWnd::OnSize(int nWidth, int nHeight)
{
    if (m_bHasSymbol && nHeight != m_nHeight) m_bReloadPending = TRUE;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    // Columns are laid out at once, since the next paint needs them; the trades follow with the
    // timer when the height has changed.
    if (m_bHasSymbol) CalcColumns();
}

void CFullFenBiWnd::OnTimer(UINT nIdEvent)
{
    if (nIdEvent != kFenBiReloadTimer || !m_bReloadPending) return;
    m_bReloadPending = FALSE;
    LoadData(0, TRUE);
    Repaint();
}

void CFullFenBiWnd::SetActive(BOOL bActive)
{
    m_bActive = bActive;
    if (!m_bHasSymbol) return;
    if (bActive) {
        LoadData(0, TRUE);
        Repaint();
    } else {
        CancelRequest();
    }
}

void CFullFenBiWnd::ResetFilter()
{
    // Sequence numbers of -1 put the list back at the newest trades. Nothing is loaded or
    // repainted here, so the change shows only after the caller's next load.
    m_nPredecessorSeq = m_nAnchorSeq = -1;
    m_bAnchorInclusive = m_bForward = FALSE;
    m_bFilterChecked = false;
    m_fMinVolume = m_fMaxVolume = 0;
}

void CFullFenBiWnd::SetSymbol(DWORD nCodeId)
{
    m_bHasSymbol = TRUE;
    m_nCode = nCodeId;
    m_nDigits = DetailProductDigits(nCodeId);
    m_nKind = DetailMarketKind(nCodeId);
    m_dTolerance = DetailPriceTolerance(nCodeId);
    tagDictItem item;
    CString title;
    if (CData::GetInstance()->m_dict.GetItem(nCodeId, item)) title.Format(u"%s %s", item.strName, LoadLangText(6080));
    // The title is measured with the font OnDraw uses for it, and the shared measuring context
    // gets its former font back afterwards.
    int w = 0;
    {
        CDC& dc = klinepaint::MeasureDC();
        CFont* old = dc.SelectObject(m_headFont.Get());
        w = dc.GetTextExtent(title).cx;
        if (old) dc.SelectObject(old);
    }
    m_nTitleWidth = std::max(w, 230);
    m_nShift = m_nTitleWidth - 230;
    PlaceControls();
    // Needs m_nKind from above, because a spot product has no volume column and so gets narrower
    // cells.
    CalcColumns();
    m_fMinVolume = m_fMaxVolume = 0;
    // Sequence numbers of the former product mean nothing for this one, so the paging state is
    // cleared before the load.
    m_nPredecessorSeq = m_nAnchorSeq = -1;
    m_bAnchorInclusive = m_bForward = FALSE;
    LoadData(0, TRUE);
    Repaint();
}

void CFullFenBiWnd::OnDataUpdate(int nId, BOOL bNewRequest)
{
    if (!m_bHasSymbol || (nId != -1 && DWORD(nId) != m_nCode)) return;
    LoadData(0, bNewRequest);
    Repaint();
}

// Starts from the least widths, 6 + 71 + 71 + 100 = 248 for a cell plus a gap of 12, and shares
// out what is left over. A width of 800 holds 3 columns with 20 pixels spare, 6 for each: time and
// price grow to 72, volume to 102, and the cell to 252. Each growth is rounded down and together
// they never exceed the share, so the number of columns stays the same.
void CFullFenBiWnd::CalcColumns()
{
    int tw = 71, pw = 71;
    int vw = IsSpotKind(m_nKind) ? 0 : 100;
    m_nTimeX = 6;
    m_nPriceX = 77;
    m_nVolumeX = 148;
    int W = 148 + vw;
    if (m_nWidth >= W + 12) {
        const int n = m_nWidth / (W + 12);
        const int e = (m_nWidth % (W + 12)) / n;
        tw = tw + tw * e / (tw + pw + vw);
        pw = pw + pw * e / (tw + pw + vw);
        vw = vw + vw * e / (tw + pw + vw);
        m_nPriceX = tw + 6;
        m_nVolumeX = m_nPriceX + pw;
        W = m_nVolumeX + vw;
    }
    m_nTimeW = tw;
    m_nPriceW = pw;
    m_nVolumeW = vw;
    m_nCellW = W;
}

// The title takes 40 pixels and the column heads 20, so a height of 480 leaves (480 - 60) / 20 =
// 21 rows. Below 80 there is still one row, which also keeps OnDraw from dividing by zero.
int CFullFenBiWnd::RowsPerColumn() const { return m_nHeight >= 80 ? (m_nHeight - 60) / 20 : 1; }

int CFullFenBiWnd::ColumnCount() const { return m_nWidth >= m_nCellW + 12 ? m_nWidth / (m_nCellW + 12) : 1; }

const tagTick* CFullFenBiWnd::ShownTick(int i) const
{
    if (m_nCount <= 0 || i < 0 || i >= m_nCount) return nullptr;
    const size_t at = size_t(m_nStart + i);
    return at < m_buffer.buffer.size() ? &m_buffer.buffer[at] : nullptr;
}

const tagTick* CFullFenBiWnd::PreviousTick(int i) const
{
    if (i == 0 && !m_bHasPredecessor) return nullptr;
    const int at = m_nStart + i - 1;
    // Entries before nFirstValid are not used for a comparison, even though they lie within the
    // buffer.
    if (at < 0 || at < m_buffer.nFirstValid || size_t(at) >= m_buffer.buffer.size()) return nullptr;
    return &m_buffer.buffer[size_t(at)];
}

// Loads one page around the paging state. m_nAnchorSeq is the trade the page starts from, or -1
// for the newest; m_bForward tells the direction; m_bAnchorInclusive tells that the anchor was on
// the page before and must be dropped from this one. Mode 0 is a normal load, mode 1 the single
// repeat made when a page came out short.
bool CFullFenBiWnd::LoadData(int nMode, BOOL bNewRequest)
{
    if (!m_bActive) {
        m_nCount = -1;
        return false;
    }
    // For a page of P trades, the newest page asks for P + 1, the extra one being the predecessor.
    // Paging to older trades asks for P + 2, predecessor and anchor included. Paging to newer ones
    // asks for P + 1, as there the anchor is itself the predecessor.
    int m = PageSize() + (m_bAnchorInclusive ? 1 : 0);
    tagKLineRequestIds ids;
    if (bNewRequest) FenBiFillRequest(ids, m_nRequestId);
    int index = -1;
    if (m_bForward && !m_bAnchorInclusive && m_nPredecessorSeq != -1) {
        index = m_nPredecessorSeq;
        ++m;
    } else if (m_bForward) {
        index = m_nAnchorSeq;
    } else {
        index = m_nAnchorSeq;
        ++m;
    }
    const int count = m_bForward ? m : -m;
    // A page of the past stays on the screen while the store fetches the
    // trades it lacks for the next one (below).
    const bool anchored = nMode == 0 && m_nAnchorSeq != -1;
    tagTickSeries shown;
    // GetOneDetail writes into m_buffer, so the shown page must be copied before the call. A list
    // at the newest trades has no need of this and skips the copy.
    if (anchored) shown = m_buffer;
    const int shownStart = m_nStart, shownCount = m_nCount, predecessorSeq = m_nPredecessorSeq;
    const BOOL hasPredecessor = m_bHasPredecessor;
    const bool ok = CData::GetInstance()->m_detail.GetOneDetail(
        m_nCode, index, count, m_buffer, bNewRequest ? &ids : nullptr, bNewRequest != 0, m_fMinVolume, m_fMaxVolume);
    if (!ok || !FenBiQuoteReadable(m_nCode) || m_buffer.nWindowCount <= 0) {
        m_nCount = -1;
        return false;
    }
    m_nStart = m_buffer.nWindowStart;
    m_nCount = m_buffer.nWindowCount;
    auto seqAt = [this](int at) { return m_buffer.buffer[size_t(at)].field5; };

    if (m_bForward && m_bAnchorInclusive) {
        m_nPredecessorSeq = seqAt(m_nStart);
        m_bHasPredecessor = TRUE;
    } else if (m_bForward && m_nPredecessorSeq == -1) {
        m_bHasPredecessor = FALSE;
    } else if (m_bForward) {
        m_nPredecessorSeq = seqAt(m_nStart);
        m_bHasPredecessor = TRUE;
        ++m_nStart;
        --m_nCount;
        --m;
    } else {
        // Only a full answer contains the extra trade before the page, which is then stepped over.
        // A shorter one has reached the oldest trade, which has no predecessor.
        if (m_nCount == m) {
            m_nPredecessorSeq = seqAt(m_nStart);
            m_bHasPredecessor = TRUE;
            ++m_nStart;
            --m_nCount;
        } else {
            m_nPredecessorSeq = -1;
            m_bHasPredecessor = FALSE;
        }
        // From here on m no longer counts the predecessor, so that the check for a short page
        // compares like with like.
        --m;
    }
    if (m_nCount <= 0) {
        m_nCount = -1;
        return false;
    }
    if (nMode == 0) {
        // The store answers a new request from what it holds and, when that
        // is short, asks the server for the rest under the request's number.
        const bool fetching = bNewRequest && ids.nReqId == ids.nNextId;
        if (anchored && m_nCount < m && fetching) {
            // Fewer trades than a page, and the store went to the server for
            // the rest: not yet an end of the day's trades. The page shown
            // stays until they come (the store's notice reloads it); a full
            // page from this end now would go back only as far as the store
            // reached, and the next step would show its trades again.
            m_buffer = std::move(shown);
            m_nStart = shownStart;
            m_nCount = shownCount;
            m_nPredecessorSeq = predecessorSeq;
            m_bHasPredecessor = hasPredecessor;
            return m_nCount > 0;
        }
        if (m_nCount < m && m_nAnchorSeq != -1) {
            // The page ran into an end of the day's trades: a full page from that end.
            m_nSavedAnchorSeq = m_nAnchorSeq;
            m_bSavedInclusive = m_bAnchorInclusive;
            if (m_bForward) {
                m_nPredecessorSeq = -1;
                m_nAnchorSeq = seqAt(m_nStart + m_nCount - 1);
            } else {
                m_nAnchorSeq = seqAt(m_nStart);
            }
            m_bAnchorInclusive = FALSE;
            // Turns round at the end that was reached: a short page of older trades is filled
            // forward from the oldest one, a short page of newer trades backward from the newest.
            // Mode 1 never comes through here, so the call nests only once.
            m_bForward = !m_bForward;
            return LoadData(1, FALSE);
        }
        // Drops the anchor, which the page before already showed. Going forward it is the first
        // trade of the window and becomes the predecessor at m_nStart - 1; going back it is the
        // last, so a lower count is enough.
        if (m_bAnchorInclusive) {
            if (m_bForward) ++m_nStart;
            if (--m_nCount <= 0) {
                m_nCount = -1;
                return false;
            }
        }
    } else {
        m_nAnchorSeq = m_nSavedAnchorSeq;
        m_bAnchorInclusive = m_bSavedInclusive;
        m_bForward = !m_bForward;
    }
    // A page that ends with the newest trade gives up its anchor. Later loads then follow new
    // trades as they come, where an anchored page would stand still.
    if (uint32_t(seqAt(m_nStart + m_nCount - 1)) == m_buffer.nNewestIndex) {
        m_nAnchorSeq = -1;
        m_bAnchorInclusive = FALSE;
        m_bForward = FALSE;
    }
    return true;
}

void CFullFenBiWnd::PageFrom(int nSeq, BOOL bForward)
{
    // The same step asked for twice changes nothing and is not sent again. This is what ends
    // repeated paging at the day's oldest trade, where the anchor stays the same.
    if (m_nAnchorSeq == nSeq && m_bAnchorInclusive && m_bForward == bForward) return;
    m_nAnchorSeq = nSeq;
    m_bAnchorInclusive = TRUE;
    m_bForward = bForward;
    LoadData(0, TRUE);
}

void CFullFenBiWnd::PageNewer()
{
    // Without an anchor the list already stands at the newest trades.
    if (!m_bHasSymbol || m_nCount == -1 || m_nAnchorSeq == -1) return;
    // The last shown trade becomes both the anchor and the predecessor, so the first trade of the
    // next page gets its direction from it.
    const int seq = SequenceOf(ShownTick(m_nCount - 1));
    m_nPredecessorSeq = seq;
    PageFrom(seq, TRUE);
    Repaint();
}

void CFullFenBiWnd::PageOlder()
{
    if (!m_bHasSymbol || m_nCount == -1) return;
    m_nPredecessorSeq = -1;
    // The oldest shown trade becomes the anchor of the next page back, and LoadData leaves it out
    // there.
    PageFrom(SequenceOf(ShownTick(0)), FALSE);
    Repaint();
}

// Checks everything before storing anything, so a refused filter leaves the present one and its
// page as they were. An unticked filter ignores the texts but still remembers them.
bool CFullFenBiWnd::ApplyVolumeFilter(bool bChecked, const CString& strMin, const CString& strMax)
{
    double lo = 0, hi = 0;
    if (bChecked) {
        if (!ParseFilterVolume(strMin, lo) || !ParseFilterVolume(strMax, hi)) return false;
        // Limits are compared only when both are set: "10K" with an empty maximum passes, "10K"
        // with "5K" is refused. A maximum that is typed but comes to 0 is refused below.
        if (lo != 0 && hi != 0 && lo > hi) return false;
        if (!strMax.IsEmpty() && hi == 0) return false;
    }
    m_bFilterChecked = bChecked;
    m_strMinText = strMin;
    m_strMaxText = strMax;
    m_fMinVolume = bChecked ? float(lo) : 0.0f;
    m_fMaxVolume = bChecked ? float(hi) : 0.0f;
    // A new filter changes which trades make up a page, so paging starts again from the newest.
    m_nPredecessorSeq = m_nAnchorSeq = -1;
    m_bAnchorInclusive = m_bForward = FALSE;
    LoadData(0, TRUE);
    Repaint();
    return true;
}

void CFullFenBiWnd::OnButtonDown(UINT nId)
{
    switch (nId) {
    case 0: PageNewer(); break;
    case 1: PageOlder(); break;
    // Runs the last accepted filter again with its remembered texts, which also brings the list
    // back to the newest trades.
    case 2: ApplyVolumeFilter(m_bFilterChecked, m_strMinText, m_strMaxText); break;
    default: break;
    }
}

void CFullFenBiWnd::OnKeyDown(UINT nChar)
{
    switch (nChar) {
    case VK_ESCAPE: {
        if (!m_pScreen) return;
        CWnd* owner = m_pScreen->GetParent();
        // The owner is checked by its class: the chart page goes back to its
        // previous mode, the trade-detail view back to the panel and short list.
        if (auto* chart = dynamic_cast<CChartPageBase*>(owner)) {
            // A previous mode of -1 means there is none, and mode 0 is taken instead.
            const int prev = chart->GetPrevChartMode();
            chart->SetChartMode(prev != -1 ? prev : 0);
        } else if (auto* view = dynamic_cast<CFenbiView*>(owner)) {
            // ToggleListMode works both ways, so the check for mode 3 makes sure that Escape only
            // ever leaves the full list.
            if (view->m_nListMode == 3) view->ToggleListMode();
        }
        return;
    }
    // Page Up goes to newer trades and Page Down to older ones, in whichever order the rows are
    // drawn.
    case VK_PRIOR: PageNewer(); return;
    case VK_NEXT: PageOlder(); return;
    default: return;
    }
}

void CFullFenBiWnd::OnLButtonDblClk(CPoint)
{
    if (!m_pScreen) return;
    if (auto* view = dynamic_cast<CFenbiView*>(m_pScreen->GetParent())) view->ToggleListMode();
}

void CFullFenBiWnd::OnDraw(int nLayer, CDC* pDC)
{
    if (nLayer != 0 || !pDC) return;
    klinepaint::CDcScope scope(pDC);
    const CColorManager* cm = CColorManager::GetInstance();
    pDC->FillSolidRect(0, 0, m_nWidth, m_nHeight, cm->GetColor(84));
    if (!m_bHasSymbol) return;
    const int kind = m_nKind;
    const bool spot = IsSpotKind(kind);
    // One column takes its cell and a gap of 12 pixels; lines, heads and rows all start from
    // multiples of this step.
    const int R = RowsPerColumn(), C = ColumnCount(), step = m_nCellW + 12;

    CPen pen(PS_SOLID, 1, kFenBiGridLine);
    scope.Pen(&pen);
    auto line = [pDC](int x0, int y0, int x1, int y1) {
        pDC->MoveTo(x0, y0);
        pDC->LineTo(x1, y1);
    };
    line(0, 0, 0, m_nHeight);
    line(C * step, 0, C * step, m_nHeight);
    line(0, 40, C * step, 40);
    line(0, 60, C * step, 60);
    for (int i = 1; i < C; ++i) line(i * step, 40, i * step, m_nHeight);

    scope.Font(m_headFont.Get());
    pDC->SetTextColor(cm->GetColor(kFullListTextRole));
    const UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOCLIP;
    tagDictItem item;
    if (CData::GetInstance()->m_dict.GetItem(m_nCode, item)) {
        CString title;
        title.Format(u"%s %s", item.strName, LoadLangText(6080));
        CRect rc(0, 0, m_nTitleWidth, 40);
        // The title is read as written: an "&" in it ("Time & Sales") is no
        // access-key mark.
        pDC->DrawText(title, &rc, fmt | DT_LEFT | DT_NOPREFIX);
    }
    const CString timeTitle = DetailTimeTitle();
    for (int i = 0; i < C; ++i) {
        const int b = i * step;
        CRect rc(b + m_nTimeX, 40, b + m_nTimeX + m_nTimeW, 60);
        pDC->DrawText(timeTitle, &rc, fmt | DT_LEFT);
        rc = CRect(b + m_nPriceX, 40, b + m_nPriceX + m_nPriceW, 60);
        pDC->DrawText(LoadLangText(6066), &rc, fmt | DT_CENTER);
        if (!spot) {
            rc = CRect(b + m_nVolumeX, 40, b + m_nVolumeX + m_nVolumeW, 60);
            pDC->DrawText(LoadLangText(6067), &rc, fmt | DT_CENTER);
        }
    }
    if (m_nCount <= 0) return;
    std::vector<tagPendingArrow> pending;
    const bool oldestFirst = CConfig::GetInstance()->IsTradesOldestFirst();
    for (int i = 0; i < m_nCount; ++i) {
        const tagTick* t = ShownTick(i);
        if (!t) break;
        const int k = oldestFirst ? i : m_nCount - 1 - i;
        // Columns fill from top to bottom, then from left to right. With 21 rows, k = 25 falls in
        // column 1, row 4, at y = 60 + 20 * 4 = 140.
        const int x = (k / R) * step, y = 60 + 20 * (k % R);
        tagTradeCells cells;
        cells.time = CRect(x + m_nTimeX, y, x + m_nTimeX + m_nTimeW, y + 20);
        // The price cell gives up its last 15 pixels to the arrow, which stands 2 pixels to its
        // right and is 7 wide.
        cells.price = CRect(x + m_nPriceX, y, x + m_nPriceX + m_nPriceW - 15, y + 20);
        const int r = cells.price.right;
        cells.arrow = CRect(r + 2, y + 3, r + 9, y + 16);
        cells.volume = CRect(x + m_nVolumeX, y, x + m_nVolumeX + m_nVolumeW, y + 20);
        cells.bVolume = !spot;
        tagTradeTexts texts;
        // Texts are made anew at each paint here; only the short list keeps them from one paint to
        // the next.
        MakeTradeTexts(texts, *t, m_nDigits, kind);
        DrawTrade(pDC, texts, PreviousTick(i), m_dTolerance, m_nDigits, cells, cm->GetColor(84), m_timeFont,
                  m_valueFont, pending);
    }
    for (const tagPendingArrow& a : pending) m_arrows.Draw(pDC, a.bUp, a.box);
}
