/*
 * Sets up a program folder, runs the ravn5 executable from it on a given X screen and observes it
 * from outside. Prepare points the folder's server files at a dealer and has to come before Start,
 * which launches the child with an environment of its own. A running program is then asked for a
 * census by signal, with the answer read from a file, or sent a command through its socket; the
 * log and the settings are read straight from its files. Start resets the census sequence and text
 * that TakeCensus uses to tell a new answer from an old one.
 */
#include "driver/Program.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <thread>

#ifndef RAVN5_BIN_DIR
#error "RAVN5_BIN_DIR names the build's folder of the ravn5 executable"
#endif
#ifndef RAVN5_SHIPPED_DIR
#error "RAVN5_SHIPPED_DIR names the build's shipped program folder"
#endif

namespace outside {

namespace fs = std::filesystem;

namespace {

// The files that name the dealer's address and ports, as the shipped
// program folder has them (the same ones scripts/run.sh rewrites).
const char* const kServerFiles[] = {"config/zqsvrDemo.ini",  "config/zqsvrReal.ini",  "config/zqclt.ini",
                                    "config/demo/zqsvr.ini", "config/real/zqsvr.ini", "config/demo/Morrin.ini",
                                    "config/real/Morrin.ini"};

struct Ports
{
    // The ports that Prepare looks for in a freshly copied folder.
    uint16_t trade = 18001, msg = 18002, quote = 18003, web = 18080;
};

// One line of a server file with the old ports replaced by the new ones.
std::string Repoint(std::string line, const Ports& from, const Ports& to)
{
    // The carriage return comes off first, because the port test below looks at the very end of
    // the line; it is put back at the return.
    const bool cr = !line.empty() && line.back() == '\r';
    if (cr) line.pop_back();
    const std::string oldWeb = "127.0.0.1:" + std::to_string(from.web);
    // Searching on from at + 1 moves past the replaced text, so the loop ends even when the old
    // and new ports are equal.
    for (size_t at = line.find(oldWeb); at != std::string::npos; at = line.find(oldWeb, at + 1))
        line.replace(at, oldWeb.size(), "127.0.0.1:" + std::to_string(to.web));
    const std::pair<uint16_t, uint16_t> ports[] = {{from.trade, to.trade}, {from.msg, to.msg}, {from.quote, to.quote}};
    for (const auto& [o, n] : ports) {
        // These ports count only at the line's end: with 18001 going to 40001, "port=18001"
        // changes and "port=180012" does not.
        const std::string tail = "=" + std::to_string(o);
        if (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0) {
            line.replace(line.size() - tail.size(), tail.size(), "=" + std::to_string(n));
            // Without the break, a new port equal to another's old one would be replaced a second
            // time: 18001 to 18002, then 18002 to the new message port.
            break;
        }
    }
    return cr ? line + "\r" : line;
}

bool LinkOrCopy(const std::string& from, const std::string& to)
{
    std::error_code ec;
    // link refuses a name that exists, so the old file goes first. When linking fails, as across
    // file systems, the file is copied. A linked file shares its contents with the build's, so
    // changing it in place would change both.
    fs::remove(to, ec);
    if (::link(from.c_str(), to.c_str()) == 0) return true;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

} // namespace

Program::Program(XScreen& screen, std::string folder, std::string outputDir)
    : m_screen(screen), m_folder(std::move(folder)), m_output(std::move(outputDir))
{}

Program::~Program()
{
    // The program must be gone before its runtime folder is removed.
    Kill();
    std::error_code ec;
    if (!m_runtime.empty()) fs::remove_all(m_runtime, ec);
}

bool Program::Prepare(const DemoDealer& dealer)
{
    std::error_code ec;
    const std::string portsFile = m_output + "/ports-of-folder.txt";
    Ports from;
    // An existing config folder means an earlier Prepare: the files no longer hold the shipped
    // ports, so the ones to replace are read from the record that call left.
    if (!FileExists(File("config"))) {
        if (!CopyTree(RAVN5_SHIPPED_DIR, m_folder)) return false;
        if (!LinkOrCopy(std::string(RAVN5_BIN_DIR) + "/ravn5", File("ravn5"))) return false;
        if (!LinkOrCopy(std::string(RAVN5_BIN_DIR) + "/libravn5_browserengine.so", File("libravn5_browserengine.so")))
            return false;
    } else {
        std::istringstream in(ReadText(portsFile));
        in >> from.trade >> from.msg >> from.quote >> from.web;
    }
    // A route that is not 0 takes the place of the dealer's own port, for quotes and web only.
    Ports to{dealer.TradePort(), dealer.MsgPort(), m_quoteRoute ? m_quoteRoute : dealer.QuotePort(),
             m_webRoute ? m_webRoute : dealer.WebPort()};
    for (const char* rel : kServerFiles) {
        std::istringstream in(ReadText(File(rel)));
        std::string out, line;
        while (std::getline(in, line)) out += Repoint(line, from, to) + "\n";
        if (!WriteText(File(rel), out)) return false;
    }
    // Copied on each call, so that the certificate belongs to the dealer given now.
    fs::copy_file(dealer.CertFile(), File("config/dealer-cert.pem"), fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    // Written last, once the server files hold the new ports, because the next Prepare searches
    // for exactly these numbers.
    return WriteText(portsFile,
                     std::to_string(to.trade) + " " + std::to_string(to.msg) + " " + std::to_string(to.quote) + " " +
                         std::to_string(to.web) + "\n");
}

bool Program::Start(const std::vector<std::string>& args)
{
    ++m_runs;
    // The sequence and text of an earlier run must not be held against the new process's answers.
    m_lastSeq = 0;
    m_lastCensusText.clear();
    std::error_code ec;
    // With m_lastSeq back at 0, a census file left by the previous run could pass for a fresh
    // answer.
    fs::remove(m_output + "/census.json", ec);
    const std::string home = Home();
    // The runtime folder holds the program's instance socket, whose path must
    // stay short (a socket's address takes about a hundred bytes): one of its
    // own under /tmp, kept across restarts as a person's session keeps it.
    if (m_runtime.empty()) {
        char pattern[] = "/tmp/ravn5-rt-XXXXXX";
        if (const char* made = ::mkdtemp(pattern)) m_runtime = made;
    }
    if (m_runtime.empty()) return false;
    // The entries with a minus keep the journey's own settings from the child. LC_ALL and LC_CTYPE
    // would outrank LANG, so they go for m_locale to take effect.
    const std::vector<std::string> env{"DISPLAY=" + m_screen.Display(),
                                       "QT_QPA_PLATFORM=xcb",
                                       "-RAVN5_HOME",
                                       "-RAVN5_RUNTIME",
                                       "RAVN5_CENSUS=" + m_output + "/census.json",
                                       "HOME=" + home,
                                       "XDG_CONFIG_HOME=" + home + "/config",
                                       "XDG_DATA_HOME=" + home + "/data",
                                       "XDG_CACHE_HOME=" + home + "/cache",
                                       "XDG_RUNTIME_DIR=" + m_runtime,
                                       "LANG=" + m_locale,
                                       "-LC_ALL",
                                       "-LC_CTYPE"};
    const std::string out = m_output + "/ravn5-run" + std::to_string(m_runs) + ".txt";
    return m_process.Start(File("ravn5"), args, env, out, out);
}

// Returns the program's one-byte answer, or -1 when the socket is not found, cannot be reached or
// does not reply in time.
int Program::SendControlCommand(uint32_t number)
{
    // The program's one socket in the runtime folder it was given.
    std::string path;
    std::error_code ec;
    // A missing folder only sets ec and leaves the loop without entries, so path stays empty and
    // the check below returns -1.
    for (const auto& entry : fs::directory_iterator(m_runtime + "/ravn5", ec))
        if (entry.path().filename().string().rfind("instance-", 0) == 0) path = entry.path().string();
    sockaddr_un addr{};
    // A path as long as the whole field is refused too, since the zeroed address must keep a byte
    // for the terminator.
    if (path.empty() || path.size() >= sizeof addr.sun_path) return -1;
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int answer = -1;
    // Type 3 (a control command), the payload's length, the number; all
    // four-byte little-endian, as the program reads them.
    const uint32_t request[3] = {3, 4, number};
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
        ::write(fd, request, sizeof request) == static_cast<ssize_t>(sizeof request)) {
        pollfd p{fd, POLLIN, 0};
        char reply = 0;
        // This wait stands outside WaitFor, so running out of time is not reported and does not
        // make later waits give up.
        if (::poll(&p, 1, kWaitMs) == 1 && ::read(fd, &reply, 1) == 1) answer = reply;
    }
    ::close(fd);
    return answer;
}

void Program::Kill()
{
    // The signal reaches the main process only; its group is killed when WaitEnd, through Ended,
    // reaps it.
    m_process.Signal(SIGKILL);
    m_process.WaitEnd(10000);
}

std::vector<XWindowInfo> Program::Windows()
{
    // Matched by the main process's pid, so a window that carries a helper's pid is left out.
    std::vector<XWindowInfo> mine;
    for (const XWindowInfo& w : m_screen.Windows())
        if (w.pid == m_process.Pid()) mine.push_back(w);
    return mine;
}

bool Program::TakeCensus(Census& out, int timeoutMs)
{
    // Being the outermost, this object makes the two WaitFor calls below inner ones, which end
    // silently; the report then comes from here and can say that the program ended. Each inner
    // wait has the full timeoutMs, so the call can take close to twice that.
    Waiting wait(timeoutMs, "a census of the program", std::source_location::current());
    // The program answers the request once its windows exist (before, the
    // signal would find no census armed).
    if (!WaitFor([&] { return !Running() || !Windows().empty(); }, timeoutMs) || !Running()) {
        if (!Running()) wait.Found("the program ended");
        return wait.Unmet();
    }
    const std::string path = m_output + "/census.json";
    m_process.Signal(SIGUSR1);
    Census c;
    // Until the program has answered, the file holds the census taken last:
    // its text is not parsed again.
    std::string text;
    const bool got = WaitFor(
        [&] {
            // The end of the program also satisfies the condition, so that a crash does not use up
            // the whole time-out. Otherwise the text must parse and carry a higher sequence than
            // the last.
            text = ReadText(path);
            if (text.empty() || text == m_lastCensusText) return !Running();
            return (c.Parse(text) && c.Sequence() > m_lastSeq) || !Running();
        },
        timeoutMs);
    // got may be true merely because the program ended, so the sequence decides: after census 7,
    // an 8 is accepted and a 7 is not. On failure out is left as it was.
    if (!got || c.Sequence() <= m_lastSeq) {
        if (!Running()) wait.Found("the program ended");
        return wait.Unmet();
    }
    m_lastSeq = c.Sequence();
    m_lastCensusText = std::move(text);
    out = std::move(c);
    return true;
}

// Takes one census after another until cond accepts one. A census that cannot be taken is reported
// by TakeCensus, but a condition that stays unmet only returns false, so the caller has to act on
// the result. The deadline is looked at between censuses, each with timeoutMs of its own, so the
// whole can run past it.
bool Program::WaitCensus(const std::function<bool(const Census&)>& cond, Census& out, int timeoutMs)
{
    const auto begun = std::chrono::steady_clock::now();
    const auto end = begun + std::chrono::milliseconds(timeoutMs);
    // What the screen held, told on the trail once a wait has gone on far
    // longer than the program takes even on a loaded machine.
    auto tellAfter = std::chrono::seconds(60);
    for (;;) {
        const bool took = TakeCensus(out, timeoutMs);
        if (took && cond(out)) return true;
        const auto now = std::chrono::steady_clock::now();
        if (took && now - begun >= tellAfter) {
            Trail("still waiting after " + std::to_string(tellAfter.count()) + " s; the screen holds:\n" +
                  out.Summary());
            // Told at about 60 s, then 240 s, then 960 s, to keep the trail short.
            tellAfter *= 4;
        }
        if (!Running() || now >= end || WaitsGivenUp()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::string Program::DailyLog() const
{
    const std::time_t t = std::time(nullptr);
    std::tm lt{};
    localtime_r(&t, &lt);
    // tm counts years from 1900 and months from 0, and the name has no leading zeros: March is 3,
    // not 03.
    return ReadFile("log/" + std::to_string(lt.tm_year + 1900) + "-" + std::to_string(lt.tm_mon + 1) + "-" +
                    std::to_string(lt.tm_mday) + ".txt");
}

bool Program::WaitLog(const std::string& text, int timeoutMs, size_t count) const
{
    return WaitFor(
        [&] {
            // The file is read anew on each look and its name follows the local date, so after
            // midnight the lines of the day before no longer count.
            const std::string log = DailyLog();
            size_t n = 0;
            // Counts from the start of the day's log, not from the call: to wait for one more
            // occurrence, pass the number already there plus one. A count of 0 holds at once.
            for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
            return n >= count;
        },
        timeoutMs);
}

// Compares section and key exactly, without trimming spaces, and returns the first match. The
// value is what follows the first equals sign, so "a=b=c" gives "b=c" for key a. A missing key and
// an empty value both give an empty string.
std::string Program::IniValue(const std::string& rel, const std::string& section, const std::string& key) const
{
    std::istringstream in(ReadFile(rel));
    std::string line, current;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            current = line.substr(1, line.size() - 2);
            continue;
        }
        const size_t eq = line.find('=');
        if (current == section && eq != std::string::npos && line.substr(0, eq) == key) return line.substr(eq + 1);
    }
    return {};
}

} // namespace outside
