#pragma once
// Authored data: templates, scenes and shared materials, found under the asset folder (data/).

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math.hpp"

namespace eng {

// A shared material: every shape that uses it takes its colour, so one change recolours all.
struct Material {
    std::string name;
    Color color{1, 1, 1, 1};
};

// Turns a file of another authored format (a level layout, say) into an object tree. Returns
// null with `error` set ("place: what") when the source is malformed.
using TemplateConverter =
    std::function<std::optional<nlohmann::json>(const nlohmann::json& source, std::string& error)>;

// Templates whose names start with `prefix` are read from data/<folder>/<rest>.json through
// `convert`. Register at static-initialisation time (see ENG_TEMPLATE_SOURCE uses in the game).
struct TemplateSource {
    TemplateSource(std::string prefix, std::string folder, TemplateConverter convert);
};

// An object tree in JSON, copied into the scene on demand. Parsed on first use.
class Template {
public:
    Template(std::string name, std::filesystem::path file, TemplateConverter convert = {})
        : name_(std::move(name)), file_(std::move(file)), convert_(std::move(convert)) {}
    const std::string& name() const { return name_; }
    const std::filesystem::path& file() const { return file_; }
    // The parsed tree, or null with `error` set when the file is missing or malformed.
    const nlohmann::json* tree(std::string& error);

private:
    std::string name_;
    std::filesystem::path file_;
    TemplateConverter convert_;
    std::optional<nlohmann::json> tree_;
    std::string error_;
    bool tried_ = false;
};

// Reads a JSON file. On failure returns null and sets `error` to "file:line:column: what".
std::optional<nlohmann::json> readJsonFile(const std::filesystem::path& file, std::string& error);

class Assets {
public:
    explicit Assets(std::filesystem::path assetDir);

    const std::filesystem::path& dir() const { return dir_; }

    // "fx/explode" -> data/templates/fx/explode.json. Null when no such file exists.
    Template* templateNamed(const std::string& name);
    // Shared material by name, created white on first use (or from data/materials.json).
    Material& material(const std::string& name);
    const std::map<std::string, std::unique_ptr<Material>>& materials() const { return materials_; }

    // Scene file of a scene index, from data/scenes/scenes.json; empty when out of range.
    std::filesystem::path scenePath(int index, std::string& error);
    int sceneCount();

private:
    void loadMaterialDefaults();
    void loadSceneList();

    std::filesystem::path dir_;
    std::map<std::string, std::unique_ptr<Template>> templates_;
    std::map<std::string, std::unique_ptr<Material>> materials_;
    std::map<std::string, Color> materialDefaults_;
    std::vector<std::string> scenes_;
    std::string sceneListError_;
    bool sceneListLoaded_ = false;
};

} // namespace eng
