// The program as main() composes it, started in this process and logged in
// to a demo dealer as demo01: the main frame is shown with its default page.
// Message boxes are answered by a hook that records their texts; modal
// dialogs and pop-up menus that a command opens are recorded and closed by a
// watchdog, so a test can walk commands without a person at the screen.
#pragma once

#include "AppEnv.h"

#include "app/Composition.h"
#include "core/LangPublic.h"
#include "login/LoginWnd.h"
#include "shell/MainFrm.h"
#include "shell/MessageBoxes.h"
#include "shell/SorvandApp.h"
#include "win/Dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

using testsupport::kEventWaitMs;

class LoggedInProgram
{
public:
    // What the watchdog and the box hook saw since the last Reset.
    struct Seen
    {
        std::vector<CString> boxes;
        int modals = 0;
        int popups = 0;
    };

    LoggedInProgram()
    {
        ClearQuitRequest();
        s_pSeen = &m_seen;
        SetMessageBoxAnswerHook(&RecordBox);
        CLoginDialogManager::ResetForTest();
        ComposeProgram();
        // This user has asked not to see the login disclaimer again.
        testsupport::WriteFile(env.app.file("UserData/demo01/setting.ini"),
                               "[MZSM]\nNotShowAgain=1\n[DefaultMode]\nLastTime=2026-01-01 00:00:00\n");
        env.PointAt(dealer);
        m_watchdog.setInterval(20);
        QObject::connect(&m_watchdog, &QTimer::timeout, [this] { CloseWhatBlocks(); });
        m_watchdog.start();
    }
    ~LoggedInProgram()
    {
        m_watchdog.stop();
        Shutdown();
        DecomposeProgram();
        CLoginDialogManager::ResetForTest();
        SetMessageBoxAnswerHook(nullptr);
        s_pSeen = nullptr;
        s_nAnswer = 2;
        ClearQuitRequest();
    }

    // Closing a frame asks the application to quit; until its loop has run
    // once more, every nested loop (a modal dialog) returns at once. One turn
    // of the application's loop clears the request for the tests that follow.
    static void ClearQuitRequest()
    {
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    // The person quits the program and starts it again on the same user
    // folder and dealer; true once it is logged in again. What a new process
    // would not have kept is the caller's to clear between the two.
    bool Restart(const std::function<void()>& betweenRuns = {})
    {
        Shutdown();
        DecomposeProgram();
        CLoginDialogManager::ResetForTest();
        ClearQuitRequest();
        if (betweenRuns) betweenRuns();
        ComposeProgram();
        return LogIn();
    }

    // The network drops the program's connections to a dealer port: every
    // socket of this process whose peer is that loopback port is shut down,
    // as a broken line would leave it. Returns how many there were.
    static int DropConnectionsTo(uint16_t port)
    {
        int dropped = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
            const int fd = std::atoi(entry.path().filename().c_str());
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
            if (peer.sin_family != AF_INET || ntohs(peer.sin_port) != port) continue;
            if (::shutdown(fd, SHUT_RDWR) == 0) ++dropped;
        }
        return dropped;
    }

    // Starts the program and logs in; false when the frame never showed.
    bool LogIn()
    {
        if (!dealer.Ready()) return false;
        // The login values a link would carry are handed to the login window
        // below; a link without its password on the command line would be
        // refused aloud as damaged.
        m_app = std::make_unique<CSorvandApp>(std::vector<std::string>{});
        if (!m_app->InitInstance()) return false;
        auto* login = static_cast<CDlgLogin*>(CLoginDialogManager::GetInstance()->GetLoginDlg());
        if (!login) return false;
        if (m_bFromLink) {
            login->SetLoginParams(u"zh_CN", u"demo", u"demo01", u"Demo#2024");
        } else {
            // Typed into the login window, in the language it opened in.
            login->SetDemoMode(TRUE);
            login->TakeSwitchedIdentity(u"demo01", u"Demo#2024");
        }
        login->StartLogin();
        return testsupport::WaitUntil([&] { return Frame() && Frame()->IsWindowVisible(); }, kEventWaitMs);
    }

    // From now on the program starts as from its desktop entry, with no
    // link (which names a language), and the person logs in by hand.
    void StartWithoutLink() { m_bFromLink = false; }

    CMainFrame* Frame() const { return m_app ? m_app->GetMainWnd() : nullptr; }
    // Lets what the last step queued run (posted messages, repaints); more
    // rounds let what those post in turn run too.
    static void Settle(int rounds = 1)
    {
        for (int round = 0; round < rounds; ++round) {
            bool done = false;
            QMetaObject::invokeMethod(qApp, [&done] { done = true; }, Qt::QueuedConnection);
            testsupport::WaitUntil([&] { return done; }, kEventWaitMs);
        }
    }
    // The button the box hook presses from now on (1 OK or yes, 2 cancel or no).
    void AnswerBoxesWith(int answer) { s_nAnswer = answer; }
    // A handler the watchdog asks first at every round; while it answers
    // true (it drives a menu or a dialog itself), the watchdog closes nothing.
    void SetBlockHandler(std::function<bool()> handler) { m_blockHandler = std::move(handler); }
    Seen& seen() { return m_seen; }
    void Reset() { m_seen = Seen(); }

    testsupport::DealerProcess dealer;
    AppEnv env;

private:
    void Shutdown()
    {
        if (!m_app) return;
        // A frame that the exit command has closed already is not closed twice.
        if (CMainFrame* frame = m_app->GetMainWnd(); frame && !frame->m_bExitApp) frame->CloseFrame();
        // The end of the application's loop deletes the widgets the close
        // left for deletion, before main() releases the windows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ReleaseProgramWindows();
        m_app->ExitInstance();
        m_app.reset();
    }

    static int RecordBox(const CString& text, UINT)
    {
        if (s_pSeen) s_pSeen->boxes.push_back(text);
        return s_nAnswer; // by default the second button: cancel, no
    }

    void CloseWhatBlocks()
    {
        if (m_blockHandler && m_blockHandler()) return;
        if (QWidget* popup = QApplication::activePopupWidget()) {
            ++m_seen.popups;
            popup->close();
            return;
        }
        if (GetRunningModalCount() > 0) {
            ++m_seen.modals;
            EndRunningModals(IDCANCEL);
            return;
        }
        if (EndForeignModalDialogs() > 0) ++m_seen.modals;
    }

    static inline Seen* s_pSeen = nullptr;
    static inline int s_nAnswer = 2;
    Seen m_seen;
    std::unique_ptr<CSorvandApp> m_app;
    QTimer m_watchdog;
    std::function<bool()> m_blockHandler;
    bool m_bFromLink = true;
};
