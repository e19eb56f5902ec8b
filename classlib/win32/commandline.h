// The program's command line as Windows hands it over: one text, split by the program itself.
#pragma once

#include <string>

// What follows the program's name (quoted or not) in a full command line, without the blanks
// in between.
std::string ArgumentsOf(const std::string& commandLine);

// The arguments of the running program.
std::string CommandLineArguments();

// Takes the next blank-separated word off the front of `text`; double quotes group blanks
// into a word and are dropped. Empty when nothing is left.
std::string NextArgument(std::string& text);
