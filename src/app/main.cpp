#include <iostream>
#include <string>
#include <vector>

#include "app/cli.hpp"
#include "app/game_app.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const zentrik::app::ParsedOptions parsed = zentrik::app::parseCommandLine(args);
    if (!parsed.error.empty()) {
        std::cerr << "zentrik: " << parsed.error << "\n\n" << zentrik::app::usageText();
        return 2;
    }
    if (parsed.options.help) {
        std::cout << zentrik::app::usageText();
        return 0;
    }
    if (parsed.options.version) {
        std::cout << "zentrik " ZENTRIK_VERSION "\n";
        return 0;
    }
    return zentrik::app::run(parsed.options);
}
