/*
 * Reads and writes integers in the engine's preference store and keeps no state of its own.
 */
#include "game/GameDataManager.hpp"

#include "engine/engine.hpp"

namespace zentrik {

std::int32_t GameDataManager::GetData(const std::string& key) { return eng::prefs().getInt(key); }

void GameDataManager::SetData(const std::string& key, std::int32_t value) { eng::prefs().setInt(key, value); }

} // namespace zentrik
