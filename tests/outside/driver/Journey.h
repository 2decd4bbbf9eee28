// What every journey shares: a screen, a dealer and the shipped program of
// its own, the steps a person takes on it (driver/Person.h), and the
// evidence kept when a step fails (pictures of the screen, the census, the
// program's log; after a wait in vain also the program's folder).
#pragma once

#include "driver/Person.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace outside {

class Journey : public ::testing::Test, public Person
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh census; fails the test when the program gives none.
    const Census& Look();

public:
    // The journey's screen gets a window manager before the program starts
    // (see JOURNEY_UNDER_WINDOW_MANAGER).
    void UseWindowManager() { m_underWindowManager = true; }
    // The size of the journey's screen (1920 x 1080 unless a fixture's
    // constructor asks for a smaller desktop, such as a laptop's 1280 x 800).
    void UseScreen(int width, int height)
    {
        m_screenWidth = width;
        m_screenHeight = height;
    }
    // Saves the screen as a picture in the journey's output (name.png).
    std::string SavePicture(const std::string& name);
    // The picture of a failed check (failure-N.png).
    void SaveFailure();
    // A wait that ended without its event: the journey fails with the
    // message, where the wait was asked for, and what the screen held.
    void WaitUnmet(const std::string& message, const std::source_location& where);

protected:
    int m_failures = 0;
    bool m_underWindowManager = false;
    int m_screenWidth = 1920, m_screenHeight = 1080;

    std::string m_output; // the journey's evidence folder
    std::unique_ptr<ScratchDir> m_scratch;
    int m_pictures = 0;
};

// Registers the journey TEST_F(fixture, name) a second time, as
// "fixture.name.UnderWindowManager": the same steps on a screen where a
// standard window manager frames, places and activates the windows, as on a
// person's desktop. For the journeys whose steps depend on activation, the
// keyboard's focus, tips or frames; it follows the TEST_F in the same file.
#define JOURNEY_UNDER_WINDOW_MANAGER(fixture, name)                                                                    \
    [[maybe_unused]] static ::testing::TestInfo* const fixture##_##name##_UnderWindowManager =                         \
        ::testing::RegisterTest(#fixture, #name ".UnderWindowManager", nullptr, nullptr, __FILE__, __LINE__,           \
                                []() -> fixture* {                                                                     \
                                    auto* journey = new GTEST_TEST_CLASS_NAME_(fixture, name);                         \
                                    journey->UseWindowManager();                                                       \
                                    return journey;                                                                    \
                                })

// Makes every failed check of a journey keep a picture of the screen.
void InstallFailurePictures();

} // namespace outside
