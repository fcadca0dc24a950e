#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/undo/UndoHistory.h"

namespace {

// Steps that write what happens to them into a shared log.
struct Log {
  std::vector<std::string> events;
  int deleted = 0;
};

UndoCommandLambda* step(Log& log, const std::string& name, bool undoOk = true) {
  return new UndoCommandLambda([&log, name, undoOk] { log.events.push_back("undo " + name); return undoOk; },
                               [&log, name] { log.events.push_back("redo " + name); return true; },
                               [&log] { ++log.deleted; });
}

class DecliningStep : public UndoCommand {
 public:
  explicit DecliningStep(int& deleted) : deleted_(deleted) {}
  ~DecliningStep() override { ++deleted_; }
  bool finish() override { return false; }
  bool undo() override { return true; }
  bool redo() override { return true; }

 private:
  int& deleted_;
};

}  // namespace

TEST(UndoHistoryTest, CapAndCount) {
  Log log;
  UndoHistory history;
  for (int i = 0; i < 25; ++i) history.addCommand(step(log, std::to_string(i)));
  EXPECT_EQ(history.undoList.count, 20);
  EXPECT_EQ(history.changeCount, 25);
  EXPECT_EQ(log.deleted, 5);
  // The oldest held is edit 5.
  for (int i = 0; i < 20; ++i) history.undo();
  EXPECT_EQ(log.events.back(), "undo 5");
  EXPECT_FALSE(history.undo());

  // Undo 3, then a new edit discards the redo list.
  UndoHistory h2;
  Log log2;
  for (int i = 0; i < 5; ++i) h2.addCommand(step(log2, std::to_string(i)));
  for (int i = 0; i < 3; ++i) h2.undo();
  EXPECT_EQ(h2.redoList.count, 3);
  h2.addCommand(step(log2, "new"));
  EXPECT_EQ(h2.redoList.count, 0);
  EXPECT_EQ(log2.deleted, 3);

  // A step whose finish declines is deleted, not recorded, but the redo list
  // is gone already.
  h2.undo();
  int declined = 0;
  h2.addCommand(new DecliningStep(declined));
  EXPECT_EQ(declined, 1);
  EXPECT_EQ(h2.redoList.count, 0);
  EXPECT_EQ(h2.undoList.count, 2);
}

TEST(UndoHistoryTest, GroupsNest) {
  Log log;
  UndoHistory history;
  history.beginGroup();
  history.beginGroup();
  history.addCommand(step(log, "A"));
  history.endGroup();
  EXPECT_EQ(history.undoList.count, 0);
  history.addCommand(step(log, "B"));
  history.endGroup();
  ASSERT_EQ(history.undoList.count, 1);
  EXPECT_EQ(history.changeCount, 1);
  history.undo();
  history.redo();
  EXPECT_EQ(log.events, (std::vector<std::string>{"undo B", "undo A", "redo A", "redo B"}));

  // An empty group is one step that does nothing.
  history.beginGroup();
  history.endGroup();
  EXPECT_EQ(history.undoList.count, 2);
  EXPECT_EQ(history.changeCount, 3);
  // An unmatched end does nothing.
  history.endGroup();
  EXPECT_EQ(history.groupDepth, 0);
  EXPECT_EQ(history.undoList.count, 2);

  // Steps added inside a group never discard the redo list; the closing end does.
  history.undo();
  history.beginGroup();
  history.addCommand(step(log, "C"));
  EXPECT_EQ(history.redoList.count, 1);
  history.endGroup();
  EXPECT_EQ(history.redoList.count, 0);
}

TEST(UndoHistoryTest, CountSequences) {
  // Each row: a start of `saved` recorded edits followed by a save, then the
  // moves, then the expected count.
  struct Case {
    const char* what;
    int editsBeforeSave;
    std::string moves;  // e: edit, u: Undo, r: Redo
    std::vector<int> counts;
  };
  const std::vector<Case> cases = {
      {"new document", 0, "euru", {1, 0, 2, 1}},
      {"just saved", 0, "ur", {0, 0}},
      {"saved with history", 1, "ur", {-1, 1}},
      {"five steps, two undone, one redone", 5, "uur", {-1, -2, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Log log;
    UndoHistory history;
    for (int i = 0; i < c.editsBeforeSave; ++i) history.addCommand(step(log, "old"));
    history.changeCount = 0;
    std::vector<int> counts;
    for (char move : c.moves) {
      if (move == 'e') history.addCommand(step(log, "e"));
      if (move == 'u') history.undo();
      if (move == 'r') history.redo();
      counts.push_back(history.changeCount);
    }
    EXPECT_EQ(counts, c.counts);
  }
}

TEST(UndoHistoryTest, UnsavedChangesSurviveTheCountRule) {
  struct Case {
    const char* moves;  // e: edit, s: save, u: Undo, r: Redo
    int count;
    bool unsaved;
  };
  const Case cases[] = {
      {"", 0, false},
      {"esue", 0, true},
      {"eseeuuruu", 0, true},
      {"eseu", 0, false},
      {"esu", -1, true},
      {"esur", 1, true},  // the count rule alone reports this one
      {"eue", 1, true},
      {"eueu", 0, false},
      {"su", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moves);
    Log log;
    UndoHistory history;
    for (const char* m = c.moves; *m; ++m) {
      if (*m == 'e') history.addCommand(step(log, "e"));
      if (*m == 's') history.markSaved();
      if (*m == 'u') history.undo();
      if (*m == 'r') history.redo();
    }
    EXPECT_EQ(history.changeCount, c.count);
    EXPECT_EQ(history.hasUnsavedChanges(), c.unsaved);
  }

  // Saved with an empty undo list, then the cap drops a step: undoing
  // everything held does not come back to the saved state.
  Log log;
  UndoHistory capped;
  capped.markSaved();
  for (int i = 0; i < 21; ++i) capped.addCommand(step(log, "e"));
  for (int i = 0; i < 20; ++i) capped.undo();
  EXPECT_EQ(capped.changeCount, 1);
  capped.changeCount = 0;
  EXPECT_TRUE(capped.hasUnsavedChanges());

  // A saved step deleted by a failing undo never matches again.
  UndoHistory failing;
  failing.addCommand(step(log, "fails", false));
  failing.markSaved();
  failing.undo();
  EXPECT_EQ(failing.undoList.count, 0);
  failing.changeCount = 0;
  EXPECT_TRUE(failing.hasUnsavedChanges());
}

TEST(UndoHistoryTest, ClearAndDestruction) {
  Log log;
  {
    UndoHistory history;
    history.addCommand(step(log, "a"));
    history.addCommand(step(log, "b"));
    history.undo();
    history.beginGroup();
    history.addCommand(step(log, "in group"));
    history.clear();
    EXPECT_EQ(log.deleted, 2);
    EXPECT_EQ(history.changeCount, 1);
    EXPECT_EQ(history.groupDepth, 1);
    EXPECT_NE(history.openGroup, nullptr);
    EXPECT_TRUE(history.hasUnsavedChanges());
  }
  // The open group and its step go with the history.
  EXPECT_EQ(log.deleted, 3);
}
