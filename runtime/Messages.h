#pragma once

#include <QString>

class QObject;

// The family's message dialog entries. Both go through services().dialogs and return the 1-based
// number of the pressed button, 0 when the window was closed without one.

// Information with one "&Ok" when buttons holds no ";", a confirmation otherwise.
int EMsgShow(const QString& text, const QString& buttons = {});

// An error. With a source, the text gets CR LF, "( ", the source's owner name, ".", the source's
// name, " - ", the current date and time and " )" appended.
int EMsgError(const QObject* source, const QString& text, const QString& buttons = {});

// The text EMsgError shows for a source and a message.
QString EMsgErrorText(const QObject* source, const QString& text);
