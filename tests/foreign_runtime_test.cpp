// The Windows plug-in in a mail client that another plug-in has already given mingw's
// shared runtime (libgcc_s_dw2-1.dll): memory running out during a split must still end in
// the plug-in's box, with the host alive and its folder unlocked. Through a stand-in
// plug-in that loads that runtime first and then starves the split of memory; under Wine.
#include "tests/host_program.h"

namespace {

constexpr std::size_t kDigestSize = 48 << 20;
const std::string kMallocNgBox = "result (error): malloc NG\n";

// A base64 text body so big that decoding it, to look for a plain digest inside, dwarfs
// every other allocation of the command.
std::string HugeEncodedMessage() {
  std::string message =
      "From: l@example.org\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: base64"
      "\r\n\r\n";
  const std::string line = std::string(76, 'Q') + "\r\n";
  while (message.size() < kDigestSize) message += line;
  return message;
}

TEST_F(HostProgram, RunningOutOfMemoryBesideAForeignRuntimeShowsMallocNg) {
  const std::string shim = Environment("TESSARUNE_FOREIGN_RUNTIME_SHIM");
  if (shim.empty()) GTEST_SKIP() << "the foreign runtime is a Windows DLL";
  WriteFile(Path("big.eml"), HugeEncodedMessage());
  // The command's own copy of the text, and room for its small allocations; then half of
  // what decoding needs, or no limit at all (the stand-in counts every byte asked for,
  // freed or not).
  const std::size_t copy = kDigestSize + (1 << 20);
  // The module as released, and linked without stripping, as a debug build is: its unwind
  // tables are then found under another section name.
  const std::string released = Environment("TESSARUNE_MODULE");
  const std::string unstripped = Environment("TESSARUNE_UNSTRIPPED_MODULE");
  const struct {
    const char* name;
    const char* mbox;
    std::string module;
    const char* loadsForeignRuntime;
    std::size_t heap;
    std::string box;
    int status;  // too little memory is 2, not a digest 1
  } cases[] = {
      {"foreign runtime, heap short", "foreign-short.mbox", released, "1", copy + kDigestSize / 2,
       kMallocNgBox, 2},
      {"own runtime only, heap short", "own-short.mbox", released, "0", copy + kDigestSize / 2,
       kMallocNgBox, 2},
      {"foreign runtime, heap enough", "foreign-enough.mbox", released, "1", std::size_t{1} << 31,
       "result (warning): ばらし対象ではなさそうです\n", 1},
      {"unstripped module, foreign runtime, heap short", "unstripped-short.mbox", unstripped, "1",
       copy + kDigestSize / 2, kMallocNgBox, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder of its own for each case: a lock one case left must not hold up the next.
    const std::string mbox = c.mbox;
    const HostRun run = Host("split --plugin=" + Quote(shim) + " --mbox " + mbox + " big.eml",
                             {{"TESSARUNE_SHIM_PLUGIN", c.module},
                              {"TESSARUNE_SHIM_LOAD_RUNTIME", c.loadsForeignRuntime},
                              {"TESSARUNE_SHIM_HEAP", std::to_string(c.heap)}});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(BoxLines(run.err), c.box);
    EXPECT_FALSE(fs::exists(Path(mbox + ".lock")));
    EXPECT_EQ(ReadFile(Path(mbox)), "");
  }
}

// Memory running out at each point of a split in turn (reading the settings, copying the
// text, the working buffer, recognising the layout, each message): whichever allocation
// fails, the split ends in the malloc NG box and the host lives on, or, with room enough,
// in the count.
TEST_F(HostProgram, EveryAllocationFailingBesideAForeignRuntimeEndsInABox) {
  const std::string shim = Environment("TESSARUNE_FOREIGN_RUNTIME_SHIM");
  if (shim.empty()) GTEST_SKIP() << "the foreign runtime is a Windows DLL";
  constexpr std::size_t kStep = 256;
  for (const char* example : {"mailing-list-digest", "list-service-digest"}) {
    BringExample(example, "digest.eml");
    const std::string countBox = "result (information): " + std::to_string(Golden(example).size()) +
                                 " 個のメッセージにばらしました\n";
    bool split = false;
    for (std::size_t heap = 0; !split && heap < (64 << 10); heap += kStep) {
      SCOPED_TRACE(std::string(example) + ", " + std::to_string(heap) + " bytes");
      const std::string mbox = "out-" + std::to_string(heap) + ".mbox";
      const HostRun run = Host("split --plugin=" + Quote(shim) + " --mbox " + mbox + " digest.eml",
                               {{"TESSARUNE_SHIM_PLUGIN", Environment("TESSARUNE_MODULE")},
                                {"TESSARUNE_SHIM_LOAD_RUNTIME", "1"},
                                {"TESSARUNE_SHIM_HEAP", std::to_string(heap)}});
      split = run.status == 0;
      EXPECT_EQ(BoxLines(run.err), split ? countBox : kMallocNgBox) << run.status;
      EXPECT_FALSE(fs::exists(Path(mbox + ".lock")));
    }
    EXPECT_TRUE(split) << example << " was not split with 64 KB";
  }
}

// A thread of the mail client that was running before the plug-in was loaded, so that the
// loader never told the plug-in of it, runs the command while memory has run out: from its
// first allocation, or a little later, in the plug-in's own runtime or beside the foreign
// one. The command ends in the malloc NG box, or with room enough in the count, and the
// host lives on.
TEST_F(HostProgram, AThreadOlderThanThePlugInRunningOutOfMemoryEndsInABox) {
  const std::string shim = Environment("TESSARUNE_FOREIGN_RUNTIME_SHIM");
  if (shim.empty()) GTEST_SKIP() << "the foreign runtime is a Windows DLL";
  BringExample("list-service-digest", "digest.eml");
  const std::string countBox =
      "result (information): " + std::to_string(Golden("list-service-digest").size()) +
      " 個のメッセージにばらしました\n";
  const struct {
    std::size_t heap;
    std::string box;
    int status;
  } heaps[] = {{0, kMallocNgBox, 2}, {256, kMallocNgBox, 2}, {std::size_t{1} << 31, countBox, 0}};
  for (const char* loadsForeignRuntime : {"0", "1"}) {
    for (const auto& h : heaps) {
      SCOPED_TRACE(std::string("foreign runtime ") + loadsForeignRuntime + ", " +
                   std::to_string(h.heap) + " bytes");
      const std::string mbox =
          "out-" + std::string(loadsForeignRuntime) + "-" + std::to_string(h.heap) + ".mbox";
      const HostRun run = Host("split --plugin=" + Quote(shim) + " --mbox " + mbox + " digest.eml",
                               {{"TESSARUNE_SHIM_PLUGIN", Environment("TESSARUNE_MODULE")},
                                {"TESSARUNE_SHIM_LOAD_RUNTIME", loadsForeignRuntime},
                                {"TESSARUNE_SHIM_EARLY_THREAD", "1"},
                                {"TESSARUNE_SHIM_HEAP", std::to_string(h.heap)}});
      EXPECT_EQ(run.status, h.status) << run.err;
      EXPECT_EQ(BoxLines(run.err), h.box);
      EXPECT_FALSE(fs::exists(Path(mbox + ".lock")));
    }
  }
}

// The host's functions are looked up once, when the plug-in is loaded: threads that start
// and end in the mail client afterwards look up none of them again.
TEST_F(HostProgram, ThreadsStartingAndEndingLookUpNoHostFunctionAgain) {
  const std::string shim = Environment("TESSARUNE_FOREIGN_RUNTIME_SHIM");
  if (shim.empty()) GTEST_SKIP() << "the shim that counts the lookups is a Windows DLL";
  BringExample("mailing-list-digest", "digest.eml");
  const HostRun run = Host("split --plugin=" + Quote(shim) + " --folder maildir digest.eml",
                           {{"TESSARUNE_SHIM_PLUGIN", Environment("TESSARUNE_MODULE")},
                            {"TESSARUNE_SHIM_THREADS", "8"},
                            {"TESSARUNE_SHIM_LOOKUPS", "lookups.txt"}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(StoredMessages(), Golden("mailing-list-digest"));
  EXPECT_EQ(ReadFile(Path("lookups.txt")), "0\n");
}

}  // namespace
