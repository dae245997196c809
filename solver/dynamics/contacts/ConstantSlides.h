#pragma once
// The slides a fast run follows in closed form. A fast step moves the positions by the velocities
// it ends with: under a constant acceleration a that puts a body h^2 a / 2 further than the
// motion itself goes at every step, and a block sliding down a slope from rest would stay half a
// step's travel ahead of its closed form. Where the acceleration of a body that slides on fixed
// bodies alone has not changed since its last step, the step moves it as that acceleration does.

#include <cmath>
#include <cstddef>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/contacts/ContactSet.h"

namespace yb::dynamics {

// What the slides read of the bodies and of the contact manifolds (by index). The manifolds are
// handed over whole and read in place: every fast step reads each of them.
class SlidingBodies {
 public:
  struct Manifold {
    int a, b;       // bodies
    bool touching;  // one of its points is in contact
  };

  explicit SlidingBodies(const LargeVector<ContactManifold>& manifolds) : manifolds_(manifolds) {}
  SlidingBodies(const SlidingBodies&) = delete;
  SlidingBodies& operator=(const SlidingBodies&) = delete;

  virtual int BodyCount() const = 0;
  // Free coordinates, three per free body.
  virtual int DofCount() const = 0;
  // The body's first coordinate, or -1 for a fixed one.
  virtual int FirstDof(int body) const = 0;
  // Fixed, or asleep.
  virtual bool Immobile(int body) const = 0;
  // How far the body's outline reaches from its centre of mass.
  virtual double Reach(int body) const = 0;
  // Whether the search in use found no pair at all, far or near.
  virtual bool NoPairsFound() const = 0;
  size_t ManifoldCount() const { return manifolds_.size(); }
  Manifold ManifoldAt(size_t k) const {
    const ContactManifold& m = manifolds_[k];
    return Manifold{m.a, m.b, m.touching};
  }
  // Whether the manifold slides, or its friction, which the last evaluation held at its bound,
  // slips over the step.
  virtual bool Slides(size_t manifold) const = 0;

 protected:
  ~SlidingBodies() = default;

 private:
  const LargeVector<ContactManifold>& manifolds_;
};

class ConstantSlides {
 public:
  // Per body: whether it slides on a fixed body (or begins to in this step), and whether it
  // touches one that moves. Whether any body slides on a fixed one.
  bool FindSlidesAlone(const SlidingBodies& bodies);
  // After FindSlidesAlone.
  bool TouchesMoving(int body) const { return (slidesAlone_[body] & kTouchesMoving) != 0; }

  // After a fast step at `time` moved the positions by its end velocities (`result`, from
  // `start` with the rates `rates` over h): a body that slides on fixed ones under an
  // acceleration that has not changed since the step before is moved as that acceleration moves
  // it, up to where its slip stopped.
  void Follow(const SlidingBodies& bodies, double time, const Eigen::VectorXd& start,
              const Eigen::VectorXd& rates, Eigen::VectorXd& result, double h);
  // Whether the last fast step followed the body's slide on fixed bodies under the acceleration
  // of the step before: such a slide is the same at any step, and its step need not be cut short
  // for what it slides by.
  bool Followed(int body) const {
    return static_cast<size_t>(body) < followed_.size() && followed_[body] != 0;
  }
  // A step that changed nothing follows no slide.
  void ForgetFollowed() { followed_.clear(); }

 private:
  static constexpr char kSlidesOnFixed = 1, kTouchesMoving = 2;

  // The accelerations that started the last two steps, with their times, and per body whether it
  // slid on fixed bodies alone in each (empty where none did); per body for the step at hand, as
  // FindSlidesAlone found.
  Eigen::VectorXd rates_[2];
  double ratesAt_[2] = {NAN, NAN};
  std::vector<char> slidBefore_, slidLast_;
  std::vector<char> slidesAlone_;
  // Per body, whether the last fast step followed its slide (empty where it followed none).
  std::vector<char> followed_;
};

}  // namespace yb::dynamics
