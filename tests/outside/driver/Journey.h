// What every journey shares: a screen, a dealer and the shipped program of
// its own, the steps a person takes on it (driver/Person.h), and the
// evidence kept when a step fails (pictures of the screen, the census, the
// program's log).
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

protected:
    int m_failures = 0;

    std::string m_output; // the journey's evidence folder
    std::unique_ptr<ScratchDir> m_scratch;
    int m_pictures = 0;
};

// Makes every failed check of a journey keep a picture of the screen.
void InstallFailurePictures();

} // namespace outside
