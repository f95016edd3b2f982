#pragma once

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace testsupport {

// Points $XDG_DATA_HOME at a fresh folder for the test, so controls read and write their setting
// file there and never in the real home.
class IsolatedDataHome : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string SettingFile() const { return dataHome_.File("Tavrio/RGSTNG.XPG"); }
    const TempDir& DataHome() const { return dataHome_; }

private:
    TempDir dataHome_;
    std::string previous_;
    bool hadPrevious_ = false;
};

} // namespace testsupport
