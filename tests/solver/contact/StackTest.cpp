// Stacks at the settings a user gets: pyramids of boxes stand in both run modes, and a fast
// body far away does not make the stack's steps shorter.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "solver/dynamics/Simulation.h"
#include "tests/solver/dynamics/Scenes.h"

namespace yb::dynamics {
namespace {

constexpr double g = 9.81;

using scenes::Floor;
using scenes::Pyramid;

RunSettings Defaults(RunMode mode) {
  RunSettings settings;
  settings.SetRunMode(mode);
  return settings;
}

// A square box of even density, its static and kinetic friction alike.
Body SquareBox(double x, double y, double size, double mass, double friction) {
  Body box;
  box.x = x;
  box.y = y;
  box.mass = mass;
  box.moment = mass * size * size / 6;
  box.shape.kind = Shape::Kind::Rectangle;
  box.shape.w = box.shape.h = size;
  box.staticFriction = box.kineticFriction = friction;
  return box;
}

// Every box where it was put, to a nanometre in accurate mode and a micrometre in fast mode, in
// every frame: a pile that sinks or slides fails at the frame where it first moves, rather than
// after all the frames of a pile that never rests.
void ExpectStanding(int rows, RunMode mode, double seconds) {
  const Pyramid pyramid(rows);
  const RunSettings settings = Defaults(mode);
  Simulation sim(pyramid.model, settings);
  const double allowed = mode == RunMode::Accurate ? 1e-9 : 1e-6;
  const auto frames = std::lround(seconds / settings.animationStep);
  for (long frame = 1; frame <= frames; ++frame) {
    const double time = static_cast<double>(frame) * settings.animationStep;
    ASSERT_NO_THROW(sim.AdvanceTo(time)) << rows << " rows";
    for (int box : pyramid.boxes) {
      const BodyState s = sim.GetMechanics().Body(box);
      const Body& start = pyramid.model.bodies[box];
      ASSERT_NEAR(s.x, start.x, allowed) << rows << " rows, " << time << " s, box " << box;
      ASSERT_NEAR(s.y, start.y, allowed) << rows << " rows, " << time << " s, box " << box;
      ASSERT_NEAR(s.r, 0.0, allowed) << rows << " rows, " << time << " s, box " << box;
    }
  }
}

TEST(Stacks, PyramidOfTwelveRowsStandsTenSecondsAtTheDefaultSettings) {
  ExpectStanding(12, RunMode::Accurate, 10);
  ExpectStanding(12, RunMode::Fast, 10);
}

TEST(Stacks, PyramidOfTwentyRowsStandsTenSecondsAtTheDefaultSettings) {
  ExpectStanding(20, RunMode::Accurate, 10);
  ExpectStanding(20, RunMode::Fast, 10);
}

TEST(Stacks, PyramidOfTwentyFourRowsStandsTenSecondsInFastMode) {
  ExpectStanding(24, RunMode::Fast, 10);
}

// A pile tall enough that its normal forces carry the rounding of a large indeterminate solve:
// 1,275 boxes. Contacts a hundred times softer than they are, or a velocity projection left out,
// let it sink by a nanometre within half a second, where twenty rows still stand. The 100-row
// pile stands its ten seconds in the benchmark (bench/mechanics): in a checked build they cost
// minutes.
TEST(Stacks, PyramidOfFiftyRowsStandsTenSecondsInAccurateMode) {
  ExpectStanding(50, RunMode::Accurate, 10);
}

TEST(Stacks, PyramidOfAHundredRowsStandsTenSecondsInFastMode) {
  ExpectStanding(100, RunMode::Fast, 10);
}

// The friction rounds of a tall accurate pile come down to the rounding of its indeterminate
// normal forces, which is more than a small pile's; they end there instead of running out, and
// the next evaluation starts from the forces they found.
TEST(Stacks, TallAccuratePyramidsFrictionRoundsSettle) {
  constexpr int rows = 36;
  const Pyramid pyramid(rows);
  Simulation sim(pyramid.model, Defaults(RunMode::Accurate));
  ASSERT_NO_THROW(sim.AdvanceTo(0.1));
  EXPECT_EQ(sim.GetMechanics().UnsettledFrictionSolves(), 0);
  for (int box : pyramid.boxes) {
    const BodyState s = sim.GetMechanics().Body(box);
    const Body& start = pyramid.model.bodies[box];
    ASSERT_NEAR(s.x, start.x, 1e-9) << "box " << box;
    ASSERT_NEAR(s.y, start.y, 1e-9) << "box " << box;
  }
}

// The top box of a tall accurate pile leans on two boxes whose friction holds them apart at its
// bound, one of its two friction rows clamped and the other free at the same force. The bound
// moves by the friction rounds' rounding from one evaluation to the next; that leaves the clamped
// row where it is rather than swapping the two, at two or three pivots an evaluation, for
// eleven frames.
TEST(Stacks, TallAccuratePyramidsFrictionAtItsBoundIsNotSwappedAtEveryEvaluation) {
  const Pyramid pyramid(40);
  const RunSettings settings = Defaults(RunMode::Accurate);
  Simulation sim(pyramid.model, settings);
  ASSERT_NO_THROW(sim.AdvanceTo(settings.animationStep));
  const int64_t pivots = sim.GetMechanics().Pivots();
  const int64_t evaluations = sim.Statistics().evaluations;
  ASSERT_NO_THROW(sim.AdvanceTo(12 * settings.animationStep));
  // What pivots are left are points that come to carry a rounding's worth less than nothing,
  // far fewer than one an evaluation.
  const int64_t later = sim.Statistics().evaluations - evaluations;
  EXPECT_LT(3 * (sim.GetMechanics().Pivots() - pivots), later);
}

// A tall pile in fast mode is swept, never solved exactly once its forces are known: the
// velocities of its contacts settle to their tolerance every step, whatever the rounding, and
// the pile stands. While awake, its forces hold every box still: none sinks into the one below
// by what the forces of a stiff solve would let it.
TEST(Stacks, TallFastPyramidStandsWithoutExactSolvesAfterItsFirstFrames) {
  constexpr int rows = 40;
  const Pyramid pyramid(rows);
  Simulation sim(pyramid.model, Defaults(RunMode::Fast));
  ASSERT_NO_THROW(sim.AdvanceTo(0.1));
  for (int box : pyramid.boxes) {
    ASSERT_FALSE(sim.GetMechanics().Asleep(box));
    double ax = 0, ay = 0, ar = 0;
    sim.GetMechanics().BodyAcceleration(box, ax, ay, ar);
    ASSERT_LT(std::max({std::abs(ax), std::abs(ay), std::abs(ar)}), 1e-8) << "box " << box;
  }
  const int64_t early = sim.GetMechanics().ExactPileSolves();
  ASSERT_NO_THROW(sim.AdvanceTo(10));
  EXPECT_EQ(sim.GetMechanics().ExactPileSolves(), early);
  for (int box : pyramid.boxes) {
    const BodyState s = sim.GetMechanics().Body(box);
    const Body& start = pyramid.model.bodies[box];
    ASSERT_NEAR(s.x, start.x, 1e-6) << "box " << box;
    ASSERT_NEAR(s.y, start.y, 1e-6) << "box " << box;
  }
}

// A tall pile met for the first time starts its sweeps from forces that hold it without any
// compliance of rows repeating each other: its first frame's forces already hold every box
// still, and its velocities need no projection.
TEST(Stacks, TallFastPyramidIsHeldStillFromItsFirstFrame) {
  constexpr int rows = 40;
  const Pyramid pyramid(rows);
  const RunSettings settings = Defaults(RunMode::Fast);
  Simulation sim(pyramid.model, settings);
  ASSERT_NO_THROW(sim.AdvanceTo(settings.animationStep));
  EXPECT_EQ(sim.GetMechanics().ExactPileSolves(), 0);
  EXPECT_EQ(sim.GetMechanics().GradientProducts(), 0);
  for (int box : pyramid.boxes) {
    double ax = 0, ay = 0, ar = 0;
    sim.GetMechanics().BodyAcceleration(box, ax, ay, ar);
    ASSERT_LT(std::max({std::abs(ax), std::abs(ay), std::abs(ar)}), 1e-9 * g) << "box " << box;
    const BodyState s = sim.GetMechanics().Body(box);
    ASSERT_LT(std::max({std::abs(s.vx), std::abs(s.vy), std::abs(s.vr)}), 1e-11) << "box " << box;
  }
}

// The same pile settling onto the floor too slowly to bounce is stopped as one body by the
// projection of its velocities: the stop runs up all its rows within the frame.
TEST(Stacks, TallFastPyramidApproachingTheFloorSlowlyStopsWithinAFrame) {
  constexpr int rows = 40;
  Pyramid pyramid(rows);
  const RunSettings settings = Defaults(RunMode::Fast);
  const double approach = 0.1 * settings.overlapError / settings.animationStep;
  for (int box : pyramid.boxes)
    pyramid.model.bodies[box].vy = -approach;
  Simulation sim(pyramid.model, settings);
  ASSERT_NO_THROW(sim.AdvanceTo(settings.animationStep));
  EXPECT_EQ(sim.GetMechanics().ExactPileSolves(), 0);
  for (int box : pyramid.boxes) {
    const BodyState s = sim.GetMechanics().Body(box);
    ASSERT_NEAR(s.vy, 0.0, 1e-9) << "box " << box;
    ASSERT_NEAR(s.vx, 0.0, 1e-9) << "box " << box;
    ASSERT_NEAR(s.y, pyramid.model.bodies[box].y, approach * settings.animationStep)
        << "box " << box;
  }
}

// A five-row pyramid whose top box was pushed off sideways at 2.5 m/s, recorded in an accurate
// run just before two of its projections: the positions (x, y, rotation of each box, bottom row
// first), then the velocities. Three to a line, a box each:
// clang-format off
constexpr double kStruckAtImpact[] = {
    -1.0500000100249336, 0.24999999999997014, 1.557878834353979e-11,
    -0.52500001548125297, 0.2500000001633253, 6.6904669921423628e-10,
    -9.2412858139795426e-09, 0.25000000010464729, 4.1858911126298451e-10,
    0.52499999994303392, 0.24999999998914663, 4.3413413354161839e-11,
    1.0500000038938651, 0.2499999999709844, -2.0782273584345029e-13,
    -0.78750119829127285, 0.75000000089396945, 9.943800993334813e-10,
    -0.26250073699238052, 0.75000000125475585, 1.6244137322871718e-09,
    0.26249931494442419, 0.75000000073248629, -1.1179271889108666e-10,
    0.78750006025105701, 0.74999999997332278, -1.5412232171941304e-11,
    -0.5250002039914603, 1.2500000020019526, -2.6407197442460186e-09,
    -2.2113740453439548e-07, 1.2500000016575663, 2.7229629454571806e-10,
    0.5250031467439884, 1.2499999549252405, 1.8019308368921516e-07,
    -0.26249977396986146, 1.7500000022227686, 1.1449313240382978e-10,
    0.26256168192229595, 1.7500479638553306, -0.00019206316772953354,
    0.35056793913120798, 2.2500310703845399, -0.00019206544206294845,
    6.5275672133973276e-21, 2.261152860222437e-21, -8.8091426514465399e-21,
    1.5616060658382229e-20, 1.0232649404493476e-20, 3.961713369214055e-20,
    3.2426077825619695e-21, 8.3015856004145818e-21, -1.3859815724104522e-20,
    -8.9361094270117351e-06, -8.9361094276919347e-06, 3.5744437709215961e-05,
    2.1341660916273901e-08, -2.3859730515447697e-05, -8.536664366179125e-08,
    -2.9391570161667703e-06, -2.0168241924698083e-05, 1.1756628040122951e-05,
    -1.8963952521357024e-06, 9.4814290593752068e-08, 7.5855809924849089e-06,
    8.0842813152862928e-06, -8.0842813055113886e-06, -3.2337125218430519e-05,
    1.3135321068669014e-06, -2.2587814652185987e-05, -5.0833951401115357e-06,
    -7.5354250263630373e-06, -1.7162887961048463e-05, 5.2953352232534987e-06,
    6.3012815696243341e-06, -9.9044340889114451e-06, -4.0376288232943678e-05,
    0.00014701680859408796, 0.00012190819820296339, -0.00057772984042335962,
    -1.9370586228120586e-06, -8.7059674933643342e-06, 8.1009779698796141e-06,
    0.0072828775565236814, 0.0071181735422219169, -0.027961568181214001,
    1.4544426268740056, 0.0043843662222167196, -0.027972299252667376,
};
constexpr double kStruckAtProjection[] = {
    -1.0499987782417484, 0.24999999999960246, -7.0363119366651025e-11,
    -0.52500022017696568, 0.24999999999921993, -3.1204615721815346e-12,
    2.947453940743537e-07, 0.25000000005558859, 2.2235430262573556e-10,
    0.52500135058036934, 0.25000000020034774, 8.0139089643092011e-10,
    1.0499996579674022, 0.25000000062108402, 8.0141893315139063e-10,
    -0.78750100809432344, 0.74999999134023487, 1.6684286035818142e-09,
    -0.26250081496230898, 0.75000000002599498, 1.0725596416765864e-10,
    0.26250008118600859, 0.75000000021525548, 6.2755029683512401e-10,
    0.78750233164520056, 0.75000000040311721, 8.3179816338783425e-10,
    -0.52499964629004814, 1.2499999917311082, -2.0984805622005204e-09,
    -5.9374453884421012e-07, 1.2499999966024757, -1.3699441202640929e-08,
    0.52500498019216779, 1.2500000077748452, -2.9528493562425086e-08,
    -0.26250287791949933, 1.7499999919518836, -3.1724490372582131e-09,
    0.31913636653332583, 1.7967144123070904, -0.21047680698527238,
    0.50965760876785116, 2.2672945323277873, -0.2104765618135965,
    -4.3729708856212335e-20, 7.8306164119162772e-20, 2.5289148412823499e-19,
    -1.925274650896135e-14, -1.1687447708174097e-13, -7.6433171985186441e-15,
    -1.2188226379897695e-14, -1.0941424130481882e-13, 3.64876714264446e-14,
    2.7027470717545239e-14, 9.7926373704801334e-14, -6.4460319792525129e-14,
    1.2398018263785185e-13, -1.1533370620684324e-13, -1.8428804326969594e-13,
    1.596425463544578e-06, -0.00042407327587426486, -6.3857018422755816e-06,
    -1.2015386332259589e-13, -1.7453536656488158e-13, 2.4193912914554411e-13,
    1.0962787948051422e-14, -1.1873589148581619e-14, -1.8622189961056821e-16,
    7.3116006283432831e-13, -6.2908143589476469e-14, -1.6211648296327269e-12,
    -1.7193771776732007e-07, -0.00042550144356338774, 1.3459154559917607e-05,
    0.00016081448627251353, -0.00016081449049724889, -0.00064325795211374022,
    -0.00054469144015882056, -0.00054469140480492995, 0.0021787656822982162,
    2.189418155776199e-06, -0.00041577112641785893, -1.4062762097469091e-05,
    0.16253819344268661, 0.11017630098647775, -0.57607236500557679,
    0.43358057116632542, 0.00037890159647806042, -0.57575141674276986,
};
// Pushed at 2.2 m/s, the top box has come down on the pile's side.
constexpr double kStruckWhereAStepOvershot[] = {
    -1.0499992544245025, 0.24999999999942035, -2.3185396753922801e-12,
    -0.52499907979013771, 0.25000000000037526, 1.8771258131554381e-11,
    3.0209179549585449e-07, 0.25000000000004763, -1.5169289987878642e-11,
    0.52499858431308444, 0.25000000000026551, -7.8383444600833119e-12,
    1.0500013786465028, 0.25000000000244754, -1.0659884808620277e-11,
    -0.78748986518143549, 0.74999999999734723, 1.0490492539625406e-11,
    -0.26248757933516115, 0.75000000000243883, -8.6711164765664879e-13,
    0.26248130182515367, 0.75000000000280009, 1.3524933776564266e-11,
    0.78751279203781521, 0.75000000000471734, -7.7957366296512044e-12,
    -0.52499767219562932, 1.2500000080181606, -3.206284423222799e-08,
    -1.3678942796195993e-06, 1.2500000037011467, 1.4240056273793331e-07,
    0.52498233439416453, 1.2499999999805993, -1.0947610684721019e-10,
    -0.26250391652076355, 1.7499999668350368, 1.7947843293576459e-07,
    0.27715711793961417, 1.7634277227623667, -0.055265784760172722,
    0.37494629575214139, 2.2587823903474127, -0.055265909747350336,
    -2.0733189959589292e-12, 2.0682540720453445e-12, 8.293834200894694e-12,
    2.3934932964539321e-15, -6.4520832787610789e-15, -8.6507810294762622e-15,
    -8.2755000372721435e-16, -1.2978539945624886e-14, -1.4635526331275736e-15,
    -3.0618635271539577e-15, -4.5409433122397235e-14, 7.0601041634077645e-15,
    -1.5235548369934097e-15, -4.4322564798148063e-14, 3.7211866376814595e-15,
    -6.2199068546717441e-12, 4.2424295911875812e-12, 8.293633656041674e-12,
    1.8651250894940249e-14, -1.6119238090937298e-14, -5.3417446449402692e-14,
    -3.5670728805198362e-14, 5.8710880118365135e-14, 1.0825459412622535e-13,
    -1.9467853896355263e-14, -3.907280977612545e-14, 6.3309933195058698e-14,
    5.2008892657402282e-05, 5.2008889671387668e-05, -0.00020803556544792898,
    0.00035186055906712068, 3.1212904390779733e-05, -0.0014074421718465865,
    1.4610559691167297e-05, -1.4610559717196229e-05, -5.8442239066458633e-05,
    8.3164547704979533e-05, 0.00041359303539317973, 0.00018740654970418735,
    -0.1331819241380765, -0.12076747883206816, 0.51208233958855931,
    -0.38688403035555413, -0.070716722353935765, 0.51223541079126245,
};
constexpr double kStruckWhereHoldsCannotAllClose[] = {
    -1.0499997976191127, 0.25, 1.8844358606681017e-17,
    -0.52500209892079774, 0.25, -3.0358193114715923e-17,
    -1.9020900683053305e-06, 0.25, 2.8719419021023611e-17,
    0.5250000762615864, 0.25, 1.7614435446545649e-17,
    1.0500012641906766, 0.24999999603326878, -2.9543554201662333e-12,
    -0.78749538926812801, 0.75, -7.8623619532145158e-17,
    -0.2624923405940075, 0.74999999999878342, 5.089623668685433e-13,
    0.26249095216256396, 0.74999999999910427, 5.0905278282170125e-13,
    0.78751685484014733, 0.74999999647206683, 1.6623733844206619e-09,
    -0.52501243358608718, 1.2499999996548212, -1.3807157172828779e-09,
    3.0797468398567405e-06, 1.2499999966707089, 1.4014273057843803e-09,
    0.52502093561919916, 1.2499999682536846, 1.1279042645374208e-07,
    -0.26253218000007905, 1.7500000031459042, 1.2283480776267625e-08,
    0.27349283905068539, 1.7599862661313848, -0.040788225756335762,
    0.36707315295786697, 2.2565833852741441, -0.040788241955225499,
    -2.877903298819119e-14, -8.9266005821202386e-14, 2.3350187328326042e-14,
    -2.8070944732265576e-14, -6.9858686418032945e-14, 6.4320418379768758e-14,
    -1.2934063860302947e-14, -6.6829525651439715e-14, 2.593330622552399e-14,
    -1.0109682800630547e-14, -4.864415311875014e-14, 4.1508149115099593e-14,
    -3.3300467646037291e-15, -0.00027900160972403219, 1.3320187154787425e-14,
    -1.4761275569770327e-13, -1.3178485161469722e-13, 2.6845264141693965e-13,
    -3.7532682482686193e-14, -8.8232957042878955e-14, 2.2993930245005263e-14,
    -2.8635247427540746e-14, -8.3220432107906083e-14, 3.4732754654680351e-14,
    4.0373502202526627e-12, -0.000278202620083669, -1.6176031806878148e-11,
    6.8652919060697209e-05, -6.8652919722921932e-05, -0.00027461167759152479,
    6.9451078111789766e-06, -0.00027232953149619631, -2.7780431263189932e-05,
    0.00036922179343534714, -0.00022694497550633598, -0.0014768872001511492,
    0.00022456979275555316, -0.00035650387506695898, -0.0011376949394158199,
    -0.15639887278505249, -0.14637656736934551, 0.61011269325330098,
    -0.45960564879572952, -0.089424004848568828, 0.61099814780550321,
};
constexpr double kStruckWhereStepsCrawl[] = {
    -1.0499967362741363, 0.25000000000047906, 1.916429542578554e-12,
    -0.52499627924024705, 0.25000000000058842, -1.4557605408831297e-12,
    1.8397483571374477e-06, 0.25000000000028449, -1.1378448155454634e-12,
    0.52499933293711731, 0.24999999999998437, 6.2432616423534309e-14,
    1.0500003879976068, 0.25000000000011763, 4.706326130188995e-13,
    -0.78750069489722874, 0.75000000000095535, -2.3689204471966276e-13,
    -0.26249396272278547, 0.7500000000005832, -1.1379738891000568e-12,
    0.26250353171122837, 0.7500000000001269, -5.734020948196905e-13,
    0.78751629373783261, 0.75000000000004852, 2.5335832073509249e-13,
    -0.52499192818316365, 1.250000000000882, -1.1378543510815267e-12,
    1.4929321084008503e-05, 1.2499995293507089, -1.8825994655941634e-06,
    0.52507087743956393, 1.250000044134528, 1.7653809117546714e-07,
    -0.26249580790989407, 1.7499978811531245, 7.7657996811219499e-07,
    0.26016703953986181, 1.7530759032275798, 0.012382574942655211,
    0.32832667566799784, 2.2539578500304254, 0.012387017814058978,
    -2.3822419235619824e-14, -9.3354047622823467e-14, 1.6656269190823659e-14,
    -4.5415302878471829e-14, -1.744368494753909e-13, 6.6381513167927878e-14,
    -5.8461344400752783e-14, -1.9366004021161324e-13, 1.5473606715939879e-13,
    -5.0348921883706567e-14, -1.3746148620956816e-13, 1.601071264797912e-13,
    -3.883654452901726e-14, -1.4321991605212587e-13, 1.3841020694842047e-13,
    -1.757373646916084e-14, -2.109609789152438e-13, -1.9892357595574539e-13,
    -1.0426804714480037e-13, -2.998918077756757e-13, -4.035358642362635e-14,
    -1.783601664691356e-13, -2.2214150629975386e-13, 2.3548627704975836e-13,
    -7.7054449192172813e-14, -1.7729992175588162e-13, -1.9411253550576594e-14,
    1.8832105734770489e-14, -2.9124623498465735e-13, -1.2518243242388174e-13,
    3.6500944849475229e-11, 3.6457573961350766e-11, -1.4685868485337503e-10,
    0.00026294513576396842, -0.00026545703884048798, -0.0010618283415545335,
    -0.00026733939705437198, -3.1895853858079286e-05, 0.0010693619331909182,
    -0.13705915418497655, 0.13409459147046621, 0.54314537438655996,
    -0.4095946556048653, 0.17089328359331424, 0.54377837006174867,
};
// clang-format on

Eigen::VectorXd StruckPyramidState(const double (&recorded)[90]) {
  return Eigen::Map<const Eigen::VectorXd>(recorded, 90);
}

// What a fresh pile's projection from a recorded state leaves, against a tolerance of 1e-13.
double ResidualProjectedFrom(double time, const double (&recorded)[90]) {
  const Pyramid pyramid(5);
  Mechanics mechanics(pyramid.model);
  Eigen::VectorXd state = StruckPyramidState(recorded);
  return mechanics.Project(time, state, 1e-13);
}

double KineticEnergy(const Model& model, const Eigen::VectorXd& state) {
  const int dof = static_cast<int>(state.size()) / 2;
  double energy = 0;
  for (int i = 0; i < dof; ++i) {
    const Body& box = model.bodies[1 + i / 3];
    energy += 0.5 * (i % 3 == 2 ? box.moment : box.mass) * state[dof + i] * state[dof + i];
  }
  return energy;
}

// The falling box strikes the boxes below on their corners, where friction that pushes them into
// each other raises the normal impulse bounding it: the impact's friction passes never agree.
// Their impulses still give the boxes no energy (the last of twenty passes once took 1.06 J to
// 7,700 J in a step of 2.4 us).
TEST(Stacks, ImpactsOfAStruckPyramidGiveItNoEnergy) {
  const Pyramid pyramid(5);
  Mechanics mechanics(pyramid.model);
  Eigen::VectorXd state = StruckPyramidState(kStruckAtImpact);
  const double before = KineticEnergy(pyramid.model, state);
  ASSERT_LE(mechanics.Project(0.17719327325115461, state, 1e-13), 1e-13);
  EXPECT_LE(KineticEnergy(pyramid.model, state), before);
}

// Later the projection holds a corner at its surface that its neighbours keep open by 5.6e-11 m,
// and its steps run out short of closing it: one-sided, the contact is met open, and the bodies
// are on their constraints (the run once stopped there, off the constraints).
TEST(Stacks, StruckPyramidsProjectionMeetsAContactHeldOpenByAHair) {
  EXPECT_LE(ResidualProjectedFrom(0.4043375838347284, kStruckAtProjection), 1e-13);
}

// A projection whose first Newton step overshoots drives contacts in that the halvings back then
// keep held, and whose later steps pull against holds that no positions close together (halved
// to nothing, or gaining a few per cent a step): once they run out, it starts again where it
// began, each step it undoes giving back what it held, and lets go of the holds that stand open
// where the steps make no headway. (The run once stopped at each of these states, off the
// constraints by 5.2e-11, 7.1e-11 and 7.0e-11 m.)
TEST(Stacks, StruckPyramidsProjectionTriesAgainWhereItsHoldsCannotAllClose) {
  EXPECT_LE(ResidualProjectedFrom(0.52538465560087211, kStruckWhereAStepOvershot), 1e-13);
  EXPECT_LE(ResidualProjectedFrom(0.54641398940288544, kStruckWhereHoldsCannotAllClose), 1e-13);
  EXPECT_LE(ResidualProjectedFrom(0.62039490358977334, kStruckWhereStepsCrawl), 1e-13);
}

// Struck at 2 m/s, the top box slides to a stop on the right-hand box below it, and its friction
// tips that box over onto its far corner: the pile rocks as it settles, its contacts closing
// again and again at millimetres a second, too slowly to bounce. Each such closing is left to the
// impact at the end of its step; searched out one by one, its first third of a second took over
// 500 searches, and the rocking that follows a minute of processor time.
TEST(Stacks, AStruckPyramidRocksWithoutASearchForEachSlowClosing) {
  Pyramid pyramid(5);
  pyramid.model.bodies[pyramid.boxes.back()].vx = 2.0;
  Simulation sim(pyramid.model, Defaults(RunMode::Accurate));
  ASSERT_NO_THROW(sim.AdvanceTo(0.3));
  EXPECT_LT(sim.Statistics().located, 100);
  const BodyState top = sim.GetMechanics().Body(pyramid.boxes.back());
  EXPECT_GT(top.x, 0.3);
  EXPECT_LT(top.x, 0.35);
}

// The forces the contacts report carry the pyramid: the floor holds up its whole weight with no
// net push sideways, and the top box rests on the two below it with its own weight. Twenty-four
// rows have enough contacts that a fast run sweeps them rather than solving them exactly; in
// accurate mode the bounded solve of twenty rows' contacts changes the sides of several rows at
// once, and its forces carry the weight but for what the pile's compliance lets it settle.
void ExpectForcesCarryTheWeight(int rows, RunMode mode, double relative) {
  const Pyramid pyramid(rows);
  Simulation sim(pyramid.model, Defaults(mode));
  ASSERT_NO_THROW(sim.AdvanceTo(0.2));
  const Mechanics& mechanics = sim.GetMechanics();
  auto total = [&](int body) {
    Eigen::Vector2d sum(0, 0);
    Mechanics::ContactReport report;
    for (int pair = 1; pair <= mechanics.ContactPairCount(body); ++pair) {
      EXPECT_TRUE(mechanics.ContactPair(body, pair, report));
      sum += report.force + report.friction;
    }
    return sum;
  };
  const double weight = g * static_cast<double>(pyramid.boxes.size());
  const Eigen::Vector2d onFloor = total(pyramid.floorBody);
  EXPECT_NEAR(onFloor.y(), -weight, relative * weight);
  EXPECT_NEAR(onFloor.x(), 0.0, relative * weight);
  const int top = pyramid.boxes.back();
  EXPECT_EQ(mechanics.ContactPairCount(top), 2);
  const Eigen::Vector2d onTop = total(top);
  EXPECT_NEAR(onTop.y(), g, relative * g);
  EXPECT_NEAR(onTop.x(), 0.0, relative * g);
}

TEST(Stacks, PyramidsContactForcesCarryItsWeight) {
  ExpectForcesCarryTheWeight(24, RunMode::Fast, 1e-6);
  ExpectForcesCarryTheWeight(20, RunMode::Accurate, 1e-7);
}

// A 1 cm ball at 200 m/s, 50 m from a small pyramid and flying away from it: the pyramid's
// steps stay as they were, in evaluations of the equations of motion.
TEST(Stacks, FastBallFarAwayLeavesTheStacksStepsAlone) {
  for (const RunMode mode : {RunMode::Accurate, RunMode::Fast}) {
    auto evaluations = [&](bool ball) {
      Pyramid pyramid(4);
      if (ball) {
        Body b;
        b.x = -50;
        b.y = 30;
        b.vx = -200;
        b.mass = 0.01;
        b.moment = 0.5 * 0.01 * 0.005 * 0.005;
        b.shape.kind = Shape::Kind::Circle;
        b.shape.w = 0.01;
        pyramid.model.AddBody(b);
      }
      Simulation sim(pyramid.model, Defaults(mode));
      sim.AdvanceTo(1.0);
      return sim.Statistics().evaluations;
    };
    const auto alone = evaluations(false), withBall = evaluations(true);
    EXPECT_LT(withBall, 2 * alone) << (mode == RunMode::Fast ? "fast" : "accurate");
  }
}

// A column of ten boxes resting in a fast run: each step's velocities already meet its contact
// rows, and each evaluation solves them against the factorisation of the one before. After its
// first frame no step factorises the column again, and it stands where it was put.
TEST(Stacks, RestingFastColumnIsNotFactorisedAgainAfterItsFirstFrame) {
  Model model;
  model.AddBody(Floor(0.6, 0.6));
  std::vector<int> boxes;
  for (int k = 0; k < 10; ++k)
    boxes.push_back(model.AddBody(SquareBox(0, 0.25 + 0.5 * k, 0.5, 1, 0.6)));
  model.AddField(MakeLineGravity(boxes, g));
  model.collisionGroups.push_back(CollisionGroup{1, false, kNone, {}});
  RunSettings settings = Defaults(RunMode::Fast);
  settings.animationStep = 1.0 / 60;
  Simulation sim(model, settings);
  sim.AdvanceTo(1.0 / 60);
  const int64_t first = sim.GetMechanics().Factorisations();
  for (int frame = 2; frame <= 15; ++frame)
    sim.AdvanceTo(frame / 60.0);
  EXPECT_EQ(sim.GetMechanics().Factorisations(), first);
  for (int k = 0; k < 10; ++k) {
    const BodyState s = sim.GetMechanics().Body(boxes[k]);
    EXPECT_NEAR(s.y, 0.25 + 0.5 * k, 1e-9) << k;
    EXPECT_NEAR(s.x, 0, 1e-9) << k;
    EXPECT_NEAR(s.vy, 0, 1e-9) << k;
  }
}

// The same ball flying at a thin wall near it still cannot pass through: the pair that can
// meet keeps its short steps.
TEST(Stacks, FastBallStillStopsAtAThinWallBesideTheStack) {
  Pyramid pyramid(3);
  Body wall;
  wall.anchored = 1;
  wall.x = 10;
  wall.y = 1;
  wall.shape.kind = Shape::Kind::Rectangle;
  wall.shape.w = 0.01;
  wall.shape.h = 2;
  wall.elasticity = 1;
  pyramid.model.AddBody(wall);
  Body ball;
  ball.x = 9;
  ball.y = 1;
  ball.vx = 200;
  ball.mass = 0.01;
  ball.moment = 0.5 * 0.01 * 0.005 * 0.005;
  ball.elasticity = 1;
  ball.shape.kind = Shape::Kind::Circle;
  ball.shape.w = 0.01;
  const int b = pyramid.model.AddBody(ball);
  for (const RunMode mode : {RunMode::Accurate, RunMode::Fast}) {
    Simulation sim(pyramid.model, Defaults(mode));
    sim.AdvanceTo(0.02);
    const BodyState s = sim.GetMechanics().Body(b);
    EXPECT_NEAR(s.vx, -200, 1e-6 * 200) << (mode == RunMode::Fast ? "fast" : "accurate");
    EXPECT_LT(s.x, 10 - 0.005 - 0.005);
  }
}

// Stacks of different weights side by side, a ball, and a box sliding past them, in accurate
// mode: bodies that do not touch each other are solved apart, and each still gets its own
// forces. Every body stays where it was put, each contact carries exactly the weight above it,
// and the sliding box slows at uk g (its friction turning from static to kinetic asks the
// resting stacks for another round, which must leave them as they were).
TEST(Stacks, SeparateStacksEachCarryTheirOwnWeight) {
  constexpr double size = 0.5, muS = 0.6, muK = 0.4, v0 = 3;
  Model model;
  const int ground = model.AddBody(Floor(muS, muK));
  auto box = [&](double x, double y, double mass, double vx = 0) {
    Body b = SquareBox(x, y, size, mass, muS);
    b.vx = vx;
    b.kineticFriction = muK;
    return model.AddBody(b);
  };
  // Columns of one, two and three boxes, heavier from left to right, so that forces that went
  // to another column's rows would show.
  std::vector<std::vector<int>> columns;
  std::vector<std::vector<double>> masses = {{1}, {2, 3}, {4, 5, 6}};
  for (size_t c = 0; c < masses.size(); ++c) {
    columns.emplace_back();
    for (size_t k = 0; k < masses[c].size(); ++k)
      columns.back().push_back(box(2.0 * c, size / 2 + size * k, masses[c][k]));
  }
  Body ball;
  ball.x = 6;
  ball.y = 0.1;
  ball.mass = 0.7;
  ball.moment = 0.5 * 0.7 * 0.1 * 0.1;
  ball.shape.kind = Shape::Kind::Circle;
  ball.shape.w = ball.shape.h = 0.2;
  ball.staticFriction = muS;
  ball.kineticFriction = muK;
  const int resting = model.AddBody(ball);
  const int slider = box(-5, size / 2, 1.5, -v0);
  std::vector<int> moving = {resting, slider};
  for (const auto& column : columns)
    moving.insert(moving.end(), column.begin(), column.end());
  model.AddField(MakeLineGravity(moving, g));
  CollisionGroup all;
  all.mode = 1;
  all.includes = false;
  model.collisionGroups.push_back(all);
  Simulation sim(model, Defaults(RunMode::Accurate));
  constexpr double t = 0.5;  // the slider still slides
  ASSERT_NO_THROW(sim.AdvanceTo(t));
  const Mechanics& mech = sim.GetMechanics();
  const double allowed = 1e-9;
  for (int b : moving) {
    if (b == slider) continue;
    EXPECT_NEAR(mech.Body(b).x, model.bodies[b].x, allowed) << "body " << b;
    EXPECT_NEAR(mech.Body(b).y, model.bodies[b].y, allowed) << "body " << b;
  }
  // The upward force on each body from what is below it: the weight of it and all above.
  auto fromBelow = [&](int body, int below) {
    Mechanics::ContactReport report;
    for (int pair = 1; pair <= mech.ContactPairCount(body); ++pair)
      if (mech.ContactPair(body, pair, report) && report.other == below)
        return report.force.y();
    ADD_FAILURE() << "body " << body << " does not touch " << below;
    return 0.0;
  };
  for (size_t c = 0; c < columns.size(); ++c) {
    double above = 0;
    for (size_t k = masses[c].size(); k-- > 0;) {
      above += masses[c][k];
      const int below = k == 0 ? ground : columns[c][k - 1];
      EXPECT_NEAR(fromBelow(columns[c][k], below), above * g, 1e-9 * above * g)
          << "column " << c << ", box " << k;
    }
  }
  EXPECT_NEAR(fromBelow(resting, ground), 0.7 * g, 1e-9 * 0.7 * g);
  EXPECT_NEAR(fromBelow(slider, ground), 1.5 * g, 1e-9 * 1.5 * g);
  EXPECT_NEAR(mech.Body(slider).vx, -v0 + muK * g * t, 1e-9 * v0);
  EXPECT_NEAR(mech.Body(slider).x, -5 - v0 * t + 0.5 * muK * g * t * t, 1e-9);
}

// A box slipping slowly on another that rests on the floor is stopped by its friction within a
// fraction of a fast step. The step stops the slip, and neither box is tipped onto a corner by
// the friction that stopped it or by what the step took back of it: both rest flat at once.
TEST(Stacks, SlowSlipOnABoxStopsWithinAFastStepWithoutTippingEither) {
  for (const double slip : {2e-3, 2e-2}) {
    Model model;
    model.AddBody(Floor(0.6, 0.6));
    std::vector<int> boxes;
    for (int k = 0; k < 2; ++k) {
      Body box = SquareBox(0, 0.25 + 0.5 * k, 0.5, 1, 0.6);
      box.vx = k == 1 ? slip : 0.0;
      boxes.push_back(model.AddBody(box));
    }
    model.AddField(MakeLineGravity(boxes, g));
    model.collisionGroups.push_back(CollisionGroup{1, false, kNone, {}});
    const RunSettings settings = Defaults(RunMode::Fast);
    Simulation sim(model, settings);
    for (int frame = 1; frame <= 30; ++frame) {
      ASSERT_NO_THROW(sim.AdvanceTo(frame * settings.animationStep));
      const BodyState low = sim.GetMechanics().Body(boxes[0]);
      const BodyState high = sim.GetMechanics().Body(boxes[1]);
      for (const BodyState& s : {low, high}) {
        ASSERT_LT(std::abs(s.vx - low.vx) + std::abs(s.vy) + 0.25 * std::abs(s.vr), 1e-6)
            << "slip " << slip << ", frame " << frame;
        ASSERT_LT(std::abs(s.r), 1e-6) << "slip " << slip << ", frame " << frame;
      }
      EXPECT_NEAR(high.y, 0.75, 1e-6) << "slip " << slip << ", frame " << frame;
    }
  }
}

// A small body dropped off-centre onto a column lands on the edge of the top box, and their
// nearly parallel faces rock against each other while the column takes the blow. The run goes
// on: the positions are brought back onto the contacts after every step, the column stands, and
// the small body comes to rest on it within two seconds, in a fast run as in an accurate one:
// over the last second nothing moves, and every face rests on the one below it.
void ExpectSmallBodyLandsOnColumn(int boxes, RunMode mode, double dropY, bool ball) {
  // How far a body at rest may stand from its place on the one below.
  const double rested = mode == RunMode::Fast ? 1e-6 : 1e-5;
  const char* name = mode == RunMode::Fast ? "fast" : "accurate";
  constexpr double friction = 0.6, elasticity = 0.5;
  Model model;
  Body floor = Floor(friction, friction);
  floor.shape.w = 20;
  floor.elasticity = elasticity;
  model.AddBody(floor);
  std::vector<int> moving;
  auto body = [&](double x, double y, double size, Shape::Kind kind) {
    Body b;
    b.x = x;
    b.y = y;
    b.mass = 1;
    b.moment = kind == Shape::Kind::Circle ? size * size / 8 : size * size / 6;
    b.shape.kind = kind;
    b.shape.w = b.shape.h = size;
    b.staticFriction = b.kineticFriction = friction;
    b.elasticity = elasticity;
    moving.push_back(model.AddBody(b));
  };
  for (int k = 0; k < boxes; ++k)
    body(0, 0.25 + 0.5 * k, 0.5, Shape::Kind::Rectangle);
  body(0.1, dropY, 0.2, ball ? Shape::Kind::Circle : Shape::Kind::Rectangle);
  const int top = moving.back();
  model.AddField(MakeLineGravity(moving, g));
  model.collisionGroups.push_back(CollisionGroup{1, false, kNone, {}});
  const RunSettings settings = Defaults(mode);
  Simulation sim(model, settings);
  const auto frames = std::lround(3.0 / settings.animationStep);
  for (long frame = 1; frame <= frames; ++frame) {
    const double time = static_cast<double>(frame) * settings.animationStep;
    try {
      sim.AdvanceTo(time);
    } catch (const DynamicsError& e) {
      FAIL() << boxes << " boxes, " << name << ", from " << dropY << ", " << time
             << " s: " << e.message;
    }
    for (int k = 0; k < boxes; ++k) {
      const BodyState s = sim.GetMechanics().Body(moving[k]);
      ASSERT_LT(std::abs(s.x), 0.05) << boxes << " boxes, " << name << ", " << time << " s";
      ASSERT_NEAR(s.y, 0.25 + 0.5 * k, 1e-2) << boxes << " boxes, " << name << ", " << time;
      ASSERT_LT(std::abs(s.r), 0.05) << boxes << " boxes, " << name << ", " << time << " s";
    }
    if (time < 2) continue;
    for (int k = 0; k < boxes + (ball ? 0 : 1); ++k) {
      const BodyState s = sim.GetMechanics().Body(moving[k]);
      ASSERT_LT(std::hypot(s.vx, s.vy) + 0.25 * std::abs(s.vr), 1e-2)
          << boxes << " boxes, " << name << ", from " << dropY << ", body " << k << ", " << time;
    }
  }
  for (int k = 0; k < boxes; ++k) {
    const BodyState s = sim.GetMechanics().Body(moving[k]);
    EXPECT_NEAR(s.y, 0.25 + 0.5 * k, rested) << boxes << " boxes, " << name << ", box " << k;
    EXPECT_NEAR(s.r, 0, rested) << boxes << " boxes, " << name << ", box " << k;
  }
  const BodyState s = sim.GetMechanics().Body(top);
  EXPECT_NEAR(s.y, 0.5 * boxes + 0.1, rested) << boxes << " boxes, " << name << ", from " << dropY;
  EXPECT_LT(std::abs(s.x), 0.25) << boxes << " boxes, " << name << ", from " << dropY;
  EXPECT_LT(std::hypot(s.vx, s.vy), 1e-2) << boxes << " boxes, " << name << ", from " << dropY;
  if (!ball) {
    EXPECT_NEAR(s.r, 0, rested) << boxes << " boxes, " << name << ", from " << dropY;
  }
}

TEST(Stacks, SmallBoxDroppedOffCentreOntoAColumn) {
  for (const RunMode mode : {RunMode::Fast, RunMode::Accurate})
    for (int boxes : {2, 3})
      for (double height : {0.6, 1.0})
        ExpectSmallBodyLandsOnColumn(boxes, mode, 0.5 * boxes + height, false);
}

TEST(Stacks, SmallBallDroppedOffCentreOntoAColumn) {
  for (const RunMode mode : {RunMode::Fast, RunMode::Accurate})
    for (int boxes : {2, 3})
      ExpectSmallBodyLandsOnColumn(boxes, mode, 0.5 * boxes + 0.6, true);
}

// Two frictionless 2 cm boxes, as a user draws them: one resting on the floor (or landing on it
// just before), the other landing on it off centre, its weight still over the lower box. The
// landing stops the top box without rocking the lower one, so neither slides off the other nor
// turns, and the run does not stall at the landing.
TEST(Stacks, FrictionlessBoxLandingOffCentreOnARestingBoxStops) {
  constexpr double size = 0.02, mass = 4e-4, drop = 0.0015;
  for (const double offset : {0.004, 0.005, 0.007, 0.0095})
    for (const double lowerDrop : {0.0, drop}) {
      Model model;
      model.AddBody(Floor(0, 0));
      std::vector<int> boxes;
      for (int k = 0; k < 2; ++k) {
        const double y = lowerDrop + size / 2 + k * (size + drop);
        boxes.push_back(model.AddBody(SquareBox(k * offset, y, size, mass, 0)));
      }
      model.AddField(MakeLineGravity(boxes, g));
      model.collisionGroups.push_back(CollisionGroup{1, false, kNone, {}});
      RunSettings settings = Defaults(RunMode::Accurate);
      settings.animationStep = 1.0 / 30;
      Simulation sim(model, settings);
      ASSERT_NO_THROW(sim.AdvanceTo(1.0)) << "offset " << offset << ", lower drop " << lowerDrop;
      for (int k = 0; k < 2; ++k) {
        const BodyState s = sim.GetMechanics().Body(boxes[k]);
        EXPECT_NEAR(s.x, k * offset, 1e-9) << "offset " << offset << ", box " << k;
        EXPECT_NEAR(s.y, size / 2 + k * size, 1e-6) << "offset " << offset << ", box " << k;
        EXPECT_NEAR(s.r, 0, 1e-9) << "offset " << offset << ", box " << k;
        EXPECT_LT(std::hypot(s.vx, s.vy) + size * std::abs(s.vr), 1e-9)
            << "offset " << offset << ", lower drop " << lowerDrop << ", box " << k;
      }
    }
}

// A box dropped off centre onto the top of a pyramid, with and without friction: the landing
// stops the box, the pyramid takes the blow without a box moving, and the run goes on.
TEST(Stacks, BoxLandingOffCentreOnAPyramidStops) {
  for (const double friction : {0.0, 0.5}) {
    constexpr int rows = 6;
    const Pyramid pyramid(rows, friction);
    Model model = pyramid.model;
    const Body box = SquareBox(0.15, rows * 0.5 + 0.3, 0.5, 1, friction);
    const int dropped = model.AddBody(box);
    model.AddField(MakeLineGravity({dropped}, g));
    Simulation sim(model, Defaults(RunMode::Accurate));
    ASSERT_NO_THROW(sim.AdvanceTo(1.5)) << "friction " << friction;
    for (int body : pyramid.boxes) {
      const BodyState s = sim.GetMechanics().Body(body);
      const Body& start = model.bodies[body];
      EXPECT_NEAR(s.x, start.x, 1e-9) << "friction " << friction << ", box " << body;
      EXPECT_NEAR(s.y, start.y, 1e-9) << "friction " << friction << ", box " << body;
      EXPECT_NEAR(s.r, 0, 1e-9) << "friction " << friction << ", box " << body;
    }
    const BodyState top = sim.GetMechanics().Body(dropped);
    EXPECT_NEAR(top.x, box.x, 1e-9) << "friction " << friction;
    EXPECT_NEAR(top.y, rows * 0.5 + 0.25, 1e-6) << "friction " << friction;
    EXPECT_LT(std::hypot(top.vx, top.vy) + 0.25 * std::abs(top.vr), 1e-9)
        << "friction " << friction;
  }
}

}  // namespace
}  // namespace yb::dynamics
