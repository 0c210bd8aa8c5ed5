#pragma once
// The workbench's subcommands, one file each.
#include <string>
#include <vector>

struct CommandLine {
    std::string modulePath;        // --module, empty for the default
    std::vector<std::string> rest; // arguments after the subcommand
};

int RunInfo(const CommandLine& cl);
int RunDemo(const CommandLine& cl);
int RunScene(const CommandLine& cl);
int RunPanel(const CommandLine& cl);
