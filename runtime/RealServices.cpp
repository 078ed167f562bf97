/*
 * A static initializer registers static keys, dialogs and clipboard objects as window services;
 * the empty exported function keeps this object linked.
 */
#include "runtime/RealServices.h"

#include "runtime/RealClipboard.h"
#include "runtime/RealDialogs.h"
#include "runtime/RealKeys.h"
#include "runtime/Services.h"

namespace {

RealKeys keys;
RealDialogs dialogs;
RealClipboard clipboard;

const bool plugged = [] {
    setWindowServices({nullptr, &keys, &dialogs, nullptr, nullptr, &clipboard});
    return true;
}();

} // namespace

extern "C" void merkant_window_services() {}
