/*
 * Sets the application name alone; the display name stays unset.
 */
#include "app/ProgramName.h"

#include <QCoreApplication>

void NameTheProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("Merkant telepítő"));
}
