#include "win/AppContext.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The process's one pointer to the current context: the context is the state,
// this only says which one is current.
// Stays: which context is current, and the slot numbers, are the process's.
std::atomic<CAppContext*> g_current{nullptr};
std::mutex g_currentLock;
std::atomic<unsigned> g_generation{0};
std::atomic<int> g_nextSlot{0};

} // namespace

int NewContextSlotNumber()
{
    const int n = g_nextSlot.fetch_add(1);
    // A fixed table keeps the accessor's path free of locks; running out is a
    // fault of the build, found by the first test that starts the program.
    if (n >= CAppContext::kMaxSlots) std::abort();
    return n;
}

CAppContext& CAppContext::Current()
{
    if (CAppContext* c = g_current.load(std::memory_order_acquire)) return *c;
    std::lock_guard<std::mutex> guard(g_currentLock);
    if (CAppContext* c = g_current.load(std::memory_order_acquire)) return *c;
    auto* c = new CAppContext();
    g_generation.fetch_add(1);
    g_current.store(c, std::memory_order_release);
    return *c;
}

void CAppContext::End()
{
    CAppContext* c = g_current.load(std::memory_order_acquire);
    if (!c) return;
    // The objects end while their context is still current: a destructor
    // that reaches another object through its accessor finds it (it was made
    // earlier, so it ends later).
    c->EndAll();
    {
        std::lock_guard<std::mutex> guard(g_currentLock);
        g_current.store(nullptr, std::memory_order_release);
    }
    delete c;
}

void CAppContext::Restart()
{
    End();
    Current();
}

unsigned CAppContext::Generation() { return g_generation.load(); }

CAppContext::~CAppContext() { EndAll(); }

void CAppContext::Put(int slot, void* object, EndFn end)
{
    m_objects[static_cast<std::size_t>(slot)].store(object, std::memory_order_release);
    m_order.push_back({slot, object, end});
}

void CAppContext::EndAll()
{
    for (;;) {
        Owned last{};
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            if (m_order.empty()) return;
            last = m_order.back();
            m_order.pop_back();
            m_objects[static_cast<std::size_t>(last.slot)].store(nullptr, std::memory_order_release);
        }
        if (last.end) last.end(last.object);
    }
}

void CAppContext::Free(int slot)
{
    Owned found{};
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        auto it = std::find_if(m_order.begin(), m_order.end(), [&](const Owned& o) { return o.slot == slot; });
        if (it == m_order.end()) return;
        found = *it;
        m_order.erase(it);
        m_objects[static_cast<std::size_t>(slot)].store(nullptr, std::memory_order_release);
    }
    // Freed outside the lock: its destructor may reach other objects.
    if (found.end) found.end(found.object);
}

void* CAppContext::Take(int slot)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    void* p = m_objects[static_cast<std::size_t>(slot)].exchange(nullptr, std::memory_order_acq_rel);
    m_order.erase(std::remove_if(m_order.begin(), m_order.end(), [&](const Owned& o) { return o.slot == slot; }),
                  m_order.end());
    return p;
}

std::size_t CAppContext::ObjectCount() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_order.size();
}
