#include "engine/reflect.hpp"

#include <map>
#include <sstream>

#include "engine/log.hpp"

namespace eng {

namespace {
struct Tables {
    std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> byName;
    std::map<std::type_index, ClassInfo*> byType;
};
Tables& tables() {
    static Tables t;
    return t;
}
} // namespace

const char* kindName(ArgKind k) {
    switch (k) {
    case ArgKind::None: return "no argument";
    case ArgKind::Int: return "an int";
    case ArgKind::Float: return "a float";
    case ArgKind::Bool: return "a bool";
    case ArgKind::String: return "a text";
    case ArgKind::Color: return "a colour";
    }
    return "?";
}

std::string describe(const Arg& a) {
    std::ostringstream s;
    switch (kindOf(a)) {
    case ArgKind::None: return "no argument";
    case ArgKind::Int: s << "int " << std::get<int>(a); break;
    case ArgKind::Float: s << "float " << std::get<float>(a); break;
    case ArgKind::Bool: s << (std::get<bool>(a) ? "bool true" : "bool false"); break;
    case ArgKind::String: s << "text \"" << std::get<std::string>(a) << "\""; break;
    case ArgKind::Color: {
        const Color& c = std::get<Color>(a);
        s << "colour (" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
        break;
    }
    }
    return s.str();
}

bool convertArg(const Arg& in, ArgKind want, Arg& out) {
    const ArgKind have = kindOf(in);
    if (have == want) {
        out = in;
        return true;
    }
    if (want == ArgKind::Float && have == ArgKind::Int) {
        out = static_cast<float>(std::get<int>(in));
        return true;
    }
    if (want == ArgKind::Int && have == ArgKind::Float) {
        out = static_cast<int>(std::get<float>(in));
        return true;
    }
    return false;
}

const OpInfo* ClassInfo::findOp(std::string_view op) const {
    for (const OpInfo& o : ops)
        if (o.name == op) return &o;
    return nullptr;
}

const FieldInfo* ClassInfo::findField(std::string_view field) const {
    for (const FieldInfo& f : fields)
        if (f.name == field) return &f;
    return nullptr;
}

ClassInfo& Registry::add(std::string name, std::type_index type) {
    Tables& t = tables();
    auto it = t.byName.find(name);
    if (it != t.byName.end()) {
        // Two classes of one name would make scene files ambiguous.
        log::error("component class \"" + name + "\" is declared twice");
        return *it->second;
    }
    auto info = std::make_unique<ClassInfo>();
    info->name = name;
    info->type = type;
    ClassInfo& ref = *info;
    t.byType[type] = &ref;
    t.byName.emplace(std::move(name), std::move(info));
    return ref;
}

const ClassInfo* Registry::find(std::string_view name) {
    Tables& t = tables();
    auto it = t.byName.find(name);
    return it == t.byName.end() ? nullptr : it->second.get();
}

const ClassInfo* Registry::find(std::type_index type) {
    Tables& t = tables();
    auto it = t.byType.find(type);
    return it == t.byType.end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> Registry::all() {
    std::vector<const ClassInfo*> out;
    for (auto& [n, info] : tables().byName) out.push_back(info.get());
    return out;
}

} // namespace eng
