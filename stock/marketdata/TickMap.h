// A product's ticks by their sequence index, kept in order in blocks of many
// ticks each. A quote appends its tick past the newest index, which is the
// common case by far: a node of its own for every tick (as an ordered tree
// keeps them) made storing a quote cost an allocation and a cache miss each,
// and one growing array moved the whole list each time it grew. Reads go
// through the same iterators a tree would give (first: the index, second:
// the tick), in ascending order of index.
//
// No lock of its own: the owning store's lock guards every call.
#pragma once

#include <algorithm>
#include <deque>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

template <class Tick>
class CTickMap
{
public:
    using value_type = std::pair<uint32_t, Tick>;
    using container = std::deque<value_type>;
    using iterator = typename container::iterator;
    using const_iterator = typename container::const_iterator;
    using reverse_iterator = typename container::reverse_iterator;
    using const_reverse_iterator = typename container::const_reverse_iterator;

    bool empty() const { return m_items.empty(); }
    size_t size() const { return m_items.size(); }
    void clear() { m_items.clear(); }

    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    reverse_iterator rbegin() { return m_items.rbegin(); }
    reverse_iterator rend() { return m_items.rend(); }
    const_reverse_iterator rbegin() const { return m_items.rbegin(); }
    const_reverse_iterator rend() const { return m_items.rend(); }

    iterator find(uint32_t index)
    {
        const auto it = LowerBound(index);
        return it != m_items.end() && it->first == index ? it : m_items.end();
    }
    const_iterator find(uint32_t index) const
    {
        const auto it = std::lower_bound(m_items.begin(), m_items.end(), index,
                                         [](const value_type& v, uint32_t k) { return v.first < k; });
        return it != m_items.end() && it->first == index ? it : m_items.end();
    }
    size_t count(uint32_t index) const { return find(index) != end() ? 1 : 0; }
    const Tick& at(uint32_t index) const
    {
        const auto it = find(index);
        if (it == end()) throw std::out_of_range("no tick at that index");
        return it->second;
    }

    // The tick at the index, a default one placed there when there is none.
    Tick& operator[](uint32_t index)
    {
        if (m_items.empty() || m_items.back().first < index) return m_items.emplace_back(index, Tick{}).second;
        const auto it = LowerBound(index);
        if (it != m_items.end() && it->first == index) return it->second;
        return m_items.insert(it, value_type(index, Tick{}))->second;
    }

    // Places or replaces the tick at the index (the hint is not needed: the
    // newest index goes to the end without a search).
    iterator insert_or_assign(const_iterator, uint32_t index, const Tick& tick)
    {
        if (m_items.empty() || m_items.back().first < index) {
            m_items.emplace_back(index, tick);
            return std::prev(m_items.end());
        }
        (*this)[index] = tick;
        return find(index);
    }

    iterator erase(const_iterator it) { return m_items.erase(it); }

    // Drops the oldest ticks, as many as given (all when fewer are held).
    void DropOldest(size_t count)
    {
        m_items.erase(m_items.begin(), m_items.begin() + std::ptrdiff_t(std::min(count, m_items.size())));
        m_items.shrink_to_fit();
    }

    // Takes in many ticks at once: ticks of the same index replace what is
    // held, and a later one in the list replaces an earlier one. One merge of
    // two sorted runs, so that an older page in front of a long list does
    // not move the list once for every tick of the page.
    void Merge(std::vector<value_type> batch)
    {
        if (batch.empty()) return;
        std::stable_sort(batch.begin(), batch.end(),
                         [](const value_type& a, const value_type& b) { return a.first < b.first; });
        // Of equal indexes the last one given stays.
        size_t kept = 0;
        for (size_t i = 0; i < batch.size(); ++i) {
            if (i + 1 < batch.size() && batch[i + 1].first == batch[i].first) continue;
            batch[kept++] = batch[i];
        }
        batch.resize(kept);
        if (m_items.empty() || m_items.back().first < batch.front().first) {
            m_items.insert(m_items.end(), batch.begin(), batch.end());
            return;
        }
        container out;
        auto a = m_items.begin();
        auto b = batch.begin();
        while (a != m_items.end() || b != batch.end()) {
            if (b == batch.end() || (a != m_items.end() && a->first < b->first)) {
                out.push_back(*a++);
            } else {
                if (a != m_items.end() && a->first == b->first) ++a;
                out.push_back(*b++);
            }
        }
        m_items.swap(out);
    }

private:
    iterator LowerBound(uint32_t index)
    {
        return std::lower_bound(m_items.begin(), m_items.end(), index,
                                [](const value_type& v, uint32_t k) { return v.first < k; });
    }

    container m_items;
};
