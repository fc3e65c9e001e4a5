// The split command: what choosing the menu item "ばらす" does.
#pragma once

// Checks that the host is idle and exactly one message is selected, fetches and copies
// that message, and splits the copy into the current folder.
void RunSplitCommand();
