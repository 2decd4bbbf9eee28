/*
 * Listens on a local socket and sends requests to it, so that the first process of a user and
 * program folder can serve later starts. A request is two 4-byte numbers in the machine's own byte
 * order, type and payload length, followed by the payload; the answer is a single byte. The server
 * side gathers bytes per connection until a request is whole, acts on it, answers and disconnects,
 * so a connection carries one request. It works from Qt signals and needs a running event loop,
 * while the client side blocks with timeouts.
 */
#include "shell/SingleInstance.h"

#include "core/Log.h"
#include "win/AppFolder.h"
#include "win/Window.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Counts the payload without the 8 header bytes. The sender refuses a larger one before it
// connects; the server aborts the connection without a reply byte.
constexpr uint32_t kMaxPayload = 64 * 1024;
constexpr UINT kActivateMessage = 0x5BC;
constexpr DWORD kControlDataNumbers[] = {0, 1, 3, 4, 5};

// Stays: the process's one listening socket and what it hands its commands to.
ControlCommandHandler g_controlHandler = nullptr;
QLocalServer* g_pServer = nullptr;
HWND g_hTarget = nullptr;
// Stays with the socket: what its last activation brought.
std::vector<std::string> g_lastArgs;

uint32_t ReadU32(const QByteArray& b, int at)
{
    // Copied because the position in the buffer need not be aligned. The caller makes sure that 4
    // bytes are there.
    uint32_t v = 0;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

void AppendU32(QByteArray& b, uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); }

bool IsControlNumber(DWORD n)
{
    for (DWORD k : kControlDataNumbers)
        if (k == n) return true;
    return false;
}

// Answers one whole request; returns the reply byte.
char Handle(uint32_t type, const QByteArray& payload)
{
    switch (type) {
    case INSTANCE_ACTIVATE: {
        g_lastArgs.clear();
        // The sender ends each argument with a zero byte, so "a\0b\0" splits into "a", "b" and an
        // empty piece, which is dropped. Arguments that were empty are lost the same way.
        for (const QByteArray& a : payload.split('\0'))
            if (!a.isEmpty()) g_lastArgs.emplace_back(a.toStdString());
        WriteLog(1, u"instance: activation by a second start (%d arguments)", static_cast<int>(g_lastArgs.size()));
        // Posted, so the reply does not wait for the window. Without a target the request still
        // counts as accepted and its arguments are kept.
        if (g_hTarget) PostMessageW(g_hTarget, kActivateMessage, 100, 0);
        return 1;
    }
    case INSTANCE_RESET:
        WriteLog(1, u"instance: reset request");
        if (g_hTarget) PostMessageW(g_hTarget, kActivateMessage, 0, 0);
        return 1;
    case INSTANCE_CONTROL: {
        if (payload.size() < 4) return 0;
        const DWORD n = ReadU32(payload, 0);
        if (!IsControlNumber(n) || !g_controlHandler) return 0;
        const std::vector<uint8_t> bytes(payload.begin() + 4, payload.end());
        return g_controlHandler(n, bytes) ? 1 : 0;
    }
    default: return 0;
    }
}

void OnReadable(QLocalSocket* s)
{
    QByteArray& buf = *static_cast<QByteArray*>(s->property("ravn5buf").value<void*>());
    buf.append(s->readAll());
    // A request may arrive in pieces: each early return leaves the bytes in the buffer for the
    // next readyRead. A 10-byte payload is handled once 18 bytes are there.
    if (buf.size() < 8) return;
    const uint32_t type = ReadU32(buf, 0);
    const uint32_t len = ReadU32(buf, 4);
    // Must come before 8 + len is formed: in 32 bits a length of 0xFFFFFFFC would wrap to 4 and
    // pass for a whole request.
    if (len > kMaxPayload) {
        WriteLog(3, u"instance: oversized request dropped");
        s->abort();
        return;
    }
    if (static_cast<uint32_t>(buf.size()) < 8 + len) return;
    const char reply = Handle(type, buf.mid(8, static_cast<int>(len)));
    s->write(&reply, 1);
    s->flush();
    // This can emit disconnected at once, which frees the buffer, so buf must not be touched
    // afterwards.
    s->disconnectFromServer();
}

bool FolderIsPrivate(const std::string& dir)
{
    struct stat st{};
    // lstat judges a link itself and not its destination, so a link fails the directory test.
    if (::lstat(dir.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

} // namespace

void SetControlCommandHandler(ControlCommandHandler handler) { g_controlHandler = handler; }

std::string InstanceSocketFolder()
{
    std::string dir;
    if (const char* rt = std::getenv("XDG_RUNTIME_DIR"); rt && *rt == '/')
        dir = std::string(rt) + "/ravn5";
    else
        dir = "/tmp/ravn5-" + std::to_string(::getuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st{};
    // A folder we made but with a wider mode (umask-independent): tighten it;
    // one that another user owns, or a link, is never used.
    if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077))
        ::chmod(dir.c_str(), 0700);
    // Judged afresh after the chmod, so a folder that could not be tightened also gives the empty
    // string, which callers take as failure.
    return FolderIsPrivate(dir) ? dir : std::string();
}

std::string InstanceSocketPath()
{
    const std::string dir = InstanceSocketFolder();
    if (dir.empty()) return {};
    // The hash turns a program folder of any length into 16 hex digits, which keeps the name short
    // enough for the tight length limit of socket paths.
    const QByteArray key =
        QCryptographicHash::hash(QByteArray::fromStdString(GetAppFolderUtf8()), QCryptographicHash::Sha256).toHex();
    return dir + "/instance-" + key.left(16).toStdString();
}

bool StartInstanceServer()
{
    // Without this a second call would reach our own listener through the probe and report another
    // instance.
    if (g_pServer) return true;
    const std::string path = InstanceSocketPath();
    if (path.empty()) return false;
    // Someone answers: another instance runs.
    {
        QLocalSocket probe;
        probe.connectToServer(QString::fromStdString(path));
        if (probe.waitForConnected(500)) return false;
    }
    QLocalServer::removeServer(QString::fromStdString(path)); // a stale socket of a crashed start
    auto* server = new QLocalServer();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(QString::fromStdString(path))) {
        delete server;
        return false;
    }
    QObject::connect(server, &QLocalServer::newConnection, [server] {
        while (QLocalSocket* s = server->nextPendingConnection()) {
            // Lives as long as its connection: the property lends it to OnReadable, and the
            // disconnected handler deletes it.
            auto* buf = new QByteArray;
            s->setProperty("ravn5buf", QVariant::fromValue(static_cast<void*>(buf)));
            QObject::connect(s, &QLocalSocket::readyRead, [s] { OnReadable(s); });
            QObject::connect(s, &QLocalSocket::disconnected, [s, buf] {
                delete buf;
                s->deleteLater();
            });
        }
    });
    g_pServer = server;
    return true;
}

void StopInstanceServer()
{
    delete g_pServer;
    g_pServer = nullptr;
}

bool IsInstanceServerRunning() { return g_pServer != nullptr; }
void SetInstanceActivationTarget(HWND hWnd) { g_hTarget = hWnd; }
std::vector<std::string> GetLastActivationArgs() { return g_lastArgs; }

int SendInstanceRequest(uint32_t type, const std::vector<uint8_t>& payload, int timeoutMs)
{
    const std::string path = InstanceSocketPath();
    if (path.empty() || payload.size() > kMaxPayload) return -1;
    QLocalSocket s;
    s.connectToServer(QString::fromStdString(path));
    if (!s.waitForConnected(timeoutMs)) return -1;
    QByteArray req;
    AppendU32(req, type);
    AppendU32(req, static_cast<uint32_t>(payload.size()));
    req.append(reinterpret_cast<const char*>(payload.data()), static_cast<int>(payload.size()));
    s.write(req);
    if (!s.waitForBytesWritten(timeoutMs)) return -1;
    QElapsedTimer t;
    t.start();
    while (s.bytesAvailable() < 1) {
        // What is left of the whole wait, so wake-ups do not restart it: with 3000 ms allowed and
        // 1200 gone, 1800 remain. Connecting and writing have the full timeout each.
        const int left = timeoutMs - static_cast<int>(t.elapsed());
        if (left <= 0 || !s.waitForReadyRead(left)) return -1;
    }
    char reply = 0;
    s.read(&reply, 1);
    return reply == 1 ? 1 : 0;
}
