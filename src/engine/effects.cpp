#include "engine/effects.hpp"

#include <cmath>
#include <numbers>

#include "engine/engine.hpp"
#include "engine/random.hpp"
#include "engine/render.hpp"

namespace eng {

ENG_CLASS(Lifetime) { c.field("seconds", &Lifetime::seconds); }

void Lifetime::onUpdate() {
    age_ += time().frameDelta;
    if (age_ >= seconds) world().destroy(gameObject());
}

ENG_CLASS(ShapeFade) {
    c.field("duration", &ShapeFade::duration);
    c.field("scaleTo", &ShapeFade::scaleTo);
    c.field("delay", &ShapeFade::delay);
}

namespace {
void collectShapes(GameObject& o, std::vector<Shape*>& out) {
    for (Shape* s : o.getComponents<Shape>()) out.push_back(s);
    for (GameObject* c : o.children()) collectShapes(*c, out);
}
} // namespace

void ShapeFade::onStart() {
    std::vector<Shape*> found;
    collectShapes(gameObject(), found);
    for (Shape* s : found) shapes_.push_back({s, s->tint.a});
    scale0_ = gameObject().localScale();
}

void ShapeFade::onUpdate() {
    age_ += time().frameDelta;
    const float t = clamp01((age_ - delay) / std::max(0.0001f, duration));
    const float ease = 1 - (1 - t) * (1 - t);
    for (Entry& e : shapes_) e.shape->tint.a = e.alpha * (1 - ease);
    const float k = 1 + (scaleTo - 1) * ease;
    gameObject().setLocalScale({scale0_.x * k, scale0_.y * k, scale0_.z});
}

ENG_CLASS(ParticleBurst) {
    c.field("count", &ParticleBurst::count);
    c.field("speedMin", &ParticleBurst::speedMin);
    c.field("speedMax", &ParticleBurst::speedMax);
    c.field("directionDeg", &ParticleBurst::directionDeg);
    c.field("spreadDeg", &ParticleBurst::spreadDeg);
    c.field("life", &ParticleBurst::life);
    c.field("sizeStart", &ParticleBurst::sizeStart);
    c.field("sizeEnd", &ParticleBurst::sizeEnd);
    c.field("colorStart", &ParticleBurst::colorStart);
    c.field("colorEnd", &ParticleBurst::colorEnd);
    c.field("material", &ParticleBurst::material);
    c.field("gravity", &ParticleBurst::gravity);
    c.field("drag", &ParticleBurst::drag);
    c.field("glow", &ParticleBurst::glow);
    c.field("order", &ParticleBurst::order);
}

void ParticleBurst::onStart() {
    const Vec3 origin = gameObject().position();
    particles_.resize(static_cast<std::size_t>(std::max(0, count)));
    for (Particle& p : particles_) {
        const float a = (directionDeg + random::range(-spreadDeg / 2, spreadDeg / 2)) * std::numbers::pi_v<float> / 180;
        const float s = random::range(speedMin, speedMax);
        p.pos = {origin.x, origin.y};
        p.vel = {std::cos(a) * s, std::sin(a) * s};
        p.life = life * random::range(0.7f, 1.0f);
        p.size = sizeStart * random::range(0.7f, 1.2f);
    }
}

void ParticleBurst::onUpdate() {
    const float dt = time().frameDelta;
    const float keep = std::max(0.0f, 1 - drag * dt);
    for (Particle& p : particles_) {
        p.age += dt;
        p.vel = p.vel * keep;
        p.vel.y -= gravity * dt;
        p.pos = p.pos + p.vel * dt;
    }
}

} // namespace eng
