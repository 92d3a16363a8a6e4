#include "platform/app_services.hpp"

#include <SDL.h>

#include "engine/engine.hpp"
#include "engine/log.hpp"

namespace platform {

namespace {
RuntimePlatform& posed() {
    static RuntimePlatform p = RuntimePlatform::LinuxPlayer;
    return p;
}
std::function<bool(const std::string&)>& opener() {
    static std::function<bool(const std::string&)> f;
    return f;
}

bool allowedAddress(const std::string& a) {
    auto starts = [&](const char* p) { return a.rfind(p, 0) == 0; };
    if (!(starts("https://") || starts("http://") || starts("market://"))) return false;
    // Control characters have no place in an address handed to another program.
    for (unsigned char c : a)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

std::string forDesktop(const std::string& a) {
    // The desktop has no store app: a store address opens the store's web page.
    const std::string market = "market://details?";
    if (a.rfind(market, 0) == 0) return "https://play.google.com/store/apps/details?" + a.substr(market.size());
    return a;
}
} // namespace

RuntimePlatform currentPlatform() { return posed(); }
void setPlatformForTesting(RuntimePlatform p) { posed() = p; }

bool openAddress(const std::string& address) {
    if (!allowedAddress(address)) {
        eng::log::error("not opening \"" + address + "\": only http, https and store addresses are opened");
        return false;
    }
    if (opener()) return opener()(address);
    const std::string target = forDesktop(address);
    if (SDL_OpenURL(target.c_str()) != 0) {
        eng::log::error("could not open " + target + ": " + SDL_GetError());
        return false;
    }
    eng::log::info("opened " + target);
    return true;
}

void setAddressOpenerForTesting(std::function<bool(const std::string&)> f) { opener() = std::move(f); }

void quitApplication() {
    if (eng::Engine* e = eng::Engine::currentOrNull()) e->requestQuit();
}

} // namespace platform
