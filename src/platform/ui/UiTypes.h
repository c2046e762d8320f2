// UiTypes: every UI component type in one include, and their registration for scene data.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "platform/ui/WideRect.h"
#include "platform/ui/WorldLabel.h"

namespace gym {

// Registers UiCanvas, UiRect, UiText, UiImage, Button, ProgressBar, Joystick and WorldLabel.
void RegisterUiControlComponents();

} // namespace gym
