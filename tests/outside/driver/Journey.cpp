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

void InstallFailurePictures()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailurePictures);
}

void Journey::SetUp()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_output = std::string(RAVN5_OUTSIDE_OUTPUT) + "/" + info->test_suite_name() + "." + info->name();
    std::error_code ec;
    fs::remove_all(m_output, ec);
    fs::create_directories(m_output, ec);
    m_scratch = std::make_unique<ScratchDir>("journey");
    ASSERT_FALSE(m_scratch->Path().empty());
    ASSERT_TRUE(screen.Start(m_output + "/xvfb.txt")) << "no virtual screen: " << ReadText(m_output + "/xvfb.txt");
    dealer = std::make_unique<DemoDealer>(m_scratch->File("dealer/state"));
    ASSERT_TRUE(dealer->Start()) << dealer->Stderr();
    program = std::make_unique<Program>(screen, m_scratch->File("ravn5"), m_output);
    g_current = this;
}

void Journey::TearDown()
{
    g_current = nullptr;
    if (HasFailure()) {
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

bool Journey::Launch(const std::vector<std::string>& args)
{
    if (!dealer->Running() && !dealer->Start()) return false;
    if (!program->Prepare(*dealer)) return false;
    program->SetLocale(m_locale);
    if (!program->Start(args)) return false;
    return WaitFor([&] { return !program->Running() || !program->Windows().empty(); }, kWaitMs) &&
           program->Running();
}

const Census& Journey::Look()
{
    EXPECT_TRUE(program->TakeCensus(census)) << "the program gave no census";
    return census;
}

bool Journey::WaitUntil(const std::function<bool(const Census&)>& cond, int timeoutMs)
{
    return program->WaitCensus(cond, census, timeoutMs);
}

std::optional<CensusWindow> Journey::WaitWindow(const std::string& cls, int timeoutMs)
{
    if (!WaitUntil([&](const Census& c) { return c.Find(cls) != nullptr; }, timeoutMs)) return std::nullopt;
    return *census.Find(cls);
}

std::optional<CensusText> Journey::WaitText(const std::string& text, const std::string& inClass, int timeoutMs)
{
    if (!WaitUntil([&](const Census& c) { return c.Text(text, inClass).has_value(); }, timeoutMs))
        return std::nullopt;
    return census.Text(text, inClass);
}

bool Journey::WaitGone(const std::string& cls, int timeoutMs)
{
    return WaitUntil([&](const Census& c) { return c.Find(cls) == nullptr; }, timeoutMs);
}

bool Journey::ClickText(const std::string& text, const std::string& inClass)
{
    const auto t = WaitText(text, inClass);
    if (!t) return false;
    ClickAt(t->rect);
    return true;
}

void Journey::TypeInto(const Rect& box, const std::string& text)
{
    ClickAt(box);
    screen.Key("ctrl+a");
    screen.Type(text);
}

bool Journey::ChooseMenu(const std::vector<std::string>& path)
{
    for (size_t i = 0; i < path.size(); ++i) {
        std::optional<CensusItem> item;
        const bool shown = WaitUntil(
            [&](const Census& c) {
                item = c.MenuItem(path[i]);
                return item.has_value();
            },
            20000);
        if (!shown || !item->enabled) return false;
        // A menu bar's title opens by a click, a sub-menu under the pointer;
        // the last item is clicked.
        if (i + 1 < path.size() && item->submenu && !item->inMenuBar)
            screen.MoveTo(item->rect.CenterX(), item->rect.CenterY());
        else
            ClickAt(item->rect);
    }
    return true;
}

bool Journey::ChoosePopup(const std::string& item)
{
    // A pop-up is a toolkit menu or one of the program's own drawn menus.
    std::optional<Rect> at;
    const bool shown = WaitUntil(
        [&](const Census& c) {
            if (auto i = c.MenuItem(item); i && i->enabled) at = i->rect;
            else if (auto t = c.Text(item, "CPngMenuWnd")) at = t->rect;
            else if (auto t2 = c.Text(item, "CPopMenuWnd")) at = t2->rect;
            return at.has_value();
        },
        20000);
    if (!shown) return false;
    ClickAt(*at);
    return true;
}

bool Journey::LogIn(const std::string& account, const std::string& password)
{
    const auto login = WaitWindow("CDlgLogin");
    if (!login) return false;
    const CensusWindow* accountBox = census.Find("CNewComboBox");
    if (!accountBox) accountBox = census.Find("CComboBox");
    const CensusWindow* passwordBox = nullptr;
    for (const CensusWindow& w : census.Windows())
        if (w.secret >= 0 && census.Within(w, *census.Find("CDlgLogin"))) passwordBox = &w;
    const CensusWindow* button = census.Find("QPushButton");
    if (!accountBox || !passwordBox || !button) return false;
    const Rect accountRect = accountBox->rect, passwordRect = passwordBox->rect, buttonRect = button->rect;
    TypeInto(accountRect, account);
    TypeInto(passwordRect, password);
    // The password box holds what was typed before the click.
    if (!WaitUntil([&](const Census& c) {
            for (const CensusWindow& w : c.Windows())
                if (w.secret == int(password.size())) return true;
            return false;
        }))
        return false;
    ClickAt(buttonRect);
    return true;
}

bool Journey::AnswerFirstUse(bool notAgain)
{
    const auto defaults = WaitWindow("CDlgDefaultSettingFirst");
    if (!defaults) return false;
    const CensusWindow* ok = census.Control(*census.Find("CDlgDefaultSettingFirst"), 4100);
    if (!ok) return false;
    ClickAt(ok->rect);
    const auto disclaimer = WaitWindow("CDlgLoginSM");
    if (!disclaimer) return false;
    const CensusWindow& dlg = *census.Find("CDlgLoginSM");
    if (notAgain) {
        const CensusWindow* box = census.Control(dlg, 2001);
        if (!box) return false;
        ClickAt(box->rect);
    }
    const CensusWindow* agree = census.Control(*census.Find("CDlgLoginSM"), 1001);
    if (!agree) return false;
    ClickAt(agree->rect);
    return WaitGone("CDlgLoginSM");
}

bool Journey::WaitMainFrame()
{
    return WaitUntil([](const Census& c) {
        const CensusWindow* frame = c.Find("CMainFrame");
        return frame && c.Find("CMainView") && !c.Find("CDlgLogin");
    });
}

bool Journey::QuitThroughMenu()
{
    const CensusWindow* bar = nullptr;
    if (!WaitUntil([&](const Census& c) {
            bar = c.Find("QMenuBar");
            return bar && !bar->items.empty();
        }))
        return false;
    // The first title of the menu bar is the system menu; its last item quits.
    ClickAt(bar->items.front().rect);
    const CensusWindow* menu = nullptr;
    if (!WaitUntil([&](const Census& c) {
            menu = c.Find("QMenu");
            return menu && !menu->items.empty();
        }))
        return false;
    ClickAt(menu->items.back().rect);
    // The program may ask to be sure, with its own box: its first button agrees.
    const bool ended = WaitFor(
        [&] {
            if (!program->Running()) return true;
            Census c;
            if (!program->TakeCensus(c, 5000)) return !program->Running();
            for (const char* confirm : {"CExitMarket", "CDlgMessage"})
                if (const CensusWindow* box = c.Find(confirm)) {
                    for (const CensusWindow& w : c.Windows())
                        if (w.cls == "CPngButtonEx" && c.Within(w, *box) && w.ctrl == 1 /* IDOK */) ClickAt(w.rect);
                }
            return !program->Running();
        },
        kWaitMs);
    return ended && program->ExitCode() == 0;
}

} // namespace outside
