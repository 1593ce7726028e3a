#pragma once

// The mouse interactor kit of the 3D view: a trackball, a pan and a dolly
// (each on its own button and modifiers, each with its own transform), the
// interactor that bundles the three, the perspective reshaper, and the one
// registered list that mouse events and reshapes are dispatched through.
//
// A rotation is a unit quaternion (x, y, z, w) and a fifth value kept with
// it; matrices are 4 x 4, column-major (OpenGL's layout).
//
// Threads: the viewer thread; the registered list belongs to it and takes
// no lock. Interactors are owned by their views, the list holds them plainly
// (a view removes its own before it deletes them).

#include <array>
#include <vector>

namespace orvane::view3d {

using Matrix4 = std::array<float, 16>;

struct Rotation {
    float x = 0, y = 0, z = 0, w = 1;
    float fifth = 0;
    bool operator==(const Rotation&) const = default;
};

Matrix4 identityMatrix();
/// a x b (b applied first).
Matrix4 multiply(const Matrix4& a, const Matrix4& b);
Matrix4 translation(float x, float y, float z);
Matrix4 scaling(float x, float y, float z);
Matrix4 rotationMatrix(const Rotation& rotation);
/// q x r: r first, then q.
Rotation compose(const Rotation& q, const Rotation& r);
/// About the unit axis by the angle (radians).
Rotation axisAngle(float ax, float ay, float az, float radians);
/// The inverse, or the identity for a singular matrix.
Matrix4 inverse(const Matrix4& m);

enum MouseButton { kLeftButton = 0, kMiddleButton = 1, kRightButton = 2 };
enum Modifier { kNoModifier = 0, kShift = 1, kControl = 2 };

/// One of the three parts: the button and modifiers it answers and whether
/// a drag of it is under way.
struct InteractorPart {
    int button = kLeftButton;
    int modifiers = kNoModifier;
    bool active = false;
    int lastX = 0, lastY = 0;
    bool answers(int pressed, int held) const { return pressed == button && held == modifiers; }
};

class Trackball : public InteractorPart {
public:
    /// Translate to the centre, rotate, translate back; mirrored in x first
    /// when the mirror flag is set.
    Matrix4 transform() const;
    Matrix4 inverseTransform() const;
    /// The rotation a drag from the last point to (x, y) adds on the
    /// virtual sphere of the window; taken in the parent's frame when there
    /// is one.
    void drag(int x, int y);

    Rotation rotation;
    std::array<float, 3> centre{0, 0, 0};
    bool mirror = false;
    int windowWidth = 1, windowHeight = 1;
    /// The trackball whose rotation this one's drags are relative to.
    const Trackball* parent = nullptr;
};

class Pan : public InteractorPart {
public:
    Matrix4 transform() const { return translation(offset[0], offset[1], offset[2]); }
    /// Moves in x and y by the drag over the window (one window width is
    /// `scale` units).
    void drag(int x, int y, int windowWidth, int windowHeight);
    std::array<float, 3> offset{0, 0, 0};
    float scale = 2;
};

class Dolly : public InteractorPart {
public:
    Matrix4 transform() const { return translation(offset[0], offset[1], offset[2]); }
    /// Moves in z by the vertical drag (one window height is `scale` units).
    void drag(int y, int windowHeight);
    std::array<float, 3> offset{0, 0, 0};
    float scale = 4;
};

class Interactor {
public:
    virtual ~Interactor() = default;
    virtual void mouse(int button, bool down, int modifiers, int x, int y) = 0;
    virtual void motion(int x, int y) = 0;
    virtual void reshape(int width, int height) = 0;
};

/// The trackball, pan and dolly of one thing the mouse turns and moves.
class MouseInteractor : public Interactor {
public:
    MouseInteractor(int trackballButton, int panButton, int dollyButton, int dollyModifiers = kNoModifier);
    void mouse(int button, bool down, int modifiers, int x, int y) override;
    void motion(int x, int y) override;
    void reshape(int width, int height) override;
    /// Pan, then dolly, then the trackball.
    Matrix4 transform() const;

    Trackball trackball;
    Pan pan;
    Dolly dolly;
};

/// The projection: a perspective of `fieldOfView` degrees.
class PerspectiveReshaper : public Interactor {
public:
    PerspectiveReshaper(float fieldOfView, float zNear, float zFar, float aspectFactor)
        : fieldOfView(fieldOfView), zNear(zNear), zFar(zFar), aspectFactor(aspectFactor)
    {
    }
    void mouse(int, bool, int, int, int) override {}
    void motion(int, int) override {}
    /// Keeps the size; the projection follows from it and the aspect factor.
    void reshape(int width, int height) override;
    /// The field of view for an aspect: as given from 1 up, else widened so
    /// that the height it shows stays (2 atan(tan(fov / 2) / aspect)).
    float fieldOfViewFor(float aspect) const;
    /// The projection matrix for the aspect.
    Matrix4 projection(float aspect) const;
    /// Sets the viewport and loads the projection (matrix mode left at model-view).
    void apply(int x, int y, int width, int height, float aspect) const;

    float fieldOfView, zNear, zFar, aspectFactor;
    int width = 0, height = 0;
};

/// The registered list of the process.
void registerInteractor(Interactor* interactor);
void unregisterInteractor(Interactor* interactor);
bool isRegistered(const Interactor* interactor);
const std::vector<Interactor*>& registeredInteractors();
/// To every registered interactor, in the order of registration.
void dispatchMouse(int button, bool down, int modifiers, int x, int y);
void dispatchMotion(int x, int y);
void dispatchReshape(int width, int height);

} // namespace orvane::view3d
