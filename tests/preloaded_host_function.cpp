// Supplies the host function that tessarune-without-version lacks. Preloaded into that
// host (LD_PRELOAD), it must not let the plug-in load: the mail client's functions are
// looked up in its own program, never in a library loaded beside it.
extern "C" __attribute__((visibility("default"))) int EDA_GetEdmaxVersion() { return 0; }
