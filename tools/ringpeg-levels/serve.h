#pragma once
// `ringpeg-levels serve`: the development server the level bridge uploads to.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace levels {

// What the server can tell of one level file: whether it reads as a level record, whether its
// board has a solution, and its par when the shortest is proven within the budget.
struct LevelFacts {
  bool record = false;
  std::string error;  // why it does not read, or is no board
  bool solvable = false;
  // False when the search ended with neither a solution nor a proof that there is none.
  bool known = false;
  bool proven = false;
  int par = 0;    // the proven shortest, when proven
  int bound = 0;  // no solution is shorter
  std::vector<std::pair<int, int>> solution;
};
LevelFacts ExamineLevel(const std::vector<unsigned char>& bytes, double seconds);

// The level number of a form name "data<N>" or "edit<N>" (N from 1, no leading zero), with
// whether it is level data; nullopt for any other name.
struct FormName {
  bool data = false;
  int number = 0;
};
std::optional<FormName> ParseFormName(const std::string& name);

int Serve(int argc, char** argv);

}  // namespace levels
