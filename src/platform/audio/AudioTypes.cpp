/*
 * Registers AudioSource with ComponentTypes, which must happen before scenes using it are read.
 */
#include "platform/audio/AudioTypes.h"

namespace gym {

void RegisterAudioComponents() { ComponentTypes::Register<AudioSource>(); }

} // namespace gym
