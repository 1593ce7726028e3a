/*
 * Turns mouse and window events into 4 x 4 matrices for OpenGL, stored column by column. The
 * dispatch functions pass each event to the registered interactors in order of registration. In a
 * MouseInteractor a press activates the matching parts and notes the position, each motion drags
 * the active ones from the last position, and transform() combines them into one matrix. Drags are
 * scaled by the window size, so reshape has to arrive before them. PerspectiveReshaper supplies
 * the projection separately.
 */
#include "view3d/Interactors.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "ui/layers/Matrix4.h"

namespace orvane::view3d {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Created on first use, so interactors can register during static initialisation. The list does
// not own its pointers: an interactor must be taken out before it is destroyed.
std::vector<Interactor*>& theList()
{
    static std::vector<Interactor*> list;
    return list;
}

Rotation normalised(Rotation q)
{
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Written as !(n > 0) so that NaN is caught together with zero; both give a default Rotation,
    // and the fifth value is then not carried over.
    if (!(n > 0) || !std::isfinite(n)) return Rotation{};
    return {q.x / n, q.y / n, q.z / n, q.w / n, q.fifth};
}

// For a unit quaternion the conjugate is the inverse turn.
Rotation conjugate(const Rotation& q) { return {-q.x, -q.y, -q.z, q.w, q.fifth}; }

/// A window point on the virtual sphere (radius 0.8, a hyperbolic sheet
/// beyond it, as Bell's trackball), y up.
std::array<float, 3> onSphere(int x, int y, int width, int height)
{
    const float w = float(std::max(width, 1)), h = float(std::max(height, 1));
    const float px = (2.0f * float(x) - w) / w, py = (h - 2.0f * float(y)) / h;
    constexpr float r = 0.8f;
    const float d = std::sqrt(px * px + py * py);
    // The two surfaces meet at d = 0.8 / sqrt(2), about 0.566, where both give z = 0.566, so a
    // drag across the border does not jump. The second also keeps z positive however far the
    // pointer leaves the window.
    const float pz = d < r * 0.70710678f ? std::sqrt(r * r - d * d) : r * r / (2.0f * d);
    return {px, py, pz};
}

} // namespace

Matrix4 identityMatrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// The product applies b first and then a. Entry column * 4 + row holds an element, which is why a
// translation sits at 12 to 14.
Matrix4 multiply(const Matrix4& a, const Matrix4& b)
{
    Matrix4 out{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[std::size_t(k * 4 + row)] * b[std::size_t(column * 4 + k)];
            out[std::size_t(column * 4 + row)] = sum;
        }
    return out;
}

Matrix4 translation(float x, float y, float z)
{
    Matrix4 m = identityMatrix();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

Matrix4 scaling(float x, float y, float z)
{
    Matrix4 m = identityMatrix();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    return m;
}

Matrix4 rotationMatrix(const Rotation& rotation)
{
    // The formula below holds only for unit quaternions; without this a scaled one would also
    // stretch the scene.
    const Rotation q = normalised(rotation);
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return {1 - 2 * (y * y + z * z), 2 * (x * y + w * z),     2 * (x * z - w * y),     0,
            2 * (x * y - w * z),     1 - 2 * (x * x + z * z), 2 * (y * z + w * x),     0,
            2 * (x * z + w * y),     2 * (y * z - w * x),     1 - 2 * (x * x + y * y), 0,
            0,                       0,                       0,                       1};
}

// The turn r followed by q, in the same order as multiply on their matrices. The fifth value comes
// from r, and normalising keeps rounding errors from building up over a long drag.
Rotation compose(const Rotation& q, const Rotation& r)
{
    return normalised({q.w * r.x + q.x * r.w + q.y * r.z - q.z * r.y, q.w * r.y - q.x * r.z + q.y * r.w + q.z * r.x,
                       q.w * r.z + q.x * r.y - q.y * r.x + q.z * r.w, q.w * r.w - q.x * r.x - q.y * r.y - q.z * r.z,
                       r.fifth});
}

// The axis may have any length but zero, which gives a default Rotation. A quarter turn about (0,
// 0, 2) yields z = w = 0.707.
Rotation axisAngle(float ax, float ay, float az, float radians)
{
    const float n = std::sqrt(ax * ax + ay * ay + az * az);
    if (!(n > 0)) return Rotation{};
    const float s = std::sin(radians / 2) / n;
    return normalised({ax * s, ay * s, az * s, std::cos(radians / 2), 0});
}

Matrix4 inverse(const Matrix4& m)
{
    Matrix4 out = identityMatrix();
    // A matrix that cannot be inverted gives the identity, so callers get no separate sign of the
    // failure.
    if (!invertMatrix4x4(m.data(), out.data())) return identityMatrix();
    return out;
}

// ---- the parts ---------------------------------------------------------------------

Matrix4 Trackball::transform() const
{
    // Moves the centre to the origin, turns, and moves it back, so the centre itself stays where
    // it is.
    Matrix4 m = multiply(translation(centre[0], centre[1], centre[2]),
                         multiply(rotationMatrix(rotation), translation(-centre[0], -centre[1], -centre[2])));
    // The mirror is the right-hand factor, so x is flipped in the object's own frame before the
    // turn.
    return mirror ? multiply(m, scaling(-1, 1, 1)) : m;
}

Matrix4 Trackball::inverseTransform() const { return inverse(transform()); }

// Projects the last and the new pointer position onto the sphere and turns by the angle between
// them, about the axis perpendicular to both.
void Trackball::drag(int x, int y)
{
    const auto a = onSphere(lastX, lastY, windowWidth, windowHeight);
    const auto b = onSphere(x, y, windowWidth, windowHeight);
    lastX = x;
    lastY = y;
    const float ax = a[1] * b[2] - a[2] * b[1], ay = a[2] * b[0] - a[0] * b[2], az = a[0] * b[1] - a[1] * b[0];
    const float la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const float lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    const float s = std::sqrt(ax * ax + ay * ay + az * az);
    // Without a distinct axis there is nothing to turn about. The last position has already been
    // moved on, so the next drag starts from here.
    if (!(s > 1e-7f) || !(la > 0) || !(lb > 0)) return;
    // atan2 takes the unnormalised sine and cosine, since both carry the same factor la * lb, and
    // stays accurate for the tiny angles of a slow drag.
    const float angle = std::atan2(s, a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
    Rotation step = axisAngle(ax, ay, az, angle);
    // A turn on the screen is a turn about the same screen axis in the
    // parent's frame.
    if (parent) step = compose(conjugate(parent->rotation), compose(step, parent->rotation));
    // Kept aside because normalising inside compose may fall back to a default Rotation, which
    // would lose it.
    const float fifth = rotation.fifth;
    rotation = compose(step, rotation);
    rotation.fifth = fifth;
}

void Pan::drag(int x, int y, int windowWidth, int windowHeight)
{
    const float w = float(std::max(windowWidth, 1)), h = float(std::max(windowHeight, 1));
    offset[0] += scale * float(x - lastX) / w;
    // Window y runs downwards, hence the minus sign. A drag across the full height moves the
    // offset by scale.
    offset[1] -= scale * float(y - lastY) / h;
    lastX = x;
    lastY = y;
}

void Dolly::drag(int y, int windowHeight)
{
    offset[2] += scale * float(y - lastY) / float(std::max(windowHeight, 1));
    lastY = y;
}

// ---- the interactor ----------------------------------------------------------------

MouseInteractor::MouseInteractor(int trackballButton, int panButton, int dollyButton, int dollyModifiers)
{
    trackball.button = trackballButton;
    pan.button = panButton;
    dolly.button = dollyButton;
    dolly.modifiers = dollyModifiers;
}

void MouseInteractor::mouse(int button, bool down, int modifiers, int x, int y)
{
    // Each part answers its own button and modifiers; a release ends its drag.
    for (InteractorPart* part : {static_cast<InteractorPart*>(&trackball), static_cast<InteractorPart*>(&pan),
                                 static_cast<InteractorPart*>(&dolly)}) {
        // A release is matched by button alone, so letting go of a modifier key before the button
        // still ends the drag.
        if (!down) {
            if (part->button == button) part->active = false;
        } else if (part->answers(button, modifiers)) {
            part->active = true;
            part->lastX = x;
            part->lastY = y;
        }
    }
}

void MouseInteractor::motion(int x, int y)
{
    if (trackball.active) trackball.drag(x, y);
    // Pan and dolly have no window size of their own and use the one that reshape stores in the
    // trackball.
    if (pan.active) pan.drag(x, y, trackball.windowWidth, trackball.windowHeight);
    if (dolly.active) dolly.drag(y, trackball.windowHeight);
}

void MouseInteractor::reshape(int width, int height)
{
    trackball.windowWidth = width;
    trackball.windowHeight = height;
}

Matrix4 MouseInteractor::transform() const
{
    // The trackball acts first, then dolly and pan, so panning follows the screen axes however the
    // object is turned.
    return multiply(pan.transform(), multiply(dolly.transform(), trackball.transform()));
}

// ---- the reshaper ------------------------------------------------------------------

void PerspectiveReshaper::reshape(int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight;
}

float PerspectiveReshaper::fieldOfViewFor(float aspect) const
{
    // Wide and square views, and aspects that are zero, negative or NaN, take the angle unchanged.
    if (aspect >= 1 || !(aspect > 0)) return fieldOfView;
    const double half = fieldOfView * kPi / 360.0;
    // In a tall view the vertical angle widens so that the horizontal one stays at fieldOfView: 60
    // degrees at aspect 0.5 becomes about 98.2.
    return float(2.0 * std::atan(std::tan(half) / aspect) * 180.0 / kPi);
}

Matrix4 PerspectiveReshaper::projection(float aspect) const
{
    const float a = aspect > 0 && std::isfinite(aspect) ? aspect : 1.0f;
    const double f = 1.0 / std::tan(fieldOfViewFor(a) * kPi / 360.0);
    Matrix4 m{};
    m[0] = float(f / a);
    m[5] = float(f);
    // Maps the near plane to depth -1 and the far one to 1, so the two distances must differ. With
    // 1 and 3 the entries are -2 and -3: z = -1 gives (2 - 3) / 1 = -1, and z = -3 gives (6 - 3) /
    // 3 = 1.
    m[10] = (zFar + zNear) / (zNear - zFar);
    m[11] = -1;
    m[14] = 2 * zFar * zNear / (zNear - zFar);
    return m;
}

// Needs a current OpenGL context. It replaces the projection matrix without saving it and leaves
// the modelview mode selected for the caller.
void PerspectiveReshaper::apply(int x, int y, int viewWidth, int viewHeight, float aspect) const
{
    glViewport(x, y, viewWidth, viewHeight);
    glMatrixMode(GL_PROJECTION);
    const Matrix4 m = projection(aspect);
    glLoadMatrixf(m.data());
    glMatrixMode(GL_MODELVIEW);
}

// ---- the registered list -----------------------------------------------------------

void registerInteractor(Interactor* interactor)
{
    if (!interactor) return;
    // Removing first keeps the list free of duplicates; registering again moves the interactor to
    // the end.
    unregisterInteractor(interactor);
    theList().push_back(interactor);
}

void unregisterInteractor(Interactor* interactor)
{
    auto& list = theList();
    list.erase(std::remove(list.begin(), list.end(), interactor), list.end());
}

bool isRegistered(const Interactor* interactor)
{
    const auto& list = theList();
    return std::find(list.begin(), list.end(), interactor) != list.end();
}

// This is the live list: registering or removing while iterating over it invalidates the
// iterators.
const std::vector<Interactor*>& registeredInteractors() { return theList(); }

// A handler may register or remove interactors: the walk goes over a copy.
void dispatchMouse(int button, bool down, int modifiers, int x, int y)
{
    const std::vector<Interactor*> list = theList();
    // The copy can still hold an interactor that an earlier handler removed and perhaps destroyed.
    // The check compares only the pointer and skips it; one added during the walk gets its first
    // event next time.
    for (Interactor* interactor : list)
        if (isRegistered(interactor)) interactor->mouse(button, down, modifiers, x, y);
}

void dispatchMotion(int x, int y)
{
    const std::vector<Interactor*> list = theList();
    for (Interactor* interactor : list)
        if (isRegistered(interactor)) interactor->motion(x, y);
}

void dispatchReshape(int width, int height)
{
    const std::vector<Interactor*> list = theList();
    for (Interactor* interactor : list)
        if (isRegistered(interactor)) interactor->reshape(width, height);
}

} // namespace orvane::view3d
