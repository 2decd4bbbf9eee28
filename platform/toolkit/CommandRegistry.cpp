/*
 * Keeps two flat lists for the current application context, commands by name and key rows by
 * chord, and searches both from the front. A key press is meant to go through FindKey, which gives
 * a name, and then Run, which looks that name up and asks its enabled test before the handler. The
 * lists are joined by name alone, so a chord can be bound before its command is registered and
 * stays bound after the command is removed.
 */
#include "toolkit/CommandRegistry.h"

#include "toolkit/CommandBars.h"
#include "win/AppContext.h"

#include <algorithm>

namespace {
constinit CContextSlot<CCommandRegistry> kCommandRegistrySlot;
constexpr BYTE kModMask = FCONTROL | FSHIFT | FALT;
} // namespace

CCommandRegistry* CCommandRegistry::GetInstance() { return &kCommandRegistrySlot.State(); }

const CCommandRegistry::tagCommand* CCommandRegistry::Find(const std::string& name) const
{
    // The pointer leads into m_commands and holds only until the next Register or Unregister.
    auto it = std::find_if(m_commands.begin(), m_commands.end(), [&](const tagCommand& c) { return c.name == name; });
    return it == m_commands.end() ? nullptr : &*it;
}

void CCommandRegistry::Register(const std::string& name, RunFn run, EnabledFn enabled)
{
    if (name.empty() || !run) return;
    // Removing first keeps names unique; a replaced command moves to the end of Names.
    Unregister(name);
    m_commands.push_back(tagCommand{name, std::move(run), std::move(enabled)});
}

void CCommandRegistry::Unregister(const std::string& name)
{
    std::erase_if(m_commands, [&](const tagCommand& c) { return c.name == name; });
}

bool CCommandRegistry::Has(const std::string& name) const { return Find(name) != nullptr; }

bool CCommandRegistry::IsEnabled(const std::string& name) const
{
    const tagCommand* c = Find(name);
    return c && (!c->enabled || c->enabled());
}

bool CCommandRegistry::Run(const std::string& name) const
{
    const tagCommand* c = Find(name);
    if (!c || (c->enabled && !c->enabled())) return false;
    // The handler may register or remove commands: it runs from a copy.
    const RunFn run = c->run;
    // c may dangle once the handler has changed m_commands, so nothing after this call reads it.
    run();
    return true;
}

std::vector<std::string> CCommandRegistry::Names() const
{
    std::vector<std::string> out;
    for (const tagCommand& c : m_commands) out.push_back(c.name);
    return out;
}

void CCommandRegistry::BindKey(UINT vk, BYTE fMods, const std::string& name)
{
    // FindKey masks the same way, so a row bound with 0x09 is stored as 0x08 and found by either
    // value.
    fMods &= kModMask;
    // The old row goes before the name is tested, so an empty name unbinds the chord.
    std::erase_if(m_keys, [&](const tagKeyRow& r) { return r.vk == vk && r.fMods == fMods; });
    if (!name.empty()) m_keys.push_back(tagKeyRow{vk, fMods, name});
}

void CCommandRegistry::UnbindKeys(const std::string& prefix)
{
    // An empty prefix matches every row and clears the key table.
    std::erase_if(m_keys, [&](const tagKeyRow& r) { return r.name.compare(0, prefix.size(), prefix) == 0; });
}

bool CCommandRegistry::FindChord(const std::string& name, UINT& vk, BYTE& fMods) const
{
    for (const tagKeyRow& r : m_keys) {
        if (r.name != name) continue;
        vk = r.vk;
        fMods = r.fMods;
        return true;
    }
    return false;
}

std::string CCommandRegistry::FindKey(UINT vk, BYTE fMods) const
{
    fMods &= kModMask;
    for (const tagKeyRow& r : m_keys)
        if (r.vk == vk && r.fMods == fMods) return r.name;
    return {};
}
