#pragma once
// A part of the game that Game holds without its header: game.h names the part's type, and only
// the file that makes every part (game/parts.cpp) sees its definition. A copy of the game (a clone)
// copies the part, as it would a plain member.
#include <memory>

namespace game {

template <class T>
class Owned {
 public:
  Owned();
  Owned(const Owned& other);
  Owned& operator=(const Owned& other);
  ~Owned();

  T* operator->() const { return part_.get(); }
  T& operator*() const { return *part_; }

 private:
  std::unique_ptr<T> part_;
};

// The members, for the one file that instantiates Owned<T> with T complete.
template <class T>
Owned<T>::Owned() : part_(std::make_unique<T>()) {}
template <class T>
Owned<T>::Owned(const Owned& other) : part_(std::make_unique<T>(*other.part_)) {}
template <class T>
Owned<T>& Owned<T>::operator=(const Owned& other) {
  if (this != &other) *part_ = *other.part_;
  return *this;
}
template <class T>
Owned<T>::~Owned() = default;

}  // namespace game
