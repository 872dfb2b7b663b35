#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <vector>

namespace quarnix {

// A 1-based table, rows 1..Rows and columns 1..Cols, so buffers read as their definitions
// (`TraceData(row, col)`). Bounds are checked in debug builds.
template <typename T>
class OneBasedTable {
public:
    OneBasedTable(int rows, int cols, T fill = T{})
        : m_rows(rows), m_cols(cols), m_data(static_cast<std::size_t>(rows * cols), fill) {}

    T& operator()(int row, int col) { return m_data[index(row, col)]; }
    const T& operator()(int row, int col) const { return m_data[index(row, col)]; }
    int Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    void Fill(T value) { std::fill(m_data.begin(), m_data.end(), value); }

private:
    std::size_t index(int row, int col) const {
        assert(row >= 1 && row <= m_rows && col >= 1 && col <= m_cols);
        return static_cast<std::size_t>((row - 1) * m_cols + (col - 1));
    }

    int m_rows;
    int m_cols;
    std::vector<T> m_data;
};

// A 1-based array with a chosen lower bound (0 or 1), for per-channel values and lookup tables.
template <typename T, int Lower = 1>
class OneBasedArray {
public:
    explicit OneBasedArray(int upper, T fill = T{}) : m_data(static_cast<std::size_t>(upper - Lower + 1), fill) {}

    T& operator[](int i) { return m_data[index(i)]; }
    const T& operator[](int i) const { return m_data[index(i)]; }
    int Upper() const { return static_cast<int>(m_data.size()) + Lower - 1; }
    void Fill(T value) { std::fill(m_data.begin(), m_data.end(), value); }

private:
    std::size_t index(int i) const {
        assert(i >= Lower && i <= Upper());
        return static_cast<std::size_t>(i - Lower);
    }

    std::vector<T> m_data;
};

}  // namespace quarnix
