// nimbrel-workbench: the host application stand-in.
//   nimbrel-workbench [--module PATH] info
//   nimbrel-workbench [--module PATH] demo [--out DIR] [--first K] [--frames N] [--size WxH] [--threads N]
//   nimbrel-workbench [--module PATH] scene FILE
//   nimbrel-workbench [--module PATH] panel [--screenshot DIR] [--save-on-exit FILE] [--scene FILE]
//   [--threads N] [--frame N] [--size WxH]
#include <cstdio>
#include <cstring>
#include <string>
#include "Commands.h"

namespace {
struct Command {
    const char* name;
    int (*run)(const CommandLine&);
    const char* help;
};
constexpr Command kCommands[] = {
    {"info", RunInfo, "load the module and list its classes"},
    {"demo", RunDemo,
     "render particles over a ray-traced bunny: frames, contact sheet, GIF [--out DIR] [--first K]\n"
     "           [--frames N] [--size WxH] [--threads N]"},
    {"scene", RunScene, "load a scene file and list its objects: scene FILE"},
    {"panel", RunPanel,
     "the demo's panel with a live preview [--screenshot DIR] [--save-on-exit FILE] [--scene FILE] "
     "[--threads N] [--frame N]\n           [--size WxH]"},
};

int Usage(FILE* out) {
    std::fprintf(out, "usage: nimbrel-workbench [--module PATH] <command> [arguments]\n\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(out, "  %-8s %s\n", c.name, c.help);
    return out == stdout ? 0 : 2;
}
} // namespace

int main(int argc, char** argv) {
    CommandLine cl;
    const char* command = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (command) {
            cl.rest.push_back(arg);
        } else if (arg == "--module") {
            if (++i >= argc) return Usage(stderr);
            cl.modulePath = argv[i];
        } else if (arg.rfind("--module=", 0) == 0) {
            cl.modulePath = arg.substr(9);
        } else if (arg == "-h" || arg == "--help") {
            return Usage(stdout);
        } else {
            command = argv[i];
        }
    }
    if (!command) return Usage(stderr);
    for (const Command& c : kCommands)
        if (std::strcmp(c.name, command) == 0) return c.run(cl);
    std::fprintf(stderr, "nimbrel-workbench: unknown command '%s'\n", command);
    return Usage(stderr);
}
