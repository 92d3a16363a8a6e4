/*
 * Reads the authored JSON data and hands it out by name or index: templates, shared materials and
 * the scene list. Everything goes through readJsonFile, which turns a parse failure into a message
 * with line and column. Material defaults are read when Assets is built, while templates and the
 * scene list wait for their first use. Results and load errors are kept, so a malformed template
 * or scene list is not read again. TemplateSource objects fill a global list that templateNamed
 * consults to pick another folder and converter.
 */
#include "engine/assets.hpp"

#include <fstream>
#include <sstream>

#include "engine/log.hpp"

namespace eng {

std::optional<nlohmann::json> readJsonFile(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read (missing or not allowed)";
        return std::nullopt;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string text = buf.str();
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // Turn the byte offset into a line and column a designer can find.
        const std::size_t at = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
        std::size_t line = 1, col = 1;
        for (std::size_t i = 0; i < at; ++i) {
            if (text[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        std::string what = e.what();
        // Drops the library's bracketed exception id in front of the readable part.
        if (auto p = what.find("parse error"); p != std::string::npos) what = what.substr(p);
        error = file.string() + ":" + std::to_string(line) + ":" + std::to_string(col) + ": not valid JSON (" + what + ")";
        return std::nullopt;
    }
}

namespace {
struct Source {
    std::string prefix, folder;
    TemplateConverter convert;
};
// A function-local static, so that a TemplateSource built during static initialisation in another
// source file finds the list already constructed.
std::vector<Source>& sources() {
    static std::vector<Source> s;
    return s;
}
} // namespace

TemplateSource::TemplateSource(std::string prefix, std::string folder, TemplateConverter convert) {
    sources().push_back({std::move(prefix), std::move(folder), std::move(convert)});
}

// tried_ is set before reading, so a failure is remembered and repeated from error_. The returned
// pointer refers to tree_ and lasts only as long as this Template.
const nlohmann::json* Template::tree(std::string& error) {
    if (!tried_) {
        tried_ = true;
        tree_ = readJsonFile(file_, error_);
        if (tree_ && convert_) {
            std::string why;
            tree_ = convert_(*tree_, why);
            if (!tree_) error_ = file_.string() + ": " + why;
        }
    }
    if (!tree_) {
        error = error_;
        return nullptr;
    }
    return &*tree_;
}

Assets::Assets(std::filesystem::path assetDir) : dir_(std::move(assetDir)) { loadMaterialDefaults(); }

// The map owns each Template through a unique_ptr, so returned pointers stay valid as more are
// added. A missing file is not remembered, and a later call looks again.
Template* Assets::templateNamed(const std::string& name) {
    if (auto it = templates_.find(name); it != templates_.end()) return it->second.get();
    // Names are relative paths inside templates/; nothing may climb out of it.
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return nullptr;
    std::filesystem::path file = dir_ / "templates" / (name + ".json");
    TemplateConverter convert;
    // The first registered prefix that matches wins. With prefix "lv/" and folder "levels", "lv/3"
    // reads levels/3.json under dir_ instead of templates/lv/3.json.
    for (const Source& src : sources())
        if (name.rfind(src.prefix, 0) == 0) {
            file = dir_ / src.folder / (name.substr(src.prefix.size()) + ".json");
            convert = src.convert;
            break;
        }
    if (!std::filesystem::exists(file)) return nullptr;
    auto t = std::make_unique<Template>(name, file, convert);
    Template* raw = t.get();
    templates_.emplace(name, std::move(t));
    return raw;
}

// The file is optional. An entry that is not a list of three or four values is logged and skipped,
// and the rest still load.
void Assets::loadMaterialDefaults() {
    const auto file = dir_ / "materials.json";
    if (!std::filesystem::exists(file)) return;
    std::string error;
    auto json = readJsonFile(file, error);
    if (!json) {
        log::error(error);
        return;
    }
    if (!json->is_object()) {
        log::error(file.string() + ": expected an object of material name to colour");
        return;
    }
    for (auto it = json->begin(); it != json->end(); ++it) {
        const auto& v = it.value();
        if (!v.is_array() || v.size() < 3 || v.size() > 4) {
            log::error(file.string() + ": material \"" + it.key() + "\": expected [r, g, b] or [r, g, b, a]");
            continue;
        }
        Color c;
        c.r = v[0].get<float>();
        c.g = v[1].get<float>();
        c.b = v[2].get<float>();
        // Three values mean an opaque colour: [0.2, 0.4, 1] gets alpha 1.
        c.a = v.size() == 4 ? v[3].get<float>() : 1.0f;
        materialDefaults_[it.key()] = c;
    }
}

// Defaults apply only at creation, so later changes to a material's colour persist. The reference
// stays valid because the map holds pointers.
Material& Assets::material(const std::string& name) {
    auto it = materials_.find(name);
    if (it != materials_.end()) return *it->second;
    auto m = std::make_unique<Material>();
    m->name = name;
    if (auto d = materialDefaults_.find(name); d != materialDefaults_.end()) m->color = d->second;
    Material& ref = *m;
    materials_.emplace(name, std::move(m));
    return ref;
}

void Assets::loadSceneList() {
    if (sceneListLoaded_) return;
    sceneListLoaded_ = true;
    const auto file = dir_ / "scenes" / "scenes.json";
    auto json = readJsonFile(file, sceneListError_);
    if (!json) return;
    if (!json->is_array()) {
        sceneListError_ = file.string() + ": expected a list of scene names";
        return;
    }
    for (const auto& s : *json) {
        if (!s.is_string()) {
            sceneListError_ = file.string() + ": every scene name must be a text";
            // One bad entry empties the whole list, so sceneCount gives 0 rather than counting a
            // partial list.
            scenes_.clear();
            return;
        }
        scenes_.push_back(s.get<std::string>());
    }
}

int Assets::sceneCount() {
    loadSceneList();
    return static_cast<int>(scenes_.size());
}

// A list error takes precedence over a range error. With 3 scenes, indices 0 to 2 are valid. The
// scene file itself is not checked for existence here.
std::filesystem::path Assets::scenePath(int index, std::string& error) {
    loadSceneList();
    if (!sceneListError_.empty()) {
        error = sceneListError_;
        return {};
    }
    if (index < 0 || index >= static_cast<int>(scenes_.size())) {
        error = "no scene " + std::to_string(index) + " (the game has " + std::to_string(scenes_.size()) + ")";
        return {};
    }
    return dir_ / "scenes" / (scenes_[index] + ".json");
}

} // namespace eng
