#pragma once
// One declaration per component class: its name, execution order, editor fields (loaded from
// scene and template JSON) and operations reachable by name (calls by name, delayed calls and
// bound controls).
//
//   ENG_CLASS(MyPlayer) {
//       c.order(0);
//       c.field("Velocity", &MyPlayer::Velocity);
//       c.op("RunGameStart", &MyPlayer::RunGameStart);
//   }
//
// The macro registers the class at static-initialisation time; the library holding such
// declarations must be linked whole (see src/CMakeLists.txt).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/arg.hpp"
#include "engine/fields.hpp"

namespace eng {

class Component;

struct OpInfo {
    std::string name;
    ArgKind argKind = ArgKind::None;
    std::function<void(Component&, const Arg&)> call;
};

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const nlohmann::json&, LoadContext&)> load;
};

struct ClassInfo {
    std::string name;
    int order = 0; // lower runs first among first-frame hooks
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;

    const OpInfo* findOp(std::string_view op) const;
    const FieldInfo* findField(std::string_view field) const;
};

class Registry {
public:
    static ClassInfo& add(std::string name, std::type_index type);
    static const ClassInfo* find(std::string_view name);
    static const ClassInfo* find(std::type_index type);
    template <class T> static const ClassInfo* of() { return find(std::type_index(typeid(T))); }
    static std::vector<const ClassInfo*> all();
};

// Converts a call argument to the operation's parameter type. Ints and floats convert into
// each other; anything else must match. Returns false on a mismatch.
bool convertArg(const Arg& in, ArgKind want, Arg& out);

template <class T> class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    ClassBuilder& order(int value) {
        info_.order = value;
        return *this;
    }

    template <class F> ClassBuilder& field(std::string name, F T::*member) {
        info_.fields.push_back({std::move(name), [member](Component& c, const nlohmann::json& j, LoadContext& ctx) {
                                    FieldCodec<F>::load(static_cast<T&>(c).*member, j, ctx);
                                }});
        return *this;
    }

    ClassBuilder& op(std::string name, void (T::*fn)()) {
        return add(std::move(name), ArgKind::None, [fn](Component& c, const Arg&) { (static_cast<T&>(c).*fn)(); });
    }
    ClassBuilder& op(std::string name, void (T::*fn)(int)) {
        return add(std::move(name), ArgKind::Int,
                   [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(std::get<int>(a)); });
    }
    ClassBuilder& op(std::string name, void (T::*fn)(float)) {
        return add(std::move(name), ArgKind::Float,
                   [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(std::get<float>(a)); });
    }
    ClassBuilder& op(std::string name, void (T::*fn)(bool)) {
        return add(std::move(name), ArgKind::Bool,
                   [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(std::get<bool>(a)); });
    }
    ClassBuilder& op(std::string name, void (T::*fn)(std::string)) {
        return add(std::move(name), ArgKind::String,
                   [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(std::get<std::string>(a)); });
    }
    ClassBuilder& op(std::string name, void (T::*fn)(Color)) {
        return add(std::move(name), ArgKind::Color,
                   [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(std::get<Color>(a)); });
    }

private:
    ClassBuilder& add(std::string name, ArgKind kind, std::function<void(Component&, const Arg&)> call) {
        info_.ops.push_back({std::move(name), kind, std::move(call)});
        return *this;
    }
    ClassInfo& info_;
};

template <class T> struct Registrar {
    Registrar(const char* name, void (*describe)(ClassBuilder<T>&)) {
        ClassInfo& info = Registry::add(name, std::type_index(typeid(T)));
        info.create = [] { return std::unique_ptr<Component>(new T()); };
        ClassBuilder<T> builder(info);
        describe(builder);
    }
};

} // namespace eng

#define ENG_CLASS(T)                                                                                    \
    static void eng_describe_##T(::eng::ClassBuilder<T>& c);                                            \
    [[maybe_unused]] static const ::eng::Registrar<T> eng_registrar_##T(#T, &eng_describe_##T);         \
    static void eng_describe_##T([[maybe_unused]] ::eng::ClassBuilder<T>& c)
