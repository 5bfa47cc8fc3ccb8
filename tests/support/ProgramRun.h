#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

struct ProgramResult
{
    int exitStatus = -1; ///< exit code, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

/// Runs program with args (no shell), feeds input to its standard input and
/// collects both output streams. environment adds or replaces "NAME=value" entries.
/// `started`, when given, runs with the child's process id before any input is
/// written: the child is then waiting for its standard input.
ProgramResult runProgram(const std::string &program, const std::vector<std::string> &args,
                         const std::string &input = {},
                         const std::vector<std::string> &environment = {},
                         const std::function<void(pid_t)> &started = {});

/// Path of a program built beside the tests (from SUITE_BIN_DIR).
std::string builtProgram(const std::string &name);
