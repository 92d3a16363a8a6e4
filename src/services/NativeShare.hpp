#pragma once
// Hands a short message and the game's store link to the Android share mechanism, through the
// platform bridge (platform/android_bridge.hpp), so the player can pass the game on through any
// app that takes plain text. The share panel's button calls ShareText with its message.
//
// Contract:
//  - ShareText(text) builds a send intent step by step: a new "android.content.Intent";
//    setAction(ACTION_SEND); setType("text/plain"); putExtra(EXTRA_SUBJECT, text);
//    putExtra(EXTRA_TEXT, gameLink); then the current activity's startActivity(intent).
//    No chooser is built: the system offers its own choice of apps for a send.
//  - An empty text still starts the send, with an empty subject.
//  - It returns at once and reads nothing back: whether the player shared is never known, and a
//    failing bridge is the bridge's to log.

#include <string>

#include "engine/object.hpp"

namespace zentrik {

class NativeShare : public eng::Behaviour {
public:
    // Editor field: the link that is shared; the game's page in the Android store by default.
    std::string gameLink = "https://play.google.com/store/apps/details?id=com.korvane.zentrik";

    void ShareText(std::string text);
};

} // namespace zentrik
