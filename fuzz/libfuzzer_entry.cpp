// libFuzzer's entry point for the target named by SOTTO_FUZZ_ENTRY.
#include "fuzz/targets/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return sotto::fuzz::SOTTO_FUZZ_ENTRY(data, size);
}
