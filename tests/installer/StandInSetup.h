#pragma once

#include <QString>

// The stand-in for the vendor's setup program on this system, to be copied where the wizard looks
// for the setup: a shell script, or on Windows a program of its own (FakeSetup.cpp) that behaves
// the same and also keeps its command line as it arrived.
inline QString standInSetupSource()
{
#ifdef Q_OS_WIN
    return QStringLiteral(MERKANT_FAKE_SETUP);
#else
    return QStringLiteral(MERKANT_INSTALLER_FIXTURES "/fake-setup.sh");
#endif
}
