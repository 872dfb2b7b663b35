#pragma once

#include <cassert>
#include <memory>
#include <string>
#include <utility>

#include "platform/ui/control.h"

namespace quarnix {

// A per-channel control array ([1], [2]) whose two members sit in different containers, for
// controls that stand each on its own coloured strip (the offset sliders).
template <typename T>
class ControlPair {
public:
    template <typename... Args>
    ControlPair(ui::Container* parent1, ui::Container* parent2, const std::string& name, Args&&... args)
        : m_first(std::make_unique<T>(parent1, name, args..., 1)),
          m_second(std::make_unique<T>(parent2, name, args..., 2)) {}

    T& operator[](int i) {
        assert(i == 1 || i == 2);
        return i == 1 ? *m_first : *m_second;
    }
    const T& operator[](int i) const {
        assert(i == 1 || i == 2);
        return i == 1 ? *m_first : *m_second;
    }
    static constexpr int first() { return 1; }
    static constexpr int last() { return 2; }

private:
    std::unique_ptr<T> m_first;
    std::unique_ptr<T> m_second;
};

}  // namespace quarnix
