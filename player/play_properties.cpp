/*
 * Passes the player's checked options on to the engine's property list, skipping each optional
 * that is empty.
 */
#include "player/play_properties.h"

namespace sotto {

void set_play_properties(Engine *engine, const PlayControlOptions &play) {
    PropertyList *properties = engine_properties(engine);
    // Gain, start and length travel as the typed text, replaygain, passes and fade as integers;
    // the setter must match the type of the option's field.
    if (play.gain) property_set_string(properties, PLAY_GAIN_PROPERTY, play.gain->c_str());
    if (play.replaygain) property_set_integer(properties, PLAY_REPLAYGAIN_PROPERTY, *play.replaygain);
    if (play.start) property_set_string(properties, PLAY_START_PROPERTY, play.start->c_str());
    if (play.length) property_set_string(properties, PLAY_LENGTH_PROPERTY, play.length->c_str());
    if (play.passes) property_set_integer(properties, PLAY_LOOP_PROPERTY, *play.passes);
    if (play.fade_ms) property_set_integer(properties, PLAY_FADE_PROPERTY, *play.fade_ms);
}

} // namespace sotto
