// What the contacts keep between states: point flags after a refresh and in later searches, and
// slides carried over by key.

#include <gtest/gtest.h>

#include <vector>

#include "solver/dynamics/contacts/ContactFlags.h"

namespace yb::dynamics {
namespace {

constexpr char kT = ContactFlags::kTouching, kL = ContactFlags::kLeaving;

// Manifolds of one point each: manifold (pair, 0), its point (pair, 1); all touching.
struct Search {
  explicit Search(const std::vector<uint64_t>& pairs) {
    for (uint64_t pair : pairs) {
      ContactManifold& m = manifolds.emplace_back();
      m.key = {pair, 0};
      m.first = static_cast<int>(points.size());
      m.count = 1;
      m.touching = true;
      ContactPoint& p = points.emplace_back();
      p.key = {pair, 1};
      p.manifold = m.first;
    }
  }
  void Refresh(ContactFlags& flags, int64_t id, const std::vector<char>& marks,
               const std::vector<double>& slips) {
    flags.Refresh(
        id, points, manifolds, [&](size_t k) { return k < marks.size() ? marks[k] : char{0}; },
        [&](const ContactManifold& m) {
          return slips[static_cast<size_t>(&m - manifolds.data())];
        });
  }
  std::vector<int> Slides() const {
    std::vector<int> slides;
    for (const ContactManifold& m : manifolds)
      slides.push_back(m.slide);
    return slides;
  }
  LargeVector<ContactPoint> points;
  LargeVector<ContactManifold> manifolds;
};

TEST(ContactFlagsTest, PointFlagsFollowTheKeys) {
  ContactFlags flags;
  Search first({1, 2, 3});
  first.Refresh(flags, 1, {kT, 0, kL}, {0, 0, 0});
  EXPECT_EQ(flags.Touching(), (std::vector<ContactKey>{{1, 1}}));
  EXPECT_EQ(flags.PointFlags(1, first.points), (std::vector<char>{kT, 0, kL}));
  // A later search finds the keys at other places.
  EXPECT_EQ(flags.PointFlags(2, Search({0, 1, 3}).points), (std::vector<char>{0, kT, kL}));
  // Two points of one key: both read as the key does, whichever was marked.
  Search shared({4, 5});
  shared.points[1].key = shared.points[0].key;
  shared.Refresh(flags, 3, {kT, 0}, {0, 0});
  EXPECT_EQ(flags.PointFlags(3, shared.points), (std::vector<char>{kT, kT}));
}

TEST(ContactFlagsTest, SlidesAreKeptByKeyAndStopWhereAsked) {
  ContactFlags flags;
  Search search({1, 2, 3});
  const double fast = 10 * ContactFlags::kSlideSpeed;
  search.Refresh(flags, 1, {}, {fast, -fast, ContactFlags::kSlideSpeed / 2});
  EXPECT_EQ(search.Slides(), (std::vector<int>{1, -1, 0}));
  // A later search, out of key order and with a new manifold, takes them up.
  Search later({2, 1, 5, 1});
  flags.AssignSlides(later.manifolds);
  EXPECT_EQ(later.Slides(), (std::vector<int>{-1, 1, 0, 1}));
  // A slide stopped by the projection no longer slides after the next refresh.
  EXPECT_TRUE(flags.StopSlides(search.manifolds, [](const auto& m) { return m.key.first == 2; }));
  search.Refresh(flags, 1, {}, {fast, -fast, 0});
  EXPECT_EQ(search.Slides(), (std::vector<int>{1, 0, 0}));
}

}  // namespace
}  // namespace yb::dynamics
