// Named commands and the keys that name them: the one table behind the
// frame's accelerators and the application's hot keys. A library registers
// its commands (handler and enabled state) when the program is composed; a
// key row maps a chord to a command name, and the key route runs the
// command it finds.
#pragma once

#include "win/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

class CCommandRegistry
{
public:
    using RunFn = std::function<void()>;
    using EnabledFn = std::function<bool()>;

    // The registry of the current application context.
    static CCommandRegistry* GetInstance();

    // Registers (or replaces) a command; without an enabled test it is
    // always enabled.
    void Register(const std::string& name, RunFn run, EnabledFn enabled = nullptr);
    void Unregister(const std::string& name);
    bool Has(const std::string& name) const;
    bool IsEnabled(const std::string& name) const;
    // Runs the command when it is registered and enabled; whether it ran.
    bool Run(const std::string& name) const;
    std::vector<std::string> Names() const;

    // Key rows: a virtual key with FCONTROL / FSHIFT / FALT (the accelerator
    // flags) names a command; binding the same chord again replaces it.
    void BindKey(UINT vk, BYTE fMods, const std::string& name);
    // Removes every row that names a command starting with `prefix`.
    void UnbindKeys(const std::string& prefix);
    // The command name of a chord, empty when none.
    std::string FindKey(UINT vk, BYTE fMods) const;
    // The first chord bound to a command (what a menu shows beside it);
    // false when none is.
    bool FindChord(const std::string& name, UINT& vk, BYTE& fMods) const;

private:
    struct tagCommand
    {
        std::string name;
        RunFn run;
        EnabledFn enabled;
    };
    struct tagKeyRow
    {
        UINT vk;
        BYTE fMods;
        std::string name;
    };
    const tagCommand* Find(const std::string& name) const;
    std::vector<tagCommand> m_commands;
    std::vector<tagKeyRow> m_keys;
};
