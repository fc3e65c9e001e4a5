// The host's own lines for the user, on standard error: notices, and the progress line.
//
// Stored paths (-v) are data and go to standard output; everything here is for the person
// watching. On a terminal, a split that takes a while shows how far it got in one line,
// "tessarune: messages stored so far: N", redrawn as messages are stored and erased before
// any other line and at the end. When standard error is not a terminal, no progress line
// is ever written.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

// The time a split runs before the progress line shows.
inline constexpr std::chrono::milliseconds kProgressDelay{1000};

bool IsTerminal(std::FILE* stream);

// Writes "tessarune: TEXT" and a line end on standard error.
void Notice(const std::string& text);

// Starts the clock of the progress line, when standard error is a terminal.
void StartProgress(std::chrono::milliseconds delay);

// Shows that `stored` messages are stored so far, once the delay has passed.
void ShowProgress(int stored);

// Takes the progress line off the terminal, if it shows.
void EraseProgress();
