// Where the WAD and picture readers say what they found wrong and went on past: the
// reading code knows nothing of the console the lines end up on.
#pragma once

#include <string_view>

namespace zov {

class WarningSink {
  public:
    // One warning line; message is its text without the "==  Warning: " lead.
    virtual void warning(std::string_view message) = 0;

  protected:
    ~WarningSink() = default;
};

} // namespace zov
