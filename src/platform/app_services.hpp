#pragma once
// Application services: the platform id, opening an address, quitting.
// The desktop build answers as the Linux player; tests can pose as another platform.

#include <functional>
#include <string>

namespace platform {

// Platform codes as the engine numbers them (0 is the editor on a Mac).
enum class RuntimePlatform : int {
    OSXEditor = 0,
    OSXPlayer = 1,
    WindowsPlayer = 2,
    IPhonePlayer = 8,
    Android = 11,
    LinuxPlayer = 13,
    LinuxEditor = 16,
};

RuntimePlatform currentPlatform();
// For tests: pose as another platform (until reset with LinuxPlayer).
void setPlatformForTesting(RuntimePlatform p);

// Opens an http(s) or store address with the system's handler (never through a shell).
// Other schemes are refused and logged. Returns whether the address was handed on.
bool openAddress(const std::string& address);
// Tests replace the opener to see what would be opened; an empty function restores the system's.
void setAddressOpenerForTesting(std::function<bool(const std::string&)> opener);

// Asks the application to quit at the end of the frame.
void quitApplication();

} // namespace platform
