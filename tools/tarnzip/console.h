// The terminal: password prompts without echo and a progress bar.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

bool StdinIsTerminal();
bool StderrIsTerminal();
// Asks on the terminal with echo off; empty when nothing was typed.
std::string ReadPasswordNoEcho(const std::string& prompt);
// Asks on the terminal to go on or cancel: an empty line or any answer but one starting with
// 'c' goes on; the end of input cancels.
bool AskToGoOn(const std::string& prompt);

// A bar on standard error, shown only on a terminal and only once the work has taken a while.
class ProgressBar {
public:
    ProgressBar();
    ~ProgressBar() { Finish(); }
    void Update(uint8_t percent);
    void Finish();

private:
    bool enabled_;
    bool shown_ = false;
    int last_ = -1;
    std::chrono::steady_clock::time_point start_;
};
