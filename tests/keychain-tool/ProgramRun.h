#pragma once

#include <string>
#include <vector>

struct ProgramResult
{
    int exitStatus = -1; ///< exit code, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

/// Runs program with args (no shell), feeds input to its standard input and
/// collects both output streams. environment adds or replaces "NAME=value" entries.
ProgramResult runProgram(const std::string &program, const std::vector<std::string> &args,
                         const std::string &input = {},
                         const std::vector<std::string> &environment = {});

/// Path of a program built beside the tests (from SUITE_BIN_DIR).
std::string builtProgram(const std::string &name);
