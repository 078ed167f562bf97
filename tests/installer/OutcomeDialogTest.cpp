// The additions' messages in the family's real dialog, rendered offscreen to PNG for the README:
// a setup that failed with its summary log, and the SA password question.
#include "ScopedEnv.h"
#include "ScriptedWizardFixture.h"
#include "runtime/RealDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// Renders the wizard's messages in RealDialogs so that real dialogs open and can be grabbed as
// images, instead of being answered from a script.
class OutcomeDialogTest : public ScriptedWizardFixture {
protected:
    void SetUp() override
    {
        ScriptedWizardFixture::SetUp();
        // ProgramFiles points at "<programDir>/pf" and ProgramW6432 is removed.
        // FailedSetupRendersToPng writes its summary log under that folder and expects its "Final
        // Result" line in the dialog, so the dialog's text comes from the test's own log.
        env.set("ProgramFiles", QDir::toNativeSeparators(programDir() + "/pf").toLocal8Bit());
        env.unset("ProgramW6432");
        // The list includes `real`, so the wizard's messages appear as real modal dialogs.
        setServices({&waiter, &keys, &real, &clock, &timers, &clipboard});
        openWizard();
    }

    // Grabs the next modal dialog, reads its text and buttons, and presses the button given.
    void grabNext(int press)
    {
        // The zero-delay timer runs inside the modal dialog's event loop, after the dialog has
        // opened. The wizard click that follows grabNext blocks until the dialog closes, so
        // grabNext must be called before that click.
        QTimer::singleShot(0, [this, press] {
            auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // If no modal dialog is open when the timer fires, nothing is recorded. `image` stays
            // null and save() then fails its assertion.
            if (!w)
                return;
            image = w->grab().toImage();
            if (auto* label = w->findChild<QLabel*>("EMSGFormTextx"))
                shownText = label->text();
            buttons.clear();
            // Buttons are numbered from 1 with no gaps. Reading stops at the first missing number,
            // so `buttons` keeps their order.
            for (int i = 1;; ++i) {
                auto* b = w->findChild<QPushButton*>(QStringLiteral("EMSGFormButton%1").arg(i));
                if (!b)
                    break;
                buttons << b->text();
            }
            // A `press` of 0, or one past the last button, clicks nothing.
            if (auto* b = w->findChild<QPushButton*>(QStringLiteral("EMSGFormButton%1").arg(press)))
                b->click();
        });
    }

    void save(const QString& name)
    {
        const QString out = MERKANT_SCREENSHOT_DIR;
        ASSERT_TRUE(QDir().mkpath(out));
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(out + "/" + name));
    }

    ScopedEnv env;
    RealDialogs real;
    QImage image;
    QString shownText;
    QStringList buttons;
};

TEST_F(OutcomeDialogTest, FailedSetupRendersToPng)
{
    const QString log =
        programDir() + "/pf/Microsoft SQL Server/90/Setup Bootstrap/LOG/Summary.txt";
    QDir().mkpath(QFileInfo(log).path());
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Microsoft SQL Server 2005 9.00.1399.06\r\n"
            "==============================\r\n"
            "Machine         : GEP01\r\n"
            "Product         : SQL Server Database Services\r\n"
            "Error           : SQL Server Setup failed. For more information, review the Setup "
            "log file.\r\n"
            "Final Result    : Failed\r\n");
    f.close();
    // The recorded setup run ends with exit code 1603, and the message reports that code.
    setupOutcome = CommandOutcome(true, 1603);
    grabNext(1);
    wizard->btnInstallClick();
    EXPECT_TRUE(shownText.contains("A telepítő kilépési kódja: 1603")) << shownText.toStdString();
    EXPECT_TRUE(shownText.contains("Final Result    : Failed"));
    EXPECT_EQ(buttons, QStringList{"&Ok"});
    save("installer-setup-failed.png");
}

TEST_F(OutcomeDialogTest, PasswordQuestionRendersToPng)
{
    wizard->btnTovabbUdvClick();
    wizard->fields().edtSAPWD = "titok";
    // Button 2 is "&Nem", so the setup is not started and `commands` stays empty.
    grabNext(2);
    wizard->btnTovabbMssqlClick();
    EXPECT_TRUE(shownText.contains("Folytatja a telepítést ezzel a jelszóval?"));
    EXPECT_EQ(buttons, QStringList({"&Igen", "&Nem"}));
    EXPECT_TRUE(commands.isEmpty());
    save("installer-sa-password.png");
}

} // namespace
