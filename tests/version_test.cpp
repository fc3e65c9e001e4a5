// The host program's version option, natively and under Wine: it names the project's
// version, the one the Windows build's version resources hold.
#include "tests/host_program.h"

namespace {

TEST_F(HostProgram, VersionOptionPrintsTheProjectVersion) {
  for (const char* arguments : {"--version", "-V", "info --version", "split -V digest.eml"}) {
    SCOPED_TRACE(arguments);
    const HostRun run = Host(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "tessarune " TESSARUNE_PROJECT_VERSION "\n");
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
