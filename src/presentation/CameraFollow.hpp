#pragma once
// The camera rig (tag "Cam"): follows the higher ball vertically while play is enabled, never
// sinking more than 5 units below the highest point reached; sets the theme's background;
// shakes when the balls die; glides to just below the end line after a win.

#include <vector>

#include "engine/animation.hpp"
#include "engine/object.hpp"
#include "engine/render.hpp"

namespace zentrik {

class CameraFollow : public eng::Behaviour {
public:
    eng::GameObject* target1 = nullptr;
    eng::GameObject* target2 = nullptr;
    float smoothDampTime = 0.2f;
    eng::Vec3 cameraOffset;
    std::vector<eng::Color> Colors;
    eng::Vec3 _smoothDampVelocity;
    float Zpos = 0;
    float MinY = 0;
    float TargeY = 0;
    eng::Camera* Cam = nullptr;
    float FirstPos = 0;
    float LastColor = 0;
    eng::Animator* animator = nullptr;

    void SetColor(int index);
    void ColorChange(eng::Color colour);
    void Shake();
    void Win();
    void Restart();
    void RandomColor();
    eng::Sequence WinCam();

protected:
    void onStart() override;
    void onFixedUpdate() override;
};

} // namespace zentrik
