#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace quarnix {

// Forward FFT for the spectrum display: X[k] = sum x[n] e^(-j 2 pi k n / N), unscaled.
// Twiddle, bit-reversal and window tables are built once per transform size and kept, so
// transforming a record allocates nothing (the program always uses N = 1024, prepared up front).
class FFT {
public:
    // Window choice as kept in FFTFilterVal.
    enum Filter { kNone = 1, kHamming = 2, kHanning = 3, kBlackman = 4 };

    FFT();

    // Removes the mean of the N = Input.size() samples, applies the window FFTFilterVal (any value
    // other than 2..4 leaves the data unwindowed) and writes bins 0..N-1 to Re and Im.
    // N is a power of two, at least 4; Re and Im hold at least N elements.
    void RealFFT(std::span<const double> Input, std::span<double> Re, std::span<double> Im, int FFTFilterVal);

    // In-place forward complex FFT of elements 0..N-1, N a power of two.
    void ComplexFFT(std::span<double> Re, std::span<double> Im, int N);

    // Multiply Data elements 0..M by the symmetric window of length M + 1.
    void ApplyHamming(std::span<double> Data, int M);
    void ApplyHanning(std::span<double> Data, int M);
    void ApplyBlackman(std::span<double> Data, int M);

private:
    static constexpr int kMaxLog2 = 20;

    struct ComplexTables {
        std::vector<std::uint32_t> bitReverse;  // bitReverse[i] = i with its log2 N bits reversed
        std::vector<double> twCos;              // stage with half size h: twCos[h + j] = cos(pi j / h)
        std::vector<double> twSin;              // and twSin[h + j] = -sin(pi j / h)
    };
    struct RealTables {
        std::vector<double> wCos;  // cos(2 pi k / N), k = 0..N/4
        std::vector<double> wSin;  // -sin(2 pi k / N)
    };

    const ComplexTables& complexTables(int n);
    const RealTables& realTables(int n);
    const std::vector<double>& window(int filter, int length);
    void applyWindow(int filter, std::span<double> data, int m);
    static void butterflies(double* re, double* im, int n, const ComplexTables& t);

    std::array<ComplexTables, kMaxLog2 + 1> m_complex;
    std::array<RealTables, kMaxLog2 + 1> m_real;
    // Window tables by filter (2..4), for the length last asked for.
    std::array<std::vector<double>, 5> m_windows;
};

}  // namespace quarnix
