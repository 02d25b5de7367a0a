#pragma once
// Marks a label of the canvas as showing one key of the text tables: Texts::Apply writes that
// key's words, in the language spoken, into the node's Text or RichText. The scene's own text
// stays what the English table says, so the scene reads right before any table is loaded.
#include "engine/core/component.h"

namespace game {

class Localized : public rp::ComponentT<Localized> {
 public:
  static constexpr const char* kTypeName = "Localized";
  std::string key;
  void Reflect(rp::FieldVisitor& v) override { v("key", key); }
};

}  // namespace game
