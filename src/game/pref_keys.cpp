#include "game/pref_keys.hpp"

#include "engine/engine.hpp"

namespace zentrik::keys {

std::int32_t IntKey::get() const { return eng::prefs().getInt(name); }
void IntKey::set(std::int32_t value) const { eng::prefs().setInt(name, value); }
bool IntKey::has() const { return eng::prefs().hasKey(name); }

float FloatKey::get() const { return eng::prefs().getFloat(name); }
void FloatKey::set(float value) const { eng::prefs().setFloat(name, value); }

} // namespace zentrik::keys
