// The application context: the one owner of the program's state objects
// (stores, configuration, controller, registries) that the code reaches
// through an accessor (`GetInstance`). The accessor answers from the current
// context, making its object on first use; ending the context frees every
// object it made, the last made first. The program begins one context at
// start-up and ends it at exit; a test case gets a fresh one, so no state
// passes from one case to the next whatever the order.
//
// A kind of object has one slot (a `CContextSlot<T>` beside its accessor);
// the slot's number is fixed for the process, the object in it belongs to
// the context.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

class CAppContext
{
public:
    using EndFn = void (*)(void*);
    static constexpr int kMaxSlots = 256;

    // The current context, begun on first use.
    static CAppContext& Current();
    // Frees every object of the current context (the last made first) and
    // begins an empty one. Objects made while the old one ends are freed too.
    static void Restart();
    // Frees the current context's objects; the next use begins a new one.
    static void End();
    // How many contexts have begun in this process (tests: a restart happened).
    static unsigned Generation();

    // The object in `slot`, or nullptr.
    void* Find(int slot) const { return m_objects[static_cast<std::size_t>(slot)].load(std::memory_order_acquire); }
    // The object in `slot`, made by `make` when empty; `end` frees it.
    template <class Make>
    void* FindOrMake(int slot, Make&& make, EndFn end)
    {
        if (void* p = Find(slot)) return p;
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (void* p = Find(slot)) return p;
        void* made = make();
        if (!made) return nullptr;
        // The maker may have filled the slot through the accessor itself.
        if (void* p = Find(slot)) {
            end(made);
            return p;
        }
        Put(slot, made, end);
        return made;
    }
    // Frees the object in `slot` now (an explicit DestroyInstance).
    void Free(int slot);
    // Takes the object out of `slot` without freeing it; the caller owns it.
    void* Take(int slot);

    // Counts of the objects made in this context (tests).
    std::size_t ObjectCount() const;

    CAppContext(const CAppContext&) = delete;
    CAppContext& operator=(const CAppContext&) = delete;

private:
    CAppContext() = default;
    ~CAppContext();
    void Put(int slot, void* object, EndFn end);
    void EndAll();

    struct Owned
    {
        int slot;
        void* object;
        EndFn end;
    };
    std::atomic<void*> m_objects[kMaxSlots] = {};
    std::vector<Owned> m_order; // in the order made
    mutable std::recursive_mutex m_lock;
};

// The number of a kind's slot, given on first use. Constant-initialised, so
// an accessor called during another file's static start-up finds it ready.
int NewContextSlotNumber();

template <class T>
class CContextSlot
{
public:
    constexpr CContextSlot() = default;

    int Number() const
    {
        int n = m_number.load(std::memory_order_acquire);
        if (n >= 0) return n;
        const int fresh = NewContextSlotNumber();
        int expected = -1;
        return m_number.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel) ? fresh : expected;
    }
    // The current context's object, made by `make` (returning T*) on first
    // use; `end` frees it (given the object as void*) when the context ends.
    template <class Make>
    T* Get(Make&& make, CAppContext::EndFn end) const
    {
        return static_cast<T*>(CAppContext::Current().FindOrMake(
            Number(), [&]() -> void* { return static_cast<T*>(make()); }, end));
    }
    // The current context's object made by `new T()` on first use and freed
    // by delete: a library's state record.
    T& State() const
    {
        return *Get([] { return new T(); }, [](void* p) { delete static_cast<T*>(p); });
    }
    T* Find() const { return static_cast<T*>(CAppContext::Current().Find(Number())); }
    void Free() const { CAppContext::Current().Free(Number()); }
    T* Take() const { return static_cast<T*>(CAppContext::Current().Take(Number())); }

private:
    mutable std::atomic<int> m_number{-1};
};
