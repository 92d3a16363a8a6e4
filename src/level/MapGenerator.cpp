#include "level/MapGenerator.hpp"

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "game/GameManager.hpp"
#include "game/pref_keys.hpp"

namespace zentrik {

ENG_CLASS(MapGenerator) {
    // Themes and the first layout must be in place before the game controller's first frame.
    c.order(-200);
    c.field("easyLevels", &MapGenerator::easyLevels);
    c.field("Levels", &MapGenerator::Levels);
    c.field("ObstaclesMaterial", &MapGenerator::ObstaclesMaterial);
    c.field("ObstaclesMaterial2", &MapGenerator::ObstaclesMaterial2);
    c.field("ObstaclesMaterial3", &MapGenerator::ObstaclesMaterial3);
    c.field("WallMaterial", &MapGenerator::WallMaterial);
    c.field("EndPointMaterial", &MapGenerator::EndPointMaterial);
    c.field("UnderLevelText", &MapGenerator::UnderLevelText);
    c.field("ObstaclesColors", &MapGenerator::ObstaclesColors);
    c.field("ObstaclesColors2", &MapGenerator::ObstaclesColors2);
    c.field("ObstaclesColors3", &MapGenerator::ObstaclesColors3);
    c.field("WallsColors", &MapGenerator::WallsColors);
    c.field("BoxsColors", &MapGenerator::BoxsColors);
    c.field("UnderLevelTextColors", &MapGenerator::UnderLevelTextColors);
    c.field("NextText", &MapGenerator::NextText);
    c.field("NextText2", &MapGenerator::NextText2);
    c.field("NextTextFinish", &MapGenerator::NextTextFinish);
    c.field("NextText2Finish", &MapGenerator::NextText2Finish);
    c.field("NextLine", &MapGenerator::NextLine);
    c.field("NextLineFinish", &MapGenerator::NextLineFinish);
    c.field("Box1", &MapGenerator::Box1);
    c.field("Box2", &MapGenerator::Box2);
    c.op("GenerateChallenge", &MapGenerator::GenerateChallenge);
    c.op("ReselectLevel", &MapGenerator::ReselectLevel);
    c.op("SetGameMode", &MapGenerator::SetGameMode);
    c.op("WallColorChange", &MapGenerator::WallColorChange);
    c.op("BackColorChange", &MapGenerator::BackColorChange);
}

namespace {
const eng::Color white{1, 1, 1, 1};

void setColour(eng::Text* t) {
    if (t) t->color = white;
}
void setColour(eng::Image* i) {
    if (i) i->color = white;
}

// Theme arrays must be at least as long as ObstaclesColors; a shorter one is a data fault,
// reported rather than read past its end.
const eng::Color* at(const std::vector<eng::Color>& v, int i, const char* name) {
    if (i >= 0 && i < static_cast<int>(v.size())) return &v[static_cast<std::size_t>(i)];
    eng::log::error(std::string("MapGenerator: colour theme ") + std::to_string(i) + " is missing from " + name);
    return nullptr;
}
} // namespace

int MapGenerator::themeIndex() const {
    if (ObstaclesColors.empty()) return 0;
    const int mode = GameManager::GameMode;
    const int offset = mode == 1 ? 0 : 3;
    return (keys::currentLevel(mode).get() + offset) % static_cast<int>(ObstaclesColors.size());
}

void MapGenerator::applyTheme(int i) {
    if (const eng::Color* c = at(ObstaclesColors, i, "ObstaclesColors"); c && ObstaclesMaterial) ObstaclesMaterial->color = *c;
    if (const eng::Color* c = at(ObstaclesColors2, i, "ObstaclesColors2"); c && ObstaclesMaterial2)
        ObstaclesMaterial2->color = *c;
    if (const eng::Color* c = at(ObstaclesColors3, i, "ObstaclesColors3"); c && ObstaclesMaterial3)
        ObstaclesMaterial3->color = *c;
    if (const eng::Color* c = at(WallsColors, i, "WallsColors")) {
        if (WallMaterial) WallMaterial->color = *c;
        if (EndPointMaterial) EndPointMaterial->color = *c;
    }
    if (const eng::Color* c = at(BoxsColors, i, "BoxsColors")) {
        if (Box1) Box1->tint = *c;
        if (Box2) Box2->tint = *c;
    }
    if (const eng::Color* c = at(UnderLevelTextColors, i, "UnderLevelTextColors"); c && UnderLevelText)
        UnderLevelText->color = *c;
    eng::sendMessageTo(Cam, "object tagged \"Cam\"", "SetColor", i);
}

void MapGenerator::onStart() {
    Cam = world().findWithTag("Cam");
    applyTheme(themeIndex());
    for (eng::Text* t : {NextText, NextText2, NextTextFinish, NextText2Finish}) setColour(t);
    for (eng::Image* i : {NextLine, NextLineFinish}) setColour(i);
}

void MapGenerator::ReselectLevel(int num) {
    applyTheme(themeIndex());
    GenerateChallenge(num);
    setColour(NextText);
    setColour(NextText2);
    setColour(NextLine);
}

void MapGenerator::SetGameMode(int type) {
    if (type == 0)
        ReselectLevel(keys::EasyLastLevel.get());
    else if (type == 1)
        ReselectLevel(keys::LastLevel.get());
}

void MapGenerator::GenerateChallenge(int LevelNumber) {
    if (LastLevel) {
        world().destroy(*LastLevel);
        LastLevel = nullptr;
    }
    const bool hard = GameManager::GameMode == 1;
    const std::vector<eng::Template*>& layouts = hard ? Levels : easyLevels;
    if (LevelNumber < 0 || LevelNumber >= static_cast<int>(layouts.size()) || !layouts[LevelNumber]) {
        eng::log::error(std::string("MapGenerator: no ") + (hard ? "hard" : "easy") + " layout for level index " +
                        std::to_string(LevelNumber) + " (the scene has " + std::to_string(layouts.size()) + ")");
        return;
    }
    LastLevel = world().instantiate(*layouts[LevelNumber], {0, 43, 0});
}

void MapGenerator::WallColorChange(eng::Color colour) {
    if (ObstaclesMaterial) ObstaclesMaterial->color = colour;
    if (WallMaterial) WallMaterial->color = colour;
    if (EndPointMaterial) EndPointMaterial->color = colour;
}

void MapGenerator::BackColorChange(eng::Color colour) {
    eng::sendMessageTo(Cam, "object tagged \"Cam\"", "ColorChange", colour);
}

// ---------------------------------------------------------------------------------------

ENG_CLASS(ObjectDestroyer) {
    c.field("Dist", &ObjectDestroyer::Dist);
    c.op("DestroyCheck", &ObjectDestroyer::DestroyCheck);
}

void ObjectDestroyer::onStart() {
    _Player = world().findWithTag("MainCamera");
    invokeRepeating("DestroyCheck", 2, 2);
}

void ObjectDestroyer::DestroyCheck() {
    if (!_Player) return;
    if (_Player->position().y - gameObject().position().y > Dist) world().destroy(gameObject());
}

} // namespace zentrik
