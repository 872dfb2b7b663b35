#pragma once

#include <functional>
#include <utility>

namespace quarnix::ui {

// One handler per event, as a window's code attaches it: `RunScan.Click = [this] { RunScan_Click(); };`
template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event& operator=(Handler handler) {
        m_handler = std::move(handler);
        return *this;
    }
    void operator()(Args... args) const {
        if (m_handler) m_handler(args...);
    }
    explicit operator bool() const { return static_cast<bool>(m_handler); }

private:
    Handler m_handler;
};

}  // namespace quarnix::ui
