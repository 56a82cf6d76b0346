// The player is linked with its relative relocations packed (DT_RELR: a bitmap instead of
// one 24-byte entry per pointer, 21 KiB less for the loader to read at the start of the
// file, the pages every run touches). The C library loads such a program only when the
// program states that it needs that support; newer linkers write that statement
// themselves, older ones (lld 14) need a reference to the marker symbol that the C library
// defines for it. CMake links this file only where the C library has that marker.
extern "C" const char GLIBC_ABI_DT_RELR;

[[gnu::used, gnu::retain]] static const char *const needs_packed_relocations = &GLIBC_ABI_DT_RELR;
