/*
 * Collects the test program's options into one map, which Environment then reads by name. The map
 * is filled before RUN_ALL_TESTS, so test bodies see every option given. An argument that matches
 * no prefix is ignored, and an option left out reads as an empty string.
 */
#include "tests/host_program.h"

namespace {

std::map<std::string, std::string> settings;

}  // namespace

std::string Environment(const char* name) { return settings[name]; }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::pair<std::string, const char*> options[] = {
      {"--host=", "TESSARUNE_HOST"},
      {"--test-host=", "TESSARUNE_TEST_HOST"},
      {"--host-without-version=", "TESSARUNE_HOST_WITHOUT_VERSION"},
      {"--module=", "TESSARUNE_MODULE"},
      {"--source-dir=", "TESSARUNE_SOURCE_DIR"},
      {"--preload-library=", "TESSARUNE_PRELOAD_LIBRARY"},
      {"--split-after-release-plugin=", "TESSARUNE_SPLIT_AFTER_RELEASE_PLUGIN"},
      {"--foreign-runtime-shim=", "TESSARUNE_FOREIGN_RUNTIME_SHIM"},
      {"--file-holder=", "TESSARUNE_FILE_HOLDER"},
      {"--unstripped-module=", "TESSARUNE_UNSTRIPPED_MODULE"}};
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // Each prefix ends in =, so --host= does not match --host-without-version=.
    for (const auto& [prefix, name] : options) {
      if (argument.starts_with(prefix)) settings[name] = argument.substr(prefix.size());
    }
  }
  return RUN_ALL_TESTS();
}
