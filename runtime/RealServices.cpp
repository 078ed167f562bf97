#include "runtime/RealServices.h"

#include "runtime/Services.h"

RealServices::RealServices()
{
    setServices({&waiter_, &keys_, &dialogs_, &clock_, &timers_, &clipboard_});
}

RealServices::~RealServices()
{
    setServices({});
}
