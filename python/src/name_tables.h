// Tables of values by the names Python gives them (formats, layouts,
// encoder settings), and the look-ups both ways, with the list of names
// for messages.
#ifndef ZUZUVIZ_PYTHON_NAME_TABLES_H
#define ZUZUVIZ_PYTHON_NAME_TABLES_H

#include <pybind11/pybind11.h>

#include <cstddef>
#include <optional>
#include <string>

namespace zuzuviz::python {

template <typename Value>
struct Named {
    Value value;
    const char* name;
};

// The value's name, or null when the table has none.
template <typename Value, std::size_t N>
const char* NameOf(const Named<Value> (&names)[N], Value value) {
    for (const auto& entry : names) {
        if (entry.value == value) return entry.name;
    }
    return nullptr;
}

template <typename Value, std::size_t N>
std::optional<Value> ValueNamed(const Named<Value> (&names)[N], const std::string& name) {
    for (const auto& entry : names) {
        if (name == entry.name) return entry.value;
    }
    return std::nullopt;
}

// "'a', 'b', 'c'", for messages.
template <typename Value, std::size_t N>
std::string QuotedNames(const Named<Value> (&names)[N]) {
    std::string known;
    for (const auto& entry : names) known += std::string(known.empty() ? "'" : ", '") + entry.name + "'";
    return known;
}

template <typename Value, std::size_t N>
pybind11::tuple NameTuple(const Named<Value> (&names)[N]) {
    pybind11::tuple all(N);
    for (std::size_t i = 0; i < N; ++i) all[i] = names[i].name;
    return all;
}

}  // namespace zuzuviz::python

#endif
