// The tick store's flat index keeps what an ordered map of ticks would hold:
// the same ticks, in the same order, after pages of received ticks (older,
// newer, overlapping, repeating an index within the page), quote ticks
// appended past the newest, and the newest dropped again.
#include "marketdata/TickMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

struct T
{
    uint32_t time = 0;
    int mark = 0;
};

using Flat = CTickMap<T>;
using Ref = std::map<uint32_t, T>;

void ExpectSame(const Flat& flat, const Ref& ref)
{
    ASSERT_EQ(flat.size(), ref.size());
    auto a = flat.begin();
    for (const auto& [index, tick] : ref) {
        EXPECT_EQ(a->first, index);
        EXPECT_EQ(a->second.time, tick.time) << "index " << index;
        EXPECT_EQ(a->second.mark, tick.mark) << "index " << index;
        ++a;
    }
    // The reverse walk and the look-ups agree with the forward one.
    auto r = ref.rbegin();
    for (auto b = flat.rbegin(); b != flat.rend(); ++b, ++r) EXPECT_EQ(b->first, r->first);
}

// A page written into the reference one tick after another: the later of two
// equal indexes wins, as it does in the store.
void Page(Flat& flat, Ref& ref, const std::vector<std::pair<uint32_t, T>>& page)
{
    for (const auto& [index, tick] : page) ref[index] = tick;
    flat.Merge(page);
}

} // namespace

TEST(TickMap, PagesAndQuoteTicksHoldWhatAnOrderedMapHolds)
{
    std::mt19937 rng(7);
    Flat flat;
    Ref ref;
    int mark = 0;
    // Pages newer, older, overlapping and inside what is held, each in a
    // shuffled order with a repeated index now and then, and quote ticks in
    // between.
    const struct
    {
        uint32_t first, count;
    } pages[] = {{1000, 50}, {900, 120}, {400, 10}, {1040, 30}, {1200, 5}, {950, 3}, {0, 1}, {1300, 200}};
    for (const auto& p : pages) {
        std::vector<std::pair<uint32_t, T>> page;
        for (uint32_t i = 0; i < p.count; ++i) page.push_back({p.first + i, T{p.first + i, ++mark}});
        std::shuffle(page.begin(), page.end(), rng);
        if (page.size() > 2) page.push_back({page[1].first, T{7, ++mark}});
        Page(flat, ref, page);
        ExpectSame(flat, ref);
        for (int q = 0; q < 5; ++q) {
            const uint32_t next = ref.rbegin()->first + 1;
            const T tick{next, ++mark};
            ref[next] = tick;
            flat.insert_or_assign(flat.end(), next, tick);
        }
        ExpectSame(flat, ref);
    }
    // Look-ups, a write through the index, and the newest dropped.
    EXPECT_EQ(flat.count(1001), 1u);
    EXPECT_EQ(flat.count(1), 0u);
    EXPECT_EQ(flat.find(1), flat.end());
    EXPECT_EQ(flat.at(950).mark, ref.at(950).mark);
    EXPECT_THROW(flat.at(3), std::out_of_range);
    flat[3].mark = ref[3].mark = -1;
    flat[100000].mark = ref[100000].mark = -2;
    ExpectSame(flat, ref);
    flat.erase(std::prev(flat.end()));
    ref.erase(std::prev(ref.end()));
    ExpectSame(flat, ref);
}
