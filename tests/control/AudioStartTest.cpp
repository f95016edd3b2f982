// The audio library started by the first property exchange, and shut down with the control.

#include "control/OrvexCtrl.h"
#include "platform/audio/OutputDevice.h"
#include "tests/support/OfflineAudioTest.h"

#include <gtest/gtest.h>

namespace {

class AudioStartTest : public testsupport::OfflineAudioTest {
protected:
    static bool LibraryStarted() { return audio::OutputRate() != 0; }
};

TEST_F(AudioStartTest, ABagWithOnlybInitBASSStartsTheLibraryOnce) {
    framework::PropertyBag bag;
    bag.Set("bInitBASS", "true");
    COrvexCtrl c;
    c.Load(bag);
    EXPECT_TRUE(LibraryStarted());
    EXPECT_EQ(c.bInitBASS, TRUE);

    BASS_Free();
    c.Load(bag);
    EXPECT_FALSE(LibraryStarted()) << "a later exchange must not start it again";
    c.bInitBASS = FALSE; // so that destruction does not shut down a library it did not start
}

TEST_F(AudioStartTest, WithoutbInitBASSTheHostStartsIt) {
    COrvexCtrl c;
    c.InitNew();
    EXPECT_FALSE(LibraryStarted());
}

TEST_F(AudioStartTest, DestroyingEitherControlWithbInitBASSShutsItDownForBoth) {
    framework::PropertyBag bag;
    bag.Set("bInitBASS", "true");
    auto first = std::make_unique<COrvexCtrl>();
    first->Load(bag);
    COrvexCtrl second;
    second.Load(bag); // the library is running already: its own start is refused
    ASSERT_TRUE(LibraryStarted());
    first.reset();
    EXPECT_FALSE(LibraryStarted());
}

} // namespace
