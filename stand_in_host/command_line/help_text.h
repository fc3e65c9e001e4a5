// What `tessarune --help` and `tessarune --version` print.
#pragma once

void PrintHelp();
void PrintVersion();
