/*
 * Queries the live modifier state on every call, instead of following key events.
 */
#include "runtime/RealKeys.h"

#include <QGuiApplication>

bool RealKeys::shift() const
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool RealKeys::ctrl() const
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}
