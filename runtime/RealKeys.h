#pragma once

#include "platform/os/Seams.h"

// Shift and Ctrl as the window system reports them at the moment of the question.
class RealKeys : public platform::Keys {
public:
    bool shift() const override;
    bool ctrl() const override;
};
