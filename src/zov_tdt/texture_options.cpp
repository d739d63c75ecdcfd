/*
 * Parses a texture command's arguments into a TextureChoice in one pass from left to right.
 * take_value may move the shared index past a value argument, so the loop in parse_texture_options
 * never sees that value as a name or an option. The common options (--, --all, -i) are tried
 * first, then the command's own options through find_own_option. The finished choice is checked by
 * texture_choice_problem, and the first problem found ends the parse.
 */
#include "zov_tdt/texture_options.h"

#include "zov_tdt/texture_sources.h"

namespace zov::tdt_tool {

namespace {

// The value of an option named by its first two characters: the rest of this argument,
// or the whole next one.
bool take_value(const std::vector<std::string>& arguments, std::size_t& a, std::string& value) {
    // A value written onto its option: "-ofolder" gives "folder".
    if (arguments[a].size() > 2) {
        value = arguments[a].substr(2);
        return true;
    }
    // An option that is the last argument and has nothing joined to it has no value, so the caller
    // reports it.
    if (a + 1 >= arguments.size())
        return false;
    // Pre-increment moves the caller's index onto the value, so the caller's ++a steps past it.
    value = arguments[++a];
    return true;
}

// The command's own option that argument names, or nullptr.
const CommandOption* find_own_option(std::span<const CommandOption> own,
                                     const std::string& argument) {
    for (const CommandOption& option : own) {
        // A value-taking option matches by prefix, so "-ofolder" finds "-o". A flag must match the
        // whole argument. When several entries match, the first in own wins.
        if (option.takes_value ? argument.starts_with(option.name) : argument == option.name)
            return &option;
    }
    return nullptr;
}

} // namespace

std::string parse_texture_options(const std::vector<std::string>& arguments, TextureChoice& choice,
                                  std::span<const CommandOption> own) {
    bool names_only = false;
    for (std::size_t a = 0; a < arguments.size(); ++a) {
        const std::string& argument = arguments[a];
        std::string value;
        // Every argument after "--" is a name, and so are "", a lone "-" and anything not starting
        // with '-'.
        if (names_only || argument.size() < 2 || argument[0] != '-') {
            choice.names.push_back(argument);
        } else if (argument == "--") {
            names_only = true;
        } else if (argument == "--all") {
            choice.all = true;
        } else if (argument.starts_with("-i")) {
            if (!take_value(arguments, a, value))
                return "option -i needs a value";
            choice.configuration = value;
        } else if (const CommandOption* option = find_own_option(own, argument)) {
            if (option->takes_value && !take_value(arguments, a, value))
                return "option " + argument.substr(0, 2) + " needs a value";
            // A flag's setter gets the empty value.
            option->set(value);
        } else {
            return "unknown option " + argument;
        }
    }
    // Runs only when every argument was accepted. An earlier return leaves choice partly filled.
    return texture_choice_problem(choice.all, choice.names);
}

} // namespace zov::tdt_tool
