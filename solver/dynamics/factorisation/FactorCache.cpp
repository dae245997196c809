// The factorisation of J W J' in use and the patterns kept for it: assembly, holding of rows,
// compliance, and the planned assembly of plain pins' rows.

#include "solver/dynamics/factorisation/FactorCache.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cstring>

namespace yb::dynamics {

namespace {

uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }

// Whether the rows held are those a factorisation was kept for: the same flags to the byte (no
// flags stand for none held, which factorise alike).
bool SameHeld(const std::vector<char>& kept, const std::vector<char>* held, int n) {
  if (kept.size() != static_cast<size_t>(n)) return false;
  if (held != nullptr) return std::memcmp(kept.data(), held->data(), n) == 0;
  return std::all_of(kept.begin(), kept.end(), [](char flag) { return flag == 0; });
}

// A place among the kept factorisations for one more: a new one up to `most`, else the one
// least recently used. It keeps nothing until its factor is filled.
FactorPattern::KeptFactor& KeptSlot(std::vector<FactorPattern::KeptFactor>& kept, size_t most,
                                    const std::vector<char>* held, int n, int64_t use) {
  FactorPattern::KeptFactor* slot = nullptr;
  if (kept.size() < most) {
    slot = &kept.emplace_back();
  } else {
    slot = &*std::min_element(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
      return a.lastUse < b.lastUse;
    });
  }
  if (held != nullptr)
    slot->held.assign(held->begin(), held->begin() + n);
  else
    slot->held.assign(n, 0);
  slot->factor.clear();
  slot->lastUse = use;
  return *slot;
}

// The dense factor's rows within their envelope (from the first column each row reaches, or the
// whole lower triangle), one after another: all that its solves read.
void PackFactor(const FactorPattern& p, std::vector<double>& to) {
  const int n = p.n;
  to.clear();
  for (int r = 0; r < n; ++r) {
    const double* row = p.factor.data() + static_cast<size_t>(r) * n;
    to.insert(to.end(), row + (p.first.empty() ? 0 : p.first[r]), row + r + 1);
  }
}

void UnpackFactor(const std::vector<double>& from, FactorPattern& p) {
  const int n = p.n;
  p.factor.resize(static_cast<size_t>(n) * n);
  const double* at = from.data();
  for (int r = 0; r < n; ++r) {
    const int first = p.first.empty() ? 0 : p.first[r];
    std::copy(at, at + (r + 1 - first), p.factor.data() + static_cast<size_t>(r) * n + first);
    at += r + 1 - first;
  }
}

}  // namespace

bool FactorCache::FactoriseTiny(const FactorRows& rows, const std::vector<char>* held) {
  const int n = rows.Count();
  ++count_;
  FactorPattern& p = tiny_;
  pattern_ = &p;
  byGroups_ = false;
  p.n = n;
  p.dense = true;
  // An island's rows come and go with the bodies that land, and planning its envelope at every
  // factorisation costs more than it passes over: it is factorised whole.
  PlanDenseWhole(p);
  p.regularised = false;
  const bool contacts = AssembleDense(p, rows, held, scatter_);
  const RowSpan* spans = rows.Spans();
  if (FactoriseValues(p, contacts ? 1e-9 : 0.0)) return true;
  if (contacts) {
    for (int i = 0; i < n; ++i)
      if (held == nullptr || !(*held)[i]) p.matrix(i, i) += spans[i].compliance;
    p.regularised = true;
    if (FactoriseValues(p, 0.0)) return true;
  }
  return false;
}

// Factorises J W J' over the rows. The matrix is assembled body by body: a product for every
// pair of entries of two rows on one coordinate, so its cost follows the joints.
bool FactorCache::Factorise(const FactorRows& rows, const std::vector<char>* held,
                            std::span<const FactorPattern* const> keptElsewhere) {
  const int n = rows.Count();
  byGroups_ = false;
  if (n <= kTinyRows) return FactoriseTiny(rows, held);
  if (held == nullptr) {
    const PinRows pins = FactorisePinRows(rows);
    if (pins != PinRows::NotPlanned) return pins == PinRows::Factorised;
  }
  // The pattern: every row's entry count, then the coordinates of all entries in order. The
  // rows of a set nearly always follow each other in the entries, which are then copied in one
  // run rather than row by row.
  size_t total = 0;
  bool run = true;
  // Contact rows may repeat each other (a box resting on two others): a pivot that is a tiny
  // part of its diagonal shows it, and their small compliance then makes the system solvable.
  bool contacts = false;
  // Only grown here: shrunk to the counts and grown again, the whole pattern would be cleared
  // on every call.
  const size_t rowCount = rows.Rows().size();
  if (structure_.size() < rowCount) structure_.resize(rowCount);
  const RowSpan* spans = rows.Spans();
  for (int r = 0; r < n; ++r) {
    const RowSpan& row = spans[r];
    structure_[r] = row.count;
    total += row.count;
    contacts = contacts || row.compliance != 0;
    run = run && (r == 0 || row.begin == spans[r - 1].begin + spans[r - 1].count);
  }
  structure_.resize(rowCount + total);
  flat_.resize(total);
  weighted_.resize(total);
  int* dofs = structure_.data() + n;
  const std::pair<int, double>* entries = rows.Entries();
  const Eigen::VectorXd& invMass = rows.InvMass();
  auto copy = [&](int from, int count, int to) {
    for (int i = 0; i < count; ++i) {
      const auto [dof, value] = entries[from + i];
      dofs[to + i] = dof;
      flat_[to + i] = value;
      weighted_[to + i] = value * invMass[dof];
    }
  };
  if (run && n > 0) {
    copy(spans[0].begin, static_cast<int>(total), 0);
  } else {
    for (int r = 0, k = 0; r < n; ++r) {
      copy(spans[r].begin, spans[r].count, k);
      k += spans[r].count;
    }
  }
  const bool dense = n <= denseLimit_;
  ++count_;
  pattern_ = nullptr;
  // A pattern another solve keeps its factorisation in is that solve's alone.
  auto keptByOther = [&](const FactorPattern* candidate) {
    return std::find(keptElsewhere.begin(), keptElsewhere.end(), candidate) !=
           keptElsewhere.end();
  };
  // The same pattern kept by another solve: its plan (the ordering and the analysis, which cost
  // many factorisations of a pile) is copied rather than made again.
  const FactorPattern* planned = nullptr;
  for (auto& candidate : patterns_)
    if (candidate->dense == dense && candidate->n == n && candidate->structure == structure_) {
      if (keptByOther(candidate.get())) {
        planned = candidate.get();
        continue;
      }
      pattern_ = candidate.get();
      break;
    }
  const bool fresh = pattern_ == nullptr;
  if (fresh) {
    // Dense and sparse patterns are kept apart: the many small row sets of impacts come and go
    // and must not push out the large one of the accelerations, whose ordering costs most.
    // A pattern another solve keeps its factorisation in never gives way: planned anew, it would
    // leave that solve to make its factorisation again from nothing. Beside those, one sparse
    // pattern is kept: the large row sets asked for otherwise (a pile's friction rounds) are new
    // at nearly every evaluation, and a sparse pattern's plan and buffers, kept for a set that
    // never comes back, are the largest memory a new world writes for the first time.
    const int keptPatterns = dense ? 4 : 1;
    int kept = 0;
    FactorPattern* oldest = nullptr;
    for (auto& candidate : patterns_) {
      if (candidate->dense != dense) continue;
      ++kept;
      if (keptByOther(candidate.get())) continue;
      if (oldest == nullptr || candidate->lastUse < oldest->lastUse) oldest = candidate.get();
    }
    if (kept < keptPatterns || oldest == nullptr) {
      patterns_.push_back(std::make_unique<FactorPattern>());
      pattern_ = patterns_.back().get();
    } else {
      pattern_ = oldest;
    }
    // A plan of plain pins' rows made in this pattern no longer holds.
    if (pinAssembly_.pattern == pattern_) pinAssembly_.pattern = nullptr;
    if (planned == nullptr)
      PlanPattern(*pattern_, structure_, n, dense, invMass);
    else
      CopyPlan(*planned, *pattern_);
  }
  FactorPattern& p = *pattern_;
  p.lastUse = count_;
  // This road may change the matrix a plan of plain pins' rows left factorised.
  if (pinAssembly_.pattern == &p) pinAssembly_.values = -1;
  // The entries the factorisation was made of give its matrix again: an evaluation where the
  // last projection left the bodies, whose velocities alone have changed, needs no assembly.
  if (held == nullptr && p.entriesHeldNone && p.entries == flat_) return true;
  // A pattern's products are grouped by place when it is assembled a second time, or with rows
  // held: many row sets are factorised once (a short run, a fast step's pile, a projection step
  // whose contacts came or went) and their first assembly takes the products as they were made.
  // A factor made by supernodes compares its values by place, and a plan of plain pins' rows
  // reads the groups.
  const bool groupNow = held != nullptr || !fresh ||
                        (!dense && (p.ldl.BySupernodes() || rows.pins.onlyPlainPins));
  if (!p.grouped && groupNow) GroupProducts(p, RowsOfEntries(p));
  // Products are grouped by their place, so each sum stays in a register; places that no
  // product reaches keep the zero they were given when the pattern was made.
  double* values = dense ? p.matrix.data() : p.LaidOut();
  const size_t groups = p.Groups().groupSlot.size();
  // Whether the layout still holds what this pattern last left in it: patterns planned alike
  // share one.
  const bool intact = !dense && p.layoutWritten == layoutWrites_;
  if (!dense) p.layoutWritten = ++layoutWrites_;
  // A pattern that a bounded solve has held rows of keeps the matrix before holding.
  p.keepsAssembled = p.keepsAssembled || held != nullptr;
  bool changed = true;
  bool compared = true;  // `factored` holds the values just set
  if (p.assembledFrom == flat_) {
    // The same entries with other rows held (a bounded solve's pivots, or its rounds with new
    // bounds): the matrix before holding is the one assembled last.
    changed = intact && FewHoldsChanged(p, held)
                  ? HoldChangedRows(p, values, held)
                  : HoldAndCompare(p, values, held, p.assembled.data());
  } else {
    if (p.grouped)
      Assemble(p, weighted_.data(), flat_.data(), values);
    else
      AssembleUngrouped(p, weighted_.data(), flat_.data(), values);
    if (p.keepsAssembled) {
      p.assembled.resize(groups);
      for (size_t group = 0; group < groups; ++group)
        p.assembled[group] = values[p.Groups().groupSlot[group]];
      p.assembledFrom = flat_;
    }
    // New entries with no row held make a new matrix: comparing it with the last one would
    // cost a pass and nearly never spare a factorisation. What it was made of is then unknown.
    // A factor made by supernodes compares all the same: blocks that kept their values are not
    // made again, and the next factorisation, with rows held, learns which blocks those change.
    compared = held != nullptr || p.ldl.BySupernodes();
    if (compared)
      changed = HoldAndCompare(p, values, held);
    else
      p.factored.clear();
  }
  // The entries are rewritten whole by the next call: they change places instead of being
  // copied (and the buffer keeps its size, so it is not cleared before it is rewritten).
  p.entries.swap(flat_);
  p.entriesHeldNone = held == nullptr;
  if (!changed) {
    p.changedBlocks.clear();
    return true;
  }
  // A pivoting holds again rows it held before, over the same matrix: a factorisation kept of
  // the very same values is taken, and left as a factorisation made anew would leave it. A factor
  // made by supernodes makes again only the blocks the held rows changed, which costs less than
  // keeping a pile's factors; a large factor by rows is not kept either, to bound the memory.
  constexpr int kLargestKeptByRows = 1 << 15;  // places of its layout
  FactorPattern::KeptFactor* keeping = nullptr;
  if (keepsFactors_ && compared &&
      (dense || (!p.ldl.BySupernodes() && p.ldl.LaidOutCount() <= kLargestKeptByRows))) {
    if (const FactorPattern::KeptFactor* kept = FindKeptFactor(p, values, rows, held)) {
      AddCompliance(p, values, rows, held, false);
      if (kept->regularised) AddCompliance(p, values, rows, held, true);
      p.regularised = kept->regularised;
      if (dense)
        UnpackFactor(kept->factor, p);
      else
        p.ldl.TakeFactorFrom(kept->factor);
      return true;
    }
    keeping = &KeepFactorOf(p, held);
  }
  auto keep = [&] {
    if (keeping == nullptr) return;
    if (dense)
      PackFactor(p, keeping->factor);
    else
      p.ldl.CopyFactorTo(keeping->factor);
    keeping->regularised = p.regularised;
  };
  // More free rows than coordinates they can move make J W J' singular: only the compliance
  // makes it solvable. A factorisation without it would only run to the pivot that fails, and
  // leave the factor nothing of the last one to keep (a pile's rows outnumber its coordinates
  // two to one, and its pivots change only the few blocks above the rows they hold or free).
  int freeRows = n;
  if (held != nullptr) freeRows -= static_cast<int>(std::count(held->begin(), held->end(), 1));
  const bool singular = contacts && freeRows > p.coordinates;
  p.regularised = false;
  if (!singular) {
    AddCompliance(p, values, rows, held, false);
    if (FactoriseValues(p, contacts ? 1e-9 : 0.0)) {
      if (held == nullptr && rows.pins.onlyPlainPins && !dense) PlanPinAssembly(rows);
      keep();
      return true;
    }
  }
  if (contacts) {
    AddCompliance(p, values, rows, held, true);
    p.regularised = true;
    if (FactoriseValues(p, 0.0)) {
      keep();
      return true;
    }
  }
  p.factored.clear();
  p.entries.clear();
  return false;
}

// The values a dense pattern's factorisation reads before compliance: those of its places
// (HoldAndCompare has just set them), and its diagonals, which compliance may reach where no
// product does. Every other place keeps the zero it was planned with. Then each row's
// compliance.
void FactorCache::FactorisedValues(const FactorPattern& p, const double* values,
                                   const FactorRows& rows) {
  values_.assign(p.factored.begin(), p.factored.end());
  for (int r = 0; r < p.n; ++r)
    values_.push_back(values[p.diagonal[r]]);
  const RowSpan* spans = rows.Spans();
  compliance_.resize(p.n);
  for (int r = 0; r < p.n; ++r)
    compliance_[r] = Bits(spans[r].compliance);
}

// Compared in the order of the least cost: the rows held, then the compliance and the rounding,
// and the values last, in one run of memory.
FactorPattern::KeptFactor* FactorCache::FindKeptFactor(FactorPattern& p, const double* values,
                                                       const FactorRows& rows,
                                                       const std::vector<char>* held) {
  ++keptUses_;
  const int rounding = std::fegetround();
  FactorisedValues(p, values, rows);
  for (FactorPattern::KeptFactor& kept : p.keptFactors) {
    if (kept.factor.empty() || !SameHeld(kept.held, held, p.n) || kept.rounding != rounding ||
        kept.compliance != compliance_ || kept.values.size() != values_.size() ||
        std::memcmp(kept.values.data(), values_.data(), sizeof(double) * values_.size()) != 0)
      continue;
    kept.lastUse = keptUses_;
    return &kept;
  }
  return nullptr;
}

// Made right after FindKeptFactor found none, whose values it keeps.
FactorPattern::KeptFactor& FactorCache::KeepFactorOf(FactorPattern& p,
                                                     const std::vector<char>* held) {
  // A pile's pivots hold a few sets of rows in turn, each again in every friction pass.
  constexpr size_t kKeptFactors = 8;
  FactorPattern::KeptFactor& slot = KeptSlot(p.keptFactors, kKeptFactors, held, p.n, keptUses_);
  slot.compliance = compliance_;
  slot.rounding = std::fegetround();
  slot.values = values_;
  return slot;
}

// A set of plain pins' rows keeps its planned assembly (FactorisePinRows) whole.
bool FactorCache::FactoriseByGroups(const FactorRows& rows,
                                    std::span<const FactorPattern* const> keptElsewhere) {
  if (rows.Count() <= kTinyRows || rows.pins.onlyPlainPins || !groups_.Split(rows, denseLimit_))
    return Factorise(rows, nullptr, keptElsewhere);
  ++count_;
  pattern_ = nullptr;
  byGroups_ = true;
  return groups_.Factorise(rows);
}

// Adds the contact rows' compliance to the diagonals of the free rows where `regularise`, and
// marks the blocks whose diagonal additions differ from those of the factorisation.
void FactorCache::AddCompliance(FactorPattern& p, double* values, const FactorRows& rows,
                                const std::vector<char>* held, bool regularise) {
  const int n = rows.Count();
  if (p.added.size() != static_cast<size_t>(n)) {
    p.added.assign(n, 0.0);
    p.changedBlocks.clear();
  }
  const RowSpan* spans = regularise ? rows.Spans() : nullptr;
  for (int r = 0; r < n; ++r) {
    const bool free = held == nullptr || !(*held)[r];
    const double add = regularise && free ? spans[r].compliance : 0.0;
    if (add != 0) values[p.diagonal[r]] += add;
    if (add == p.added[r]) continue;
    p.added[r] = add;
    if (!p.changedBlocks.empty()) p.changedBlocks[p.ldl.SupernodeOfPlace(p.diagonal[r])] = 1;
  }
}

// Plans the assembly of the pattern just factorised for a set of plain pins' rows: each
// product's entries by their place among all rows' entries.
void FactorCache::PlanPinAssembly(const FactorRows& rows) {
  PinAssembly& a = pinAssembly_;
  const FactorPattern& p = *pattern_;
  const RowSpan* spans = rows.Spans();
  std::vector<int> placeOf;  // of each entry of the row set, among all rows' entries
  for (int r = 0; r < rows.Count(); ++r)
    for (int k = 0; k < spans[r].count; ++k)
      placeOf.push_back(spans[r].begin + k);
  const std::pair<int, int>* pairs = p.Groups().pairs.data();
  const size_t products = p.Groups().pairs.size();
  a.pairs.resize(products);
  a.weight.resize(products);
  for (size_t k = 0; k < products; ++k) {
    a.pairs[k] = {placeOf[pairs[k].first], placeOf[pairs[k].second]};
    a.weight[k] = rows.InvMass()[rows.Entries()[a.pairs[k].first].first];
  }
  a.pattern = pattern_;
  a.rows = rows.Rows();
  a.layout = rows.pins.layout;
  a.values = rows.pins.values;
}

// Factorises J W J' over plain pins' rows by the planned assembly when it still holds: the
// same rows with entries of the same layout. Their matrix is then that of the pattern planned,
// assembled with the same products in the same order, so the factorisation is the same to the
// bit. NotPlanned when the plan does not hold.
FactorCache::PinRows FactorCache::FactorisePinRows(const FactorRows& rows) {
  PinAssembly& a = pinAssembly_;
  if (!rows.pins.onlyPlainPins || a.pattern == nullptr || a.layout != rows.pins.layout ||
      a.pattern->keepsAssembled || a.rows != rows.Rows())
    return PinRows::NotPlanned;
  FactorPattern& p = *a.pattern;
  ++count_;
  pattern_ = &p;
  p.lastUse = count_;
  // The entries have not been made anew since this matrix was factorised.
  if (a.values == rows.pins.values) return PinRows::Factorised;
  // What the general road knows of the matrix no longer holds.
  p.entries.clear();
  p.factored.clear();
  p.regularised = false;
  const std::pair<int, double>* entries = rows.Entries();
  const double* weight = a.weight.data();
  const std::pair<int, int>* pairs = a.pairs.data();
  const int* slots = p.Groups().productSlot.data();
  double* values = p.LaidOut();
  p.layoutWritten = ++layoutWrites_;
  const size_t groups = p.Groups().groupSlot.size(), products = a.pairs.size();
  auto product = [&](size_t k) {
    return entries[pairs[k].first].second * weight[k] * entries[pairs[k].second].second;
  };
  for (size_t k = 0; k < groups; ++k)
    values[slots[k]] = product(k);
  for (size_t k = groups; k < products; ++k)
    values[slots[k]] += product(k);
  if (!FactoriseValues(p, 0.0)) {
    a.values = -1;
    return PinRows::Singular;
  }
  a.values = rows.pins.values;
  return PinRows::Factorised;
}

}  // namespace yb::dynamics
