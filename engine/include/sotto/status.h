/* Status codes shared by every engine and module operation. */
#ifndef SOTTO_STATUS_H
#define SOTTO_STATUS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    STATUS_OK = 0,
    STATUS_FAILED = -1,
    STATUS_NO_MEMORY = -100,
    STATUS_BAD_PARAMETER = -102,
    STATUS_INTERNAL = -103,
    STATUS_AGAIN = -104,
    STATUS_BAD_VERSION = -106,
    STATUS_OPEN_FAILED = -500,
    STATUS_PERMISSION_DENIED = -504,
    STATUS_NO_SUCH_MODULE = -507,
    STATUS_NO_INPUT_MODULE = -508,
    STATUS_NO_OUTPUT_MODULE = -509,
    STATUS_BAD_STREAM = -510,
    STATUS_DEVICE_BUSY = -511,
    STATUS_BAD_DEVICE = -512,
    STATUS_FILE_NOT_FOUND = -513,
    STATUS_END_OF_INPUT = -514,
    STATUS_NO_CODEC = -600,
    STATUS_DECODE_ERROR = -700,
    STATUS_NO_PROPERTY = -900,
    STATUS_WRONG_KIND = -901
};

/* Receives every failure described in words: user data, source (0 for the engine,
 * otherwise the reporting module's number), reserved (0), category, message. */
typedef void (*ErrorCallback)(void *user_data, int32_t source, int32_t reserved, const char *category,
                              const char *message);

#ifdef __cplusplus
}
#endif

#endif
