/*
 * Creates and owns one control for each index from First to Last and hands them out by that index.
 */
#pragma once

#include <cassert>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/control.h"

namespace quarnix::ui {

// A control array indexed First..Last, as per-channel controls are (`AmpGain[1]`, `AmpGain[2]`).
template <typename T, int First = 1, int Last = 2>
class ControlArray {
public:
    template <typename... Args>
    ControlArray(Container* parent, const std::string& name, Args&&... args) {
        // The arguments are passed on without std::forward because each element needs them; the
        // index comes last, where the control constructors take it.
        for (int i = First; i <= Last; ++i) m_items.push_back(std::make_unique<T>(parent, name, args..., i));
    }

    T& operator[](int i) {
        assert(i >= First && i <= Last);
        return *m_items[static_cast<std::size_t>(i - First)];
    }
    const T& operator[](int i) const {
        assert(i >= First && i <= Last);
        return *m_items[static_cast<std::size_t>(i - First)];
    }
    static constexpr int first() { return First; }
    static constexpr int last() { return Last; }

private:
    // Controls cannot be moved, and their parent keeps their addresses, so each lives in its own
    // allocation.
    std::vector<std::unique_ptr<T>> m_items;
};

}  // namespace quarnix::ui
