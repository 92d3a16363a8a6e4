#pragma once
// Animator: plays authored states (short clips) on its object and its children: UI entrances
// and exits, camera shakes, squashes.
//
// Controller files live in data/animations/<controller>.json, are read once per engine and
// shared by every animator that names them:
//
//   { "states": {
//       "Show": { "duration": 0.3, "loop": false, "tracks": [
//           { "target": "", "property": "alpha", "ease": "easeOut", "keys": [[0, 0], [0.2, 1]] },
//           { "target": "Frame/Title", "property": "anchoredPosition", "relative": true,
//             "keys": [[0, 0, -40], [0.3, 0, 0]] } ] } } }
//
// State: "duration" seconds (> 0), "loop" (default false), "tracks" (a list).
// Track:
//  - "target": "" for the animator's own object, else a "/"-separated path of child names.
//  - "property" and the values each key carries after its time:
//      "position"          x, y     local position (z is kept)
//      "scale"             x, y     local scale (z is kept)
//      "rotation"          degrees  local z rotation
//      "anchoredPosition"  x, y     the target's UIRect
//      "alpha"             a        the target's CanvasGroup when it has one, else the colour
//                                   alpha of its Image and Text
//      "color"             r, g, b, a   the colour of the target's Image and Text
//      "active"            true | false  shows or hides the target when its key time is reached
//  - "keys": [[t, v...], ...], t in seconds from the state's start, in increasing order and
//    within the duration.
//  - "ease" (default "linear"): "linear", "smooth", "easeOut", "easeIn" or "outBack" (which
//    overshoots a little), applied between each pair of keys.
//  - "relative" (default false; position, scale, rotation and anchoredPosition only): the values
//    are offsets added to the pose the target had when the state started, instead of absolute
//    values. Movement other code makes between frames is kept, with the offset riding on top
//    (a push during a squash stays). Code that sets the property outright every frame should
//    leave it to a child: the camera rig follows, its child "MainCamera" shakes.
//
// Playback contract:
//  - play() starts a state at time 0 and applies its first values at once (so play("Show") on
//    a hidden panel whose Show turns it "active" at 0 shows it the same frame); playing the
//    state that is already playing restarts it.
//  - Before a track's first key its first value holds ("active" tracks change nothing before
//    their first key); after the last key the last value holds.
//  - A non-looping state stops at its duration leaving its final values; a looping one wraps.
//  - A state runs only while the animator is enabled on a shown object: hiding the object or
//    disabling the animator ends the state where it is (an exit cut short by code hiding its
//    panel never resumes when the panel is shown again).
//  - Relative offsets are removed when their state ends, is replaced or is ended by hiding:
//    the target goes back to its pose without them. Other values stay as last applied.
//  - The animator advances in the late hooks, by scaled frame time, or by real time with
//    unscaledTime (pause panels shown at time scale 0 still animate).
//  - Errors are logged, never thrown: a malformed controller file (naming the file, the state,
//    the track and what was expected) leaves the animator playing nothing; an unknown state
//    changes nothing; a missing target or component skips that track.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.hpp"

namespace eng {

struct AnimController;
struct AnimState;

class Animator : public Component {
public:
    std::string controller;   // data/animations/<controller>.json
    std::string defaultState; // played when the animator starts, unless play() came first
    // Played every time the animator becomes enabled after its first frame: a panel shown by
    // code (setActive) pops in without the code knowing about the animation.
    std::string enableState;
    bool unscaledTime = false;

    // Plays `state` from its start. An unknown state (or a controller that failed to load) is
    // logged and changes nothing.
    void play(std::string_view state);
    // A state is running (a non-looping one stops at its end; hiding stops any).
    bool isPlaying() const { return playing_; }
    // The state playing or last played; empty before any.
    const std::string& currentState() const;
    // Time into the state as a fraction of its duration: 0..1, within the current cycle when
    // the state loops; 1 once a non-looping state has ended.
    float normalizedTime() const;

    // The "Play" operation for calls by name and bound controls.
    void playNamed(std::string state) { play(state); }

protected:
    void onStart() override;
    void onEnable() override;
    void onLateUpdate() override;
    void onDisable() override;

private:
    // What a relative track has put on its target, so it can be taken off again.
    struct TrackRun {
        float base[4] = {};    // the pose without the offset
        float offset[4] = {};  // the offset last applied
        float written[4] = {}; // the value last written
        bool applied = false;
        int step = -1;         // active tracks: the key last applied
        bool reported = false; // a missing target was logged for this play
    };

    const AnimController* load();
    void applyAt(float t, bool ending);
    void applyTrack(std::size_t i, float t);
    void removeOffsets();
    GameObject* targetOf(std::size_t i);
    void report(std::size_t i, const std::string& what);

    std::shared_ptr<const AnimController> controller_;
    std::string loadedName_;
    bool loadTried_ = false;
    const AnimState* state_ = nullptr;
    std::vector<TrackRun> runs_;
    float time_ = 0;
    bool playing_ = false;
    bool playRequested_ = false;
    bool startedOnce_ = false;
    unsigned generation_ = 0; // changes with each play, so a re-entrant play is noticed
};

} // namespace eng
