#pragma once
// The level loader: copies the layout of the chosen level above the balls' start and gives
// the scene that level's colour theme (shared materials, two sprites, the camera background).
// Also the two colour changes some hard levels make on contact.

#include <vector>

#include "engine/assets.hpp"
#include "engine/object.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"

namespace zentrik {

class MapGenerator : public eng::Behaviour {
public:
    std::vector<eng::Template*> easyLevels;
    std::vector<eng::Template*> Levels;
    eng::Material* ObstaclesMaterial = nullptr;
    eng::Material* ObstaclesMaterial2 = nullptr;
    eng::Material* ObstaclesMaterial3 = nullptr;
    eng::Material* WallMaterial = nullptr;
    eng::Material* EndPointMaterial = nullptr;
    eng::Material* UnderLevelText = nullptr;
    std::vector<eng::Color> ObstaclesColors;
    std::vector<eng::Color> ObstaclesColors2;
    std::vector<eng::Color> ObstaclesColors3;
    std::vector<eng::Color> WallsColors;
    std::vector<eng::Color> BoxsColors;
    std::vector<eng::Color> UnderLevelTextColors;
    eng::Text* NextText = nullptr;
    eng::Text* NextText2 = nullptr;
    eng::Text* NextTextFinish = nullptr;
    eng::Text* NextText2Finish = nullptr;
    eng::Image* NextLine = nullptr;
    eng::Image* NextLineFinish = nullptr;
    eng::Shape* Box1 = nullptr;
    eng::Shape* Box2 = nullptr;
    eng::GameObject* LastLevel = nullptr; // the layout copy in the scene
    eng::GameObject* Cam = nullptr;

    void GenerateChallenge(int LevelNumber);
    void ReselectLevel(int num);
    void SetGameMode(int type);
    void WallColorChange(eng::Color colour);
    void BackColorChange(eng::Color colour);

    // Theme index of the stored current level of the current mode.
    int themeIndex() const;

protected:
    void onStart() override;

private:
    void applyTheme(int i);
};

// Removes its object once the camera has climbed more than Dist above it.
class ObjectDestroyer : public eng::Behaviour {
public:
    float Dist = 35;
    eng::GameObject* _Player = nullptr;
    void DestroyCheck();

protected:
    void onStart() override;
};

} // namespace zentrik
