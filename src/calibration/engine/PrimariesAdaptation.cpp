/*
 * Turns three measured primaries and a white into D50-adapted colorants. The constructor allocates
 * two matrices, adaptPrimaries fills both with the same product, and the fit then works on one
 * while the other supplies the results. The caller's arrays are both input and output, so they
 * change in two stages: scaling first, adaptation last.
 */
#include "calibration/engine/PrimariesAdaptation.h"

#include "colour/Colorimetry.h"

namespace orvane {

namespace {

const double kBradford[3][3] = {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
const double kBradfordInverse[3][3] = {
    {0.9869929, -0.1470543, 0.1599627}, {0.4323053, 0.5183603, 0.0492912}, {-0.0085287, 0.0400428, 0.9684867}};

} // namespace

matrix3x3::matrix3x3()
{
    // The second matrix is tried only if the first succeeded. A constructor cannot return the
    // error, so adaptPrimaries checks the pointers.
    std::int16_t error = 0;
    inverse = newMatrix(3, 3, &error);
    if (error == 0) adapted = newMatrix(3, 3, &error);
}

matrix3x3::~matrix3x3()
{
    freeMatrix(inverse);
    freeMatrix(adapted);
}

std::int16_t matrix3x3::adaptPrimaries(float red[3], float green[3], float blue[3], const float white[3],
                                       const float*)
{
    float* primaries[3] = {red, green, blue};
    for (int k = 0; k < 3; ++k) {
        // Works per XYZ component: if the three X values add up to 47.5 and the white has 95, they
        // are doubled. A zero sum is left alone.
        const float sum = red[k] + green[k] + blue[k];
        if (sum != 0.0f)
            for (float* p : primaries) p[k] *= white[k] / sum;
    }
    float xy[3][2];
    for (int c = 0; c < 3; ++c) {
        float Y;
        XYZ2xyY(primaries[c][0], primaries[c][1], primaries[c][2], &xy[c][0], &xy[c][1], &Y);
    }
    float wx, wy, wY;
    XYZ2xyY(white[0], white[1], white[2], &wx, &wy, &wY);
    if (!inverse || !adapted) return -108;
    // Written as negated comparisons so that NaN is refused too.
    if (!(wy > 0) || !(xy[0][1] > 0) || !(xy[1][1] > 0) || !(xy[2][1] > 0)) return -32759;

    float m[9], w100[3];
    primariesToMatrix(xy, wx, wy, m, w100);

    // Cone responses of the source white and of D50, their ratio on the diagonal.
    const double source[3] = {white[0] / 100.0, white[1] / 100.0, white[2] / 100.0};
    // On the Y = 1 scale, which is why the white above is divided by 100.
    const double d50[3] = {0.9642, 1.0, 0.8249};
    double coneSource[3], coneD50[3];
    for (int i = 0; i < 3; ++i) {
        coneSource[i] = coneD50[i] = 0;
        for (int j = 0; j < 3; ++j) {
            coneSource[i] += kBradford[i][j] * source[j];
            coneD50[i] += kBradford[i][j] * d50[j];
        }
        if (coneSource[i] == 0) return -32759;
    }
    double diagonalBradford[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) diagonalBradford[i][j] = coneD50[i] / coneSource[i] * kBradford[i][j];
    double adaptation[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            adaptation[i][j] = 0;
            for (int k = 0; k < 3; ++k) adaptation[i][j] += kBradfordInverse[i][k] * diagonalBradford[k][j];
        }
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) {
            // m stores one primary after another, whereas the matrices hold the primaries as
            // columns.
            double v = 0;
            for (int k = 0; k < 3; ++k) v += adaptation[i][k] * m[3 * c + k];
            (*adapted)[i][c] = v;
            (*inverse)[i][c] = v;
        }
    std::int16_t error = 0;
    DisplayModel model(1, &error);
    if (error != 0) return error;
    // fit replaces its argument, so the colorants are read from the untouched copy.
    if (const std::int16_t code = model.fit(*inverse); code != 0) return code;
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) primaries[c][k] = float((*adapted)[k][c]);
    return 0;
}

} // namespace orvane
