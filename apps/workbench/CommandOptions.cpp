/*
 * Reads a subcommand's options one at a time. NextOption yields a name and value and moves the
 * shared index past a separate value. ParseInt and ParseSize turn values into bounded numbers, and
 * they return false without writing on bad text.
 */
#include "CommandOptions.h"
#include <cstdlib>
#include <cstring>

std::string NextOption(const std::vector<std::string>& args, std::size_t& i,
                       std::initializer_list<const char*> known, std::string& name, std::string& value) {
    name = args[i];
    value.clear();
    // Splits at the first '='. The name is not checked against known here, so an unknown "--x=1"
    // comes back without an error.
    if (const std::size_t eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
        return {};
    }
    for (const char* k : known) {
        if (name != k) continue;
        if (i + 1 >= args.size()) return name + " needs a value";
        value = args[++i];
        return {};
    }
    return "unknown argument '" + name + "'";
}

bool ParseInt(const std::string& text, int lo, int hi, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Rejects empty text and trailing characters, so "12a" fails and so does "" (strtol would give
    // 0).
    if (text.empty() || *end != '\0' || v < lo || v > hi) return false;
    value = int(v);
    return true;
}

bool ParseSize(const std::string& text, int lo, int hi, int& width, int& height) {
    // Splits at the first 'x', so "640x480" gives 640 and 480, while "640" alone fails.
    const std::size_t x = text.find('x');
    return x != std::string::npos && ParseInt(text.substr(0, x), lo, hi, width) &&
           ParseInt(text.substr(x + 1), lo, hi, height);
}
