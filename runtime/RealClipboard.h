#pragma once

#include "platform/os/Seams.h"

// The window system's clipboard.
class RealClipboard : public platform::Clipboard {
public:
    void setText(const QString& text) override;
    QString text() const override;
};
