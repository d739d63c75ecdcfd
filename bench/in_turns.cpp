// in_turns RUNS -- COMMAND... [-- COMMAND...]: starts each command once in every round,
// one after the other, for RUNS rounds, its output to /dev/null, and prints each one's
// median wall time with its quartiles, and each median as a ratio to the last command's.
// Unlike a hyperfine run, which times all runs of one command before the next, a change
// of the machine's speed (a busy spell on a shared machine) slows every command alike.
// Standalone: the standard library and POSIX only.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: in_turns RUNS -- COMMAND... [-- COMMAND...]\n");
    std::exit(2);
}

// The commands after each "--", each as the argv to start it with.
std::vector<std::vector<char*>> commands_of(int argc, char** argv) {
    std::vector<std::vector<char*>> commands;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            commands.emplace_back();
        else if (!commands.empty())
            commands.back().push_back(argv[i]);
        else
            usage();
    }
    for (std::vector<char*>& command : commands) {
        if (command.empty())
            usage();
        command.push_back(nullptr);
    }
    return commands;
}

// Runs command to its end, its output to /dev/null; returns the milliseconds it took.
// Exits when it can't be started or fails: a failing run would time nothing useful.
double time_run(const std::vector<char*>& command) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("in_turns: fork");
        std::exit(1);
    }
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp(command[0], command.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "in_turns: %s failed (status %d)\n", command[0], status);
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The value at fraction q of sorted times.
double at(const std::vector<double>& sorted, double q) {
    return sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5)];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        usage();
    const int runs = std::atoi(argv[1]);
    if (runs <= 0)
        usage();
    const std::vector<std::vector<char*>> commands = commands_of(argc, argv);
    std::vector<std::vector<double>> times(commands.size());
    for (int run = 0; run < runs; ++run)
        for (std::size_t c = 0; c < commands.size(); ++c)
            times[c].push_back(time_run(commands[c]));
    for (std::vector<double>& t : times)
        std::sort(t.begin(), t.end());
    const double last = at(times.back(), 0.5);
    for (std::size_t c = 0; c < commands.size(); ++c) {
        // The program's own name: the paths of the commands would fill the line.
        const char* slash = std::strrchr(commands[c][0], '/');
        const std::string name = slash != nullptr ? slash + 1 : commands[c][0];
        std::printf("%-12s median %8.3f ms (quartiles %.3f, %.3f), %.2f x the last\n", name.c_str(),
                    at(times[c], 0.5), at(times[c], 0.25), at(times[c], 0.75),
                    at(times[c], 0.5) / last);
    }
    return 0;
}
