// A library that loads but lacks the launcher's export.
extern "C" __attribute__((visibility("default"))) int NotTheLaunchEntry() { return 1; }
