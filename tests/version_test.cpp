// The host program's version option, natively and under Wine: it names the project's
// version, the one the plug-in's information record and the Windows build's version
// resources hold.
#include "tests/host_program.h"

namespace {

TEST_F(HostProgram, VersionOptionPrintsTheProjectVersion) {
  const HostRun info = Host("info");
  EXPECT_NE(info.out.find("\nversion: Ver." TESSARUNE_PROJECT_VERSION "\n"), std::string::npos)
      << info.out;
  for (const char* arguments :
       {"--version", "-V", "split --version", "info -V", "split -V digest.eml"}) {
    SCOPED_TRACE(arguments);
    const HostRun run = Host(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "tessarune " TESSARUNE_PROJECT_VERSION "\n");
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
