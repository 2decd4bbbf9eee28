// The shipped program as a person has it: a copy of the build's program
// folder with the executable beside its files (so the folder is the
// program's own, as after unpacking), its server lists pointed at the
// journey's dealer, started as a process on the journey's screen. A restart
// is the process ending and a new one starting in the same folder.
#pragma once

#include "driver/Census.h"
#include "driver/DemoDealer.h"
#include "driver/Process.h"
#include "driver/XScreen.h"

#include <functional>
#include <string>
#include <vector>

namespace outside {

class Program
{
public:
    Program(XScreen& screen, std::string folder, std::string outputDir);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Fills the folder from the shipped one (only when it is empty: a
    // person's folder keeps what earlier runs left) and points it at the
    // dealer's ports of now.
    bool Prepare(const DemoDealer& dealer);
    // The quote links go to this port (a relay in front of the dealer's
    // quote port) at the next Prepare; 0 for the dealer's own.
    void RouteQuotesThrough(uint16_t port) { m_quoteRoute = port; }
    // The same for the dealer's web port (the account centre).
    void RouteWebThrough(uint16_t port) { m_webRoute = port; }
    // The locale the program finds on the machine (its first language).
    void SetLocale(const std::string& locale) { m_locale = locale; }
    // Starts the program (arguments as on its command line).
    bool Start(const std::vector<std::string>& args = {});
    bool Running() { return m_process.Running(); }
    bool WaitEnd(int timeoutMs) { return m_process.WaitEnd(timeoutMs); }
    int ExitCode() const { return m_process.ExitCode(); }
    int Pid() const { return m_process.Pid(); }
    // A stop signal (the program closes as its exit command does).
    int Stop() { return m_process.Stop(60000); }
    void Kill();

    // ---- evidence ----
    // Asks for a census and reads it; false when none came (the program
    // busy past the bound, or gone).
    bool TakeCensus(Census& out, int timeoutMs = kWaitMs);
    // Takes censuses until one satisfies the condition (the last one is left in out).
    bool WaitCensus(const std::function<bool(const Census&)>& cond, Census& out, int timeoutMs = kWaitMs);
    const std::string& Folder() const { return m_folder; }
    std::string File(const std::string& rel) const { return m_folder + "/" + rel; }
    std::string ReadFile(const std::string& rel) const { return ReadText(File(rel)); }
    // The home the program runs with; its XDG folders (config, data, cache) lie in it.
    std::string Home() const { return m_output + "/home"; }
    // Today's log of the program.
    std::string DailyLog() const;
    // Waits until today's log holds the text (count times).
    bool WaitLog(const std::string& text, int timeoutMs = kWaitMs, size_t count = 1) const;
    // A value of an ini file of the folder ("" when absent).
    std::string IniValue(const std::string& rel, const std::string& section, const std::string& key) const;
    // The program's top-level windows on the screen.
    std::vector<XWindowInfo> Windows();

    // ---- another program of the same user ----
    // A control command by number, sent as a companion program sends it:
    // through the running program's instance socket. The program's answer:
    // 1 taken, 0 refused; -1 when no program listens.
    int SendControlCommand(uint32_t number);

private:
    XScreen& m_screen;
    std::string m_folder;
    uint16_t m_quoteRoute = 0;
    uint16_t m_webRoute = 0;
    std::string m_output;
    std::string m_runtime; // the program's XDG runtime folder
    ChildProcess m_process;
    std::string m_locale = "zh_CN.UTF-8";
    int m_runs = 0;
    int m_lastSeq = 0;
    std::string m_lastCensusText; // the text of the census m_lastSeq numbers
};

} // namespace outside
