// LeakSanitizer reads this at start-up.  Fontconfig 2.14 loses a few
// hundred bytes once a process while it parses its configuration, which
// would fail every sanitized run of a command that draws text; x265 3.5,
// under HEIC outputs, keeps a block of its 10-bit encoder's for good, and
// libheif 1.15 does not release the data it wrapped for dav1d when dav1d
// refuses an empty coded AVIF image.  Only those libraries' own allocations
// are excused.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:x265_malloc\nleak:libdav1d.so\n";
}
