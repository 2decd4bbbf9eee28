#include "driver/Journey.h"

#include <chrono>
#include <filesystem>
#include <thread>

#ifndef RAVN5_OUTSIDE_OUTPUT
#error "RAVN5_OUTSIDE_OUTPUT names the folder of the journeys' evidence"
#endif

namespace outside {

namespace fs = std::filesystem;

namespace {

Journey* g_current = nullptr;

// A picture of the screen at the moment a check fails.
class FailurePictures : public ::testing::EmptyTestEventListener
{
    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (result.failed() && g_current) g_current->SaveFailure();
    }
};

} // namespace

void Journey::SaveFailure() { SavePicture("failure-" + std::to_string(++m_failures)); }

void InstallFailurePictures() { ::testing::UnitTest::GetInstance()->listeners().Append(new FailurePictures); }

void Journey::SetUp()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_output = std::string(RAVN5_OUTSIDE_OUTPUT) + "/" + info->test_suite_name() + "." + info->name();
    std::error_code ec;
    fs::remove_all(m_output, ec);
    fs::create_directories(m_output, ec);
    m_scratch = std::make_unique<ScratchDir>("journey");
    ASSERT_FALSE(m_scratch->Path().empty());
    ASSERT_TRUE(screen.Start(m_output + "/xvfb.txt", m_screenWidth, m_screenHeight))
        << "no virtual screen: " << ReadText(m_output + "/xvfb.txt");
    if (m_underWindowManager) {
        ASSERT_TRUE(screen.StartWindowManager(m_scratch->File("wm"), m_output + "/window-manager.txt"))
            << "no window manager on the screen: " << ReadText(m_output + "/window-manager.txt");
    }
    dealer = std::make_unique<DemoDealer>(m_scratch->File("dealer/state"));
    ASSERT_TRUE(dealer->Start()) << dealer->Stderr();
    program = std::make_unique<Program>(screen, m_scratch->File("ravn5"), m_output);
    g_current = this;
    ResumeWaits();
    OnWaitUnmet([this](const std::string& message, const std::source_location& where) { WaitUnmet(message, where); });
}

void Journey::WaitUnmet(const std::string& message, const std::source_location& where)
{
    // The screen as the wait left it, before a census: a census paints the
    // program's windows anew, and a stale picture would be gone from the
    // failure's picture taken after it.
    SavePicture("at-wait-" + std::to_string(m_failures + 1));
    // What the program showed at the end of the wait: a census of now, else
    // the last one the journey took (the program may be the one stuck).
    Census now;
    const bool fresh = program && program->Running() && program->TakeCensus(now, 20000);
    const Census& shown = fresh ? now : census;
    WriteText(m_output + "/census-at-wait.txt", shown.Dump());
    // The program's folder and the dealer's state stay for a look.
    if (m_scratch) m_scratch->Keep();
    // The failure keeps the screen's picture (failure-N.png).
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << message << "\nThe screen holds" << (fresh ? "" : " (the last census, the program gave no other)") << ":\n"
        << shown.Summary() << "Its picture, the census and the program's log: " << m_output
        << "\nThe program's folder and the dealer's state: " << (m_scratch ? m_scratch->Path() : std::string());
}

void Journey::TearDown()
{
    g_current = nullptr;
    OnWaitUnmet({});
    ResumeWaits();
    if (HasFailure()) {
        const Question asking;
        Census last;
        if (program && program->Running() && program->TakeCensus(last, 20000))
            WriteText(m_output + "/census-at-end.txt", last.Dump());
        if (program) {
            std::error_code ec;
            fs::copy(program->File("log"), m_output + "/log", fs::copy_options::recursive, ec);
        }
        if (dealer) WriteText(m_output + "/dealer-stderr.txt", dealer->Stderr());
    }
    if (program) program->Kill();
    program.reset();
    if (dealer) dealer->Stop();
    dealer.reset();
    screen.Stop();
    m_scratch.reset();
    if (!HasFailure()) {
        // A journey that passed leaves only its pictures.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(m_output, ec))
            if (entry.path().extension() != ".png") fs::remove_all(entry.path(), ec);
    }
}

std::string Journey::SavePicture(const std::string& name)
{
    const std::string path = m_output + "/" + name + ".png";
    screen.Capture().SavePng(path);
    return path;
}

const Census& Journey::Look()
{
    // After a wait in vain the journey has failed already, with its reason.
    if (!program->TakeCensus(census) && !WaitsGivenUp()) ADD_FAILURE() << "the program gave no census";
    return census;
}

} // namespace outside
