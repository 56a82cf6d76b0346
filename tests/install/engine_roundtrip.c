
/*
 * Creates an engine from C, registers an MPEG codec and a file input with it and deletes it again,
 * with an exit status of 0 only when every step succeeded.
 */
#include <stdio.h>

int main(void) {
    Engine *engine = NULL;
    if (engine_new(&engine) != STATUS_OK) {
        fprintf(stderr, "engine_new failed\n");
        return 1;
    }
    CodecModule mpeg;
    InputModule file_input;
    if (mpeg_codec_register(&mpeg) != STATUS_OK || register_codec_module(engine, &mpeg) != 0 ||
        file_input_register(&file_input) != STATUS_OK || register_input_module(engine, &file_input) != 0) {
        fprintf(stderr, "registration failed\n");
        return 1;
    }
    return engine_delete(engine) == STATUS_OK ? 0 : 1;
}
