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
    // Saves the screen as a picture in the journey's output (name.png).
    std::string SavePicture(const std::string& name);
    // The picture of a failed check (failure-N.png).
    void SaveFailure();
    // A wait that ended without its event: the journey fails with the
    // message, where the wait was asked for, and what the screen held.
    void WaitUnmet(const std::string& message, const std::source_location& where);

protected:
    int m_failures = 0;

    std::string m_output; // the journey's evidence folder
    std::unique_ptr<ScratchDir> m_scratch;
    int m_pictures = 0;
};

// Makes every failed check of a journey keep a picture of the screen.
void InstallFailurePictures();

} // namespace outside
