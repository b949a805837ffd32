// LeakSanitizer reads this at start-up.  Fontconfig 2.14 loses a few
// hundred bytes once a process while it parses its configuration, which
// would fail every sanitized run of a command that draws text; only that
// library's own allocations are excused.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
