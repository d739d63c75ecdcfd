// The command line of zov_tdt's texture commands (picture, explain): -i CONFIGURATION,
// --all or the textures' names, and each command's own options.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zov::tdt_tool {

// What every texture command's command line chooses.
struct TextureChoice {
    std::optional<std::string> configuration;
    bool all = false;
    std::vector<std::string> names;
};

// One option of a command's own: a flag matched whole (--json), or an option whose value
// is the rest of its argument or the whole next one (-o FOLDER).
struct CommandOption {
    std::string_view name;
    bool takes_value = false;
    std::function<void(const std::string& value)> set;
};

// Options and names in any order; "--" makes every later argument a name. Returns an
// empty string, or what is wrong: an unknown option, a value missing, --all and names
// together, or neither.
std::string parse_texture_options(const std::vector<std::string>& arguments, TextureChoice& choice,
                                  std::span<const CommandOption> own);

} // namespace zov::tdt_tool
