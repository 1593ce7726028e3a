// Linked into every program of a sanitizer build (see cmake/Orvane.cmake).
//
// GCC 12's sanitizer runtime takes a dynamic TLS block that happens to start
// 16 bytes into a page for one with an old glibc header, and records the two
// words before it as the block's range. Mesa's llvmpipe loads libLLVM, whose
// thread_local blocks are small heap allocations, so a drawing program now and
// then gets a garbage range, and LeakSanitizer's tracer faults scanning it at
// exit ("Tracer caught signal 11"). On this glibc the runtime records every
// other dynamic block as empty anyway, so not intercepting loses no roots.
// ASAN_OPTIONS in the environment can still set it back.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
