/* What every run uses but the symbol order cannot place, because it has no symbol of
   its own, goes ahead of the ordered code and data, so that it shares their pages: the
   start-up code and the call stubs into shared libraries (.init, .plt), the runtime's
   start and exit code (crtbegin), the constants and strings the compiler pools, the
   constants of the library's own code that have no symbol (those of the AVX-512 kernels,
   which the runs that write the order do not execute), those of the runtime's
   processor detection, and the ID3v2 reader's jump tables (a switch's table sits in a
   section named after its function, without a symbol, and would otherwise land among
   the cold tables, one window away from everything else a tagged run reads). The
   exception tables, which only a thrown exception reads, go after the unwinding data
   instead, out of the first pages. */
SECTIONS {
  .init : { KEEP(*(SORT_NONE(.init))) }
  .plt : { *(.plt) *(.iplt) }
  .fini : { KEEP(*(SORT_NONE(.fini))) }
  .text.start : { *crtbegin*.o(.text) }
} INSERT BEFORE .text;
SECTIONS {
  .rodata.start : {
    *libgcc.a:cpuinfo.o(.rodata)
    *libsotto.a:*(.rodata)
    *libsotto.a:id3v2_reader.cpp.o(.rodata._ZN*)
    *(.rodata.cst* .rodata.*.cst*)
    *(.rodata.str* .rodata.*.str*)
  }
} INSERT BEFORE .rodata;
SECTIONS {
  .gcc_except_table : { *(.gcc_except_table .gcc_except_table.*) }
} INSERT AFTER .eh_frame;
