/*
 * Registers the UI component types with ComponentTypes in one call, covering layout, text, images
 * and controls; a type left out stays unregistered by this call.
 */
#include "platform/ui/UiTypes.h"

namespace gym {

void RegisterUiControlComponents() {
    ComponentTypes::Register<UiCanvas>();
    ComponentTypes::Register<UiRect>();
    ComponentTypes::Register<UiText>();
    ComponentTypes::Register<UiImage>();
    ComponentTypes::Register<Button>();
    ComponentTypes::Register<ProgressBar>();
    ComponentTypes::Register<Joystick>();
    ComponentTypes::Register<WorldLabel>();
    ComponentTypes::Register<WideRect>();
}

} // namespace gym
