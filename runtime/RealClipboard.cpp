/*
 * Reads and writes text on the system clipboard of the running GUI application.
 */
#include "runtime/RealClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void RealClipboard::setText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString RealClipboard::text() const
{
    return QGuiApplication::clipboard()->text();
}
