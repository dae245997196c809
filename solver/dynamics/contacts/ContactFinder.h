#pragma once
// Finds the contacts where the bodies stand. Each collider's box is grown by half the margin and,
// in a fast run, by the way its body travels in a frame; the pairs of boxes that overlap come
// from the pairs kept from search to search, or, where every box lies in its swept box of the
// step, from the step limit's own; each near pair is met as two circles, as two polygons through
// the faces kept for them, or piece by piece. A search made where the bodies stand is taken up
// again instead of made anew.

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "solver/contact/BroadPhase.h"
#include "solver/dynamics/contacts/Colliders.h"
#include "solver/dynamics/contacts/ContactFlags.h"
#include "solver/dynamics/contacts/ContactSearch.h"
#include "solver/dynamics/contacts/KeptPolygonFaces.h"
#include "solver/dynamics/contacts/KeptSearches.h"
#include "solver/dynamics/contacts/Sleep.h"
#include "solver/dynamics/contacts/StepLimit.h"
#include "solver/dynamics/contacts/WorldPieces.h"
#include "solver/dynamics/kinematics/Kinematics.h"

namespace yb::dynamics {

// The other stages as a search reads them, and the lists it writes what it finds into. Made for
// each search, with the run's settings as they stand then.
class SearchedWorld {
 public:
  struct Settings {
    double margin = 0;           // how near two outlines come before their points are followed
    double frameStep = 0;        // the animation step
    double thinnest = HUGE_VAL;  // the thinnest collider's outline
    double rowlessGap = 0;       // beyond which a point that nothing holds is given no row
    // A fast run's search: it follows each moving body further out, by the way it travels in a
    // frame, and leaves no pair far.
    bool swept = false;
    // Per body, whether it is left out of the contacts; null where none is.
    const std::vector<char>* isLeftOut = nullptr;
  };
  // The totals the search adds its wall time to, where the stages are timed.
  struct Timers {
    double& findPairs;
    double& narrowPhase;
    bool on;
  };

  SearchedWorld(const Colliders& colliders, const Kinematics& kin, const Sleep& sleep,
                const StepLimit& stepLimit, KeptSearches& kept, ContactFlags& flags,
                const Settings& settings, const Timers& timers)
      : colliders(colliders),
        kin(kin),
        sleep(sleep),
        stepLimit(stepLimit),
        kept(kept),
        flags(flags),
        settings(settings),
        timers(timers) {}
  SearchedWorld(const SearchedWorld&) = delete;
  SearchedWorld& operator=(const SearchedWorld&) = delete;

  // Lists the pairs of bodies that the lists kept between steps hold keys of
  // (ContactFlags::KeptPairs), which an accurate search finds as records and never leaves far.
  // Asked once a search is made, not where one is taken up again.
  virtual void ListKeptPairs() = 0;

  // A fixed or sleeping body: a pair of two such is not met.
  bool Immobile(int body) const { return kin.bodies[body].dof < 0 || sleep.Asleep(body); }
  // How fast any point of the body's outline moves now.
  double OutlineSpeed(int body) const {
    return kin.OutlineSpeed(body, 0.0, colliders.Outline(body).reach);
  }

  const Colliders& colliders;
  const Kinematics& kin;
  const Sleep& sleep;
  // Its swept boxes of the step, and the pairs of them that a search inside them reads alone.
  const StepLimit& stepLimit;
  // Where the points, manifolds and far pairs of the search in use are written.
  KeptSearches& kept;
  // The kept pairs, and the slides assigned to the manifolds found.
  ContactFlags& flags;
  const Settings settings;
  const Timers timers;

 protected:
  ~SearchedWorld() = default;
};

class ContactFinder {
 public:
  // Room for every collider's pieces placed in the world, and the deepest faces kept for the
  // colliders that are each one polygon: made once, the outlines never change.
  void SetUp(const Colliders& colliders);

  // Every pair of pieces of colliding bodies closer than the margin, as manifolds and points of
  // the search in use (with the far pairs an accurate search leaves apart), and the slides of
  // its manifolds assigned: TakeUpHere, else Search.
  void Find(SearchedWorld& world) {
    if (!TakeUpHere(world.colliders, world.kin, world.kept, world.flags)) Search(world);
  }
  // Where nothing collides, the lists of the search in use emptied; where a search was made
  // where the bodies stand, that search taken up and its manifolds' slides assigned. False, and
  // nothing done, where a search is to be made. Asked before the world is viewed for a search:
  // a fast step asks for the contacts several times where the bodies stand, and making the view
  // would cost more than the answer.
  static bool TakeUpHere(const Colliders& colliders, const Kinematics& kin, KeptSearches& kept,
                         ContactFlags& flags) {
    if (colliders.Empty()) {
      kept.Points().clear();
      kept.Manifolds().clear();
      return true;
    }
    // What was found where the bodies stand is still what is there.
    if (!kept.TakeUpHere(colliders, kin.q)) return false;
    flags.AssignSlides(kept.Manifolds());
    return true;
  }
  // A new search where the bodies stand, once TakeUpHere answered false.
  void Search(SearchedWorld& world);

  // Afterwards every pair of the boxes given (one per collider) that overlap and may collide is
  // among the kept pairs, by place among the colliders, in ascending order.
  // They read the colliders and their bodies' motion alone: the step limit asks for them without
  // a whole world viewed for a search.
  void KeepPairsNear(const std::vector<contact::Box>& boxes, const Colliders& colliders,
                     const Kinematics& kin, double margin, double frameStep);
  // Weighs the kept pairs against the `listed` pairs of a step and its swept boxes: a crowd that
  // has slowed down finds its pairs anew (ContactSearch::DropStalePairs).
  void DropStalePairs(size_t listed, const std::vector<contact::Box>& sweptBoxes,
                      const Colliders& colliders, const Kinematics& kin, double margin,
                      double frameStep);
  // The kept pairs, by place among the colliders, in ascending order.
  const std::vector<std::pair<int, int>>& Pairs() const { return search_.Pairs(); }

  // The box around a body's outline where it is now (a long floor's box is no taller than it).
  static contact::Box OutlineBox(const Colliders& colliders, const Kinematics& kin, int body);

 private:
  // The box of a body whose outline is one circle, placed at `centre`.
  static contact::Box CircleBox(const Eigen::Vector2d& centre, double r, int body);
  // How a collider's body moves now, as the boxes its pairs are kept for read it.
  static KeptMotion KeptMotionOf(const Colliders& colliders, const Kinematics& kin,
                                 size_t collider);
  // Each collider's box grown for the search, with what its pairs read, and its outline's own
  // box kept with the search.
  void GrowBoxes(const SearchedWorld& world, FoundContacts& searched);
  // The manifolds and points of the pairs handed that are near, and their slides.
  void MeetNearPairs(SearchedWorld& world, const std::vector<std::pair<int, int>>& pairs);

  // The pairs of colliders the searches read, kept from search to search.
  ContactSearch search_;
  // Each collider's pieces placed in the world for the search in use.
  WorldPieces worldPieces_;
  // The deepest faces kept between searches for the pairs of colliders that are each one polygon.
  KeptPolygonFaces keptFaces_;
};

}  // namespace yb::dynamics
