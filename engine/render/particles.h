#pragma once
// A burst of small coloured quads: each time the node becomes active it throws `count` particles
// upward in a cone, which fall under gravity, spin and fade out over their lifetime. The
// simulation runs in OnFrame with the frame time; the renderer draws `particles()`.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace rp {

class ParticleBurst : public ComponentT<ParticleBurst> {
 public:
  static constexpr const char* kTypeName = "ParticleBurst";

  int count = 60;
  float speed = 4;       // initial speed, world units per second
  float spread = 60;     // half-angle of the cone around world up, degrees
  float lifetime = 1.5f; // seconds
  float size = 0.12f;    // edge of a quad, world units
  float gravity = 6;     // world units per second squared, downwards
  std::vector<Color> colors{{1, 1, 1, 1}};

  struct Particle {
    glm::vec3 position;
    glm::vec3 velocity;
    glm::vec3 axis;  // spin axis
    float angle;     // degrees
    float spin;      // degrees per second
    float age;
    Color color;
  };

  void Reflect(FieldVisitor& v) override;
  void OnFrame() override;
  const std::vector<Particle>& particles() const { return particles_; }
  // Throws a new burst from the node's position now.
  void Emit();

 private:
  std::vector<Particle> particles_;
  int lastFrame_ = -2;
};

}  // namespace rp
