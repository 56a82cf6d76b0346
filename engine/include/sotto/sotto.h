/* Everything a host needs to drive the engine. */
#ifndef SOTTO_SOTTO_H
#define SOTTO_SOTTO_H

#include "sotto/builtin.h"
#include "sotto/engine.h"
#include "sotto/play_controls.h"

#endif
