/*
 * Prints the usage text and the version line on standard output. Both are constants put together
 * at compile time; the usage text is also a printf format that takes the message size limit from
 * message_input.h, so the limit shown is the one the reader applies. main calls these before it
 * parses the options or loads the plug-in, and then ends with status 0, so they must not rely on
 * any host state. The options, defaults and exit statuses described here are plain text, which has
 * to be changed by hand together with the code that carries them out.
 */
#include "stand_in_host/command_line/help_text.h"

#include <cstdio>

#include "stand_in_host/command_line/message_input.h"
#include "tessarune/build_settings.h"

namespace {

// TESSARUNE_VERSION has to expand to a string literal, because the compiler joins it with its
// neighbours: "1.2" would give the line "tessarune 1.2". The line end belongs to the constant,
// since fputs adds none.
constexpr char kVersionLine[] = "tessarune " TESSARUNE_VERSION "\n";

// Printed with the largest message size in MiB and in bytes.
constexpr char kUsage[] =
    "Usage: tessarune split [--folder DIR | --mbox FILE] [--crlf] [-v] [--each]\n"
    "                       [--answer-boxes] [--plugin MODULE] [--settings FILE] FILE...\n"
    "       tessarune info [--plugin MODULE] [--settings FILE]\n"
    "       tessarune --help | --version\n"
    "\n"
    "A stand-in for the mail client: it loads the Tessarune plug-in as the mail client\n"
    "does and runs its command \"split\" (the menu item).\n"
    "\n"
    "split   The FILEs are the messages selected in the mail client (\"-\" is standard\n"
    "        input); the plug-in splits only when exactly one is selected. Each file is\n"
    "        read as it is, up to its first NUL byte, with bare LF line ends made CR LF;\n"
    "        it is never modified. The host accepts messages of at most %zu MiB\n"
    "        (%zu bytes): a larger file, or a stream that goes on past that (a device\n"
    "        such as /dev/zero, a pipe that never ends), is refused.\n"
    "        The split messages go into the current folder:\n"
    "  --folder DIR   a Maildir (DIR/cur, DIR/new, DIR/tmp, created when missing);\n"
    "                 messages arrive in DIR/new. Default: ./tessarune-maildir\n"
    "  --mbox FILE    append to an mbox file instead (mboxrd quoting), locked as the\n"
    "                 mail tools lock it (FILE.lock and an fcntl lock; a link's file)\n"
    "  --crlf         store the plug-in's CR LF line ends as they are, for byte-exact\n"
    "                 comparison with its text (by default lines are stored with the\n"
    "                 system's own line end); mail tools misread such an mbox\n"
    "  -v             print the path of each stored message on standard output, in order\n"
    "                 (with --mbox the mbox's; \"not stored after all: PATH\" takes one\n"
    "                 back whose flush failed)\n"
    "  --each         split each FILE in turn as a selection of one, and each message of\n"
    "                 a FILE that is an mbox (begins with a \"From \" line); then print a\n"
    "                 summary: digests split, messages made, messages that were not\n"
    "                 digests, failures\n"
    "info    Print the plug-in's information record, its menu item, and the detection\n"
    "        settings in force with where each came from.\n"
    "\n"
    "  --plugin MODULE   the plug-in module to load (default: the one beside this program)\n"
    "  --settings FILE   the plug-in's settings file (default: tessarune.ini beside the\n"
    "                    module; without one, the build's settings). The plug-in reads\n"
    "                    no other file, so FILE is checked, then copied as tessarune.ini\n"
    "                    beside a copy of the module in a private temporary folder\n"
    "  --answer-boxes    close each message box with OK as soon as it is shown (where\n"
    "                    boxes are real windows; elsewhere none waits)\n"
    "  -h, --help        print this help\n"
    "  -V, --version     print the version\n"
    "An option's value may also be attached: --folder=DIR, --mbox=FILE, --plugin=MODULE,\n"
    "--settings=FILE.\n"
    "\n"
    "Each message box the plug-in shows is one line on standard error:\n"
    "  title (icon): text          e.g. result (information): 3 個のメッセージにばらしました\n"
    "with \", no owner\" after the icon when the box has no owner window. The host's own\n"
    "messages go to standard error too. On a terminal, a split that takes longer than a\n"
    "second shows how many messages are stored so far.\n"
    "\n"
    "Exit status (with --each, the worst of all the messages):\n"
    "  0  the plug-in reported a count\n"
    "  1  not a digest, a selection error, no result, a message cut short at a NUL byte,\n"
    "     a count other than the one the digest states (the messages are stored), one\n"
    "     mail of a digest sent in several, a digest told by its header in which no post\n"
    "     is found, or a compressed digest too large to split\n"
    "  2  bad arguments, unreadable or too large input, a faulty --settings file, a\n"
    "     message that could not be stored, a folder that could not be locked or flushed\n"
    "     to the disk, or too little memory\n"
    "  3  the plug-in module cannot be loaded or refuses to load\n"
    "  128+N  stopped by signal N (SIGINT, SIGTERM, SIGHUP, SIGPIPE) at a message\n"
    "         boundary, everything stored on the disk\n";

}  // namespace

// The arguments follow the order of the two %zu in kUsage: MiB first, then bytes. With the limit
// at 512 << 20, the shift gives 512 and the second value is 536870912. Both are std::size_t, as
// %zu requires. The shift drops a remainder, so a limit that is not a whole number of MiB would be
// shown rounded down. A percent sign added to the text must be written as %%, or printf takes it
// for another conversion and reads an argument that is not there.
void PrintHelp() { std::printf(kUsage, kLargestMessage >> 20, kLargestMessage); }

// Written with fputs, not as a format, so a percent sign in the version would come out unchanged.
void PrintVersion() { std::fputs(kVersionLine, stdout); }
