#include "ball/MyPlayer.hpp"

#include <algorithm>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "game/GameManager.hpp"
#include "game/pref_keys.hpp"
#include "level/MapGenerator.hpp"
#include "platform/app_services.hpp"
#include "presentation/AudioFxManager.hpp"

namespace zentrik {

ENG_CLASS(MyPlayer) {
    c.field("Velocity", &MyPlayer::Velocity);
    c.field("DirectionVelocity", &MyPlayer::DirectionVelocity);
    c.field("DirectionForce", &MyPlayer::DirectionForce);
    c.field("Map", &MyPlayer::Map);
    c.field("GameManager", &MyPlayer::GameManager);
    c.field("Blue", &MyPlayer::Blue);
    c.field("RedBall", &MyPlayer::RedBall);
    c.field("BoxRenderer", &MyPlayer::BoxRenderer);
    c.field("ReviveCircle", &MyPlayer::ReviveCircle);
    c.field("HighLight", &MyPlayer::HighLight);
    c.field("ColorSet1", &MyPlayer::ColorSet1);
    c.field("ColorSet2", &MyPlayer::ColorSet2);
    c.field("ColorSet3", &MyPlayer::ColorSet3);
    c.field("MainXpos", &MyPlayer::MainXpos);
    c.field("EVelocity", &MyPlayer::EVelocity);
    c.field("EDirectionVelocity", &MyPlayer::EDirectionVelocity);
    c.field("CenterPos", &MyPlayer::CenterPos);
    c.field("SidePos", &MyPlayer::SidePos);
    c.op("GameStart", &MyPlayer::GameStart);
    c.op("RunGameStart", &MyPlayer::RunGameStart);
    c.op("unDisablePlaye", &MyPlayer::unDisablePlaye);
    c.op("WallContact", &MyPlayer::WallContact);
    c.op("DisableWallContact", &MyPlayer::DisableWallContact);
    c.op("Die", &MyPlayer::Die);
    c.op("Revive", &MyPlayer::Revive);
    c.op("RestartPlayer", &MyPlayer::RestartPlayer);
    c.op("PlayerReset", &MyPlayer::PlayerReset);
}

namespace {
bool oneOf(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }
} // namespace

void MyPlayer::onStart() {
    isDead = false;
    Direction = 0;
    Body = gameObject().getComponent<eng::Body>();
    anim = gameObject().getComponent<eng::Animator>();
    if (eng::GameObject* af = world().findWithTag("AF")) AudioFX = af->getComponent<AudioFxManager>();
    if (!AudioFX) eng::log::error("MyPlayer \"" + gameObject().name() + "\": no object tagged \"AF\" with sounds and effects");
    if (!Body) {
        eng::log::error("MyPlayer \"" + gameObject().name() + "\" has no body; it cannot move");
        return;
    }
    GravityS = Body->getGravityScale();
    Body->setGravityScale(0);
    const eng::Vec3 p = gameObject().position();
    FirstPos = {p.x, p.y};
}

void MyPlayer::GameStart() { invoke("RunGameStart", 0.01f); }

void MyPlayer::RunGameStart() {
    if (!Body) return;
    Body->setVelocity({Body->velocity().x, Velocity * 0.5f});
    GameManager::Enable = true;
    if (!easyMode) Body->setGravityScale(GravityS);
    Body->setSimulated(true);
    Body->setBodyType(eng::BodyType::Dynamic);
    Direction = Blue ? -1 : 1;
    if (!easyMode) {
        Body->setVelocity({DirectionVelocity * (Blue ? -1.2f : 1.2f), Velocity * 1.2f});
        Body->setAngularVelocity(Blue ? 320.0f : -320.0f);
        // Taps count only from half a second after the release.
        invoke("unDisablePlaye", 0.5f);
    } else {
        PlayerDisable = false;
    }
}

void MyPlayer::unDisablePlaye() { PlayerDisable = false; }

void MyPlayer::WallContact() {
    WaitWallContact = true;
    invoke("DisableWallContact", 0.3f);
}

void MyPlayer::DisableWallContact() { WaitWallContact = false; }

int MyPlayer::taps() const {
    const eng::Input& in = eng::input();
    // In the editor on a Mac the fire button stands in for touches.
    if (platform::currentPlatform() == platform::RuntimePlatform::OSXEditor) return in.fireDown() ? 1 : 0;
    return in.beganCount();
}

void MyPlayer::onUpdate() {
    if (PlayerDisable || isDead || !GameManager::Enable || GameManager::Popup || !Body) return;
    const int n = GameManager::InMenu ? 0 : taps();

    if (easyMode) {
        for (int i = 0; i < n; ++i) {
            const float target = Center ? SidePos : CenterPos;
            Center = !Center;
            if (Blue) {
                MainXpos = target;
                if (AudioFX) AudioFX->Tap();
            } else {
                MainXpos = -target;
            }
        }
        return;
    }

    for (int i = 0; i < n; ++i) {
        Body->setVelocity({DirectionVelocity * static_cast<float>(Direction), Velocity});
        if (Blue && AudioFX) AudioFX->Tap();
    }
    // The fade is per frame, so it is tuned to the 60 frames per second the game runs at.
    eng::Vec2 v = Body->velocity();
    if (Direction == 1 && v.x > 0.5f) {
        v.x -= 0.02f;
        Body->setVelocity(v);
    } else if (Direction == -1 && v.x < -0.5f) {
        v.x += 0.02f;
        Body->setVelocity(v);
    }
}

void MyPlayer::onFixedUpdate() {
    if (PlayerDisable || isDead || !GameManager::Enable || !Body) return;
    if (GameManager::Popup) {
        Body->setVelocity({0, 0});
        return;
    }
    if (!easyMode) return;
    Body->setVelocity({0, EVelocity});
    const float t = eng::clamp01(EDirectionVelocity * eng::time().fixedDeltaTime);
    eng::Vec3 p = gameObject().position();
    p.x = p.x + (MainXpos - p.x) * t;
    gameObject().setPosition(p);
}

// ---------------------------------------------------------------------------------------
// bounces

void MyPlayer::BounceFromLeftWall() {
    if (easyMode) {
        if (anim) anim->play("Shake");
        return;
    }
    Direction = 1;
    Body->setVelocity({DirectionForce * 1.3f, DirectionForce * 1.55f});
    Body->setAngularVelocity(-320);
}

void MyPlayer::BounceFromRightWall() {
    if (easyMode) {
        if (anim) anim->play("Shake");
        return;
    }
    Direction = -1;
    Body->setVelocity({DirectionForce * -1.3f, DirectionForce * 1.55f});
    Body->setAngularVelocity(320);
}

void MyPlayer::BounceFromBall() {
    if (easyMode) {
        if (anim) anim->play("Shake2");
        return;
    }
    if (Direction == -1) {
        Direction = 1;
        Body->setVelocity({DirectionForce * 1.3f, DirectionForce * 1.55f});
        Body->setAngularVelocity(-320);
    } else {
        Direction = -1;
        Body->setVelocity({DirectionForce * -1.3f, DirectionForce * 1.55f});
        Body->setAngularVelocity(320);
    }
}

// ---------------------------------------------------------------------------------------
// contacts

const eng::Color* MyPlayer::nextColor(const std::vector<eng::Color>& set) {
    ++SetColorNumber;
    if (set.empty()) return nullptr;
    return &set[static_cast<std::size_t>(SetColorNumber) % set.size()];
}

void MyPlayer::wallLight(bool left) {
    if (WaitWallContact) return;
    const float y = gameObject().position().y;
    if (AudioFX) {
        if (left)
            AudioFX->LightWallEffectLeft(y);
        else
            AudioFX->LightWallEffectRight(y);
    }
    WallContact();
}

void MyPlayer::onContact(const eng::Contact& c) {
    if (isDead || !c.otherObject || !Body) return;
    const std::string& tag = c.otherObject->tag();

    if (tag == "Obstacle") Die();

    if (tag == "LeftWall") {
        BounceFromLeftWall();
        wallLight(true);
    }

    if (tag == "RightWall") {
        BounceFromRightWall();
        wallLight(false);
        if (!easyMode && !levelFinished) {
            const int level = keys::LastLevel.get();
            if (oneOf(level, {10, 24, 38, 52, 66, 73, 80, 94}))
                if (const eng::Color* col = nextColor(ColorSet2); col && Map) Map->WallColorChange(*col);
            if (oneOf(level, {8, 15, 26, 36, 43, 57, 71, 85, 99}))
                if (const eng::Color* col = nextColor(ColorSet3); col && Map) Map->BackColorChange(*col);
        }
    }

    if (tag == "Ball") {
        // Met head-on, only the ball heading left sounds, so one touch sounds once.
        if (Direction == -1 && AudioFX) AudioFX->BallContact();
        BounceFromBall();
        if (!easyMode && oneOf(keys::LastLevel.get(), {33, 61, 89}))
            if (const eng::Color* col = nextColor(ColorSet1); col && BoxRenderer) BoxRenderer->tint = *col;
    }
}

void MyPlayer::onTriggerEnter(eng::Collider& zone) {
    if (isDead) return;
    eng::GameObject& z = zone.gameObject();

    if (z.tag() == "DeadZone") {
        // A zone named exactly "DeadZone" stays armed; any other deadly zone kills once.
        if (z.name() != "DeadZone") zone.setEnabled(false);
        Die();
    }

    if (z.tag() == "END" && Blue) {
        zone.setEnabled(false);
        GameManager::EndPos = z.position().y;
        RestartPlayer();
        if (RedBall) RedBall->RestartPlayer();
        levelFinished = true;
        if (AudioFX) {
            AudioFX->EndEffect(gameObject().position().y);
            AudioFX->WinEffect(GameManager::EndPos);
        }
        if (GameManager) GameManager->ChallengeEnd();
    }
}

// ---------------------------------------------------------------------------------------
// death, revive, finish

void MyPlayer::Die() {
    if (isDead) return; // ends the chain between the two balls
    Direction = 0;
    isDead = true;
    if (Body) {
        Body->setSimulated(false);
        Body->setBodyType(eng::BodyType::Kinematic);
    }
    if (AudioFX) AudioFX->Explode(gameObject().position());
    if (BoxRenderer) BoxRenderer->setEnabled(false);
    gameObject().setLayer(8);
    if (HighLight) HighLight->setEnabled(false);
    if (Blue) {
        if (GameManager) GameManager->GameOver();
        eng::sendMessageTo(world().findWithTag("Cam"), "object tagged \"Cam\"", "Shake");
    }
    if (RedBall) RedBall->Die();
}

void MyPlayer::Revive() {
    if (Blue && ReviveCircle) ReviveCircle->setEnabled(true);
    startSequence(RunRevive());
}

eng::Sequence MyPlayer::RunRevive() {
    co_await eng::seconds(1.2);
    isDead = false;
    if (BoxRenderer) BoxRenderer->setEnabled(true);
    if (Body) {
        Body->setVelocity({Body->velocity().x, Velocity * 0.5f});
        GameManager::Enable = true;
        Body->setGravityScale(GravityS);
        Body->setSimulated(true);
        Body->setBodyType(eng::BodyType::Dynamic);
        float camY = 0;
        if (eng::GameObject* cam = world().findWithTag("MainCamera")) camY = cam->position().y;
        const eng::Vec3 p = gameObject().position();
        gameObject().setPosition({Blue ? 0.65f : -0.65f, camY - 2, p.z});
        if (easyMode) {
            Body->setAngularVelocity(0);
            gameObject().setEulerAngles({0, 0, 0});
        } else {
            Direction = Blue ? -1 : 1;
            Body->setVelocity({DirectionVelocity * (Blue ? -1.2f : 1.2f), Velocity * 1.2f});
            Body->setAngularVelocity(Blue ? 320.0f : -320.0f);
        }
    }
    PlayerDisable = false;
    co_await eng::seconds(0.5);
    if (Blue && ReviveCircle) ReviveCircle->setEnabled(false);
}

void MyPlayer::RestartPlayer() {
    Direction = Blue ? -1 : 1;
    if (Body) {
        Body->setGravityScale(0);
        Body->setVelocity({0, Velocity * 2.8f});
        Body->setAngularVelocity(Blue ? 320.0f : -320.0f);
    }
    invoke("PlayerReset", 0.6f);
}

void MyPlayer::PlayerReset() {
    const eng::Vec3 p = gameObject().position();
    gameObject().setPosition({FirstPos.x, FirstPos.y, p.z});
    if (Body) {
        Body->setGravityScale(0);
        Body->setSimulated(false);
        Body->setBodyType(eng::BodyType::Kinematic);
    }
}

// ---------------------------------------------------------------------------------------

ENG_CLASS(ReviveCircle) {}

void ReviveCircle::clear(eng::Collider& other) {
    eng::GameObject& o = other.gameObject();
    if (o.tag() == "Obstacle") world().destroy(o);
}

void ReviveCircle::onTriggerEnter(eng::Collider& other) { clear(other); }
void ReviveCircle::onTriggerStay(eng::Collider& other) { clear(other); }

} // namespace zentrik
