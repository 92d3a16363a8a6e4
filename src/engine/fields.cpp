#include "engine/fields.hpp"

#include <cstdio>

namespace eng {

std::string jsonKind(const nlohmann::json& j) {
    switch (j.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return j.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return "the number " + j.dump();
    case nlohmann::json::value_t::string: {
        std::string s = j.get<std::string>();
        if (s.size() > 40) s = s.substr(0, 40) + "...";
        return "the text \"" + s + "\"";
    }
    case nlohmann::json::value_t::array: return "a list of " + std::to_string(j.size());
    case nlohmann::json::value_t::object: return "an object";
    default: return "something else";
    }
}

void loadFloats(float* out, int n, const nlohmann::json& j, const char* what) {
    if (!j.is_array() || static_cast<int>(j.size()) != n)
        throw FieldError{std::string("expected ") + what + ", found " + jsonKind(j)};
    for (int i = 0; i < n; ++i) {
        if (!j[i].is_number()) throw FieldError{std::string("expected ") + what + " of numbers, found " + jsonKind(j[i])};
        out[i] = j[i].get<float>();
    }
}

void FieldCodec<Vec3>::load(Vec3& f, const nlohmann::json& j, LoadContext&) {
    if (j.is_array() && j.size() == 2) {
        float v[2];
        loadFloats(v, 2, j, "[x, y] or [x, y, z]");
        f = {v[0], v[1], 0};
        return;
    }
    float v[3];
    loadFloats(v, 3, j, "[x, y] or [x, y, z]");
    f = {v[0], v[1], v[2]};
}

void FieldCodec<Color>::load(Color& f, const nlohmann::json& j, LoadContext&) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        unsigned r = 0, g = 0, b = 0, a = 255;
        const bool ok = (s.size() == 7 && std::sscanf(s.c_str(), "#%2x%2x%2x", &r, &g, &b) == 3) ||
                        (s.size() == 9 && std::sscanf(s.c_str(), "#%2x%2x%2x%2x", &r, &g, &b, &a) == 4);
        if (!ok) throw FieldError{"expected a colour \"#rrggbb\" or \"#rrggbbaa\", found " + jsonKind(j)};
        f = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
        return;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        throw FieldError{"expected a colour [r, g, b, a] or \"#rrggbb\", found " + jsonKind(j)};
    float v[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) throw FieldError{"expected colour channels as numbers, found " + jsonKind(j[i])};
        v[i] = j[i].get<float>();
        if (v[i] < 0 || v[i] > 1) throw FieldError{"colour channels go from 0 to 1, found " + j[i].dump()};
    }
    f = {v[0], v[1], v[2], v[3]};
}

} // namespace eng
