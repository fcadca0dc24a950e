// Defaults for the sanitizers of the test programs, compiled into each one so
// that ctest, its test discovery and a test run by hand behave the same.
// Leak checking stays on; only leaks inside system libraries are suppressed.

extern "C" {

__attribute__((visibility("default"), used)) const char* __ubsan_default_options() {
  return "print_stacktrace=1:halt_on_error=1";
}

__attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  // Qt's offscreen platform plug-in keeps its QScreen and platform screen alive
  // past the application object (the widget tests run on it).
  return "leak:libqoffscreen.so\n"
         // fontconfig keeps its configuration caches for the life of the process.
         "leak:libfontconfig.so\n"
         // Qt's xcb platform (the X11 tests) keeps a D-Bus message buffer.
         "leak:libdbus-1.so\n";
}

#ifdef QB_SLOW_UNWIND_FOR_LEAKS
// The plug-in's frames only show in the allocation stack with the full unwinder.
__attribute__((visibility("default"), used)) const char* __lsan_default_options() {
  return "fast_unwind_on_malloc=0";
}
#endif
}
