#pragma once

namespace quarnix {

// Holds a flag set for as long as the guard lives, then gives it back the value it had, so an
// early return or an exception cannot leave it set and a nested guard does not clear an outer one.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : m_flag(flag), m_previous(flag) { m_flag = true; }
    ~ScopedFlag() { m_flag = m_previous; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};

}  // namespace quarnix
