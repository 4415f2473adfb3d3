#pragma once
// Running one test of this test program again in a child process, for what a
// library decides once per process (OpenAL Soft reads its configuration and
// chooses its driver at its first use). The child gets the parent's
// environment without its "ALSOFT_", "GTEST_" and "DVK_CHILD_ROLE" entries,
// plus the entries given, and names its role in DVK_CHILD_ROLE; the child
// test skips unless it has that role.
#include <string>
#include <vector>

// Runs the test named `test` (a gtest filter) in a child with the role and the
// extra environment entries; its exit status, -1 when it could not run or
// did not exit.
int RunTestInChild(const char* test, const char* role, std::vector<std::string> env);

// True in a child started with this role.
bool IsChildRole(const char* role);
