#pragma once
// Thin wrapper over the preference store for integer values. The game's flows use the store
// directly; this serves code that wants plain key strings.

#include <cstdint>
#include <string>

namespace zentrik {

class GameDataManager {
public:
    // The stored integer under `key`, 0 when absent.
    static std::int32_t GetData(const std::string& key);
    static void SetData(const std::string& key, std::int32_t value);
};

} // namespace zentrik
