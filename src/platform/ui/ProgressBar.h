// ProgressBar: a value from 0 to 1 shown by the fill amount of an image (a loading bar).
#pragma once

#include <vector>

#include "platform/scene/Component.h"

namespace gym {

class UiImage;

class ProgressBar final : public ComponentOf<ProgressBar> {
public:
    static constexpr std::string_view kTypeName = "ProgressBar";

    float        value = 0.0f; ///< progress shown. [0, 1]
    Ref<UiImage> fill;         ///< the image whose fill amount shows the value

    void Describe(FieldVisitor& v) override;
    void OnActivate() override;
    void OnStart() override;

    float Value() const; ///< clamped to [0, 1]; 0 for a value that is not a number
    // Sets the value, clamped, and shows it at once.
    void SetValue(float v);
    // Copies the value to the fill image (the UI system does this every frame).
    void Apply();
};

} // namespace gym
