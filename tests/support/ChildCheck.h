#pragma once
// Running a check in a forked child so that nothing of it reaches the test
// process (FullDisk.h, ReadOnlyFolder.h): the child first makes the
// conditions the check needs (a full disk, a read-only folder), then runs the
// check and reports through a pipe. A child that cannot make its conditions
// says why, and the run is not available (the test skips); a check that
// fails, or a child that dies or ends without a report, is a failure.
#include <functional>
#include <string>

struct ChildCheckRun {
  bool available = false;  // false: the conditions cannot be made here (skip)
  std::string failure;     // empty when the check held
};

// makeConditions runs in the child: "" when they are made, otherwise why
// not. check runs in the child after it: "" when everything held, otherwise
// what went wrong. afterChild, when given, runs in the parent once the
// child has ended (or could not start). A pipe that cannot be made fails
// the run with setupFailure.
ChildCheckRun RunCheckInChild(const std::function<std::string()>& makeConditions,
                              const std::function<std::string()>& check, const std::string& setupFailure,
                              const std::function<void()>& afterChild = nullptr);
