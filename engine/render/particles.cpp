/*
 * Simulates a burst of confetti: Emit replaces the contents of particles_, and OnFrame moves,
 * fades and removes them. A break in the frame count makes OnFrame call Emit first, so new
 * particles take their first step in the same call.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"

namespace rp {

void ParticleBurst::Reflect(FieldVisitor& v) {
  v("count", count);
  v("speed", speed);
  v("spread", spread);
  v("lifetime", lifetime);
  v("size", size);
  v("gravity", gravity);
  v("colors", colors);
}

void ParticleBurst::Emit() {
  Random& rnd = scene().random();
  glm::vec3 origin = node()->position();
  particles_.clear();
  for (int i = 0; i < count; ++i) {
    float yaw = rnd.Range(0.0f, 360.0f);
    float tilt = rnd.Range(0.0f, spread);
    // Tilting up about x, then turning about y, gives a direction within `spread` of vertical.
    glm::vec3 dir = EulerToQuat({0, yaw, 0}) * (EulerToQuat({tilt, 0, 0}) * axis::up);
    Particle p;
    p.position = origin;
    p.velocity = dir * speed * rnd.Range(0.6f, 1.0f);
    // z is at least 0.1, so the vector cannot be zero when normalized.
    p.axis = glm::normalize(glm::vec3(rnd.Range(-1.0f, 1.0f), rnd.Range(-1.0f, 1.0f), rnd.Range(0.1f, 1.0f)));
    p.angle = rnd.Range(0.0f, 360.0f);
    p.spin = rnd.Range(180.0f, 720.0f);
    p.age = 0;
    p.color = colors.empty() ? Color(1) : colors[static_cast<size_t>(rnd.Range(0, static_cast<int>(colors.size())))];
    particles_.push_back(p);
  }
}

void ParticleBurst::OnFrame() {
  // lastFrame_ starts at -2, so frame 0 differs from lastFrame_ + 1 = -1 and emits too.
  int frame = scene().time().frameCount;
  // OnFrame runs only while active, so a gap in frames means the node was switched on again.
  if (frame != lastFrame_ + 1) Emit();
  lastFrame_ = frame;
  float dt = scene().time().deltaTime;
  for (auto& p : particles_) {
    p.velocity.y -= gravity * dt;
    // Without the cap at 1 a long frame would reverse the velocity: dt = 1 would give a factor of
    // -0.2.
    p.velocity *= 1.0f - std::min(1.0f, 1.2f * dt);  // air drag, so the confetti floats down
    p.position += p.velocity * dt;
    p.angle += p.spin * dt;
    p.age += dt;
    p.color.a = std::clamp(1.0f - p.age / lifetime, 0.0f, 1.0f);
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [&](const Particle& p) { return p.age >= lifetime; }),
                   particles_.end());
}

}  // namespace rp
