#include "engine/input.hpp"

#include <algorithm>

namespace eng {

int Input::beganCount() const {
    return static_cast<int>(std::count_if(touches_.begin(), touches_.end(),
                                          [](const Touch& t) { return t.phase == TouchPhase::Began; }));
}

void Input::cancelAll() {
    live_.clear();
    touches_.clear();
}

void Input::beginFrame(float realDelta) {
    back_ = fire_ = false;
    pointer_.clear();
    focus_.clear();
    pressNames_.clear();

    // Touches reported as ended last frame are gone now; the others age by one frame.
    std::erase_if(live_, [](const Live& l) {
        return l.touch.phase == TouchPhase::Ended || l.touch.phase == TouchPhase::Canceled;
    });
    for (Live& l : live_) {
        // Time since the touch's last change: restarts after a frame in which it changed.
        l.touch.deltaTime = l.changed ? realDelta : l.touch.deltaTime + realDelta;
        l.changed = false;
        l.touch.deltaPosition = {0, 0};
        l.touch.phase = l.endNextFrame ? TouchPhase::Ended : TouchPhase::Stationary;
    }

    auto findLive = [this](int finger) -> Live* {
        for (Live& l : live_)
            if (l.touch.fingerId == finger && l.touch.phase != TouchPhase::Ended) return &l;
        return nullptr;
    };

    for (const InputEvent& e : queued_) {
        switch (e.kind) {
        case InputEvent::Kind::Down: {
            if (findLive(e.finger)) break; // already down: no second begin
            Live l;
            l.touch = {e.finger, TouchPhase::Began, e.position, {0, 0}, 0};
            l.changed = true;
            live_.push_back(l);
            pointer_.push_back({true, e.position, e.finger});
            break;
        }
        case InputEvent::Kind::Move: {
            Live* l = findLive(e.finger);
            if (!l) break;
            const Vec2 d = e.position - l->touch.position;
            if (d.x == 0 && d.y == 0) break;
            l->touch.deltaPosition = l->touch.deltaPosition + d;
            l->touch.position = e.position;
            l->changed = true;
            if (l->touch.phase != TouchPhase::Began) l->touch.phase = TouchPhase::Moved;
            break;
        }
        case InputEvent::Kind::Up: {
            Live* l = findLive(e.finger);
            if (!l) break;
            l->touch.position = e.position;
            if (l->touch.phase == TouchPhase::Began)
                l->endNextFrame = true; // pressed and released within one frame: still a begin
            else
                l->touch.phase = TouchPhase::Ended;
            pointer_.push_back({false, e.position, e.finger});
            break;
        }
        case InputEvent::Kind::Tap: {
            Live l;
            l.touch = {nextTapFinger_++, TouchPhase::Began, e.position, {0, 0}, 0};
            l.endNextFrame = true;
            live_.push_back(l);
            break;
        }
        case InputEvent::Kind::Back: back_ = true; break;
        case InputEvent::Kind::Fire: fire_ = true; break;
        case InputEvent::Kind::Focus: focus_.push_back(true); break;
        case InputEvent::Kind::Blur: focus_.push_back(false); break;
        case InputEvent::Kind::Quit: quit_ = true; break;
        case InputEvent::Kind::Press: pressNames_.push_back(e.name); break;
        }
    }
    queued_.clear();
    if (nextTapFinger_ > 1000000) nextTapFinger_ = 1000;

    touches_.clear();
    for (const Live& l : live_) touches_.push_back(l.touch);
}

} // namespace eng
