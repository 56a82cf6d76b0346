/* The start-up code and the call stubs into shared libraries, which every run uses, go
   ahead of the code instead of after it, next to the code a file run uses (which the
   symbol order puts at the start), so that they share its pages. */
SECTIONS {
  .init : { KEEP(*(SORT_NONE(.init))) }
  .plt : { *(.plt) *(.iplt) }
  .fini : { KEEP(*(SORT_NONE(.fini))) }
} INSERT BEFORE .text;
