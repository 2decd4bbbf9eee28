// Writing one page record into one grid row: text, colour, background, font
// and flash of every cell by its column id and the product's market kind.
#include "quoteboard/GridManager.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeSettings.h"

#include <cmath>
#include <iterator>

namespace {

constexpr COLORREF kBoardGrey = 0x7F7F7F;
constexpr COLORREF kBoxText = 0xFFFFFF;

// A quote slot of a byte offset of the quote block.
int SlotAt(int offset) { return offset / 4 + 1; }

// A quote value as a number; the empty marker and NaN read as 0.
double ValueOf(const tagQuote& q, int offset)
{
    // Offsets count bytes and slots are four bytes wide, starting at 1, so offset 36 is slot 10. A
    // caller that must tell an empty slot from a real 0 has to ask IsEmptyAt, since both come back
    // from here as 0.
    const float f = q.F(SlotAt(offset));
    return (IsEmptyValue(f) || std::isnan(f)) ? 0.0 : double(f);
}

// Compares the raw bits, because the marker read as a float is a NaN and a NaN equals nothing, not
// even itself.
bool IsEmptyAt(const tagQuote& q, int offset) { return q.U(SlotAt(offset)) == 0xFFFFFFFFu; }

// Rounding to four digits comes first, so 0.00004 counts as zero while 0.0001 does not.
bool IsZero4(double v) { return std::fabs(RoundPrice(4, v)) <= 1e-5; }

// "A/B/C" gives "C", and a text without a slash comes back whole.
CString AfterLastSlash(const CString& s)
{
    const int at = s.ReverseFind(u'/');
    return at < 0 ? s : s.Mid(at + 1);
}

// 10^-n for the digits a price can have; other values are computed.
double TenToMinus(int n)
{
    static const double table[] = {1, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10, 1e-11};
    return (n >= 0 && n < int(std::size(table))) ? table[n] : std::pow(10.0, -n);
}

CString FormatQuoteTime(uint32_t t)
{
    // Neither value is a time. As 0 never gets past this line, the initial s_lastTime of 0 cannot
    // be taken for a cached time.
    if (t == 0 || t == 0xFFFFFFFFu) return u"---";
    // Many products of a page carry the same second: the last text is reused
    // while the display time zone stays the same.
    static uint32_t s_lastTime = 0;
    static int s_lastZone = 0;
    static CString s_lastText;
    if (t == s_lastTime && g_nDisplayTimeZone == s_lastZone && !s_lastText.IsEmpty()) return s_lastText;
    tagDateTimeParts p{};
    SplitTimeInZone(int64_t(t), p);
    CString s;
    s.Format(u"%d-%d-%d %02d:%02d:%02d", p.nYear, p.nMonth, p.nDay, p.nHour, p.nMinute, p.nSecond);
    s_lastTime = t;
    s_lastZone = g_nDisplayTimeZone;
    s_lastText = s;
    return s;
}

// Takes a fraction: 0.0123 becomes "1.23%". A rate that is already in percent must be divided by
// 100 before the call.
CString Percent(double fraction)
{
    CString s;
    s.Format(u"%.2f%%", fraction * 100.0);
    return s;
}

// Judges the printed text and not the number, so "0.00%" and "-0.0" both count as zero. An empty
// text and "---" pass as well.
bool OnlyZeros(const CString& s)
{
    for (int i = 0; i < s.GetLength(); ++i) {
        const char16_t c = s[i];
        if (c != u'0' && c != u'.' && c != u'%' && c != u'-') return false;
    }
    return true;
}

COLORREF UpColour()
{
    return CColorManager::GetInstance()->GetUpColor(CUserUsageHabit::GetInstance()->GetUpDownColorMode());
}
COLORREF DownColour()
{
    return CColorManager::GetInstance()->GetDownColor(CUserUsageHabit::GetInstance()->GetUpDownColorMode());
}
// A COLORREF keeps blue in its high byte, so 0xD7D1C7 is red 0xC7, green 0xD1 and blue 0xD7.
COLORREF EqualColour() { return CColorManager::GetInstance()->IsWhiteSkin() ? 0x333333 : 0xD7D1C7; }

COLORREF SignColour(double v)
{
    if (v > 1e-6) return UpColour();
    if (v < -1e-6) return DownColour();
    return EqualColour();
}

// Rise/fall against a reference: grey without a reference, 0 when unchanged.
COLORREF RiseFall(int digits, double v, double r)
{
    // The tolerance is a tenth of the last digit. With two digits it is 0.001: against 10.00, a
    // value of 10.01 is a rise and 10.0005 is unchanged, while a reference below 0.001 counts as
    // missing.
    const double t = TenToMinus(digits + 1);
    if (r < t) return kBoardGrey;
    if (v - r > t) return UpColour();
    if (v - r < -t) return DownColour();
    return 0;
}

// The spread in the product's points (pips), as its column shows it.
double SpreadPointsOf(const tagQuote& q, int digits, const RAVN5_DATA_SYMBOL* sym)
{
    // The pip is PipsRatio units of the last digit. With 5 digits and a ratio of 10 it is 0.0001,
    // so 1.10012 against 1.10000 gives 1.2 points. Without a symbol, or with a ratio of 0, the pip
    // is 1 and the result is the plain price difference, which also avoids a division by zero.
    const unsigned r = sym ? unsigned(sym->PipsRatio) : 0u;
    double pip = double(r) * TenToMinus(digits);
    if (pip <= 0) pip = 1.0;
    return (RoundPrice(digits, ValueOf(q, 36)) - RoundPrice(digits, ValueOf(q, 40))) / pip;
}

CString SpreadText(const tagQuote& q, int digits, const RAVN5_DATA_SYMBOL* sym)
{
    const unsigned r = sym ? unsigned(sym->PipsRatio) : 0u;
    const double spread = SpreadPointsOf(q, digits, sym);
    int decimals = 0;
    // Counts the powers of ten in the ratio, so that a fraction of a pip stays visible: a ratio of
    // 1 gives no decimals, 10 gives one and 100 gives two.
    for (unsigned v = r; v >= 10; v /= 10) ++decimals;
    CString s;
    // A spread below half of the last shown decimal is printed as 0.0, as a tiny negative one
    // would otherwise come out as "-0.0".
    s.Format(u"%.*f", decimals, std::fabs(spread) < 0.5 * TenToMinus(decimals) ? 0.0 : spread);
    if (OnlyZeros(s)) s = u"0";
    return s;
}

} // namespace

double BoardSpreadPoints(const tagQuote& q)
{
    // A missing price gives a number far below any real spread, so it cannot be mistaken for a
    // spread of 0, which ValueOf alone would produce.
    if (IsEmptyAt(q, 36) || IsEmptyAt(q, 40)) return -1e300;
    tagSymbolTradeInfo info;
    CTradeData::GetInstance()->GetSymbolTradeInfo(q.nCodeId, info);
    // The shared pointer has to outlive the call below, which works on the raw symbol pointer
    // inside the product.
    const std::shared_ptr<tagTradeProduct> product = FindBoardProduct(q.nCodeId);
    return SpreadPointsOf(q, info.nDigits, product ? product->pSymbol.get() : nullptr);
}

COLORREF CGridManager::MoveColour(int digits, double value, double reference) const
{
    const COLORREF c = RiseFall(digits, value, reference);
    // Black on the black skin would vanish: unchanged is written in the board text colour.
    return c == 0 ? GetBoardColors().text : c;
}

// The mask names only text and text colour, so the background, font and data a cell already has
// are left alone.
void CGridManager::SetCell(int row, int col, const CString& text, COLORREF fg)
{
    GV_ITEM item;
    item.mask = GVIF_TEXT | GVIF_FGCLR;
    item.row = row;
    item.col = col;
    item.strText = text;
    item.crFgClr = fg;
    m_pGrid->SetItem(&item);
}

// Remembers the last direction by product code: 1 risen, 2 fallen, 0 unchanged or without a usable
// previous price. FormatKind4Row reads it back when a later quote brings no move.
void CGridManager::SetPriceState(DWORD code, int digits, double newPrice, double previousPrice)
{
    const double t = TenToMinus(digits + 1);
    int state = 0;
    if (previousPrice >= t) state = newPrice - previousPrice > t ? 1 : (newPrice - previousPrice < -t ? 2 : 0);
    m_priceState[code] = state;
}

int CGridManager::GetPriceState(DWORD code) const
{
    auto it = m_priceState.find(code);
    return it == m_priceState.end() ? 0 : it->second;
}

COLORREF CGridManager::PriceStateColor(int state) const
{
    return state == 1 ? UpColour() : (state == 2 ? DownColour() : kBoardGrey);
}

// The index is only right together with the page in m_pPrevious, so both have to change together.
// The pointer leads into that page and must not be kept beyond it.
const tagQuote* CGridManager::PreviousOf(DWORD code) const
{
    auto it = m_previousIndex.find(code);
    return it == m_previousIndex.end() ? nullptr : &m_pPrevious->rows[it->second];
}

// The kind selects the row writer; an unknown kind writes no cells, yet the row still gets its
// product code. The index refers to the current page while the row refers to the grid, and each is
// checked against its own bound.
void CGridManager::FormatRow(int row, int index, int kind)
{
    if (!m_pGrid || index < 0 || index >= kKDataMaxPageRows) return;
    switch (kind) {
    case 1:
    case 2:
    case 3: FormatKind123Row(row, index, kind); break;
    case 4:
    case 8: FormatKind4Row(row, index); break;
    default: break;
    }
    // The row's product is found by the first column's data, whichever column
    // comes first in the user's set.
    if (row < m_pGrid->GetRowCount()) m_pGrid->SetItemData(row, 0, LPARAM(m_pCurrent->rows[index].nCodeId));
    // Rows outside the visible range are filled but not redrawn.
    if (row >= m_nVisibleFirst && row <= m_nVisibleLast) m_pGrid->RedrawRow(row);
}

void CGridManager::FormatKind4Row(int row, int index)
{
    CGridCtrl& g = *m_pGrid;
    if (row >= g.GetRowCount()) return;
    const tagQuote& q = m_pCurrent->rows[index];
    const tagQuote* prev = PreviousOf(q.nCodeId);
    const bool valid = q.nFilled != 0;
    tagSymbolTradeInfo info;
    CTradeData* td = CTradeData::GetInstance();
    td->GetSymbolTradeInfo(q.nCodeId, info);
    const int digits = info.nDigits;
    const std::string codeText = CodeIntToString(q.nCodeId);
    const std::shared_ptr<tagTradeProduct> product = FindBoardProduct(q.nCodeId);
    const RAVN5_DATA_SYMBOL* sym = product ? product->pSymbol.get() : nullptr;
    const tagBoardColors bc = GetBoardColors();
    const bool white = CColorManager::GetInstance()->IsWhiteSkin();
    const CString tradeName = AfterLastSlash(info.strTradeName);
    // A record that is not filled still has its cells written, mostly in grey, so the row keeps
    // its place.
    auto greyIf = [&](COLORREF c) { return valid ? c : kBoardGrey; };

    g.SetRowHeight(row, 30);
    for (int col = 0; col < g.GetColumnCount(); ++col) {
        const int id = ColumnIdAt(col);
        // Columns 2 and 3 are left out because their background shows the price move and is set in
        // their own case below. Painting the row stripes here would wipe a colour that should last
        // between quotes.
        if (id != 2 && id != 3) {
            const bool even = row % 2 == 0;
            g.SetItemBkColour(row, col, white ? (even ? 0xD6DED7 : 0xD1D1D1) : (even ? bc.altBack : bc.back));
        }
        g.SetItemSelBkColour(row, col, bc.selection);
        CString text;
        switch (id) {
        case 0: SetCell(row, col, tradeName, greyIf(bc.text)); break;
        case 1: {
            const double price = ValueOf(q, 16);
            FormatPriceOrDash(text, false, digits, price);
            SetCell(row, col, text, greyIf(MoveColour(digits, price, ValueOf(q, 0))));
            // The flash compares the product with its own previous quote.
            if (valid && prev && std::fabs(ValueOf(*prev, 16) - price) > 1e-6) g.SetItemFlash(row, col);
            break;
        }
        case 2:
        case 3: {
            const int off = id == 2 ? 36 : 40;
            const double price = ValueOf(q, off);
            FormatPriceOrDash(text, false, digits, price);
            SetCell(row, col, text, kBoxText);
            g.HideItemSelection(row, col);
            g.SetItemFont(row, col, &m_lfPrice);
            // Leaves before the price state is touched, so the remembered direction survives a
            // record that is not filled.
            if (!valid) {
                g.SetItemBkColour(row, col, kBoardGrey);
                break;
            }
            // Each box is compared with its own previous price. Suppose the price at offset 36
            // goes from 10.00 to 10.02: the box takes the rise colour and state 1 is stored. If
            // the next quote is 10.02 again, c is 0 and the stored state keeps the box in the rise
            // colour. The state is held once per product, so both boxes fall back on the same one.
            const COLORREF c = prev ? RiseFall(digits, price, ValueOf(*prev, off)) : 0;
            if (c != 0) {
                g.SetItemBkColour(row, col, c);
                SetPriceState(q.nCodeId, digits, ValueOf(q, 36), prev ? ValueOf(*prev, 36) : 0.0);
            } else {
                const COLORREF s = PriceStateColor(GetPriceState(q.nCodeId));
                if (s != g.GetItemBkColour(row, col)) g.SetItemBkColour(row, col, s);
            }
            break;
        }
        case 4:
            // Empty has to be tested before ValueOf, which would turn it into a change of 0.
            if (IsEmptyAt(q, 32))
                text = u"---";
            else
                FormatPriceOrDash(text, true, digits, ValueOf(q, 32));
            SetCell(row, col, text, greyIf(SignColour(ValueOf(q, 32))));
            break;
        case 5: SetCell(row, col, FormatQuoteTime(q.U(SlotAt(52))), bc.text); break;
        case 8: {
            if (tradeName.IsEmpty()) {
                SetCell(row, col, CString(), bc.text);
                break;
            }
            text = q.strName;
            tagDictItem item;
            if (CData::GetInstance()->m_dict.GetItem(q.nCodeId, item)) {
                const int mode = CConfig::GetInstance()->m_nDisplayMode;
                text = mode == 1 ? item.strNameBig5 : (mode == 2 ? item.strNameEn : item.strNameGB);
                // A symbol here implies a product, since sym is taken from it, so product can be
                // used without a check of its own. If no futures contract name can be formed, the
                // last part of the display name is shown.
                if (mode == 2 && sym && sym->type == 2) {
                    CString fut;
                    text =
                        FormatFuturesContractName(item.strNameEn, fut) ? fut : AfterLastSlash(product->strDisplayName);
                }
                // The dictionary may lack a name in the chosen language; the quote's own name then
                // fills the cell.
                if (text.IsEmpty()) text = q.strName;
            }
            SetCell(row, col, text, greyIf(bc.text));
            g.SetItemData(row, col, LPARAM(q.nCodeId));
            break;
        }
        case 9:
        case 12: {
            const int off = id == 9 ? 4 : 0;
            FormatPriceOrDash(text, false, digits, ValueOf(q, off));
            // Column 12 shows the reference itself, so it is compared with itself and comes out in
            // the text colour, or in grey when there is no reference.
            SetCell(row, col, text, greyIf(MoveColour(digits, ValueOf(q, off), ValueOf(q, 0))));
            break;
        }
        case 10:
        case 11: {
            const int off = id == 10 ? 8 : 12;
            FormatPriceOrDash(text, false, digits, ValueOf(q, off));
            const COLORREF c = valid
                ? CConfig::GetInstance()->GetRiseFallColorOrEqual(digits, float(ValueOf(q, off)), float(ValueOf(q, 0)))
                : bc.text;
            SetCell(row, col, text, c);
            break;
        }
        case 14:
        case 17: {
            const int off = id == 14 ? 64 : 68;
            if (IsEmptyAt(q, off)) {
                SetCell(row, col, u"---", kBoardGrey);
                break;
            }
            text = Percent(ValueOf(q, off));
            COLORREF c = SignColour(ValueOf(q, off));
            // Column 14 is coloured by its printed text. A fraction of 0.00004 prints as "0.00%"
            // and gets the unchanged colour, although SignColour would call it a rise.
            if (id == 14) c = text[0] == u'-' ? DownColour() : (OnlyZeros(text) ? EqualColour() : UpColour());
            SetCell(row, col, text, greyIf(c));
            break;
        }
        case 15:
        case 16:
            // The rates are in percent and Percent multiplies by 100, hence the division: 0.5
            // becomes 0.005 and prints as "0.50%".
            if (sym)
                text = Percent((id == 15 ? sym->SellRate : sym->BuyRate) / 100.0);
            else
                text = u"---";
            SetCell(row, col, text, greyIf(bc.text));
            break;
        case 21: SetCell(row, col, SpreadText(q, digits, sym), greyIf(bc.text)); break;
        case 22: g.SetItemText(row, col, u"---"); break;
        case 26:
            text.Format(u"%d", q.nPosition);
            SetCell(row, col, text, greyIf(bc.text));
            break;
        case 30: {
            int err = 0;
            if (product && IsProductTradable(codeText, &err))
                text.Format(u"%.2f", CTradeSettings::GetInstance()->LotsToOffer(*product));
            else
                text = u"---";
            // The lots come from the trade settings and not from the quote, so an unfilled record
            // does not turn them grey.
            SetCell(row, col, text, bc.text);
            break;
        }
        case 1536:
            if (sym) {
                text = FormatQuoteTime(uint32_t(sym->endtime));
                // FormatQuoteTime gives "---" for 0; here an end time of 0 is shown as a zero date
                // instead, and the dashes are kept for a product without a symbol.
                if (sym->endtime == 0) text = u"0-0-0 00:00:00";
            } else {
                text = u"---";
            }
            SetCell(row, col, text, greyIf(bc.text));
            break;
        default: SetCell(row, col, u"---", greyIf(bc.text)); break;
        }
    }
}

void CGridManager::FormatKind123Row(int row, int index, int kind)
{
    CGridCtrl& g = *m_pGrid;
    if (row >= g.GetRowCount()) return;
    const tagQuote& q = m_pCurrent->rows[index];
    const tagQuote* prev = PreviousOf(q.nCodeId);
    const bool valid = q.nFilled != 0;
    const int digits = BoardDigitsOf(q.nCodeId);
    const double preClose = ValueOf(q, 0);
    auto grey = [&](COLORREF c) { return valid ? c : kBoardGrey; };
    auto price = [&](int off, bool keepZero = false) {
        CString s;
        FormatFloatPrice(s, digits, q.F(SlotAt(off)), keepZero);
        return s;
    };
    // Colours are judged at two digits whatever digits the price is printed with, so a move must
    // exceed 0.001 to count.
    auto rf = [&](double v) { return grey(MoveColour(2, v, preClose)); };
    // Volume columns turn the change colour when the product's own value moved.
    auto volumeColour = [&](int off) {
        const double v = ValueOf(q, off);
        // A value of -1 never counts as moved, which is what the test of v + 1 against zero sifts
        // out. A first quote, with no previous one, keeps the base colour too.
        const bool moved =
            prev && !IsZero4(v + 1) && std::fabs(RoundPrice(4, v) - RoundPrice(4, ValueOf(*prev, off))) > 1e-5;
        return grey(moved ? m_crVolumeChange : m_crVolume);
    };
    auto signedVolume = [&](int off) {
        CString s;
        FormatSignedVolume(s, q.F(SlotAt(off)));
        return s;
    };
    auto volume = [&](int off) {
        CString s;
        FormatVolume(s, q.F(SlotAt(off)));
        return s;
    };
    auto pct = [&](int off, bool zeroDash) {
        // Tested first, because ValueOf reads an empty slot as 0 and a caller without zeroDash
        // would then print "0.00%".
        if (IsEmptyAt(q, off)) return CString(u"---");
        if (zeroDash && IsZero4(ValueOf(q, off))) return CString(u"---");
        return Percent(ValueOf(q, off));
    };

    for (int col = 0; col < g.GetColumnCount(); ++col) {
        const int id = ColumnIdAt(col);
        // These defaults stand for each column that the kind does not fill: a case that skips its
        // text assignment leaves the dashes in place.
        CString text = u"---";
        COLORREF c = grey(m_crValue);
        switch (id) {
        case 0:
            text = q.strSymbol;
            c = grey(m_crName);
            break;
        case 8:
            text = q.strName;
            c = grey(m_crName);
            break;
        case 1: {
            const double p = ValueOf(q, 16);
            text = price(16);
            c = rf(p);
            if (valid && prev && std::fabs(ValueOf(*prev, 16) - p) > 1e-6) g.SetItemFlash(row, col);
            break;
        }
        case 2:
        case 3: {
            const int off = id == 2 ? 36 : 40;
            // Only kind 2 replaces a zero price by a text of its own; the other kinds pass the
            // zero on to the price formatter.
            text = IsZero4(ValueOf(q, off)) && kind == 2 ? LoadLangText(33634) : price(off);
            c = rf(ValueOf(q, off));
            g.SetItemButton(row, col);
            g.SetItemFont(row, col, &m_lfPrice);
            break;
        }
        case 4:
            // The change needs a current price: with offset 16 at zero the cell shows dashes
            // whatever offset 32 holds.
            text = (IsZero4(ValueOf(q, 16)) || IsZero4(ValueOf(q, 32))) ? CString(u"---") : price(32, true);
            c = (kind != 1 && IsEmptyAt(q, 32)) ? kBoardGrey : grey(SignColour(ValueOf(q, 32)));
            break;
        case 5:
            text = FormatQuoteTime(q.U(SlotAt(52)));
            c = grey(m_crTime);
            break;
        case 6:
            text = signedVolume(20);
            c = volumeColour(20);
            break;
        case 7:
            text = kind == 1 ? signedVolume(24) : volume(24);
            c = volumeColour(24);
            break;
        case 9:
        case 10:
        case 11: {
            const int off = id == 9 ? 4 : (id == 10 ? 8 : 12);
            text = price(off);
            c = rf(ValueOf(q, off));
            break;
        }
        case 12:
            if (kind == 1) text = price(0);
            c = grey(MoveColour(2, preClose, preClose));
            break;
        case 13:
            if (kind == 1) text = volume(28);
            c = volumeColour(28);
            break;
        case 14: {
            // Kind 2 keeps its two percentages at 84 and 88, kinds 1 and 3 at 76 and 80. A zero
            // shows as dashes in column 14 but as "0.00%" in column 17.
            const int off = kind == 2 ? 84 : 76;
            text = IsZero4(ValueOf(q, 16)) ? CString(u"---") : pct(off, true);
            c = (kind != 1 && IsEmptyAt(q, off)) ? kBoardGrey : grey(SignColour(ValueOf(q, off)));
            break;
        }
        case 17: {
            const int off = kind == 2 ? 88 : 80;
            text = IsZero4(preClose) ? CString(u"---") : pct(off, false);
            c = IsEmptyAt(q, off) ? kBoardGrey : grey(SignColour(ValueOf(q, off)));
            break;
        }
        case 18:
        case 19:
            text = signedVolume(id == 18 ? 48 : 44);
            c = grey(m_crSecondVolume);
            break;
        case 26:
            text.Format(u"%d", q.nPosition);
            c = grey(m_crTime);
            break;
        case 276:
            if (kind == 1 && !IsEmptyAt(q, 72)) text.Format(u"%.2f", ValueOf(q, 72));
            break;
        case 277:
            if (kind == 1 && !IsZero4(ValueOf(q, 112))) text.Format(u"%.2f", ValueOf(q, 112));
            break;
        case 279:
            if (kind == 1) {
                // Unlike the other columns, an empty value here leaves the cell blank and not
                // dashed.
                if (IsEmptyAt(q, 68))
                    text.Empty();
                else
                    text.Format(u"%.2f", ValueOf(q, 68));
            }
            break;
        case 280:
        case 281: {
            const int off = id == 280 ? 104 : 108;
            if (kind == 1) text = price(off);
            c = rf(ValueOf(q, off));
            break;
        }
        case 532:
            // Offset 0 is shown by column 12 for kind 1 and by this column for kinds 2 and 3, so a
            // row fills one of the two and dashes the other.
            if (kind != 1) text = price(0);
            c = grey(MoveColour(2, preClose, preClose));
            break;
        case 533:
            // The same offset means different things by kind: 72 is a signed volume here but a
            // plain two-decimal number in column 276 for kind 1. Check the kind before reading an
            // offset in a new column.
            if (kind != 1) text = signedVolume(72);
            c = volumeColour(72);
            break;
        case 534:
            if (kind != 1) text = price(64);
            c = rf(ValueOf(q, 64));
            break;
        case 1046:
            if (kind == 3) text = LoadLangText(q.nValue3[0] == 1 ? 33677 : 33678);
            break;
        default: break;
        }
        // Written once after the switch. SetCell touches only text and colour, so a button or font
        // set in the case above stays.
        SetCell(row, col, text, c);
    }
}
