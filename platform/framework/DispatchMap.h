#pragma once

// The dispatch map: how a host reaches a control's properties and methods by DISPID or by name.
// A property entry binds a field and the change handler that runs after a put; a method entry
// binds a member function and its argument types.

#include "platform/framework/Types.h"
#include "platform/framework/Variant.h"

#include <atomic>
#include <cassert>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace framework {

class ControlBase;

struct DispatchEntry {
    enum class Kind { Property, Method };
    DISPID id = 0;
    std::string name;
    Kind kind = Kind::Property;
    VarType type = VarType::Empty; // property type, or method result (Empty = void)
    std::vector<VarType> params;   // methods only
    std::function<Variant(ControlBase&)> get;
    std::function<void(ControlBase&, const Variant&)> put; // value already of `type`
    std::function<Variant(ControlBase&, const std::vector<Variant>&)> call;
};

class DispatchMap {
public:
    void Add(DispatchEntry entry) { entries_.push_back(std::move(entry)); }
    const DispatchEntry* Find(DISPID id) const;
    // Names are matched without regard to case, as automation hosts expect.
    const DispatchEntry* Find(std::string_view name) const;
    const std::vector<DispatchEntry>& Entries() const { return entries_; }

private:
    std::vector<DispatchEntry> entries_;
};

namespace detail {

template <class T> struct Unwrap { using type = T; };
template <class T> struct Unwrap<std::atomic<T>> { using type = T; };

// A value of the declared type converted to the C++ type of a field or parameter. A bool
// becomes 1/0 in a BOOL field and TRUE (-1)/FALSE in a VARIANT_BOOL (16-bit) argument.
template <class T> T FromVariant(const Variant& v) {
    using U = std::decay_t<T>;
    if constexpr (std::is_same_v<U, std::string>) {
        return v.GetText();
    } else {
        switch (v.Type()) {
        case VarType::Bool:
            if constexpr (std::is_same_v<U, int16_t>)
                return v.GetBool() ? U(-1) : U(0);
            else
                return v.GetBool() ? U(1) : U(0);
        case VarType::Short:
            return U(v.GetShort());
        case VarType::Long:
            return U(v.GetLong());
        case VarType::Float:
            return U(v.GetFloat());
        case VarType::Double:
            return U(v.GetDouble());
        case VarType::Color:
            return U(v.GetColor());
        default:
            return U();
        }
    }
}

template <class T> Variant ToVariant(VarType type, const T& value) {
    if constexpr (std::is_same_v<std::decay_t<T>, std::string>) {
        return Variant::Text(value);
    } else {
        switch (type) {
        case VarType::Bool:
            return Variant::Bool(value != 0);
        case VarType::Short:
            return Variant::Short(int16_t(value));
        case VarType::Long:
            return Variant::Long(int32_t(value));
        case VarType::Float:
            return Variant::Float(float(value));
        case VarType::Double:
            return Variant::Double(double(value));
        case VarType::Color:
            return Variant::Color(OLE_COLOR(value));
        default:
            return Variant();
        }
    }
}

template <class C, class R, class... A, size_t... I>
Variant CallWith(C& object, R (C::*fn)(A...), VarType result, const std::vector<Variant>& args,
                 std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        (object.*fn)(FromVariant<A>(args[I])...);
        return Variant();
    } else {
        return ToVariant(result, (object.*fn)(FromVariant<A>(args[I])...));
    }
}

} // namespace detail

// Builds the entries of control class C.
template <class C> class DispatchMapBuilder {
public:
    explicit DispatchMapBuilder(DispatchMap& map) : map_(map) {}

    // A property stored in `field` (of the control, or of one of its bases); `handler` (may be
    // null) runs after every put.
    template <class F, class B>
    requires std::is_base_of_v<B, C> DispatchMapBuilder& Property(DISPID id, const char* name,
                                                                  VarType type, F B::*member,
                                                                  void (C::*handler)() = nullptr) {
        using T = typename detail::Unwrap<F>::type;
        F C::*field = member;
        DispatchEntry e;
        e.id = id;
        e.name = name;
        e.kind = DispatchEntry::Kind::Property;
        e.type = type;
        e.get = [field, type](ControlBase& base) {
            const F& f = static_cast<C&>(base).*field;
            if constexpr (std::is_same_v<F, T>)
                return detail::ToVariant(type, f);
            else
                return detail::ToVariant(type, T(f.load()));
        };
        e.put = [field, handler](ControlBase& base, const Variant& v) {
            C& control = static_cast<C&>(base);
            if constexpr (std::is_same_v<F, T>)
                control.*field = detail::FromVariant<T>(v);
            else
                (control.*field).store(detail::FromVariant<T>(v));
            if (handler)
                (control.*handler)();
        };
        map_.Add(std::move(e));
        return *this;
    }

    // A method; `params` gives the automation type of each argument.
    template <class R, class... A>
    DispatchMapBuilder& Method(DISPID id, const char* name, VarType result, R (C::*fn)(A...),
                               std::vector<VarType> params = {}) {
        assert(params.size() == sizeof...(A) && "Give one automation type per argument.");
        DispatchEntry e;
        e.id = id;
        e.name = name;
        e.kind = DispatchEntry::Kind::Method;
        e.type = result;
        e.params = std::move(params);
        e.call = [fn, result](ControlBase& base, const std::vector<Variant>& args) {
            return detail::CallWith(static_cast<C&>(base), fn, result, args,
                                    std::index_sequence_for<A...>{});
        };
        map_.Add(std::move(e));
        return *this;
    }

private:
    DispatchMap& map_;
};

} // namespace framework
