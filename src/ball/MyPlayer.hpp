#pragma once
// One of the two balls. The blue ball (Blue true) and the red ball refer to each other through
// RedBall and read the same touches, so one tap acts on both.
//  - Hard mode: a free body under gravity; a tap throws it up and sideways in its direction,
//    the sideways speed fades back to a floor, walls and the other ball bounce it.
//  - Easy mode: a constant climb, gliding sideways towards a lane that each tap switches.
// Contacts kill (obstacles, deadly zones), bounce (walls, the other ball) or finish the level
// (the end line, blue ball only). The two share one fate: when either dies, both die.

#include <vector>

#include "engine/animation.hpp"
#include "engine/object.hpp"
#include "engine/physics.hpp"
#include "engine/render.hpp"

namespace zentrik {

class GameManager;
class MapGenerator;
class AudioFxManager;

class MyPlayer : public eng::Behaviour {
public:
    // Editor fields, in declaration order.
    float Velocity = 0;
    float DirectionVelocity = 0;
    float DirectionForce = 0;
    MapGenerator* Map = nullptr;
    zentrik::GameManager* GameManager = nullptr;
    bool Blue = false;
    MyPlayer* RedBall = nullptr;
    eng::Shape* BoxRenderer = nullptr;
    eng::Collider* ReviveCircle = nullptr;
    eng::Shape* HighLight = nullptr;
    std::vector<eng::Color> ColorSet1;
    std::vector<eng::Color> ColorSet2;
    std::vector<eng::Color> ColorSet3;
    bool easyMode = false;
    float GravityS = 0;
    bool PlayerDisable = true;
    eng::Body* Body = nullptr;
    AudioFxManager* AudioFX = nullptr;
    bool isDead = false;
    int Direction = 0;
    eng::Vec2 FirstPos;
    bool WaitWallContact = false;
    int SetColorNumber = 0;
    bool levelFinished = false;
    eng::Animator* anim = nullptr;
    bool Center = true;
    float MainXpos = 0;
    float EVelocity = 5;
    float EDirectionVelocity = 6;
    float CenterPos = 0.37f;
    float SidePos = 2.38f;

    void GameStart();
    void RunGameStart();
    void unDisablePlaye();
    void WallContact();
    void DisableWallContact();
    void Die();
    void Revive();
    eng::Sequence RunRevive();
    void RestartPlayer();
    void PlayerReset();

    // Bounce responses used by the contact handling.
    void BounceFromLeftWall();
    void BounceFromRightWall();
    void BounceFromBall();

protected:
    void onStart() override;
    void onUpdate() override;
    void onFixedUpdate() override;
    void onContact(const eng::Contact& c) override;
    void onTriggerEnter(eng::Collider& zone) override;

private:
    // Advances the shared colour counter and returns the entry it lands on.
    const eng::Color* nextColor(const std::vector<eng::Color>& set);
    void wallLight(bool left);
    int taps() const;
};

// The trigger zone that clears obstacles around the returning balls after a revive.
class ReviveCircle : public eng::Behaviour {
protected:
    void onTriggerEnter(eng::Collider& other) override;
    void onTriggerStay(eng::Collider& other) override;

private:
    void clear(eng::Collider& other);
};

} // namespace zentrik
