#pragma once

#include "foundation/dialogs/FileChoosers.h"

namespace UI
{

/** The framework's asynchronous file chooser, which shows the desktop's own dialog where there is
    one. Message thread only. */
class NativeFileChoosers final : public FileChoosers
{
public:
    std::unique_ptr<Shown> launch (const Request& request, Answer answer) override;
};

} // namespace UI
