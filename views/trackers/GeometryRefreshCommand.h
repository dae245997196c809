#pragma once
// TGeometryRefreshCommand (578): brings the geometry of the selected objects up to date after
// their shapes were edited, as one undoable command. Before the work the objects and their
// parts are noted for undo and, when the world has a geometry manager, the manager takes the
// objects and brings what is joined to them along; the closing step has every object update
// its geometry, lets the manager drop the objects and has the world redraw.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/command/ActionBase.h"

class TGeometryObjectRecord;
class TLink;

class TGeometryRefreshCommand : public TActionBase {
  DECLARE_CLASS_ID(578, TActionBase)

 public:
  TGeometryRefreshCommand();
  ~TGeometryRefreshCommand() override;

  // The world's selection becomes the objects to refresh; the target (the view that asked, or
  // null) is told to redraw when the command closes.
  void InitRefresh(int16_t commandNumber, TActionContext* world, TCommandView* target);
  // The same for the given objects: the body an edit reshaped, which need not be selected.
  void InitRefresh(int16_t commandNumber, TActionContext* world, TCommandView* target,
                   std::vector<TLink*> objects);
  const std::vector<TLink*>& Objects() const { return objects_; }
  // Whether the objects ask for a refresh: one of them has others joined to it, whose places
  // follow its geometry, and the world has a geometry manager to bring them along.
  static bool IsNeededFor(TActionContext* world, const std::vector<TLink*>& objects);
  static bool IsNeededFor(TActionContext* world);
  // The objects of the world's selection.
  static std::vector<TLink*> SelectionOf(TActionContext* world);
  // The objects joined to the given ones, whose places a refresh may change.
  static std::vector<TLink*> JoinedTo(const std::vector<TLink*>& objects);

  // Notes the objects and their parts for undo.
  void BeforePrepare() override;
  // With a target and a geometry manager: the manager takes the objects and refreshes them.
  void AfterPrepare() override;
  // Every object updates its geometry; the manager lets the objects go; the world redraws.
  void AfterWork() override;

 private:
  std::vector<TLink*> objects_;
  TCommandView* target_ = nullptr;
  std::unique_ptr<TGeometryObjectRecord> records_;
};
