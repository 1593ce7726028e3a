#pragma once

// The numerical tools of display-profile building: a small dense matrix of
// doubles, the Golub-Reinsch singular value decomposition and the
// pseudo-inverse on it, the display model (RGB to XYZ and back through a
// polynomial of degree 1 to 5; the engine always uses degree 1), the
// RGB-to-XYZ matrix of a set of primaries, the hue-sector gamut mapping of
// Lab colours and the Lab-to-device table built from them, and the engine's
// zero-filled block allocator. Objects belong to one task on one thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

struct lutSpec;

/// Zero-filled blocks (GlobalAlloc's counterpart). lastMemoryError is 0
/// after a successful call and -108 after a failed one.
void* globalAllocZeroed(std::size_t bytes);
void globalFreeBlock(void* block);
std::int16_t lastMemoryError();
/// The system's simple beep: nothing here.
void beepOnError();

/// A rows x columns matrix of doubles; m[i][j] is row i, column j.
struct Matrix {
    std::int16_t rows = 0;
    std::int16_t columns = 0;
    std::vector<double> storage;
    std::vector<double*> row;

    Matrix() = default;
    // Copies point their rows into their own storage.
    Matrix(const Matrix& other) { *this = other; }
    Matrix& operator=(const Matrix& other);
    Matrix(Matrix&&) noexcept = default;
    Matrix& operator=(Matrix&&) noexcept = default;

    double* operator[](int i) { return row[std::size_t(i)]; }
    const double* operator[](int i) const { return row[std::size_t(i)]; }
    /// Gives the matrix a new shape, all zero.
    void reshape(int newRows, int newColumns);
};

/// A new zero matrix; `error` gets 0 or -108.
Matrix* newMatrix(int rows, int columns, std::int16_t* error);
void freeMatrix(Matrix* matrix);
/// Copies the source's rows and columns into the destination (which takes its shape).
void copyMatrix(const Matrix& source, Matrix& destination);
/// destination[j][i] := source[i][j].
void transposeMatrix(Matrix& destination, const Matrix& source);
/// C[i][j] := sum over k < n of A[i][k] B[k][j] for i < r, j < c.
void multiplyMatrices(const Matrix& a, int n, const Matrix& b, int c, Matrix& result, int r);

/// A = U diag(w) V^T for the m x n matrix A (m >= n), A replaced by U. Each
/// singular value gets 30 QR iterations; 1 when one needs more or A holds a
/// non-finite number, else 0. Singular values are made non-negative, not sorted.
int svdDecompose(Matrix& a, int m, int n, std::vector<double>& w, Matrix& v, std::vector<double>& work);

/// Terms of a polynomial of `count` terms in (p, q, s) into `terms`.
void polynomialTerms(double p, double q, double s, int count, double* terms);

/// RGB (0..1) to XYZ: channels raised to their powers, then the rows of the
/// coefficient matrix; sums in single precision, negatives become 0.
void modelForward(const float rgb[3], float xyz[3], const double* const* rows, double* terms, const float powers[3],
                  int count);
/// XYZ to RGB through the rows; `outOfGamut` is 1 when a channel leaves
/// 0..1. A first gain at most 0 encodes each (clamped) channel as lightness;
/// otherwise each channel becomes sign(v) |v|^gain.
void modelInverse(const float xyz[3], float rgb[3], const double* const* rows, double* terms, const float gains[3],
                  int count, int* outOfGamut);

/// The XYZ (columns red, green, blue) of the primaries for a white of Y = 1,
/// solved in single precision, and the white on the 0-100 scale.
void primariesToMatrix(const float primaries[3][2], float whiteX, float whiteY, float matrix[9], float white[3]);

struct HueSector {
    float hue = 0;           ///< degrees
    float lightnessShift = 0;
    float chromaFactor = 1;
    float targetHue = 0;     ///< degrees
    float power = 1;
    float knee = 128;
};
struct HueSectorTable {
    HueSector sectors[6];
    std::int32_t count = 6;
};
/// Moves a Lab colour by the sector table (six sectors in ascending hue).
void hueSectorAdjust(float lab[3], const HueSectorTable& table);

/// The polynomial display model; degree 1 is a 3 x 3 matrix.
class DisplayModel {
public:
    /// `error` gets 0 or -108.
    DisplayModel(int degree, std::int16_t* error);

    /// Replaces A by its pseudo-inverse (its inverse when it has one); 0, or
    /// -32759 when the decomposition does not converge (A as it left it).
    std::int16_t fit(Matrix& a);
    /// The model matrix and eight term gains (0 stands for 1).
    void setCoefficients(const Matrix& m, const float gains[8]);
    /// The PCS-to-device table of the Lab connection space through the
    /// coefficients and gains: 0; 0x8003 for a colour space other than
    /// 'RGB '; -108 when the hue table cannot be allocated.
    std::int16_t fillB2AWithHueSectors(lutSpec& table, const float white[3], std::uint32_t pcs,
                                       std::uint32_t colourSpace);

    int degree() const { return myDegree; }
    int termCount() const { return myTerms; }
    const Matrix& coefficients() const { return myCoefficients; }
    const float* gains() const { return myGains; }

private:
    int myDegree = 1;
    int myTerms = 3;
    std::vector<double> mySingularValues;
    Matrix myV, myUt, myWPlus, myVW;
    std::vector<double> myWork;
    Matrix myCoefficients;
    float myGains[8] = {1, 1, 1, 1, 1, 1, 1, 1};
};

/// Terms of a model of that degree: 3, 9, 19, 34, 55 for 1 to 5.
int modelTermCount(int degree);

} // namespace orvane
