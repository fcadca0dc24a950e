#pragma once

// Qt defines emit as a macro, and oneTBB's headers use it as a name: keep the
// macro away from them whichever is included first.
#pragma push_macro("emit")
#undef emit
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>
#pragma pop_macro("emit")

#include <algorithm>
#include <cstddef>
#include <utility>

namespace qb {

// Runs body(row) for every row in [0, rows) on the worker pool and returns only
// when every row is done. Each call of body must write only its own row; the
// objects it reads must not change meanwhile.
template <typename Body>
void parallelForRows(int rows, Body&& body) {
  if (rows <= 0) return;
  if (rows == 1) {
    body(0);
    return;
  }
  tbb::parallel_for(tbb::blocked_range<int>(0, rows), [&](const tbb::blocked_range<int>& r) {
    for (int row = r.begin(); row != r.end(); ++row) body(row);
  });
}

// How many threads parallelForRows may use at present: the pool's size, or
// less while the process limits its parallelism.
inline int parallelThreadCount() {
  const size_t limit =
      tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
  const int arena = tbb::this_task_arena::max_concurrency();
  return int(std::max<size_t>(1, std::min<size_t>(limit, size_t(arena > 0 ? arena : 1))));
}

// Tasks started one by one on the worker pool; wait() returns when every task
// started so far is done (with one thread the tasks run there). A task must
// not throw.
class TaskGroup {
 public:
  TaskGroup() = default;
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;
  ~TaskGroup() { group_.wait(); }

  template <typename Task>
  void run(Task&& task) {
    group_.run(std::forward<Task>(task));
  }
  void wait() { group_.wait(); }

 private:
  tbb::task_group group_;
};

}  // namespace qb
