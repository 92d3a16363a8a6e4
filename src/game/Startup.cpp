#include "game/Startup.hpp"

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "game/pref_keys.hpp"

namespace zentrik {

ENG_CLASS(Startup) { c.op("StartGame", &Startup::StartGame); }

void Startup::onStart() {
    eng::time().targetFrameRate = 60;

    // First launch: the default sound volume.
    if (keys::GameOpen.get() == 0) keys::VoiceVolium.set(0.6f);
    keys::GameOpen.set(keys::GameOpen.get() + 1);

    // The day counters count from the latest launch.
    keys::ShowAdsToday.set(0);
    keys::GamePlayedToday.set(0);

    // Scheduled before the reminder request, so the game scene loads whatever that does.
    invoke("StartGame", 0);

    eng::GameObject* sender = world().find("NotificationSender");
    if (!sender) {
        eng::log::error("Startup: no scene object named \"NotificationSender\"; \"DailyMessage\" was not sent and no "
                        "reminders were scheduled");
        return;
    }
    sender->sendMessage("DailyMessage");
}

void Startup::StartGame() { world().requestSceneLoad(1); }

} // namespace zentrik
