// The seams a program of the family works with when it sets none up itself.
#include "support/StandInServices.h"

#include "platform/os/TestSeams.h"
#include "runtime/RealDialogs.h"
#include "runtime/RealKeys.h"
#include "runtime/Services.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// Takes the test program's stand-ins away for one test: the defaults are then a program's.
class ProgramDefaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        setServices({});
        setDefaultServices({});
    }
    void TearDown() override
    {
        setServices({});
        StandInServices::install();
    }
};

TEST_F(ProgramDefaults, AreTheWindowSystemsKeysDialogsAndClipboard)
{
    EXPECT_NE(dynamic_cast<RealKeys*>(services().keys), nullptr);
    EXPECT_NE(dynamic_cast<RealDialogs*>(services().dialogs), nullptr);
    EXPECT_NE(dynamic_cast<platform::RealWaiter*>(services().waiter), nullptr);
    EXPECT_NE(dynamic_cast<platform::RealClock*>(services().clock), nullptr);
    EXPECT_NE(dynamic_cast<platform::RealTimerFactory*>(services().timers), nullptr);
    // What the program copies reaches the window system's clipboard, and the other way round.
    services().clipboard->setText(QStringLiteral("másolt sor"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("másolt sor"));
    QGuiApplication::clipboard()->setText(QStringLiteral("egy másik programból"));
    EXPECT_EQ(services().clipboard->text(), QStringLiteral("egy másik programból"));
}

TEST_F(ProgramDefaults, ComeBackWhenThePluggedInSeamsAreTakenOut)
{
    platform::FakeKeys keys;
    platform::FakeDialogs dialogs;
    platform::FakeClipboard clipboard;
    setServices({nullptr, &keys, &dialogs, nullptr, nullptr, &clipboard});
    EXPECT_EQ(services().keys, &keys);
    EXPECT_EQ(services().dialogs, &dialogs);
    EXPECT_EQ(services().clipboard, &clipboard);
    // The members left null keep the defaults.
    EXPECT_NE(dynamic_cast<platform::RealWaiter*>(services().waiter), nullptr);

    setServices({});
    EXPECT_NE(dynamic_cast<RealKeys*>(services().keys), nullptr);
    EXPECT_NE(dynamic_cast<RealDialogs*>(services().dialogs), nullptr);
    services().clipboard->setText(QStringLiteral("újra a rendszeré"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("újra a rendszeré"));
    EXPECT_TRUE(clipboard.content.isEmpty());
}

// The test programs' own defaults: nothing a test leaves to them opens a window and waits for
// the operator.
TEST(TestProgramDefaults, AnswerEveryDialogAsClosedWithoutShowingIt)
{
    setServices({});
    EXPECT_EQ(dynamic_cast<RealDialogs*>(services().dialogs), nullptr);
    EXPECT_EQ(services().dialogs->message(QStringLiteral("Biztos?"), platform::MsgKind::Confirmation,
                                          QStringLiteral("Igen;Nem")),
              0);
    EXPECT_TRUE(services().dialogs->openFile(QStringLiteral("Fájl"), {}, {}).isEmpty());
    EXPECT_FALSE(services().keys->shift());
    EXPECT_FALSE(services().keys->ctrl());
}

} // namespace
