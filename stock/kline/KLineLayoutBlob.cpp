/*
 * Turns a stored byte sequence into checked records. Each record starts from its tag's default
 * head, the stored head bytes are laid over it, and the text length is then taken from the
 * completed head. The tag, the lengths, the period and a drawing's pane are checked along the way,
 * and the first failure refuses the whole blob. Records gather in a local list and reach the
 * caller after the last one has passed.
 */
#include "kline/KLineLayoutBlob.h"

#include "core/GlobalConstants.h"
#include "kline/KLineTypes.h"
#include "marketdata/KLineData.h"

#include <cstring>

namespace {

int32_t LayoutInt32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The string of a record: at most the declared bytes, within the record,
// up to its first terminator.
bool ReadText(const uint8_t* p, size_t available, int32_t declared, CString& out)
{
    // An odd length would split a UTF-16 unit. The sign test has to come before the cast, which
    // would turn a negative length into a huge one.
    if (declared < 0 || (declared & 1) || size_t(declared) > available) return false;
    std::u16string s;
    // A declared length of 0 gives an empty text. The terminator need not be present: without one
    // the text ends at the declared length.
    for (int32_t i = 0; i + 1 < declared; i += 2) {
        char16_t c;
        std::memcpy(&c, p + i, 2);
        if (c == 0) break;
        s.push_back(c);
    }
    out = CString(s.c_str());
    return true;
}

// The head a record starts from before its stored bytes are laid over it.
void DefaultHead(int tag, const int32_t (&customPeriod)[3], std::vector<uint8_t>& head)
{
    // Main indicator and overlay heads have no case below and start as zeros. For the others the
    // table length must cover the struct copied in.
    head.assign(size_t(g_nKLineLayoutHeadLengths[tag]), 0);
    switch (tag) {
    case kKLineLayoutTagGeneral: {
        tagKLineLayoutGeneral g{};
        g.period = KP_DAY;
        g.barWidth = 5;
        // The array is ordered minutes, days, hours, while the struct has hours before days.
        g.customMinutes = customPeriod[0];
        g.customDays = customPeriod[1];
        g.customHours = customPeriod[2];
        std::memcpy(head.data(), &g, sizeof g);
        break;
    }
    case kKLineLayoutTagPane: {
        const tagKLineLayoutPane d{0, 1, 3.0, {}};
        std::memcpy(head.data(), &d, sizeof d);
        break;
    }
    case kKLineLayoutTagSubIndicator: {
        const tagKLineLayoutSub d{1, 0};
        std::memcpy(head.data(), &d, sizeof d);
        break;
    }
    case kKLineLayoutTagDrawing: {
        tagDrawLineRecord d{};
        d.crColor = RGB(255, 0, 255);
        std::memcpy(head.data(), &d, sizeof d);
        break;
    }
    default: break;
    }
}

} // namespace

bool ParseKLineLayoutBlob(const uint8_t* blob, size_t length, const int32_t (&customPeriod)[3],
                          std::vector<tagKLineLayoutRecord>& out)
{
    out.clear();
    if (!blob || length < size_t(kKLineLayoutRecordHead)) return false;
    std::vector<tagKLineLayoutRecord> records;
    size_t at = 0;
    while (at < length) {
        const size_t remaining = length - at;
        // The three integers below take 12 bytes, so a shorter tail cannot be a record.
        if (remaining < size_t(kKLineLayoutRecordHead)) return false;
        const uint8_t* p = blob + at;
        const int32_t total = LayoutInt32(p), headLen = LayoutInt32(p + 4), tag = LayoutInt32(p + 8);
        if (tag < kKLineLayoutTagGeneral || tag > kKLineLayoutTagDrawing) return false;
        // A total of at least 12 also makes the loop advance, and keeps the subtraction in the
        // next check from going negative.
        if (total < kKLineLayoutRecordHead || size_t(total) > remaining) return false;
        if (headLen < 0 || headLen > total - kKLineLayoutRecordHead) return false;
        tagKLineLayoutRecord r;
        r.tag = tag;
        DefaultHead(tag, customPeriod, r.head);
        OverlayLayoutHead(r.head.data(), r.head.size(), p + kKLineLayoutRecordHead, size_t(headLen));
        const uint8_t* text = p + kKLineLayoutRecordHead + headLen;
        const size_t textRoom = size_t(total - kKLineLayoutRecordHead - headLen);
        int32_t declared = 0;
        // The length is the first field here and the second in the two heads below. A head stored
        // too short to hold it keeps the default 0, which gives an empty text.
        if (tag == kKLineLayoutTagMainIndicator) declared = LayoutInt32(r.head.data());
        if (tag == kKLineLayoutTagSubIndicator || tag == kKLineLayoutTagDrawing) declared = LayoutInt32(r.head.data() + 4);
        if (!ReadText(text, textRoom, declared, r.text)) return false;
        if (tag == kKLineLayoutTagGeneral) {
            tagKLineLayoutGeneral g;
            std::memcpy(&g, r.head.data(), sizeof g);
            if (KLineDateLayout(g.period) < 0) return false;
        }
        if (tag == kKLineLayoutTagDrawing) {
            tagDrawLineRecord d;
            std::memcpy(&d, r.head.data(), sizeof d);
            // ReadLayoutBlob uses this number as an array index without another check.
            if (d.nPane < 0 || d.nPane >= kKLineLayoutPaneCount) return false;
        }
        records.push_back(std::move(r));
        at += size_t(total);
    }
    out = std::move(records);
    return true;
}
