// The address sanitizer's defaults for the fuzz programs (an ASAN_OPTIONS of
// the environment still wins). Its quarantine of 256 MiB of freed memory makes
// every allocation land on memory not touched for a long time, and the free
// memory it gives back to the system every few seconds is faulted in again:
// on a busy machine that cost two to four times the parsing. A use after free
// within one input, or across a few thousand, is still caught with 32 MiB;
// detection is otherwise the same. A target may add options of its own
// (RAVN5_FUZZ_ASAN_OPTIONS, from its build rule).
#ifndef RAVN5_FUZZ_ASAN_OPTIONS
#define RAVN5_FUZZ_ASAN_OPTIONS ""
#endif

extern "C" const char* __asan_default_options();

extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=32:allocator_release_to_os_interval_ms=-1" RAVN5_FUZZ_ASAN_OPTIONS;
}
