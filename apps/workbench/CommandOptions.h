#pragma once
// Reading a subcommand's options: every option takes a value, given as
// "--name value" or "--name=value".
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

// Splits args[i] into name and value, taking the next argument as the value
// when the name is one of `known` (and moving i past it). Answers an error
// text, empty when good.
std::string NextOption(const std::vector<std::string>& args, std::size_t& i,
                       std::initializer_list<const char*> known, std::string& name, std::string& value);

// A whole decimal number in [lo, hi].
bool ParseInt(const std::string& text, int lo, int hi, int& value);

// "WxH", each a whole number in [lo, hi].
bool ParseSize(const std::string& text, int lo, int hi, int& width, int& height);
