// The terminal: whether there is one, and questions asked on it.
#pragma once

#include <cstdint>
#include <string>

bool StdinIsTerminal();
bool StderrIsTerminal();
// Asks on the terminal with echo off; empty when nothing was typed.
std::string ReadPasswordNoEcho(const std::string& prompt);
// Asks on the terminal to go on or cancel: an empty line or any answer but one starting with
// 'c' goes on; the end of input cancels.
bool AskToGoOn(const std::string& prompt);
