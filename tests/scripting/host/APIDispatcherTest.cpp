// Script objects: references, the tree of children, cutting loose, and collections.

#include <gtest/gtest.h>

#include "core/List.h"
#include "scripting/host/APIDispatcher.h"

namespace {

// Sets a flag in the test from its destructor, so a deletion can be checked without touching the
// freed object. The flag must outlive the object.
class TDeletionWatch : public TAPIDispatcher {
 public:
  TDeletionWatch(TAPIDispatcher* parent, void* target, bool* deleted)
      : TAPIDispatcher(nullptr, target, parent), deleted_(deleted) {}
  ~TDeletionWatch() override { *deleted_ = true; }

 private:
  bool* deleted_;
};

// Returns itself as the wrapper of each element that is not null, so elements are never
// dereferenced and Item creates nothing to free.
class TNumberCollection : public TAPICollection {
 public:
  static constexpr uint32_t kTag = MakeTag("APNC");
  TNumberCollection(TList* list, TAPIDispatcher* parent) : TAPICollection(list) {
    AttachToParent(parent);
    SetTag(kTag);
  }
  // Answers for its own tag and then asks the base, so the collection counts as every kind above
  // it too.
  bool IsKindOfTag(uint32_t tag) const override {
    return tag == kTag || TAPICollection::IsKindOfTag(tag);
  }
  TAPIDispatcher* WrapItem(TObject* element) override {
    return element != nullptr ? this : nullptr;
  }
};

struct Tree : ::testing::Test {
  // IsLiveScriptObject is given no root, so the tree has to be registered first. TearDown clears
  // it before the member root is destroyed.
  void SetUp() override { SetLiveObjectRoot(&root); }
  void TearDown() override { SetLiveObjectRoot(nullptr); }
  TAPIDispatcher root;
  int target = 0;
};

TEST_F(Tree, ReleaseKeepsAnObjectWithChildrenAndDeletionTakesTheSubtree) {
  bool parentGone = false, childGone = false;
  auto* parent = new TDeletionWatch(&root, &target, &parentGone);
  new TDeletionWatch(parent, &target, &childGone);
  parent->AddRef();
  // The count goes from 1 back to 0, but the child keeps its parent alive. Only the explicit
  // delete below takes both.
  parent->Release();
  EXPECT_FALSE(parentGone);
  delete parent;
  EXPECT_TRUE(parentGone);
  EXPECT_TRUE(childGone);
  EXPECT_EQ(root.ChildCount(), 0);
}

TEST_F(Tree, ObjectCutLooseLeavesItsParentsListAndTheTree) {
  bool gone = false;
  auto* object = new TDeletionWatch(&root, &target, &gone);
  object->AddRef();  // the world object
  object->AddRef();  // a script
  ASSERT_TRUE(IsLiveScriptObject(object));
  // Gives up one of the two references, 2 to 1, so the object survives without target or parent
  // until the script's Release.
  object->DeleteIfUnreferenced();
  EXPECT_FALSE(gone);
  EXPECT_TRUE(object->TargetGone());
  EXPECT_EQ(object->parent(), nullptr);
  EXPECT_EQ(root.ChildCount(), 0);
  EXPECT_FALSE(IsLiveScriptObject(object));
  object->Release();
  EXPECT_TRUE(gone);
}

// A document's object, cut loose as its document closed, that a script let go of while it still
// held one of its children, goes with that child: nothing else points at it.
TEST_F(Tree, ACutLooseObjectGoesWithTheLastChildAScriptHeld) {
  bool parentGone = false, childGone = false;
  auto* parent = new TDeletionWatch(&root, &target, &parentGone);
  auto* child = new TDeletionWatch(parent, &target, &childGone);
  parent->AddRef();  // the document
  parent->AddRef();  // a script
  child->AddRef();   // a script
  parent->DeleteIfUnreferenced();
  // The parent's count went 2 to 1 when it was cut loose and reaches 0 here, yet the child still
  // holds it. The child's own Release then deletes both.
  parent->Release();
  EXPECT_FALSE(parentGone);
  child->Release();
  EXPECT_TRUE(childGone);
  EXPECT_TRUE(parentGone);
}

TEST_F(Tree, DeletedParentCutsLooseTheChildrenAScriptHolds) {
  bool parentGone = false, heldGone = false, freeGone = false;
  auto* parent = new TDeletionWatch(&root, &target, &parentGone);
  auto* held = new TDeletionWatch(parent, &target, &heldGone);
  new TDeletionWatch(parent, &target, &freeGone);
  held->AddRef();
  // The unreferenced child is deleted with its parent, while the one with a reference is only
  // detached and lives until its Release.
  delete parent;
  EXPECT_TRUE(freeGone);
  EXPECT_FALSE(heldGone);
  EXPECT_FALSE(IsLiveScriptObject(held));
  held->Release();
  EXPECT_TRUE(heldGone);
}

TEST_F(Tree, LiveCheckAgreesWithContainsWithoutReadingFreedAddresses) {
  auto* a = new TAPIDispatcher(nullptr, &target, &root);
  auto* b = new TAPIDispatcher(nullptr, &target, a);
  TAPIDispatcher outsider;
  const TAPIDispatcher* objects[] = {&root, a, b, &outsider};
  for (const TAPIDispatcher* object : objects)
    EXPECT_EQ(IsLiveScriptObject(object), root.Contains(object));
  // Only the address is kept, and the check after the delete must answer without reading through
  // it.
  const void* freed = b;
  delete b;
  EXPECT_FALSE(IsLiveScriptObject(freed));
  EXPECT_FALSE(IsLiveScriptObject(nullptr));
}

TEST_F(Tree, CollectionCountsItsListAndAnswersNothingOutsideIt) {
  TList list;
  list.IList();
  // The list's own address serves as an element that is not null, since WrapItem only compares it
  // with null.
  list.InsertLast(reinterpret_cast<TObject*>(&list));
  list.InsertLast(nullptr);
  auto* numbers = new TNumberCollection(&list, &root);
  int32_t count = -1;
  numbers->Count(&count);
  EXPECT_EQ(count, 2);
  TAPIDispatcher* item = nullptr;
  numbers->Item(1, &item);
  EXPECT_EQ(item, numbers);
  // Positions count from 1: 0, -1 and 3 lie outside, and 2 is the null element. The item still
  // points to the collection before the first pass, so Item must write null and not leave the old
  // value.
  for (int16_t index : {0, -1, 2, 3}) {
    numbers->Item(index, &item);
    EXPECT_EQ(item, nullptr) << index;
  }
  TNumberCollection empty(nullptr, nullptr);
  // The count still holds 2 from above, so a collection without a list must write 0.
  empty.Count(&count);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(numbers->IsKindOfTag(TNumberCollection::kTag));
  EXPECT_TRUE(numbers->IsKindOfTag(TAPICollection::kTag));
  EXPECT_TRUE(numbers->IsKindOfTag(TAPIDispatcher::kTag));
  // HasTag matches the object's own tag alone, where IsKindOfTag also accepts those of its bases.
  EXPECT_TRUE(numbers->HasTag(TNumberCollection::kTag));
  EXPECT_FALSE(numbers->HasTag(TAPICollection::kTag));
}

}  // namespace
